"""Sweeps mesh operators and modifiers over the ends of their float properties' hard ranges
(what a script may set) and says which ones leave non-finite vertex coordinates behind.

    quorvix -b startup.quorv -P nonfinite_sweep.py [-- ops|mods]

One line per case: the operator or modifier, the property and value, what it returned and
whether the coordinates stayed finite. "BAD" marks a FINISHED operator or an evaluated modifier
whose result holds inf or NaN; "skipped" an operator whose poll wants a 3D view area, which a
background run has none of (context overrides reach data members only)."""

import math
import sys

import qpy
from _qpy import ops as _ops

scene = qpy.context.scene

PRIMITIVES = ["plane", "cube", "circle", "tube", "cone", "grid", "monkey", "uv_sphere",
              "ico_sphere"]
EDIT_OPS = ["subdivide", "extrude_repeat", "spin", "screw", "solidify", "vertices_smooth",
            "noise", "blend_from_shape", "remove_doubles", "select_random", "edges_select_sharp",
            "faces_select_linked_flat", "loopcut", "knife_cut"]
TRANSFORMS = ["translate", "resize", "rotate", "tosphere", "shear", "warp", "shrink_fatten",
              "push_pull", "tilt", "trackball", "edge_slide", "edge_crease", "mirror"]
MODIFIERS = ["SOLIDIFY", "DISPLACE", "ARRAY", "CAST", "WAVE", "SMOOTH", "SCREW", "SIMPLE_DEFORM",
             "BEVEL", "MIRROR", "EDGE_SPLIT", "DECIMATE", "SUBSURF", "UV_PROJECT", "BUILD"]


def finite_coords(mesh):
    for v in mesh.verts:
        for c in v.co:
            if not math.isfinite(c):
                return False
    return True


def float_props(rna):
    """(identifier, hard_min, hard_max, array_length) of every editable float property."""
    found = []
    struct = rna.qv_rna if hasattr(rna, "qv_rna") else rna.rna_type
    for p in struct.properties:
        if p.type != 'FLOAT' or p.is_readonly or p.identifier == "rna_type":
            continue
        found.append((p.identifier, p.hard_min, p.hard_max, p.array_length))
    return found


def fresh_cube():
    """Object mode, no other objects, one selected cube as the active object."""
    if qpy.context.edit_object:
        qpy.ops.object.mode_set(mode='OBJECT')
    for ob in list(scene.objects):
        ob.selected = True
    qpy.ops.object.delete()
    qpy.ops.mesh.primitive_cube_add()
    return qpy.context.active_object


def all_finite():
    if qpy.context.edit_object:
        qpy.ops.object.mode_set(mode='OBJECT')
    return all(finite_coords(ob.data) for ob in scene.objects if ob.type == 'MESH')


def say(*parts):
    print("SWEEP", *parts)
    sys.stdout.flush()


def run_op(module, name, props, edit):
    ob = fresh_cube()
    if edit:
        qpy.ops.object.mode_set(mode='EDIT')
        qpy.ops.mesh.select_all(action='SELECT')
    call = getattr(getattr(qpy.ops, module), name)
    try:
        ret = call(**props)
    except Exception as e:
        ret = type(e).__name__ + ": " + str(e).splitlines()[0][:80]
    fin = all_finite()
    status = "ok" if fin else ("BAD" if "FINISHED" in str(ret) else "nonfinite-but-refused")
    return ret, fin, status


def sweep_ops():
    todo = [("mesh", "primitive_%s_add" % p, False) for p in PRIMITIVES]
    todo += [("mesh", n, True) for n in EDIT_OPS]
    todo += [("transform", n, True) for n in TRANSFORMS]
    for module, name, edit in todo:
        idname = module.upper() + "_OT_" + name
        try:
            rna = _ops.get_rna(idname)
        except KeyError:
            say(idname, "absent")
            continue
        props = float_props(rna)
        if not props:
            say(idname, "no float properties")
        for ident, lo, hi, length in props:
            for value in (lo, hi):
                v = tuple([value] * length) if length else value
                ret, fin, status = run_op(module, name, {ident: v}, edit)
                if "poll() failed" in str(ret):
                    say("skipped", idname, ident, value, "needs an area")
                else:
                    say(status, idname, ident, value, ret)


def bool_props(rna):
    return [p.identifier for p in rna.rna_type.properties
            if p.type == 'BOOLEAN' and not p.is_readonly and p.array_length == 0]


def fresh_object(shape):
    fresh_cube()
    if shape != "cube":
        qpy.ops.object.delete()
        getattr(qpy.ops.mesh, "primitive_%s_add" % shape)()
    return qpy.context.active_object


def sweep_mods():
    """Each float at either end on a cube and on the monkey (slanted normals), with the
    modifier's switches as they start and all on."""
    for kind in MODIFIERS:
        ob = fresh_cube()
        m = ob.modifiers.new("probe", kind)
        props = float_props(m)
        switches = bool_props(m)
        if not props:
            say(kind, "no float properties")
        for shape in ("cube", "monkey"):
            for all_on in (False, True):
                for ident, lo, hi, length in props:
                    for value in (lo, hi):
                        ob = fresh_object(shape)
                        m = ob.modifiers.new("probe", kind)
                        v = tuple([value] * length) if length else value
                        try:
                            if all_on:
                                for b in switches:
                                    setattr(m, b, True)
                            setattr(m, ident, v)
                            me = ob.create_mesh(scene, True, 'PREVIEW')
                            fin = finite_coords(me)
                            qpy.data.meshes.remove(me)
                            ret = "evaluated"
                        except Exception as e:
                            fin, ret = True, type(e).__name__ + ": " + str(e).splitlines()[0][:80]
                        say("ok" if fin else "BAD", kind, shape, "switches-on" if all_on else "",
                            ident, value, ret)


which = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else ["ops", "mods"]
if "ops" in which:
    sweep_ops()
if "mods" in which:
    sweep_mods()
say("done")
