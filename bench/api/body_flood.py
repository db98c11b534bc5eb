#!/usr/bin/env python3
"""Memory and answer time under parallel worst-case request bodies.

    bench/api/body_flood.py [--bin PATH] [--parallel 16] [--limit-mb 0] [FILTER ...]

For every case (a route at its body cap with a body built to be as costly as
possible), a fresh headless program on a fresh database (bootstrap period:
no sign-in needed) receives `parallel` copies of the body at once over raw
sockets. Printed per case: the peak resident memory of the process during
the case (VmHWM, reset just before), the resident memory 2 s after the last
answer, the statuses, and the slowest answer. FILTER words pick cases whose
name contains one of them. --limit-mb caps the process's address space (for
runs of builds without the bounds).
"""
import argparse, socket, sys, threading, time
from collections import Counter

from server_proc import Sampler, Server

MiB = 1024 * 1024


def nested(n):
    return b"[" * n


def zeros(n):
    return b"[" + b"0," * ((n - 3) // 2) + b"0]"


def dup_members(n):
    return b"{" + b'"a":0,' * ((n - 7) // 6) + b'"a":0}'


def distinct_members(n):
    out, i, size = [], 0, 2
    while True:
        m = b'"k%d":0,' % i
        if size + len(m) > n:
            break
        out.append(m)
        size += len(m)
        i += 1
    return b"{" + b"".join(out)[:-1] + b"}"


def long_string(n):
    return b'["' + b"a" * (n - 4) + b'"]'


def empty_strings(n):
    return b"[" + b'"",' * ((n - 4) // 3) + b'""]'


def empty_lists(n):
    return b"[" + b"[]," * ((n - 4) // 3) + b"[]]"


BODIES = {
    "nested": nested,
    "zeros": zeros,
    "dup-members": dup_members,
    "distinct-members": distinct_members,
    "long-string": long_string,
    "empty-strings": empty_strings,
    "empty-lists": empty_lists,
}

ROUTES = [
    ("POST", "/api/auth/login", 8 * MiB, list(BODIES)),
    ("POST", "/api/compute", 8 * MiB, list(BODIES)),
    ("POST", "/api/protocol/next", 64 * MiB, ["nested", "zeros", "empty-strings"]),
    ("PUT", "/api/config", 64 * MiB, ["nested", "zeros", "empty-strings"]),
]


def send(port, method, path, body, timeout):
    """(status, seconds, error text) of one request over its own connection."""
    t0 = time.perf_counter()
    head = (f"{method} {path} HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
            try:
                s.sendall(head)
                s.sendall(body)
            except OSError:
                pass  # the server may answer and close before the whole body is sent
            data = b""
            try:
                while chunk := s.recv(65536):
                    data += chunk
            except OSError:
                pass
    except OSError as e:
        return None, time.perf_counter() - t0, str(e)
    dt = time.perf_counter() - t0
    if not data.startswith(b"HTTP/1.1 "):
        return None, dt, "no answer"
    status = int(data[9:12])
    text = data.split(b"\r\n\r\n", 1)[-1].decode("utf-8", "replace").strip()
    return status, dt, text


def run_case(args, method, path, name, body):
    with Server(args.bin, args.limit_mb) as srv:
        srv.reset_peak()
        sampler = Sampler(srv)
        sampler.start()
        results = [None] * args.parallel
        t0 = time.perf_counter()

        def client(i):
            results[i] = send(srv.port, method, path, body, args.timeout)

        threads = [threading.Thread(target=client, args=(i,)) for i in range(args.parallel)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        wall = time.perf_counter() - t0
        peak, _ = srv.memory()
        sampler.stop()
        if peak is None:  # the process ended: the largest sample instead
            peak = sampler.peak()
        time.sleep(2)
        _, kept = srv.memory()
        alive = srv.alive()
    statuses = Counter(r[0] for r in results)
    texts = Counter(r[2][:90] for r in results)
    worst = max(r[1] for r in results)
    return peak, kept, alive, statuses, texts, worst, wall


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin")
    ap.add_argument("--parallel", type=int, default=16)
    ap.add_argument("--limit-mb", type=int, default=0)
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("filter", nargs="*")
    args = ap.parse_args()

    print(f"{'case':48} {'peak MB':>8} {'kept MB':>8} {'worst s':>8}  statuses")
    for method, path, cap, kinds in ROUTES:
        for kind in kinds:
            name = f"{method} {path} {kind} {cap // MiB} MiB"
            if args.filter and not any(f in name for f in args.filter):
                continue
            body = BODIES[kind](cap)
            peak, kept, alive, statuses, texts, worst, _ = run_case(args, method, path, name, body)
            st = ", ".join(f"{k}×{v}" for k, v in sorted(statuses.items(), key=lambda kv: str(kv[0])))
            kept = f"{kept:.0f}" if alive and kept is not None else "died"
            print(f"{name:48} {peak:8.0f} {kept:>8} {worst:8.2f}  {st}")
            for text, count in texts.items():
                print(f"{'':50}{count} × {text}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
