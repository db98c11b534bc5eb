#!/usr/bin/env python3
"""Abuse of the LAN listener by one device: trickling heads and early closes.

    bench/http/slowloris.py [--bin PATH] [--conns N] [--hold S] [--every S] [--tries N]

Starts the headless program (default build/release/kvarta) on a temporary
database and a free port, then:

1. trickle: N connections from 127.0.0.1, each sending an unfinished request
   head and one more byte every --every seconds for --hold seconds. Counts
   how many the server took (not refused at once), how many it closed
   within the hold and when; during the hold a request from another address
   (127.0.0.2, another device as far as the server can tell) must still be
   served.
2. reset: --tries times, POST /api/health with a 100 MB body (the endpoint
   answers without reading it). The client reads while it sends, as curl
   does, and counts the tries whose answer was lost: the connection was
   reset (or the pipe broken) before the whole answer had been read.

Build first: scripts/build release. Python 3 standard library only.
"""
import argparse, os, selectors, socket, statistics, subprocess, tempfile, time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BODY_MB = 100


def request(port, raw, source="127.0.0.1", timeout=5.0):
    """One request on a fresh connection from `source`; the status line or
    an error name, and the seconds it took."""
    t0 = time.perf_counter()
    try:
        with socket.socket() as s:
            s.settimeout(timeout)
            s.bind((source, 0))
            s.connect(("127.0.0.1", port))
            s.sendall(raw)
            data = b""
            while b"\r\n" not in data:
                chunk = s.recv(4096)
                if not chunk:
                    break
                data += chunk
            line = data.split(b"\r\n", 1)[0].decode(errors="replace") or "closed without answer"
    except OSError as e:
        line = type(e).__name__
    return line, time.perf_counter() - t0


def health(port, source="127.0.0.1"):
    return request(port, b"GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", source)


def trickle(port, conns, hold, every):
    sel = selectors.DefaultSelector()
    opened = {}  # socket -> open time
    refused = 0
    closed_at = []
    answers = {}
    for _ in range(conns):
        s = socket.socket()
        try:
            s.connect(("127.0.0.1", port))
            s.sendall(b"GET /api/health HTTP/1.1\r\nHost: x\r\nX-Slow: ")
        except OSError:
            s.close()
            refused += 1
            continue
        s.setblocking(False)
        opened[s] = time.perf_counter()
        sel.register(s, selectors.EVENT_READ)

    def drop(s, when):
        nonlocal refused
        sel.unregister(s)
        age = when - opened.pop(s)
        s.close()
        if age < 1.0:
            refused += 1
        else:
            closed_at.append(age)

    def poll(until):
        while True:
            left = until - time.perf_counter()
            if left <= 0:
                return
            for key, _ in sel.select(left):
                s = key.fileobj
                try:
                    data = s.recv(4096)
                except OSError:
                    data = b""
                if data:
                    line = data.split(b"\r\n", 1)[0].decode(errors="replace")
                    answers[line] = answers.get(line, 0) + 1
                drop(s, time.perf_counter())

    start = time.perf_counter()
    poll(start + 1.0)
    held = len(opened)
    probes = []
    next_probe = start + 2.0
    while time.perf_counter() - start < hold:
        for s in list(opened):
            try:
                s.send(b"a")
            except OSError:
                drop(s, time.perf_counter())
        now = time.perf_counter()
        if now >= next_probe:
            probes.append((round(now - start), health(port, "127.0.0.2"), health(port, "127.0.0.1")))
            next_probe = now + 10.0
        poll(min(now + every, start + hold))
    still_open = len(opened)
    for s in list(opened):
        s.close()

    print(f"trickle: {conns} connections from 127.0.0.1, a byte each every {every:g} s for {hold:g} s")
    print(f"  refused at once: {refused}, held by the server: {held}")
    if closed_at:
        print(f"  closed by the server within the hold: {len(closed_at)} "
              f"(after {min(closed_at):.1f}–{max(closed_at):.1f} s, median {statistics.median(closed_at):.1f} s)")
    print(f"  answers seen on them: {answers or 'none'}")
    print(f"  still open at the end of the hold: {still_open}")
    for t, other, same in probes:
        print(f"  at {t:3d} s: another address → {other[0]} ({other[1] * 1000:.0f} ms); "
              f"same address → {same[0]} ({same[1] * 1000:.0f} ms)")


def big_post(port):
    """'ok' when the answer arrived whole, else the error that lost it."""
    body_len = BODY_MB * 1024 * 1024
    head = (f"POST /api/health HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n"
            f"Content-Length: {body_len}\r\n\r\n").encode()
    chunk = b"x" * (256 * 1024)
    s = socket.create_connection(("127.0.0.1", port))
    s.setblocking(False)
    sel = selectors.DefaultSelector()
    sel.register(s, selectors.EVENT_READ | selectors.EVENT_WRITE)
    out = memoryview(head)
    left = body_len
    data = b""
    deadline = time.perf_counter() + 30
    try:
        while time.perf_counter() < deadline:
            for key, ev in sel.select(1.0):
                # Writes first: a client busy sending meets the reset there.
                if ev & selectors.EVENT_WRITE:
                    if not out and left > 0:
                        out = memoryview(chunk[: min(len(chunk), left)])
                        left -= len(out)
                    if out:
                        n = s.send(out)  # a reset or broken pipe here loses the answer, as for curl
                        out = out[n:]
                    elif left == 0:
                        sel.modify(s, selectors.EVENT_READ)
                if ev & selectors.EVENT_READ:
                    got = s.recv(65536)
                    if not got:
                        return "closed before the whole answer"
                    data += got
                    head_end = data.find(b"\r\n\r\n")
                    if head_end >= 0:
                        length = 0
                        for line in data[:head_end].split(b"\r\n")[1:]:
                            k, _, v = line.partition(b":")
                            if k.strip().lower() == b"content-length":
                                length = int(v)
                        if len(data) >= head_end + 4 + length:
                            return "ok" if data.startswith(b"HTTP/1.1 200") else data.split(b"\r\n")[0].decode()
        return "timeout"
    except (ConnectionResetError, BrokenPipeError) as e:
        return "reset" if isinstance(e, ConnectionResetError) else "broken pipe"
    finally:
        s.close()


def resets(port, tries):
    results = [big_post(port) for _ in range(tries)]
    lost = sum(r != "ok" for r in results)
    print(f"reset: POST /api/health with a {BODY_MB} MB body, {tries} tries: answer lost in {lost} "
          f"({', '.join(results)})")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "release", "kvarta"))
    ap.add_argument("--conns", type=int, default=600)
    ap.add_argument("--hold", type=float, default=45)
    ap.add_argument("--every", type=float, default=5)
    ap.add_argument("--tries", type=int, default=8)
    ap.add_argument("--only", choices=["trickle", "reset"])
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as d:
        s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
        env = dict(os.environ, SPC_DB=os.path.join(d, "spc.db"), PORT=str(port))
        p = subprocess.Popen([a.bin, "--headless"], env=env, stderr=subprocess.DEVNULL)
        try:
            while not health(port)[0].startswith("HTTP/1.1 200"):
                time.sleep(0.05)
            if a.only != "reset":
                trickle(port, a.conns, a.hold, a.every)
                time.sleep(1)
            if a.only != "trickle":
                resets(port, a.tries)
        finally:
            p.terminate()
            p.wait()


if __name__ == "__main__":
    main()
