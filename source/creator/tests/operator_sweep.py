"""Calls every registered operator with its default properties, each in a fresh background
program, in a set of starting states, and lists the runs that went wrong.

    python3 operator_sweep.py QUORVIX DOCUMENT OUTDIR [STATE,...] [IDNAME_PREFIX]

Run by a plain interpreter it drives: one `QUORVIX -b DOCUMENT -P operator_sweep.py -- STATE
OUT IDNAME` per operator and state, four at a time, each with its own home folder. Run by the
program (after "--") it sets up the state, calls the operator and writes what it returned.
OUTDIR/results.tsv gets one line per run (state, operator, findings, outcome); a run that
ended on a signal, a timeout or a non-zero status, left guarded blocks or printed a sanitizer
report gets "findings" and a log of its own, bad_STATE_IDNAME.log. The startup document is
the DOCUMENT the states are built from (it holds Cube, Lamp and Camera).

With SWEEP_ENDS=max (or min) in the environment every int and float property is set to the
upper (lower) end of its hard range and every plain boolean to True (False) instead of the
defaults.

The big_* states hold big but ordinary data, SWEEP_SIZE (default 200000) elements of it: a
quad grid of that many vertices in object mode and in edit mode with all, none or every other
vertex selected (big_mesh, big_edit_all, big_edit_none, big_edit_half), or that many objects
(big_objects, each sharing one small mesh). With SWEEP_TIME=1 each outcome ends with the
seconds the call took, to run the same operators at n and 4n and compare; SWEEP_TIMEOUT
sets the seconds a run may take (default 120).

Operators that leave the program (a web browser, the animation player) are skipped; operators
whose poll wants an editor area fail it in the background, where context overrides reach data
members only."""

import os
import sys
import time

SKIPPED = {
    "HELP_OT_release_logs", "HELP_OT_manual", "HELP_OT_quorvix_website",
    "HELP_OT_user_community", "HELP_OT_python_api",  # start a web browser
    "RENDER_OT_play_rendered_anim",  # starts the animation player
}
BIG_STATES = ["big_mesh", "big_edit_all", "big_edit_none", "big_edit_half", "big_objects"]
STATES = ["startup", "edit_mesh", "edit_mesh_none", "edit_mesh_empty", "pose", "edit_armature",
          "curve", "edit_surface", "text", "edit_lattice", "edit_mball", "lamp", "camera",
          "empty_scene", "no_camera"]


def in_program():
    import _qpy
    import qpy
    argv = sys.argv[sys.argv.index("--") + 1:]
    state, out_name, idnames = argv[0], argv[1], argv[2:]
    out = open(out_name, "w")
    data = qpy.data
    scene = qpy.context.scene

    def only(ob):
        for o in scene.objects:
            o.selected = False
        ob.selected = True
        scene.objects.active = ob

    def linked(block):
        ob = data.objects.new(block.name, block)
        scene.objects.link(ob)
        only(ob)

    def edit():
        if qpy.context.mode == "OBJECT":
            qpy.ops.object.mode_set(mode="EDIT")

    if state.startswith("edit_mesh"):
        only(data.objects["Cube"])
        if state == "edit_mesh_empty":
            linked(data.meshes.new("Nothing"))
        edit()
        if state == "edit_mesh_none":
            qpy.ops.mesh.select_all(action="DESELECT")
    elif state in ("pose", "edit_armature"):
        qpy.ops.object.armature_add()
        qpy.ops.object.mode_set(mode="POSE" if state == "pose" else "EDIT")
    elif state == "curve":
        qpy.ops.object.curve_add()
        edit()
    elif state == "edit_surface":
        qpy.ops.object.surface_add()
        edit()
    elif state == "text":
        qpy.ops.object.text_add()
        edit()
    elif state == "edit_lattice":
        linked(data.lattices.new("Lattice"))
        edit()
    elif state == "edit_mball":
        qpy.ops.object.metaball_add()
        edit()
    elif state in ("lamp", "camera"):
        only(data.objects[state.capitalize()])
    elif state == "empty_scene":
        for o in scene.objects:
            o.selected = True
        qpy.ops.object.delete()
    elif state == "no_camera":
        only(data.objects["Camera"])
        qpy.ops.object.delete()
        only(data.objects["Cube"])
    elif state.startswith("big_"):
        big_state(qpy, state, int(os.environ.get("SWEEP_SIZE") or 200000), only)
    ends = os.environ.get("SWEEP_ENDS", "")

    def properties(idname):
        values = {}
        if not ends:
            return values
        for p in _qpy.ops.get_rna(idname).qv_rna.properties:
            if p.identifier == "rna_type" or p.is_readonly:
                continue
            if p.type in ("INT", "FLOAT"):
                v = p.hard_max if ends == "max" else p.hard_min
                v = int(v) if p.type == "INT" else v
                values[p.identifier] = [v] * p.array_length if p.array_length else v
            elif p.type == "BOOLEAN" and not p.array_length:
                values[p.identifier] = ends == "max"
        return values

    timed = os.environ.get("SWEEP_TIME") == "1"
    for idname in idnames:
        module, name = idname.split("_OT_")
        started = time.perf_counter()
        try:
            call = getattr(getattr(qpy.ops, module.lower()), name)
            result = ",".join(sorted(call(**properties(idname))))
        except Exception as e:
            text = str(e).splitlines()[0][:150] if str(e) else ""
            kind = "POLL " if "poll() failed" in text else "EXC "
            result = kind + type(e).__name__ + ": " + text
        if timed:
            result += " %.3fs" % (time.perf_counter() - started)
        out.write("%s\n" % result)
    out.close()


def big_state(qpy, state, size, only):
    """Builds one of the BIG_STATES from the data API's bulk calls."""
    data = qpy.data
    scene = qpy.context.scene
    if state == "big_objects":
        mesh = data.meshes.new("Shared")
        for i in range(size):
            scene.objects.link(data.objects.new("Ob%d" % i, mesh))
        only(scene.objects[0])
        return
    n = max(int(size ** 0.5) - 1, 1)
    mesh = data.meshes.new("Big")
    mesh.add_geometry((n + 1) * (n + 1), 0, n * n)
    mesh.verts.foreach_set("co", [c for y in range(n + 1) for x in range(n + 1)
                                  for c in (x * 0.01, y * 0.01, 0.0)])
    mesh.faces.foreach_set("verts_raw", [a + d for y in range(n) for a in
                                         range(y * (n + 1), y * (n + 1) + n)
                                         for d in (0, 1, n + 2, n + 1)])
    mesh.update(calc_edges=True)
    ob = data.objects.new("Big", mesh)
    scene.objects.link(ob)
    only(ob)
    if state == "big_mesh":
        return
    qpy.ops.object.mode_set(mode="EDIT")
    if state == "big_edit_half":
        qpy.ops.object.mode_set(mode="OBJECT")
        for group in (mesh.verts, mesh.edges, mesh.faces):
            group.foreach_set("selected", [i % 2 == 0 for i in range(len(group))])
        qpy.ops.object.mode_set(mode="EDIT")
    else:
        qpy.ops.mesh.select_all(action="SELECT" if state == "big_edit_all" else "DESELECT")


def listed_operators(program, outdir):
    """Idnames of every registered operator but the SKIPPED ones, as the program lists them."""
    import shutil
    import subprocess
    import tempfile
    os.makedirs(outdir, exist_ok=True)
    home = tempfile.mkdtemp(dir=outdir)
    listing = os.path.join(home, "list.py")
    with open(listing, "w") as f:
        f.write("import sys, _qpy\nopen(sys.argv[-1], 'w').write('\\n'.join(_qpy.ops.dir()))\n")
    subprocess.run([program, "-b", "-P", listing, "--", os.path.join(home, "ops.txt")],
                   cwd=home, env={"HOME": home, "PATH": "/usr/bin:/bin"}, capture_output=True)
    idnames = [i for i in open(os.path.join(home, "ops.txt")).read().split() if i not in SKIPPED]
    shutil.rmtree(home)
    return idnames


def run_four_at_a_time(outdir, one, jobs):
    """Calls one(*job) for every job, four at a time, and writes the lines it returns to
    OUTDIR/results.tsv as they come."""
    import concurrent.futures
    with concurrent.futures.ThreadPoolExecutor(4) as pool, \
            open(os.path.join(outdir, "results.tsv"), "w") as results:
        runs = [pool.submit(one, *job) for job in jobs]
        for run in concurrent.futures.as_completed(runs):
            results.write(run.result())
            results.flush()


def drive(program, document, outdir, states, prefix):
    import shutil
    import tempfile
    outdir = os.path.abspath(outdir)
    idnames = [i for i in listed_operators(program, outdir) if i.startswith(prefix)]
    script = os.path.abspath(__file__)

    def one(state, idname):
        folder = tempfile.mkdtemp(dir=outdir)
        shutil.copy(document, os.path.join(folder, "doc.quorv"))
        env = {"HOME": folder, "TEMP": folder, "PATH": "/usr/bin:/bin",
               "ASAN_OPTIONS": "detect_leaks=1", "UBSAN_OPTIONS": "print_stacktrace=1",
               "SWEEP_ENDS": os.environ.get("SWEEP_ENDS", ""),
               "SWEEP_SIZE": os.environ.get("SWEEP_SIZE", ""),
               "SWEEP_TIME": os.environ.get("SWEEP_TIME", "")}
        status, out, err = run_in(folder, [program, "-b", "doc.quorv", "-P", script, "--",
                                           state, "out.txt", idname], env,
                                  int(os.environ.get("SWEEP_TIMEOUT") or 120))
        try:
            said = open(os.path.join(folder, "out.txt")).read().strip() or "nothing said"
        except OSError:
            said = "nothing said"
        shutil.rmtree(folder, ignore_errors=True)
        findings = run_findings(status, out, err)
        if findings:
            with open(os.path.join(outdir, "bad_%s_%s.log" % (state, idname)), "w") as f:
                f.write("%s\n%s\n--- stdout\n%s\n--- stderr\n%s\n" % (findings, said, out, err))
        return "%s\t%s\t%s\t%s\n" % (state, idname, ", ".join(findings) or "-", said)

    run_four_at_a_time(outdir, one, [(s, i) for s in states for i in idnames])


if "--" in sys.argv:
    in_program()
elif __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from sweep_runs import run_findings, run_in  # noqa: E402
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    drive(sys.argv[1], sys.argv[2], sys.argv[3],
          sys.argv[4].split(",") if len(sys.argv) > 4 else STATES,
          sys.argv[5] if len(sys.argv) > 5 else "")
