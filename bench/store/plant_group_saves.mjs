// Protocol saves per second of a plant group: two instances of the release
// program on one PostgreSQL database (a private throw-away cluster), CLIENTS
// clients on each drawing a number and saving a protocol in a loop for
// SECONDS seconds. Prints saves per second in all and per instance, and the
// answer times. Beside it, the same load on one instance over a file.
//
//   node bench/store/plant_group_saves.mjs [SECONDS=20] [CLIENTS=8]
import { execFile } from "node:child_process";
import { mkdtemp } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { apiClient, createUser } from "../../tests/e2e/lib/api.mjs";
import { ROOT, startProgram } from "../../tests/e2e/lib/program.mjs";

const run = promisify(execFile);
const CLUSTER = path.join(ROOT, "scripts", "pg-cluster");
const SECONDS = Number(process.argv[2] ?? 20);
const CLIENTS = Number(process.argv[3] ?? 8);
const PIN = "4721";
const SNAPSHOT = { chartType: "XMR", values: Array.from({ length: 125 }, (_, i) => 10 + ((i * 37) % 11) / 100) };

async function load(programs, cookie) {
  const times = [];
  let saves = 0;
  const deadline = Date.now() + SECONDS * 1000;
  const clients = programs.flatMap((p) =>
    Array.from({ length: CLIENTS }, async () => {
      const api = apiClient(p.url, cookie(p));
      while (Date.now() < deadline) {
        const t0 = performance.now();
        const { number } = await api.post("/api/protocol/next", { kind: "SPC" });
        await api.post("/api/protocols", { protocolNo: number, paramName: "Диаметр", status: "", snapshot: { ...SNAPSHOT, meta: { protocolNo: number } } });
        times.push(performance.now() - t0);
        saves++;
      }
    }),
  );
  await Promise.all(clients);
  times.sort((a, b) => a - b);
  const q = (f) => times[Math.min(times.length - 1, Math.floor(f * times.length))].toFixed(1);
  return { perSecond: (saves / SECONDS).toFixed(0), median: q(0.5), p95: q(0.95), worst: q(1) };
}

async function signedIn(program) {
  const api = apiClient(program.url);
  await createUser(api, "Иванова Анна Сергеевна", "admin", PIN).catch(async () => {
    await api.post("/api/auth/login", { userId: 1, secret: PIN });
  });
  return api.cookie();
}

const dir = await mkdtemp("/tmp/kvarta-pg-");
const url = (await run(CLUSTER, ["start", dir, String(process.pid)])).stdout.trim();
try {
  const a = await startProgram({ type: "release", db: url });
  const b = await startProgram({ type: "release", db: url });
  const cookieA = await signedIn(a);
  const apiB = apiClient(b.url);
  await apiB.post("/api/auth/login", { userId: 1, secret: PIN });
  const cookies = new Map([[a, cookieA], [b, apiB.cookie()]]);
  const two = await load([a, b], (p) => cookies.get(p));
  console.log(`PostgreSQL, 2 instances × ${CLIENTS} clients, ${SECONDS} s: ${two.perSecond} saves/s; draw+save median ${two.median} ms, 95% ${two.p95} ms, worst ${two.worst} ms`);
  await a.stop();
  await b.stop();

  const file = await startProgram({ type: "release" });
  const cookieF = await signedIn(file);
  const one = await load([file], () => cookieF);
  console.log(`SQLite file, 1 instance × ${CLIENTS} clients, ${SECONDS} s: ${one.perSecond} saves/s; draw+save median ${one.median} ms, 95% ${one.p95} ms, worst ${one.worst} ms`);
  await file.stop();
} finally {
  await run(CLUSTER, ["stop", dir]);
}
