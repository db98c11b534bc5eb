#!/usr/bin/env python3
"""Backup and restore of a large database: time, memory, other requests.

    bench/store/backup_load.py [--bin build/release/kvarta] [--db FILE] [--upload FILE]

The program runs headless on a copy of --db (default: the journal of 10^6
protocols that bench/store/journal_bench generates, about 2.35 GB). Printed:
the download's time and size; the server's peak resident memory above its
idle level during the download (VmHWM reset before) and during the upload of
--upload (default: the 10^5 journal, about 235 MB; must stay under 256 MiB);
and the median and worst time of GET /api/products (a database read) and
GET /api/health before and during the download.
"""
import argparse, http.client, json, multiprocessing, os, shutil, signal, socket, statistics, subprocess, sys
import tempfile, time

SECRET = "2718"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def rss(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


def reset_peak(pid):
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


def request(port, method, path, body=None, cookie="", headers=None, sink=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    h = dict(headers or {})
    if cookie:
        h["Cookie"] = "spc_session=" + cookie
    if isinstance(body, dict):
        body = json.dumps(body).encode()
        h["Content-Type"] = "application/json"
    conn.request(method, path, body=body, headers=h)
    res = conn.getresponse()
    size = 0
    if sink:
        while chunk := res.read(1 << 20):
            size += len(chunk)
        data = b""
    else:
        data = res.read()
        size = len(data)
    conn.close()
    return res.status, data, res.getheader("Set-Cookie", ""), size


def latencies(port, path, cookie, stop, out):
    """In a process of its own, so that the download's reading does not
    delay the probes' own timing."""
    times = []
    while not stop.is_set():
        t0 = time.perf_counter()
        request(port, "GET", path, cookie=cookie)
        times.append(time.perf_counter() - t0)
        time.sleep(0.05)
    out.put(times)


def summary(times):
    return f"median {statistics.median(times) * 1000:.1f} ms, worst {max(times) * 1000:.1f} ms ({len(times)})"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default="build/release/kvarta")
    ap.add_argument("--db", default="/tmp/kvarta-journal-1000000.db")
    ap.add_argument("--upload", default="/tmp/kvarta-journal-100000.db")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="kvarta-backup-bench-") as folder:
        db = os.path.join(folder, "spc.db")
        shutil.copyfile(args.db, db)
        port = free_port()
        env = dict(os.environ, SPC_DB=db, PORT=str(port))
        proc = subprocess.Popen([args.bin, "--headless"], env=env, stderr=subprocess.DEVNULL)
        try:
            deadline = time.time() + 60
            while True:
                try:
                    if request(port, "GET", "/api/health")[0] == 200:
                        break
                except OSError:
                    pass
                if time.time() > deadline:
                    sys.exit("the program did not start")
                time.sleep(0.1)
            status, body, _, _ = request(port, "POST", "/api/users", {"name": "Админ", "role": "admin"})
            admin = json.loads(body)["id"]
            _, _, set_cookie, _ = request(port, "POST", "/api/auth/set-secret", {"userId": admin, "secret": SECRET})
            cookie = set_cookie.split(";")[0].split("=", 1)[1]
            for i in range(20):
                request(port, "POST", "/api/products", {"name": f"Изделие {i}"}, cookie)

            before = {p: [] for p in ("/api/products", "/api/health")}
            for p in before:
                for _ in range(40):
                    t0 = time.perf_counter()
                    request(port, "GET", p, cookie=cookie)
                    before[p].append(time.perf_counter() - t0)
            idle = rss(proc.pid, "VmRSS")

            stop = multiprocessing.Event()
            queues = {p: multiprocessing.Queue() for p in before}
            probes = [multiprocessing.Process(target=latencies, args=(port, p, cookie, stop, queues[p])) for p in before]
            reset_peak(proc.pid)
            for t in probes:
                t.start()
            t0 = time.perf_counter()
            status, _, _, size = request(port, "GET", "/api/backup", cookie=cookie, sink=True)
            took = time.perf_counter() - t0
            stop.set()
            during = {p: queues[p].get() for p in before}
            for t in probes:
                t.join()
            peak_download = rss(proc.pid, "VmHWM") - idle
            print(f"database {os.path.getsize(args.db) / 1e9:.2f} GB; download: {status}, {size / 1e9:.2f} GB "
                  f"in {took:.1f} s; peak memory above idle {peak_download:.0f} MB (idle {idle:.0f} MB)")
            for p in before:
                print(f"{p}: before {summary(before[p])}; during the download {summary(during[p])}")

            with open(args.upload, "rb") as f:
                content = f.read()
            boundary = "kvartaBench"
            form = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"b.spcdb\"\r\n\r\n"
                    .encode() + content + f"\r\n--{boundary}--\r\n".encode())
            del content
            idle = rss(proc.pid, "VmRSS")
            reset_peak(proc.pid)
            t0 = time.perf_counter()
            status, body, _, _ = request(port, "POST", "/api/restore", form, cookie,
                                         {"Content-Type": "multipart/form-data; boundary=" + boundary})
            print(f"upload of {len(form) / 1e6:.0f} MB: {status} {body[:80]!r} in {time.perf_counter() - t0:.1f} s; "
                  f"peak memory above idle {rss(proc.pid, 'VmHWM') - idle:.0f} MB")
        finally:
            proc.send_signal(signal.SIGTERM)
            proc.wait()


if __name__ == "__main__":
    main()
