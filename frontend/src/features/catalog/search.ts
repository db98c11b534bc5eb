// The catalogue's search: case-insensitive in Russian, on the fields each
// record kind is known by.
import type { Instrument, ProductNode } from "../../api/catalog";
import type { User } from "../../api/users";

/** The query as matched: trimmed and in lower case; empty means no filter. */
export function normalizeQuery(q: string): string {
  return q.trim().toLocaleLowerCase("ru");
}

function has(text: string, q: string): boolean {
  return text.toLocaleLowerCase("ru").includes(q);
}

/**
 * Products match by name or drawing number, operations and characteristics by
 * name. A matching product or operation keeps all its children; otherwise
 * only the matching children are kept, with their parents.
 */
export function filterItems(products: ProductNode[], query: string): ProductNode[] {
  const q = normalizeQuery(query);
  if (q === "") {
    return products;
  }
  const out: ProductNode[] = [];
  for (const p of products) {
    if (has(p.name, q) || has(p.drawingNo, q)) {
      out.push(p);
      continue;
    }
    const operations = [];
    for (const o of p.operations) {
      if (has(o.name, q)) {
        operations.push(o);
        continue;
      }
      const characteristics = o.characteristics.filter((c) => has(c.name, q));
      if (characteristics.length > 0) {
        operations.push({ ...o, characteristics });
      }
    }
    if (operations.length > 0) {
      out.push({ ...p, operations });
    }
  }
  return out;
}

/** An instrument matches when "<designation> <kind> <note>" holds the query. */
export function filterInstruments(list: Instrument[], query: string): Instrument[] {
  const q = normalizeQuery(query);
  return q === "" ? list : list.filter((i) => has(`${i.designation} ${i.kind} ${i.note}`, q));
}

/** A user matches by name. */
export function filterUsers(list: User[], query: string): User[] {
  const q = normalizeQuery(query);
  return q === "" ? list : list.filter((u) => has(u.name, q));
}
