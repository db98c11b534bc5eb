#!/usr/bin/env python3
"""Tablets posting ordinary charts: does the large-body gate turn them away?

    bench/api/tablets_load.py [--bin PATH] [--tablets 16] [--values 10000] [--seconds 30]

A fresh headless program on a fresh database (bootstrap period: no sign-in
needed). Each of `tablets` threads, from its own loopback address over a
keep-alive connection, posts an X-MR chart of `values` values to
/api/compute once a second (the next one at once when an answer took
longer) for `seconds` seconds, and never repeats a refused request, so that
every 503 the gate gives is counted. Printed: answers by status and the
answer times. The ordinary case passes when no answer is 503.
"""
import argparse, http.client, statistics, threading, time
from collections import Counter

from compute_load import chart_body
from server_proc import Server


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin")
    ap.add_argument("--tablets", type=int, default=16)
    ap.add_argument("--values", type=int, default=10_000)
    ap.add_argument("--seconds", type=float, default=30)
    args = ap.parse_args()

    bodies = [chart_body(args.values, seed) for seed in range(4)]
    print(f"{args.tablets} tablets, one chart of {args.values} values a second each "
          f"({len(bodies[0]) / 1e3:.0f} kB bodies), {args.seconds:g} s")

    with Server(args.bin) as srv:
        statuses, times = Counter(), []
        lock = threading.Lock()
        stop_at = time.perf_counter() + args.seconds

        def tablet(i):
            conn = None
            next_at = time.perf_counter() + (i % 10) / 10  # tablets do not start in step
            while True:
                time.sleep(max(0.0, next_at - time.perf_counter()))
                if time.perf_counter() >= stop_at:
                    break
                next_at += 1
                if conn is None:
                    conn = http.client.HTTPConnection("127.0.0.1", srv.port, timeout=60,
                                                      source_address=(f"127.0.{1 + i // 250}.{2 + i % 250}", 0))
                t0 = time.perf_counter()
                try:
                    conn.request("POST", "/api/compute", body=bodies[i % len(bodies)],
                                 headers={"Content-Type": "application/json"})
                    res = conn.getresponse()
                    res.read()
                    status = res.status
                except (OSError, http.client.HTTPException):
                    status = None
                    conn.close()
                    conn = None
                with lock:
                    statuses[status] += 1
                    times.append(time.perf_counter() - t0)
            if conn is not None:
                conn.close()

        threads = [threading.Thread(target=tablet, args=(i,)) for i in range(args.tablets)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    print("answers:", ", ".join(f"{k}×{v}" for k, v in sorted(statuses.items(), key=lambda kv: str(kv[0]))))
    if times:
        times.sort()
        print(f"answer time: median {statistics.median(times) * 1000:.0f} ms, "
              f"95th percentile {times[int(len(times) * 0.95)] * 1000:.0f} ms, worst {times[-1] * 1000:.0f} ms")
    refused = statuses.get(503, 0)
    print("ordinary case:", "no request turned away" if refused == 0 else f"{refused} requests answered 503")


if __name__ == "__main__":
    main()
