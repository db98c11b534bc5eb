#!/usr/bin/env python3
"""The desktop window of the real program, under a virtual X server.

    xvfb-run -a -s "-screen 0 1600x1000x24" tests/window/window_test.py --bin build/debug/kvarta [--keep DIR]

The program starts with its window on a temporary database; the test waits
for the interface to load through the window, finds the window by its title
and size, takes a screenshot of the screen (ImageMagick's import) and checks
that it shows the sign-in terminal (many colours, the first-run tile's
background among them). A second copy on the same port must still open its
window on a loopback port of its own. Closing the window the way a window
manager does (WM_DELETE_WINDOW) must end the program with status 0 and the
database checkpointed (no "-wal" file left). A display that cannot be opened
ends the program with status 1 and a log line, and so does a program copied
without the window module that lies next to it. --keep DIR keeps the
screenshot for a look.

With KVARTA_SHELL_PROBE set (ctest sets it), the window alone is also run on
a test page: a file saved through an object link opens the save dialog and
lands where the dialog was told; a page opened by window.open becomes a
window of its own and its print() opens the print dialog.
"""
import argparse, http.server, os, shutil, socket, sqlite3, subprocess, sys, tempfile, threading, time

from Xlib import X, display, protocol

TITLE = "ПК «Kvarta» — статистический контроль процессов · АО «Зельвор»"
LOADED = "окно: интерфейс загружен (http://127.0.0.1:{}/#/"
TILE_BACKGROUND = "#FFF7E8"  # the first-run tile of the sign-in terminal


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Program:
    def __init__(self, binary, folder, port, name, env=None):
        self.log_path = os.path.join(folder, name + ".log")
        environ = dict(os.environ, SPC_DB=os.path.join(folder, "spc.db"), PORT=str(port),
                       XDG_CONFIG_HOME=os.path.join(folder, "config"),
                       ASAN_OPTIONS="detect_leaks=0")  # the toolkit's caches live until exit
        environ.update(env or {})
        self.proc = subprocess.Popen([binary], env=environ, stdout=subprocess.DEVNULL,
                                     stderr=open(self.log_path, "wb"))

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_log(self, text, timeout=90):
        end = time.time() + timeout
        while time.time() < end:
            if text in self.log():
                return
            if self.proc.poll() is not None:
                fail(f"программа завершилась ({self.proc.returncode}) до строки {text!r}:\n{self.log()}")
            time.sleep(0.2)
        fail(f"нет строки {text!r} за {timeout} с:\n{self.log()}")

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail(f"программа не завершилась за {timeout} с:\n{self.log()}")


def windows_titled(d, title):
    found = []

    def walk(w):
        try:
            name = w.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
            if name is not None and name.value.decode("utf-8", "replace") == title:
                found.append(w)
            for child in w.query_tree().children:
                walk(child)
        except Exception:  # a window that went away meanwhile
            pass

    walk(d.screen().root)
    return found


def close_like_a_window_manager(d, w):
    wm_protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=wm_protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event, event_mask=X.NoEventMask)
    d.flush()


def screenshot_shows_terminal(path):
    subprocess.run(["import", "-window", "root", path], check=True, capture_output=True)
    colours = int(subprocess.run(["identify", "-format", "%k", path], check=True, capture_output=True,
                                 text=True).stdout.strip())
    histogram = subprocess.run(["convert", path, "-format", "%c", "histogram:info:-"], check=True,
                               capture_output=True, text=True).stdout
    return colours, TILE_BACKGROUND in histogram.upper()


def wait_window(d, title, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        found = windows_titled(d, title)
        if found:
            return found[0]
        time.sleep(0.2)
    fail(f"окно {title!r} не появилось за {timeout} с")


def toplevel_names(d):
    names = []
    for w in d.screen().root.query_tree().children:
        try:
            attrs = w.get_attributes()
            name = w.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
            if attrs.map_state == X.IsViewable and name is not None:
                names.append(name.value.decode("utf-8", "replace"))
        except Exception:
            pass
    return names


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def probe_save_and_print(probe, folder, d):
    """The window alone on a test page: the save dialog and the print dialog."""
    site = os.path.join(folder, "site")
    os.makedirs(site)
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "probe_page.html"),
                os.path.join(site, "index.html"))
    handler = lambda *a, **k: http.server.SimpleHTTPRequestHandler(*a, directory=site, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.RequestHandlerClass.log_message = lambda *a: None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    log = open(os.path.join(folder, "probe.log"), "wb")
    proc = subprocess.Popen([probe, f"http://127.0.0.1:{server.server_address[1]}/", os.path.join(folder, "probe")],
                            env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"), stderr=log)
    try:
        main_window = wait_window(d, TITLE, 60)
        time.sleep(3)  # the page's first paint
        # Top half of the page: save a file; the dialog is told where. On a
        # loaded machine xdotool may drop or garble a typed Cyrillic letter
        # (it remaps a spare key for each), so a save that did not land is
        # tried again from the page, up to three times.
        target = os.path.join(folder, "сохранено.xlsx")
        for attempt in range(3):
            xdotool("mousemove", 720, 200, "click", 1)
            dialog = wait_window(d, "Сохранить файл", 40)
            g = dialog.get_geometry()
            xdotool("mousemove", g.x + g.width // 2, g.y + 20)
            time.sleep(0.5 + attempt)
            xdotool("key", "ctrl+a")
            xdotool("type", "--delay", 20 + 40 * attempt, target)
            xdotool("key", "Return")
            end = time.time() + 15
            while not (os.path.exists(target) and open(target, "rb").read() == b"PK-probe-content"):
                if time.time() > end:
                    break
                time.sleep(0.2)
            else:
                break
            if "Сохранить файл" in toplevel_names(d):
                xdotool("key", "Escape")
            time.sleep(1)
        else:
            fail("файл не сохранён туда, куда указал диалог")
        # Bottom half: a printed protocol in a window of its own, with the print dialog.
        end = time.time() + 15
        while "Сохранить файл" in toplevel_names(d):
            if time.time() > end:
                fail("диалог сохранения не закрылся")
            time.sleep(0.2)
        time.sleep(0.5)
        xdotool("mousemove", 720, 700, "click", 1)
        wait_window(d, "Протокол пробы", 40)
        end = time.time() + 40
        while True:
            others = [n for n in toplevel_names(d) if n not in (TITLE, "Протокол пробы", "Сохранить файл")]
            if others:
                break
            if time.time() > end:
                fail(f"диалог печати не появился; окна: {toplevel_names(d)}")
            time.sleep(0.3)
        # The print dialog is modal: it is cancelled before the window closes.
        dialog = wait_window(d, others[0])
        g = dialog.get_geometry()
        xdotool("mousemove", g.x + g.width // 2, g.y + 20)
        xdotool("key", "Escape")
        end = time.time() + 15
        while others[0] in toplevel_names(d):
            if time.time() > end:
                fail("диалог печати не закрылся по Escape")
            time.sleep(0.2)
        close_like_a_window_manager(d, main_window)
        if proc.wait(30) != 0:
            fail(f"окно на пробной странице завершилось со статусом {proc.returncode}")
        return others[0]
    finally:
        if proc.poll() is None:
            proc.kill()
        server.shutdown()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--keep")
    args = ap.parse_args()
    binary = os.path.abspath(args.bin)
    folder = tempfile.mkdtemp(prefix="kvarta-window-")
    try:
        # No display that can be opened: status 1 and the cause in the log.
        broken = Program(binary, folder, free_port(), "broken", {"DISPLAY": ":4242", "WAYLAND_DISPLAY": ""})
        if broken.wait_exit() != 1 or "окно: нет доступа к дисплею :4242" not in broken.log():
            fail(f"окно без дисплея: статус {broken.proc.returncode}:\n{broken.log()}")

        # The program copied without its window module: status 1 and the cause
        # in the log.
        alone = os.path.join(folder, "alone")
        os.makedirs(alone)
        shutil.copy(binary, alone)
        lonely = Program(os.path.join(alone, os.path.basename(binary)), folder, free_port(), "alone")
        if lonely.wait_exit() != 1 or "окно: модуль окна " not in lonely.log():
            fail(f"окно без модуля: статус {lonely.proc.returncode}:\n{lonely.log()}")

        port = free_port()
        first = Program(binary, folder, port, "first")
        first.wait_log(LOADED.format(port))
        d = display.Display()
        found = windows_titled(d, TITLE)
        if not found:
            fail("окно с заголовком программы не найдено")
        geometry = found[0].get_geometry()
        if (geometry.width, geometry.height) != (1440, 900):
            fail(f"размер окна {geometry.width}×{geometry.height}, ожидалось 1440×900")

        shot = os.path.join(folder, "window.png")
        end = time.time() + 60
        while True:
            colours, terminal = screenshot_shows_terminal(shot)
            if colours >= 30 and terminal:
                break
            if time.time() > end:
                fail(f"на снимке нет терминала входа ({colours} цветов)")
            time.sleep(0.5)
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            shutil.copy(shot, os.path.join(args.keep, "window.png"))

        # A second copy: the LAN port is taken, its window still works.
        second = Program(binary, folder, port, "second")
        second.wait_log(f"LAN-порт :{port} недоступен")
        second.wait_log("окно: интерфейс загружен (http://127.0.0.1:")
        second.proc.terminate()
        if second.wait_exit() != 0:
            fail(f"вторая копия завершилась со статусом {second.proc.returncode}:\n{second.log()}")

        close_like_a_window_manager(d, found[0])
        if first.wait_exit() != 0:
            fail(f"после закрытия окна статус {first.proc.returncode}:\n{first.log()}")
        db = os.path.join(folder, "spc.db")
        if os.path.exists(db + "-wal"):
            fail("после закрытия окна остался файл -wal")
        with sqlite3.connect(db) as conn:
            if conn.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
                fail("база повреждена после закрытия окна")
        if not os.path.exists(os.path.join(folder, "config", "Kvarta", "window", "cookies.sqlite")):
            fail("окно не хранит cookies между запусками")
        probe = os.environ.get("KVARTA_SHELL_PROBE")
        if probe:
            print_dialog = probe_save_and_print(probe, folder, d)
            print(f"ok: диалог сохранения сохранил файл; печать открыла окно и диалог {print_dialog!r}")
        print("ok: окно открыто, снимок не пуст, закрытие окна завершает программу чисто")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
