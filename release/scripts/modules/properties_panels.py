"""What the properties editor's panel scripts share: the editor's region, the per-tab base
classes, and the drawing of a struct's own settings (a modifier's, a constraint's, a texture's)
from its data-access definition, so that every field drawn is one the struct has."""

import qpy

# Settings every modifier or constraint has: the stack templates draw them already.
_drawn_by_template = {"rna_type", "name", "type", "expanded", "realtime", "render", "editmode",
                      "on_cage", "active", "disabled", "influence", "lin_error", "rot_error",
                      "owner_space", "target_space", "proxy_local"}


class PropertiesPanel(qpy.types.Panel):
    """A panel of the properties editor's main region for the tab qv_context names."""
    qv_space_type = 'PROPERTIES'
    qv_region_type = 'WINDOW'


def _is_id(struct):
    while struct is not None:
        if struct.identifier == "ID":
            return True
        struct = struct.base
    return False


def own_settings(data, base):
    """The identifiers of data's settings that its base struct type does not have, in definition
    order: the fields that make one kind of modifier, constraint or texture what it is."""
    base_names = {p.identifier for p in getattr(qpy.types, base).qv_rna.properties}
    names = []
    for prop in data.rna_type.properties:
        name = prop.identifier
        if name in base_names or name in _drawn_by_template:
            continue
        # Collections and nested structs have no single field; ID pointers are search fields.
        if prop.type == 'COLLECTION':
            continue
        if prop.type == 'POINTER' and not _is_id(prop.fixed_type):
            continue
        if prop.subtype == 'MATRIX':
            continue
        names.append(name)
    return names


def draw_own_settings(layout, data, base, columns=2):
    """Draws data's own settings (see own_settings) in a column flow."""
    names = own_settings(data, base)
    if not names:
        return
    flow = layout.column_flow(columns=columns)
    for name in names:
        flow.prop(data, name)


def draw_transform(layout, data):
    """Location, the rotation its rotation mode uses, scale and the mode: an object's or a pose
    bone's, which name them alike."""
    row = layout.row()
    row.column().prop(data, "location")
    if data.rotation_mode == 'QUATERNION':
        row.column().prop(data, "rotation_quaternion", text="Rotation")
    elif data.rotation_mode == 'AXIS_ANGLE':
        row.column().prop(data, "rotation_axis_angle", text="Rotation")
    else:
        row.column().prop(data, "rotation_euler", text="Rotation")
    row.column().prop(data, "scale")
    layout.prop(data, "rotation_mode")


def draw_transform_locks(layout, data):
    """The locks of draw_transform's channels; the W lock only for four-component rotations."""
    row = layout.row()
    row.column().prop(data, "lock_location", text="Location")
    col = row.column()
    if data.rotation_mode in ('QUATERNION', 'AXIS_ANGLE'):
        col.prop(data, "lock_rotations_4d", text="Lock Rotation")
        if data.lock_rotations_4d:
            col.prop(data, "lock_rotation_w", text="W")
    col.prop(data, "lock_rotation", text="Rotation")
    row.column().prop(data, "lock_scale", text="Scale")
