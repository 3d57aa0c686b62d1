/* The mesh editor's operator types, for the registration in mesh_ops.cpp. Each define callback
 * lives with the tool it runs. */
#pragma once

struct wmOperatorType;


/* Extrude, split, repeated extrusion, spin and screw. */
void MESH_OT_extrude(wmOperatorType *ot);
void MESH_OT_spin(wmOperatorType *ot);
void MESH_OT_screw(wmOperatorType *ot);
void MESH_OT_split(wmOperatorType *ot);
void MESH_OT_extrude_repeat(wmOperatorType *ot);
/* Subdivide, fill and the triangle tools (editmesh_subdivide.cpp, editmesh_fill_tools.cpp). */
void MESH_OT_subdivide(wmOperatorType *ot);
void MESH_OT_fill(wmOperatorType *ot);
void MESH_OT_beautify_fill(wmOperatorType *ot);
void MESH_OT_quads_convert_to_tris(wmOperatorType *ot);
void MESH_OT_tris_convert_to_quads(wmOperatorType *ot);
void MESH_OT_edge_flip(wmOperatorType *ot);
void MESH_OT_edge_rotate(wmOperatorType *ot);
void MESH_OT_faces_shade_smooth(wmOperatorType *ot);
void MESH_OT_faces_shade_flat(wmOperatorType *ot);
/* ---- Remove doubles and merge ---- */
void MESH_OT_merge(wmOperatorType *ot);
void MESH_OT_remove_doubles(wmOperatorType *ot);

/* ---- Primitives ---- */
void MESH_OT_primitive_plane_add(wmOperatorType *ot);
void MESH_OT_primitive_cube_add(wmOperatorType *ot);
void MESH_OT_primitive_circle_add(wmOperatorType *ot);
void MESH_OT_primitive_tube_add(wmOperatorType *ot);
void MESH_OT_primitive_cone_add(wmOperatorType *ot);
void MESH_OT_primitive_grid_add(wmOperatorType *ot);
void MESH_OT_primitive_monkey_add(wmOperatorType *ot);
void MESH_OT_primitive_uv_sphere_add(wmOperatorType *ot);
void MESH_OT_primitive_ico_sphere_add(wmOperatorType *ot);

/* ---- Click, loop and ring selection ---- */
void MESH_OT_loop_select(wmOperatorType *ot);
void MESH_OT_loop_multi_select(wmOperatorType *ot);

/* ---- Loop cut and edge rings ---- */
void MESH_OT_edgering_select(wmOperatorType *ot);
void MESH_OT_loopcut(wmOperatorType *ot);
void MESH_OT_knife_cut(wmOperatorType *ot);

/* ---- Hide, seam and sharp marks, smoothing and normals ---- */
void MESH_OT_hide(wmOperatorType *ot);
void MESH_OT_reveal(wmOperatorType *ot);
void MESH_OT_mark_seam(wmOperatorType *ot);
void MESH_OT_mark_sharp(wmOperatorType *ot);
void MESH_OT_vertices_smooth(wmOperatorType *ot);
void MESH_OT_flip_normals(wmOperatorType *ot);
void MESH_OT_solidify(wmOperatorType *ot);
void MESH_OT_normals_make_consistent(wmOperatorType *ot);
/* ---- Linked selection ---- */
void MESH_OT_select_linked(wmOperatorType *ot);
void MESH_OT_select_linked_pick(wmOperatorType *ot);

/* ---- Shortest edge path ---- */
void MESH_OT_select_shortest_path(wmOperatorType *ot);
/* ---- F-gons, make edge/face and duplicate ---- */
void MESH_OT_fgon_make(wmOperatorType *ot);
void MESH_OT_fgon_clear(wmOperatorType *ot);
void MESH_OT_edge_face_add(wmOperatorType *ot);
void MESH_OT_duplicate(wmOperatorType *ot);
void MESH_OT_dupli_extrude_cursor(wmOperatorType *ot);

/* ---- Select similar ---- */
void MESH_OT_select_similar(wmOperatorType *ot);

/* ---- Shape keys, vertex path, region and loop, UVs and colours, select axis ---- */
void MESH_OT_shape_propagate_to_all(wmOperatorType *ot);
void MESH_OT_blend_from_shape(wmOperatorType *ot);
void MESH_OT_select_vertex_path(wmOperatorType *ot);
void MESH_OT_region_to_loop(wmOperatorType *ot);
void MESH_OT_loop_to_region(wmOperatorType *ot);
void MESH_OT_uvs_rotate(wmOperatorType *ot);
void MESH_OT_uvs_mirror(wmOperatorType *ot);
void MESH_OT_colors_rotate(wmOperatorType *ot);
void MESH_OT_colors_mirror(wmOperatorType *ot);
void MESH_OT_select_axis(wmOperatorType *ot);

/* ---- Selection commands ---- */
void MESH_OT_select_all(wmOperatorType *ot);
void MESH_OT_select_inverse(wmOperatorType *ot);
void MESH_OT_select_more(wmOperatorType *ot);
void MESH_OT_select_less(wmOperatorType *ot);
void MESH_OT_select_random(wmOperatorType *ot);
void MESH_OT_select_by_number_vertices(wmOperatorType *ot);
void MESH_OT_select_mirror(wmOperatorType *ot);
void MESH_OT_edges_select_sharp(wmOperatorType *ot);
void MESH_OT_faces_select_linked_flat(wmOperatorType *ot);
void MESH_OT_select_non_manifold(wmOperatorType *ot);
void MESH_OT_select_nth(wmOperatorType *ot);
/* ---- Rip and delete ---- */
void MESH_OT_rip(wmOperatorType *ot);
void MESH_OT_delete(wmOperatorType *ot);

/* ---- Separate, layers and image drop ---- */
void MESH_OT_separate(wmOperatorType *ot);
void MESH_OT_uv_texture_add(wmOperatorType *ot);
void MESH_OT_uv_texture_remove(wmOperatorType *ot);
void MESH_OT_vertex_color_add(wmOperatorType *ot);
void MESH_OT_vertex_color_remove(wmOperatorType *ot);
void MESH_OT_sticky_add(wmOperatorType *ot);
void MESH_OT_sticky_remove(wmOperatorType *ot);
void MESH_OT_drop_named_image(wmOperatorType *ot);
