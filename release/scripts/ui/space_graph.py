"""The graph editor's header and menus: the editor's mode, the channel filters, the pivot and
the curve tools."""

import qpy
from space_ui import space_of

Menu = qpy.types.Menu


class GRAPH_HT_header(qpy.types.Header):
    qv_idname = "GRAPH_HT_header"
    qv_space_type = 'GRAPH_EDITOR'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        row = layout.row(align=True)
        row.menu("GRAPH_MT_view")
        row.menu("GRAPH_MT_select")
        row.menu("GRAPH_MT_channel")
        row.menu("GRAPH_MT_key")
        space = space_of(context, 'GRAPH_EDITOR')
        if space is None:
            return
        layout.prop(space, "mode", text="")
        layout.template_dopesheet_filter(space.dopesheet)
        layout.prop(space, "autosnap", text="")
        layout.prop(space, "pivot_point", text="", icon_only=True)


class GRAPH_MT_view(Menu):
    qv_idname = "GRAPH_MT_view"
    qv_label = "View"

    def draw(self, context):
        layout = self.layout
        layout.operator("graph.properties", icon='MENU_PANEL')
        space = space_of(context, 'GRAPH_EDITOR')
        if space is not None:
            layout.separator()
            layout.prop(space, "realtime_updates")
            layout.prop(space, "show_sliders")
            layout.prop(space, "show_handles")
            layout.prop(space, "only_selected_keyframe_handles")
            layout.prop(space, "show_cursor")
            layout.prop(space, "show_seconds")
        layout.separator()
        layout.operator("graph.handles_view_toggle")
        layout.operator("anim.previewrange_set")
        layout.operator("anim.previewrange_clear")
        layout.operator("graph.previewrange_set")
        layout.separator()
        layout.operator("graph.frame_jump")
        layout.operator("graph.view_all")
        layout.operator("screen.screen_full_area")


class GRAPH_MT_select(Menu):
    qv_idname = "GRAPH_MT_select"
    qv_label = "Select"

    def draw(self, context):
        layout = self.layout
        layout.operator("graph.select_all_toggle")
        layout.operator("graph.select_all_toggle", text="Invert All").invert = True
        layout.separator()
        layout.operator("graph.select_border")
        layout.operator("graph.select_border", text="Border Axis Range").axis_range = True
        layout.separator()
        layout.operator("graph.select_column", text="Columns on Selected Keys").mode = 'KEYS'
        layout.operator("graph.select_column", text="Column on Current Frame").mode = 'CFRA'
        layout.separator()
        layout.operator("graph.select_more")
        layout.operator("graph.select_less")
        layout.operator("graph.select_linked")


class GRAPH_MT_channel(Menu):
    qv_idname = "GRAPH_MT_channel"
    qv_label = "Channel"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_CHANNELS'
        layout.operator("anim.channels_delete")
        layout.separator()
        layout.operator("anim.channels_setting_toggle")
        layout.operator("anim.channels_setting_enable")
        layout.operator("anim.channels_setting_disable")
        layout.separator()
        layout.operator("anim.channels_editable_toggle")
        layout.separator()
        layout.operator("anim.channels_expand")
        layout.operator("anim.channels_collapse")


class GRAPH_MT_key(Menu):
    qv_idname = "GRAPH_MT_key"
    qv_label = "Key"

    def draw(self, context):
        layout = self.layout
        layout.operator_menu_enum("graph.snap", "type", text="Snap")
        layout.operator_menu_enum("graph.mirror", "type", text="Mirror")
        layout.separator()
        layout.operator("graph.keyframe_insert")
        layout.operator("graph.fmodifier_add")
        layout.operator("graph.sound_bake")
        layout.separator()
        layout.operator("graph.duplicate")
        layout.operator("graph.delete")
        layout.separator()
        layout.operator_menu_enum("graph.handle_type", "type", text="Handle Type")
        layout.operator_menu_enum("graph.interpolation_type", "type", text="Interpolation Mode")
        layout.operator_menu_enum("graph.extrapolation_type", "type", text="Extrapolation Mode")
        layout.separator()
        layout.operator("graph.clean")
        layout.operator("graph.smooth")
        layout.operator("graph.sample")
        layout.operator("graph.bake")
        layout.separator()
        layout.operator("graph.copy")
        layout.operator("graph.paste")


classes = [
    GRAPH_MT_view,
    GRAPH_MT_select,
    GRAPH_MT_channel,
    GRAPH_MT_key,
    GRAPH_HT_header,
]
