"""The dopesheet's header and menus: the editor's mode, the shown action and the filters of
the channels."""

import qpy
from space_ui import space_of

Menu = qpy.types.Menu


class DOPESHEET_HT_header(qpy.types.Header):
    qv_idname = "DOPESHEET_HT_header"
    qv_space_type = 'DOPESHEET_EDITOR'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        row = layout.row(align=True)
        row.menu("DOPESHEET_MT_view")
        row.menu("DOPESHEET_MT_select")
        row.menu("DOPESHEET_MT_key")
        space = space_of(context, 'DOPESHEET_EDITOR')
        if space is None:
            return
        layout.prop(space, "mode", text="")
        if space.mode == 'DOPESHEET':
            layout.template_dopesheet_filter(space.dopesheet)
        elif space.mode == 'ACTION':
            layout.template_ID(space, "action", new="action.new")
        layout.prop(space, "autosnap", text="")


class DOPESHEET_MT_view(Menu):
    qv_idname = "DOPESHEET_MT_view"
    qv_label = "View"

    def draw(self, context):
        layout = self.layout
        space = space_of(context, 'DOPESHEET_EDITOR')
        if space is not None:
            layout.prop(space, "realtime_updates")
            layout.prop(space, "show_sliders")
            layout.prop(space, "use_marker_sync")
            layout.prop(space, "show_seconds")
            layout.separator()
        layout.operator("anim.previewrange_set")
        layout.operator("anim.previewrange_clear")
        layout.operator("action.previewrange_set")
        layout.separator()
        layout.operator("action.frame_jump")
        layout.operator("action.view_all")
        layout.operator("screen.screen_full_area")


class DOPESHEET_MT_select(Menu):
    qv_idname = "DOPESHEET_MT_select"
    qv_label = "Select"

    def draw(self, context):
        layout = self.layout
        layout.operator("action.select_all_toggle")
        layout.operator("action.select_all_toggle", text="Invert All").invert = True
        layout.separator()
        layout.operator("action.select_border")
        layout.operator("action.select_border", text="Border Axis Range").axis_range = True
        layout.separator()
        layout.operator("action.select_column", text="Columns on Selected Keys").mode = 'KEYS'
        layout.operator("action.select_column", text="Column on Current Frame").mode = 'CFRA'
        layout.separator()
        layout.operator("action.select_more")
        layout.operator("action.select_less")
        layout.operator("action.select_linked")


class DOPESHEET_MT_key(Menu):
    qv_idname = "DOPESHEET_MT_key"
    qv_label = "Key"

    def draw(self, context):
        layout = self.layout
        layout.operator_menu_enum("action.snap", "type", text="Snap")
        layout.operator_menu_enum("action.mirror", "type", text="Mirror")
        layout.separator()
        layout.operator("action.keyframe_insert")
        layout.separator()
        layout.operator_menu_enum("action.keyframe_type", "type", text="Keyframe Type")
        layout.operator_menu_enum("action.handle_type", "type", text="Handle Type")
        layout.operator_menu_enum("action.interpolation_type", "type", text="Interpolation Mode")
        layout.operator_menu_enum("action.extrapolation_type", "type", text="Extrapolation Mode")
        layout.separator()
        layout.operator("action.clean")
        layout.operator("action.sample")
        layout.separator()
        layout.operator("action.duplicate")
        layout.operator("action.delete")
        layout.separator()
        layout.operator("action.copy")
        layout.operator("action.paste")


classes = [
    DOPESHEET_MT_view,
    DOPESHEET_MT_select,
    DOPESHEET_MT_key,
    DOPESHEET_HT_header,
]
