#!/usr/bin/env python3
"""Backups and restores under SIGKILL: nothing answered is ever lost.

    tests/faults/restore_faults.py --bin build/debug/kvarta [--rounds N]

The real program runs headless on a temporary database. In each round
several clients keep creating products while a backup is downloaded
mid-way and uploaded for restore; the program is killed with SIGKILL at a
random moment of the upload (staging) and again at a random moment of the
next start-up (when the staged restore is applied), then started normally.
After every start: the program answers, the working database passes
PRAGMA integrity_check, its audit trail is one unbroken hash chain
(recomputed here from the canonical form the store documents), and every create that was answered 201
is stored in the working database or in a database kept beside it by a
restore (spc.db.bak-<seconds>). Rounds: --rounds, or KVARTA_FAULT_ROUNDS (2).
Exits non-zero on the first violation.
"""
import argparse, glob, hashlib, http.client, json, os, random, signal, socket, sqlite3, subprocess, sys, tempfile
import threading, time

SECRET = "2718"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Program:
    def __init__(self, binary, folder):
        self.binary, self.folder = binary, folder
        self.db = os.path.join(folder, "spc.db")
        self.port = free_port()
        self.proc = None

    def start(self, wait=True):
        env = dict(os.environ, SPC_DB=self.db, PORT=str(self.port))
        log = open(os.path.join(self.folder, "stderr.log"), "ab")
        self.proc = subprocess.Popen([self.binary, "--headless"], env=env, stderr=log, stdout=log)
        if wait:
            deadline = time.time() + 60
            while not self.healthy():
                if self.proc.poll() is not None or time.time() > deadline:
                    fail("the program did not start; see " + os.path.join(self.folder, "stderr.log"))
                time.sleep(0.05)

    def healthy(self):
        try:
            return self.request("GET", "/api/health")[0] == 200
        except OSError:
            return False

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
        if self.proc:
            self.proc.wait()

    def request(self, method, path, body=None, cookie="", headers=None, timeout=60):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            h = dict(headers or {})
            if cookie:
                h["Cookie"] = "spc_session=" + cookie
            if isinstance(body, (dict, list)):
                body = json.dumps(body).encode()
                h["Content-Type"] = "application/json"
            conn.request(method, path, body=body, headers=h)
            res = conn.getresponse()
            return res.status, res.read(), res.getheader("Set-Cookie", "")
        finally:
            conn.close()


def fail(message):
    print("restore_faults: " + message, file=sys.stderr)
    sys.exit(1)


def cookie_of(set_cookie):
    return set_cookie.split(";")[0].split("=", 1)[1] if "spc_session=" in set_cookie else ""


def sign_in(p, admin_id):
    status, body, set_cookie = p.request("POST", "/api/auth/login", {"userId": admin_id, "secret": SECRET})
    if status != 200:
        fail(f"sign-in answered {status}: {body[:200]!r}")
    return cookie_of(set_cookie)


def names_in(path):
    """Product names of a database file (with its -wal), read-only."""
    try:
        c = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            return {r[0] for r in c.execute("SELECT name FROM products")}
        finally:
            c.close()
    except sqlite3.Error:
        return set()


GENESIS = "0" * 64


def canonical(row):
    """The store's canonical form of an audit record: each field's UTF-8
    byte length in decimal, a colon and the bytes, in a fixed order."""
    out = b""
    for field in row:
        data = str(field).encode("utf-8")
        out += str(len(data)).encode() + b":" + data
    return out


def chain_fault(c):
    """The first fault of the audit chain as a text, or None when it holds."""
    prev, expected = GENESIS, 1
    rows = c.execute("SELECT id, chain_pos, created_at, actor, action, entity, entity_id, details, changes, reason, "
                     "prev_hash, hash FROM audit_log ORDER BY chain_pos")
    for (rid, pos, *fields, prev_hash, stored) in rows:
        if pos != expected:
            return f"record {rid}: position {pos}, expected {expected}"
        digest = hashlib.sha256(prev.encode() + canonical([pos, *fields])).hexdigest()
        if prev_hash != prev or stored != digest:
            return f"record {rid} (position {pos}) does not follow its predecessor"
        prev, expected = stored, expected + 1
    return None


def check(p, acknowledged, label):
    c = sqlite3.connect(f"file:{p.db}?mode=ro", uri=True)
    try:
        result = c.execute("PRAGMA integrity_check").fetchone()[0]
        chain = chain_fault(c)
    finally:
        c.close()
    if result != "ok":
        fail(f"{label}: integrity_check: {result}")
    if chain is not None:
        fail(f"{label}: audit chain broken: {chain}")
    stored = names_in(p.db)
    for kept in glob.glob(p.db + ".bak-*"):
        if not kept.endswith("-wal") and not kept.endswith("-shm"):
            stored |= names_in(kept)
    lost = acknowledged - stored
    if lost:
        fail(f"{label}: {len(lost)} answered creates lost, e.g. {sorted(lost)[:3]}")


def multipart(content):
    boundary = "kvartaFaults"
    head = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"b.spcdb\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n").encode()
    return head + content + f"\r\n--{boundary}--\r\n".encode(), "multipart/form-data; boundary=" + boundary


def writers(p, cookie, acknowledged, lock, stop, tag):
    def run(n):
        i = 0
        while not stop.is_set():
            name = f"{tag}-{n}-{i}"
            i += 1
            try:
                status, _, _ = p.request("POST", "/api/products", {"name": name}, cookie, timeout=10)
            except OSError:
                continue  # the program was killed: not answered, so not promised
            if status == 201:
                with lock:
                    acknowledged.add(name)
    threads = [threading.Thread(target=run, args=(n,)) for n in range(4)]
    for t in threads:
        t.start()
    return threads


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--rounds", type=int, default=int(os.environ.get("KVARTA_FAULT_ROUNDS", "2")))
    args = ap.parse_args()
    rnd = random.Random(os.environ.get("KVARTA_FAULT_SEED", "7"))

    with tempfile.TemporaryDirectory(prefix="kvarta-faults-") as folder:
        p = Program(os.path.abspath(args.bin), folder)
        p.start()
        status, body, _ = p.request("POST", "/api/users", {"name": "Админ", "role": "admin"})
        if status != 201:
            fail(f"creating the administrator answered {status}")
        admin_id = json.loads(body)["id"]
        status, _, set_cookie = p.request("POST", "/api/auth/set-secret", {"userId": admin_id, "secret": SECRET})
        if status != 200:
            fail(f"setting the secret answered {status}")
        cookie = cookie_of(set_cookie)
        acknowledged, lock = set(), threading.Lock()

        for round_no in range(args.rounds):
            stop = threading.Event()
            threads = writers(p, cookie, acknowledged, lock, stop, f"r{round_no}")
            time.sleep(0.5)
            status, backup, _ = p.request("GET", "/api/backup", cookie=cookie)
            if status != 200 or not backup.startswith(b"SQLite format 3\0"):
                fail(f"round {round_no}: the backup answered {status}")
            time.sleep(0.3)

            # Upload, killed at a random moment (before, during or after staging).
            form, content_type = multipart(backup)
            def upload():
                try:
                    p.request("POST", "/api/restore", form, cookie, {"Content-Type": content_type})
                except OSError:
                    pass  # killed while uploading
            uploader = threading.Thread(target=upload, daemon=True)
            uploader.start()
            time.sleep(rnd.uniform(0.0, 0.6))
            p.kill()
            stop.set()
            for t in threads:
                t.join()
            uploader.join(timeout=5)

            # Start-up killed at a random moment (while a staged restore may
            # be applied), then a normal start.
            p.start(wait=False)
            time.sleep(rnd.uniform(0.0, 0.3))
            p.kill()
            p.start()
            check(p, acknowledged, f"round {round_no}")
            cookie = sign_in(p, admin_id)
            pending = json.loads(p.request("GET", "/api/backup/info", cookie=cookie)[1])["pendingRestore"]
            if pending:
                fail(f"round {round_no}: a restore still waits after a normal start")
            with open(os.path.join(folder, "stderr.log"), encoding="utf-8", errors="replace") as log:
                applied = log.read().count("данные восстановлены из загруженного файла")
            print(f"restore_faults: round {round_no}: ok ({len(acknowledged)} answered creates kept, "
                  f"{applied} restores applied so far)")
        p.kill()


if __name__ == "__main__":
    main()
