"""The sequencer's header and menus, with the add menu its keymap opens on Shift A."""

import qpy
from space_ui import draw_marker_items, space_of

Menu = qpy.types.Menu


class SEQUENCER_HT_header(qpy.types.Header):
    qv_idname = "SEQUENCER_HT_header"
    qv_space_type = 'SEQUENCE_EDITOR'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        row = layout.row(align=True)
        row.menu("SEQUENCER_MT_view")
        space = space_of(context, 'SEQUENCE_EDITOR')
        if space is not None and space.view_type == 'SEQUENCER':
            row.menu("SEQUENCER_MT_select")
            row.menu("SEQUENCER_MT_marker")
            row.menu("SEQUENCER_MT_add")
            row.menu("SEQUENCER_MT_strip")
        if space is None:
            return
        layout.prop(space, "view_type", text="")
        if space.view_type != 'SEQUENCER':
            layout.prop(space, "display_mode", text="")
            layout.prop(space, "display_channel", text="Channel")
        else:
            layout.operator("sequencer.refresh_all")


class SEQUENCER_MT_view(Menu):
    qv_idname = "SEQUENCER_MT_view"
    qv_label = "View"

    def draw(self, context):
        layout = self.layout
        layout.operator("sequencer.properties", icon='MENU_PANEL')
        layout.separator()
        layout.operator("sequencer.view_all")
        layout.operator("sequencer.view_selected")
        layout.operator("sequencer.view_all_preview")
        layout.operator("sequencer.view_toggle")
        space = space_of(context, 'SEQUENCE_EDITOR')
        if space is not None:
            layout.separator()
            layout.prop(space, "draw_frames")
            layout.prop(space, "show_cframe_indicator")
            layout.prop(space, "use_marker_sync")
        layout.separator()
        layout.operator("screen.screen_full_area")


class SEQUENCER_MT_select(Menu):
    qv_idname = "SEQUENCER_MT_select"
    qv_label = "Select"

    def draw(self, context):
        layout = self.layout
        layout.operator("sequencer.select_active_side", text="Strips to the Left").side = 'LEFT'
        layout.operator("sequencer.select_active_side", text="Strips to the Right").side = 'RIGHT'
        layout.separator()
        layout.operator("sequencer.select_handles", text="Surrounding Handles").side = 'BOTH'
        layout.operator("sequencer.select_handles", text="Left Handle").side = 'LEFT'
        layout.operator("sequencer.select_handles", text="Right Handle").side = 'RIGHT'
        layout.separator()
        layout.operator("sequencer.select_linked")
        layout.operator("sequencer.select_all_toggle")
        layout.operator("sequencer.select_inverse")
        layout.operator("sequencer.select_more")
        layout.operator("sequencer.select_less")


class SEQUENCER_MT_marker(Menu):
    qv_idname = "SEQUENCER_MT_marker"
    qv_label = "Marker"

    def draw(self, context):
        layout = self.layout
        draw_marker_items(layout)


class SEQUENCER_MT_add(Menu):
    qv_idname = "SEQUENCER_MT_add"
    qv_label = "Add"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_WIN'
        layout.operator("sequencer.scene_strip_add", text="Scene")
        layout.operator("sequencer.movie_strip_add", text="Movie")
        layout.operator("sequencer.image_strip_add", text="Image")
        layout.operator("sequencer.sound_strip_add", text="Sound")
        layout.menu("SEQUENCER_MT_add_effect")


class SEQUENCER_MT_add_effect(Menu):
    qv_idname = "SEQUENCER_MT_add_effect"
    qv_label = "Effect Strip..."

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_WIN'
        layout.operator_enums("sequencer.effect_strip_add", "type")


class SEQUENCER_MT_strip(Menu):
    qv_idname = "SEQUENCER_MT_strip"
    qv_label = "Strip"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_WIN'
        layout.operator("transform.seq_slide", text="Grab/Move")
        layout.operator("transform.transform", text="Grab/Extend from frame").mode = 'TIME_EXTEND'
        layout.separator()
        layout.operator("sequencer.cut", text="Cut (hard) at frame").type = 'HARD'
        layout.operator("sequencer.cut", text="Cut (soft) at frame").type = 'SOFT'
        layout.operator("sequencer.images_separate")
        layout.operator("sequencer.duplicate")
        layout.operator("sequencer.delete", text="Delete...")
        layout.separator()
        layout.operator("sequencer.meta_make")
        layout.operator("sequencer.meta_separate")
        layout.operator("sequencer.meta_toggle")
        layout.separator()
        layout.operator("sequencer.reload")
        layout.operator("sequencer.lock")
        layout.operator("sequencer.unlock")
        layout.operator("sequencer.mute")
        layout.operator("sequencer.unmute")
        layout.operator("sequencer.mute", text="Mute Deselected Strips").unselected = True
        layout.operator("sequencer.snap")
        layout.operator("sequencer.swap", text="Swap Left").side = 'LEFT'
        layout.operator("sequencer.swap", text="Swap Right").side = 'RIGHT'


classes = [
    SEQUENCER_MT_view,
    SEQUENCER_MT_select,
    SEQUENCER_MT_marker,
    SEQUENCER_MT_add_effect,
    SEQUENCER_MT_add,
    SEQUENCER_MT_strip,
    SEQUENCER_HT_header,
]
