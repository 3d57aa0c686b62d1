/* The edit-mesh library: element creation, lookup and release, the edge hash, bulk loads, the
 * program-wide index arrays, element data, and the selection model. Operations take the edit
 * mesh first and work on flags. Main thread only: the vertex hash counter, the index arrays and
 * the allocation mode are program-wide and unguarded. */
#pragma once

#include "notifier_codes.h"
#include "QVI_editmesh_types.h"

#include <cstddef>
#include <cstdint>

struct CustomData;
struct Mesh;
struct Object;
struct ReportList;
struct Scene;
struct ViewContext3D;
struct bContext;
struct UvMapVert;
struct UvVertMap;

/* ---- Face corners by number: corner i and the side from corner i to the next ---- */

inline int em_face_corner_count(const EditMeshFace *efa)
{
  return efa->v4 ? 4 : 3;
}
inline EditMeshVert *em_face_vert(const EditMeshFace *efa, int i)
{
  EditMeshVert *const verts[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
  return verts[i];
}
inline EditMeshEdge *em_face_edge(const EditMeshFace *efa, int i)
{
  EditMeshEdge *const edges[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
  return edges[i];
}

/* ---- Elements ---- */

/* Whether a was made before b: the order an edge keeps its ends in (v1 first), so that results
 * follow the order elements are made in, never where their records lie. Records not made by
 * EM_vert_create (all numbered 0) go by address. */
inline bool em_vert_made_before(const EditMeshVert *a, const EditMeshVert *b)
{
  if (a->creation_number != b->creation_number) {
    return a->creation_number < b->creation_number;
  }
  return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

/* Appended to em->verts; co may be null (origin). With an example, its data block and bevel
 * weight are copied; nothing else. Null, with the mesh as it was, short of memory. */
EditMeshVert *EM_vert_create(EditMesh *em, const float co[3], const EditMeshVert *example);
/* For a vertex the caller has already unlinked from em->verts. */
void EM_vert_release(EditMesh *em, EditMeshVert *eve);
/* The edge joining va and vb in either order, or null. */
EditMeshEdge *EM_edge_lookup(EditMesh *em, const EditMeshVert *va, const EditMeshVert *vb);
/* The existing or a new edge; null when an end is missing or both ends are one vertex, or short
 * of memory. */
EditMeshEdge *EM_edge_create(EditMesh *em, EditMeshVert *va, EditMeshVert *vb,
                             const EditMeshEdge *example);
/* Turns eed, unlinked from em->edges and absent from the edge hash, into the edge that
 * EM_edge_create(em, va, vb, eed) would make when no edge joins va and vb: the record is reused
 * and appended, but not entered in the edge hash (the caller rebuilds it). */
void em_edge_relink(EditMesh *em, EditMeshEdge *eed, EditMeshVert *va, EditMeshVert *vb);
/* Unlinks from em->edges and the edge hash. */
void EM_edge_detach(EditMesh *em, EditMeshEdge *eed);
/* For an edge already detached. */
void EM_edge_release(EditMesh *em, EditMeshEdge *eed);
/* A triangle when v4 is null or repeats a corner; null when two of v1..v3 coincide or short of
 * memory (edges made on the way stay). example gives material, flags and data, example_edges the edges' examples. */
EditMeshFace *EM_face_create(EditMesh *em, EditMeshVert *v1, EditMeshVert *v2, EditMeshVert *v3,
                             EditMeshVert *v4, const EditMeshFace *example,
                             const EditMeshFace *example_edges);
/* A new edge for a pair the caller knows has none yet (no lookup); null as for EM_edge_create.
 * example as for EM_edge_create. */
EditMeshEdge *em_edge_create_absent(EditMesh *em, EditMeshVert *va, EditMeshVert *vb,
                                    const EditMeshEdge *example = nullptr);
/* As em_edge_create_absent, but not entered in the edge hash: for a pass that finds its new edges
 * itself and rebuilds the hash before anything else looks one up. */
EditMeshEdge *em_edge_create_unhashed(EditMesh *em, EditMeshVert *va, EditMeshVert *vb,
                                      const EditMeshEdge *example = nullptr);
/* A side's edge from the caller's own table, or null to look it up (or make it) as usual. */
using EMEdgeFinder = EditMeshEdge *(*)(void *ctx, const EditMeshVert *va, const EditMeshVert *vb);
/* EM_face_create without edge examples, asking find for each side's edge first; example gives
 * material, flags and data. */
EditMeshFace *em_face_create_found(EditMesh *em, EditMeshVert *v1, EditMeshVert *v2,
                                   EditMeshVert *v3, EditMeshVert *v4, EMEdgeFinder find,
                                   void *ctx, const EditMeshFace *example = nullptr);
/* For a face the caller has already unlinked from em->faces. */
void EM_face_release(EditMesh *em, EditMeshFace *efa);
/* The rebuilds and em_edge_hash_add are false when no table can be had: lookups then miss. */
bool EM_edge_hash_rebuild(EditMesh *em);
/* For edge lists in which no two edges join the same pair: no lookups while filling. */
bool em_edge_hash_rebuild_unique(EditMesh *em);
/* Without the hash, detaching skips it: for passes that detach many edges and then rebuild it. */
void em_edge_hash_drop(EditMesh *em);
/* Enters eed without looking for an edge joining the same pair: for refilling, after
 * em_edge_hash_drop, from an edge list in which no two edges do. */
bool em_edge_hash_add(EditMesh *em, EditMeshEdge *eed);
/* Everything the edit mesh holds, not the record; null does nothing. */
void EM_editmesh_free(EditMesh *em);
/* Release every element of list (one of em's or a list of em's elements) and empty it; em's own
 * lists also zero their counts. */
void em_vert_list_release_all(EditMesh *em, ListBase *list);
void em_edge_list_release_all(EditMesh *em, ListBase *list);
void em_face_list_release_all(EditMesh *em, ListBase *list);
/* Reserves the records of a bulk load and creates from them until em_block_alloc_end; creation
 * must not exceed the counts (0 edges with faces reserves four per face). */
void em_block_alloc_begin(int totvert, int totedge, int totface, EditMesh *em);
/* The same for a bulk creation in a loaded edit mesh: the records are one more block of
 * em->record_blocks; creation beyond the counts falls back to single records. Released records
 * of a block are given back with the edit mesh. */
void em_block_reserve(EditMesh *em, int totvert, int totedge, int totface);
void em_block_alloc_end(void);
/* Gives a null block variable of one of em's sets a zeroed block from the bulk load's run of
 * that kind (reserved on first use for the load's counts); leaves it null outside a load or past
 * the counts, for the custom-data calls to allocate alone. */
void em_data_block_take(EditMesh *em, CustomData *set, void **block);
/* CustomData_block_release for em's element blocks, which may lie in a run of the load. */
void em_data_block_release(EditMesh *em, CustomData *set, void **block);
/* A guarded block for records zeroed one by one as they are handed out: *r_zeroed (when given)
 * tells whether it came zeroed already (a large block has a mapping of its own), so that handing
 * out need not clear it. A block that will be written whole has its pages made at once: fresh
 * huge pages are often ones the host has taken back, and cost more than small ones made in one
 * call. One filled only as far as it is used gets the huge-page advice. */
void *em_block_alloc_huge(size_t len, const char *name, bool *r_zeroed, bool whole);
/* A zeroed block, written whole: from the heap it is cleared after its pages are made. */
void *em_block_alloc_zeroed_huge(size_t len, const char *name);

/* ---- Queries ---- */

/* Null when vert is not an end of the edge. */
EditMeshVert *EM_edge_other_vert(const EditMeshEdge *eed, const EditMeshVert *eve);
EditMeshVert *EM_edges_shared_vert(const EditMeshEdge *a, const EditMeshEdge *b);
int EM_edge_uses_vert(const EditMeshEdge *eed, const EditMeshVert *eve);
int EM_face_uses_edge(const EditMeshFace *efa, const EditMeshEdge *eed);
int EM_has_uv_layer(const EditMesh *em);
int EM_has_color_layer(const EditMesh *em);
/* The UV data of the active face (EM_active_face_get with sloppy as its fallback) with the face
 * in r_face and its colours (or null without a colour layer) in r_mcol, either out may be null;
 * null, with both outs cleared, without a UV layer or an active face. */
struct MCol;
struct MTFace;
MTFace *EM_active_uv_face_get(EditMesh *em, EditMeshFace **r_face, MCol **r_mcol, int sloppy);

/* Program-wide arrays in list order for the kinds asked for; built ones are replaced. */
void EM_index_arrays_build(EditMesh *em, int verts, int edges, int faces);
void EM_index_arrays_release(void);
/* Null when the array is not built or index is out of range. */
EditMeshVert *EM_vert_at_index(int index);
EditMeshEdge *EM_edge_at_index(int index);
EditMeshFace *EM_face_at_index(int index);

/* Count, store in the selected-count field and return. */
int EM_count_selected_verts(EditMesh *em);
int EM_count_selected_edges(EditMesh *em);
int EM_count_selected_faces(EditMesh *em);
void EM_counts_update(EditMesh *em);

void EM_active_face_set(EditMesh *em, EditMeshFace *efa);
/* act_face; with fallback and none set, the newest unhidden face of the history, else the first
 * selected face, else null. */
EditMeshFace *EM_active_face_get(EditMesh *em, int fallback);
/* The 3D view's context with the edit object's edit mesh. */
void EM_view_context_fill(const bContext *C, ViewContext3D *vc);

/* ---- Element data ---- */

/* target = (1 - t) va + t vb, when both have data blocks. */
void EM_vert_data_interpolate(EditMesh *em, const EditMeshVert *va, const EditMeshVert *vb,
                              EditMeshVert *target, float t);
/* Corner k of target from corner ik (0..3 of fa, 4..7 of fb); i4 = -1 for a triangle. */
void EM_face_data_interpolate(EditMesh *em, const EditMeshFace *fa, const EditMeshFace *fb,
                              EditMeshFace *target, int i1, int i2, int i3, int i4);
EditMeshFace *EM_face_from_corners(EditMesh *em, EditMeshFace *fa, EditMeshFace *fb, int i1, int i2,
                                   int i3, int i4);
/* data is &em->vdata or &em->fdata; every element's block is re-laid. */
void EM_data_layer_add(EditMesh *em, CustomData *data, int type);
void EM_data_layer_remove_active(EditMesh *em, CustomData *data, int type);

/* ---- Selection ---- */

/* The face (or edge) with its edges and vertices, bit EM_SELECT. */
void EM_face_select_flag_set(EditMeshFace *efa, int on);
void EM_edge_select_flag_set(EditMeshEdge *eed, int on);
/* As EM_face_select_flag_set, for an f-gon member every face of its f-gon. */
void EM_face_select_with_fgon(EditMesh *em, EditMeshFace *efa, int on);
int EM_face_any_vert_flag(const EditMeshFace *efa, int bits);
int EM_face_all_verts_flag(const EditMeshFace *efa, int bits);

void EM_flag_clear_all(EditMesh *em, int bits);
void EM_flag_set_all(EditMesh *em, int bits);
void EM_flag_set_all_by_mode(EditMesh *em, int bits);
void EM_flush_select_from_verts(EditMesh *em);
void EM_flush_deselect_from_verts(EditMesh *em);
void EM_selectmode_flush(EditMesh *em);
void EM_selectmode_apply(EditMesh *em);
/* When em's select mode differs from mode, em takes mode and its selection is re-derived. */
void EM_selectmode_set(EditMesh *em, int mode);
void EM_selection_convert(EditMesh *em, int old_mode, int new_mode);
void EM_selectmode_to_scene(Scene *scene, Object *obedit);
void EM_hide_propagate(EditMesh *em);
void EM_fgon_flags_compute(EditMesh *em);
void em_fgon_selection_sync(EditMesh *em);
/* Keeps every n-th element from the active one selected: 1, or 0 without a usable start. */
int EM_deselect_nth(EditMesh *em, int n);

void EM_selection_history_add(EditMesh *em, void *element, int type);
void EM_selection_history_remove(EditMesh *em, const void *element);
void EM_selection_history_validate(EditMesh *em);
void EM_selection_history_strip(EditMesh *em);
/* Fills r_entry (zeroed first) with the active element: 1, or 0 when there is none. */
int EM_active_element_get(EditMesh *em, EditMeshSelection *r_entry);
void EM_selection_center(float r_center[3], const EditMeshSelection *entry);
void EM_selection_normal(float r_normal[3], const EditMeshSelection *entry);
void EM_selection_plane(float r_plane[3], const EditMeshSelection *entry);

/* ---- Conversion ---- */

/* Builds (or rebuilds, reusing the record) ob's mesh's edit mesh from the stored mesh; scene
 * gives the select mode (null: vertex mode). With an active shape key the edit-mode undo steps
 * are cleared. Stored selection entries that name nothing selected, or nothing at all, are
 * dropped. False short of memory, with a line on standard error and the object's edit mesh (or
 * its lack of one) as it was. */
bool EM_editmesh_from_mesh(Scene *scene, Object *ob);
/* Writes ob's mesh's edit mesh back into the mesh (and its shape keys, the vertex parents and
 * hooks of other objects); the edit mesh stays usable. Nothing without an edit mesh. False short
 * of memory, with a line on standard error and the stored mesh as it was: the edit mesh then
 * holds the only copy of the edits and must be kept. */
[[nodiscard]] bool EM_mesh_from_editmesh(Scene *scene, Object *ob);
/* Face counts per edge in mark2 for writing back: 0 loose, 1 drawn, 2 between two faces flat
 * within the tolerance. Recomputes the normals and the counts; overwrites the edges' tmp. */
void em_edge_draw_flags(Mesh *me, EditMesh *em);
/* EM_selectmode_apply, EM_hide_propagate and EM_fgon_flags_compute, in that order, for an edit
 * mesh just built from a stored mesh; fewer passes in vertex mode. */
void em_load_flags_apply(EditMesh *em);

/* ---- Mirror lookup ---- */

/* X-mirror partners across the object's local X = 0 plane, spatially (positions within 0.00002,
 * through a program-wide grid) or, with the mesh's ME_EDIT_MIRROR_TOPO, by a topology signature
 * (a program-wide table). Both tables serve the mesh that asked last and are dropped whenever an
 * edit mesh is freed; lookups do not check which mesh a table was built for.
 *
 * Spatial grid, by mode: 's' builds it (from em's vertices when em is the mesh's edit mesh, else
 * from the stored vertices), 'e' frees it (ob may be null), 'u' looks co up, building first when
 * there is no grid: the stored vertex index, or the EditMeshVert address as an integer, or -1
 * (also for a non-finite co, or when the grid holds the other kind of source). */
intptr_t ED_mesh_mirror_spatial_table(Object *ob, EditMesh *em, const float co[3], char mode);
/* Topology table: 's' builds, 'e' frees, 'u' rebuilds when the vertex count or the object's mode
 * changed. 0, or -1 when the table is missing (no vertices, no memory, not a mesh). */
int ED_mesh_mirror_topology_table(Object *ob, char mode);
/* Frees both tables. */
void ED_mesh_mirror_end(void);
/* The partner of stored vertex index, or -1. */
int ED_mesh_mirror_vertex_index(Object *ob, int index);
/* The partner of eve, index its list position (-1: none with topology mirror), co its position
 * for the spatial lookup (null: eve->co); null when there is none. */
EditMeshVert *ED_editmesh_mirror_vert(Object *ob, EditMesh *em, EditMeshVert *eve,
                                      const float co[3], int index);
/* The edit vertex at co with X negated, or null. */
EditMeshVert *editmesh_mirror_vert_spatial(const float co[3], Object *ob, EditMesh *em);
/* Two ints per stored face: its mirror face's index (-1 none) and the rotation 0..3 that maps
 * one onto the other. Rebuilds and frees the spatial grid. Null without faces or on no memory;
 * the caller frees it. */
int *ED_mesh_mirror_faces(Object *ob, EditMesh *em);
/* Points mirror partners at each other through tmp.v (a vertex on the plane at itself, others
 * null). */
void EM_mirror_pairs_build(Object *ob, EditMesh *em);
/* Selects the partners of the selected vertices off the plane; without extend the vertices
 * themselves are deselected. Flushing is the caller's. */
void EM_select_mirrored(Object *ob, EditMesh *em, int extend);

/* ---- Normals and face queries ---- */

/* Face normals and centres, then unit vertex normals (a vertex without faces: its position
 * normalised). */
void EM_normals_recompute(EditMesh *em);
/* Its steps, for passes that do more at once: with every vertex normal zeroed, each face's
 * normal and centre, added to its corners' normals; then each vertex's made unit. */
void em_face_normal_accumulate(EditMeshFace *efa);
void em_vert_normal_finish(EditMeshVert *eve);
/* The first face made of exactly these corners in any order (v4 null: a triangle), or null. */
EditMeshFace *EM_face_exists(EditMesh *em, EditMeshVert *v1, EditMeshVert *v2, EditMeshVert *v3,
                             EditMeshVert *v4);
/* 1 when every corner of efa is among corners (corners[3] null: three) and both have as many. */
int em_face_same_verts(const EditMeshVert *const corners[4], const EditMeshFace *efa);
/* 1 when the diagonals cross in the plane the quad faces most. */
int EM_quad_is_convex(const float v1[3], const float v2[3], const float v3[3], const float v4[3]);
float EM_face_area(const EditMeshFace *efa);
float EM_face_perimeter(const EditMeshFace *efa);
/* Per vertex (numbered in tmp in list order) the face corners using it (face = list index of the
 * face), grouped by active-layer UVs closer than limit in u and v, each group's first entry
 * separate. Only visible selected faces with selected_only. build_face_index builds the face
 * index array for the call. Null without corners, without a UV layer or on no memory. */
UvVertMap *EM_uv_vert_map_build(EditMesh *em, int selected_only, int build_face_index,
                                const float limit[2]);
/* The first entry of vertex v, or null. */
UvMapVert *EM_uv_vert_map_get(UvVertMap *vmap, int v);
/* Null is ignored. */
void EM_uv_vert_map_free(UvVertMap *vmap);
/* Vertex normals from edge normals weighted by the angle between each edge's faces. Replaces
 * the index arrays and tmp. */
void EM_vertex_normals_angle_weighted(EditMesh *em);
/* Moves the vertices of the selected faces along their angle-weighted normals so the shell
 * lies thickness away from every face. */
void EM_solidify(EditMesh *em, float thickness);
/* 1 with a mesh in edit mode and a 3D view area. */
int ED_poll_editmesh_and_view3d(bContext *C);

/* ---- Extrusion, duplication and deletion by flag ----
 *
 * flag is a bit of the elements' select (EM_SELECT unless stated). Extrusions return 'n' when a
 * usable normal was accumulated into nor (move along it), 'g' otherwise (move freely), 0 when
 * nothing was extruded and EM_EXTRUDE_OUT_OF_MEMORY when they were refused short of memory with
 * the mesh as it was; nor is zeroed first. obedit may be null (no mirror clipping). */

constexpr char EM_EXTRUDE_OUT_OF_MEMORY = 'm';

struct wmEvent;
struct wmOperator;

/* Vertex extrusion when the select mode has the vertex bit, else edge and face extrusion (which
 * always works on EM_SELECT). all: keep the old faces even where the region is attached. */
char EM_extrude_by_flag(Object *obedit, EditMesh *em, int flag, float nor[3], int all);
char EM_extrude_vert_flag(Object *obedit, EditMesh *em, int flag, float nor[3], int all);
char EM_extrude_edge_face_flag(Object *obedit, EditMesh *em, float nor[3], int all);
/* Each selected face on its own; always 'n'. */
char EM_extrude_faces_individual(EditMesh *em);
char EM_extrude_edges_individual(EditMesh *em, int flag, float nor[3]);
/* Always 'g'. */
char EM_extrude_verts_individual(EditMesh *em, int flag);
/* The copies carry the selection; the originals are left deselected and marked 128. False short
 * of memory, with nothing copied and the selection as it was. */
bool EM_duplicate_by_flag(EditMesh *em, int flag);
/* Flagged faces, and the flagged edges and vertices nothing uses any more; the flag is cleared
 * on what stays. */
void EM_delete_by_flag(EditMesh *em, int flag);
/* co = mat x (co - center) + center for every flagged vertex. */
void EM_rotate_by_flag(EditMesh *em, int flag, const float center[3], const float mat[3][3]);
void EM_translate_by_flag(EditMesh *em, int flag, const float vec[3]);
/* Sets the edges' dir from the winding of the selected faces, for edges whose mark2 is below
 * limit (every face and edge when no face is selected). */
void em_edge_directions_from_faces(int limit, EditMesh *em);
/* Invoke of "MESH_OT_dupli_extrude_cursor": the selection extruded and turned towards the
 * mouse, or with nothing selected a new vertex under the mouse. */
int dupli_extrude_cursor_invoke(bContext *C, wmOperator *op, const wmEvent *event);
/* ---- Subdivide ---- */

/* EM_subdivide_edges options */
#define EDIT_OPT_BEAUTY 4         /* each selected quad keeps its two shortest sides uncut */
#define EDIT_OPT_SMOOTH 8         /* new vertices pushed out along the ends' normals */
#define EDIT_OPT_BEAUTY_SHORT 16  /* with EDIT_OPT_BEAUTY: the two longest stay uncut */
#define EDIT_OPT_PERCENT 64       /* one cut at the fraction in the edge's tmp.fl */
#define EDIT_OPT_KNIFE 128        /* vertex marks in mark1 kept; edges with tmp.fl 0 not cut */
#define EDIT_OPT_FRACTAL 0x2000   /* random offsets */
#define EDIT_OPT_SPHERE 0x4000    /* without smoothing: onto the sphere of radius smooth */

/* Edge mark2 bits written by a pass */
#define SUBDIV_EDGE_NEW 2
#define SUBDIV_EDGE_INNER 4
#define SUBDIV_EDGE_OLD 8
#define SUBDIV_EDGE_OPPOSITE_FILL 16

/* Fill of a quad cut on two adjacent sides */
#define SUBDIV_CORNER_PATH 0
#define SUBDIV_CORNER_INNER_VERTEX 1
#define SUBDIV_CORNER_FAN 2

/* Which edges end up selected */
#define SUBDIV_SELECT_ORIG 0
#define SUBDIV_SELECT_INNER 1
#define SUBDIV_SELECT_INNER_SEL 2
#define SUBDIV_SELECT_LOOPCUT 3

/* Cuts every edge whose select byte has a bit of flag into cuts + 1 pieces and replaces the
 * faces touching them by patterns of triangles and quads. obedit (may be null) gives the world
 * matrix of EDIT_OPT_BEAUTY and the mirror modifiers' clipping. 1 when done; 0 with the mesh
 * unchanged when cuts < 1 or the pieces the cut count asks for cannot be allocated, up front or
 * part way. */
int EM_subdivide_edges(Object *obedit, EditMesh *em, int flag, float smooth, float fractal,
                       int options, int cuts, int corner_pattern, int selection_mode);
/* Edges of hidden faces hidden, then edges of visible faces shown (loose edges keep theirs), as
 * a pass that found anything hidden leaves them. */
void em_edge_hide_from_faces(EditMesh *em);

/* ---- Non-finite results ---- */

/* False when any vertex coordinate is inf or NaN. */
bool EM_coords_finite(const EditMesh *em);
/* Around an operation whose numbers may carry coordinates past the float range: begin takes a
 * snapshot of em (null em: none); end, with the operation's return value, puts em back and
 * reports when a finished operation left a non-finite coordinate (then CANCELLED), and frees the
 * snapshot. A restore rebuilds every element, so the caller tags the derived mesh again. */
void *EM_finite_guard_begin(EditMesh *em);
int EM_finite_guard_end(void *guard, EditMesh *em, ReportList *reports, int ret);
/* The refusal's report: "Result would have non-finite coordinates". */
void EM_report_nonfinite(ReportList *reports);

/* ---- Knife ---- */

struct GHash;

/* The knife's "type" values. */
#define KNIFE_EXACT 1
#define KNIFE_MIDPOINTS 2
#define KNIFE_MULTICUT 3

/* Where the path (len points of region x, y) first crosses the edge between its ends' positions
 * in screen_positions (vertex to two floats), as a fraction from v1; 0 for no crossing. Outside
 * multi-cut mode a path that meets an end marks that vertex in mark1 and gives 0. */
float EM_knife_edge_cut_fraction(GHash *screen_positions, const float (*path)[2], int len,
                                 int mode, EditMeshEdge *eed);

/* ---- Fill, beautify, triangles and quads, edge flip and rotate ---- */

struct ReportList;

/* The two selected triangles that use a selected edge. */
struct EMFacePair {
  EditMeshFace *face[2];
};
/* Gives every selected edge the next slot in tmp (others null) and counts in its mark2 the
 * selected triangles using it (3: an edge of a quad or an unselected face, never a pair); clears
 * the edges' mark1 and the faces' mark1. slots holds one entry per selected edge. The number of
 * selected edges. */
int EM_collect_pairs(EditMesh *em, EMFacePair *slots);
/* The quad q[0..3] of two triangles sharing an edge: q[0] the first corner of fa not in fb, q[1]
 * the next; q[2], q[3] the same in fb; i their corner indices. 1 when all four exist. */
int EM_pair_corners(const EditMeshFace *fa, const EditMeshFace *fb, EditMeshVert *r_q[4],
                    int r_i[4]);
/* Releases the faces with mark1, then the edges whose mark1 stays set once every remaining
 * face has cleared its edges'. */
void EM_release_tagged(EditMesh *em);
/* 1 when a and b are different edges of one face. */
int EM_edges_share_face(EditMesh *em, const EditMeshEdge *a, const EditMeshEdge *b);
/* Triangles filling the outlines of the selected edges, beautified and selected. */
void EM_fill(EditMesh *em);
/* Swaps the diagonals of selected triangle pairs whose other split is less skinny. */
void EM_beautify_fill(EditMesh *em);
void EM_quads_to_tris(EditMesh *em);
void EM_tris_to_quads(EditMesh *em);
/* How badly the quad joins (lower is better): normal bends, corner angles off 90 degrees and the
 * two splits' area ratio, returned early once above limit. */
float EM_quad_join_measure(const float q1[3], const float q2[3], const float q3[3],
                           const float q4[3], float limit);
void EM_edge_flip(EditMesh *em);
/* Turns eed between its two faces to the next corners, direction 1 clockwise, 2 counter
 * clockwise; nothing unless exactly two faces share just that edge. */
void EM_edge_rotate(EditMesh *em, ReportList *reports, EditMeshEdge *eed, int direction);

/* ---- Remove doubles and merge ---- */

/* Welds the visible vertices selected by any bit of flag (automerge: all visible ones, and only
 * a selected with an unselected one, keeping the selected) that lie within limit on every axis,
 * and repairs the edges and faces that used them. The number of vertices removed; -1 short of
 * memory, with the mesh as it was. */
int EM_remove_doubles(EditMesh *em, int flag, int automerge, float limit);
/* After a transform of the edit object: welds the selected vertices onto the ones they were
 * dropped on when the scene's tool settings ask for it (not with multires data), tagging the
 * mesh for recalculation when tag is set and something merged. The number removed; short of
 * memory 0, with a line on standard error. */
int EM_merge_doubles_after_transform(Scene *scene, Object *obedit, int tag);
/* Moves the selected vertices to the first (first non-zero) or last vertex of the selection
 * history, then welds them: the number removed, 0 when that end of the history is no vertex.
 * The merge tools give -1 short of memory, with nothing moved. */
int EM_merge_first_last(EditMesh *em, int first, int uvs);
/* To the selected vertices' mean, or to the 3D cursor in object space; then welds them. */
int EM_merge_center_or_cursor(bContext *C, EditMesh *em, int cursor, int uvs);
/* Each connected group of selected edges to its centre, UVs welded on a mesh with UVs: the
 * number of edges in all groups. */
int EM_merge_collapse(EditMesh *em);
/* The corners of vertices with mark1 get the mean UV of those corners (of merge_vert's alone
 * when given). Nothing without a UV layer. */
void EM_merge_uvs_at(EditMeshVert *merge_vert, EditMesh *em);
/* Welds the UVs around the edges and vertices with mark1 into one mean per connected group. */
void EM_collapse_uvs(EditMesh *em);
/* One connected group of selected edges (or of welded UV edges): links of the kind its
 * builder puts in (CollectedEdge for EM_edge_collection_build). */
struct EMEdgeCollection {
  EMEdgeCollection *next, *prev;
  intptr_t label;
  ListBase links;
};
struct CollectedEdge {
  CollectedEdge *next, *prev;
  EditMeshEdge *edge;
};
/* The selected edges grouped by connection into EMEdgeCollection records, in order of first
 * appearance; freed with EM_edge_collection_free. Overwrites the edges' and vertices' tmp. */
void EM_edge_collection_build(EditMesh *em, ListBase *collections);
void EM_edge_collection_free(ListBase *collections);

/* ---- Picking ----
 *
 * The 3D view's index back-buffer numbers faces from 1, edges from backbuf_edge_offset and
 * vertices from backbuf_vert_offset, 0 for nothing. It is read when the view draws occluding
 * solid geometry; otherwise elements are projected and the nearest by screen distance wins. */

/* The hit set of a border, lasso (points in region pixels, bounds xmin..ymax) or circle, one
 * byte per back-buffer index: 1 when built; 0 unless there is an edit object in an occluding
 * solid view (lasso and circle: or the active object paints with a face mask). A new set
 * replaces the old; EM_backbuf_free drops it. */
int EM_backbuf_init_border(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax);
int EM_backbuf_init_lasso(ViewContext3D *vc, const short (*points)[2], int count, int xmin,
                          int ymin, int xmax, int ymax);
int EM_backbuf_init_circle(ViewContext3D *vc, int x, int y, int radius);
/* 1 when there is no hit set; else whether index (1 .. the last drawn) is in it. */
int EM_backbuf_check(unsigned int index);
void EM_backbuf_free(void);
/* The parameter along a -> b of m's foot, 0 for a segment of no length. */
float em_segment_param(const float m[2], const float a[2], const float b[2]);
/* The nearest element to vc->mouse found closer than *dist, which receives its distance; null
 * when there is none. Vertices whose selection bit equals select are 5 pixels further (skipped
 * with strict). Projected vertex and face searches start after the element the last search
 * returned, so that repeated calls cycle through overlapping ones. */
EditMeshVert *EM_nearest_vert_find(ViewContext3D *vc, int *dist, short select, int strict);
EditMeshEdge *EM_nearest_edge_find(ViewContext3D *vc, int *dist);
EditMeshFace *EM_nearest_face_find(ViewContext3D *vc, int *dist);
/* By the select mode, within 75 pixels; an edge must be more than 20 pixels nearer than a
 * vertex or face. 1 when found; only the winner's output is set. */
int EM_nearest_element_find(ViewContext3D *vc, EditMeshVert **r_eve, EditMeshEdge **r_eed,
                            EditMeshFace **r_efa);

/* ---- Click, loop and ring selection ---- */

/* Selects the element nearest the region position (extend: toggles it instead of replacing the
 * selection) and makes it the newest of the history. 1 when something was found. */
int EM_mouse_select(bContext *C, const short mouse[2], int extend);
/* The edge loop through start (stopping at vertices of five or more edges and where the face
 * count changes), selected or deselected by select. */
void EM_edge_loop_select(EditMesh *em, EditMeshEdge *start, int select);
/* The ring of opposite quad edges through start, stopping at triangles and edges of three or
 * more faces. */
void EM_edge_ring_select(EditMesh *em, EditMeshEdge *start, int select);
/* Adds to the selection the edge loop (with ring, the edge ring) through each selected edge,
 * as selecting them one by one would. */
void EM_loop_multi_select(EditMesh *em, int ring);
/* Marks that ring in the edges' mark2 (counting each edge's visible faces in its mark1) and the
 * quads it crosses in their mark1; the selection is left alone. */
void em_edge_ring_mark(EditMesh *em, EditMeshEdge *start);
/* The quads of that ring; select 2 only marks them in mark1. */
void EM_face_loop_select(EditMesh *em, EditMeshEdge *start, int select);
/* The loop, ring (ring) or face loop (face select mode) of the edge nearest the mouse. */
void em_mouse_loop_select(bContext *C, const short mouse[2], int extend, int ring);

/* ---- Hide, reveal and orientation ---- */

/* Hides the selected elements of the select mode (swap: the unselected), then the edges and
 * vertices that only hidden elements use; the selected counts become 0. */
void EM_hide_mesh(EditMesh *em, int swap);
/* Shows and selects everything hidden, as far as the select mode selects it. */
void EM_reveal_mesh(EditMesh *em);
/* Reverses the face's winding with its edges and corner data; its normal is recomputed. */
void EM_face_flip(EditMesh *em, EditMeshFace *efa);
/* Orients each connected piece from its face farthest from the origin, outwards (inside:
 * inwards); selected_only leaves unselected faces alone. Normals are recomputed. */
void EM_normals_make_consistent(EditMesh *em, int inside, int selected_only);
/* One smoothing pass over the selected vertices of the context's edit mesh. */
void em_vertices_smooth_once(bContext *C);
/* ---- Linked selection ---- */

/* Grows the vertex selection over visible edges, then flushes it to edges and faces. */
void EM_linked_all_select(EditMesh *em);
/* The faces connected to the start without crossing a seam (from_selection: the selected edges
 * and faces, else the element under vc->mouse) selected, or deselected when select is 0. An
 * operator result: cancelled when the mesh has no faces or nothing changed. */
int em_linked_limited_select(ViewContext3D *vc, int from_selection, int select);
/* Everything reached over visible edges from the element under vc->mouse, selected or
 * deselected (hidden elements too); cancelled without edges or without a nearby element. */
int em_linked_pick(ViewContext3D *vc, int deselect);

/* ---- Shortest edge path and edge tags ---- */

/* The tag of the scene's edge tag mode: the selection (with the ends), the seam, sharp, crease or
 * bevel weight. */
void EM_edge_tag_set(Scene *scene, EditMeshEdge *eed, int value);
int EM_edge_tag_get(Scene *scene, const EditMeshEdge *eed);
/* The cost of going on from edge from to edge to through their shared vertex (1e20 without one):
 * their lengths, more for a turn. */
float EM_edge_path_step_cost(const EditMeshEdge *from, const EditMeshEdge *to);
/* Tags the cheapest chain of visible edges from source to target, or clears it when it is tagged
 * already. 1 when there was a path. Overwrites the vertices' and edges' tmp. */
int EM_edge_tag_shortest_path(Scene *scene, EditMesh *em, EditMeshEdge *source,
                              EditMeshEdge *target);
/* The click: the path from the newest history edge to the edge under the region position, or the
 * single edge toggled. */
void em_mouse_shortest_path(bContext *C, const short mouse[2]);

/* ---- F-gons, edges and faces from the selection ---- */

/* make: the selected faces' inner edges become one f-gon; else the selected faces' f-gons are
 * cleared. 1 when something changed; errors go to op's reports (op may be null). */
int EM_fgon_set(EditMesh *em, wmOperator *op, int make);
/* The face closed by the four selected edges, or null. */
EditMeshFace *EM_face_from_four_edges(EditMesh *em);
/* An existing face with the same corners, or a triangle and a quad sharing three; v4 null: a
 * triangle. */
EditMeshFace *EM_face_overlap_exists(EditMeshVert *v1, EditMeshVert *v2, EditMeshVert *v3,
                                     EditMesh *em, EditMeshVert *v4);
/* Smoothing and winding of a new face from the faces around it. */
void EM_new_face_orient(EditMesh *em, EditMeshFace *efa);
void EM_faces_from_edge_net(EditMesh *em);
void EM_edge_face_add(EditMesh *em, wmOperator *op);

/* ---- Select similar ---- */

struct ToolSettings;

/* The "type" values of Select Similar: below 100 vertex, 200 and above face criteria. */
enum {
  SIMVERT_NORMAL = 0,
  SIMVERT_FACE = 1,
  SIMVERT_VGROUP = 2,
  SIMEDGE_LENGTH = 101,
  SIMEDGE_DIR = 102,
  SIMEDGE_FACE = 103,
  SIMEDGE_FACE_ANGLE = 104,
  SIMEDGE_CREASE = 105,
  SIMEDGE_SEAM = 106,
  SIMEDGE_SHARP = 107,
  SIMFACE_MATERIAL = 201,
  SIMFACE_IMAGE = 202,
  SIMFACE_AREA = 203,
  SIMFACE_PERIMETER = 204,
  SIMFACE_NORMAL = 205,
  SIMFACE_COPLANAR = 206,
};
/* Each selects the visible unselected elements like a selected one and returns how many; the
 * vertex one sets the bits without flushing. */
int EM_similar_verts_select(const ToolSettings *ts, EditMesh *em, int criterion);
int EM_similar_edges_select(const ToolSettings *ts, EditMesh *em, int criterion);
int EM_similar_faces_select(const Scene *scene, EditMesh *em, int criterion);
/* ---- Selection commands ---- */

/* Toggle: everything deselected (with the history) when a vertex is selected, else everything
 * the select mode allows selected. */
void EM_select_toggle_all(EditMesh *em);
void EM_select_all(EditMesh *em);
void EM_deselect_all(EditMesh *em);
/* The visible elements of the select mode's lowest kind inverted, then flushed. */
void EM_select_swap(EditMesh *em);
/* One ring of neighbours more; no flush. */
void EM_select_more(EditMesh *em);
/* One ring less: with faces in the select mode the faces bordering unselected ones, else the
 * edges leaving the selection. */
void EM_select_less(EditMesh *em);
/* Each visible element of the select mode selected with probability fraction (0..1), from the
 * program-wide generator; then flushed. */
void EM_select_random(EditMesh *em, float fraction);
/* Every face of material index (hidden ones too) with its edges and vertices; then flushed. */
void EM_select_by_material(EditMesh *em, int index);
void EM_deselect_by_material(EditMesh *em, int index);
/* Edges of two faces meeting at (180 - sharpness) degrees or sharper; no flush. Overwrites the
 * edges' tmp and mark1. */
void EM_sharp_edges_select(EditMesh *em, float sharpness);
/* Grows the face selection over edges between two faces flatter than the sharpness; face select
 * mode only, else an error on op's reports (op may be null). */
void EM_linked_flat_faces_select(EditMesh *em, wmOperator *op, float sharpness);
/* Edges not used by exactly two faces, and in vertex mode vertices of no edge; not in face select
 * mode (an error on op's reports). */
void EM_non_manifold_select(EditMesh *em, wmOperator *op);
/* ---- Delete by method ---- */

/* One delete method of "MESH_OT_delete" ("type" values; 6, the edge loop, is the operator's);
 * nothing for type <= 0; an unknown type only recomputes the f-gon flags. */
void EM_delete_by_type(Object *obedit, EditMesh *em, wmOperator *op, int type);
