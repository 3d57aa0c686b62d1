"""Calls every operator of the animation editors with its default properties, in the editor's
own area of the window, on odd animation data, and lists the calls that went wrong.

    python3 anim_sweep.py QUORVIX OUTDIR [EDITOR:MODE,...] [CASE,...] [IDNAME_PREFIX,...]

An empty argument stands for all; SWEEP_JOBS (2) editors run at a time.

Run by a plain interpreter it drives: for each editor (GRAPH_EDITOR:FCURVES,
DOPESHEET_EDITOR:SHAPEKEY, NLA_EDITOR:NONE, ...) a program in its window on a private X
server, with the big area of the start-up layout turned into that editor. A check key pressed
over the area runs a script operator there that, for each data case and operator in turn,
builds the case afresh and calls the operator, writing one line per call to calls.tsv before
and after it, and the window is drawn between calls. When the program ends on a signal or stops
answering, the call it was in is noted and the program starts again after it; sanitizer reports,
tracebacks and leaked blocks in its output are noted with the calls of that run. The start-up
document (saved first, with an action of 100k keys the "many" case copies) spares the splash. OUTDIR/findings.txt lists
each finding with an excerpt of the program's output; OUTDIR/calls.tsv what every call returned.
Run by the program (after "--") it sets the editor up and registers the operator."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from program_in_window import (X, backtrace, first_finding, program_env,  # noqa: E402
                               start_document_and_suppressions, start_program, start_server,
                               wait_until_ready)

RUN_KEY = "F12"
# Each editor with the operators its area reaches.
COMMON = ["ANIM_OT_", "MARKER_OT_", "SCREEN_OT_keyframe_jump", "SCREEN_OT_frame_jump",
          "SCREEN_OT_frame_offset"]
EDITORS = {
    "GRAPH_EDITOR:FCURVES": ["GRAPH_OT_"] + COMMON,
    "GRAPH_EDITOR:DRIVERS": ["GRAPH_OT_", "ANIM_OT_channels", "ANIM_OT_driver",
                             "ANIM_OT_copy_driver", "ANIM_OT_paste_driver"],
    "DOPESHEET_EDITOR:ACTION": ["ACTION_OT_"] + COMMON,
    "DOPESHEET_EDITOR:DOPESHEET": ["ACTION_OT_", "ANIM_OT_channels"],
    "DOPESHEET_EDITOR:SHAPEKEY": ["ACTION_OT_", "ANIM_OT_channels"],
    "DOPESHEET_EDITOR:GPENCIL": ["ACTION_OT_", "ANIM_OT_channels"],
    "NLA_EDITOR:NONE": ["NLA_OT_", "ANIM_OT_channels"] + COMMON,
    "TIMELINE:NONE": ["TIME_OT_"] + COMMON,
}
# Calls that wait for the pointer or leave the window.
SKIPPED = {"SCREEN_OT_animation_play"}
CASES = ["none", "empty_action", "keys0", "keys1", "keys2", "same_frame", "far", "nonfinite",
         "every_interpolation", "many", "bad_path", "grouped_hidden_locked", "select_none",
         "select_some", "drivers", "shape_keys", "nla_actions"]


def build_case(qpy, case):
    """Makes the data of case on the Cube, from none, and selects it."""
    data = qpy.data
    scene = qpy.context.scene
    cube = data.objects["Cube"]
    for o in scene.objects:
        o.selected = o == cube
    for block in list(data.objects) + list(data.meshes) + \
            [m.shape_keys for m in data.meshes if m.shape_keys]:
        if block.animation_data:
            block.animation_data_clear()
    scene.objects.active = cube
    for a in list(data.actions):
        if a.name.startswith("Template"):
            continue
        a.user_clear()
        data.actions.remove(a)
    if case == "none":
        return
    ad = cube.animation_data_create()
    if case == "many":
        make_many_template(qpy)
        ad.action = data.actions["TemplateMany"].copy()
        return
    action = data.actions.new("CaseAction")
    ad.action = action
    if case == "empty_action":
        return

    def curve(path="location", index=0, keys=(), group="Location"):
        c = action.fcurves.new(path, index, group)
        for frame, value in keys:
            c.keyframe_points.add(frame, value)
        return c

    simple = ((1, 0.0), (10, 2.0), (20, -1.0))
    if case.startswith("keys"):
        curve(keys=simple[:int(case[4:])])
    elif case == "same_frame":
        c = curve(keys=simple)
        for k in c.keyframe_points:
            k.co = (5.0, k.co[1])
            k.handle1 = (5.0, 0.0)
            k.handle2 = (5.0, 0.0)
    elif case == "far":
        curve(keys=((-1e9, -1e9), (0, 0.0), (1e9, 1e9)))
        curve(index=1, keys=((-3e38, 3e38), (3e38, -3e38)))
    elif case == "nonfinite":
        c = curve(keys=simple)
        nan, inf = float("nan"), float("inf")
        points = list(c.keyframe_points)
        for k, values in zip(points, ((nan, nan), (inf, -inf), (5.0, nan))):
            for name in ("co", "handle1", "handle2"):
                try:
                    setattr(k, name, values)
                except (ValueError, TypeError):
                    pass
    elif case == "every_interpolation":
        kinds = [i.identifier for i in
                 qpy.types.Keyframe.qv_rna.properties["interpolation"].items]
        handles = [i.identifier for i in
                   qpy.types.Keyframe.qv_rna.properties["handle1_type"].items]
        for i, kind in enumerate(kinds):
            c = curve(index=i % 3, path="location" if i < 3 else "scale",
                      keys=((j * 3 + 1, (j % 3) - 1.0) for j in range(len(handles) + 1)))
            for j, k in enumerate(c.keyframe_points):
                k.interpolation = kind
                k.handle1_type = handles[j % len(handles)]
                k.handle2_type = handles[(j + 1) % len(handles)]
    elif case == "bad_path":
        curve("nothing_here", 0, simple)
        curve("location", 7, simple)
    elif case == "grouped_hidden_locked":
        a = curve("location", 0, simple, "Group")
        b = curve("location", 1, simple, "")
        a.visible = False
        b.locked = True
        curve("rotation_euler", 2, simple, "")
    elif case.startswith("select"):
        for i in range(3):
            c = curve(index=i, keys=simple, group="")
            c.selected = case == "select_some" and i == 1
            for j, k in enumerate(c.keyframe_points):
                k.selected = k.selected_handle1 = k.selected_handle2 = \
                    case == "select_some" and j == 1
    elif case == "drivers":
        curve(keys=simple)
        for index, kind in enumerate(("SCRIPTED", "AVERAGE", "SUM")):
            d = cube.driver_add("scale", index)
            d.driver.type = kind
            d.driver.expression = ["", "undefined_name * 2", "\u00e9" * 200][index]
            v = d.driver.variables.new()
            v.targets[0].id = cube if index != 1 else None
            v.targets[0].data_path = "scale" if index == 0 else "nothing"
            if index == 2:
                d.modifiers.new("GENERATOR")
                while len(d.keyframe_points):
                    d.keyframe_points.remove(d.keyframe_points[0])
    elif case == "shape_keys":
        cube.add_shape_key(name="Basis")
        key = cube.add_shape_key(name="Key 1", from_mix=False)
        key.id_data.animation_data_create()
        key.id_data.animation_data.action = data.actions.new("KeyAction")
        c = key.id_data.animation_data.action.fcurves.new('keys["Key 1"].value', 0, "")
        for frame, value in simple:
            c.keyframe_points.add(frame, value)
        key.id_data.animation_data.action.fcurves.new('keys["Gone"].value', 0, "")
    elif case == "nla_actions":
        # Strips need an active track, which neither the data API nor a call without the
        # pointer can give; the NLA editor's own tests sweep odd strips.
        curve(keys=simple)
        for name in ("Other", "Empty"):
            a = data.actions.new(name)
            a.fake_user = True
        data.actions["Other"].fcurves.new("location", 1, "").keyframe_points.add(1, 1.0)


def make_many_template(qpy):
    """An action of 100k keys, made once (a key at a time takes long) and copied for each call."""
    data = qpy.data
    if "TemplateMany" not in data.actions:
        template = data.actions.new("TemplateMany")
        template.fake_user = True
        c = template.fcurves.new("location", 0, "")
        for i in range(99999):
            c.keyframe_points.add(i, (i % 7) * 0.5, fast=True)
        c.keyframe_points.add(100000, 1.0)  # the one that puts the handles right


def in_program():
    import qpy
    argv = sys.argv[sys.argv.index("--") + 1:]
    editor, mode, folder = argv[0], argv[1], argv[2]
    area = [a for a in qpy.context.screen.areas if a.type == "VIEW_3D"][0]
    area.type = editor
    if mode != "NONE":
        area.active_space.mode = mode

    class SWEEP_OT_animation_calls(qpy.types.Operator):
        qv_idname = "sweep.animation_calls"
        qv_label = "Sweep Animation Calls"

        def invoke(self, context, event):
            if context.area is None or context.area.type != editor or \
                    context.region is None or context.region.type != "WINDOW":
                return {'CANCELLED'}  # a probe of the driver's that missed the main region
            jobs = [j for j in open(os.path.join(folder, "jobs.txt")).read().split("\n") if j]
            at = int(open(os.path.join(folder, "next.txt")).read())
            log = open(os.path.join(folder, "calls.tsv"), "a")
            if at >= len(jobs):
                log.write("done\n")
                log.close()
                # Quits so that it reports the blocks left.
                qpy.ops.wm.exit_quorvix()
                return {'FINISHED'}
            open(os.path.join(folder, "next.txt"), "w").write(str(at + 1))
            case, idname = jobs[at].split("\t")
            log.write("start\t%s\t%s\n" % (case, idname))
            log.flush()
            try:
                said = "BUILD"
                build_case(qpy, case)
                said = ""
                module, name = idname.split("_OT_")
                call = getattr(getattr(qpy.ops, module.lower()), name)
                said = ",".join(sorted(call()))
                # What the call left is evaluated here and drawn before the next call.
                context.scene.frame_current = context.scene.frame_current
            except Exception as e:
                text = str(e).splitlines()[0][:150] if str(e) else ""
                said = said + "EXC " + type(e).__name__ + ": " + text
            log.write("end\t%s\t%s\t%s\n" % (case, idname, said))
            log.close()
            return {'FINISHED'}

    qpy.types.register(SWEEP_OT_animation_calls)
    kc = qpy.data.window_managers[0].keyconfigs[0]
    for km in kc.keymaps:
        if not km.modal:
            km.items.add("sweep.animation_calls", RUN_KEY, "PRESS", ctrl=True, alt=True,
                         shift=True)
    with open(os.path.join(folder, "ready.txt"), "w") as out:
        out.write("ready\n")


# ---- the driver ----

def run_lines(calls, before):
    with open(calls) as f:
        f.seek(before)
        return f.read().split("\n")


def sweep_editor(quorvix, outdir, editor_mode, cases, idnames):
    import subprocess
    import time
    editor, mode = editor_mode.split(":")
    folder = os.path.join(outdir, editor + "_" + mode)
    os.makedirs(folder, exist_ok=True)
    log = open(os.path.join(folder, "xvfb.txt"), "wb")
    server, display = start_server(log)
    x = X(display)
    todo = [(c, i) for c in cases for i in idnames]
    findings = []
    starts = 0
    calls = os.path.join(folder, "calls.tsv")
    open(calls, "w").close()
    while todo:
        before = os.path.getsize(calls)
        starts += 1
        with open(os.path.join(folder, "next.txt"), "w") as f:
            f.write("0")
        with open(os.path.join(folder, "jobs.txt"), "w") as f:
            f.write("\n".join("%s\t%s" % job for job in todo) + "\n")
        for name in ("ready.txt",):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        out_name = os.path.join(folder, "out_%d.txt" % starts)
        with open(out_name, "wb") as out:
            program = start_program(quorvix, os.path.join(outdir, "start.quorv"),
                                    os.path.abspath(__file__), (editor, mode, folder), folder,
                                    program_env(folder, display, outdir), out)
            if not wait_until_ready(x, program,
                                    lambda: os.path.exists(os.path.join(folder, "ready.txt")),
                                    900):
                findings.append("%s: did not start\n%s" % (editor_mode, open(out_name).read()))
                program.kill()
                break
            # The key goes to the editor's main region; the places it misses say so.
            for px, py in [(x_, y_) for y_ in range(300, 1000, 100)
                           for x_ in range(100, 1280, 200)]:
                if os.path.getsize(calls) > before or program.poll() is not None:
                    break
                x.move(px, py)
                x.flush()
                x.press_held(RUN_KEY)
                x.sync(program.pid, 30)
                time.sleep(0.2)
            # One call per press; the sync after it waits for the window to be drawn. A press
            # that did nothing (a menu the call left open took it) gets Escape and again.
            seen, tries = 0, 0
            while program.poll() is None:
                lines = run_lines(calls, before)
                if "done" in lines:
                    break
                if len(lines) != seen:
                    seen, tries = len(lines), 0
                else:
                    tries += 1
                    if tries > 5:
                        break
                    if tries > 1:
                        x.key(x.keycode("Escape"), True)
                        x.key(x.keycode("Escape"), False)
                x.press_held(RUN_KEY)
                if not x.sync(program.pid, 120):
                    break
            lines = [line for line in run_lines(calls, before) if line]
            started = [line.split("\t")[1:3] for line in lines if line.startswith("start")]
            ended = [line.split("\t")[1:3] for line in lines if line.startswith("end")]
            hung = program.poll() is None and "done" not in lines and \
                bool(started) and ended[-1:] != started[-1:]
            trace = ""
            if hung:
                trace = backtrace(program.pid)
            elif "done" in lines:
                try:
                    program.wait(120)
                except subprocess.TimeoutExpired:
                    pass
            if program.poll() is None:
                program.kill()
            program.wait()
        text = open(out_name, errors="replace").read()
        if not started:
            findings.append("%s: the calls did not start\n%s" % (editor_mode, text[-3000:]))
            break
        in_call = started[-1] if ended[-1:] != started[-1:] else None
        if in_call:
            what = "hang" if hung else "ended with status %s" % program.returncode
            excerpt = trace[-6000:] if hung else text[-8000:]
            findings.append("%s %s %s: %s\n%s" % (editor_mode, in_call[0], in_call[1], what,
                                                   excerpt))
        elif "done" not in lines:
            findings.append("%s after %s: the presses stopped reaching the area\n" % (
                editor_mode, started[-1]))
        found = None if in_call else first_finding(text)
        if found:
            marker, at = found
            findings.append("%s (in the calls from %s to %s): %s\n%s" % (
                editor_mode, todo[0], started[-1], marker, text[max(0, at - 2000):at + 6000]))
        done = len(started)
        todo = todo[done:]
    server.kill()
    server.wait()
    with open(os.path.join(folder, "findings.txt"), "w") as f:
        f.write("\n----\n".join(findings))
    return findings


def drive():
    from concurrent.futures import ThreadPoolExecutor
    quorvix, outdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    editors = sys.argv[3].split(",") if len(sys.argv) > 3 and sys.argv[3] else list(EDITORS)
    cases = sys.argv[4].split(",") if len(sys.argv) > 4 and sys.argv[4] else CASES
    prefixes = sys.argv[5].split(",") if len(sys.argv) > 5 else None
    os.makedirs(outdir, exist_ok=True)
    import operator_sweep
    # The start-up document holds the action of many keys the cases copy.
    start_document_and_suppressions(quorvix, outdir, (
        "import sys\nsys.path.insert(0, %r)\nimport anim_sweep\n"
        "anim_sweep.make_many_template(qpy)\n" % os.path.dirname(os.path.abspath(__file__))))
    listed = [i for i in operator_sweep.listed_operators(quorvix, outdir) if i not in SKIPPED]

    def one(editor):
        wanted = prefixes or EDITORS[editor]
        return sweep_editor(quorvix, outdir, editor, cases,
                            [i for i in listed if any(i.startswith(p) for p in wanted)])

    with ThreadPoolExecutor(int(os.environ.get("SWEEP_JOBS", "2"))) as pool:
        results = list(pool.map(one, editors))
    with open(os.path.join(outdir, "findings.txt"), "w") as f:
        for found in results:
            for finding in found:
                f.write(finding + "\n----\n")
    print(sum(len(r) for r in results), "findings in", os.path.join(outdir, "findings.txt"))


if __name__ == "__main__":
    if "--" in sys.argv:
        in_program()
    else:
        if len(sys.argv) < 3:
            sys.exit(__doc__)
        drive()
