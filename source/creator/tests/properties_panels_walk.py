# Draws every panel of the properties editor's tabs for each kind of object of a real document,
# through a layout that checks each call against the interface's own definition: the method and
# its keywords exist, every property named exists on its data, every operator and menu is
# registered; and each panel must draw in some context (its poll passing). Each problem is
# written as one line "<panel>: <problem>" to the output file; then "walked <tabs> <panels>".
import traceback

import qpy
from qpy import utils

problems = []
drawn = set()

layout_functions = {f.identifier: {p.identifier for p in f.parameters}
                    for f in qpy.types.UILayout.qv_rna.functions}
layout_settings = {p.identifier for p in qpy.types.UILayout.qv_rna.properties}
registered = set(dir(qpy.types))

# Parameters naming a property of the data parameter before them.
property_pairs = {
    "property": "data", "active_property": "active_data",
    "used_layers_property": "used_layers_data", "search_property": "search_data",
}


def has_property(data, name):
    return name in {p.identifier for p in data.rna_type.properties}


class OperatorProperties:
    def __init__(self, report, idname):
        object.__setattr__(self, "_report", report)
        object.__setattr__(self, "_idname", idname)

    def __setattr__(self, name, value):
        pass


class CheckLayout:
    def __init__(self, report):
        object.__setattr__(self, "_report", report)

    def __setattr__(self, name, value):
        if name not in layout_settings:
            self._report("layout has no setting %r" % name)

    def __getattr__(self, name):
        if name in layout_settings:
            return 0
        if name not in layout_functions:
            self._report("layout has no method %r" % name)
            return lambda *a, **k: CheckLayout(self._report)
        return lambda *args, **kw: self._call(name, args, kw)

    def _call(self, name, args, kw):
        params = [p.identifier for p in qpy.types.UILayout.qv_rna.functions[name].parameters]
        inputs = [p for p in params if p not in ("layout", "properties", "string")]
        if len(args) > len(inputs):
            self._report("%s takes %d positional values, got %d" % (name, len(inputs), len(args)))
        values = dict(zip(inputs, args))
        for key, value in kw.items():
            if key not in layout_functions[name]:
                self._report("%s has no keyword %r" % (name, key))
            values[key] = value
        for prop, owner in property_pairs.items():
            # An operator's property is the operator's, not data's.
            if prop in values and not name.startswith("operator"):
                data = values.get(owner)
                if data is None:
                    self._report("%s(%r) on no data" % (name, values[prop]))
                elif not has_property(data, values[prop]):
                    self._report("%s: %s has no property %r" % (
                        name, data.rna_type.identifier, values[prop]))
        if name == "prop_object" and "search_property" in values and values.get("search_data"):
            search = values["search_data"].rna_type.properties[values["search_property"]]
            if search.type != 'COLLECTION':
                self._report("prop_object: %r is no collection" % values["search_property"])
        if name in ("template_modifier", "template_constraint") and values.get("data") is None:
            self._report("%s on no data" % name)
        for key in ("operator", "new", "open", "unlink"):
            op = values.get(key)
            if op and name != "template_reports_banner":
                module, _, op_name = op.partition(".")
                if "%s_OT_%s" % (module.upper(), op_name) not in registered:
                    self._report("%s: no operator %r" % (name, op))
        if name == "menu" and values.get("menu") not in registered:
            self._report("menu: no menu %r" % values.get("menu"))
        if name == "operator":
            return OperatorProperties(self._report, values.get("operator"))
        return CheckLayout(self._report)


class Context:
    """The members the properties editor gives its panels, over the program's own context."""

    def __init__(self, **members):
        self.__dict__.update(members)

    def __getattr__(self, name):
        if name in buttons_members:
            return None
        return getattr(qpy.context, name)


buttons_members = ("world", "object", "mesh", "armature", "lattice", "curve", "meta_ball",
                   "lamp", "camera", "material", "material_slot", "texture", "texture_slot",
                   "bone", "edit_bone", "pose_bone", "particle_system",
                   "particle_system_editable", "cloth", "soft_body", "fluid", "smoke",
                   "collision", "brush")

data_member = {"MESH": "mesh", "CURVE": "curve", "SURFACE": "curve", "TEXT": "curve",
               "META": "meta_ball", "LAMP": "lamp", "CAMERA": "camera",
               "ARMATURE": "armature", "LATTICE": "lattice"}
physics_member = {"CLOTH": "cloth", "SOFT_BODY": "soft_body", "FLUID_SIMULATION": "fluid",
                  "SMOKE": "smoke", "COLLISION": "collision"}


def contexts_of(ob):
    """The members of each tab for the object, as the editor's context path gives them."""
    scene = qpy.context.scene
    base = {"world": scene.world}
    yield "render", Context(**base)
    yield "scene", Context(**base)
    yield "world", Context(**base)
    if ob is None:
        return
    base = dict(base, object=ob)
    yield "object", Context(**base)
    yield "constraint", Context(**base)
    yield "modifier", Context(**base)
    data = dict(base)
    if ob.type in data_member:
        data[data_member[ob.type]] = ob.data
    yield "data", Context(**data)
    physics = dict(base)
    for md in ob.modifiers:
        if md.type in physics_member:
            physics[physics_member[md.type]] = md
    yield "physics", Context(**physics)
    if ob.type == 'ARMATURE' and ob.data.bones:
        bone = ob.data.bones[0]
        pose_bone = ob.pose.bones[0] if ob.pose else None
        yield "bone", Context(bone=bone, pose_bone=pose_bone, **base)
        yield "bone_constraint", Context(bone=bone, pose_bone=pose_bone, **base)
    if len(ob.material_slots):
        slot = ob.material_slots[ob.active_material_index]
        material = slot.material
        yield "material", Context(material=material, material_slot=slot, **base)
        if material is not None:
            for tslot in material.texture_slots:
                if tslot is not None and tslot.texture is not None:
                    yield "texture", Context(material=material, texture=tslot.texture,
                                             texture_slot=tslot, **base)
    if ob.type == 'LAMP':
        for tslot in ob.data.texture_slots:
            if tslot is not None and tslot.texture is not None:
                yield "texture", Context(lamp=ob.data, texture=tslot.texture,
                                         texture_slot=tslot, **base)
    for psys in ob.particle_systems:
        yield "particle", Context(particle_system=psys, particle_system_editable=psys, **base)


def panels():
    found = []
    for module, classes in utils._loaded.values():
        for cls in classes:
            if getattr(cls, "qv_space_type", "") == 'PROPERTIES' and hasattr(cls, "draw"):
                found.append(cls)
    return found


class Drawn:
    def __init__(self, layout):
        self.layout = layout


def walk(label, tab, context):
    for cls in panels():
        if getattr(cls, "qv_context", "") != tab:
            continue
        name = "%s [%s]" % (cls.__name__, label)
        report = lambda text, name=name: problems.append("%s: %s" % (name, text))
        try:
            if hasattr(cls, "poll") and not cls.poll(Drawn(CheckLayout(report)), context):
                continue
            if hasattr(cls, "draw_header"):
                cls.draw_header(Drawn(CheckLayout(report)), context)
            cls.draw(Drawn(CheckLayout(report)), context)
        except Exception:
            report(traceback.format_exc().strip().replace("\n", " | "))
        drawn.add(cls.__name__)


def set_active(ob):
    for o in qpy.context.scene.objects:
        o.selected = o == ob
    qpy.context.scene.objects.active = ob


def build_document():
    """Adds one object of each kind, with modifiers, constraints, physics, a particle system
    and textures, to the start-up document."""
    ops = qpy.ops
    cube = qpy.data.objects["Cube"]
    set_active(cube)
    for kind in ('SUBSURF', 'ARRAY', 'MIRROR', 'CLOTH', 'COLLISION', 'PARTICLE_SYSTEM'):
        ops.object.modifier_add(type=kind)
    for kind in ('COPY_LOCATION', 'TRACK_TO', 'LIMIT_ROTATION'):
        ops.object.constraint_add(type=kind)
    material = cube.active_material
    for kind in ('CLOUDS', 'IMAGE', 'WOOD', 'BLEND'):
        texture = qpy.data.textures.new(kind.lower())
        texture.type = kind
        material.add_texture(texture)
    for add, kwargs in ((ops.object.curve_add, {}),
                        (ops.object.text_add, {}),
                        (ops.object.armature_add, {}),
                        (ops.object.add, {"type": 'LATTICE'}),
                        (ops.object.metaball_add, {}),
                        (ops.object.add, {"type": 'EMPTY'}),
                        (ops.mesh.primitive_plane_add, {})):
        add(**kwargs)
    for kind in ('SOFT_BODY', 'SMOKE', 'FLUID_SIMULATION'):
        ops.object.modifier_add(type=kind)



try:
    build_document()
except Exception:
    problems.append("document: " + traceback.format_exc().strip().replace("\n", " | "))

tabs = set()
objects = [None] + list(qpy.context.scene.objects)
for ob in objects:
    label = ob.name if ob is not None else "no object"
    for tab, context in contexts_of(ob):
        tabs.add(tab)
        walk(label, tab, context)
    if ob is not None and ob.type == 'LAMP':
        # Each kind of lamp has its own settings.
        for kind in ('POINT', 'SUN', 'SPOT', 'HEMI', 'AREA'):
            ob.data.type = kind
            lamp = qpy.data.objects[ob.name].data
            walk("%s as %s" % (label, kind), "data", Context(object=ob, lamp=lamp,
                                                             world=qpy.context.scene.world))
            if kind == 'SPOT':
                lamp.falloff_type = 'CUSTOM_CURVE'
                walk("%s as %s with a falloff curve" % (label, kind), "data",
                     Context(object=ob, lamp=lamp, world=qpy.context.scene.world))

# Edit mode: the edit bone's transform, the mesh's vertex group and material slot buttons.
for ob in qpy.context.scene.objects:
    if ob.type not in ('ARMATURE', 'MESH', 'META'):
        continue
    set_active(ob)
    if qpy.ops.object.editmode_toggle() != {'FINISHED'}:
        problems.append("%s: no edit mode" % ob.name)
        continue
    if ob.type == 'ARMATURE' and len(ob.data.edit_bones):
        walk(ob.name + " in edit mode", "bone",
             Context(object=ob, armature=ob.data, edit_bone=ob.data.edit_bones[0]))
    elif ob.type == 'META':
        walk(ob.name + " in edit mode", "data", Context(object=ob, meta_ball=ob.data))
    elif ob.type == 'MESH':
        if not len(ob.vertex_groups):
            ob.add_vertex_group("Group")
        walk(ob.name + " in edit mode", "data", Context(object=ob, mesh=ob.data))
        if len(ob.material_slots):
            walk(ob.name + " in edit mode", "material",
                 Context(object=ob, material=ob.active_material,
                         material_slot=ob.material_slots[ob.active_material_index]))
    qpy.ops.object.editmode_toggle()

cube = qpy.data.objects["Cube"]
material = cube.active_material
for kind in ('HALO', 'WIRE', 'VOLUME', 'SURFACE'):
    material.type = kind
    slot = cube.material_slots[cube.active_material_index]
    walk("Cube as %s material" % kind, "material",
         Context(object=cube, material=material, material_slot=slot))
smoked = [(ob, md) for ob in qpy.context.scene.objects for md in ob.modifiers
          if md.type == 'SMOKE']
if not smoked:
    problems.append("document: no smoke modifier")
for ob, smoke in smoked:
    for kind in ('TYPE_DOMAIN', 'TYPE_FLOW', 'TYPE_COLL'):
        smoke.smoke_type = kind
        walk("%s as smoke %s" % (ob.name, kind), "physics", Context(object=ob, smoke=smoke))

# Every panel drew in some context of the document.
for cls in panels():
    if cls.__name__ not in drawn:
        problems.append("%s: drawn in no context" % cls.__name__)

for line in problems:
    say(line)
say("walked", " ".join(sorted(tabs)), len(drawn))
