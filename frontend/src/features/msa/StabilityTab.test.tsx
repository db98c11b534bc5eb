// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { jsonResponse } from "../../testing/fake-fetch";
import { click, getButton, getText, mount, queryText, type } from "../../testing/dom";
import { STAB_DRAFT_KEY } from "./draft";
import { signalLine, StabilityTab } from "./StabilityTab";

vi.mock("./Chart", () => ({ Chart: () => null }));

const chart = {
  chartType: "XMR",
  n: 1,
  xValues: [10, 10.1, 10.3],
  xBar: 10.13,
  uclX: 10.25,
  lclX: 10.01,
  rValues: [0.1, 0.2],
  rBar: 0.15,
  uclR: 0.19,
  lclR: null,
  rLabel: "MR",
  sigmaHat: 0.04,
  cp: null,
  cpk: null,
  pp: null,
  ppk: null,
  ppmExpected: null,
  normality: { performed: false },
  status: "",
  outOfLimitsX: [2],
  outOfLimitsR: [1],
  histogram: { bins: [] },
  ruleHitsX: [],
  ruleHitsR: [],
};

describe("stability tab", () => {
  // A screen left by the previous test stores its draft when it is unmounted.
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.restoreAllMocks());

  it.each([
    [
      { series: "X", rule: "LIMIT", desc: "выход за контрольные границы", indices: [2] },
      true,
      "Верхняя карта · выход за контрольные границы — точки 3",
    ],
    [
      { series: "R", rule: "LIMIT", desc: "выход за контрольные границы карты размахов", indices: [0, 4] },
      true,
      "Карта размахов · выход за контрольные границы карты размахов — точки 2, 6",
    ],
    [{ series: "R", rule: "G2", desc: "серия", indices: [0] }, false, "Карта размахов · серия (правило G2) — точки 1"],
  ])("signal %#", (s, xmr, want) => {
    expect(signalLine(s, xmr)).toBe(want);
  });

  it("refuses bad input with every message, then shows the verdict, the warning and the signals", async () => {
    localStorage.setItem(
      STAB_DRAFT_KEY,
      JSON.stringify({
        trials: 1,
        cells: ["10", "10,1", "abc", "10,3"],
        reference: "10,2",
        unit: "мм",
        savedAt: Date.now(),
      }),
    );
    const { container, calls } = await mount(<StabilityTab />, {
      "POST /api/msa/stability": () =>
        jsonResponse(200, {
          chart,
          groupCount: 3,
          trialsPerGroup: 1,
          reference: 10.2,
          schemeOk: false,
          stable: false,
          signals: [
            { series: "X", rule: "LIMIT", desc: "выход за контрольные границы", indices: [2] },
            { series: "R", rule: "LIMIT", desc: "выход за контрольные границы карты размахов", indices: [1] },
          ],
        }),
    });
    expect(getText(container, "Зачем проверять стабильность и как это делать")).toBeTruthy();
    await click(getButton(container, "Оценить стабильность"));
    expect(getText(container, "⚠ Группа 3: «abc» — не число.")).toBeTruthy();
    expect(calls).toHaveLength(0);

    await type(container.querySelector<HTMLInputElement>('input[aria-label="Группа 3, 1"]')!, "");
    await click(getButton(container, "Оценить стабильность"));
    expect(JSON.parse(String(calls[0]?.body))).toEqual({ groups: [[10], [10.1], [10.3]], reference: 10.2 });
    expect(getText(container, "■ ИЗМЕРИТЕЛЬНАЯ СИСТЕМА НЕСТАБИЛЬНА")).toBeTruthy();
    expect(getText(container, "3 групп × 1 изм. · эталон 10,2 мм")).toBeTruthy();
    expect(
      queryText(
        container,
        "⚠ Групп 3 — меньше рекомендованных 20 для первичного оценивания (MSA-4 / ГОСТ Р 51814.5). Результат считайте предварительным: продолжайте измерять эталон (обычно 3–5 измерений раз в смену или день).",
      ),
    ).not.toBeNull();
    expect(getText(container, "Карта размахов · выход за контрольные границы карты размахов — точки 3")).toBeTruthy();
  });

  it("asks before the group size clears the data and before a filled group is removed", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    const { container } = await mount(<StabilityTab />, {});
    const groups = () => container.querySelectorAll("tbody tr").length;
    expect(groups()).toBe(20);
    await type(container.querySelector<HTMLInputElement>('input[aria-label="Группа 20, 3"]')!, "5");
    await click(getButton(container, "− группа"));
    expect(confirm).toHaveBeenLastCalledWith("Группа 20 содержит данные — удалить её?");
    expect(groups()).toBe(20);

    const size = container.querySelector("select")!;
    await act(async () => {
      size.value = "1";
      size.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect(confirm).toHaveBeenLastCalledWith("Смена объёма группы очистит введённые измерения. Продолжить?");
    expect(size.value).toBe("3");

    confirm.mockReturnValue(true);
    await click(getButton(container, "Очистить"));
    expect(confirm).toHaveBeenLastCalledWith("Очистить все введённые измерения?");
    await click(getButton(container, "+ группа"));
    expect(groups()).toBe(21);
  });
});
