#!/usr/bin/env python3
"""Start to first paint of the sign-in terminal in the desktop window, and
the memory of the program with its window open and idle.

    scripts/build release
    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/window/first_paint.py [--bin build/release/kvarta] [--runs 10]

Each run starts the program with its window on a fresh temporary database
and times from the start of the process to the first frame of the screen
that shows the sign-in terminal's first-run tile (its background colour, read
from the X server's screen every few milliseconds): by then the page, its
script and the list of users have all arrived and been drawn. Runs alternate
between a fresh web-view profile (nothing cached) and the profile of the
previous run. Three seconds after the paint the resident memory of the
program and of the web view's processes is summed (RSS, and PSS, which counts
pages shared between them once).
"""
import argparse, os, shutil, socket, statistics, subprocess, tempfile, time

from Xlib import X, display

TILE = bytes([0xE8, 0xF7, 0xFF])  # #FFF7E8 as the server stores it (B, G, R)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def descendants(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout
    children = {}
    pairs = [tuple(map(int, l.split())) for l in out.strip().splitlines()]
    for p, pp in pairs:
        children.setdefault(pp, []).append(p)
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def memory_kb(pids, field):
    total = 0
    for p in pids:
        path = f"/proc/{p}/smaps_rollup" if field == "Pss" else f"/proc/{p}/status"
        key = "Pss:" if field == "Pss" else "VmRSS:"
        try:
            with open(path) as f:
                for line in f:
                    if line.startswith(key):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def one_run(binary, folder, profile, d):
    db_folder = tempfile.mkdtemp(dir=folder)
    env = dict(os.environ, SPC_DB=os.path.join(db_folder, "spc.db"), PORT=str(free_port()),
               XDG_CONFIG_HOME=profile)
    root = d.screen().root
    start = time.monotonic()
    proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        painted = None
        while time.monotonic() - start < 30:
            img = root.get_image(0, 150, 700, 200, X.ZPixmap, 0xFFFFFFFF)
            if TILE in img.data:
                painted = time.monotonic() - start
                break
            time.sleep(0.005)
        time.sleep(3)
        pids = descendants(proc.pid)
        return painted, memory_kb(pids, "VmRSS"), memory_kb(pids, "Pss"), len(pids)
    finally:
        proc.terminate()
        proc.wait(30)
        shutil.rmtree(db_folder, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default="build/release/kvarta")
    ap.add_argument("--runs", type=int, default=10)
    args = ap.parse_args()
    binary = os.path.abspath(args.bin)
    d = display.Display()
    folder = tempfile.mkdtemp(prefix="kvarta-window-bench-")
    results = {"fresh": [], "kept": []}
    try:
        profile = None
        for i in range(args.runs):
            kind = "fresh" if i % 2 == 0 else "kept"
            if kind == "fresh":
                profile = tempfile.mkdtemp(dir=folder)
            painted, rss, pss, n = one_run(binary, folder, profile, d)
            results[kind].append((painted, rss, pss, n))
            shown = f"{painted * 1000:.0f} ms" if painted is not None else "нет кадра за 30 с"
            print(f"run {i + 1} ({kind} profile): first paint {shown}; "
                  f"{n} processes, RSS {rss / 1024:.0f} MB, PSS {pss / 1024:.0f} MB", flush=True)
        for kind, rows in results.items():
            times = [r[0] * 1000 for r in rows if r[0] is not None]
            if not times:
                continue
            print(f"{kind} profile: first paint median {statistics.median(times):.0f} ms, worst {max(times):.0f} ms; "
                  f"RSS median {statistics.median(r[1] for r in rows) / 1024:.0f} MB, "
                  f"PSS median {statistics.median(r[2] for r in rows) / 1024:.0f} MB")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
