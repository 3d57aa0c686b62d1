"""Drives the program in its window with every key map item's event, in each editor and mode,
with the pointer over each region of the editor's area, and lists what went wrong.

    python3 key_sweep.py QUORVIX OUTDIR [SESSION,...] [JOBS]

A SESSION is EDITOR:MODE (VIEW_3D:EDIT_MESH, TEXT_EDITOR:OBJECT, ...); without the argument
every editor in object mode and the 3D view (and the image editor) in every mode are swept.
Run by a plain interpreter it drives; each session gets its own X server (Xvfb), home folder
and program, JOBS (2) sessions at a time. Run by the program (after "--") it sets up the state,
turns the big area of the start-up layout into the editor, writes the key maps to a file and
adds check keys that write where the pointer is and put the editor and mode back when an item
changed them.

For each region of the area and a few pointer places in it, every distinct event of the key maps
the editor can reach is sent (keys with their modifiers, buttons, wheel, drags), then a small
drag, Escape or a click, and Escape plus a right-click to end what the item started. Between
items the program must still run and answer the window system's sync request; its standard error
is read for sanitizer reports, tracebacks and "leaked" lines. At the end the program is asked to
quit, so that leaked blocks are reported. OUTDIR/findings.txt lists each finding with the item
before it and an excerpt; OUTDIR/summary.tsv one line per session (items, places, events sent,
seconds, findings). SWEEP_SECONDS (900) bounds each session: an ASan build under load
needs up to about 450 s for the editors with the most key map events."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from program_in_window import (X, backtrace, first_finding, fresh_document,  # noqa: E402
                               program_env, start_document_and_suppressions, start_program,
                               start_server, wait_until_ready)

# With Ctrl+Alt+Shift: where the pointer is; the same, putting editor and mode back; quit.
CHECK_KEY, RESTORE_KEY, QUIT_KEY = "F12", "F10", "F11"

MODES = {
    # context.mode wanted: (what to add, object mode to set)
    "OBJECT": (None, None),
    "EDIT_MESH": ("Cube", "EDIT"),
    "EDIT_CURVE": ("curve", "EDIT"),
    "EDIT_SURFACE": ("surface", "EDIT"),
    "EDIT_TEXT": ("text", "EDIT"),
    "EDIT_ARMATURE": ("armature", "EDIT"),
    "EDIT_LATTICE": ("lattice", "EDIT"),
    "EDIT_METABALL": ("metaball", "EDIT"),
    "POSE": ("armature", "POSE"),
    "SCULPT": ("Cube", "SCULPT"),
    "PAINT_VERTEX": ("Cube", "VERTEX_PAINT"),
    "PAINT_WEIGHT": ("Cube", "WEIGHT_PAINT"),
    "PAINT_TEXTURE": ("Cube", "TEXTURE_PAINT"),
    "PARTICLE": ("particles", "PARTICLE_EDIT"),
}
EDITORS = ["VIEW_3D", "GRAPH_EDITOR", "OUTLINER", "PROPERTIES", "FILE_BROWSER", "IMAGE_EDITOR",
           "INFO", "SEQUENCE_EDITOR", "TEXT_EDITOR", "AUDIO_WINDOW", "DOPESHEET_EDITOR",
           "NLA_EDITOR", "SCRIPTS_WINDOW", "TIMELINE", "NODE_EDITOR", "LOGIC_EDITOR", "CONSOLE",
           "USER_PREFERENCES"]

# Items that leave the program or its window for good.
SKIPPED = {"wm.quit_quorvix", "wm.exit_quorvix", "wm.read_homefile", "wm.window_duplicate", "screen.back_to_previous",
           "wm.url_open", "render.play_rendered_anim"}


def in_program():
    import qpy
    argv = sys.argv[sys.argv.index("--") + 1:]
    editor, mode, folder = argv
    data = qpy.data
    scene = qpy.context.scene
    wm = data.window_managers[0]
    problems = []

    def only(ob):
        for o in scene.objects:
            o.selected = False
        ob.selected = True
        scene.objects.active = ob

    added, object_mode = MODES[mode]
    try:
        if added == "Cube" or added is None:
            only(data.objects["Cube"])
        elif added == "particles":
            only(data.objects["Cube"])
            qpy.ops.object.particle_system_add()
        elif added == "lattice":
            ob = data.objects.new("Lattice", data.lattices.new("Lattice"))
            scene.objects.link(ob)
            only(ob)
        else:
            getattr(qpy.ops.object, added + "_add")()
        if editor in ("GRAPH_EDITOR", "DOPESHEET_EDITOR", "NLA_EDITOR", "TIMELINE"):
            # Channels and keys for the animation editors to show.
            cube = data.objects["Cube"]
            action = data.actions.new("CubeAction")
            cube.animation_data_create().action = action
            for axis in range(3):
                curve = action.fcurves.new("location", axis, "Location")
                for frame, value in ((1, 0.0), (10, 2.0), (20, -1.0)):
                    curve.keyframe_points.add(frame, value)
        if editor == "SEQUENCE_EDITOR":
            qpy.ops.sequencer.effect_strip_add(type="COLOR", frame_start=1, frame_end=20,
                                               channel=1)
        if object_mode:
            qpy.ops.object.mode_set(mode=object_mode)
    except Exception as e:  # a state the sweep cannot make is reported, the rest goes on
        problems.append("setup: %r" % e)
    if qpy.context.mode != mode:
        problems.append("setup: mode is %s, not %s" % (qpy.context.mode, mode))
    active = scene.objects.active.name if scene.objects.active else None

    area = [a for a in qpy.context.screen.areas if a.type == "VIEW_3D"][0]
    area.type = editor
    space = area.active_space
    try:
        if editor == "TEXT_EDITOR":
            text = data.texts.new("Text")
            text.write("import qpy\nprint(qpy.context.mode)\n")
            space.text = text
        elif editor == "IMAGE_EDITOR":
            space.image = data.images.new("Image", 64, 64)
        elif editor == "NODE_EDITOR":
            material = data.objects["Cube"].active_material
            material.use_nodes = True
    except Exception as e:
        problems.append("setup: %r" % e)

    class SWEEP_OT_check(qpy.types.Operator):
        qv_idname = "sweep.check"
        qv_label = "Sweep Check"
        restore = qpy.props.BoolProperty()

        def invoke(self, context, event):
            a, r = context.area, context.region
            if self.properties.restore and context.screen.name.endswith("temp"):
                # The area belongs to the screen left: the next check sees the one back.
                try:
                    qpy.ops.screen.back_to_previous()
                except Exception:
                    pass
                return {'FINISHED'}
            if self.properties.restore:
                self.put_back(context, a)
            said = "%s %s %s %d %d %d %d %d %d %s\n" % (
                a.type if a else "NONE", r.type if r else "NONE", context.mode,
                event.mouse_x, event.mouse_y, event.mouse_region_x, event.mouse_region_y,
                r.width if r else -1, r.height if r else -1, context.screen.name)
            with open(os.path.join(folder, "where.txt"), "a") as f:
                f.write(said)
            return {'FINISHED'}

        def put_back(self, context, a):
            try:
                if a and a.type != editor:
                    a.type = editor
                if context.mode != mode and object_mode and active in data.objects:
                    if context.mode != "OBJECT":
                        qpy.ops.object.mode_set(mode="OBJECT")
                    only(data.objects[active])  # a click may have made another one active
                    qpy.ops.object.mode_set(mode=object_mode)
                elif context.mode != mode and not object_mode:
                    qpy.ops.object.mode_set(mode="OBJECT")
            except Exception:
                pass

    qpy.types.register(SWEEP_OT_check)
    kc = wm.keyconfigs[0]
    # In every key map: the region's own handlers come first and know the area and region.
    listed = [km for km in kc.keymaps if not km.modal]
    for km in listed:
        km.items.add("sweep.check", CHECK_KEY, "PRESS", ctrl=True, alt=True, shift=True)
        item = km.items.add("sweep.check", RESTORE_KEY, "PRESS", ctrl=True, alt=True, shift=True)
        item.properties.restore = True
    kc.keymaps["Window"].items.add("wm.exit_quorvix", QUIT_KEY, "PRESS", ctrl=True, alt=True,
                                   shift=True)
    with open(os.path.join(folder, "keymaps.tsv"), "w") as out:
        for km in kc.keymaps:
            if km.modal:
                continue
            for it in km.items:
                out.write("\t".join([km.name, km.space_type, km.region_type, it.idname,
                                     it.map_type, it.type, it.value, str(int(it.any)),
                                     str(int(it.shift)), str(int(it.ctrl)), str(int(it.alt)),
                                     str(int(it.oskey)), it.key_modifier]) + "\n")
    with open(os.path.join(folder, "ready.txt"), "w") as out:
        out.write("\n".join(problems + ["ready"]) + "\n")


# ---- the driver ----

KEYSYMS = {
    "ACCENT_GRAVE": "grave", "BACK_SPACE": "BackSpace", "COMMA": "comma", "DEL": "Delete",
    "DOWN_ARROW": "Down", "END": "End", "EQUAL": "equal", "ESC": "Escape", "HOME": "Home",
    "INSERT": "Insert", "LEFT_ARROW": "Left", "LEFT_BRACKET": "bracketleft", "MINUS": "minus",
    "PAGE_DOWN": "Next", "PAGE_UP": "Prior", "PERIOD": "period", "RET": "Return",
    "RIGHT_ARROW": "Right", "RIGHT_BRACKET": "bracketright", "SPACE": "space", "TAB": "Tab",
    "UP_ARROW": "Up", "SLASH": "slash", "SEMI_COLON": "semicolon", "QUOTE": "apostrophe",
    "BACK_SLASH": "backslash", "PAUSE": "Pause", "NUMPAD_ENTER": "KP_Enter",
    "NUMPAD_MINUS": "KP_Subtract", "NUMPAD_PLUS": "KP_Add", "NUMPAD_PERIOD": "KP_Decimal",
    "NUMPAD_SLASH": "KP_Divide", "NUMPAD_ASTERIX": "KP_Multiply",
    "LEFT_SHIFT": "Shift_L", "RIGHT_SHIFT": "Shift_R", "LEFT_CTRL": "Control_L",
    "RIGHT_CTRL": "Control_R", "LEFT_ALT": "Alt_L", "RIGHT_ALT": "Alt_R", "OSKEY": "Super_L",
}
DIGITS = ["ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"]
BUTTONS = {"LEFTMOUSE": 1, "ACTIONMOUSE": 1, "MIDDLEMOUSE": 2, "RIGHTMOUSE": 3,
           "SELECTMOUSE": 3, "WHEELUPMOUSE": 4, "WHEELDOWNMOUSE": 5}
TWEAKS = {"EVT_TWEAK_L": 1, "EVT_TWEAK_A": 1, "EVT_TWEAK_M": 2, "EVT_TWEAK_R": 3,
          "EVT_TWEAK_S": 3}


def keysym_name(event_type):
    if len(event_type) == 1:
        return event_type.lower()
    if event_type in DIGITS:
        return str(DIGITS.index(event_type))
    if event_type.startswith("NUMPAD_") and event_type[7:].isdigit():
        return "KP_" + event_type[7:]
    if event_type[0] == "F" and event_type[1:].isdigit():
        return event_type
    return KEYSYMS.get(event_type)


class Session:
    def __init__(self, quorvix, outdir, editor, mode, seconds):
        self.quorvix, self.editor, self.mode, self.seconds = quorvix, editor, mode, seconds
        self.folder = os.path.join(outdir, editor + "_" + mode)
        self.outdir = outdir
        os.makedirs(self.folder, exist_ok=True)
        self.findings = []
        self.program = None
        self.starts = 0
        self.sent = 0
        self.places = 0
        self.last = "start"

    def note(self, what, excerpt=""):
        self.findings.append("%s:%s after %s: %s\n%s" % (self.editor, self.mode, self.last,
                                                          what, excerpt))
        # As they come, for a sweep that is stopped early.
        with open(os.path.join(self.folder, "findings.txt"), "a") as f:
            f.write(self.findings[-1] + "\n----\n")

    def start_program(self):
        for name in ("ready.txt", "where.txt"):
            if os.path.exists(os.path.join(self.folder, name)):
                os.remove(os.path.join(self.folder, name))
        self.starts += 1
        self.log_name = os.path.join(self.folder, "out_%d.txt" % self.starts)
        self.log = open(self.log_name, "wb")
        self.read_at = 0
        self.driver_leak = False
        # Each start on a fresh copy: an item may have saved over it.
        document = fresh_document(self.outdir, self.folder)
        try:
            self.program = start_program(
                self.quorvix, document, os.path.abspath(__file__),
                (self.editor, self.mode, self.folder), self.folder,
                program_env(self.folder, self.display, self.outdir), self.log)
        except OSError as e:
            self.program = None
            self.note("cannot start: %s" % e)
            return False
        ready = os.path.join(self.folder, "ready.txt")
        if wait_until_ready(self.x, self.program, lambda: os.path.exists(ready), 180):
            for line in open(ready).read().split("\n"):
                if line.startswith("setup"):
                    self.note(line)
            return True
        self.note("did not start", self.new_output())
        return False

    def new_output(self):
        self.log.flush()
        with open(self.log_name, "rb") as f:
            f.seek(self.read_at)
            text = f.read().decode(errors="replace")
        self.read_at += len(text.encode(errors="replace"))
        return text

    def check_output(self):
        text = self.new_output()
        if "ERROR: LeakSanitizer" in text:
            at = text.index("ERROR: LeakSanitizer")
            end = text.find("allocation(s).", at) + len("allocation(s).")
            if "source/" not in text[at:end] and "Bullet" not in text[at:end]:
                # Only the GL driver's blocks: it is unloaded before the report (whose exit
                # status is then 1).
                text = text[:at] + text[end:]
                self.driver_leak = True
        # A traceback of "Text" is the text editor running what the sweep typed into it.
        found = first_finding(text, lambda marker, at: marker.startswith("Traceback") and
                              '  File "Text", line' in text[at:at + 200])
        if found:
            marker, at = found
            self.note(marker, text[max(0, at - 300):at + 6000])

    def alive(self):
        """The program runs and answers; otherwise the finding is noted and it starts anew."""
        import signal
        if self.program.poll() is None and self.x.sync(self.program.pid, 30):
            self.check_output()
            return True
        if self.program.poll() is None:
            trace = backtrace(self.program.pid)
            self.note("hang (no answer in 30 s)", trace[-6000:])
            self.program.send_signal(signal.SIGKILL)
            self.program.wait()
        else:
            self.note("ended with status %d" % self.program.returncode, self.new_output()[-8000:])
        self.log.close()
        return self.start_program()

    # -- input --
    def tap(self, name, down_too=True):
        code = self.x.keycode(name)
        if code:
            self.x.key(code, True)
            self.x.key(code, False)

    def check(self, x, y, key=CHECK_KEY):
        """Where the pointer at x, y lands: (area, region, mode, left, top, width, height)."""
        import time
        path = os.path.join(self.folder, "where.txt")
        before = os.path.getsize(path) if os.path.exists(path) else 0
        self.x.move(x, y)
        self.send_event(key, ("ctrl", "alt", "shift"))
        if not self.x.sync(self.program.pid, 30):
            return None
        time.sleep(0.02)
        if not os.path.exists(path) or os.path.getsize(path) == before:
            return None
        with open(path) as f:
            f.seek(before)
            fields = f.read().split("\n")[0].split()
        if len(fields) < 10:
            return None
        mx, my, rx, ry, w, h = (int(v) for v in fields[3:9])
        left, bottom = mx - rx, my - ry
        return (fields[0], fields[1], fields[2], left, 1024 - (bottom + h), w, h, fields[9])

    def send_event(self, event_type, modifiers, value="PRESS", key_modifier="NONE"):
        held = [{"shift": "Shift_L", "ctrl": "Control_L", "alt": "Alt_L",
                 "oskey": "Super_L"}[m] for m in modifiers]
        if key_modifier not in ("NONE", ""):
            held.append(keysym_name(key_modifier))
        codes = [self.x.keycode(n) for n in held if n]
        for code in codes:
            self.x.key(code, True)
        times = 2 if value == "DOUBLE_CLICK" else 1
        if event_type in BUTTONS:
            for _ in range(times):
                self.x.button(BUTTONS[event_type], True)
                self.x.button(BUTTONS[event_type], False)
        elif event_type in TWEAKS:
            self.x.button(TWEAKS[event_type], True)
            for step in range(1, 6):
                self.x.move(self.px + step * 8, self.py + step * 5)
                self.x.flush()
            self.x.button(TWEAKS[event_type], False)
        else:
            name = keysym_name(event_type)
            code = self.x.keycode(name) if name else 0
            for _ in range(times):
                if code:
                    self.x.key(code, True)
                    self.x.key(code, False)
        for code in reversed(codes):
            self.x.key(code, False)
        self.x.flush()

    def end_modal(self, n):
        """Moves on, then confirms (odd items) or cancels what the item started, and closes
        what is left open."""
        for step in range(1, 4):
            self.x.move(self.px + step * 12, self.py - step * 7)
            self.x.flush()
        if n % 3 == 0:
            self.x.button(4, True)
            self.x.button(4, False)
        if n % 2:
            self.x.button(1, True)
            self.x.button(1, False)
        else:
            self.tap("Escape")
        self.x.flush()
        self.x.sync(self.program.pid, 10)
        self.tap("Escape")
        self.x.move(self.px, self.py)
        self.x.button(3, True)
        self.x.button(3, False)
        self.tap("Escape")
        self.x.flush()

    def run(self):
        import time
        began = time.time()
        server_log = open(os.path.join(self.folder, "xvfb.txt"), "wb")
        server, self.display = start_server(server_log)
        try:
            self.x = X(self.display)
            if not self.start_program():
                return self.summary(began)
            # The regions of the editor's area, found by probing a grid.
            regions, probed = {}, []
            for gy in range(6, 1024, 40):
                for gx in range(6, 1280, 60):
                    got = self.check(gx, gy)
                    probed.append((gx, gy, got))
                    if got and got[0] == self.editor and got[1] not in regions:
                        regions[got[1]] = got[3:7]
            with open(os.path.join(self.folder, "regions.txt"), "w") as f:
                f.write(repr(regions) + "\n" + "\n".join(repr(p) for p in probed) + "\n")
            places = []
            for kind, (left, top, w, h) in sorted(regions.items(),
                                                  key=lambda r: r[0] != "WINDOW"):
                places.append((kind, left + w // 2, top + h // 2))
                if kind == "WINDOW":
                    places.append((kind, left + w // 4, top + h // 3))
            items = self.items()
            self.places = len(places)
            n = 0
            for kind, self.px, self.py in places:
                for item in items:
                    if time.time() - began > self.seconds:
                        self.note("time is up: %d of %d events sent" %
                                  (n, len(items) * len(places)))
                        raise TimeoutError
                    n += 1
                    self.sent = n
                    self.last = "%s over %s (%s %s %s%s)" % (item[0], kind, item[1], item[2],
                                                             "+".join(item[3]), item[4])
                    self.x.move(self.px, self.py)
                    self.x.flush()
                    self.send_event(item[1], item[3], item[2], item[4])
                    self.end_modal(n)
                    if not self.alive():
                        raise TimeoutError
                    got = self.check(self.px, self.py, RESTORE_KEY) or \
                        self.check(self.px, self.py, RESTORE_KEY)
                    if got is None or got[7] != "Default" or got[0] != self.editor:
                        # The layout changed for good (another screen, a full-screen area).
                        with open(os.path.join(self.folder, "restarts.txt"), "a") as f:
                            f.write("%s: %r\n" % (self.last, got))
                        self.program.kill()
                        self.program.wait()
                        self.log.close()
                        if not self.start_program():
                            raise TimeoutError
        except TimeoutError:
            pass
        except Exception as e:  # the sweep's own fault: reported, the other sessions go on
            import traceback
            self.note("sweep failed: %r" % e, traceback.format_exc())
        finally:
            self.finish()
            server.kill()
            server.wait()
        return self.summary(began)

    def items(self):
        """(idname, type, value, modifiers, key modifier) for every distinct event."""
        seen, items = set(), []
        with open(os.path.join(self.folder, "keymaps.tsv")) as f:
            for line in f:
                (km, space, region, idname, map_type, event_type, value, any_, shift, ctrl,
                 alt, oskey, key_modifier) = line.rstrip("\n").split("\t")
                if space not in ("EMPTY", self.editor) or idname in SKIPPED:
                    continue
                if idname in ("sweep.check", "wm.exit_quorvix") and event_type in (
                        CHECK_KEY, RESTORE_KEY, QUIT_KEY) or map_type in ("TIMER", "TEXTINPUT"):
                    continue
                if event_type not in BUTTONS and event_type not in TWEAKS and \
                        not keysym_name(event_type):
                    continue
                modifiers = tuple(m for m, on in (("shift", shift), ("ctrl", ctrl),
                                                  ("alt", alt), ("oskey", oskey)) if on == "1")
                key = (event_type, value, modifiers, key_modifier)
                if key in seen:
                    continue
                seen.add(key)
                items.append((idname, event_type, value, modifiers, key_modifier))
        return items

    def finish(self):
        """Asks the program to quit, so that it reports its leaked blocks."""
        import time
        if self.program is None or self.program.poll() is not None:
            if self.program is not None:
                self.last = "the end"
                self.check_output()
            return
        self.tap("Escape")
        self.x.move(640, 500)
        self.send_event(QUIT_KEY, ("ctrl", "alt", "shift"))
        self.x.sync(self.program.pid, 10)
        self.tap("Return")
        self.x.flush()
        try:
            self.program.wait(120)
        except Exception:
            self.note("did not quit")
            self.program.kill()
            self.program.wait()
        time.sleep(0.2)
        self.last = "quit"
        self.check_output()
        if self.program.returncode not in (0, -9) and not (self.program.returncode == 1 and
                                                           self.driver_leak):
            self.note("quit with status %d" % self.program.returncode)
        self.log.close()

    def summary(self, began):
        import time
        listed = os.path.exists(os.path.join(self.folder, "keymaps.tsv"))
        return "%s	%s	%d	%d	%d	%d	%d" % (
            self.editor, self.mode, len(self.items()) if listed else 0, self.places, self.sent,
            int(time.time() - began), len(self.findings))


def drive():
    from concurrent.futures import ThreadPoolExecutor
    quorvix, outdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(outdir, exist_ok=True)
    if len(sys.argv) > 3 and sys.argv[3]:
        sessions = [tuple(s.split(":")) for s in sys.argv[3].split(",")]
    else:
        sessions = [(e, "OBJECT") for e in EDITORS]
        sessions += [("VIEW_3D", m) for m in MODES if m != "OBJECT"]
        sessions += [("IMAGE_EDITOR", m) for m in ("EDIT_MESH", "PAINT_TEXTURE")]
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else 2
    seconds = float(os.environ.get("SWEEP_SECONDS", "900"))
    start_document_and_suppressions(quorvix, outdir)
    made = [Session(quorvix, outdir, e, m, seconds) for e, m in sessions]
    with ThreadPoolExecutor(jobs) as pool:
        lines = list(pool.map(Session.run, made))
    with open(os.path.join(outdir, "summary.tsv"), "w") as f:
        f.write("editor\tmode\titems\tplaces\tevents\tseconds\tfindings\n")
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(outdir, "findings.txt"), "w") as f:
        for s in made:
            for finding in s.findings:
                f.write(finding + "\n----\n")
    print("\n".join(lines))
    print(sum(len(s.findings) for s in made), "findings in", os.path.join(outdir, "findings.txt"))


if __name__ == "__main__":
    if "--" in sys.argv:
        in_program()
    else:
        drive()
