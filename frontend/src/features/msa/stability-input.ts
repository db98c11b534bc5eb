// Checking the stability input before the request: the groups of the grid
// (a row per group of r measurements of the reference) and the reference.
import { parseCell } from "./study";
import { T } from "./texts";

export interface StabilityBody {
  groups: number[][];
  reference: number | null;
}

export type Checked = { ok: true; body: StabilityBody } | { ok: false; errors: string[] };

export function checkStability(cells: readonly string[], trials: number, reference: string): Checked {
  const errors: string[] = [];
  const groups: number[][] = [];
  const rows = Math.ceil(cells.length / trials);
  for (let g = 0; g < rows; g++) {
    const row = cells.slice(g * trials, (g + 1) * trials);
    const parsed = row.map((text) => ({ text, cell: parseCell(text) }));
    const filled = parsed.filter((p) => p.cell.kind !== "empty").length;
    if (filled === 0) {
      continue;
    }
    let ok = true;
    if (filled < trials) {
      errors.push(T.groupPartial(g + 1, filled, trials));
      ok = false;
    }
    for (const p of parsed) {
      if (p.cell.kind === "invalid") {
        errors.push(T.groupNotNumber(g + 1, p.text.trim()));
        ok = false;
      }
    }
    if (ok) {
      groups.push(parsed.map((p) => (p.cell.kind === "number" ? p.cell.value : NaN)));
    }
  }
  if (errors.length === 0 && groups.length < 2) {
    errors.push(T.needGroups);
  }
  const ref = parseCell(reference);
  if (ref.kind === "invalid") {
    errors.push(T.referenceNotNumber(reference.trim()));
  }
  if (errors.length > 0) {
    return { ok: false, errors };
  }
  return { ok: true, body: { groups, reference: ref.kind === "number" ? ref.value : null } };
}
