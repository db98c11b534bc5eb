import { Fragment, useMemo } from "react";
import type { CollectionSheet, GrrCrossedResult, GrrRangeResult } from "../../api/msa";
import { VerdictBadge } from "../../components/VerdictBadge";
import { formatNumber, formatShort } from "../../lib/numbers";
import { operatorLetter } from "../../lib/operators";
import { isVerdict, VERDICT_LOOK } from "../../lib/verdict";
import { Chart, type ChartImage } from "./Chart";
import { diagnose } from "./diagnose";
import type { EChartsCoreOption } from "./echarts";
import type { Outcome } from "./outcome";
import { operatorLegend } from "./study";
import { T } from "./texts";

interface ViewProps {
  outcome: Outcome;
  unit: string;
  minNdc: number;
  names: readonly string[];
  onShareImage?: (image: ChartImage) => void;
}

export function GrrResultView({ outcome, unit, minNdc, names, onShareImage }: ViewProps) {
  const { answer } = outcome;
  if (answer.method === "RANGE") {
    return <RangeView r={answer} unit={unit} />;
  }
  const causes = diagnose(answer, { completeParts: outcome.completeParts, parts: outcome.parts, unit, minNdc });
  return (
    <div className="msa-result">
      <div className="msa-cards">
        <VerdictCard base={T.byTv} tag={T.byTvTag} pct={answer.pctGrr} verdict={answer.verdictTv} />
        {answer.pctGrrTol !== undefined && answer.verdictTol !== undefined ? (
          <VerdictCard base={T.byTol} tag={T.byTolTag} pct={answer.pctGrrTol} verdict={answer.verdictTol} />
        ) : (
          <div className="msa-card msa-card--empty">
            <div className="msa-card__base">{T.byTol}</div>
            <div className="msa-card__tag">{T.byTolTag}</div>
            <p className="hint-note">{T.noTolVerdict}</p>
          </div>
        )}
      </div>
      <p className="msa-ndc" data-ok={answer.ndcOk} title={T.ndcTip}>
        {answer.ndcOk ? "✓" : "✗"} ndc = {answer.grr === 0 ? "∞" : answer.ndcFloor}
      </p>
      {causes.length > 0 && (
        <section className="msa-panel msa-why" aria-label={T.whyTitle}>
          <h3 className="msa-panel__title">{T.whyTitle}</h3>
          <ul>
            {causes.map((c) => (
              <li key={c.text}>
                <p>{c.text}</p>
                {c.advice !== undefined && (
                  <p className="msa-why__advice">
                    <b>{T.whatToDo}</b> {c.advice}
                  </p>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}
      {answer.conclusion !== undefined && answer.conclusion !== "" && (
        <section className="msa-panel" aria-label={T.conclusion}>
          <h3 className="msa-panel__title">{T.conclusion}</h3>
          <p className="msa-conclusion">{answer.conclusion}</p>
        </section>
      )}
      <Components r={answer} />
      <ShareChart r={answer} onImage={onShareImage} />
      {answer.sheet !== null && <SheetView sheet={answer.sheet} names={names} />}
    </div>
  );
}

function VerdictCard({ base, tag, pct, verdict }: { base: string; tag: string; pct: number; verdict: string }) {
  return (
    <div className="msa-card" data-verdict={verdict}>
      <div className="msa-card__base">{base}</div>
      <div className="msa-card__tag">{tag}</div>
      <div className="msa-card__pct">{T.pctLine(formatNumber(pct, 2))}</div>
      {isVerdict(verdict) && <VerdictBadge verdict={verdict} />}
    </div>
  );
}

function RangeView({ r, unit }: { r: GrrRangeResult; unit: string }) {
  return (
    <div className="msa-result">
      <div className="msa-card" data-verdict={r.verdictTol}>
        <div className="msa-card__base">{T.rangeCard}</div>
        {r.pctGrrTol !== undefined && r.verdictTol !== undefined ? (
          <>
            <div className="msa-card__tag">{T.pctTol}</div>
            <div className="msa-card__pct">{T.pctLine(formatNumber(r.pctGrrTol, 2))}</div>
            {isVerdict(r.verdictTol) && <VerdictBadge verdict={r.verdictTol} />}
          </>
        ) : (
          <p className="hint-note">{T.rangeNeedsTol}</p>
        )}
      </div>
      <section className="msa-panel" aria-label={T.components}>
        <table className="msa-table">
          <tbody>
            <tr>
              <th scope="row">{T.rBar}</th>
              <td>
                {formatNumber(r.rBar, 4)} {unit}
              </td>
            </tr>
            <tr>
              <th scope="row">{T.d2star}</th>
              <td>{formatNumber(r.d2star, 2)}</td>
            </tr>
            <tr>
              <th scope="row">{T.grrRange}</th>
              <td>
                {formatNumber(r.grr, 4)} {unit}
              </td>
            </tr>
          </tbody>
        </table>
      </section>
    </div>
  );
}

function Components({ r }: { r: GrrCrossedResult }) {
  return (
    <section className="msa-panel" aria-label={T.components}>
      <h3 className="msa-panel__title">{T.components}</h3>
      <table className="msa-table">
        <tbody>
          {T.componentNames.map(([key, pctKey, label]) => (
            <tr key={key} className={key === "grr" ? "msa-table__strong" : undefined}>
              <th scope="row">{label}</th>
              <td>{formatNumber(r[key], 4)}</td>
              <td>{pctKey === null ? "" : `${formatNumber(r[pctKey], 1)} %`}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {r.method === "ANOVA" && (
        <>
          <h4 className="msa-subtitle">
            {T.msTitle}
            {r.pooled === true ? T.msPooled : ""}
          </h4>
          <dl className="msa-ms">
            {T.msNames.map(([key, label]) => (
              <div key={key}>
                <dt>{label}</dt>
                <dd>{formatNumber(r[key] ?? 0, 4)}</dd>
              </div>
            ))}
          </dl>
        </>
      )}
    </section>
  );
}

const GREY = "#8A8F98";
const DARK = "#3A4150";

/** The share bars as drawn: label, percentage, colour. */
export function shareBars(r: GrrCrossedResult): { name: string; value: number; color: string }[] {
  const grr = isVerdict(r.verdictTv) ? VERDICT_LOOK[r.verdictTv].fill : GREY;
  return [
    { name: T.shareBars[0], value: r.pctEv, color: GREY },
    { name: T.shareBars[1], value: r.pctAv, color: GREY },
    { name: T.shareBars[2], value: r.pctGrr, color: grr },
    { name: T.shareBars[3], value: r.pctPv, color: DARK },
  ];
}

function ShareChart({ r, onImage }: { r: GrrCrossedResult; onImage?: (image: ChartImage) => void }) {
  const option = useMemo<EChartsCoreOption>(() => {
    const bars = shareBars(r);
    const max = Math.max(100, Math.ceil(Math.max(...bars.map((b) => b.value))));
    const line = (x: number, color: string) => ({
      xAxis: x,
      lineStyle: { color, type: "dashed", width: 1.5 },
      label: { formatter: `${x} %`, color, position: "end" },
    });
    return {
      animation: false,
      grid: { left: 150, right: 64, top: 24, bottom: 28 },
      xAxis: { type: "value", min: 0, max, axisLabel: { formatter: "{value} %", color: "#5B6270" } },
      yAxis: {
        type: "category",
        inverse: true,
        data: bars.map((b) => b.name),
        axisLabel: { color: "#1A1D23", fontSize: 13 },
      },
      series: [
        {
          type: "bar",
          barWidth: "60%",
          data: bars.map((b) => ({ value: b.value, itemStyle: { color: b.color } })),
          label: {
            show: true,
            position: "right",
            formatter: (p: { value: number }) => `${formatNumber(p.value, 1)} %`,
          },
          markLine: { symbol: "none", silent: true, precision: 10, data: [line(10, "#1F7A45"), line(30, "#C0392B")] },
        },
      ],
    };
  }, [r]);
  return (
    <section className="msa-panel" aria-label={T.shareTitle}>
      <h3 className="msa-panel__title">{T.shareTitle}</h3>
      <Chart option={option} height={190} label={T.shareTitle} onImage={onImage} />
    </section>
  );
}

const n4 = (v: number) => formatNumber(v, 4);

function SheetView({ sheet, names }: { sheet: CollectionSheet; names: readonly string[] }) {
  const p = sheet.parts;
  const partCols = Array.from({ length: p }, (_, i) => i);
  const legend = operatorLegend(sheet.operators, names);
  const outside = sheet.partsOutsideX;
  const fewOutside = outside < Math.floor(p / 2);
  const calcRow = (label: string, values: number[], total: number) => (
    <tr className="msa-sheet__calc">
      <th scope="row">{label}</th>
      {values.map((v, i) => (
        <td key={i}>{n4(v)}</td>
      ))}
      <td>{n4(total)}</td>
    </tr>
  );
  return (
    <section className="msa-panel" aria-label={T.sheetTitle(p, sheet.operators, sheet.trials)}>
      <h3 className="msa-panel__title">{T.sheetTitle(p, sheet.operators, sheet.trials)}</h3>
      <div className="msa-grid__scroll">
        <table className="msa-sheet">
          <thead>
            <tr>
              <th scope="col">Оператор / замер</th>
              {partCols.map((i) => (
                <th key={i} scope="col">
                  Деталь {i + 1}
                </th>
              ))}
              <th scope="col">Среднее</th>
            </tr>
          </thead>
          <tbody>
            {sheet.ops.map((op) => {
              const letter = operatorLetter(op.index);
              const name = (names[op.index] ?? "").trim();
              return (
                <Fragment key={op.index}>
                  <tr className="msa-sheet__op">
                    <th colSpan={p + 2} scope="rowgroup">
                      {name === "" || name === letter ? `Оператор ${letter}` : `${letter} — ${name}`}
                    </th>
                  </tr>
                  {op.trials.map((values, k) => (
                    <tr key={k}>
                      <th scope="row">Замер {k + 1}</th>
                      {values.map((v, i) => (
                        <td key={i}>{formatShort(v)}</td>
                      ))}
                      <td />
                    </tr>
                  ))}
                  {calcRow("Среднее X̄", op.means, op.mean)}
                  {calcRow("Размах R", op.ranges, op.rangeAvg)}
                </Fragment>
              );
            })}
            {calcRow("Среднее по детали X̄p", sheet.partMeans, sheet.xBarBar)}
            {calcRow("Средний размах по детали R̄", sheet.partRanges, sheet.rBarBar)}
          </tbody>
        </table>
      </div>
      {legend !== null && <p className="msa-legend">{legend}</p>}
      <dl className="msa-sheet__summary">
        <div>
          <dt>X̿ (общее среднее):</dt>
          <dd>{n4(sheet.xBarBar)}</dd>
        </div>
        <div>
          <dt>R̄̄ (средний размах):</dt>
          <dd>{n4(sheet.rBarBar)}</dd>
        </div>
        <div>
          <dt>X̄_DIFF (размах средних операторов):</dt>
          <dd>{n4(sheet.xDiff)}</dd>
        </div>
        <div>
          <dt>R_p (размах средних по деталям):</dt>
          <dd>{n4(sheet.rp)}</dd>
        </div>
        <div>
          <dt>UCL_R = D4 · R̄̄:</dt>
          <dd>
            {n4(sheet.uclR)}{" "}
            <span className="hint-note">
              D4 = {formatShort(sheet.d4)} (повторов: {sheet.trials})
            </span>
          </dd>
        </div>
        <div>
          <dt>UCL(x) = X̿ + A₂ · R̄̄:</dt>
          <dd>
            {n4(sheet.uclX)}{" "}
            <span className="hint-note">
              A₂ = {formatShort(sheet.a2)} (повторов: {sheet.trials})
            </span>
          </dd>
        </div>
        <div>
          <dt>LCL(x) = X̿ − A₂ · R̄̄:</dt>
          <dd>{n4(sheet.lclX)}</dd>
        </div>
      </dl>
      {sheet.outOfCtl.length > 0 && (
        <p className="msa-warn">
          {"Размах превышает UCL_R в ячейках: " +
            sheet.outOfCtl.map(([part, op]) => `деталь ${part + 1} / оператор ${operatorLetter(op)}`).join("; ") +
            " — повторные измерения этих деталей выполнить заново (MSA-4)"}
        </p>
      )}
      <p className={fewOutside ? "msa-warn" : "hint-note"}>
        {`Границы карты средних очерчивают разброс измерительной системы. В отличие от контрольной карты процесса, средние по деталям ДОЛЖНЫ выходить за эти границы: вне границ ${outside} из ${p} — система различает детали по величине параметра.` +
          (fewOutside
            ? " Вне границ меньше половины деталей — разрешающей способности системы недостаточно для различения деталей (MSA-4)."
            : "")}
      </p>
      <p className="hint-note">
        {`Константы MSA-4: K₁ = ${formatShort(sheet.k1)} (повторов ${sheet.trials}) · K₂ = ${formatShort(sheet.k2)} (операторов ${sheet.operators}) · K₃ = ${formatShort(sheet.k3)} (деталей ${p}) · D4 = ${formatShort(sheet.d4)} · A₂ = ${formatShort(sheet.a2)}`}
      </p>
    </section>
  );
}
