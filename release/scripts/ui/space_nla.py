"""The NLA editor's header and menus: the channel filters, the tracks and the strips."""

import qpy
from space_ui import space_of

Menu = qpy.types.Menu


class NLA_HT_header(qpy.types.Header):
    qv_idname = "NLA_HT_header"
    qv_space_type = 'NLA_EDITOR'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        row = layout.row(align=True)
        row.menu("NLA_MT_view")
        row.menu("NLA_MT_select")
        row.menu("NLA_MT_edit")
        row.menu("NLA_MT_add")
        space = space_of(context, 'NLA_EDITOR')
        if space is None:
            return
        layout.template_dopesheet_filter(space.dopesheet)
        layout.prop(space, "autosnap", text="")


class NLA_MT_view(Menu):
    qv_idname = "NLA_MT_view"
    qv_label = "View"

    def draw(self, context):
        layout = self.layout
        layout.operator("nla.properties", icon='MENU_PANEL')
        space = space_of(context, 'NLA_EDITOR')
        if space is not None:
            layout.separator()
            layout.prop(space, "realtime_updates")
            layout.prop(space, "show_strip_curves")
            layout.prop(space, "show_seconds")
        layout.separator()
        layout.operator("anim.previewrange_set")
        layout.operator("anim.previewrange_clear")
        layout.separator()
        layout.operator("screen.screen_full_area")


class NLA_MT_select(Menu):
    qv_idname = "NLA_MT_select"
    qv_label = "Select"

    def draw(self, context):
        layout = self.layout
        layout.operator("nla.select_all_toggle")
        layout.operator("nla.select_all_toggle", text="Invert All").invert = True
        layout.separator()
        layout.operator("nla.select_border")
        layout.operator("nla.select_border", text="Border Axis Range").axis_range = True


class NLA_MT_edit(Menu):
    qv_idname = "NLA_MT_edit"
    qv_label = "Edit"

    def draw(self, context):
        layout = self.layout
        layout.operator_menu_enum("nla.snap", "type", text="Snap")
        layout.separator()
        layout.operator("nla.duplicate")
        layout.operator("nla.split")
        layout.operator("nla.delete")
        layout.separator()
        layout.operator("nla.mute_toggle")
        layout.separator()
        layout.operator("nla.apply_scale")
        layout.operator("nla.clear_scale")
        layout.operator("nla.action_sync_length").active = False
        layout.separator()
        layout.operator("nla.move_up")
        layout.operator("nla.move_down")
        layout.separator()
        scene = context.scene
        if scene is not None and scene.nla_tweakmode_on:
            layout.operator("nla.tweakmode_exit")
        else:
            layout.operator("nla.tweakmode_enter")


class NLA_MT_add(Menu):
    qv_idname = "NLA_MT_add"
    qv_label = "Add"

    def draw(self, context):
        layout = self.layout
        layout.operator("nla.actionclip_add")
        layout.operator("nla.transition_add")
        layout.separator()
        layout.operator("nla.meta_add")
        layout.operator("nla.meta_remove")
        layout.separator()
        layout.operator("nla.tracks_add")
        layout.operator("nla.tracks_add", text="Add Tracks Above Selected").above_selected = True


classes = [
    NLA_MT_view,
    NLA_MT_select,
    NLA_MT_edit,
    NLA_MT_add,
    NLA_HT_header,
]
