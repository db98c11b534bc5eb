"""The headless program on a fresh database, for the load scripts of bench/api.

    with Server(binary, limit_mb=0) as s:
        s.port, s.pid
        s.reset_peak(); ...; s.memory()  -> (VmHWM, VmRSS) in MB

A fresh database is in its bootstrap period, so guarded routes such as
/api/compute and PUT /api/config are open without sign-in. limit_mb > 0 caps
the process's address space (RLIMIT_AS), so that a run of an unbounded build
cannot take the whole machine.
"""
import os, resource, socket, subprocess, tempfile, threading, time

DEFAULT_BIN = os.path.join(os.path.dirname(__file__), "..", "..", "build", "release", "kvarta")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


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


class Server:
    def __init__(self, binary=None, limit_mb=0):
        self.binary = binary or DEFAULT_BIN
        self.limit_mb = limit_mb

    def __enter__(self):
        self.dir = tempfile.TemporaryDirectory()
        self.port = free_port()
        env = dict(os.environ, SPC_DB=os.path.join(self.dir.name, "spc.db"), PORT=str(self.port))
        limit = self.limit_mb * 1024 * 1024

        def cap():
            if limit:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        self.log = open(os.path.join(self.dir.name, "stderr.log"), "wb")
        self.proc = subprocess.Popen([self.binary, "--headless"], env=env, stderr=self.log, preexec_fn=cap)
        self.pid = self.proc.pid
        deadline = time.time() + 20
        while not health(self.port):
            if self.proc.poll() is not None or time.time() > deadline:
                raise RuntimeError("the program did not start")
            time.sleep(0.02)
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        self.dir.cleanup()

    def alive(self):
        return self.proc.poll() is None

    def reset_peak(self):
        """Resets VmHWM to the current resident size."""
        with open(f"/proc/{self.pid}/clear_refs", "w") as f:
            f.write("5")

    def memory(self):
        """(VmHWM, VmRSS) in MB, or (None, None) once the process has ended."""
        try:
            with open(f"/proc/{self.pid}/status") as f:
                fields = dict(l.split(":", 1) for l in f if l.startswith(("VmHWM", "VmRSS")))
        except OSError:
            return None, None
        if "VmHWM" not in fields:  # ended, not yet reaped
            return None, None
        mb = lambda k: int(fields[k].split()[0]) / 1024
        return mb("VmHWM"), mb("VmRSS")


class Sampler(threading.Thread):
    """Samples VmRSS every interval seconds; peak() is the largest seen."""

    def __init__(self, server, interval=0.05):
        super().__init__(daemon=True)
        self.server, self.interval = server, interval
        self.samples = []
        self.stopped = threading.Event()

    def run(self):
        while not self.stopped.is_set():
            _, rss = self.server.memory()
            if rss is None:
                return
            self.samples.append((time.perf_counter(), rss))
            time.sleep(self.interval)

    def stop(self):
        self.stopped.set()
        self.join()

    def peak(self):
        return max((r for _, r in self.samples), default=0)
