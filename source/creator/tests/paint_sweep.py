"""Paints, sculpts and runs the image editor's operators on odd data in the program's window,
and lists the cases that went wrong.

    python3 paint_sweep.py QUORVIX OUTDIR [EDITOR,...] [CASE_PREFIX]

EDITOR is VIEW_3D (strokes in sculpt, vertex, weight and texture paint mode) or
IMAGE_EDITOR (2-D painting and the image operators); both without the argument. Particle
edit brushes are left to the particle brush tests, which drive them on a fixture. Run by a plain
interpreter it drives, with program_in_window.py's X server and XTest calls: the program starts
on the start-up layout with the big area turned into the editor, the pointer is put over its main
region and a key calls this script's operator there, which has the area and region the stroke
operators' polls want. The operator runs every case, each on data made for it, one after the
other, writing "case N NAME" before and "done N RESULT" after each into progress.txt. Vertex and
weight paint strokes have no exec: their cases make the state and stop, the driver drags with
the left button over the region's middle and calls the operator again for the next case; sculpt
drags over modifiers do the same, each followed by a case that checks undo and redo. When the
program ends on a signal, stops answering or prints a sanitizer report, or a case's result says
WRONG, the finding is noted with the case; after a stop the program starts again at the next
case. At the end the program is asked to
quit, so that leaked blocks are reported. OUTDIR/findings.txt lists the findings,
OUTDIR/EDITOR/results.tsv one line per case."""

import os
import sys

RUN_KEY, QUIT_KEY = "F9", "F11"  # with Ctrl+Alt+Shift


# ---- in the program ----

def cases_3d(qpy, say):
    """(name, function(context, event)) for the 3D view."""
    data = qpy.data
    ops = qpy.ops

    def scene():
        return qpy.context.scene

    def object_mode():
        if qpy.context.mode != "OBJECT":
            ops.object.mode_set(mode="OBJECT")

    def only(ob):
        for o in scene().objects:
            o.selected = False
        ob.selected = True
        scene().objects.active = ob

    def clear():
        object_mode()
        for o in list(scene().objects):
            if o.name.startswith("Case"):
                only(o)
                ops.object.delete()
        only(data.objects["Cube"])

    def mesh(kind):
        """An object holding the odd mesh kind, active and selected."""
        clear()
        if kind in ("grid", "big", "zero_scale", "negative_scale", "flat_scale"):
            n = 450 if kind == "big" else 20
            ops.mesh.primitive_grid_add(x_subdivisions=n, y_subdivisions=n, size=2.0)
            ob = scene().objects.active
            object_mode()
            ob.name = "Case"
            if kind == "zero_scale":
                ob.scale = (0.0, 0.0, 0.0)
            elif kind == "negative_scale":
                ob.scale = (-1.0, 1.0, -1.0)
            elif kind == "flat_scale":
                ob.scale = (1.0, 0.0, 1.0)
            return ob
        verts, faces = {
            "empty": ([], []),
            "no_faces": ([(0, 0, 0), (1, 0, 0), (0, 1, 0)], []),
            "one_face": ([(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)], [(0, 1, 2, 3)]),
            "degenerate": ([(0, 0, 0), (1, 0, 0), (2, 0, 0), (0, 0, 0)], [(0, 1, 2), (0, 3, 1)]),
            "huge": ([(-3.4e38, -3.4e38, 0), (3.4e38, -3.4e38, 0), (0, 3.4e38, 0)], [(0, 1, 2)]),
            "repeated": ([(-1, -1, 0), (1, -1, 0), (1, 1, 0)], [(1, 2, 2, 0)]),
        }[kind]
        me = data.meshes.new("Case")
        me.add_geometry(len(verts), 0, len(faces))
        for v, co in zip(me.verts, verts):
            v.co = co
        for f, vs in zip(me.faces, faces):
            f.verts_raw = tuple(vs) + (0,) * (4 - len(vs))
        me.update(calc_edges=True)
        ob = data.objects.new("Case", me)
        scene().objects.link(ob)
        only(ob)
        return ob

    def stroke(event, kind):
        """Stroke items in window pixels across the region's middle."""
        r = qpy.context.region
        left, bottom = event.mouse_x - event.mouse_region_x, event.mouse_y - event.mouse_region_y
        cx, cy = left + r.width / 2, bottom + r.height / 2
        if kind == "one":
            points = [(cx, cy)]
        elif kind == "leaving":
            points = [(cx + 40 * i, cy + 25 * i) for i in range(-60, 60)]
        elif kind == "thousands":
            points = [(cx - 150 + 0.1 * i, cy + 20 * ((i // 300) % 2)) for i in range(3000)]
        elif kind == "far":
            points = [(-1.0e9, -1.0e9), (1.0e9, 1.0e9), (cx, cy), (3.0e38, -3.0e38), (cx, cy)]
        else:
            points = [(cx - 100 + 10 * i, cy + 3 * i) for i in range(21)]
        return [{"location": (0, 0, 0), "mouse": p, "pressure": 1.0,
                 "flip": i % 7 == 3, "time": 0.0} for i, p in enumerate(points)]

    def drag(event, path):
        """Asks the driver for a drag: the path and the region's middle as a pixel offset from
        the pointer the key was pressed with, up positive."""
        r = qpy.context.region
        dx = r.width // 2 - event.mouse_region_x
        dy = r.height // 2 - event.mouse_region_y
        return "DRAG %s %d %d" % (path, dx, dy)

    def texture(kind):
        if kind == "none":
            return None
        tex = data.textures.new("Case" + kind)
        tex.type = kind
        tex = data.textures[tex.name]  # the kind's own type
        if kind == "IMAGE":
            tex.image = data.images.new("CaseTex", 1, 1)
        return tex

    paint_settings = {"SCULPT": "sculpt", "VERTEX_PAINT": "vertex_paint",
                      "WEIGHT_PAINT": "weight_paint", "TEXTURE_PAINT": "image_paint"}
    stroke_ops = {"SCULPT": ops.sculpt.brush_stroke, "VERTEX_PAINT": ops.paint.vertex_paint,
                  "WEIGHT_PAINT": ops.paint.weight_paint, "TEXTURE_PAINT": ops.paint.image_paint}

    def replay(mode, items):
        """The mode's stroke operator run on the items. A sculpt replay takes the object's scale
        from the operator, which the interactive start fills and which is 0 unless given."""
        if mode == "SCULPT":
            return stroke_ops[mode](stroke=items, scale=(1.0, 1.0, 1.0))
        return stroke_ops[mode](stroke=items)

    def enter(mode):
        ops.object.mode_set(mode=mode)
        if qpy.context.mode == "OBJECT" and mode != "OBJECT":
            raise RuntimeError("mode %s not entered" % mode)
        settings = getattr(qpy.context.tool_settings, paint_settings[mode])
        settings.brush = data.brushes.new("CaseBrush")  # no settings left from before
        return settings

    def case(mode, kind="grid", brush=None, settings=None, path="line", before=None,
             undo=False, tex="none"):
        def run(context, event):
            ob = mesh(kind)
            if before:
                before(ob)
            s = enter(mode)
            for k, v in (brush or {}).items():
                setattr(s.brush, k, v)
            s.brush.texture = texture(tex)
            for k, v in (settings or {}).items():
                setattr(s, k, v)
            if mode in ("VERTEX_PAINT", "WEIGHT_PAINT"):
                return drag(event, path)  # no exec: the driver drags with the left button
            result = sorted(replay(mode, stroke(event, path)))
            if undo:
                result += sorted(ops.ed.undo()) + sorted(ops.ed.redo()) + sorted(ops.ed.undo())
            return result
        return run

    def uv(how):
        def put(ob):
            me = ob.data
            me.add_uv_texture()
            for i, f in enumerate(me.uv_textures[0].data):
                if how == "overlapping":
                    f.uv_raw = (0.2, 0.2, 0.8, 0.2, 0.8, 0.8, 0.2, 0.8)
                elif how == "degenerate":
                    f.uv_raw = (0.5,) * 8
                elif how == "huge":
                    f.uv_raw = (-3.0e38, 3.0e38) * 4
                elif how == "outside":
                    f.uv_raw = (5.0, -7.0, 6.0, -7.0, 6.0, -6.0, 5.0, -6.0)
        return put

    def image_on_faces(make):
        def put(ob):
            uv("as made")(ob)
            image = make()
            for f in ob.data.uv_textures[0].data:
                f.image = image
        return put

    def file_image(source, path):
        def make():
            image = data.images.new("Case" + source, 8, 8)
            image.source = source
            image.filename = path
            return image
        return make

    def new_image(w, h, use_float=False):
        def make():
            name = "CaseImage%dx%d" % (w, h)
            before = set(i.name for i in data.images)
            ops.image.new(name=name, width=w, height=h, float=use_float)
            return [i for i in data.images if i.name not in before][0]
        return make

    def groups(n, mirror=False):
        def put(ob):
            for i in range(n):
                ob.add_vertex_group("Group%d" % i)
            if mirror:
                ob.data.use_mirror_x = True
        return put

    table = []
    sculpt_tools = ["DRAW", "SMOOTH", "PINCH", "INFLATE", "GRAB", "LAYER", "FLATTEN", "CLAY"]
    brush_ends = [("size0", {"size": 0}), ("size1", {"size": 1}), ("size_max", {"size": 200}),
                  ("strength0", {"strength": 0.0}), ("strength1", {"strength": 1.0}),
                  ("spacing_min", {"use_space": True, "spacing": 1.0}),
                  ("spacing_max", {"use_space": True, "spacing": 100.0}),
                  ("anchored", {"use_anchor": True}), ("airbrush", {"use_airbrush": True}),
                  ("smooth_stroke", {"use_smooth_stroke": True, "smooth_stroke_radius": 0}),
                  ("rake", {"use_rake": True}), ("pressure", {"use_size_pressure": True,
                                                            "use_strength_pressure": True,
                                                            "use_spacing_pressure": True}),
                  ("jitter", {"jitter": 1.0, "use_jitter_pressure": True})]
    for tool in sculpt_tools:
        table.append(("sculpt %s" % tool, case("SCULPT", brush={"sculpt_tool": tool})))
        for name, b in brush_ends:
            table.append(("sculpt %s %s" % (tool, name),
                          case("SCULPT", brush=dict(b, sculpt_tool=tool))))
        for extra, b in (("persistent", {"use_persistent": True}),
                         ("subdiv", {"use_dynamic_subdiv": True, "detail": 0.0}),
                         ("accumulate", {"use_accumulate": True})):
            table.append(("sculpt %s %s" % (tool, extra),
                          case("SCULPT", brush=dict(b, sculpt_tool=tool))))
    for axes in ("x", "y", "z", "xy", "xz", "yz", "xyz"):
        s = {"symmetry_" + a: True for a in axes}
        s.update({"lock_" + a: True for a in axes})
        for tool in ("DRAW", "GRAB", "LAYER", "SMOOTH"):
            table.append(("sculpt %s symmetry %s" % (tool, axes),
                          case("SCULPT", brush={"sculpt_tool": tool}, settings=s)))
    for tex in ["BLEND", "CLOUDS", "DISTORTED_NOISE", "ENVIRONMENT_MAP", "IMAGE", "MAGIC",
                "MARBLE", "MUSGRAVE", "NOISE", "PLUGIN", "POINT_DENSITY", "STUCCI", "VORONOI",
                "VOXEL_DATA", "WOOD"]:
        for mode in ("SCULPT", "VERTEX_PAINT", "WEIGHT_PAINT", "TEXTURE_PAINT"):
            table.append(("%s texture %s" % (mode, tex),
                          case(mode, tex=tex, before=image_on_faces(new_image(16, 16))
                               if mode == "TEXTURE_PAINT" else groups(1))))
    def modifier(kind, levels=0):
        def put(ob):
            ops.object.modifier_add(type=kind)
            for _ in range(levels):
                ops.object.multires_subdivide(modifier="Multires")
        return put
    for name, before in (("multires 0", modifier("MULTIRES")), ("multires 2", modifier("MULTIRES", 2)),
                         ("subsurf", modifier("SUBSURF")), ("mirror", modifier("MIRROR"))):
        for kind in ("grid", "one_face", "no_faces", "negative_scale"):
            for tool in ("DRAW", "GRAB", "LAYER", "SMOOTH"):
                table.append(("SCULPT %s %s on %s" % (tool, name, kind),
                              case("SCULPT", kind=kind, before=before,
                                   brush={"sculpt_tool": tool,
                                          "use_persistent": tool == "LAYER"}, undo=True)))
            table.append(("VERTEX_PAINT %s on %s" % (name, kind),
                          case("VERTEX_PAINT", kind=kind, before=before)))
    kinds = ["empty", "no_faces", "one_face", "degenerate", "huge", "repeated", "zero_scale",
             "negative_scale", "flat_scale", "big"]
    for kind in kinds:
        for mode in ("SCULPT", "VERTEX_PAINT", "WEIGHT_PAINT"):
            table.append(("%s on %s" % (mode, kind), case(mode, kind=kind)))
        table.append(("TEXTURE_PAINT on %s" % kind,
                      case("TEXTURE_PAINT", kind=kind,
                           before=image_on_faces(new_image(16, 16)) if kind != "empty"
                           else None)))
    for path in ("one", "leaving", "thousands", "far"):
        for mode in ("SCULPT", "VERTEX_PAINT", "WEIGHT_PAINT", "TEXTURE_PAINT"):
            for name, b in (("", {}), ("anchored", {"use_anchor": True}),
                            ("rake", {"use_rake": True}), ("spaced", {"use_space": True}),
                            ("grab", {"sculpt_tool": "GRAB"}),
                            ("smooth stroke", {"use_smooth_stroke": True})):
                table.append(("%s stroke %s %s" % (mode, path, name),
                              case(mode, path=path, brush=b,
                                   before=image_on_faces(new_image(16, 16))
                                   if mode == "TEXTURE_PAINT" else groups(1))))
    for tool in ["MIX", "ADD", "SUB", "MUL", "BLUR", "LIGHTEN", "DARKEN"]:
        for mode in ("VERTEX_PAINT", "WEIGHT_PAINT"):
            for name, b in [("", {})] + brush_ends[:7]:
                table.append(("%s %s %s" % (mode, tool, name),
                              case(mode, brush=dict(b, vertexpaint_tool=tool),
                                   before=groups(1))))
            for s in ("all_faces", "normals", "spray"):
                table.append(("%s %s %s" % (mode, tool, s),
                              case(mode, brush={"vertexpaint_tool": tool}, settings={s: True})))
    for name, before in (("no groups", None), ("256 groups", groups(256)),
                         ("mirror no partner", groups(1, mirror=True)),
                         ("mirror 256", groups(256, mirror=True))):
        for kind in ("grid", "one_face", "no_faces", "negative_scale"):
            table.append(("WEIGHT_PAINT %s on %s" % (name, kind),
                          case("WEIGHT_PAINT", kind=kind, before=before)))
    images = [("1x1", new_image(1, 1)), ("1x16384", new_image(1, 16384)),
              ("16384x1", new_image(16384, 1)), ("float", new_image(32, 32, True)),
              ("nan float", lambda: nan_image(qpy, os.getcwd())),
              ("missing", file_image("FILE", "//nowhere/missing.png")),
              ("movie", file_image("MOVIE", "//nowhere/missing.avi")),
              ("sequence", file_image("SEQUENCE", "//nowhere/frame_0001.png")),
              ("no image", lambda: None)]
    for name, make in images:
        for tool in ["DRAW", "SOFTEN", "SMEAR", "CLONE"]:
            for proj in (True, False):
                table.append(("TEXTURE_PAINT %s %s %s" % (name, tool, "proj" if proj else "flat"),
                              case("TEXTURE_PAINT", brush={"imagepaint_tool": tool},
                                   settings={"use_projection": proj},
                                   before=image_on_faces(make))))
    for how in ("none", "overlapping", "degenerate", "huge", "outside"):
        for proj in (True, False):
            table.append(("TEXTURE_PAINT uv %s %s" % (how, "proj" if proj else "flat"),
                          case("TEXTURE_PAINT", settings={"use_projection": proj},
                               before=(lambda how: lambda ob: (
                                   uv(how)(ob) if how != "none" else None))(how))))
    for blend in ['MIX', 'ADD', 'SUB', 'MUL', 'LIGHTEN', 'DARKEN', 'ERASE_ALPHA', 'ADD_ALPHA']:
        for name, make in images[:5]:
            for b in [{}] + [b for _, b in brush_ends[:5]]:
                table.append(("TEXTURE_PAINT blend %s %s %s" % (blend, name, sorted(b)),
                              case("TEXTURE_PAINT", brush=dict(b, blend=blend),
                                   before=image_on_faces(make))))
    for s in ({"use_occlude": False}, {"use_backface_cull": False},
              {"use_normal_falloff": True, "normal_angle": 0}, {"seam_bleed": 100},
              {"use_clone_layer": True}, {"use_stencil_layer": True, "invert_stencil": True}):
        table.append(("TEXTURE_PAINT settings %s" % sorted(s.items()),
                      case("TEXTURE_PAINT", settings=s,
                           before=image_on_faces(new_image(64, 64)))))
    def across_modes(mode, other):
        def run(context, event):
            ob = mesh("grid")
            if mode == "TEXTURE_PAINT":
                image_on_faces(new_image(64, 64))(ob)
            s = enter(mode)
            s.brush.size = 50
            out = sorted(replay(mode, stroke(event, "line")))
            ops.object.mode_set(mode=other)
            for call in (ops.ed.undo, ops.ed.undo, ops.ed.redo, ops.ed.redo, ops.ed.undo):
                try:
                    out += sorted(call())
                except Exception as e:
                    out.append("EXC " + str(e).splitlines()[0][:60])
            return out + [qpy.context.mode]
        return run
    for mode in ("SCULPT", "TEXTURE_PAINT"):
        for other in ("OBJECT", "EDIT", "SCULPT", "VERTEX_PAINT", "TEXTURE_PAINT"):
            if other != mode:
                table.append(("%s undo after switching to %s" % (mode, other),
                              across_modes(mode, other)))
    for limit in (0, 1, 64):
        for mode in ("SCULPT", "VERTEX_PAINT", "WEIGHT_PAINT", "TEXTURE_PAINT"):
            def limited(ob, limit=limit, mode=mode):
                qpy.context.user_preferences.edit.undo_steps = limit
                if mode == "TEXTURE_PAINT":
                    image_on_faces(new_image(64, 64))(ob)
                else:
                    groups(1)(ob)
            table.append(("%s undo limit %d" % (mode, limit),
                          case(mode, before=limited, undo=True)))

    # A drag sculpts with the region drawn between dabs, which rebuilds the derived mesh of an
    # object with modifiers; the case after each drag checks that undo gives back the shape from
    # before it and redo the sculpted one, and says WRONG otherwise.
    shapes = {}

    def shape(ob):
        return [round(c, 5) for v in ob.data.verts for c in v.co]

    def drag_sculpt(kind, brush):
        def run(context, event):
            ob = mesh("grid")
            ops.object.modifier_add(type=kind)
            s = enter("SCULPT")
            for k, v in brush.items():
                setattr(s.brush, k, v)
            shapes["before"] = shape(ob)
            return drag(event, "line")
        return run

    def undo_after_drag(context, event):
        name = scene().objects.active.name
        after = shape(data.objects[name])
        out = sorted(ops.ed.undo())
        undone = shape(data.objects[name])
        out += sorted(ops.ed.redo())
        redone = shape(data.objects[name])
        if after == shapes["before"]:
            return out + ["unchanged"]
        if undone != shapes["before"] or redone != after:
            return out + ["WRONG undo %s redo %s" % (undone == shapes["before"], redone == after)]
        return out
    for kind in ("MIRROR", "SUBSURF", "ARRAY"):
        for tool in ("DRAW", "GRAB", "LAYER", "INFLATE"):
            for name, b in (("", {}), ("anchored", {"use_anchor": True}),
                            ("spaced", {"use_space": True, "spacing": 1.0})):
                b = dict(b, sculpt_tool=tool, size=60, strength=1.0)
                table.append(("SCULPT drag %s %s %s" % (kind, tool, name), drag_sculpt(kind, b)))
                table.append(("SCULPT drag %s %s %s undo" % (kind, tool, name), undo_after_drag))
    return table


def write_exr(path, w, h, half_bits):
    """An uncompressed scanline OpenEXR file of w x h half-float RGBA pixels, half_bits(x, y,
    channel) giving each value's 16 bits: the one way to an image holding NaN and infinities."""
    import struct

    def attr(name, kind, data):
        return name.encode() + b"\0" + kind.encode() + b"\0" + struct.pack("<i", len(data)) + data
    channels = b"".join(c.encode() + b"\0" + struct.pack("<iBBBBii", 1, 0, 0, 0, 0, 1, 1)
                        for c in "ABGR") + b"\0"
    window = struct.pack("<iiii", 0, 0, w - 1, h - 1)
    header = (attr("channels", "chlist", channels) + attr("compression", "compression", b"\0") +
              attr("dataWindow", "box2i", window) + attr("displayWindow", "box2i", window) +
              attr("lineOrder", "lineOrder", b"\0") +
              attr("pixelAspectRatio", "float", struct.pack("<f", 1.0)) +
              attr("screenWindowCenter", "v2f", struct.pack("<ff", 0, 0)) +
              attr("screenWindowWidth", "float", struct.pack("<f", 1.0)) + b"\0")
    start = b"\x76\x2f\x31\x01" + struct.pack("<i", 2) + header
    lines = []
    for y in range(h):
        data = b"".join(struct.pack("<H", half_bits(x, y, c)) for c in "ABGR" for x in range(w))
        lines.append(struct.pack("<ii", y, len(data)) + data)
    offsets, at = b"", len(start) + 8 * h
    for line in lines:
        offsets += struct.pack("<Q", at)
        at += len(line)
    with open(path, "wb") as f:
        f.write(start + offsets + b"".join(lines))


def nan_image(qpy, folder):
    """An 8 x 4 float image of NaN, +inf, -inf and 1.0 colours, opaque."""
    path = os.path.join(folder, "nan.exr")
    write_exr(path, 8, 4, lambda x, y, c: 0x3c00 if c == "A" else
              [0x7e00, 0x7c00, 0xfc00, 0x3c00][(x + y) % 4])
    return qpy.data.images.load(path)


def in_program():
    import qpy
    argv = sys.argv[sys.argv.index("--") + 1:]
    editor, start, folder = argv[0], int(argv[1]), argv[2]
    prefix = argv[3] if len(argv) > 3 else ""
    wm = qpy.data.window_managers[0]
    progress = open(os.path.join(folder, "progress.txt"), "a")

    def say(line):
        progress.write(line + "\n")
        progress.flush()
        os.fsync(progress.fileno())

    area = [a for a in qpy.context.screen.areas if a.type == "VIEW_3D"][0]
    area.type = editor
    table = cases_3d(qpy, say) if editor == "VIEW_3D" else cases_image(qpy, say)

    next_case = [start]

    class SWEEP_OT_paint(qpy.types.Operator):
        qv_idname = "sweep.paint"
        qv_label = "Sweep Paint"

        def invoke(self, context, event):
            if context.area.type != editor or context.region.type != "WINDOW":
                say("wrong place %s %s" % (context.area.type, context.region.type))
                return {'FINISHED'}
            for i, (name, run) in enumerate(table):
                if i < next_case[0] or not name.startswith(prefix):
                    continue
                say("case %d %s" % (i, name))
                try:
                    result = run(context, event)
                except Exception as e:
                    text = str(e).splitlines()[0][:150] if str(e) else ""
                    result = "EXC %s: %s" % (type(e).__name__, text)
                say("done %d %s" % (i, result))
                if isinstance(result, str) and result.startswith("DRAG"):
                    next_case[0] = i + 1  # the key again after the drag goes on from here
                    return {'FINISHED'}
            say("end")
            return {'FINISHED'}

    qpy.types.register(SWEEP_OT_paint)
    kc = wm.keyconfigs[0]
    for km in kc.keymaps:
        if not km.modal:
            km.items.add("sweep.paint", RUN_KEY, "PRESS", ctrl=True, alt=True, shift=True)
    kc.keymaps["Window"].items.add("wm.exit_quorvix", QUIT_KEY, "PRESS", ctrl=True, alt=True,
                                   shift=True)
    say("ready")


def cases_image(qpy, say):
    """(name, function(context, event)) for the image editor."""
    data = qpy.data
    ops = qpy.ops
    folder = os.getcwd()

    def space():
        return qpy.context.area.active_space

    def show(make):
        image = make()
        space().image = image
        return image

    def new(w, h, use_float=False, name="CaseImage"):
        def make():
            ops.image.new(name=name, width=w, height=h, float=use_float)
            return space().image
        return make

    def file_image(path, source="FILE"):
        def make():
            image = data.images.new("CaseFile", 8, 8)
            image.source = source
            image.filename = path
            return image
        return make

    unreadable = os.path.join(folder, "unreadable.png")
    with open(unreadable, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n not an image at all")
    garbage = os.path.join(folder, "garbage.png")
    with open(garbage, "wb") as f:
        f.write(b"nothing")
    locked = os.path.join(folder, "locked")
    os.makedirs(locked, exist_ok=True)
    os.chmod(locked, 0o500)  # as root still writable; "nowhere" sits below a plain file

    def run_ops(make, calls):
        def run(context, event):
            show(make)
            out = []
            for call in calls:
                try:
                    out.append(",".join(sorted(call())))
                except Exception as e:
                    out.append("EXC " + (str(e).splitlines()[0][:80] if str(e) else ""))
            return out
        return run

    images = [("1x1", new(1, 1)), ("1x16384", new(1, 16384)), ("16384x1", new(16384, 1)),
              ("float", new(32, 32, True)), ("nan float", lambda: nan_image(qpy, folder)),
              ("missing", file_image("//nowhere/missing.png")),
              ("unreadable", file_image(unreadable)), ("garbage", file_image(garbage)),
              ("movie", file_image("//nowhere/missing.avi", "MOVIE")),
              ("sequence", file_image("//nowhere/f_0001.png", "SEQUENCE")),
              ("no image", lambda: None)]
    table = []
    for w, h, fl in ((1, 1, False), (16384, 1, False), (1, 16384, True), (0, 0, False),
                     (2147483647, 2147483647, False), (100000, 100000, True),
                     (46341, 46341, False)):
        table.append(("new %dx%d %s" % (w, h, fl),
                      run_ops(lambda: None, [lambda w=w, h=h, fl=fl: ops.image.new(
                          name="New", width=w, height=h, float=fl)])))
    formats = ['TARGA', 'TARGA RAW', 'PNG', 'BMP', 'JPEG', 'IRIS', 'TIFF', 'RADIANCE_HDR',
               'CINEON', 'DPX', 'OPENEXR', 'MULTILAYER']
    for name, make in images:
        base = [ops.image.reload, ops.image.save, ops.image.pack,
                lambda: ops.image.pack(as_png=True), ops.image.view_all,
                lambda: ops.image.sample('INVOKE_DEFAULT'), ops.image.scopes,
                lambda: ops.image.curves_point_set('INVOKE_DEFAULT', point="BLACK_POINT"),
                lambda: ops.image.curves_point_set('INVOKE_DEFAULT', point="WHITE_POINT"),
                lambda: ops.image.sample_line(xstart=-100000, xend=100000, ystart=-5,
                                              yend=100000),
                lambda: ops.image.replace(path="//nowhere/other.png"),
                lambda: ops.image.replace(path=unreadable),
                ops.image.view_all, ops.image.view_selected,
                lambda: ops.image.view_zoom(factor=1.0e-30),
                lambda: ops.image.view_zoom(factor=1.0e30), ops.image.view_zoom_in,
                lambda: ops.image.view_zoom_ratio(ratio=1.0e-9),
                lambda: ops.image.view_zoom_ratio(ratio=1.0e9),
                lambda: ops.image.view_pan(offset=(1.0e30, -1.0e30)),
                lambda: ops.image.open(path=unreadable), lambda: ops.image.open(path=garbage),
                lambda: ops.image.open(path="//nowhere.png"),
                lambda: ops.image.unpack(method="WRITE_LOCAL"),
                lambda: ops.image.unpack(method="USE_LOCAL"),
                lambda: ops.image.unpack(method="WRITE_ORIGINAL"),
                lambda: ops.image.unpack(method="USE_ORIGINAL"),
                ops.ed.undo, ops.ed.redo]
        table.append(("ops on %s" % name, run_ops(make, base)))
        for fmt in formats:
            for where in ("plain", "locked", "nowhere"):
                path = {"plain": os.path.join(folder, "out_%s" % fmt.replace(" ", "_")),
                        "locked": os.path.join(locked, "out"),
                        "nowhere": os.path.join(garbage, "out")}[where]
                table.append(("save_as %s %s %s" % (name, fmt, where),
                              run_ops(make, [lambda fmt=fmt, path=path: ops.image.save_as(
                                  file_type=fmt, path=path)])))

    def rendered(invoke, composite):
        def make():
            scene = qpy.context.scene
            scene.render.resolution_percentage = 10
            scene.use_nodes = composite
            if invoke:
                ops.render.render('INVOKE_DEFAULT')  # the ops below run while it renders
            else:
                ops.render.render()
            found = [i for i in data.images if i.type in ("RENDER_RESULT", "COMPOSITING")]
            return found[-1] if found else None
        return make
    for invoke in (False, True):
        for composite in (False, True):
            table.append(("ops on render result %s%s" % (
                "in progress" if invoke else "done", " composited" if composite else ""),
                run_ops(rendered(invoke, composite), base)))  # the operators each image got

    def packed(name, blocker):
        def make():
            ops.image.new(name=name, width=4, height=4)
            image = space().image
            ops.image.pack(as_png=True)
            textures = os.path.join(folder, "textures")
            if blocker == "file" and not os.path.isdir(textures):
                open(textures, "wb").close()  # no folder can be made there
            elif blocker == "clash":
                if os.path.isfile(textures):
                    os.remove(textures)
                os.makedirs(textures, exist_ok=True)
                with open(os.path.join(textures, name), "wb") as f:
                    f.write(b"someone else's file")
            return image
        return make
    for blocker in ("file", "clash"):
        for method in ("USE_LOCAL", "WRITE_LOCAL", "USE_ORIGINAL", "WRITE_ORIGINAL"):
            table.append(("unpack %s %s" % (blocker, method),
                          run_ops(packed("Packed" + blocker, blocker),
                                  [lambda method=method: ops.image.unpack(method=method),
                                   ops.image.reload, ops.ed.undo, ops.ed.redo])))
    for name, make in images[:5]:
        for tool in ["DRAW", "SOFTEN", "SMEAR", "CLONE"]:
            for blend in ['MIX', 'ERASE_ALPHA', 'ADD_ALPHA', 'MUL']:
                for size in (0, 1, 200):
                    def paint(tool=tool, blend=blend, size=size, at={}):
                        space().image_painting = True
                        b = data.brushes.new("CaseBrush")
                        qpy.context.tool_settings.image_paint.brush = b
                        b.imagepaint_tool, b.blend, b.size = tool, blend, size
                        r = qpy.context.region
                        ev = at["event"]
                        left = ev.mouse_x - ev.mouse_region_x
                        bottom = ev.mouse_y - ev.mouse_region_y
                        pts = [(left + r.width * k / 20.0, bottom + r.height * k / 20.0)
                               for k in range(-5, 26)]
                        return ops.paint.image_paint(stroke=[
                            {"location": (0, 0, 0), "mouse": p, "pressure": 1.0,
                             "flip": False, "time": 0.0} for p in pts])

                    def with_event(make=make, paint=paint):
                        def run(context, event):
                            paint.__defaults__[3]["event"] = event
                            return run_ops(make, [paint, ops.ed.undo, ops.ed.redo,
                                                  ops.ed.undo])(context, event)
                        return run
                    table.append(("paint %s %s %s %d" % (name, tool, blend, size), with_event()))
    return table


# ---- the driver ----

def drive():
    import subprocess
    import time
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from program_in_window import (X, backtrace, first_finding, fresh_document, program_env,
                                   start_document_and_suppressions, start_program,
                                   start_server, wait_until_ready)
    quorvix, outdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    editors = sys.argv[3].split(",") if len(sys.argv) > 3 and sys.argv[3] else \
        ["VIEW_3D", "IMAGE_EDITOR"]
    prefix = sys.argv[4] if len(sys.argv) > 4 else ""
    os.makedirs(outdir, exist_ok=True)
    start_document_and_suppressions(quorvix, outdir)
    findings = []
    for editor in editors:
        folder = os.path.join(outdir, editor)
        os.makedirs(folder, exist_ok=True)
        log = open(os.path.join(folder, "xvfb.log"), "wb")
        server, display = start_server(log)
        x = X(display)
        start, run = 0, 0
        while True:
            run += 1
            progress = os.path.join(folder, "progress.txt")
            if os.path.exists(progress):
                os.remove(progress)
            out_name = os.path.join(folder, "out_%d.txt" % run)
            out = open(out_name, "wb")
            program = start_program(quorvix, fresh_document(outdir, folder),
                                    os.path.abspath(__file__),
                                    (editor, str(start), folder, prefix), folder,
                                    program_env(folder, display, outdir), out)

            def said():
                return open(progress).read().split("\n") if os.path.exists(progress) else []

            wait_until_ready(x, program, lambda: "ready" in said(), 180)

            def press(key):
                """key with Ctrl+Alt+Shift held, the pointer over the area's middle."""
                x.move(640, 500)
                x.flush()
                time.sleep(0.3)
                x.press_held(key)

            def drag(path, dx, dy):
                """From the region's middle, (dx, dy) from the key's pointer (X's y is down),
                where the case's mesh is: the press must land on it, since the moves after it
                may reach the program as a few merged events."""
                x0, y0 = 640 + dx, 500 - dy
                points = {"one": [(x0, y0)],
                          "leaving": [(x0 + 40 * i, y0 + 30 * i) for i in range(-20, 20)],
                          "thousands": [(x0 - 100 + (i + 100) % 200, y0 + (i // 200))
                                        for i in range(2000)]
                          }.get(path, [(x0 + 5 * i, y0 + i) for i in range(21)])
                x.move(*points[0])
                x.button(1, True)
                for p in points:
                    x.move(*p)
                    x.flush()
                x.button(1, False)
                x.sync(program.pid, 60)

            press(RUN_KEY)
            dragged = 0
            size, quiet = -1, time.time()
            while program.poll() is None:
                time.sleep(0.2)
                lines = said()
                drags = [l for l in lines if l.startswith("done ") and " DRAG " in l]
                if len(drags) > dragged:
                    dragged = len(drags)
                    path, dx, dy = drags[-1].split()[-3:]
                    drag(path, int(dx), int(dy))
                    press(RUN_KEY)
                if len(lines) != size:
                    size, quiet = len(lines), time.time()
                if "end" in lines or any(l.startswith("wrong place") for l in lines):
                    break
                if time.time() - quiet > 120:
                    trace = backtrace(program.pid, "bt 30")
                    findings.append("%s hang in %s\n%s" % (editor, lines[-2:], trace[-4000:]))
                    program.kill()
                    break
            lines = said()
            cases = [l for l in lines if l.startswith("case ")]
            if program.poll() is None and "end" in lines:
                press(QUIT_KEY)
                try:
                    program.wait(120)
                except subprocess.TimeoutExpired:
                    program.kill()
            program.wait()
            out.close()
            text = open(out_name, errors="replace").read()
            with open(os.path.join(folder, "results.tsv"), "a") as f:
                f.write("\n".join(l for l in lines if l.startswith(("case", "done"))) + "\n")
            findings += ["%s wrong result: %s" % (editor, l) for l in lines
                         if l.startswith("done ") and "WRONG" in l]
            found = first_finding(text)
            if found:
                marker, at = found
                findings.append("%s run %d (last %s): %s\n%s" % (
                    editor, run, cases[-1:] if cases else "-", marker,
                    text[max(0, at - 300):at + 5000]))
            if "end" in lines or not cases or any(l.startswith("wrong place") for l in lines):
                if program.returncode not in (0, None) and "end" not in lines:
                    findings.append("%s run %d: status %s, %s\n%s" % (
                        editor, run, program.returncode, lines[-3:], text[-3000:]))
                break
            if program.returncode != 0:
                findings.append("%s run %d: status %s in %s\n%s" % (
                    editor, run, program.returncode, cases[-1], text[-3000:]))
            start = int(cases[-1].split()[1]) + 1
        server.kill()
        server.wait()
    with open(os.path.join(outdir, "findings.txt"), "w") as f:
        f.write("\n----\n".join(findings) + "\n")
    print("%d findings, see %s" % (len(findings), os.path.join(outdir, "findings.txt")))


if "--" in sys.argv:
    in_program()
elif __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    drive()
