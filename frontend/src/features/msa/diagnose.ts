// "Почему такой результат": the causes of a gauge R&R answer in plain words,
// each with what to do about it.
import { formatSignificant, T } from "./texts";

/** The members of the answer that the causes read. */
export interface GrrFigures {
  grr: number;
  pv: number;
  pctEv: number;
  pctAv: number;
  pctInt: number;
  pctGrr: number;
  ndcFloor: number;
  ndcOk: boolean;
  verdictTv: string;
  verdictTol?: string;
  distinctValues: number;
  resolution?: number;
}

export interface Cause {
  text: string;
  /** What to do; absent for a remark. */
  advice?: string;
}

export interface CauseContext {
  completeParts: number;
  parts: number;
  unit: string;
  /** The ndc the configuration asks for. */
  minNdc: number;
}

const ACCEPTABLE = "acceptable";

/** The causes in the order they are shown. */
export function diagnose(r: GrrFigures, ctx: CauseContext): Cause[] {
  const out: Cause[] = [];
  if (ctx.completeParts < ctx.parts) {
    out.push({ text: T.fewerParts(ctx.completeParts, ctx.parts) });
  }
  if (r.distinctValues <= 1) {
    out.push({ text: T.oneValue, advice: T.oneValueDo });
  } else if (r.distinctValues <= 4 && r.resolution !== undefined && r.resolution !== null) {
    const unit = ctx.unit.trim() !== "" ? ctx.unit.trim() : "ед.";
    out.push({ text: T.coarse(r.distinctValues, formatSignificant(r.resolution), unit), advice: T.coarseDo });
  }
  if (!r.ndcOk && r.grr > 0) {
    out.push({ text: T.ndcLow(r.pv / r.grr, r.ndcFloor, ctx.minNdc), advice: T.ndcLowDo });
  }
  const verdicts = [r.verdictTv, ...(r.verdictTol !== undefined && r.verdictTol !== "" ? [r.verdictTol] : [])];
  const bad = verdicts.some((v) => v !== ACCEPTABLE);
  if (bad && r.ndcOk && r.grr > 0) {
    if (r.pctInt > r.pctEv && r.pctInt > r.pctAv && r.pctInt >= 10) {
      out.push({ text: T.mainInt(r.pctInt), advice: T.mainIntDo });
    } else if (r.pctEv >= r.pctAv) {
      out.push({ text: T.mainEv(r.pctEv), advice: T.mainEvDo });
    } else {
      out.push({ text: T.mainAv(r.pctAv), advice: T.mainAvDo });
    }
  }
  if (verdicts.length === 2 && verdicts[0] !== verdicts[1]) {
    out.push({ text: T.basesDiffer, advice: T.basesDifferDo });
  }
  if (out.length === 0 && bad) {
    out.push({ text: T.pctGrr(r.pctGrr), advice: T.pctGrrDo });
  }
  return out;
}
