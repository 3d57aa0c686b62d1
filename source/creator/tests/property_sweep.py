"""Sets every data property reachable from a scene holding one object of each kind to the ends
of its range, one property at a time, evaluates the scene after each value, and every so often
renders a small frame, saves the document and reads it back; lists the cases that went wrong.

    python3 property_sweep.py QUORVIX OUTDIR

Run by a plain interpreter it drives the program. Without SWEEP_FULL=1 in the environment it
runs the quick subset (QUICK) in one program. With SWEEP_FULL=1 it lists every case and runs
them in chunks of SWEEP_CHUNK (default 400) cases, four programs at a time, each with its own
home folder and SWEEP_TIMEOUT seconds (default 600; 120 for the quick subset).

Run by the program (`QUORVIX -b -P property_sweep.py -- OUT FIRST LAST [quick]`) it builds the
scene and runs cases FIRST..LAST-1 of its list, writing one line per case that went wrong:
"BAD" for a value read back outside the property's hard range, "EXC" for a refusal other than
the plain ones (a value outside an enum's items, a read-only property), "SLOW" for a case that
took more than SLOW seconds and "NOTE" for a value the definitions give on purpose (an index
of an empty list reads -1). A "case N" line on standard output before each case names the
last one a crashed program was in. Numbers get the hard minimum and maximum, the soft ones and
the middle; an enum each item; a boolean both ways; arrays take the value in every element.
Each property gets its first value back before the next. Every RENDER_EVERY-th case saves the
document; the driver renders a 32x24 frame of it and reads it back in programs of their own
("BAD" when the value read back differs from the one saved).

OUTDIR/results.tsv gets one line per chunk (findings, then the lines the chunk wrote); a chunk
that ended on a signal, a timeout or a non-zero status, left guarded blocks or printed a
sanitizer report gets a log of its own, bad_FIRST.log. The driver's status is 1 when some
chunk has findings, or (quick subset) a line is "BAD" or "EXC"."""

import math
import os
import sys
import time

RENDER_EVERY = 97
SLOW = 5.0  # seconds a case may take before it is named
# Roots of the walk: the data blocks the scene's objects, materials, world and strips use.
ROOTS = ["scenes", "objects", "meshes", "curves", "metaballs", "lattices", "armatures",
         "cameras", "lamps", "materials", "textures", "worlds", "particles", "images",
         "node_groups", "actions"]
# Structs that describe the data API itself, or the program rather than the document.
SKIPPED_STRUCTS = {"Struct", "Property", "Function", "EnumPropertyItem", "ID", "Main",
                   "WindowManager", "Screen", "UserPreferences"}
# Properties that swap what the sweep walks: changing them renames or removes the very data
# the remaining cases are found by (a texture that takes nodes has no type of its own; turning
# collision off removes the collision modifier). An entry is a property or Struct.property.
SKIPPED_PROPERTIES = {"name", "type", "library", "users", "data", "parent", "filepath",
                      "filename", "use_nodes", "CollisionSettings.enabled"}
# The quick subset: struct, then the properties of it swept (None: all); paths must hold the
# last string. The curve's and the lattice's places and the splines' switches have broken
# evaluation.
QUICK = [("ArrayModifier", None, ""), ("ScrewModifier", None, ""),
         ("Spline", {"cyclic_u", "cyclic_v", "order_u", "order_v"}, "D.curves['Surface']"),
         ("Object", {"location"}, "D.objects['Curve']"),
         ("Object", {"delta_location"}, "D.objects['Lattice']")]
# Collections of elements (of which the first few stand for all) and their count walked; of
# any other collection (modifiers, constraints, slots, strips, nodes) every item.
ELEMENTS = {"verts", "edges", "faces", "points", "bezier_points", "particles", "elements",
            "keyframe_points", "bones", "textboxes", "layers", "bases", "sequences_all"}
MAX_ELEMENTS = 2


def build_scene(qpy):
    """The start-up scene with one object of each kind and what hangs on them."""
    ops = qpy.ops
    data = qpy.data
    scene = qpy.context.scene
    cube = data.objects["Cube"]
    lamp = data.objects["Lamp"]

    def active(ob):
        for o in scene.objects:
            o.selected = o == ob
        scene.objects.active = ob

    ops.object.armature_add()
    armature = qpy.context.active_object
    ops.object.add(type='LATTICE')
    lattice = qpy.context.active_object
    ops.object.curve_add()
    curve = qpy.context.active_object
    ops.object.add(type='EMPTY')
    empty = qpy.context.active_object
    ops.object.text_add()
    ops.object.metaball_add()
    ops.object.surface_add()
    qpy.context.active_object.data.name = "Surface"
    try:
        ops.object.surface_add(type='NURBS_SURFACE')
        qpy.context.active_object.data.name = "SurfacePatch"
    except Exception as e:
        print("SWEEP setup surface", e)
    for kind in ('POINT', 'SUN', 'SPOT', 'HEMI', 'AREA'):
        ops.object.lamp_add(type=kind)
    ops.mesh.primitive_plane_add()
    plane = qpy.context.active_object
    ops.mesh.primitive_plane_add()
    ops.object.modifier_add(type='SOFT_BODY')
    ops.mesh.primitive_uv_sphere_add()
    ops.object.modifier_add(type='CLOTH')

    active(cube)
    objects = {"ARMATURE": armature, "LATTICE": lattice, "CURVE": curve, "HOOK": empty,
               "BOOLEAN": plane, "MESH_DEFORM": plane, "SHRINKWRAP": plane,
               "UV_PROJECT": empty}
    kinds = [i.identifier for i in qpy.types.Modifier.qv_rna.properties["type"].items]
    for kind in kinds:
        if kind in ('SOFT_BODY', 'CLOTH', 'SURFACE', 'FLUID_SIMULATION', 'SMOKE'):
            continue  # physics of their own objects; one of them on the cube at a time
        try:
            ops.object.modifier_add(type=kind)
        except Exception as e:
            print("SWEEP setup modifier", kind, e)
            continue
        m = cube.modifiers[-1]
        target = objects.get(kind)
        if target is not None:
            for attr in ("object", "target", "mesh"):
                if hasattr(m, attr):
                    try:
                        setattr(m, attr, target)
                    except Exception:
                        pass
    kinds = [i.identifier for i in qpy.types.Constraint.qv_rna.properties["type"].items]
    active(armature)
    ops.object.mode_set(mode='POSE')
    bone = armature.pose.bones[0]
    for kind in kinds:
        if kind in ('SCRIPT', 'RIGID_BODY_JOINT'):
            continue
        c = bone.constraints.new(kind)
        if hasattr(c, "target"):
            c.target = curve if kind in ('FOLLOW_PATH', 'CLAMP_TO', 'SPLINE_IK') else lamp
    ops.object.mode_set(mode='OBJECT')
    for kind in ('COPY_LOCATION', 'TRACK_TO', 'LIMIT_ROTATION', 'CHILD_OF', 'FLOOR'):
        c = empty.constraints.new(kind)
        if hasattr(c, "target"):
            c.target = lamp
    active(cube)
    ops.object.particle_system_add()
    material = cube.active_material
    kinds = [i.identifier for i in qpy.types.Texture.qv_rna.properties["type"].items]
    for kind in kinds:
        if kind in ('NONE', 'PLUGIN'):
            continue
        texture = data.textures.new(kind.lower())
        texture.type = kind
        try:
            material.add_texture(texture)
        except Exception as e:
            print("SWEEP setup texture", kind, e)
    if scene.world is None:
        scene.world = data.worlds.new("World")
    try:
        ops.sequencer.effect_strip_add(type="COLOR", frame_start=1, frame_end=20, channel=1)
        ops.sequencer.effect_strip_add(type="COLOR", frame_start=5, frame_end=25, channel=2)
    except Exception as e:
        print("SWEEP setup strips", e)
    scene.use_nodes = True
    scene.render.resolution_x = 32
    scene.render.resolution_y = 24
    scene.render.resolution_percentage = 100
    scene.update()


def values_of(p):
    """The values a property gets, in order."""
    if p.type in ("INT", "FLOAT"):
        found = [p.hard_min, p.hard_max, p.soft_min, p.soft_max]
        if math.isfinite(p.hard_min + p.hard_max):
            found.append((p.hard_min + p.hard_max) / 2)
        if p.type == "INT":
            found = [int(v) for v in found]
        unique = []
        for v in found:
            if v not in unique:
                unique.append(v)
        return unique
    if p.type == "ENUM":
        return [i.identifier for i in p.items]
    if p.type == "BOOLEAN":
        return [True, False]
    return []


def walk(qpy, quick):
    """(path, identifier, values) of every editable number, enum and boolean reachable from
    the roots; paths are expressions on D (the document's data)."""
    D = qpy.data
    seen = set()
    found = []

    def visit(rna, path, depth):
        try:
            key = rna.as_pointer(), rna.rna_type.identifier
        except Exception:
            return
        if key in seen or depth > 6:
            return
        seen.add(key)
        struct = rna.rna_type.identifier
        if struct in SKIPPED_STRUCTS:
            return
        for p in rna.rna_type.properties:
            ident = p.identifier
            if ident == "rna_type":
                continue
            if p.type == "POINTER":
                try:
                    value = getattr(rna, ident)
                except Exception:
                    continue
                if value is not None and not isinstance(value, qpy.types.ID):
                    visit(value, "%s.%s" % (path, ident), depth + 1)
            elif p.type == "COLLECTION":
                try:
                    items = getattr(rna, ident)
                    count = len(items)
                except Exception:
                    continue
                if ident == "point_cache_list" and ident in path:
                    continue  # the caches of one list again
                for i in range(min(count, MAX_ELEMENTS) if ident in ELEMENTS else count):
                    try:
                        item = items[i]
                    except Exception:
                        continue
                    if item is not None and not isinstance(item, qpy.types.ID):
                        visit(item, "%s.%s[%d]" % (path, ident, i), depth + 1)
            elif not p.is_readonly and ident not in SKIPPED_PROPERTIES and \
                    "%s.%s" % (struct, ident) not in SKIPPED_PROPERTIES:
                if quick and not any(struct == q and (idents is None or ident in idents) and
                                     within in path for q, idents, within in QUICK):
                    continue
                values = values_of(p)
                if values:
                    found.append((path, ident, values))

    for root in ROOTS:
        for block in getattr(D, root):
            visit(block, "D.%s[%r]" % (root, block.name), 0)
    for scene in D.scenes:
        if scene.nodetree is not None:  # the compositor's, a data block of the scene's own
            visit(scene.nodetree, "D.scenes[%r].nodetree" % scene.name, 0)
    return found


def read(qpy, path, ident):
    return getattr(eval(path, {"D": qpy.data}), ident)


def write(qpy, path, ident, value):
    rna = eval(path, {"D": qpy.data})
    length = rna.rna_type.properties[ident].array_length
    current = getattr(rna, ident)
    if length and hasattr(current, "__len__"):
        value = [value] * length
    setattr(rna, ident, value)


def plain(value):
    """A value as Python numbers and nested lists (matrices flattened)."""
    if hasattr(value, "__len__") and not isinstance(value, str):
        flat = []
        for v in value:
            v = plain(v)
            flat += v if isinstance(v, list) else [v]
        return flat
    return value


def same(a, b):
    a, b = plain(a), plain(b)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, float) or isinstance(b, float):
        return a == b or (math.isnan(a) and math.isnan(b)) or \
            abs(a - b) <= 1e-6 * max(1.0, abs(a), abs(b))
    return a == b


def in_range(qpy, path, ident, value):
    p = eval(path, {"D": qpy.data}).rna_type.properties[ident]
    if p.type not in ("INT", "FLOAT"):
        return True
    values = plain(value) if isinstance(plain(value), list) else [value]
    return all(p.hard_min <= v <= p.hard_max for v in values)


def in_text(qpy, path):
    if not path.startswith("D.curves[") or ".splines[" not in path:
        return False
    return eval(path.split(".splines[")[0], {"D": qpy.data}).rna_type.identifier == "TextCurve"


def in_program():
    import qpy
    argv = sys.argv[sys.argv.index("--") + 1:]
    if argv[0] == "check":
        return check_saved(qpy, *argv[1:])
    out_name, first, last = argv[0], int(argv[1]), int(argv[2])
    quick = "quick" in argv[3:]
    out = open(out_name, "w")

    def say(*parts):
        out.write(" ".join(str(p) for p in parts) + "\n")
        out.flush()

    build_scene(qpy)
    cases = [(path, ident, v) for path, ident, values in walk(qpy, quick) for v in values]
    if first < 0:  # the listing only
        say(len(cases))
        out.close()
        return
    home = os.environ.get("HOME", ".")
    last = min(last, len(cases))
    original = None
    for n in range(first, last):
        path, ident, value = cases[n]
        print("case", n, path, ident, value)
        sys.stdout.flush()
        started = time.perf_counter()
        try:
            if original is None or original[0] != (path, ident):
                original = ((path, ident), plain(read(qpy, path, ident)))
            write(qpy, path, ident, value)
            scene = qpy.context.scene
            scene.update()
            got = read(qpy, path, ident)
            if not in_range(qpy, path, ident, got):
                # An index of an empty list reads -1, a spline's order is clamped to its
                # point count, and a text's splines are made again from its characters:
                # values the definitions give below their ranges.
                kind = "NOTE" if (plain(got) == -1 and ident.endswith("_index")) or \
                    ident in ("order_u", "order_v") or in_text(qpy, path) else "BAD"
                say(kind, n, path, ident, value, "read back out of range:", plain(got))
            if n % 7 == 0:
                scene.set_frame(scene.frame_current + 1)
                scene.set_frame(scene.frame_current - 1)
            if n % RENDER_EVERY == 0 or n == last - 1:
                saved = os.path.join(home, "case%d.quorv" % n)
                qpy.ops.wm.save_as_mainfile(path=saved)
                say("SAVED", saved, repr((n, path, ident, value, plain(got))))
        except Exception as e:
            text = str(e).splitlines()[0][:150] if str(e) else ""
            if not refused_plainly(text):
                say("EXC", n, path, ident, value, type(e).__name__ + ": " + text)
        took = time.perf_counter() - started
        if took > SLOW:
            say("SLOW", n, path, ident, value, "%.1fs" % took)
        if original is not None and (n + 1 == last or cases[n + 1][:2] != (path, ident)):
            try:
                write_back(qpy, path, ident, original[1])
            except Exception as e:
                if not refused_plainly(str(e)):
                    say("EXC", n, path, ident, "restoring", original[1], type(e).__name__, e)
            original = None
    say("done", first, last)
    out.close()


def check_saved(qpy, out_name, case):
    """Says whether the document the program read holds the value the sweep saved."""
    import ast
    n, path, ident, value, got = ast.literal_eval(case)
    with open(out_name, "w") as out:
        try:
            rna = eval(path, {"D": qpy.data})
        except (KeyError, IndexError):
            # Data made again at evaluation (a text's splines come from its characters).
            out.write("NOTE %d %s not in the saved document\n" % (n, path))
            out.write("done\n")
            return
        try:
            again = plain(getattr(rna, ident))
            if not same(again, got):
                out.write("BAD %d %s %s %r saved %r read back %r\n" % (n, path, ident, value,
                                                                      got, again))
        except Exception as e:
            out.write("BAD %d %s %s %r saved, reading back: %s: %s\n" % (
                n, path, ident, value, type(e).__name__, e))
        out.write("done\n")


def write_back(qpy, path, ident, value):
    rna = eval(path, {"D": qpy.data})
    setattr(rna, ident, value)
    qpy.context.scene.update()


def refused_plainly(text):
    return any(s in text for s in ("not found in", "is read-only", "expected a", "enum",
                                   "Enum", "vector user has become invalid",
                                   "array length cannot be changed"))


def drive(program, outdir):
    import concurrent.futures
    import shutil
    import tempfile
    outdir = os.path.abspath(outdir)
    os.makedirs(outdir, exist_ok=True)
    script = os.path.abspath(__file__)
    full = os.environ.get("SWEEP_FULL") == "1"
    timeout = int(os.environ.get("SWEEP_TIMEOUT") or (600 if full else 120))

    def run(folder, args):
        env = {"HOME": folder, "TEMP": folder, "PATH": "/usr/bin:/bin",
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "detect_leaks=1"),
               "UBSAN_OPTIONS": "print_stacktrace=1"}
        status, out, err = run_in(folder, [program] + args, env, timeout)
        return run_findings(status, out, err), out, err

    def said_in(folder):
        try:
            with open(os.path.join(folder, "out.txt")) as f:
                return f.read().strip()
        except OSError:
            return ""

    def one(first, last, extra):
        """(findings, lines said, stdout, stderr) of a chunk of cases and of rendering and
        reading back the documents it saved."""
        folder = tempfile.mkdtemp(dir=outdir)
        findings, out, err = run(folder, ["-b", "-P", script, "--", "out.txt", str(first),
                                          str(last)] + extra)
        said = said_in(folder)
        if "done" not in said and not findings:
            findings.append("did not finish")
        lines = [l for l in said.splitlines() if not l.startswith(("done", "SAVED"))]
        for line in said.splitlines():
            if not line.startswith("SAVED"):
                continue
            _, saved, case = line.split(" ", 2)
            picture = os.path.join(folder, "frame_0001.png")
            found, o, e = run(folder, ["-b", saved, "-o", "//frame_", "-F", "PNG", "-f", "1"])
            if not found and not os.path.exists(picture):
                found = ["no frame rendered"]
            if found:
                findings += ["render of %s: %s" % (case, ", ".join(found))]
                out, err = out + o, err + e
            if os.path.exists(picture):
                os.remove(picture)
            found, o, e = run(folder, ["-b", saved, "-P", script, "--", "check", "out.txt",
                                       case])
            checked = said_in(folder)
            if "done" not in checked and not found:
                found = ["did not finish"]
            if found:
                findings += ["reading %s: %s" % (case, ", ".join(found))]
                out, err = out + o, err + e
            lines += [l for l in checked.splitlines() if l != "done"]
        shutil.rmtree(folder, ignore_errors=True)
        return findings, lines, out, err

    if not full:
        findings, lines, out, err = one(0, 1 << 30, ["quick"])
        print("\n".join(lines))
        if findings:
            print(findings, out[-3000:], err[-6000:], sep="\n")
        bad = findings or any(line.startswith(("BAD", "EXC")) for line in lines)
        print("1 passed, 0 failed" if not bad else "0 passed, 1 failed")
        return 1 if bad else 0

    folder = tempfile.mkdtemp(dir=outdir)
    run(folder, ["-b", "-P", script, "--", "out.txt", "-1", "0"])
    count = int(said_in(folder).split()[0])
    shutil.rmtree(folder, ignore_errors=True)
    chunk = int(os.environ.get("SWEEP_CHUNK") or 400)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(4) as pool, \
            open(os.path.join(outdir, "results.tsv"), "w") as results:
        runs = {pool.submit(one, s, min(s + chunk, count), []): s
                for s in range(0, count, chunk)}
        for done in concurrent.futures.as_completed(runs):
            first = runs[done]
            findings, lines, out, err = done.result()
            if findings:
                failed += 1
                last_case = [l for l in out.splitlines() if l.startswith("case ")][-1:]
                with open(os.path.join(outdir, "bad_%d.log" % first), "w") as f:
                    f.write("%s\n%s\n%s\n--- stdout tail\n%s\n--- stderr\n%s\n" % (
                        findings, last_case, "\n".join(lines), out[-5000:], err))
            results.write("%d\t%s\t%s\n" % (first, ", ".join(findings) or "-",
                                            " | ".join(lines)))
            results.flush()
    print("%d cases in %d chunks, %d chunks with findings" % (count, len(runs), failed))
    return 1 if failed else 0


if "--" in sys.argv:
    in_program()
elif __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from sweep_runs import run_findings, run_in  # noqa: E402
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(drive(sys.argv[1], sys.argv[2]))
