"""The properties editor's modifier tab: the object's modifier stack, each modifier in the
stack template with its own settings in the box the template opens."""

from properties_panels import PropertiesPanel, draw_own_settings


class DATA_PT_modifiers(PropertiesPanel):
    qv_idname = "DATA_PT_modifiers"
    qv_label = "Modifiers"
    qv_context = "modifier"

    def poll(self, context):
        return context.object is not None

    def draw(self, context):
        layout = self.layout
        ob = context.object
        layout.operator_menu_enum("object.modifier_add", "type")
        for md in ob.modifiers:
            box = layout.template_modifier(md)
            if box is not None:
                draw_own_settings(box, md, "Modifier")


classes = [
    DATA_PT_modifiers,
]
