#!/usr/bin/env python3
"""Start-up time and idle memory of the headless program.

    bench/app/startup.py [runs]

On an existing database: the time from process start to the first
/api/health answer (median and worst of the runs), polled over a raw socket so
the poller adds almost nothing; then the resident memory of the idle process
a second after start. Build first: scripts/build release.
"""
import os, socket, statistics, subprocess, sys, tempfile, time

BIN = os.path.join(os.path.dirname(__file__), "..", "..", "build", "release", "kvarta")


def health(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
            s.sendall(b"GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            data = b""
            while chunk := s.recv(4096):
                data += chunk
            return b'"status":"ok"' in data
    except OSError:
        return False


def start(env):
    return subprocess.Popen([BIN, "--headless"], env=env, stderr=subprocess.DEVNULL)


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    with tempfile.TemporaryDirectory() as d:
        s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
        env = dict(os.environ, SPC_DB=os.path.join(d, "spc.db"), PORT=str(port))
        p = start(env)  # creates and migrates the database: not measured
        while not health(port):
            time.sleep(0.02)
        p.terminate(); p.wait()

        times = []
        for _ in range(runs):
            t0 = time.perf_counter()
            p = start(env)
            while not health(port):
                time.sleep(0.001)
            times.append((time.perf_counter() - t0) * 1000)
            p.terminate(); p.wait()

        p = start(env)
        while not health(port):
            time.sleep(0.02)
        time.sleep(1)
        with open(f"/proc/{p.pid}/status") as f:
            rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS"))
        p.terminate(); p.wait()

    print(f"start → first /api/health: median {statistics.median(times):.1f} ms, "
          f"worst {max(times):.1f} ms ({runs} runs)")
    print(f"idle resident memory: {rss / 1024:.1f} MB")


if __name__ == "__main__":
    main()
