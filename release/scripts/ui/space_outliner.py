"""The outliner's header: what the tree shows and the menus of its items."""

import qpy
from space_ui import space_of

Menu = qpy.types.Menu


class OUTLINER_HT_header(qpy.types.Header):
    qv_idname = "OUTLINER_HT_header"
    qv_space_type = 'OUTLINER'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        row = layout.row(align=True)
        row.menu("OUTLINER_MT_view")
        space = space_of(context, 'OUTLINER')
        if space is not None:
            layout.prop(space, "display_mode", text="")


class OUTLINER_MT_view(Menu):
    qv_idname = "OUTLINER_MT_view"
    qv_label = "View"

    def draw(self, context):
        layout = self.layout
        space = space_of(context, 'OUTLINER')
        if space is not None:
            layout.prop(space, "show_restriction_columns")
            layout.separator()
        layout.operator("outliner.show_active")
        layout.operator("outliner.show_hierarchy")
        layout.operator("outliner.show_one_level", text="Show One Level")
        layout.operator("outliner.show_one_level", text="Hide One Level").open = False
        layout.operator("outliner.expanded_toggle")
        layout.separator()
        layout.operator("outliner.selected_toggle")
        layout.operator("outliner.visibility_toggle")
        layout.operator("outliner.selectability_toggle")
        layout.operator("outliner.renderability_toggle")


classes = [
    OUTLINER_MT_view,
    OUTLINER_HT_header,
]
