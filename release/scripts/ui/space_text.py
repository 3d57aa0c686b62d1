"""The text editor's header, its menus, the toolbox its keymap opens on the right button and
the panels of its properties region (Ctrl F): display settings, find and replace."""

import qpy
from space_ui import space_of

Menu = qpy.types.Menu


class TEXT_HT_header(qpy.types.Header):
    qv_idname = "TEXT_HT_header"
    qv_space_type = 'TEXT_EDITOR'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        row = layout.row(align=True)
        row.menu("TEXT_MT_text")
        space = space_of(context, 'TEXT_EDITOR')
        text = space.text if space is not None else None
        if text is not None:
            row.menu("TEXT_MT_edit")
            row.menu("TEXT_MT_format")
        if space is None:
            return
        layout.template_ID(space, "text", new="text.new", unlink="text.unlink")
        row = layout.row(align=True)
        # Icons for the toggles: without a name or an icon a toggle shows only a dot.
        row.prop(space, "line_numbers", text="",
                 icon='LINENUMBERS_ON' if space.line_numbers else 'LINENUMBERS_OFF')
        row.prop(space, "word_wrap", text="",
                 icon='WORDWRAP_ON' if space.word_wrap else 'WORDWRAP_OFF')
        row.prop(space, "syntax_highlight", text="",
                 icon='SYNTAX_ON' if space.syntax_highlight else 'SYNTAX_OFF')
        if text is not None:
            layout.operator("text.run_script")


class TEXT_MT_text(Menu):
    qv_idname = "TEXT_MT_text"
    qv_label = "Text"

    def draw(self, context):
        layout = self.layout
        space = space_of(context, 'TEXT_EDITOR')
        layout.operator("text.new")
        layout.operator("text.open")
        if space is not None and space.text is not None:
            layout.operator("text.reload")
            layout.separator()
            layout.operator("text.save")
            layout.operator("text.save_as")
            layout.operator("text.make_internal")
            layout.separator()
            layout.operator("text.run_script")


class TEXT_MT_edit(Menu):
    qv_idname = "TEXT_MT_edit"
    qv_label = "Edit"

    def draw(self, context):
        layout = self.layout
        layout.operator("ed.undo")
        layout.operator("ed.redo")
        layout.separator()
        layout.operator("text.cut")
        layout.operator("text.copy")
        layout.operator("text.paste")
        layout.separator()
        layout.operator("text.select_all")
        layout.operator("text.select_line")
        layout.separator()
        layout.operator("text.jump")
        layout.operator("text.find")
        layout.operator("text.find_set_selected")
        layout.operator("text.replace")
        layout.operator("text.replace_set_selected")
        layout.separator()
        layout.operator("text.mark_all")
        layout.operator("text.next_marker")
        layout.operator("text.previous_marker")
        layout.operator("text.markers_clear")
        layout.separator()
        layout.operator("text.to_3d_object", text="One Object").split_lines = False
        layout.operator("text.to_3d_object", text="One Object Per Line").split_lines = True


class TEXT_MT_format(Menu):
    qv_idname = "TEXT_MT_format"
    qv_label = "Format"

    def draw(self, context):
        layout = self.layout
        layout.operator("text.indent")
        layout.operator("text.unindent")
        layout.separator()
        layout.operator("text.comment")
        layout.operator("text.uncomment")
        layout.separator()
        layout.operator_menu_enum("text.convert_whitespace", "type")


class TEXT_MT_toolbox(Menu):
    qv_idname = "TEXT_MT_toolbox"
    qv_label = ""

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_DEFAULT'
        layout.operator("text.cut")
        layout.operator("text.copy")
        layout.operator("text.paste")
        layout.separator()
        layout.operator("text.run_script")


class TextPropertiesPanel(qpy.types.Panel):
    qv_space_type = 'TEXT_EDITOR'
    qv_region_type = 'UI'


class TEXT_PT_properties(TextPropertiesPanel):
    qv_idname = "TEXT_PT_properties"
    qv_label = "Properties"

    def draw(self, context):
        layout = self.layout
        space = space_of(context, 'TEXT_EDITOR')
        if space is None:
            return
        flow = layout.column_flow()
        flow.prop(space, "line_numbers")
        flow.prop(space, "word_wrap")
        flow.prop(space, "syntax_highlight")
        flow.prop(space, "live_edit")
        flow = layout.column_flow()
        flow.prop(space, "font_size")
        flow.prop(space, "tab_width")


class TEXT_PT_find(TextPropertiesPanel):
    qv_idname = "TEXT_PT_find"
    qv_label = "Find"

    def draw(self, context):
        layout = self.layout
        space = space_of(context, 'TEXT_EDITOR')
        if space is None:
            return
        col = layout.column(align=True)
        row = col.row()
        row.prop(space, "find_text", text="")
        row.operator("text.find_set_selected", text="", icon='TEXT')
        col.operator("text.find")
        col = layout.column(align=True)
        row = col.row()
        row.prop(space, "replace_text", text="")
        row.operator("text.replace_set_selected", text="", icon='TEXT')
        col.operator("text.replace")
        layout.operator("text.mark_all")
        row = layout.row()
        row.prop(space, "find_wrap", text="Wrap")
        row.prop(space, "find_all", text="All")


classes = [
    TEXT_MT_text,
    TEXT_MT_edit,
    TEXT_MT_format,
    TEXT_MT_toolbox,
    TEXT_HT_header,
    TEXT_PT_properties,
    TEXT_PT_find,
]
