"""The timeline: its header with the scene's frame range, the current frame and the playback
controls, and the menus that header opens."""

import qpy
from space_ui import draw_marker_items, space_of

Menu = qpy.types.Menu


class TIME_HT_header(qpy.types.Header):
    qv_idname = "TIME_HT_header"
    qv_space_type = 'TIMELINE'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        row = layout.row(align=True)
        row.menu("TIME_MT_view")
        row.menu("TIME_MT_frame")
        row.menu("TIME_MT_playback")
        scene = context.scene
        if scene is None:
            return
        row = layout.row(align=True)
        row.prop(scene, "use_preview_range", text="PR", toggle=True)
        if scene.use_preview_range:
            row.prop(scene, "preview_range_frame_start", text="Start")
            row.prop(scene, "preview_range_frame_end", text="End")
        else:
            row.prop(scene, "frame_start", text="Start")
            row.prop(scene, "frame_end", text="End")
        layout.prop(scene, "frame_current", text="")
        row = layout.row(align=True)
        row.operator("screen.frame_jump", text="", icon='REW').end = False
        row.operator("screen.keyframe_jump", text="", icon='PREV_KEYFRAME').next = False
        row.operator("screen.animation_play", text="", icon='PLAY_REVERSE').reverse = True
        row.operator("screen.animation_play", text="", icon='PLAY')
        row.operator("screen.keyframe_jump", text="", icon='NEXT_KEYFRAME').next = True
        row.operator("screen.frame_jump", text="", icon='FF').end = True
        tools = context.tool_settings
        if tools is not None:
            layout.prop(tools, "use_auto_keying", text="", toggle=True, icon='REC')


class TIME_MT_view(Menu):
    qv_idname = "TIME_MT_view"
    qv_label = "View"

    def draw(self, context):
        layout = self.layout
        layout.operator("time.view_all")
        space = space_of(context, 'TIMELINE')
        if space is not None:
            layout.separator()
            layout.prop(space, "show_cframe_indicator")
            layout.prop(space, "only_selected")


class TIME_MT_frame(Menu):
    qv_idname = "TIME_MT_frame"
    qv_label = "Frame"

    def draw(self, context):
        layout = self.layout
        draw_marker_items(layout)
        layout.separator()
        layout.operator("time.start_frame_set")
        layout.operator("time.end_frame_set")
        layout.operator("anim.previewrange_set")
        layout.operator("anim.previewrange_clear")


class TIME_MT_playback(Menu):
    qv_idname = "TIME_MT_playback"
    qv_label = "Playback"

    def draw(self, context):
        layout = self.layout
        space = space_of(context, 'TIMELINE')
        if space is not None:
            layout.prop(space, "play_top_left")
            layout.prop(space, "play_all_3d")
            layout.prop(space, "play_anim")
            layout.prop(space, "play_buttons")
            layout.prop(space, "play_image")
            layout.prop(space, "play_sequencer")
            layout.prop(space, "play_nodes")
            layout.separator()
        scene = context.scene
        if scene is not None:
            layout.prop(scene, "sync_mode", text="Sync")
            layout.prop(scene, "mute_audio")
            layout.prop(scene, "scrub_audio")


classes = [
    TIME_MT_view,
    TIME_MT_frame,
    TIME_MT_playback,
    TIME_HT_header,
]
