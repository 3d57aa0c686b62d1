"""The node editor's header: the tree type, the menus and the backdrop toggle. Its add menu
("NODE_MT_add") is the editor's own."""

import qpy
from space_ui import space_of

Menu = qpy.types.Menu


class NODE_HT_header(qpy.types.Header):
    qv_idname = "NODE_HT_header"
    qv_space_type = 'NODE_EDITOR'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        row = layout.row(align=True)
        row.menu("NODE_MT_view")
        row.menu("NODE_MT_select")
        row.menu("NODE_MT_add")
        row.menu("NODE_MT_node")
        space = space_of(context, 'NODE_EDITOR')
        if space is None:
            return
        layout.prop(space, "tree_type", expand=True)
        scene = context.scene
        if space.tree_type == 'COMPOSITING' and scene is not None:
            layout.prop(scene, "use_nodes")
            layout.prop(space, "backdrop")
        elif space.tree_type == 'TEXTURE':
            layout.prop(space, "texture_type", expand=True)


class NODE_MT_view(Menu):
    qv_idname = "NODE_MT_view"
    qv_label = "View"

    def draw(self, context):
        layout = self.layout
        layout.operator("node.properties", icon='MENU_PANEL')
        layout.separator()
        layout.operator("view2d.zoom_in")
        layout.operator("view2d.zoom_out")
        layout.separator()
        layout.operator("node.view_all")
        layout.operator("screen.screen_full_area")


class NODE_MT_select(Menu):
    qv_idname = "NODE_MT_select"
    qv_label = "Select"

    def draw(self, context):
        layout = self.layout
        layout.operator("node.select_border")
        layout.separator()
        layout.operator("node.select_all")
        layout.operator("node.select_linked_from")
        layout.operator("node.select_linked_to")
        layout.operator("node.select_same_type")
        layout.operator("node.select_same_type_next")
        layout.operator("node.select_same_type_prev")


class NODE_MT_node(Menu):
    qv_idname = "NODE_MT_node"
    qv_label = "Node"

    def draw(self, context):
        layout = self.layout
        layout.operator("transform.translate")
        layout.operator("transform.rotate")
        layout.operator("transform.resize")
        layout.separator()
        layout.operator("node.duplicate_move")
        layout.operator("node.delete")
        layout.separator()
        layout.operator("node.link_make")
        layout.operator("node.link_make", text="Make and Replace Links").replace = True
        layout.separator()
        layout.operator("node.group_edit")
        layout.operator("node.group_ungroup")
        layout.operator("node.group_make")
        layout.separator()
        layout.operator("node.hide")
        layout.operator("node.mute")
        layout.operator("node.visibility_toggle")
        layout.separator()
        layout.operator("node.show_cyclic_dependencies")
        layout.operator("node.read_renderlayers")
        layout.operator("node.read_fullsamplelayers")


classes = [
    NODE_MT_view,
    NODE_MT_select,
    NODE_MT_node,
    NODE_HT_header,
]
