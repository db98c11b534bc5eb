// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it, onTestFinished, vi } from "vitest";
import type { Protocol, ProtocolSummary } from "../../api/protocols";
import { click, getButton, getInput, getText, mount, queryText, settle, type } from "../../testing/dom";
import { jsonResponse } from "../../testing/fake-fetch";
import { anovaResult, META } from "../../testing/protocol-fixtures";
import { JournalScreen } from "./JournalScreen";

const ADMIN = { id: 1, name: "Админ", role: "admin" as const };

function row(over: Partial<ProtocolSummary>): ProtocolSummary {
  return {
    id: 1,
    protocolNo: "MSA-1",
    paramName: "Длина",
    partName: "Вал",
    operator: "Иванов",
    batchNo: "",
    status: "grr-conditional",
    kind: "MSA",
    createdAt: "2026-12-15T10:00:00Z",
    voidedAt: "",
    voidedBy: "",
    voidReason: "",
    ...over,
  };
}

const VOIDED = row({
  id: 2,
  protocolNo: "SPC-2",
  kind: "SPC",
  status: "critical",
  voidedAt: "2026-12-15T11:00:00Z",
  voidedBy: "Админ",
  voidReason: "ошибка ввода",
});
const GRR: Protocol = {
  ...row({}),
  characteristicId: null,
  sessionId: null,
  userId: null,
  snapshot: {
    meta: META,
    paramName: "Длина",
    unit: "мм",
    chartType: "GRR",
    msa: { method: "ANOVA", result: anovaResult() },
  },
};

describe("journal screen", () => {
  it("reloads 300 ms after the last filter change and counts hidden voided rows", async () => {
    const query = `/api/protocols?${new URLSearchParams({ query: "Вал", kind: "SPC" })}`;
    const { container, calls } = await mount(<JournalScreen user={ADMIN} />, {
      "GET /api/protocols": () => jsonResponse(200, [row({}), VOIDED]),
      [`GET ${query}`]: () => jsonResponse(200, [VOIDED]),
    });
    await settle();
    getText(container, "2 записи");
    getText(container, "GRR · УСЛОВНО");
    expect(getText(container, "АННУЛИРОВАН").title).toMatch(
      /^АННУЛИРОВАН \d\d\.\d\d\.2026 \d\d:\d\d · Админ\. Причина: ошибка ввода$/,
    );

    vi.useFakeTimers();
    onTestFinished(() => {
      vi.useRealTimers();
    });
    await type(getInput(container, "Поиск: №, параметр, изделие, контролёр, партия"), "Вал");
    await act(async () => getButton(container, "SPC").click());
    await act(async () => vi.advanceTimersByTime(299));
    expect(calls).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(1));
    vi.useRealTimers();
    await settle();
    expect(calls.map((c) => c.path)).toEqual(["/api/protocols", query]);

    await click(getText(container, "Скрыть аннулированные"));
    getText(container, "0 записей · скрыто аннулированных: 1");
    getText(
      container,
      "Все найденные протоколы аннулированы (1). Снимите галку «Скрыть аннулированные», чтобы их увидеть.",
    );
  });

  it("a refused voiding leaves the protocol as it was and says why", async () => {
    const { container, calls } = await mount(<JournalScreen user={ADMIN} />, {
      "GET /api/protocols": () => jsonResponse(200, [row({})]),
      "GET /api/protocols/1": () => jsonResponse(200, GRR),
      "POST /api/protocols/1/void": () =>
        jsonResponse(422, { error: "нужна причина аннулирования (не менее 5 символов)" }),
    });
    await settle();
    await click(getText(container, "MSA-1"));
    getText(container, "Gage R&R · ANOVA · 3 дет. × 2 оп. × 2 повт.");
    await click(getButton(container, "Аннулировать"));
    const confirm = [...container.querySelectorAll("dialog button")].find(
      (b) => b.textContent === "Аннулировать",
    ) as HTMLButtonElement;
    expect(confirm.disabled).toBe(true);
    const reason = container.querySelector("textarea") as HTMLTextAreaElement;
    const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")?.set;
    set?.call(reason, "  ошибка  ");
    reason.dispatchEvent(new Event("input", { bubbles: true }));
    await settle();
    expect(confirm.disabled).toBe(false);
    await click(confirm);
    getText(container, "нужна причина аннулирования (не менее 5 символов)");
    expect(JSON.parse(calls.at(-1)?.body as string)).toEqual({ reason: "ошибка" });
    expect(queryText(container, "ПРОТОКОЛ АННУЛИРОВАН")).toBeNull();
    expect(reason.value).toBe("  ошибка  ");
    expect(calls.filter((c) => c.path === "/api/protocols/1")).toHaveLength(1);
  });

  it("shows an audit record's changes and reason, and verifies the chain for an administrator only", async () => {
    const entry = {
      id: 7,
      createdAt: "2026-12-15T10:00:00Z",
      actor: "Админ",
      action: "update",
      entity: "characteristic",
      entityId: 3,
      details: "Диаметр: USL 10,5 → 10,6",
      changes: { usl: [10.5, 10.6], instrumentId: [null, 2] },
      reason: "уточнён чертёж",
    };
    const routes = {
      "GET /api/protocols": () => jsonResponse(200, []),
      "GET /api/audit?limit=200&before=0": () => jsonResponse(200, [entry]),
      "GET /api/audit/verify": () => jsonResponse(200, { checked: 9, firstBroken: 5, gaps: [[4, 4]] }),
    };
    const { container, calls } = await mount(<JournalScreen user={ADMIN} />, routes);
    await settle();
    await click(getButton(container, "Действия"));
    getText(container, "USL: 10,5 → 10,6");
    getText(container, "СИ: — → 2");
    getText(container, "Причина: уточнён чертёж");
    await click(getButton(container, "Проверить целостность"));
    getText(
      container,
      "Журнал действий нарушен (проверено 9 записей). Первая нарушенная запись: № 5. Недостаёт записей: № 4.",
    );
    expect(calls.map((c) => c.path)).toContain("/api/audit/verify");

    const engineer = await mount(<JournalScreen user={{ ...ADMIN, role: "engineer" }} />, routes);
    await settle();
    await click(getButton(engineer.container, "Действия"));
    getText(engineer.container, "USL: 10,5 → 10,6");
    expect(queryText(engineer.container, "Проверить целостность")).toBeNull();
  });
});
