// Starts the real program headless on a temporary database and a free
// loopback port, and stops it again. Used by the browser tests, the
// screenshot tool and the interface benchmarks.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";

export const ROOT = path.resolve(import.meta.dirname, "../../..");

/**
 * The program to run: $KVARTA_BIN, else the given build type, else the debug
 * build (the one the test command builds), else the release build.
 */
export function programPath(type) {
  if (process.env.KVARTA_BIN) {
    return path.resolve(process.env.KVARTA_BIN);
  }
  for (const t of type ? [type] : ["debug", "release"]) {
    const p = path.join(ROOT, "build", t, "kvarta");
    if (existsSync(p)) {
      return p;
    }
  }
  throw new Error(`нет собранной программы (build/${type ?? "debug"}/kvarta): выполните scripts/build ${type ?? "debug"}`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once("error", reject);
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Runs the program until stop(). Resolves once /api/health answers; rejects
 * with the program's log when it ends or does not answer within 30 s.
 * With `dir` the program works in that folder (its database included) and
 * stop() leaves the folder, so that a later start finds the same data.
 * With `db` the program uses that database setting (a PostgreSQL connection
 * string) instead of a file in its folder; kill() ends it with SIGKILL.
 */
export async function startProgram({ type, dir: keep, db } = {}) {
  const bin = programPath(type);
  const dir = keep ?? (await mkdtemp(path.join(tmpdir(), "kvarta-e2e-")));
  const removeDir = () => (keep === undefined ? rm(dir, { recursive: true, force: true }) : Promise.resolve());
  const port = await freePort();
  const env = { ...process.env, SPC_DB: db ?? path.join(dir, "spc.db"), PORT: String(port), SPC_CONFIG: path.join(dir, "нет.json") };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(bin, ["--headless"], { cwd: dir, env, stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  child.stderr.on("data", (chunk) => {
    log += chunk;
  });
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  let ended = null;
  exited.then((e) => {
    ended = e;
  });

  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 30_000;
  for (;;) {
    if (ended !== null) {
      await removeDir();
      throw new Error(`программа завершилась при запуске (${ended.code ?? ended.signal}):\n${log}`);
    }
    try {
      const res = await fetch(`${url}/api/health`);
      if (res.ok) {
        break;
      }
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) {
      child.kill("SIGKILL");
      await removeDir();
      throw new Error(`программа не ответила за 30 с:\n${log}`);
    }
    await sleep(50);
  }

  return {
    url,
    dir,
    log: () => log,
    async kill() {
      if (ended === null) {
        child.kill("SIGKILL");
        await exited;
      }
    },
    async stop() {
      if (ended === null) {
        child.kill("SIGTERM");
        const timer = setTimeout(() => child.kill("SIGKILL"), 15_000);
        await exited;
        clearTimeout(timer);
      }
      await removeDir();
    },
  };
}
