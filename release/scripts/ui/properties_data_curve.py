"""The properties editor's data tab for a curve, surface or text: the curve block, its shape,
geometry (extrusion and bevel), path animation, and for text its font and paragraph."""

from properties_panels import PropertiesPanel


class CurveButtonsPanel(PropertiesPanel):
    qv_context = "data"

    def poll(self, context):
        return context.curve is not None


def is_text(context):
    return context.object is not None and context.object.type == 'TEXT'


class DATA_PT_context_curve(CurveButtonsPanel):
    qv_idname = "DATA_PT_context_curve"
    qv_label = ""
    qv_show_header = False

    def draw(self, context):
        if context.object is not None:
            self.layout.template_ID(context.object, "data")


class DATA_PT_shape_curve(CurveButtonsPanel):
    qv_idname = "DATA_PT_shape_curve"
    qv_label = "Shape"

    def draw(self, context):
        layout = self.layout
        curve = context.curve
        if not is_text(context):
            layout.row().prop(curve, "dimensions", expand=True)
        split = layout.split()
        col = split.column()
        sub = col.column(align=True)
        sub.label(text="Resolution:")
        sub.prop(curve, "resolution_u", text="Preview U")
        sub.prop(curve, "render_resolution_u", text="Render U")
        if context.object is not None and context.object.type == 'SURFACE':
            sub.prop(curve, "resolution_v", text="Preview V")
            sub.prop(curve, "render_resolution_v", text="Render V")
        col.label(text="Twisting:")
        col.prop(curve, "twist_mode", text="")
        col.prop(curve, "twist_smooth", text="Smooth")
        col = split.column()
        col.label(text="Fill:")
        sub = col.column()
        sub.active = curve.dimensions == '2D'
        sub.prop(curve, "front")
        sub.prop(curve, "back")
        col.prop(curve, "use_deform_fill")
        col.label(text="Textures:")
        if is_text(context):
            col.prop(curve, "uv_orco")
        col.prop(curve, "auto_texspace")
        col.prop(curve, "use_radius")
        col.prop(curve, "use_stretch")


class DATA_PT_geometry_curve(CurveButtonsPanel):
    qv_idname = "DATA_PT_geometry_curve"
    qv_label = "Geometry"

    def draw(self, context):
        layout = self.layout
        curve = context.curve
        split = layout.split()
        col = split.column()
        col.label(text="Modification:")
        col.prop(curve, "width")
        col.prop(curve, "extrude")
        col.label(text="Taper Object:")
        col.prop(curve, "taper_object", text="")
        col = split.column()
        col.label(text="Bevel:")
        col.prop(curve, "bevel_depth", text="Depth")
        col.prop(curve, "bevel_resolution", text="Resolution")
        col.label(text="Bevel Object:")
        col.prop(curve, "bevel_object", text="")


class DATA_PT_pathanim(CurveButtonsPanel):
    qv_idname = "DATA_PT_pathanim"
    qv_label = "Path Animation"

    def poll(self, context):
        return context.curve is not None and not is_text(context)

    def draw_header(self, context):
        self.layout.prop(context.curve, "use_path", text="")

    def draw(self, context):
        layout = self.layout
        curve = context.curve
        layout.active = curve.use_path
        split = layout.split()
        col = split.column()
        col.prop(curve, "path_length", text="Frames")
        col.prop(curve, "eval_time")
        col = split.column()
        col.prop(curve, "use_path_follow")
        col.prop(curve, "use_time_offset", text="Offset Children")
        col.prop(curve, "draw_handles")
        col.prop(curve, "draw_normals")


class DATA_PT_font(CurveButtonsPanel):
    qv_idname = "DATA_PT_font"
    qv_label = "Font"

    def poll(self, context):
        return context.curve is not None and is_text(context)

    def draw(self, context):
        layout = self.layout
        text = context.curve
        layout.prop(text, "font")
        split = layout.split()
        col = split.column()
        col.prop(text, "text_size", text="Size")
        col.prop(text, "shear")
        col = split.column()
        col.prop(text, "text_on_curve", text="Text on Curve")
        col.prop(text, "family")
        col.prop(text, "fast", text="Fast Editing")
        split = layout.split()
        col = split.column()
        col.prop(text, "ul_position", text="Underline Position")
        col = split.column()
        col.prop(text, "ul_height", text="Underline Thickness")


class DATA_PT_paragraph(CurveButtonsPanel):
    qv_idname = "DATA_PT_paragraph"
    qv_label = "Paragraph"

    def poll(self, context):
        return context.curve is not None and is_text(context)

    def draw(self, context):
        layout = self.layout
        text = context.curve
        layout.label(text="Align:")
        layout.row().prop(text, "spacemode", expand=True)
        split = layout.split()
        col = split.column(align=True)
        col.label(text="Spacing:")
        col.prop(text, "spacing", text="Character")
        col.prop(text, "word_spacing", text="Word")
        col.prop(text, "line_dist", text="Line")
        col = split.column(align=True)
        col.label(text="Offset:")
        col.prop(text, "offset_x", text="X")
        col.prop(text, "offset_y", text="Y")


classes = [
    DATA_PT_context_curve,
    DATA_PT_shape_curve,
    DATA_PT_geometry_curve,
    DATA_PT_pathanim,
    DATA_PT_font,
    DATA_PT_paragraph,
]
