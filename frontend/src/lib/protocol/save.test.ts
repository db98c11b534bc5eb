import { describe, expect, it } from "vitest";
import { createApiClient } from "../../api/client";
import { createFakeFetch, jsonResponse } from "../../testing/fake-fetch";
import { META, XMR_VALUES, xmrResult } from "../../testing/protocol-fixtures";
import { protocolStatus, variableSnapshot, type VariableSnapshot } from "../snapshot";
import { saveOnce, type SavedProtocol } from "./save";

const snapshot = (protocolNo: string) =>
  variableSnapshot({
    meta: { ...META, protocolNo },
    paramName: "Диаметр",
    unit: "мм",
    chartType: "XMR",
    values: XMR_VALUES,
    tolerances: { nominal: 10, usl: 10.1, lsl: 9.9 },
    result: xmrResult(),
  });

const row = (protocolNo: string) => ({
  protocolNo,
  workshop: "Цех 1",
  characteristicId: 3,
  sessionId: null,
  userId: 5,
  paramName: "Диаметр",
  partName: "Вал",
  operator: "Орлов",
  batchNo: "",
  snapshot: snapshot(protocolNo),
});

describe("saving a screen's protocol", () => {
  it("saves once per content and number; the stored copy carries the journal's number", async () => {
    let n = 0;
    const fake = createFakeFetch({
      "POST /api/protocols": () =>
        jsonResponse(200, {
          id: ++n,
          protocolNo: `SPC-${n}`,
          createdAt: "",
          auditAnchor: { record: 10 + n, hash16: "00ff00ff00ff00ff" },
        }),
    });
    const api = createApiClient({ fetch: fake.fetch, events: new EventTarget() });
    const saved: { current: SavedProtocol<VariableSnapshot> | null } = { current: null };
    const save = (content: string, protocolNo: string) =>
      saveOnce(api, saved, {
        signature: (no) => `${content}|${no}`,
        protocolNo,
        build: async () => row(protocolNo),
      });

    const first = await save("a", "");
    expect(first?.record?.protocolNo).toBe("SPC-1");
    expect(first?.snapshot.meta.protocolNo).toBe("SPC-1");
    // Copies made now carry the chain head the journal stored the protocol with.
    expect(first?.snapshot.auditAnchor).toEqual({ record: 11, hash16: "00ff00ff00ff00ff" });
    expect(JSON.parse(fake.calls[0]?.body as string)).toMatchObject({
      protocolNo: "",
      status: protocolStatus(snapshot("")),
    });
    // The form now shows the journal's number: the same protocol.
    const again = await save("a", "SPC-1");
    expect(again).toEqual({ snapshot: first?.snapshot, record: null });
    // New content, or a number typed over it, is a new protocol.
    expect((await save("b", "SPC-1"))?.record?.protocolNo).toBe("SPC-2");
    expect((await save("b", "СВОЙ-7"))?.record?.protocolNo).toBe("SPC-3");
    expect(fake.calls).toHaveLength(3);
  });

  it("remembers nothing when the journal refuses, and saves nothing without a result", async () => {
    const fake = createFakeFetch({ "POST /api/protocols": () => jsonResponse(409, { error: "номер занят" }) });
    const api = createApiClient({ fetch: fake.fetch, events: new EventTarget() });
    const saved: { current: SavedProtocol<VariableSnapshot> | null } = { current: null };
    const p = { signature: () => "a", protocolNo: "", build: async () => row("") };
    await expect(saveOnce(api, saved, p)).rejects.toThrow("номер занят");
    expect(saved.current).toBeNull();
    expect(await saveOnce(api, saved, { ...p, build: async () => null })).toBeNull();
    expect(fake.calls).toHaveLength(1);
  });
});
