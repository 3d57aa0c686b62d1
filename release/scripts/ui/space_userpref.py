"""The preferences editor's header and the splash menu the splash screen draws at its top."""

import qpy

Menu = qpy.types.Menu


class USERPREF_HT_header(qpy.types.Header):
    qv_idname = "USERPREF_HT_header"
    qv_space_type = 'USER_PREFERENCES'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=False)
        layout.operator_context = 'EXEC_AREA'
        layout.operator("wm.save_homefile", text="Save As Default")


class USERPREF_MT_splash(Menu):
    qv_idname = "USERPREF_MT_splash"
    qv_label = "Splash"

    def draw(self, context):
        layout = self.layout
        split = layout.split()
        split.label(text="")
        split.label(text="Interaction:")


classes = [
    USERPREF_MT_splash,
    USERPREF_HT_header,
]
