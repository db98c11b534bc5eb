#!/usr/bin/env python3
"""Kills the program in the middle of writes and checks what survived.

    scripts/build release
    python3 bench/store/kill_writes.py [path/to/kvarta] [rounds]

Eight clients create products as fast as they can on a fresh database (the
bootstrap period lets them without signing in) while the program is killed
with SIGKILL every second or two, then started again on the same file; five
rounds by default. Afterwards every product whose creation was answered 201
must exist, and must have its "create" audit record: a change and its record
are written in one transaction, so neither is ever stored without the other.
Prints the counts and exits non-zero on any loss or gap.
"""
import http.client, json, os, random, signal, socket, subprocess, sys, tempfile, threading, time

BIN = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "build", "release", "kvarta")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 5


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def call(port, method, path, body=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    data = json.dumps(body).encode() if body is not None else None
    c.request(method, path, body=data, headers={"Content-Type": "application/json"})
    r = c.getresponse()
    text = r.read()
    c.close()
    return r.status, text


def start(env, port, log):
    proc = subprocess.Popen([BIN, "--headless"], env=env, stderr=log)
    for _ in range(1000):
        try:
            if call(port, "GET", "/api/health")[0] == 200:
                return proc
        except OSError:
            time.sleep(0.01)
    raise RuntimeError("the program did not start")


def main():
    acknowledged = set()
    lock = threading.Lock()
    with tempfile.TemporaryDirectory() as d:
        port = free_port()
        env = dict(os.environ, SPC_DB=os.path.join(d, "spc.db"), PORT=str(port))
        log = open(os.path.join(d, "stderr.log"), "wb")
        for round_no in range(ROUNDS):
            proc = start(env, port, log)
            stop = threading.Event()

            def writer(n):
                i = 0
                while not stop.is_set():
                    i += 1
                    try:
                        status, text = call(port, "POST", "/api/products", {"name": f"Изделие {round_no}-{n}-{i}"})
                    except OSError:
                        continue
                    if status == 201:
                        with lock:
                            acknowledged.add(json.loads(text)["id"])

            threads = [threading.Thread(target=writer, args=(n,)) for n in range(8)]
            for t in threads:
                t.start()
            time.sleep(random.uniform(1.0, 2.0))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            stop.set()
            for t in threads:
                t.join()

        proc = start(env, port, log)
        try:
            _, text = call(port, "GET", "/api/products")
            stored = {p["id"] for p in json.loads(text)}
            audited = set()
            before = 0
            while True:
                _, text = call(port, "GET", f"/api/audit?entity=product&limit=500&before={before}")
                page = json.loads(text)
                if not page:
                    break
                audited |= {e["entityId"] for e in page if e["action"] == "create"}
                before = page[-1]["id"]
        finally:
            proc.terminate()
            proc.wait(timeout=30)

    lost = acknowledged - stored
    unaudited = stored - audited
    print(f"{ROUNDS} kills: {len(acknowledged)} acknowledged creates, {len(stored)} products stored, "
          f"{len(lost)} acknowledged but lost, {len(unaudited)} stored without a create record")
    sys.exit(1 if lost or unaudited else 0)


if __name__ == "__main__":
    main()
