"""The file browser's header: moving between folders, the display and sort modes and the
filters. Its side panels (system folders, bookmarks, recent folders, the operator's options)
are the browser's own."""

import qpy
from space_ui import space_of


class FILE_HT_header(qpy.types.Header):
    qv_idname = "FILE_HT_header"
    qv_space_type = 'FILE_BROWSER'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=False)
        row = layout.row(align=True)
        row.operator("file.previous", text="", icon='BACK')
        row.operator("file.next", text="", icon='FORWARD')
        row.operator("file.parent", text="", icon='FILE_PARENT')
        row.operator("file.refresh", text="", icon='FILE_REFRESH')
        row = layout.row(align=True)
        row.operator("file.directory_new", text="", icon='NEWFOLDER')
        space = space_of(context, 'FILE_BROWSER')
        params = space.params if space is not None else None
        if params is None:
            return
        # The modes' items carry no icons of their own: a row of icon buttons names them. An
        # unnamed enum button is measured as if it had a text, hence the narrowed row.
        for prop, items in (("display", (('FILE_SHORTDISPLAY', 'SHORTDISPLAY'),
                                         ('FILE_LONGDISPLAY', 'LONGDISPLAY'),
                                         ('FILE_IMGDISPLAY', 'IMGDISPLAY'))),
                            ("sort", (('FILE_SORT_ALPHA', 'SORTALPHA'),
                                      ('FILE_SORT_EXTENSION', 'SORTBYEXT'),
                                      ('FILE_SORT_TIME', 'SORTTIME'),
                                      ('FILE_SORT_SIZE', 'SORTSIZE')))):
            row = layout.row(align=True)
            row.scale_x = 0.25
            for value, icon in items:
                row.prop_enum(params, prop, value, text="", icon=icon)
        layout.prop(params, "hide_dot", text="Hide Invisible")
        layout.prop(params, "do_filter", text="", icon='FILTER')
        if params.do_filter:
            row = layout.row(align=True)
            for name, icon in (("filter_folder", 'FILE_FOLDER'), ("filter_quorvix", 'FILE_QUORV'),
                               ("filter_image", 'FILE_IMAGE'), ("filter_movie", 'FILE_MOVIE'),
                               ("filter_script", 'FILE_SCRIPT'), ("filter_font", 'FILE_FONT'),
                               ("filter_sound", 'FILE_SOUND'), ("filter_text", 'FILE_BLANK')):
                row.prop(params, name, text="", icon=icon)


classes = [
    FILE_HT_header,
]
