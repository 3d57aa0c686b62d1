"""The 3D view's tool shelf in the paint modes and in particle edit: the active brush's settings,
and the particle-edit tool with its brush. Each panel shows in one context mode only."""

import qpy


class View3DToolPanel(qpy.types.Panel):
    qv_space_type = 'VIEW_3D'
    qv_region_type = 'TOOLS'


def draw_brush(layout, paint, tool=None, colour=True, blend="blend", blend_text="Blend"):
    """The brush of the paint settings: its tool, colour, radius, strength and blending; a label
    while the mode has made none yet."""
    brush = paint.brush if paint else None
    if brush is None:
        layout.label(text="No brush")
        return
    col = layout.column()
    if tool:
        col.prop(brush, tool, text="Tool")
    if colour:
        col.prop(brush, "color", text="")
    col.prop(brush, "size", text="Radius", slider=True)
    col.prop(brush, "strength", slider=True)
    col.prop(brush, blend, text=blend_text)


class VIEW3D_PT_sculpt_brush(View3DToolPanel):
    qv_idname = "VIEW3D_PT_sculpt_brush"
    qv_label = "Brush"
    qv_context = "sculpt_mode"

    def draw(self, context):
        # A sculpt brush moves the surface: its direction stands where a colour blend would.
        draw_brush(self.layout, context.tool_settings.sculpt, tool="sculpt_tool", colour=False,
                   blend="direction", blend_text="Direction")


class VIEW3D_PT_vertex_paint_brush(View3DToolPanel):
    qv_idname = "VIEW3D_PT_vertex_paint_brush"
    qv_label = "Brush"
    qv_context = "vertexpaint"

    def draw(self, context):
        draw_brush(self.layout, context.tool_settings.vertex_paint, blend="vertexpaint_tool")


class VIEW3D_PT_weight_paint_brush(View3DToolPanel):
    qv_idname = "VIEW3D_PT_weight_paint_brush"
    qv_label = "Brush"
    qv_context = "weightpaint"

    def draw(self, context):
        settings = context.tool_settings
        # Weight paint lays down a weight, not a colour.
        self.layout.prop(settings, "vertex_group_weight", text="Weight", slider=True)
        draw_brush(self.layout, settings.weight_paint, colour=False, blend="vertexpaint_tool")


class VIEW3D_PT_texture_paint_brush(View3DToolPanel):
    qv_idname = "VIEW3D_PT_texture_paint_brush"
    qv_label = "Brush"
    qv_context = "texturepaint"

    def draw(self, context):
        draw_brush(self.layout, context.tool_settings.image_paint, tool="imagepaint_tool")


class VIEW3D_PT_particle_edit_tool(View3DToolPanel):
    qv_idname = "VIEW3D_PT_particle_edit_tool"
    qv_label = "Particle Edit"
    qv_context = "particlemode"

    def draw(self, context):
        layout = self.layout
        edit = context.tool_settings.particle_edit
        # One tool a row: eight side by side would not fit the shelf's width.
        layout.column(align=True).prop(edit, "tool", expand=True)
        brush = edit.brush
        tool = edit.tool
        if brush is not None and tool != 'NONE':
            col = layout.column()
            col.prop(brush, "size", slider=True)
            col.prop(brush, "strength", slider=True)
            if tool == 'ADD':
                col.prop(brush, "count")
                col.prop(edit, "add_interpolate")
                col.prop(edit, "add_keys")
            elif tool == 'LENGTH':
                col.row().prop(brush, "length_mode", expand=True)
            elif tool == 'PUFF':
                col.row().prop(brush, "puff_mode", expand=True)
                col.prop(brush, "use_puff_volume")
        layout.label(text="Selection:")
        layout.prop(edit, "selection_mode", expand=True)
        col = layout.column()
        col.prop(edit, "keep_lengths")
        col.prop(edit, "keep_root")
        col.prop(edit, "emitter_deflect")
        sub = col.column()
        sub.active = edit.emitter_deflect
        sub.prop(edit, "emitter_distance", text="Distance")


classes = [
    VIEW3D_PT_sculpt_brush,
    VIEW3D_PT_vertex_paint_brush,
    VIEW3D_PT_weight_paint_brush,
    VIEW3D_PT_texture_paint_brush,
    VIEW3D_PT_particle_edit_tool,
]
