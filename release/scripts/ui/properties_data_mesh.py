"""The properties editor's data tab for a mesh: the mesh block, normals, texture space
settings, vertex groups, shape keys, UV textures and vertex colours."""

from properties_panels import PropertiesPanel


class MeshButtonsPanel(PropertiesPanel):
    qv_context = "data"

    def poll(self, context):
        return context.mesh is not None


class DATA_PT_context_mesh(MeshButtonsPanel):
    qv_idname = "DATA_PT_context_mesh"
    qv_label = ""
    qv_show_header = False

    def draw(self, context):
        if context.object is not None:
            self.layout.template_ID(context.object, "data")


class DATA_PT_normals(MeshButtonsPanel):
    qv_idname = "DATA_PT_normals"
    qv_label = "Normals"

    def draw(self, context):
        layout = self.layout
        mesh = context.mesh
        split = layout.split()
        col = split.column()
        col.prop(mesh, "autosmooth")
        sub = col.column()
        sub.active = mesh.autosmooth
        sub.prop(mesh, "autosmooth_angle", text="Angle")
        col = split.column()
        col.prop(mesh, "vertex_normal_flip")
        col.prop(mesh, "double_sided")


class DATA_PT_settings(MeshButtonsPanel):
    qv_idname = "DATA_PT_settings"
    qv_label = "Settings"
    qv_default_closed = True

    def draw(self, context):
        layout = self.layout
        mesh = context.mesh
        layout.prop(mesh, "texture_mesh")
        layout.prop(mesh, "auto_texspace")
        row = layout.row()
        row.column().prop(mesh, "texspace_loc", text="Location")
        row.column().prop(mesh, "texspace_size", text="Size")


class DATA_PT_vertex_groups(PropertiesPanel):
    qv_idname = "DATA_PT_vertex_groups"
    qv_label = "Vertex Groups"
    qv_context = "data"

    def poll(self, context):
        ob = context.object
        return ob is not None and ob.type in ('MESH', 'LATTICE')

    def draw(self, context):
        layout = self.layout
        ob = context.object
        row = layout.row()
        row.template_list(ob, "vertex_groups", ob, "active_vertex_group_index", rows=2)
        col = row.column(align=True)
        col.operator("object.vertex_group_add", icon='ZOOMIN', text="")
        col.operator("object.vertex_group_remove", icon='ZOOMOUT', text="")
        col.operator("object.vertex_group_copy", icon='BLANK1', text="")
        if ob.data.users > 1:
            col.operator("object.vertex_group_copy_to_linked", icon='LINK_AREA', text="")
        group = ob.active_vertex_group
        if group is not None:
            layout.prop(group, "name")
        if group is not None and ob.mode == 'EDIT':
            row = layout.row()
            sub = row.row(align=True)
            sub.operator("object.vertex_group_assign", text="Assign")
            sub.operator("object.vertex_group_remove_from", text="Remove")
            sub = row.row(align=True)
            sub.operator("object.vertex_group_select", text="Select")
            sub.operator("object.vertex_group_deselect", text="Deselect")
            layout.prop(context.tool_settings, "vertex_group_weight", text="Weight")


class DATA_PT_shape_keys(PropertiesPanel):
    qv_idname = "DATA_PT_shape_keys"
    qv_label = "Shape Keys"
    qv_context = "data"

    def poll(self, context):
        ob = context.object
        return ob is not None and ob.type in ('MESH', 'LATTICE', 'CURVE', 'SURFACE')

    def draw(self, context):
        layout = self.layout
        ob = context.object
        key = ob.data.shape_keys
        row = layout.row()
        if key is not None:
            row.template_list(key, "keys", ob, "active_shape_key_index", rows=2)
        col = row.column(align=True)
        col.operator("object.shape_key_add", icon='ZOOMIN', text="").from_mix = False
        col.operator("object.shape_key_remove", icon='ZOOMOUT', text="")
        shape = ob.active_shape_key
        if key is None or shape is None:
            return
        row = layout.row()
        row.prop(ob, "shape_key_lock", text="")
        row.prop(shape, "name")
        if key.relative:
            if ob.active_shape_key_index != 0:
                row = layout.row()
                row.prop(shape, "value", slider=True)
                split = layout.split()
                col = split.column(align=True)
                col.label(text="Range:")
                col.prop(shape, "slider_min", text="Min")
                col.prop(shape, "slider_max", text="Max")
                col = split.column(align=True)
                col.label(text="Blend:")
                col.prop_object(shape, "vertex_group", ob, "vertex_groups", text="")
                col.prop_object(shape, "relative_key", key, "keys", text="")
        else:
            layout.prop(shape, "interpolation")
            layout.prop(key, "slurph")
        layout.prop(key, "relative")


def draw_layers(layout, mesh, kind):
    """The mesh's layers of a kind ("uv_texture", "vertex_color"): the list with its add and
    remove buttons, and the active layer's name."""
    row = layout.row()
    row.template_list(mesh, kind + "s", mesh, "active_%s_index" % kind, rows=2)
    col = row.column(align=True)
    col.operator("mesh.%s_add" % kind, icon='ZOOMIN', text="")
    col.operator("mesh.%s_remove" % kind, icon='ZOOMOUT', text="")
    layer = getattr(mesh, "active_" + kind)
    if layer is not None:
        layout.prop(layer, "name")


class DATA_PT_uv_texture(MeshButtonsPanel):
    qv_idname = "DATA_PT_uv_texture"
    qv_label = "UV Texture"

    def draw(self, context):
        draw_layers(self.layout, context.mesh, "uv_texture")


class DATA_PT_vertex_colors(MeshButtonsPanel):
    qv_idname = "DATA_PT_vertex_colors"
    qv_label = "Vertex Colors"

    def draw(self, context):
        draw_layers(self.layout, context.mesh, "vertex_color")


classes = [
    DATA_PT_context_mesh,
    DATA_PT_normals,
    DATA_PT_settings,
    DATA_PT_vertex_groups,
    DATA_PT_shape_keys,
    DATA_PT_uv_texture,
    DATA_PT_vertex_colors,
]
