"""The info header along the top of the screen: its menus, the running jobs, the reports and the
scene statistics; and the add menus that the object and mesh keymaps call."""

import qpy

Menu = qpy.types.Menu


class INFO_HT_header(qpy.types.Header):
    qv_idname = "INFO_HT_header"
    qv_space_type = 'INFO'

    def draw(self, context):
        layout = self.layout
        layout.template_header(menus=True)
        row = layout.row(align=True)
        row.menu("INFO_MT_file")
        row.menu("INFO_MT_add")
        row.menu("INFO_MT_render")
        row.menu("INFO_MT_help")
        layout.template_running_jobs()
        scene = context.scene
        if scene is not None:
            layout.label(text=scene.statistics())


class INFO_MT_file(Menu):
    qv_idname = "INFO_MT_file"
    qv_label = "File"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'EXEC_AREA'
        layout.operator("wm.read_homefile", text="New")
        layout.operator_context = 'INVOKE_AREA'
        layout.operator("wm.open_mainfile", text="Open...")
        layout.menu("INFO_MT_file_open_recent")
        layout.operator("wm.recover_last_session")
        layout.operator("wm.recover_auto_save", text="Recover Auto Save...")
        layout.separator()
        layout.operator("wm.save_mainfile", text="Save")
        layout.operator("wm.save_as_mainfile", text="Save As...")
        layout.operator("screen.userpref_show", text="User Preferences...")
        layout.operator_context = 'EXEC_AREA'
        layout.operator("wm.save_homefile")
        layout.separator()
        layout.operator_context = 'INVOKE_AREA'
        layout.operator("wm.link_append", text="Link")
        layout.operator("wm.link_append", text="Append").link = False
        layout.separator()
        layout.menu("INFO_MT_file_import")
        layout.menu("INFO_MT_file_export")
        layout.separator()
        layout.operator_context = 'EXEC_AREA'
        layout.operator("wm.exit_quorvix", text="Quit")


class INFO_MT_file_open_recent(Menu):
    qv_idname = "INFO_MT_file_open_recent"
    qv_label = "Open Recent..."

    def draw(self, context):
        layout = self.layout
        manager = context.manager
        recent = list(manager.recent_files) if manager is not None else []
        if not recent:
            layout.label(text="No recent files listed")
            return
        layout.operator_context = 'EXEC_AREA'
        for entry in recent:
            layout.operator("wm.open_mainfile", text=entry.filepath,
                            icon='FILE_QUORV').path = entry.filepath


class INFO_MT_file_import(Menu):
    qv_idname = "INFO_MT_file_import"
    qv_label = "Import"

    def draw(self, context):
        self.layout.operator("wm.collada_import", text="COLLADA (.dae)")


class INFO_MT_file_export(Menu):
    qv_idname = "INFO_MT_file_export"
    qv_label = "Export"

    def draw(self, context):
        self.layout.operator("wm.collada_export", text="COLLADA (.dae)")


class INFO_MT_render(Menu):
    qv_idname = "INFO_MT_render"
    qv_label = "Render"

    def draw(self, context):
        layout = self.layout
        layout.operator("render.render", text="Render Image")
        layout.operator("render.render", text="Render Animation").animation = True
        layout.separator()
        layout.operator("render.view_show")
        layout.operator("render.opengl")


class INFO_MT_help(Menu):
    qv_idname = "INFO_MT_help"
    qv_label = "Help"

    def draw(self, context):
        layout = self.layout
        layout.operator("wm.splash")
        layout.operator("wm.memory_statistics")
        layout.operator("wm.debug_menu")


# ---- adding objects ----

class INFO_MT_add(Menu):
    qv_idname = "INFO_MT_add"
    qv_label = "Add"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'EXEC_SCREEN'
        layout.menu("INFO_MT_mesh_add", icon='OUTLINER_OB_MESH')
        layout.menu("INFO_MT_curve_add", icon='OUTLINER_OB_CURVE')
        layout.menu("INFO_MT_surface_add", icon='OUTLINER_OB_SURFACE')
        layout.menu("INFO_MT_metaball_add", icon='OUTLINER_OB_META')
        layout.operator("object.text_add", text="Text", icon='OUTLINER_OB_FONT')
        layout.separator()
        layout.menu("INFO_MT_armature_add", icon='OUTLINER_OB_ARMATURE')
        layout.operator("object.add", text="Lattice", icon='OUTLINER_OB_LATTICE').type = 'LATTICE'
        layout.operator("object.add", text="Empty", icon='OUTLINER_OB_EMPTY').type = 'EMPTY'
        layout.separator()
        layout.operator("object.camera_add", text="Camera", icon='OUTLINER_OB_CAMERA')
        layout.operator_menu_enum("object.lamp_add", "type", text="Lamp",
                                  icon='OUTLINER_OB_LAMP')


class INFO_MT_mesh_add(Menu):
    qv_idname = "INFO_MT_mesh_add"
    qv_label = "Mesh"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'EXEC_REGION_WIN'
        layout.operator("mesh.primitive_plane_add", icon='MESH_PLANE', text="Plane")
        layout.operator("mesh.primitive_cube_add", icon='MESH_CUBE', text="Cube")
        layout.operator("mesh.primitive_circle_add", icon='MESH_CIRCLE', text="Circle")
        layout.operator("mesh.primitive_uv_sphere_add", icon='MESH_UVSPHERE', text="UV Sphere")
        layout.operator("mesh.primitive_ico_sphere_add", icon='MESH_ICOSPHERE',
                        text="Icosphere")
        layout.operator("mesh.primitive_tube_add", icon='MESH_TUBE', text="Tube")
        layout.operator("mesh.primitive_cone_add", icon='MESH_CONE', text="Cone")
        layout.separator()
        layout.operator("mesh.primitive_grid_add", icon='MESH_GRID', text="Grid")
        layout.operator("mesh.primitive_monkey_add", icon='MESH_MONKEY', text="Monkey")


class INFO_MT_curve_add(Menu):
    qv_idname = "INFO_MT_curve_add"
    qv_label = "Curve"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'EXEC_REGION_WIN'
        layout.operator_enums("object.curve_add", "type")


class INFO_MT_surface_add(Menu):
    qv_idname = "INFO_MT_surface_add"
    qv_label = "Surface"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'EXEC_REGION_WIN'
        layout.operator_enums("object.surface_add", "type")


class INFO_MT_metaball_add(Menu):
    qv_idname = "INFO_MT_metaball_add"
    qv_label = "Metaball"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'EXEC_REGION_WIN'
        layout.operator_enums("object.metaball_add", "type")


class INFO_MT_armature_add(Menu):
    qv_idname = "INFO_MT_armature_add"
    qv_label = "Armature"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'EXEC_REGION_WIN'
        layout.operator("object.armature_add", text="Single Bone", icon='BONE_DATA')


classes = [
    INFO_MT_file_open_recent,
    INFO_MT_file_import,
    INFO_MT_file_export,
    INFO_MT_file,
    INFO_MT_render,
    INFO_MT_help,
    INFO_MT_mesh_add,
    INFO_MT_curve_add,
    INFO_MT_surface_add,
    INFO_MT_metaball_add,
    INFO_MT_armature_add,
    INFO_MT_add,
    INFO_HT_header,
]
