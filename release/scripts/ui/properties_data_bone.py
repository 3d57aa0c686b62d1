"""The properties editor's bone tab: the active bone's name, transform (of the edit bone in
edit mode, of the pose channel otherwise), locks, relations, display, deformation and inverse
kinematics."""

from properties_panels import PropertiesPanel, draw_transform, draw_transform_locks


class BoneButtonsPanel(PropertiesPanel):
    qv_context = "bone"

    def poll(self, context):
        return context.edit_bone is not None or context.bone is not None


def active_bone(context):
    return context.edit_bone if context.edit_bone is not None else context.bone


class BONE_PT_context_bone(BoneButtonsPanel):
    qv_idname = "BONE_PT_context_bone"
    qv_label = ""
    qv_show_header = False

    def draw(self, context):
        row = self.layout.row()
        row.label(text="", icon='BONE_DATA')
        row.prop(active_bone(context), "name", text="")


class BONE_PT_transform(BoneButtonsPanel):
    qv_idname = "BONE_PT_transform"
    qv_label = "Transform"

    def draw(self, context):
        layout = self.layout
        if context.edit_bone is not None:
            bone = context.edit_bone
            row = layout.row()
            row.column().prop(bone, "head")
            row.column().prop(bone, "tail")
            col = row.column()
            col.prop(bone, "roll")
            col.prop(bone, "locked")
            return
        if context.pose_bone is not None:
            draw_transform(layout, context.pose_bone)


class BONE_PT_transform_locks(BoneButtonsPanel):
    qv_idname = "BONE_PT_transform_locks"
    qv_label = "Transform Locks"
    qv_default_closed = True

    def poll(self, context):
        return context.pose_bone is not None and context.edit_bone is None

    def draw(self, context):
        draw_transform_locks(self.layout, context.pose_bone)


class BONE_PT_relations(BoneButtonsPanel):
    qv_idname = "BONE_PT_relations"
    qv_label = "Relations"

    def draw(self, context):
        layout = self.layout
        bone = active_bone(context)
        split = layout.split()
        col = split.column()
        col.label(text="Layers:")
        col.prop(bone, "layer", text="")
        pchan = context.pose_bone
        if pchan is not None and context.edit_bone is None and context.object is not None:
            col.label(text="Bone Group:")
            col.prop_object(pchan, "bone_group", context.object.pose, "bone_groups", text="")
        col = split.column()
        col.label(text="Parent:")
        if context.edit_bone is not None and context.armature is not None:
            col.prop_object(bone, "parent", context.armature, "edit_bones", text="")
        else:
            col.prop(bone, "parent", text="")
        sub = col.column()
        sub.active = bone.parent is not None
        sub.prop(bone, "connected")
        sub.prop(bone, "hinge", text="Inherit Rotation")
        sub.prop(bone, "inherit_scale", text="Inherit Scale")
        sub.prop(bone, "local_location", text="Local Location")
        sub.prop(bone, "cyclic_offset")


class BONE_PT_display(BoneButtonsPanel):
    qv_idname = "BONE_PT_display"
    qv_label = "Display"

    def draw(self, context):
        layout = self.layout
        bone = active_bone(context)
        split = layout.split()
        col = split.column()
        col.prop(bone, "draw_wire", text="Wireframe")
        col.prop(bone, "hidden", text="Hide")
        pchan = context.pose_bone
        if pchan is not None and context.edit_bone is None:
            col = split.column()
            col.label(text="Custom Shape:")
            col.prop(pchan, "custom_shape", text="")


class BONE_PT_deform(BoneButtonsPanel):
    qv_idname = "BONE_PT_deform"
    qv_label = "Deform"
    qv_default_closed = True

    def draw_header(self, context):
        self.layout.prop(active_bone(context), "deform", text="")

    def draw(self, context):
        layout = self.layout
        bone = active_bone(context)
        layout.active = bone.deform
        split = layout.split()
        col = split.column()
        col.label(text="Envelope:")
        sub = col.column(align=True)
        sub.prop(bone, "envelope_distance", text="Distance")
        sub.prop(bone, "envelope_weight", text="Weight")
        col.prop(bone, "multiply_vertexgroup_with_envelope", text="Multiply")
        sub = col.column(align=True)
        sub.label(text="Radius:")
        sub.prop(bone, "head_radius", text="Head")
        sub.prop(bone, "tail_radius", text="Tail")
        col = split.column()
        col.label(text="Curved Bones:")
        sub = col.column(align=True)
        sub.prop(bone, "bbone_segments", text="Segments")
        sub.prop(bone, "bbone_in", text="Ease In")
        sub.prop(bone, "bbone_out", text="Ease Out")


class BONE_PT_inverse_kinematics(BoneButtonsPanel):
    qv_idname = "BONE_PT_inverse_kinematics"
    qv_label = "Inverse Kinematics"
    qv_default_closed = True

    def poll(self, context):
        return context.pose_bone is not None and context.edit_bone is None

    def draw(self, context):
        layout = self.layout
        pchan = context.pose_bone
        layout.prop(pchan, "ik_stretch", text="Stretch", slider=True)
        for axis in "xyz":
            split = layout.split(percentage=0.25)
            split.prop(pchan, "ik_dof_" + axis, text=axis.upper())
            sub = split.column()
            sub.active = getattr(pchan, "ik_dof_" + axis)
            sub.prop(pchan, "ik_stiffness_" + axis, text="Stiffness", slider=True)
            row = sub.row()
            row.prop(pchan, "ik_limit_" + axis, text="Limit")
            sub = row.row(align=True)
            sub.active = getattr(pchan, "ik_limit_" + axis)
            sub.prop(pchan, "ik_min_" + axis, text="")
            sub.prop(pchan, "ik_max_" + axis, text="")
        split = layout.split()
        col = split.column()
        col.prop(pchan, "ik_lin_control", text="Control Stretch")
        sub = col.column()
        sub.active = pchan.ik_lin_control
        sub.prop(pchan, "ik_lin_weight", text="Weight", slider=True)
        col = split.column()
        col.prop(pchan, "ik_rot_control", text="Control Rotation")
        sub = col.column()
        sub.active = pchan.ik_rot_control
        sub.prop(pchan, "ik_rot_weight", text="Weight", slider=True)


classes = [
    BONE_PT_context_bone,
    BONE_PT_transform,
    BONE_PT_transform_locks,
    BONE_PT_relations,
    BONE_PT_display,
    BONE_PT_deform,
    BONE_PT_inverse_kinematics,
]
