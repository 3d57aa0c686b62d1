"""The program in a window of its own for the sweeps that drive it (key_sweep.py,
anim_sweep.py, paint_sweep.py): a private X server (Xvfb), the program started there on a copy
of a saved start-up document with a scratch home folder, the Xlib and XTest calls that send it
input and wait for it to draw, and the markers of its output that make a finding."""

import os

GL_DRIVER = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"
FINDINGS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
            "Traceback (most recent call last)", "Error Totblock", "leaked", "Segmentation",
            "Assertion", "terminate called")


class X:
    """The few Xlib and XTest calls the sweeps need, through ctypes."""

    def __init__(self, display_name):
        import ctypes
        import ctypes.util
        self.c = ctypes
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XStringToKeysym.restype = ctypes.c_ulong
        self.xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xlib.XInternAtom.restype = ctypes.c_ulong
        self.xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xlib.XFlush.argtypes = [ctypes.c_void_p]
        self.xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
        self.xlib.XFree.argtypes = [ctypes.c_void_p]
        self.xlib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong] + [ctypes.c_void_p] * 5
        self.xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.c_long, ctypes.c_void_p]
        self.error_handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda d, e: 0)
        self.xlib.XSetErrorHandler(self.error_handler)
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.d = self.xlib.XOpenDisplay(display_name.encode())
        if not self.d:
            raise RuntimeError("cannot open display " + display_name)
        self.root = self.xlib.XDefaultRootWindow(self.d)
        self.sync_atom = self.xlib.XInternAtom(self.d, b"QUORVIX_SYNC", 0)
        self.synced_atom = self.xlib.XInternAtom(self.d, b"QUORVIX_SYNCED", 0)
        self.pid_atom = self.xlib.XInternAtom(self.d, b"_NET_WM_PID", 0)
        self.serial = 0

    def keycode(self, name):
        sym = self.xlib.XStringToKeysym(name.encode())
        return self.xlib.XKeysymToKeycode(self.d, sym) if sym else 0

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.d, code, 1 if down else 0, 0)

    def button(self, number, down):
        self.xtst.XTestFakeButtonEvent(self.d, number, 1 if down else 0, 0)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.d, -1, int(x), int(y), 0)

    def flush(self):
        self.xlib.XSync(self.d, 0)

    def press_held(self, key):
        """key pressed and let go with Ctrl, Alt and Shift held."""
        codes = [self.keycode(n) for n in ("Control_L", "Alt_L", "Shift_L")]
        for code in codes:
            self.key(code, True)
        self.key(self.keycode(key), True)
        self.key(self.keycode(key), False)
        for code in reversed(codes):
            self.key(code, False)
        self.flush()

    def cardinal(self, window, atom):
        c = self.c
        kind, fmt = c.c_ulong(), c.c_int()
        items, after = c.c_ulong(), c.c_ulong()
        data = c.c_void_p()
        value = None
        if self.xlib.XGetWindowProperty(self.d, window, atom, 0, 1, 0, 6, c.byref(kind),
                                        c.byref(fmt), c.byref(items), c.byref(after),
                                        c.byref(data)) == 0 and items.value == 1 and \
                fmt.value == 32:
            value = c.cast(data, c.POINTER(c.c_long))[0]
        if data:
            self.xlib.XFree(data)
        return value

    def windows_of(self, pid, parent=None, depth=2):
        c = self.c
        root, up, children, count = c.c_ulong(), c.c_ulong(), c.c_void_p(), c.c_uint()
        found = []
        if self.xlib.XQueryTree(self.d, parent or self.root, c.byref(root), c.byref(up),
                                c.byref(children), c.byref(count)):
            ids = c.cast(children, c.POINTER(c.c_ulong))
            for i in range(count.value):
                if self.cardinal(ids[i], self.pid_atom) == pid:
                    found.append(ids[i])
                elif depth > 1:
                    found += self.windows_of(pid, ids[i], depth - 1)
            if children:
                self.xlib.XFree(children)
        return found

    def sync(self, pid, timeout):
        """True once every window of pid has handled the input sent before and drawn."""
        import time
        c = self.c
        self.flush()
        windows = self.windows_of(pid)
        if not windows:
            return False
        self.serial += 1
        event = (c.c_long * 24)()
        for window in windows:
            c.memset(event, 0, c.sizeof(event))
            buf = c.cast(event, c.POINTER(c.c_int))
            buf[0] = 33  # ClientMessage
            longs = c.cast(event, c.POINTER(c.c_ulong))
            longs[4] = window
            longs[5] = self.sync_atom
            buf[12] = 32  # format
            longs[7] = self.serial
            self.xlib.XSendEvent(self.d, window, 0, 0, event)
        self.flush()
        end = time.time() + timeout
        while time.time() < end:
            if all(self.cardinal(w, self.synced_atom) == self.serial for w in windows):
                return True
            time.sleep(0.01)
        return False


def ended_with_us():
    """In a child: it gets SIGKILL when the sweep ends, however it ends."""
    import ctypes
    import signal
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def start_server(log):
    import subprocess
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "+extension", "GLX", "+extension", "RANDR", "-nolisten", "tcp",
                               "-noreset"], pass_fds=[write], stdout=log, stderr=log,
                              preexec_fn=ended_with_us)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        got = os.read(read, 16)
        if not got:
            raise RuntimeError("Xvfb did not start")
        number += got
    os.close(read)
    return server, ":" + number.decode().strip()


def start_document_and_suppressions(quorvix, outdir, prepare=""):
    """OUTDIR/start.quorv, a saved start-up document the window opens on without the splash,
    and OUTDIR/leaks.supp, which passes over the GL driver's and the interpreter's blocks.
    prepare, lines of Python with qpy imported, runs before the save."""
    import subprocess
    subprocess.run([quorvix, "-b", "-P", "/dev/stdin"], input=(
        "import qpy\n" + prepare + "qpy.ops.wm.save_as_mainfile(path=%r)\n" %
        os.path.join(outdir, "start.quorv")).encode(), capture_output=True, cwd=outdir,
        env={"HOME": outdir, "PATH": "/usr/bin:/bin", "ASAN_OPTIONS": "detect_leaks=0"})
    with open(os.path.join(outdir, "leaks.supp"), "w") as f:
        f.write("leak:swrast_dri.so\nleak:libpython3.11.so\n")


def fresh_document(outdir, folder):
    """A copy of OUTDIR/start.quorv in folder, for a start that an earlier run may have saved
    over."""
    document = os.path.join(folder, "start.quorv")
    with open(os.path.join(outdir, "start.quorv"), "rb") as f, open(document, "wb") as t:
        t.write(f.read())
    return document


def program_env(folder, display, outdir):
    """The program's environment: folder as its home, the software GL driver, and sanitizers
    that report leaks but for OUTDIR/leaks.supp's."""
    env = {"HOME": folder, "TEMP": folder, "DISPLAY": display, "PATH": "/usr/bin:/bin",
           "LIBGL_ALWAYS_SOFTWARE": "1",
           "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:verify_asan_link_order=0",
           "UBSAN_OPTIONS": "print_stacktrace=1",
           "LSAN_OPTIONS": "suppressions=" + os.path.join(outdir, "leaks.supp")}
    if os.path.exists(GL_DRIVER):
        # Loaded for good, the GL driver's own blocks stay attributable and are passed over;
        # unloaded, the leak report names whatever library took its addresses.
        env["LD_PRELOAD"] = GL_DRIVER
    return env


def start_program(quorvix, document, script, args, folder, env, out):
    """The program on document running script (which reads args after "--") in folder, its
    output and errors to out."""
    import subprocess
    return subprocess.Popen([quorvix, document, "-P", script, "--"] + list(args), cwd=folder,
                            env=env, stdout=out, stderr=subprocess.STDOUT,
                            preexec_fn=ended_with_us)


def wait_until_ready(x, program, ready, seconds):
    """True once ready() holds and the program's window answers; False when the program ended
    or seconds went by first."""
    import time
    end = time.time() + seconds
    while time.time() < end and program.poll() is None:
        if ready() and x.windows_of(program.pid) and x.sync(program.pid, 10):
            return True
        time.sleep(0.2)
    return False


def backtrace(pid, command="thread apply all bt 25"):
    """What gdb's command prints of the running process pid."""
    import subprocess
    return subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", command],
                          capture_output=True, text=True, timeout=120).stdout


def first_finding(text, passed_over=lambda marker, at: False):
    """(marker, where it stands) of the first of FINDINGS in text that passed_over does not
    take, or None."""
    for marker in FINDINGS:
        if marker in text:
            at = text.index(marker)
            if not passed_over(marker, at):
                return marker, at
    return None
