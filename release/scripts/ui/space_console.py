"""The console's header: the kind of console, the report filters and its menus."""

import qpy
from space_ui import space_of

Menu = qpy.types.Menu


class CONSOLE_HT_header(qpy.types.Header):
    qv_idname = "CONSOLE_HT_header"
    qv_space_type = 'CONSOLE'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        row = layout.row(align=True)
        row.menu("CONSOLE_MT_console")
        space = space_of(context, 'CONSOLE')
        if space is None:
            return
        layout.prop(space, "console_type", expand=True)
        if space.console_type == 'REPORT':
            row.menu("CONSOLE_MT_report")
            row = layout.row(align=True)
            row.prop(space, "show_report_debug", text="Debug")
            row.prop(space, "show_report_info", text="Info")
            row.prop(space, "show_report_operator", text="Operators")
            row.prop(space, "show_report_warn", text="Warnings")
            row.prop(space, "show_report_error", text="Errors")


class CONSOLE_MT_console(Menu):
    qv_idname = "CONSOLE_MT_console"
    qv_label = "Console"

    def draw(self, context):
        layout = self.layout
        layout.operator("console.clear")
        layout.operator("console.copy")
        layout.operator("console.paste")
        space = space_of(context, 'CONSOLE')
        if space is not None:
            layout.separator()
            layout.prop(space, "font_size")
        layout.separator()
        layout.operator("screen.screen_full_area")


class CONSOLE_MT_report(Menu):
    qv_idname = "CONSOLE_MT_report"
    qv_label = "Report"

    def draw(self, context):
        layout = self.layout
        layout.operator("console.select_all_toggle")
        layout.operator("console.select_border")
        layout.operator("console.report_delete")
        layout.operator("console.report_copy")
        layout.operator("console.report_replay")


classes = [
    CONSOLE_MT_console,
    CONSOLE_MT_report,
    CONSOLE_HT_header,
]
