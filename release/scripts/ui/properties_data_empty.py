"""The properties editor's data tab for an empty: how it is drawn."""

from properties_panels import PropertiesPanel


class DATA_PT_empty(PropertiesPanel):
    qv_idname = "DATA_PT_empty"
    qv_label = "Empty"
    qv_context = "data"

    def poll(self, context):
        return context.object is not None and context.object.type == 'EMPTY'

    def draw(self, context):
        layout = self.layout
        ob = context.object
        layout.prop(ob, "empty_draw_type", text="Display")
        layout.prop(ob, "empty_draw_size", text="Size")


classes = [
    DATA_PT_empty,
]
