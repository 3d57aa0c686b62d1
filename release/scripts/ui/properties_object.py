"""The properties editor's object tab: the object's name, transform, relations, groups,
display, duplication and animation settings."""

import qpy
from properties_panels import PropertiesPanel, draw_transform, draw_transform_locks


class ObjectButtonsPanel(PropertiesPanel):
    qv_context = "object"

    def poll(self, context):
        return context.object is not None


class OBJECT_PT_context_object(ObjectButtonsPanel):
    qv_idname = "OBJECT_PT_context_object"
    qv_label = ""
    qv_show_header = False

    def draw(self, context):
        row = self.layout.row()
        row.label(text="", icon='OBJECT_DATA')
        row.prop(context.object, "name", text="")


class OBJECT_PT_transform(ObjectButtonsPanel):
    qv_idname = "OBJECT_PT_transform"
    qv_label = "Transform"

    def draw(self, context):
        draw_transform(self.layout, context.object)


class OBJECT_PT_delta_transform(ObjectButtonsPanel):
    qv_idname = "OBJECT_PT_delta_transform"
    qv_label = "Delta Transform"
    qv_default_closed = True

    def draw(self, context):
        ob = context.object
        row = self.layout.row()
        row.column().prop(ob, "delta_location")
        if ob.rotation_mode == 'QUATERNION':
            row.column().prop(ob, "delta_rotation_quaternion", text="Rotation")
        else:
            row.column().prop(ob, "delta_rotation_euler", text="Rotation")
        row.column().prop(ob, "delta_scale")


class OBJECT_PT_transform_locks(ObjectButtonsPanel):
    qv_idname = "OBJECT_PT_transform_locks"
    qv_label = "Transform Locks"
    qv_default_closed = True

    def draw(self, context):
        draw_transform_locks(self.layout, context.object)


class OBJECT_PT_relations(ObjectButtonsPanel):
    qv_idname = "OBJECT_PT_relations"
    qv_label = "Relations"

    def draw(self, context):
        layout = self.layout
        ob = context.object
        split = layout.split()
        col = split.column()
        col.prop(ob, "layers")
        col.separator()
        col.prop(ob, "pass_index")
        col = split.column()
        col.label(text="Parent:")
        col.prop(ob, "parent", text="")
        sub = col.column()
        sub.prop(ob, "parent_type", text="Type")
        if ob.parent is not None and ob.parent_type == 'BONE' and ob.parent.type == 'ARMATURE':
            sub.prop_object(ob, "parent_bone", ob.parent.data, "bones", text="")
        sub.active = ob.parent is not None


class OBJECT_PT_groups(ObjectButtonsPanel):
    qv_idname = "OBJECT_PT_groups"
    qv_label = "Groups"

    def draw(self, context):
        layout = self.layout
        ob = context.object
        row = layout.row(align=True)
        row.operator("object.group_add", text="Add to New Group")
        row.operator_menu_enum("object.group_link", "group", text="Add to Group")
        for group in qpy.data.groups:
            if ob.name not in group.objects:
                continue
            col = layout.column(align=True)
            col.set_context_pointer("group", group)
            row = col.box().row()
            row.prop(group, "name", text="")
            row.operator("object.group_remove", text="", icon='X')
            split = col.box().split()
            split.column().prop(group, "layer", text="Dupli")
            split.column().prop(group, "dupli_offset", text="")


class OBJECT_PT_display(ObjectButtonsPanel):
    qv_idname = "OBJECT_PT_display"
    qv_label = "Display"

    def draw(self, context):
        layout = self.layout
        ob = context.object
        split = layout.split()
        col = split.column()
        col.prop(ob, "max_draw_type", text="Type")
        col.prop(ob, "draw_bounds", text="Bounds")
        sub = col.row()
        sub.active = ob.draw_bounds
        sub.prop(ob, "draw_bounds_type", text="")
        col = split.column()
        col.prop(ob, "draw_name", text="Name")
        col.prop(ob, "draw_axis", text="Axis")
        col.prop(ob, "draw_wire", text="Wire")
        col.prop(ob, "draw_texture_space", text="Texture Space")
        col.prop(ob, "x_ray", text="X-Ray")
        col.prop(ob, "draw_transparent", text="Transparency")


class OBJECT_PT_duplication(ObjectButtonsPanel):
    qv_idname = "OBJECT_PT_duplication"
    qv_label = "Duplication"

    def draw(self, context):
        layout = self.layout
        ob = context.object
        layout.prop(ob, "dupli_type", expand=True)
        if ob.dupli_type == 'FRAMES':
            split = layout.split()
            col = split.column(align=True)
            col.prop(ob, "dupli_frames_start", text="Start")
            col.prop(ob, "dupli_frames_end", text="End")
            col = split.column(align=True)
            col.prop(ob, "dupli_frames_on", text="On")
            col.prop(ob, "dupli_frames_off", text="Off")
            layout.prop(ob, "use_dupli_frames_speed", text="Speed")
        elif ob.dupli_type == 'VERTS':
            layout.prop(ob, "use_dupli_verts_rotation", text="Rotation")
        elif ob.dupli_type == 'FACES':
            row = layout.row()
            row.prop(ob, "use_dupli_faces_scale", text="Scale")
            row.prop(ob, "dupli_faces_scale", text="Inherit Scale")
        elif ob.dupli_type == 'GROUP':
            layout.prop(ob, "dupli_group", text="Group")


class OBJECT_PT_animation(ObjectButtonsPanel):
    qv_idname = "OBJECT_PT_animation"
    qv_label = "Animation"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        ob = context.object
        split = layout.split()
        col = split.column()
        col.label(text="Time Offset:")
        col.prop(ob, "time_offset_edit", text="Edit")
        row = col.row()
        row.prop(ob, "time_offset_particle", text="Particle")
        row.active = len(ob.particle_systems) != 0
        row = col.row()
        row.prop(ob, "time_offset_parent", text="Parent")
        row.active = ob.parent is not None
        row = col.row()
        row.prop(ob, "slow_parent")
        row.active = ob.parent is not None
        col.prop(ob, "time_offset", text="Offset")
        col = split.column()
        col.label(text="Track:")
        col.prop(ob, "track_axis", text="Axis")
        col.prop(ob, "up_axis", text="Up Axis")


classes = [
    OBJECT_PT_context_object,
    OBJECT_PT_transform,
    OBJECT_PT_delta_transform,
    OBJECT_PT_transform_locks,
    OBJECT_PT_relations,
    OBJECT_PT_groups,
    OBJECT_PT_display,
    OBJECT_PT_duplication,
    OBJECT_PT_animation,
]
