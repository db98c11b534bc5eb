#!/usr/bin/env python3
"""Memory during and after a load of large charts.

    bench/api/compute_load.py [--bin PATH] [--clients 64] [--seconds 15] [--values 100000]

A fresh headless program on a fresh database (bootstrap period: no sign-in
needed). `clients` threads post X-MR charts of `values` normal values (mean
10, sd 0.5, four decimals; tolerance 8 … 12) to /api/compute for `seconds`
seconds, each over its own keep-alive connection. Printed: answers by
status, answers per second, answer times, the peak resident memory during
the load (VmHWM) and the resident memory (VmRSS) at the end of the load and
every second for 5 s after it.
"""
import argparse, http.client, json, random, statistics, threading, time
from collections import Counter

from server_proc import Sampler, Server


def chart_body(n, seed):
    rnd = random.Random(seed)
    values = [round(rnd.gauss(10, 0.5), 4) for _ in range(n)]
    return json.dumps({"chartType": "XMR", "values": values,
                       "tolerances": {"lsl": 8, "usl": 12}}).encode()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin")
    ap.add_argument("--clients", type=int, default=64)
    ap.add_argument("--seconds", type=float, default=15)
    ap.add_argument("--values", type=int, default=100_000)
    args = ap.parse_args()

    bodies = [chart_body(args.values, seed) for seed in range(4)]
    print(f"{args.clients} clients, {args.seconds:g} s, charts of {args.values} values "
          f"({len(bodies[0]) / 1e6:.2f} MB bodies)")

    with Server(args.bin) as srv:
        statuses, times, errors = Counter(), [], Counter()
        lock = threading.Lock()
        stop_at = time.perf_counter() + args.seconds

        def client(i):
            conn = None
            while time.perf_counter() < stop_at:
                if conn is None:
                    # Each client from its own loopback address, as tablets on a
                    # LAN each have their own (the listener limits connections
                    # per address).
                    conn = http.client.HTTPConnection("127.0.0.1", srv.port, timeout=60,
                                                      source_address=(f"127.0.{1 + i // 250}.{2 + i % 250}", 0))
                t0 = time.perf_counter()
                try:
                    conn.request("POST", "/api/compute", body=bodies[i % len(bodies)],
                                 headers={"Content-Type": "application/json"})
                    res = conn.getresponse()
                    res.read()
                    status = res.status
                    if res.getheader("Connection", "").lower() == "close":
                        conn.close()
                        conn = None
                except (OSError, http.client.HTTPException) as e:
                    status = None
                    conn.close()
                    conn = None
                    with lock:
                        errors[type(e).__name__] += 1
                with lock:
                    statuses[status] += 1
                    if status == 200:
                        times.append(time.perf_counter() - t0)
            if conn is not None:
                conn.close()

        srv.reset_peak()
        sampler = Sampler(srv, 0.1)
        sampler.start()
        threads = [threading.Thread(target=client, args=(i,)) for i in range(args.clients)]
        t0 = time.perf_counter()
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        wall = time.perf_counter() - t0
        peak, at_end = srv.memory()
        after = []
        for _ in range(5):
            time.sleep(1)
            after.append(srv.memory()[1])
        sampler.stop()

    ok = statuses.get(200, 0)
    print("answers:", ", ".join(f"{k}×{v}" for k, v in sorted(statuses.items(), key=lambda kv: str(kv[0]))),
          f"({ok / wall:.1f} charts/s)")
    if errors:
        print("client errors:", dict(errors))
    if times:
        times.sort()
        print(f"answer time of a chart: median {statistics.median(times) * 1000:.0f} ms, "
              f"95th percentile {times[int(len(times) * 0.95)] * 1000:.0f} ms, worst {times[-1] * 1000:.0f} ms")
    print(f"peak resident memory during the load: {peak:.0f} MB; at its end: {at_end:.0f} MB")
    print("after the load, every second:", ", ".join(f"{m:.0f}" for m in after), "MB")


if __name__ == "__main__":
    main()
