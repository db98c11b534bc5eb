// A plant group: two instances of the program on one PostgreSQL database (a
// private throw-away cluster). Clients of both draw numbers and save
// protocols at once: every number is distinct and every saved protocol is in
// the journal; a session made on one instance is accepted by the other; a
// configuration saved on one is used by the other; one instance killed
// mid-way leaves the other serving.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";
import { apiClient, createUser } from "./lib/api.mjs";
import { ROOT, startProgram } from "./lib/program.mjs";

const run = promisify(execFile);
const CLUSTER = path.join(ROOT, "scripts", "pg-cluster");
const ADMIN = "Иванова Анна Сергеевна";
const PIN = "4721";
const CLIENTS = 8;
const ROUNDS = 6;

/** One client: draws a number and saves a protocol with it, ROUNDS times; what it saved. */
async function client(api, name, progress = { saved: 0 }) {
  const saved = [];
  for (let i = 0; i < ROUNDS; i++) {
    let number;
    try {
      ({ number } = await api.post("/api/protocol/next", { kind: "SPC", workshop: "Цех 1" }));
      const p = await api.post("/api/protocols", {
        protocolNo: number,
        paramName: `Диаметр ${name}-${i}`,
        status: "",
        snapshot: { meta: { protocolNo: number }, chartType: "XMR", values: [10.01, 10.02, 9.99] },
      });
      saved.push({ id: p.id, number });
      progress.saved++;
    } catch (e) {
      // Only the instance that is killed may fail its clients.
      saved.push({ failed: String(e), number });
    }
  }
  return saved;
}

describe("two instances on one PostgreSQL database", () => {
  let dir;
  let url;
  let a;
  let b;

  before(async () => {
    dir = await mkdtemp("/tmp/kvarta-pg-");
    url = (await run(CLUSTER, ["start", dir, String(process.pid)])).stdout.trim();
    a = await startProgram({ db: url });
    b = await startProgram({ db: url });
  });

  after(async () => {
    await a?.stop();
    await b?.stop();
    if (dir) {
      await run(CLUSTER, ["stop", dir]);
    }
  });

  it("shares sessions and the configuration, draws distinct numbers, goes on when one instance dies, answers 503 without its database", async () => {
    const apiA = apiClient(a.url);
    const admin = await createUser(apiA, ADMIN, "admin", PIN);
    const apiB = apiClient(b.url);
    await apiB.post("/api/auth/login", { userId: admin.id, secret: PIN });

    // A configuration saved on A is what B uses at once.
    const config = await apiA.get("/api/config");
    await apiA.put("/api/config", { ...config, protocolTemplate: "ГР-{NNN}" });
    assert.equal((await apiB.get("/api/config")).protocolTemplate, "ГР-{NNN}");
    assert.equal((await apiB.post("/api/protocol/next", { kind: "SPC" })).number, "ГР-001");

    // A session made on A is accepted by B (sessions live in the database).
    const acrossCookie = apiClient(a.url);
    await acrossCookie.post("/api/auth/login", { userId: admin.id, secret: PIN });
    assert.equal((await fetch(`${b.url}/api/config`, { headers: { Cookie: acrossCookie.cookie() } })).status, 200);

    // 8 clients on each instance, each with the session of its instance
    // (more sign-ins would meet the throttle).
    const signedA = Array.from({ length: CLIENTS }, () => apiClient(a.url, apiA.cookie()));
    const signedB = Array.from({ length: CLIENTS }, () => apiClient(b.url, apiB.cookie()));
    const progressA = { saved: 0 };
    const runsA = signedA.map((c, i) => client(c, `A${i}`, progressA));
    const runsB = signedB.map((c, i) => client(c, `B${i}`));

    // A dies mid-way (once its clients saved a round); B's clients must not notice.
    while (progressA.saved < CLIENTS) {
      await new Promise((r) => setTimeout(r, 5));
    }
    await a.kill();
    const fromA = (await Promise.all(runsA)).flat();
    const fromB = (await Promise.all(runsB)).flat();

    assert.deepEqual(fromB.filter((s) => s.failed), [], "B served every request");
    assert.ok(fromA.some((s) => s.failed), "A was killed before its clients were done");
    const saved = [...fromA, ...fromB].filter((s) => s.id !== undefined);
    assert.ok(saved.length >= CLIENTS * ROUNDS, `saved ${saved.length}`);
    const drawn = [...fromA, ...fromB].map((s) => s.number).filter((n) => n !== undefined);
    assert.equal(new Set(drawn).size, drawn.length, "every drawn number is distinct");

    // Nothing answered as saved is missing from the journal, on B.
    const journal = await apiB.get("/api/protocols?query=" + encodeURIComponent("ГР-"));
    const stored = new Map(journal.map((p) => [p.id, p.protocolNo]));
    for (const s of saved) {
      assert.equal(stored.get(s.id), s.number, `protocol ${s.id} № ${s.number}`);
    }
    assert.equal((await apiB.get("/api/health")).status, "ok");

    // Backups are the server's business: the program says so.
    const refused = await fetch(`${b.url}/api/backup`, { headers: { Cookie: apiB.cookie() } });
    assert.equal(refused.status, 409);
    assert.match((await refused.json()).error, /^база данных на сервере PostgreSQL: резервные копии/);
    const info = await apiB.get("/api/backup/info");
    assert.equal(info.sizeBytes, null);
    assert.doesNotMatch(info.dbPath, /postgresql:\/\//);

    // The database gone: the health check tells a load balancer, requests
    // answer 503 and nobody is signed out.
    await run(CLUSTER, ["stop", dir]);
    dir = undefined;
    const health = await fetch(`${b.url}/api/health`);
    assert.equal(health.status, 503);
    assert.equal((await health.json()).status, "unavailable");
    const during = await fetch(`${b.url}/api/config`, { headers: { Cookie: apiB.cookie() } });
    assert.equal(during.status, 503);
    assert.match((await during.json()).error, /^нет связи с базой данных/);
  });
});
