"""The properties editor's data tab for an armature: the armature block, its skeleton layers
and deformation, display, bone groups and ghosts."""

from properties_panels import PropertiesPanel


class ArmatureButtonsPanel(PropertiesPanel):
    qv_context = "data"

    def poll(self, context):
        return context.armature is not None


class DATA_PT_context_arm(ArmatureButtonsPanel):
    qv_idname = "DATA_PT_context_arm"
    qv_label = ""
    qv_show_header = False

    def draw(self, context):
        if context.object is not None:
            self.layout.template_ID(context.object, "data")


class DATA_PT_skeleton(ArmatureButtonsPanel):
    qv_idname = "DATA_PT_skeleton"
    qv_label = "Skeleton"

    def draw(self, context):
        layout = self.layout
        arm = context.armature
        layout.row().prop(arm, "pose_position", expand=True)
        split = layout.split()
        col = split.column()
        col.label(text="Layers:")
        col.prop(arm, "layer", text="")
        col.label(text="Protected Layers:")
        col.prop(arm, "layer_protection", text="")
        col = split.column()
        col.label(text="Deform:")
        col.prop(arm, "deform_vertexgroups", text="Vertex Groups")
        col.prop(arm, "deform_envelope", text="Envelopes")
        col.prop(arm, "deform_quaternion", text="Quaternion")
        col.prop(arm, "deform_bbone_rest", text="B-Bones Rest")
        col.prop(arm, "delay_deform")


class DATA_PT_display(ArmatureButtonsPanel):
    qv_idname = "DATA_PT_display"
    qv_label = "Display"

    def draw(self, context):
        layout = self.layout
        arm = context.armature
        layout.row().prop(arm, "drawtype", expand=True)
        split = layout.split()
        col = split.column()
        col.prop(arm, "draw_names", text="Names")
        col.prop(arm, "draw_axes", text="Axes")
        col.prop(arm, "draw_custom_bone_shapes", text="Shapes")
        col = split.column()
        col.prop(arm, "draw_group_colors", text="Colors")
        col.prop(arm, "x_axis_mirror")
        col.prop(arm, "auto_ik")


class DATA_PT_bone_groups(ArmatureButtonsPanel):
    qv_idname = "DATA_PT_bone_groups"
    qv_label = "Bone Groups"

    def poll(self, context):
        ob = context.object
        return context.armature is not None and ob is not None and ob.pose is not None

    def draw(self, context):
        layout = self.layout
        ob = context.object
        pose = ob.pose
        row = layout.row()
        row.template_list(pose, "bone_groups", pose, "active_bone_group_index", rows=2)
        col = row.column(align=True)
        col.active = ob.proxy is None
        col.operator("pose.group_add", icon='ZOOMIN', text="")
        col.operator("pose.group_remove", icon='ZOOMOUT', text="")
        group = pose.active_bone_group
        if group is None:
            return
        col = layout.column()
        col.active = ob.proxy is None
        col.prop(group, "name")
        split = layout.split()
        split.active = ob.proxy is None
        split.prop(group, "color_set")
        row = layout.row(align=True)
        row.active = ob.proxy is None
        row.operator("pose.group_assign", text="Assign")
        row.operator("pose.group_unassign", text="Remove")


class DATA_PT_ghost(ArmatureButtonsPanel):
    qv_idname = "DATA_PT_ghost"
    qv_label = "Ghost"

    def draw(self, context):
        layout = self.layout
        arm = context.armature
        layout.row().prop(arm, "ghost_type", expand=True)
        split = layout.split()
        col = split.column()
        sub = col.column(align=True)
        if arm.ghost_type == 'RANGE':
            sub.prop(arm, "ghost_frame_start", text="Start")
            sub.prop(arm, "ghost_frame_end", text="End")
            sub.prop(arm, "ghost_size", text="Step")
        elif arm.ghost_type == 'CURRENT_FRAME':
            sub.prop(arm, "ghost_step", text="Range")
            sub.prop(arm, "ghost_size", text="Step")
        col = split.column()
        col.label(text="Display:")
        col.prop(arm, "ghost_only_selected", text="Selected Only")


classes = [
    DATA_PT_context_arm,
    DATA_PT_skeleton,
    DATA_PT_display,
    DATA_PT_bone_groups,
    DATA_PT_ghost,
]
