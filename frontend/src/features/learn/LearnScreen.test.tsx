// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import type { Config } from "../../api/config";
import { ConfigContext } from "../../api/config-context";
import { click, getButton, getText, mount, queryText, type } from "../../testing/dom";
import { ARTICLES } from "./articles";
import { EXAMPLE_SHARES, EXAMPLE_TOLERANCE, EXAMPLE_VALUES, xmrLimits } from "./examples";
import { LearnScreen } from "./LearnScreen";

describe("learning index", () => {
  it("lists fourteen articles in two groups and searches titles and first sections", async () => {
    const onTopic = vi.fn();
    const { container } = await mount(<LearnScreen topic={null} onTopic={onTopic} onOpenScreen={vi.fn()} />, {});
    expect(ARTICLES).toHaveLength(15);
    expect([...container.querySelectorAll("h2")].map((h) => h.textContent)).toEqual([
      "SPC — контрольные карты",
      "MSA — измерительные системы",
    ]);
    expect(container.querySelectorAll(".learn__item")).toHaveLength(15);
    const search = container.querySelector("input[placeholder='Поиск темы…']") as HTMLInputElement;
    await type(search, "СХОДИМОСТ"); // only in the first section of two MSA articles
    expect([...container.querySelectorAll(".learn__item-title")].map((e) => e.textContent)).toEqual([
      "Зачем Gage R&R",
      "EV / AV / GRR / PV / TV",
      "Методы: ARM · ANOVA · размахов",
    ]);
    expect(queryText(container, "SPC — контрольные карты")).toBeNull();
    await type(search, "шпиндель");
    expect(getText(container, "Ничего не найдено.")).toBeTruthy();
    await type(search, "ndc");
    await click(getText(container, "ndc — число различимых групп"));
    expect(onTopic).toHaveBeenCalledWith("ndc");
  });
});

describe("learning article", () => {
  it("has its sections, the screen button and see-also links", async () => {
    const onTopic = vi.fn();
    const onOpenScreen = vi.fn();
    const { container } = await mount(<LearnScreen topic="ndc" onTopic={onTopic} onOpenScreen={onOpenScreen} />, {});
    expect(getText(container, "MSA — измерительные системы · 2 мин")).toBeTruthy();
    expect([...container.querySelectorAll("h2")].map((h) => h.textContent)).toEqual([
      "Что это",
      "Зачем",
      "Как читать",
      "См. также",
    ]);
    await click(getButton(container, "Открыть на экране «MSA» →"));
    expect(onOpenScreen).toHaveBeenCalledWith("msa");
    await click(getButton(container, "Цена деления (разрешение)"));
    expect(onTopic).toHaveBeenCalledWith("resolution");
  });

  it("every see-also link names an existing article other than itself", () => {
    for (const a of ARTICLES) {
      for (const id of a.seeAlso) {
        expect(
          ARTICLES.some((b) => b.id === id && b.id !== a.id),
          `${a.id} → ${id}`,
        ).toBe(true);
      }
    }
  });

  it("grades the four example Cpk values with the configured thresholds", async () => {
    const config = { thresholds: { excellent: 1.5, acceptable: 1.2, warning: 1 } } as Config;
    const { container } = await mount(
      <ConfigContext value={config}>
        <LearnScreen topic="semaphore" onTopic={vi.fn()} onOpenScreen={vi.fn()} />
      </ConfigContext>,
      {},
    );
    expect([...container.querySelectorAll(".badge")].map((b) => b.textContent)).toEqual([
      "● Отлично · Cpk 1,83Cpk ≥ 1,50",
      "◆ Приемлемо · Cpk 1,451,20 ≤ Cpk < 1,50",
      "▲ Внимание · Cpk 1,151,00 ≤ Cpk < 1,20",
      "■ Критический · Cpk 0,82Cpk < 1,00",
    ]);
  });
});

describe("illustration examples", () => {
  it("the chart example has one point beyond UCL, all inside the tolerance", () => {
    const x = xmrLimits(EXAMPLE_VALUES);
    expect(EXAMPLE_VALUES.flatMap((v, i) => (v > x.ucl || v < x.lcl ? [i] : []))).toEqual([7]);
    expect(EXAMPLE_VALUES.every((v) => v > EXAMPLE_TOLERANCE.lsl && v < EXAMPLE_TOLERANCE.usl)).toBe(true);
    expect(x.cl).toBeCloseTo(595.4, 6);
  });

  it("the share example adds up in squares around %GRR 63,1", () => {
    const pct = Object.fromEntries(EXAMPLE_SHARES.map((s) => [s.name.split(" ")[0], s.pct]));
    expect(pct.GRR).toBe(63.1);
    expect(Math.hypot(pct.EV as number, pct.AV as number)).toBeCloseTo(63.1, 1);
    expect(Math.hypot(pct.GRR as number, pct.PV as number)).toBeCloseTo(100, 0);
  });
});
