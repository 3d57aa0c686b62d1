"""The image editor's header and the menus it and the editor's toolbox (Space) open: view,
select and UVs while the editor edits an object's UVs, and the image's own commands."""

import qpy
from space_ui import space_of

Menu = qpy.types.Menu


class IMAGE_HT_header(qpy.types.Header):
    qv_idname = "IMAGE_HT_header"
    qv_space_type = 'IMAGE_EDITOR'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        space = space_of(context, 'IMAGE_EDITOR')
        uvedit = space is not None and space.show_uvedit
        row = layout.row(align=True)
        row.menu("IMAGE_MT_view")
        if uvedit:
            row.menu("IMAGE_MT_select")
        row.menu("IMAGE_MT_image")
        if uvedit:
            row.menu("IMAGE_MT_uvs")
        if space is None:
            return
        layout.template_ID(space, "image", new="image.new")
        image = space.image
        if image is not None and image.type == 'MULTILAYER':
            layout.template_image_layers(image, space.image_user)
        if uvedit:
            uv = space.uv_editor
            if uv is not None:
                layout.prop(uv, "pivot", text="", icon_only=True)
            tools = context.tool_settings
            if tools is not None:
                layout.prop(tools, "uv_sync_selection", text="")
        else:
            layout.prop(space, "image_painting", text="")
        if image is not None:
            layout.prop(space, "draw_channels", text="", expand=True)
            layout.prop(space, "update_automatically", text="")


class IMAGE_MT_view(Menu):
    qv_idname = "IMAGE_MT_view"
    qv_label = "View"

    def draw(self, context):
        layout = self.layout
        layout.operator("image.properties", icon='MENU_PANEL')
        layout.operator("image.scopes")
        space = space_of(context, 'IMAGE_EDITOR')
        if space is not None:
            layout.separator()
            layout.prop(space, "update_automatically")
            layout.prop(space, "draw_repeated")
            if space.show_uvedit and space.uv_editor is not None:
                layout.prop(space.uv_editor, "normalized_coordinates")
        layout.separator()
        layout.operator("image.view_zoom_in")
        layout.operator("image.view_zoom_out")
        layout.separator()
        for a, b in ((1, 8), (1, 4), (1, 2), (1, 1), (2, 1), (4, 1), (8, 1)):
            layout.operator("image.view_zoom_ratio", text="Zoom %d:%d" % (a, b)).ratio = a / b
        layout.separator()
        if space is not None and space.show_uvedit:
            layout.operator("image.view_selected")
        layout.operator("image.view_all")
        layout.separator()
        layout.operator("image.sample")
        layout.operator("image.sample_line")
        layout.separator()
        layout.operator("screen.screen_full_area")


class IMAGE_MT_select(Menu):
    qv_idname = "IMAGE_MT_select"
    qv_label = "Select"

    def draw(self, context):
        layout = self.layout
        layout.operator("uv.select_border")
        layout.operator("uv.select_border", text="Border Select Pinned").pinned = True
        layout.operator("uv.circle_select")
        layout.separator()
        layout.operator("uv.select_all")
        layout.operator("uv.select_inverse")
        layout.operator("uv.unlink_selection")
        layout.separator()
        layout.operator("uv.select_pinned")
        layout.operator("uv.select_linked")
        layout.separator()
        tools = context.tool_settings
        if tools is not None:
            layout.prop(tools, "uv_sync_selection")
            layout.prop(tools, "uv_selection_mode", text="Selection Mode")
        space = space_of(context, 'IMAGE_EDITOR')
        if space is not None and space.uv_editor is not None:
            layout.prop(space.uv_editor, "sticky_selection_mode")


class IMAGE_MT_image(Menu):
    qv_idname = "IMAGE_MT_image"
    qv_label = "Image"

    def draw(self, context):
        layout = self.layout
        space = space_of(context, 'IMAGE_EDITOR')
        image = space.image if space is not None else None
        layout.operator("image.new")
        layout.operator("image.open")
        if image is None:
            return
        layout.operator("image.replace")
        layout.operator("image.reload")
        layout.separator()
        layout.operator("image.save")
        layout.operator("image.save_as")
        if image.source == 'SEQUENCE':
            layout.operator("image.save_sequence")
        layout.separator()
        if image.packed_file is not None:
            layout.operator("image.unpack")
        else:
            layout.operator("image.pack")
        layout.separator()
        layout.operator("image.cycle_render_slot")
        layout.operator("image.record_composite")
        layout.separator()
        layout.prop(space, "image_painting")


class IMAGE_MT_uvs_snap(Menu):
    qv_idname = "IMAGE_MT_uvs_snap"
    qv_label = "Snap"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'EXEC_REGION_WIN'
        layout.operator("uv.snap_selection", text="Selected to Pixels").target = 'PIXELS'
        layout.operator("uv.snap_selection", text="Selected to Cursor").target = 'CURSOR'
        layout.operator("uv.snap_selection",
                        text="Selected to Adjacent Unselected").target = 'ADJACENT_UNSELECTED'
        layout.separator()
        layout.operator("uv.snap_cursor", text="Cursor to Pixels").target = 'PIXELS'
        layout.operator("uv.snap_cursor", text="Cursor to Selection").target = 'SELECTION'


class IMAGE_MT_uvs_weldalign(Menu):
    qv_idname = "IMAGE_MT_uvs_weldalign"
    qv_label = "Weld/Align"

    def draw(self, context):
        layout = self.layout
        layout.operator("uv.weld")
        layout.operator_enums("uv.align", "axis")


class IMAGE_MT_uvs_showhide(Menu):
    qv_idname = "IMAGE_MT_uvs_showhide"
    qv_label = "Show/Hide Faces"

    def draw(self, context):
        layout = self.layout
        layout.operator("uv.reveal")
        layout.operator("uv.hide", text="Hide Selected")
        layout.operator("uv.hide", text="Hide Unselected").unselected = True


class IMAGE_MT_uvs(Menu):
    qv_idname = "IMAGE_MT_uvs"
    qv_label = "UVs"

    def draw(self, context):
        layout = self.layout
        space = space_of(context, 'IMAGE_EDITOR')
        uv = space.uv_editor if space is not None else None
        if uv is not None:
            layout.prop(uv, "snap_to_pixels")
            layout.prop(uv, "constrain_to_image_bounds")
            layout.prop(uv, "live_unwrap")
            layout.separator()
            layout.prop(uv, "draw_stretch")
            if uv.draw_stretch:
                layout.prop_menu_enum(uv, "draw_stretch_type")
            layout.prop(uv, "draw_modified_edges")
            layout.prop(uv, "draw_smooth_edges")
            layout.prop(uv, "draw_other_objects")
            layout.prop_menu_enum(uv, "edge_draw_type")
            layout.separator()
        layout.operator("uv.unwrap")
        layout.operator("uv.pin").clear = False
        layout.operator("uv.pin", text="Unpin").clear = True
        layout.separator()
        layout.operator("uv.pack_islands")
        layout.operator("uv.average_islands_scale")
        layout.operator("uv.minimize_stretch")
        layout.operator("uv.stitch")
        layout.separator()
        layout.operator("transform.translate")
        layout.operator("transform.rotate")
        layout.operator("transform.resize")
        layout.separator()
        layout.operator("transform.mirror")
        layout.separator()
        layout.menu("IMAGE_MT_uvs_snap")
        layout.menu("IMAGE_MT_uvs_weldalign")
        layout.separator()
        tools = context.tool_settings
        if tools is not None:
            layout.prop_menu_enum(tools, "proportional_editing")
            layout.prop_menu_enum(tools, "proportional_editing_falloff")
        layout.separator()
        layout.menu("IMAGE_MT_uvs_showhide")


classes = [
    IMAGE_MT_view,
    IMAGE_MT_select,
    IMAGE_MT_image,
    IMAGE_MT_uvs_snap,
    IMAGE_MT_uvs_weldalign,
    IMAGE_MT_uvs_showhide,
    IMAGE_MT_uvs,
    IMAGE_HT_header,
]
