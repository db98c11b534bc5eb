#!/usr/bin/env python3
"""Floods of wrong secrets against the sign-in of a running program.

    scripts/build release
    python3 bench/api_auth/login_flood.py [path/to/kvarta]

Starts the headless program on a fresh database, creates 40 inspectors and an
administrator (the bootstrap period lets anyone create users), gives each a
secret, then:

  A. 200 wrong secrets for one inspector at once: how many were judged (401)
     and how many refused by the throttle (429);
  B. 5 wrong secrets for each of the 40 inspectors at once (200 attempts for
     different users, so the per-user throttle does not stop them);

Each attempt comes from an address of its own. In both, the administrator's own sign-in with the right secret, started
while the flood runs: its status and how long it took.
"""
import http.client, json, os, socket, subprocess, sys, tempfile, threading, time

BIN = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "build", "release", "kvarta")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def call(port, method, path, body=None, source="127.0.0.1"):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=120, source_address=(source, 0))
    data = json.dumps(body).encode() if body is not None else None
    c.request(method, path, body=data, headers={"Content-Type": "application/json"})
    r = c.getresponse()
    text = r.read()
    c.close()
    return r.status, text


def parallel(jobs):
    results = [None] * len(jobs)
    barrier = threading.Barrier(len(jobs))

    def run(i, job):
        barrier.wait()
        results[i] = job()

    threads = [threading.Thread(target=run, args=(i, j)) for i, j in enumerate(jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def timed_login(port, uid, secret, delay):
    def job():
        time.sleep(delay)
        t0 = time.monotonic()
        status, _ = call(port, "POST", "/api/auth/login", {"userId": uid, "secret": secret}, source="127.0.1.1")
        return status, (time.monotonic() - t0) * 1000

    return job


def main():
    with tempfile.TemporaryDirectory() as d:
        port = free_port()
        env = dict(os.environ, SPC_DB=os.path.join(d, "spc.db"), PORT=str(port))
        log = open(os.path.join(d, "stderr.log"), "wb")
        proc = subprocess.Popen([BIN, "--headless"], env=env, stderr=log)
        try:
            for _ in range(500):
                try:
                    if call(port, "GET", "/api/health")[0] == 200:
                        break
                except OSError:
                    time.sleep(0.02)
            users = []
            for i in range(40):
                s, t = call(port, "POST", "/api/users", {"name": f"Контролёр {i:02d}", "role": "controller"})
                users.append(json.loads(t)["id"])
            s, t = call(port, "POST", "/api/users", {"name": "Администратор", "role": "admin"})
            admin = json.loads(t)["id"]
            for uid in users + [admin]:
                s, _ = call(port, "POST", "/api/auth/set-secret", {"userId": uid, "secret": "1234"})
                assert s == 200, s
            base = timed_login(port, admin, "1234", 0)()
            print(f"administrator's sign-in alone: {base[0]} in {base[1]:.0f} ms")

            # Each attacker connects from an address of its own (127.0.0.0/8 is
            # all loopback), as devices on a LAN would, so the listener's
            # per-address limit does not stop the flood before sign-in does.
            def wrong(uid, i):
                return lambda: call(port, "POST", "/api/auth/login", {"userId": uid, "secret": "0000"},
                                    source=f"127.0.{2 + i // 250}.{1 + i % 250}")[0]

            flood = [wrong(users[0], i) for i in range(200)]
            res = parallel(flood + [timed_login(port, admin, "1234", 0.05)])
            statuses = res[:-1]
            print(f"A. 200 wrong secrets for one user: 401 x{statuses.count(401)}, 429 x{statuses.count(429)}, "
                  f"other {[s for s in statuses if s not in (401, 429)]}")
            print(f"   administrator during it: {res[-1][0]} in {res[-1][1]:.0f} ms")

            time.sleep(1)
            flood = [wrong(uid, i * 5 + k) for i, uid in enumerate(users[1:]) for k in range(5)]
            res = parallel(flood + [timed_login(port, admin, "1234", 0.05)])
            statuses = res[:-1]
            print(f"B. {len(flood)} wrong secrets for {len(users) - 1} users: 401 x{statuses.count(401)}, "
                  f"429 x{statuses.count(429)}, other {[s for s in statuses if s not in (401, 429)]}")
            print(f"   administrator during it: {res[-1][0]} in {res[-1][1]:.0f} ms")
        finally:
            proc.terminate()
            proc.wait(timeout=30)


if __name__ == "__main__":
    main()
