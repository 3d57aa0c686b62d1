"""The properties editor's data tab for a metaball: the metaball block, its resolution and
update, and the active element."""

from properties_panels import PropertiesPanel


class MetaballButtonsPanel(PropertiesPanel):
    qv_context = "data"

    def poll(self, context):
        return context.meta_ball is not None


class DATA_PT_context_metaball(MetaballButtonsPanel):
    qv_idname = "DATA_PT_context_metaball"
    qv_label = ""
    qv_show_header = False

    def draw(self, context):
        if context.object is not None:
            self.layout.template_ID(context.object, "data")


class DATA_PT_metaball(MetaballButtonsPanel):
    qv_idname = "DATA_PT_metaball"
    qv_label = "Metaball"

    def draw(self, context):
        layout = self.layout
        mball = context.meta_ball
        split = layout.split()
        col = split.column(align=True)
        col.label(text="Resolution:")
        col.prop(mball, "wire_size", text="View")
        col.prop(mball, "render_size", text="Render")
        col = split.column()
        col.label(text="Settings:")
        col.prop(mball, "threshold", text="Threshold")
        layout.label(text="Update:")
        layout.row().prop(mball, "flag", expand=True)


class DATA_PT_metaball_element(MetaballButtonsPanel):
    qv_idname = "DATA_PT_metaball_element"
    qv_label = "Active Element"

    def poll(self, context):
        return context.meta_ball is not None and context.meta_ball.active_element is not None

    def draw(self, context):
        layout = self.layout
        element = context.meta_ball.active_element
        split = layout.split(percentage=0.3)
        split.label(text="Type:")
        split.prop(element, "type", text="")
        split = layout.split()
        col = split.column(align=True)
        col.label(text="Settings:")
        col.prop(element, "stiffness", text="Stiffness")
        col.prop(element, "negative", text="Negative")
        col.prop(element, "hide", text="Hide")
        col = split.column(align=True)
        if element.type in ('CUBE', 'ELLIPSOID'):
            col.label(text="Size:")
            col.prop(element, "size_x", text="X")
            col.prop(element, "size_y", text="Y")
            col.prop(element, "size_z", text="Z")
        elif element.type == 'TUBE':
            col.label(text="Size:")
            col.prop(element, "size_x", text="X")
        elif element.type == 'PLANE':
            col.label(text="Size:")
            col.prop(element, "size_x", text="X")
            col.prop(element, "size_y", text="Y")


classes = [
    DATA_PT_context_metaball,
    DATA_PT_metaball,
    DATA_PT_metaball_element,
]
