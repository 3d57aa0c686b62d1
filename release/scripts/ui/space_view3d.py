"""The 3D view: its header, the menus its keymaps call and the extrude operators of the "Mesh"
keymap."""

import _qpy
import qpy

Menu = qpy.types.Menu


# ---- header ----

class VIEW3D_HT_header(qpy.types.Header):
    qv_idname = "VIEW3D_HT_header"
    qv_space_type = 'VIEW_3D'

    def draw(self, context):
        layout = self.layout
        layout.template_header()
        row = layout.row(align=True)
        row.menu("VIEW3D_MT_view")
        if context.mode == 'EDIT_MESH':
            row.menu("VIEW3D_MT_select_edit_mesh")
            row.menu("VIEW3D_MT_edit_mesh")
        else:
            row.menu("VIEW3D_MT_select_object")
            row.menu("VIEW3D_MT_object")
        layout.template_header_3D()


class VIEW3D_MT_view(Menu):
    qv_idname = "VIEW3D_MT_view"
    qv_label = "View"

    def draw(self, context):
        layout = self.layout
        layout.operator("view3d.properties")
        layout.operator("view3d.toolshelf")
        layout.separator()
        for text, view in (("Camera", 'CAMERA'), ("Top", 'TOP'), ("Bottom", 'BOTTOM'),
                           ("Front", 'FRONT'), ("Back", 'BACK'), ("Right", 'RIGHT'),
                           ("Left", 'LEFT')):
            layout.operator("view3d.viewnumpad", text=text).type = view
        layout.separator()
        layout.operator("view3d.view_persportho")
        layout.operator("view3d.localview")
        layout.separator()
        layout.operator("view3d.view_selected")
        layout.operator("view3d.view_all")
        layout.operator("view3d.view_center_cursor")
        layout.operator("view3d.zoom_border")
        layout.operator("view3d.clip_border")
        layout.operator("view3d.fly")
        layout.separator()
        layout.operator("screen.region_quadview")
        layout.operator("screen.screen_full_area")


class VIEW3D_MT_select_object(Menu):
    qv_idname = "VIEW3D_MT_select_object"
    qv_label = "Select"

    def draw(self, context):
        layout = self.layout
        layout.operator("view3d.select_border")
        layout.operator("view3d.select_circle")
        layout.separator()
        layout.operator("object.select_all")
        layout.operator("object.select_inverse")
        layout.operator("object.select_random")
        layout.operator("object.select_mirror")
        layout.operator("object.select_by_layer")
        layout.operator_menu_enum("object.select_by_type", "type", text="Select All by Type")
        layout.operator_menu_enum("object.select_grouped", "type", text="Select Grouped")
        layout.operator_menu_enum("object.select_linked", "type", text="Select Linked")
        layout.operator("object.select_same_group")


class VIEW3D_MT_object(Menu):
    qv_idname = "VIEW3D_MT_object"
    qv_label = "Object"

    def draw(self, context):
        layout = self.layout
        layout.menu("VIEW3D_MT_object_clear")
        layout.menu("VIEW3D_MT_object_apply")
        layout.menu("VIEW3D_MT_snap")
        layout.separator()
        layout.operator("object.duplicate_move")
        layout.operator("object.duplicate_move_linked")
        layout.operator("object.delete", text="Delete...")
        layout.separator()
        layout.menu("VIEW3D_MT_make_links")
        layout.menu("VIEW3D_MT_make_single_user")
        layout.separator()
        layout.operator("object.editmode_toggle")
        layout.menu("VIEW3D_MT_object_specials")


class VIEW3D_MT_object_clear(Menu):
    qv_idname = "VIEW3D_MT_object_clear"
    qv_label = "Clear"

    def draw(self, context):
        layout = self.layout
        layout.operator("object.location_clear", text="Location")
        layout.operator("object.rotation_clear", text="Rotation")
        layout.operator("object.scale_clear", text="Scale")
        layout.operator("object.origin_clear", text="Origin")


class VIEW3D_MT_object_apply(Menu):
    qv_idname = "VIEW3D_MT_object_apply"
    qv_label = "Apply"

    def draw(self, context):
        layout = self.layout
        layout.operator("object.location_apply", text="Location")
        layout.operator("object.rotation_apply", text="Rotation")
        layout.operator("object.scale_apply", text="Scale")
        layout.separator()
        layout.operator("object.visual_transform_apply", text="Visual Transform")
        layout.operator("object.duplicates_make_real")


class VIEW3D_MT_object_specials(Menu):
    qv_idname = "VIEW3D_MT_object_specials"
    qv_label = "Specials"

    def draw(self, context):
        layout = self.layout
        layout.operator_menu_enum("object.origin_set", "type", text="Set Origin")
        layout.operator("object.duplicates_make_real")
        layout.operator("object.editmode_toggle")


class VIEW3D_MT_make_links(Menu):
    qv_idname = "VIEW3D_MT_make_links"
    qv_label = "Make Links"

    def draw(self, context):
        layout = self.layout
        layout.operator("object.group_link")
        layout.operator("object.group_instance_add")


class VIEW3D_MT_make_single_user(Menu):
    qv_idname = "VIEW3D_MT_make_single_user"
    qv_label = "Make Single User"

    def draw(self, context):
        layout = self.layout
        layout.operator("object.duplicates_make_real")


class VIEW3D_MT_snap(Menu):
    qv_idname = "VIEW3D_MT_snap"
    qv_label = "Snap"

    def draw(self, context):
        layout = self.layout
        layout.operator("view3d.snap_selected_to_grid", text="Selection to Grid")
        layout.operator("view3d.snap_selected_to_cursor", text="Selection to Cursor")
        layout.separator()
        layout.operator("view3d.snap_cursor_to_selected", text="Cursor to Selected")
        layout.operator("view3d.snap_cursor_to_center", text="Cursor to Center")
        layout.operator("view3d.snap_cursor_to_grid", text="Cursor to Grid")
        layout.operator("view3d.snap_cursor_to_active", text="Cursor to Active")


# ---- mesh edit mode ----

class VIEW3D_MT_select_edit_mesh(Menu):
    qv_idname = "VIEW3D_MT_select_edit_mesh"
    qv_label = "Select"

    def draw(self, context):
        layout = self.layout
        layout.operator("view3d.select_border")
        layout.operator("view3d.select_circle")
        layout.separator()
        layout.operator("mesh.select_all", text="Select/Deselect All")
        layout.operator("mesh.select_inverse", text="Inverse")
        layout.operator("mesh.select_random", text="Random")
        layout.operator("mesh.select_nth", text="Every N Number of Verts")
        layout.operator("mesh.select_mirror", text="Mirror")
        layout.operator("mesh.select_by_number_vertices", text="Triangles").type = 'TRIANGLES'
        layout.operator("mesh.select_by_number_vertices", text="Quads").type = 'QUADS'
        layout.operator("mesh.select_by_number_vertices", text="Loose Verts/Edges").type = 'OTHER'
        layout.operator("mesh.select_non_manifold", text="Non Manifold")
        layout.operator("mesh.select_similar", text="Similar")
        layout.separator()
        layout.operator("mesh.select_less", text="Less")
        layout.operator("mesh.select_more", text="More")
        layout.separator()
        layout.operator("mesh.select_linked", text="Linked")
        layout.operator("mesh.select_vertex_path", text="Vertex Path")
        layout.operator("mesh.loop_multi_select", text="Edge Loop")
        layout.operator("mesh.loop_multi_select", text="Edge Ring").ring = True
        layout.separator()
        layout.operator("mesh.loop_to_region")
        layout.operator("mesh.region_to_loop")


class VIEW3D_MT_edit_mesh(Menu):
    qv_idname = "VIEW3D_MT_edit_mesh"
    qv_label = "Mesh"

    def draw(self, context):
        layout = self.layout
        layout.operator("ed.undo")
        layout.operator("ed.redo")
        layout.separator()
        layout.menu("VIEW3D_MT_snap")
        layout.separator()
        layout.operator("mesh.extrude_region_move", text="Extrude Region")
        layout.operator("mesh.duplicate_move")
        layout.operator("mesh.delete", text="Delete...")
        layout.separator()
        layout.menu("VIEW3D_MT_edit_mesh_vertices")
        layout.menu("VIEW3D_MT_edit_mesh_edges")
        layout.menu("VIEW3D_MT_edit_mesh_faces")
        layout.menu("VIEW3D_MT_edit_mesh_normals")
        layout.separator()
        layout.menu("VIEW3D_MT_edit_mesh_showhide")


class VIEW3D_MT_edit_mesh_selection_mode(Menu):
    qv_idname = "VIEW3D_MT_edit_mesh_selection_mode"
    qv_label = "Mesh Select Mode"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_WIN'
        for text, mode in (("Vertex", "(True, False, False)"), ("Edge", "(False, True, False)"),
                           ("Face", "(False, False, True)")):
            props = layout.operator("wm.context_set_value", text=text)
            props.value = mode
            props.path = "tool_settings.mesh_selection_mode"


class VIEW3D_MT_edit_mesh_extrude(Menu):
    qv_idname = "VIEW3D_MT_edit_mesh_extrude"
    qv_label = "Extrude"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_WIN'
        layout.operator("mesh.extrude_region_move", text="Region")
        layout.operator("mesh.extrude_faces_move", text="Individual Faces")
        layout.operator("mesh.extrude_edges_move", text="Edges Only")
        layout.operator("mesh.extrude_vertices_move", text="Vertices Only")


class VIEW3D_MT_edit_mesh_specials(Menu):
    qv_idname = "VIEW3D_MT_edit_mesh_specials"
    qv_label = "Specials"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_WIN'
        layout.operator("mesh.subdivide", text="Subdivide")
        layout.operator("mesh.subdivide", text="Subdivide Smooth").smoothness = 1.0
        layout.operator("mesh.merge", text="Merge...")
        layout.operator("mesh.remove_doubles")
        layout.operator("mesh.hide", text="Hide")
        layout.operator("mesh.reveal", text="Reveal")
        layout.operator("mesh.select_inverse")
        layout.operator("mesh.flip_normals")
        layout.operator("mesh.vertices_smooth", text="Smooth")
        layout.operator("mesh.faces_shade_smooth")
        layout.operator("mesh.faces_shade_flat")
        layout.operator("mesh.blend_from_shape")
        layout.operator("mesh.shape_propagate_to_all")
        layout.operator("mesh.select_vertex_path")


class VIEW3D_MT_edit_mesh_vertices(Menu):
    qv_idname = "VIEW3D_MT_edit_mesh_vertices"
    qv_label = "Vertices"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_WIN'
        layout.operator("mesh.merge")
        layout.operator("mesh.rip_move")
        layout.operator("mesh.split")
        layout.operator("mesh.separate")
        layout.separator()
        layout.operator("mesh.vertices_smooth")
        layout.operator("mesh.remove_doubles")
        layout.operator("mesh.select_vertex_path")
        layout.separator()
        layout.operator("mesh.blend_from_shape")
        layout.operator("object.vertex_group_blend")
        layout.operator("mesh.shape_propagate_to_all")
        layout.separator()
        layout.menu("VIEW3D_MT_vertex_group")
        layout.menu("VIEW3D_MT_hook")


class VIEW3D_MT_edit_mesh_edges(Menu):
    qv_idname = "VIEW3D_MT_edit_mesh_edges"
    qv_label = "Edges"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_WIN'
        layout.operator("mesh.edge_face_add")
        layout.operator("mesh.subdivide")
        layout.separator()
        layout.operator("mesh.mark_seam")
        layout.operator("mesh.mark_seam", text="Clear Seam").clear = True
        layout.separator()
        layout.operator("mesh.mark_sharp")
        layout.operator("mesh.mark_sharp", text="Clear Sharp").clear = True
        layout.separator()
        layout.operator("mesh.edge_rotate", text="Rotate Edge CW").direction = 'CW'
        layout.operator("mesh.edge_rotate", text="Rotate Edge CCW").direction = 'CCW'
        layout.separator()
        layout.operator("transform.edge_slide")
        layout.operator("transform.edge_crease")
        layout.operator("mesh.loop_multi_select", text="Edge Loop")
        layout.operator("mesh.loop_multi_select", text="Edge Ring").ring = True
        layout.operator("mesh.loop_to_region")
        layout.operator("mesh.region_to_loop")


class VIEW3D_MT_edit_mesh_faces(Menu):
    qv_idname = "VIEW3D_MT_edit_mesh_faces"
    qv_label = "Faces"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_WIN'
        layout.operator("mesh.edge_face_add")
        layout.operator("mesh.fill")
        layout.operator("mesh.beautify_fill")
        layout.operator("mesh.solidify")
        layout.separator()
        layout.operator("mesh.quads_convert_to_tris")
        layout.operator("mesh.tris_convert_to_quads")
        layout.operator("mesh.edge_flip")
        layout.separator()
        layout.operator("mesh.faces_shade_smooth")
        layout.operator("mesh.faces_shade_flat")
        layout.separator()
        layout.operator("mesh.fgon_make")
        layout.operator("mesh.fgon_clear")


class VIEW3D_MT_edit_mesh_normals(Menu):
    qv_idname = "VIEW3D_MT_edit_mesh_normals"
    qv_label = "Normals"

    def draw(self, context):
        layout = self.layout
        layout.operator("mesh.normals_make_consistent", text="Recalculate Outside")
        layout.operator("mesh.normals_make_consistent", text="Recalculate Inside").inside = True
        layout.separator()
        layout.operator("mesh.flip_normals")


class VIEW3D_MT_edit_mesh_showhide(Menu):
    qv_idname = "VIEW3D_MT_edit_mesh_showhide"
    qv_label = "Show/Hide"

    def draw(self, context):
        layout = self.layout
        layout.operator("mesh.reveal", text="Show Hidden")
        layout.operator("mesh.hide", text="Hide Selected")
        layout.operator("mesh.hide", text="Hide Unselected").unselected = True


class VIEW3D_MT_uv_map(Menu):
    qv_idname = "VIEW3D_MT_uv_map"
    qv_label = "UV Mapping"

    def draw(self, context):
        layout = self.layout
        layout.operator("uv.unwrap")
        layout.operator("uv.cube_project")
        layout.operator("uv.cylinder_project")
        layout.operator("uv.sphere_project")
        layout.operator("uv.project_from_view")
        layout.operator("uv.reset")
        layout.separator()
        layout.operator("mesh.uv_texture_add")
        layout.operator("mesh.uv_texture_remove")
        layout.separator()
        layout.operator_menu_enum("mesh.uvs_rotate", "direction", text="Rotate UVs")
        layout.operator_menu_enum("mesh.uvs_mirror", "axis", text="Mirror UVs")


class VIEW3D_MT_vertex_group(Menu):
    qv_idname = "VIEW3D_MT_vertex_group"
    qv_label = "Vertex Groups"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'EXEC_AREA'
        layout.operator("object.vertex_group_assign", text="Assign to New Group").new = True
        layout.operator("object.vertex_group_assign", text="Assign to Active Group")
        layout.operator("object.vertex_group_remove_from", text="Remove from Active Group")
        layout.operator("object.vertex_group_remove_from", text="Remove from All").all = True
        layout.separator()
        layout.operator("object.vertex_group_set_active", text="Set Active Group")
        layout.operator("object.vertex_group_remove", text="Remove Active Group")
        layout.operator("object.vertex_group_remove", text="Remove All Groups").all = True


class VIEW3D_MT_hook(Menu):
    qv_idname = "VIEW3D_MT_hook"
    qv_label = "Hooks"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'EXEC_AREA'
        layout.operator("object.hook_add_newob")
        layout.operator("object.hook_add_selob")
        layout.separator()
        layout.operator_menu_enum("object.hook_assign", "modifier")
        layout.operator_menu_enum("object.hook_remove", "modifier")
        layout.operator_menu_enum("object.hook_select", "modifier")
        layout.operator_menu_enum("object.hook_reset", "modifier")
        layout.operator_menu_enum("object.hook_recenter", "modifier")


# ---- curve, armature and pose modes ----

class VIEW3D_MT_edit_curve_specials(Menu):
    qv_idname = "VIEW3D_MT_edit_curve_specials"
    qv_label = "Specials"

    def draw(self, context):
        layout = self.layout
        layout.operator("curve.subdivide")
        layout.operator("curve.switch_direction")
        layout.operator("curve.spline_weight_set")
        layout.operator("curve.radius_set")
        layout.operator("curve.smooth")
        layout.operator("curve.smooth_radius")


class VIEW3D_MT_particle_specials(Menu):
    qv_idname = "VIEW3D_MT_particle_specials"
    qv_label = "Specials"

    def draw(self, context):
        layout = self.layout
        layout.operator("particle.rekey")
        layout.operator("particle.subdivide")
        layout.operator("particle.select_roots")
        layout.operator("particle.select_tips")
        layout.separator()
        layout.operator("particle.remove_doubles")


class VIEW3D_MT_armature_specials(Menu):
    qv_idname = "VIEW3D_MT_armature_specials"
    qv_label = "Specials"

    def draw(self, context):
        layout = self.layout
        layout.operator_context = 'INVOKE_REGION_WIN'
        layout.operator("armature.subdivide_multi", text="Subdivide")
        layout.operator("armature.switch_direction", text="Switch Direction")
        layout.separator()
        layout.operator_context = 'EXEC_REGION_WIN'
        layout.operator("armature.autoside_names", text="AutoName Left/Right").type = 'XAXIS'
        layout.operator("armature.autoside_names", text="AutoName Front/Back").type = 'YAXIS'
        layout.operator("armature.autoside_names", text="AutoName Top/Bottom").type = 'ZAXIS'
        layout.operator("armature.flip_names", text="Flip Names")


class VIEW3D_MT_pose_apply(Menu):
    qv_idname = "VIEW3D_MT_pose_apply"
    qv_label = "Apply"

    def draw(self, context):
        layout = self.layout
        layout.operator("pose.armature_apply")
        layout.operator("pose.visual_transform_apply")


class VIEW3D_MT_pose_group(Menu):
    qv_idname = "VIEW3D_MT_pose_group"
    qv_label = "Bone Groups"

    def draw(self, context):
        layout = self.layout
        layout.operator("pose.group_add")
        layout.operator("pose.group_remove")
        layout.separator()
        layout.operator("pose.group_assign")
        layout.operator("pose.group_unassign")


# ---- the extrude operators of the "Mesh" keymap ----

class VIEW3D_OT_edit_mesh_extrude_move_normal(qpy.types.Macro):
    """A macro, so that one undo step holds the extrusion and the move."""
    qv_idname = "view3d.edit_mesh_extrude_move_normal"
    qv_label = "Extrude and Move on Normals"
    qv_description = "Extrude the selected region and move it along its normal"
    qv_options = {'REGISTER', 'UNDO'}

    @classmethod
    def define_steps(cls):
        extrude = _qpy.ops.macro_define(cls, "MESH_OT_extrude")
        extrude.properties.type = 'REGION'
        # The normal orientation puts the region's normal on the local Z axis.
        move = _qpy.ops.macro_define(cls, "TRANSFORM_OT_translate")
        move.properties.constraint_orientation = 'NORMAL'
        move.properties.constraint_axis = (False, False, True)
        move.properties.proportional = 'DISABLED'
        move.properties.mirror = False


class VIEW3D_OT_edit_mesh_extrude_individual_move(qpy.types.Operator):
    qv_idname = "view3d.edit_mesh_extrude_individual_move"
    qv_label = "Extrude Individual and Move"
    qv_description = "Extrude each selected element on its own and move the result"
    # The extrude macro it runs keeps the undo step of its own.
    qv_options = {'REGISTER'}

    def invoke(self, context, event):
        mode = tuple(context.tool_settings.mesh_selection_mode)
        if mode[2]:
            result = qpy.ops.mesh.extrude_faces_move('INVOKE_REGION_WIN')
        elif mode[1]:
            result = qpy.ops.mesh.extrude_edges_move('INVOKE_REGION_WIN')
        else:
            result = qpy.ops.mesh.extrude_vertices_move('INVOKE_REGION_WIN')
        # The move runs modal as an operator of its own; this one, which has no modal handler,
        # would be kept as running and never freed.
        if 'RUNNING_MODAL' in result:
            return {'FINISHED'}
        return result


classes = [
    VIEW3D_OT_edit_mesh_extrude_move_normal,
    VIEW3D_OT_edit_mesh_extrude_individual_move,
    VIEW3D_MT_view,
    VIEW3D_MT_select_object,
    VIEW3D_MT_object_clear,
    VIEW3D_MT_object_apply,
    VIEW3D_MT_object_specials,
    VIEW3D_MT_make_links,
    VIEW3D_MT_make_single_user,
    VIEW3D_MT_snap,
    VIEW3D_MT_object,
    VIEW3D_MT_select_edit_mesh,
    VIEW3D_MT_edit_mesh_selection_mode,
    VIEW3D_MT_edit_mesh_extrude,
    VIEW3D_MT_edit_mesh_specials,
    VIEW3D_MT_vertex_group,
    VIEW3D_MT_hook,
    VIEW3D_MT_edit_mesh_vertices,
    VIEW3D_MT_edit_mesh_edges,
    VIEW3D_MT_edit_mesh_faces,
    VIEW3D_MT_edit_mesh_normals,
    VIEW3D_MT_edit_mesh_showhide,
    VIEW3D_MT_edit_mesh,
    VIEW3D_MT_uv_map,
    VIEW3D_MT_edit_curve_specials,
    VIEW3D_MT_armature_specials,
    VIEW3D_MT_particle_specials,
    VIEW3D_MT_pose_apply,
    VIEW3D_MT_pose_group,
    VIEW3D_HT_header,
]
