// The catalogue endpoints: products, operations, characteristics,
// instruments and users, read in full lists and changed record by record.
import type { ApiClient } from "./client";
import type { Instrument } from "./instruments";
import { listUsers, type User } from "./users";

export interface Product {
  id: number;
  name: string;
  drawingNo: string;
  active: boolean;
}

export interface Operation {
  id: number;
  productId: number;
  name: string;
  workshop: string;
  active: boolean;
}

export interface Characteristic {
  id: number;
  operationId: number;
  name: string;
  unit: string;
  nominal: number | null;
  lsl: number | null;
  usl: number | null;
  /** "variable" or "attribute". */
  dataKind: string;
  subgroupSize: number;
  instrumentId: number | null;
  /** Empty when the chart is chosen automatically. */
  chartType: string;
  active: boolean;
  /** The capability model: "normal", "auto" or a model code. */
  distribution: string;
  /** The number files from measuring machines name it by; null when none. */
  number?: string | null;
  /** Decimals of the characteristic's figures (0…6); null: decided from the tolerance, instrument and values. */
  decimals?: number | null;
}

export type { Instrument };

/** The kinds of catalogue records the editor changes. */
export type RecordKind = "product" | "operation" | "characteristic" | "instrument" | "user";

const COLLECTIONS: Readonly<Record<RecordKind, string>> = {
  product: "/api/products",
  operation: "/api/operations",
  characteristic: "/api/characteristics",
  instrument: "/api/instruments",
  user: "/api/users",
};

export interface OperationNode extends Operation {
  characteristics: Characteristic[];
}

export interface ProductNode extends Product {
  operations: OperationNode[];
}

/** The whole catalogue, inactive records included, as the catalogue screen shows it. */
export interface Catalog {
  products: ProductNode[];
  instruments: Instrument[];
  /** null when not asked for. */
  users: User[] | null;
}

/**
 * Reads every product, operation and characteristic (the list routes, one
 * level after the other), the instruments and, when asked, the users.
 */
export async function loadCatalog(api: ApiClient, withUsers: boolean): Promise<Catalog> {
  const [products, instruments, users] = await Promise.all([
    api.get<Product[]>(COLLECTIONS.product),
    api.get<Instrument[]>(COLLECTIONS.instrument),
    withUsers ? listUsers(api) : Promise.resolve(null),
  ]);
  const nodes = await Promise.all(
    products.map(async (p): Promise<ProductNode> => {
      const ops = await api.get<Operation[]>(`${COLLECTIONS.operation}?productId=${p.id}`);
      const operations = await Promise.all(
        ops.map(async (o): Promise<OperationNode> => ({
          ...o,
          characteristics: await api.get<Characteristic[]>(`${COLLECTIONS.characteristic}?operationId=${o.id}`),
        })),
      );
      return { ...p, operations };
    }),
  );
  return { products: nodes, instruments, users };
}

/** POST: a new record (the program makes it active); answers the created record. */
export function createRecord<T>(api: ApiClient, kind: RecordKind, body: object): Promise<T> {
  return api.post<T>(COLLECTIONS[kind], body);
}

/** PUT: the whole record; a missing `active` would archive it. */
/** A blank reason sends none; a given one goes to the audit record. */
export function updateRecord<T>(api: ApiClient, kind: RecordKind, id: number, body: object, reason = ""): Promise<T> {
  const r = reason.trim();
  return api.put<T>(`${COLLECTIONS[kind]}/${id}`, r === "" ? body : { ...body, reason: r });
}

export function deleteRecord(api: ApiClient, kind: RecordKind, id: number, reason = ""): Promise<void> {
  const r = reason.trim();
  return api.del<void>(`${COLLECTIONS[kind]}/${id}` + (r === "" ? "" : `?reason=${encodeURIComponent(r)}`));
}

/** Clears a user's PIN; he sets a new one at his next sign-in. */
export function resetSecret(api: ApiClient, userId: number): Promise<void> {
  return api.post<void>(`/api/auth/reset/${userId}`);
}
