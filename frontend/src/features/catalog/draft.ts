// The editor's record as typed texts, and the body sent when it is saved.
import type { Characteristic, Instrument, Operation, Product, RecordKind } from "../../api/catalog";
import type { User } from "../../api/users";
import { readNumber } from "../../lib/read-number";
import {
  deviationLimits,
  numberText,
  readSubgroup,
  symmetricLimits,
  type Limits,
  type ToleranceMode,
} from "./passport";
import { EDITOR } from "./texts";

/** What the editor panel shows: a record to change, or a new one under its parent. */
export type EditTarget =
  | { kind: "product"; record: Product | null }
  | { kind: "operation"; record: Operation | null; productId: number }
  | { kind: "characteristic"; record: Characteristic | null; operationId: number }
  | { kind: "instrument"; record: Instrument | null }
  | { kind: "user"; record: User | null };

export interface Draft {
  name: string;
  drawingNo: string;
  workshop: string;
  unit: string;
  nominal: string;
  mode: ToleranceMode;
  delta: string;
  upper: string;
  lower: string;
  lsl: string;
  usl: string;
  lslNone: boolean;
  uslNone: boolean;
  dataKind: string;
  subgroupSize: string;
  chartType: string;
  /** The capability model: "normal", "auto" or a model code. */
  distribution: string;
  /** "" for none. */
  instrumentId: string;
  /** "" for automatic, else "0"…"6". */
  decimals: string;
  designation: string;
  kind: string;
  resolution: string;
  rangeMin: string;
  rangeMax: string;
  verifiedAt: string;
  verifiedUntil: string;
  note: string;
  role: string;
  active: boolean;
}

const EMPTY: Draft = {
  name: "",
  drawingNo: "",
  workshop: "",
  unit: "",
  nominal: "",
  mode: "manual",
  delta: "",
  upper: "",
  lower: "",
  lsl: "",
  usl: "",
  lslNone: false,
  uslNone: false,
  dataKind: "variable",
  subgroupSize: "1",
  chartType: "",
  distribution: "normal",
  instrumentId: "",
  decimals: "",
  designation: "",
  kind: "",
  resolution: "",
  rangeMin: "",
  rangeMax: "",
  verifiedAt: "",
  verifiedUntil: "",
  note: "",
  role: "",
  active: true,
};

export function draftOf(t: EditTarget): Draft {
  switch (t.kind) {
    case "product":
      return t.record === null
        ? EMPTY
        : { ...EMPTY, name: t.record.name, drawingNo: t.record.drawingNo, active: t.record.active };
    case "operation":
      return t.record === null
        ? EMPTY
        : { ...EMPTY, name: t.record.name, workshop: t.record.workshop, active: t.record.active };
    case "characteristic": {
      const c = t.record;
      if (c === null) {
        return EMPTY;
      }
      return {
        ...EMPTY,
        name: c.name,
        unit: c.unit,
        nominal: numberText(c.nominal),
        lsl: numberText(c.lsl),
        usl: numberText(c.usl),
        lslNone: c.lsl === null,
        uslNone: c.usl === null,
        dataKind: c.dataKind,
        subgroupSize: String(c.subgroupSize),
        chartType: c.chartType,
        distribution: c.distribution,
        instrumentId: c.instrumentId === null ? "" : String(c.instrumentId),
        decimals: c.decimals === null || c.decimals === undefined ? "" : String(c.decimals),
        active: c.active,
      };
    }
    case "instrument": {
      const i = t.record;
      if (i === null) {
        return EMPTY;
      }
      return {
        ...EMPTY,
        designation: i.designation,
        kind: i.kind,
        unit: i.unit,
        resolution: numberText(i.resolution),
        rangeMin: numberText(i.rangeMin),
        rangeMax: numberText(i.rangeMax),
        verifiedAt: i.verifiedAt,
        verifiedUntil: i.verifiedUntil,
        note: i.note,
        active: i.active,
      };
    }
    case "user":
      return t.record === null
        ? EMPTY
        : { ...EMPTY, name: t.record.name, role: t.record.role, active: t.record.active };
  }
}

/** The limits the characteristic will be saved with, in the chosen mode. */
export function draftLimits(d: Draft): Limits {
  const nominal = readNumber(d.nominal);
  switch (d.mode) {
    case "symmetric":
      return symmetricLimits(nominal, readNumber(d.delta));
    case "deviations":
      return deviationLimits(nominal, readNumber(d.upper), readNumber(d.lower));
    case "manual":
      return { lsl: d.lslNone ? null : readNumber(d.lsl), usl: d.uslNone ? null : readNumber(d.usl) };
  }
}

const ROLES = new Set(["controller", "engineer", "admin"]);

/**
 * The body to send for the target: no id (the path carries it); a new record
 * without `active` (the program makes it active), an existing one with it.
 * Or the text of a refusal made before any request.
 */
export function bodyOf(t: EditTarget, d: Draft): { body: object } | { error: string } {
  let body: Record<string, unknown>;
  switch (t.kind) {
    case "product":
      body = { name: d.name, drawingNo: d.drawingNo };
      break;
    case "operation":
      body = { productId: t.record?.productId ?? t.productId, name: d.name, workshop: d.workshop };
      break;
    case "characteristic": {
      const { lsl, usl } = draftLimits(d);
      body = {
        operationId: t.record?.operationId ?? t.operationId,
        name: d.name,
        unit: d.unit,
        nominal: readNumber(d.nominal),
        lsl,
        usl,
        dataKind: d.dataKind,
        subgroupSize: readSubgroup(d.subgroupSize),
        instrumentId: d.instrumentId === "" ? null : Number(d.instrumentId),
        chartType: d.chartType,
        distribution: d.distribution,
        decimals: d.decimals === "" ? null : Number(d.decimals),
      };
      // An existing number is kept: it comes from imported files, not from the editor.
      if (t.record !== null) {
        body.number = t.record.number ?? null;
      }
      break;
    }
    case "instrument":
      body = {
        designation: d.designation,
        kind: d.kind,
        unit: d.unit,
        resolution: readNumber(d.resolution),
        rangeMin: readNumber(d.rangeMin),
        rangeMax: readNumber(d.rangeMax),
        verifiedAt: d.verifiedAt,
        verifiedUntil: d.verifiedUntil,
        note: d.note,
      };
      break;
    case "user":
      if (!ROLES.has(d.role)) {
        return { error: EDITOR.noRole };
      }
      body = { name: d.name, role: d.role };
      break;
  }
  if (t.record !== null) {
    body.active = d.active;
  }
  return { body };
}

/** The kind and id the target changes (id null for a new record). */
export function targetKey(t: EditTarget): { kind: RecordKind; id: number | null } {
  return { kind: t.kind, id: t.record?.id ?? null };
}
