"""The built-in keying sets: the transform channels of the selected objects, or of the selected
bones in pose mode, keyed together under one name (the 3D view's Insert Keyframe menu, automatic
keying and the pose tools look them up by name)."""

import qpy

KeyingSetInfo = qpy.types.KeyingSetInfo


def _selected_data(context):
    """The pose bones of an armature in pose mode, else the selected objects."""
    obj = context.active_object
    if obj is not None and obj.mode == 'POSE':
        return list(getattr(context, "selected_pose_bones", None) or [])
    return list(context.selected_objects or [])


def _poll(context):
    return bool(_selected_data(context))


def _iterator(ksi, context, ks):
    for data in _selected_data(context):
        ksi.generate(context, ks, data)


def _owner_and_prefix(data):
    """The data block to key and the path prefix of data's channels in it."""
    if isinstance(data, qpy.types.PoseBone):
        return data.id_data, data.path_from_id() + "."
    return data, ""


def _add(ks, data, names):
    owner, prefix = _owner_and_prefix(data)
    for name in names:
        if name == "rotation":
            mode = getattr(data, "rotation_mode", 'XYZ')
            name = {"QUATERNION": "rotation_quaternion",
                    "AXIS_ANGLE": "rotation_axis_angle"}.get(mode, "rotation_euler")
        ks.paths.add(owner, prefix + name, index=-1)


def _kind(idname, label, names):
    def generate(self, context, ks, data):
        _add(ks, data, names)

    return type(idname, (KeyingSetInfo,), {
        "qv_idname": idname,
        "qv_label": label,
        "poll": lambda self, context: _poll(context),
        "iterator": lambda self, context, ks: _iterator(self, context, ks),
        "generate": generate,
    })


classes = [
    _kind("BUILTIN_KSI_Location", "Location", ("location",)),
    _kind("BUILTIN_KSI_Rotation", "Rotation", ("rotation",)),
    _kind("BUILTIN_KSI_Scaling", "Scaling", ("scale",)),
    _kind("BUILTIN_KSI_LocRot", "LocRot", ("location", "rotation")),
    _kind("BUILTIN_KSI_LocScale", "LocScale", ("location", "scale")),
    _kind("BUILTIN_KSI_LocRotScale", "LocRotScale", ("location", "rotation", "scale")),
    _kind("BUILTIN_KSI_RotScale", "RotScale", ("rotation", "scale")),
]
