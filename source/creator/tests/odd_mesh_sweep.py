"""Runs every mesh, uv and transform operator that passes its poll on a set of odd meshes in
edit mode, and lists the runs that went wrong.

    python3 odd_mesh_sweep.py QUORVIX OUTDIR [MESH,...] [IDNAME_PREFIX,...]

Run by a plain interpreter it drives one `QUORVIX -b -P odd_mesh_sweep.py -- OUT IDNAME MESH...`
per operator, four at a time, each with its own home folder (the operator listing is the one
operator_sweep.py makes). Run by the program (after "--") it builds each mesh, and for each
select mode (vertex, edge, face) and selection (all, none, part) calls the operator with its
defaults and with every int and float property at the upper and at the lower end of its hard
range (with SWEEP_QUICK set in the environment: vertex mode and defaults only); after each
call it checks that edges and faces name existing, distinct vertices, leaves and re-enters edit
mode, checks again, undoes (where undo passes its poll; in the background it does not) and
checks once more. Each case starts from a newly built mesh.

OUTDIR/results.tsv gets one line per operator (findings, then the first broken cases); a run
that ended on a signal, a timeout or a non-zero status, left guarded blocks or printed a
sanitizer report gets a log of its own, bad_IDNAME.log, whose last "case" line names the case
it was in."""

import os
import sys

PREFIXES = ["MESH_OT_", "UV_OT_", "TRANSFORM_OT_"]
SKIPPED = {"MESH_OT_primitive_monkey_add"}  # adds, touches nothing odd
MESHES = ["empty", "one_vertex", "one_edge", "wire", "triangle", "flat_triangle",
          "coincident_faces", "fan", "bow_tie", "repeated_vertex_quad", "loose_parts", "grid",
          "nan_huge"]
SELECT_MODES = [(True, False, False), (False, True, False), (False, False, True)]
SELECTIONS = ["all", "none", "part"]
TIMEOUT = 600


def mesh_data(name):
    """(vertex coordinates, edges, faces) of the named odd mesh; faces list three or four
    vertex indices."""
    if name == "empty":
        return [], [], []
    if name == "one_vertex":
        return [(0, 0, 0)], [], []
    if name == "one_edge":
        return [(0, 0, 0), (1, 0, 0)], [(0, 1)], []
    if name == "wire":
        return [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 1)], [(0, 1), (1, 2), (2, 3)], []
    if name == "triangle":
        return [(0, 0, 0), (1, 0, 0), (0, 1, 0)], [], [(0, 1, 2)]
    if name == "flat_triangle":
        return [(0, 0, 0), (1, 0, 0), (2, 0, 0)], [], [(0, 1, 2)]
    if name == "coincident_faces":
        return [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], [], [(0, 1, 2, 3), (0, 1, 2, 3)]
    if name == "fan":
        return ([(0, 0, 0), (1, 0, 0), (0.5, 1, 0), (0.5, -1, 0), (0.5, 0, 1)], [],
                [(0, 1, 2), (1, 0, 3), (0, 1, 4)])
    if name == "bow_tie":
        return ([(0, 0, 0), (1, 1, 0), (1, -1, 0), (-1, 1, 0), (-1, -1, 0)], [],
                [(0, 1, 2), (0, 3, 4)])
    if name == "repeated_vertex_quad":
        return [(0, 0, 0), (1, 0, 0), (1, 1, 0)], [], [(1, 2, 2, 0)]
    if name == "loose_parts":
        return ([(0, 0, 0), (1, 0, 0), (0, 1, 0), (5, 5, 5), (6, 5, 5), (9, 9, 9)], [(3, 4)],
                [(0, 1, 2)])
    if name == "grid":
        n = 174  # about 30k vertices
        verts = [(x * 0.1, y * 0.1, 0) for y in range(n) for x in range(n)]
        faces = [(y * n + x + 1, y * n + x, (y + 1) * n + x, (y + 1) * n + x + 1)
                 for y in range(n - 1) for x in range(n - 1)]
        return verts, [], faces
    if name == "nan_huge":
        nan = float("nan")
        return ([(nan, 0, 0), (1e38, 1e38, 0), (-1e38, 0, 1e38), (0, nan, 1), (3e38, 3e38, 3e38),
                 (1, 1, 1)], [(4, 5)], [(1, 2, 3), (0, 1, 2, 3)])
    raise ValueError(name)


def in_program():
    import _qpy
    import qpy
    argv = sys.argv[sys.argv.index("--") + 1:]
    out_name, idname, names = argv[0], argv[1], argv[2:]
    out = open(out_name, "w")
    scene = qpy.context.scene
    data = qpy.data
    module, opname = idname.split("_OT_")
    call = getattr(getattr(qpy.ops, module.lower()), opname)

    def say(text):
        out.write(text + "\n")
        out.flush()

    def ends(which):
        values = {}
        for p in _qpy.ops.get_rna(idname).qv_rna.properties:
            if p.identifier == "rna_type" or p.is_readonly or p.type not in ("INT", "FLOAT"):
                continue
            v = p.hard_max if which == "max" else p.hard_min
            v = int(v) if p.type == "INT" else v
            values[p.identifier] = [v] * p.array_length if p.array_length else v
        return values

    def broken(mesh):
        nv = len(mesh.verts)
        for e in mesh.edges:
            a, b = e.verts
            if a >= nv or b >= nv or a == b:
                return "edge %d names %s of %d vertices" % (e.index, tuple(e.verts), nv)
        for f in mesh.faces:
            vs = list(f.verts_raw)
            vs = vs if vs[3] else vs[:3]
            if max(vs) >= nv or len(set(vs)) != len(vs):
                return "face names %s of %d vertices" % (tuple(vs), nv)
        return None

    def build(name):
        if qpy.context.mode != "OBJECT":
            qpy.ops.object.mode_set(mode="OBJECT")
        verts, edges, faces = mesh_data(name)
        mesh = data.meshes.new(name)
        mesh.add_geometry(len(verts), len(edges), len(faces))
        for v, co in zip(mesh.verts, verts):
            try:
                v.co = co
            except ValueError:  # scripts may not set NaN; the largest float stands in
                v.co = [c if c == c else 3.4e38 for c in co]
        for e, vs in zip(mesh.edges, edges):
            e.verts = vs
        for f, vs in zip(mesh.faces, faces):
            f.verts_raw = tuple(vs) + (0,) * (4 - len(vs))
        mesh.update(calc_edges=True)
        ob = data.objects.new(name, mesh)
        scene.objects.link(ob)
        for o in scene.objects:
            o.selected = False
        ob.selected = True
        scene.objects.active = ob
        return ob

    def select(ob, selection):
        mesh = ob.data
        if selection == "part":
            qpy.ops.object.mode_set(mode="OBJECT")
            for group in (mesh.verts, mesh.edges, mesh.faces):
                for i, item in enumerate(group):
                    item.selected = i % 2 == 0
            qpy.ops.object.mode_set(mode="EDIT")
        else:
            qpy.ops.mesh.select_all(action="SELECT" if selection == "all" else "DESELECT")

    for name in names:
        quick = os.environ.get("SWEEP_QUICK")
        params = [("defaults", {})] + ([] if name == "grid" or quick else
                                      [("max", ends("max")), ("min", ends("min"))])
        for mode in SELECT_MODES[:1] if quick else SELECT_MODES:
            for selection in SELECTIONS:
                for label, values in params:
                    case = "%s %s %s %s" % (name, "vef"[mode.index(True)], selection, label)
                    say("case " + case)
                    # Undo has no window to work in here, so every case starts from a new copy.
                    ob = build(name)
                    qpy.ops.object.mode_set(mode="EDIT")
                    scene.tool_settings.mesh_selection_mode = mode
                    select(ob, selection)
                    try:
                        result = ",".join(sorted(call(**values)))
                    except Exception as e:
                        text = str(e).splitlines()[0][:120] if str(e) else ""
                        result = ("POLL" if "poll() failed" in text else
                                  "EXC " + type(e).__name__ + ": " + text)
                    steps = []
                    for step in ("after", "toggle", "undo"):
                        if step == "toggle":
                            qpy.ops.object.mode_set(mode="OBJECT")
                            qpy.ops.object.mode_set(mode="EDIT")
                        elif step == "undo":
                            try:
                                qpy.ops.ed.undo()
                            except Exception as e:
                                if "poll() failed" not in str(e):
                                    steps.append("undo: %s" % str(e).splitlines()[0][:80])
                        if qpy.context.mode == "EDIT_MESH":
                            qpy.ops.object.mode_set(mode="OBJECT")
                        fault = broken(ob.data) if ob.type == "MESH" else None
                        if fault:
                            steps.append("%s: %s" % (step, fault))
                        if qpy.context.mode == "OBJECT" and scene.objects.active == ob:
                            qpy.ops.object.mode_set(mode="EDIT")
                    say("result %s | %s" % (result, "; ".join(steps) or "ok"))
        qpy.ops.object.mode_set(mode="OBJECT")
    say("done")
    out.close()


def drive(program, outdir, meshes, prefixes):
    import shutil
    import tempfile
    import operator_sweep
    outdir = os.path.abspath(outdir)
    idnames = [i for i in operator_sweep.listed_operators(program, outdir)
               if i not in SKIPPED and any(i.startswith(p) for p in prefixes)]
    script = os.path.abspath(__file__)

    def one(idname):
        folder = tempfile.mkdtemp(dir=outdir)
        env = {"HOME": folder, "TEMP": folder, "PATH": "/usr/bin:/bin",
               "ASAN_OPTIONS": "detect_leaks=1", "UBSAN_OPTIONS": "print_stacktrace=1",
               "SWEEP_QUICK": os.environ.get("SWEEP_QUICK", "")}
        status, out, err = operator_sweep.run_in(
            folder, [program, "-b", "-P", script, "--", "out.txt", idname] + meshes, env, TIMEOUT)
        try:
            said = open(os.path.join(folder, "out.txt")).read().splitlines()
        except OSError:
            said = []
        shutil.rmtree(folder, ignore_errors=True)
        findings = operator_sweep.run_findings(status, out, err)
        if said and said[-1] != "done":
            findings.append("stopped in " + said[-1])
        cases = [c for c in said if c.startswith("case ")]
        bad = ["%s -> %s" % (c[5:], r[7:]) for c, r in zip(cases, said[1::2])
               if not r.endswith("| ok")]
        if bad:
            findings.append("broken mesh")
        if findings:
            with open(os.path.join(outdir, "bad_%s.log" % idname), "w") as f:
                f.write("%s\n%s\n--- stdout\n%s\n--- stderr\n%s\n"
                        % (findings, "\n".join(said), out[-20000:], err[-20000:]))
        return "%s\t%s\t%s\n" % (idname, ", ".join(findings) or "-", "; ".join(bad[:3]))

    operator_sweep.run_four_at_a_time(outdir, one, [(i,) for i in idnames])


if "--" in sys.argv:
    in_program()
elif __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    drive(sys.argv[1], sys.argv[2],
          sys.argv[3].split(",") if len(sys.argv) > 3 else MESHES,
          sys.argv[4].split(",") if len(sys.argv) > 4 else PREFIXES)
