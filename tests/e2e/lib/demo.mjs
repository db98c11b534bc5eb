// A small demo catalogue: three users with PINs, two products with
// operations and characteristics of every kind, one product without
// operations.
import { createOperation, createUser } from "./api.mjs";

export const DEMO_PIN = "2468";

export const DEMO_USERS = {
  admin: "Иванов Игорь Петрович",
  engineer: "Петрова Анна Сергеевна",
  controller: "Сидоров Павел",
};

/** The published gauge R&R reference study: rows = parts, columns A1 A2 A3 B1 … C3. */
export const GRR_REFERENCE = [
  [0.29, 0.41, 0.64, 0.08, 0.25, 0.07, 0.04, -0.11, -0.15],
  [-0.56, -0.68, -0.58, -0.47, -1.22, -0.68, -1.38, -1.13, -0.96],
  [1.34, 1.17, 1.27, 1.19, 0.94, 1.34, 0.88, 1.09, 0.67],
  [0.47, 0.5, 0.64, 0.01, 1.03, 0.2, 0.14, 0.2, 0.11],
  [-0.8, -0.92, -0.84, -0.56, -1.2, -1.28, -1.46, -1.07, -1.45],
  [0.02, -0.11, -0.21, -0.2, 0.22, 0.06, -0.29, -0.67, -0.49],
  [0.59, 0.75, 0.66, 0.47, 0.55, 0.83, 0.02, 0.01, 0.21],
  [-0.31, -0.2, -0.17, -0.63, 0.08, -0.34, -0.46, -0.56, -0.49],
  [2.26, 1.99, 2.01, 1.8, 2.12, 2.19, 1.77, 1.45, 1.87],
  [-1.36, -1.25, -1.31, -1.68, -1.62, -1.5, -1.49, -1.77, -2.16],
];

/** Seeds the catalogue; answers the characteristics by name. */
export async function seedDemo(api) {
  const admin = await createUser(api, DEMO_USERS.admin, "admin", DEMO_PIN);
  await createUser(api, DEMO_USERS.engineer, "engineer", undefined);
  const controller = await createUser(api, DEMO_USERS.controller, "controller", undefined);
  await createUser(api, "Кузнецова Ольга", "controller", undefined);
  // The admin's own session is still this client's: set-secret above opened it.
  const shaft = await createOperation(api, "Вал приводной", "ВП-01.002", "Токарная чистовая", "Цех 1");
  const grind = await api.post("/api/operations", { productId: shaft.product.id, name: "Шлифовальная", workshop: "Цех 2" });
  const body = await createOperation(api, "Корпус редуктора", "КР-220.001", "Фрезерная", "Цех 3");
  await api.post("/api/products", { name: "Крышка подшипника", drawingNo: "КП-07" });
  const chars = {};
  const add = async (operationId, c) => {
    chars[c.name] = await api.post("/api/characteristics", { operationId, unit: "мм", ...c });
  };
  await add(shaft.operation.id, { name: "Диаметр Ø20h7", nominal: 20, lsl: 19.979, usl: 20, subgroupSize: 1 });
  await add(shaft.operation.id, { name: "Длина общая", nominal: 120, lsl: 119.8, usl: 120.2, subgroupSize: 5 });
  await add(shaft.operation.id, { name: "Биение торца", unit: "мм", nominal: 0, usl: 0.03, subgroupSize: 1 });
  await add(grind.id, { name: "Диаметр шейки Ø35k6", nominal: 35.01, lsl: 35.002, usl: 35.018, subgroupSize: 12 });
  await add(grind.id, { name: "Шероховатость Ra", unit: "мкм", usl: 0.8, subgroupSize: 3, chartType: "MER" });
  await add(body.operation.id, { name: "Дефекты покрытия", unit: "шт", dataKind: "attribute", subgroupSize: 50 });
  return { admin, controller, chars };
}
