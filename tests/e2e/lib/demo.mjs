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
