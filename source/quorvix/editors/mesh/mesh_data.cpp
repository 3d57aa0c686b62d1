/* Work on the stored mesh rather than the edit mesh: the properties' layer operators (UV,
 * colour and sticky layers), the image drop onto a mesh, and the helpers behind the scripting
 * methods of meshes (growing the element arrays, edges from faces, transform, normals,
 * materials). */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "mesh_intern.h"
#include "HOOK_registry.h"

#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_image.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_edgehash.h"
#include "QVI_math_matrix.h"
#include "RE_view.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <climits>
#include <cstdio>
#include <cstring>

// Operators and script helpers here change the stored arrays of a mesh, then refresh the pointers
// into its layers and, where needed, its normals and dependents. The layer operators share one
// poll, which makes sure there is a local mesh, and their exec functions rely on it. Dropping an
// image works through an edit mesh, built for the occasion if there is none, and calls the hook
// defined here, which is null until a UV editor fills it. Growing a mesh builds complete new layer
// sets before the old ones are given up, so a failure leaves that element kind unchanged.
ED_MeshUVHooks ED_mesh_uv_hooks;
HOOK_TABLE_BEGIN(ED_MeshUVHooks, ED_mesh_uv_hooks)
  HOOK_SLOT(image_assign)
HOOK_TABLE_END(ED_mesh_uv_hooks)

namespace
{

constexpr int NEW_VERT_FLAG = 1;     /* selected */
// The same bits as FACE_EDGE_FLAG plus the lowest one, 34 + 1, which marks the edge as selected.
constexpr short NEW_EDGE_FLAG = 35;  /* selected, drawn, rendered */
constexpr short FACE_EDGE_FLAG = 34; /* drawn, rendered */
constexpr char NEW_FACE_FLAG = 2;    /* selected */

void mesh_tag_and_notify(bContext *C, Mesh *me)
{
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
  // Without a context the mesh is still tagged for recalculation, but no notifier is sent.
  if (C) {
    WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, me);
  }
}

Object *context_mesh_object(bContext *C)
{
  Object *ob = static_cast<Object *>(CTX_get_pointer(C, "object").data);
  return ob && ob->type == OB_MESH && ob->data ? ob : nullptr;
}

bool layer_poll(bContext *C)
{
  // Linked data is refused for the object and for its mesh separately, since a local object can
  // use a mesh from a library.
  Object *ob = context_mesh_object(C);
  return ob && !ob->id.lib && !static_cast<ID *>(ob->data)->lib;
}

Mesh *context_mesh(bContext *C)
{
  Object *ob = context_mesh_object(C);
  return ob ? static_cast<Mesh *>(ob->data) : nullptr;
}

// The layer functions return 0 when they changed nothing, which is reported as a cancelled
// operator.
int finished_if(int done)
{
  return done ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

int uv_texture_add_exec(bContext *C, wmOperator *)
{
  return finished_if(
      ED_mesh_uv_layer_add(C, CTX_get_scene(C), context_mesh_object(C), context_mesh(C)));
}

int uv_texture_remove_exec(bContext *C, wmOperator *)
{
  return finished_if(ED_mesh_uv_layer_remove(C, context_mesh_object(C), context_mesh(C)));
}

int vertex_color_add_exec(bContext *C, wmOperator *)
{
  return finished_if(
      ED_mesh_color_layer_add(C, CTX_get_scene(C), context_mesh_object(C), context_mesh(C)));
}

int vertex_color_remove_exec(bContext *C, wmOperator *)
{
  return finished_if(ED_mesh_color_layer_remove(C, context_mesh_object(C), context_mesh(C)));
}

int sticky_add_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  /* The render only prints why it made nothing; a script must hear it as a failure. */
  const char *refusal = !v3d             ? "Need a 3d view to make sticky"
                        : !scene->camera ? "Need camera to make sticky"
                        : scene->obedit  ? "Unable to make sticky in Edit Mode"
                                         : nullptr;
  if (refusal) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "%s", refusal);
    return OPERATOR_CANCELLED;
  }
  RE_sticky_make(scene, v3d);
  mesh_tag_and_notify(C, context_mesh(C));
  return OPERATOR_FINISHED;
}

int sticky_remove_exec(bContext *C, wmOperator *)
{
  Mesh *me = context_mesh(C);
  // `me` is not tested because layer_poll has already made sure that the context has a mesh.
  if (!me->msticky) {
    return OPERATOR_CANCELLED;
  }
  CustomData_remove_active_layer(&me->vdata, CDMSticky, me->totvert);
  // The mesh keeps direct pointers into its layers, which have to be looked up again after a layer
  // is removed.
  QKE_mesh_refresh_layer_pointers(me);
  me->msticky = nullptr;
  mesh_tag_and_notify(C, me);
  return OPERATOR_FINISHED;
}

// A path takes precedence over a name. The buffers are larger than the lengths the properties are
// defined with: 240 in 256 and 24 in 64. The result is null when no image is found.
Image *drop_image(wmOperator *op)
{
  if (RNA_property_was_set(op->ptr, "path")) {
    char path[256];
    RNA_string_get(op->ptr, "path", path);
    return QKE_image_load_or_reuse(path);
  }
  char name[64];
  RNA_string_get(op->ptr, "name", name);
  return reinterpret_cast<Image *>(QKE_main_find_id("IM", name));
}

int drop_named_image_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  /* The 3D view's own lookup, the one its drop test asks too. */
  Object *under = ED_view3d_object_under_mouse(C, event);
  Base *base = under ? QKE_scene_find_base(under, CTX_get_scene(C)) : nullptr;
  // The target is the object under the mouse, which need not be the context object that the poll
  // looked at, so its type and data are checked here. All checks come before an edit mesh is
  // built, so a refusal has nothing to undo.
  if (!base || !base->object || base->object->type != OB_MESH || !base->object->data) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Not an Object or Mesh");
    return OPERATOR_CANCELLED;
  }
  Image *ima = drop_image(op);
  if (!ima) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Not an Image.");
    return OPERATOR_CANCELLED;
  }
  if (!ED_mesh_uv_hooks.image_assign) {
    QKE_report_list_add(op->reports, RPT_ERROR, "No UV editor to assign the image with");
    return OPERATOR_CANCELLED;
  }
  Scene *scene = CTX_get_scene(C);
  Object *ob = base->object;
  Mesh *me = static_cast<Mesh *>(ob->data);
  // Remembers whether the mesh was already in edit mode. If so, the image goes to the live edit
  // mesh, which must be neither written back nor freed here.
  const bool built_here = !me->edit_mesh;
  if (built_here) {
    EM_editmesh_from_mesh(scene, ob);
    if (!me->edit_mesh) {
      return OPERATOR_CANCELLED;
    }
  }
  ED_mesh_uv_hooks.image_assign(scene, ob, ima, nullptr);
  if (built_here) {
    /* Refused, the stored mesh is as it was: only the image is not assigned. */
    const bool written = EM_mesh_from_editmesh(scene, ob);
    EM_editmesh_free(me->edit_mesh);
    MEM_free_block(me->edit_mesh);
    // A mesh with an edit mesh counts as being in edit mode, and ED_mesh_append_geometry refuses
    // to work on it. The pointer must therefore not outlive the temporary edit mesh.
    me->edit_mesh = nullptr;
    if (!written) {
      QKE_report_list_add(op->reports, RPT_ERROR,
                          "Out of memory for the mesh's faces, the image was not assigned");
      return OPERATOR_CANCELLED;
    }
  }
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, me);
  return OPERATOR_FINISHED;
}

void layer_op_define(wmOperatorType *ot, const char *ui_name, const char *idname, const char *tip,
                     int (*exec)(bContext *, wmOperator *))
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = exec;
  ot->on_poll = layer_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* Grows one element kind's layer set to count + added elements, the old elements in front and
 * the new ones at their defaults. 0, with the mesh unchanged, when the total would not fit in
 * 32 bits or a layer could not be made. */
int elements_append(Mesh *me, CustomData *data, int *count, int added, int base_type)
{
  if (added <= 0) {
    return 1;
  }
  // Written as a subtraction so that the test itself cannot overflow. With 2147483000 elements
  // there is room for 647 more, so adding 1000 is refused.
  if (added > INT_MAX - *count) {
    std::fprintf(stderr, "%s: %d more elements do not fit beside %d\n", me->id.name + 2, added,
                 *count);
    return 0;
  }
  const int total = *count + added;
  CustomData grown;
  CustomData_copy_set(data, &grown, CD_MASK_MESH, CD_DEFAULT, total);
  // A mesh that has no elements of this kind yet may lack the base layer, so there is nothing to
  // copy it from and it is added here.
  if (!CustomData_has_layer_type(&grown, base_type)) {
    CustomData_add_layer_of_type(&grown, base_type, CD_DEFAULT, nullptr, total);
  }
  bool complete = CustomData_has_layer_type(&grown, base_type);
  // A layer can be listed without having got its array, so each one is checked before the old data
  // is given up.
  for (int i = 0; complete && i < grown.totlayer; i++) {
    complete = grown.layers[i].data != nullptr;
  }
  if (!complete) {
    CustomData_release_set(&grown, total);
    std::fprintf(stderr, "%s: no memory for %d elements\n", me->id.name + 2, total);
    return 0;
  }
  CustomData_copy_elements(data, &grown, 0, 0, *count);
  /* The old arrays go: wrappers of their elements and layers stop reaching them. */
  for (int i = 0; i < data->totlayer; i++) {
    // Has to come before the release, while the old addresses can still be read from the layer
    // set.
    QKE_id_data_block_freed(&me->id, data->layers[i].data);
  }
  QKE_id_data_block_freed(&me->id, data->layers);
  CustomData_release_set(data, *count);
  *data = grown;
  // Keeps the old total for the loop below. Growing 8 vertices by 4 gives a total of 12, and the
  // new flags go to 8 through 11. `grown` has handed its arrays to the mesh and must not be
  // released any more.
  const int first = *count;
  *count = total;
  QKE_mesh_refresh_layer_pointers(me);
  for (int i = first; i < total; i++) {
    switch (base_type) {
      case CDMVert:
        me->mvert[i].flag = NEW_VERT_FLAG;
        break;
      case CDMEdge:
        me->medge[i].flag = NEW_EDGE_FLAG;
        break;
      default:
        me->mface[i].flag = NEW_FACE_FLAG;
        break;
    }
  }
  return 1;
}

void edge_hash_add(EdgeHash *eh, unsigned int a, unsigned int b)
{
  // The first entry for an edge stays. A face edge that is already there as an old edge keeps the
  // pointer to it, and a null value marks an edge known only from faces.
  if (!QVI_edgehash_contains(eh, a, b)) {
    QVI_edgehash_insert(eh, a, b, nullptr);
  }
}

} // namespace

/* ---- Operators ---- */

void MESH_OT_uv_texture_add(wmOperatorType *ot)
{
  layer_op_define(ot, "Add UV Texture", "MESH_OT_uv_texture_add", "Add UV texture layer",
                  uv_texture_add_exec);
}

void MESH_OT_uv_texture_remove(wmOperatorType *ot)
{
  layer_op_define(ot, "Remove UV Texture", "MESH_OT_uv_texture_remove", "Remove UV texture layer",
                  uv_texture_remove_exec);
}

void MESH_OT_vertex_color_add(wmOperatorType *ot)
{
  layer_op_define(ot, "Add Vertex Color", "MESH_OT_vertex_color_add", "Add vertex color layer",
                  vertex_color_add_exec);
}

void MESH_OT_vertex_color_remove(wmOperatorType *ot)
{
  layer_op_define(ot, "Remove Vertex Color", "MESH_OT_vertex_color_remove",
                  "Remove vertex color layer", vertex_color_remove_exec);
}

void MESH_OT_sticky_add(wmOperatorType *ot)
{
  layer_op_define(ot, "Add Sticky", "MESH_OT_sticky_add", "Add sticky UV texture layer",
                  sticky_add_exec);
}

void MESH_OT_sticky_remove(wmOperatorType *ot)
{
  layer_op_define(ot, "Remove Sticky", "MESH_OT_sticky_remove", "Remove sticky UV texture layer",
                  sticky_remove_exec);
}

void MESH_OT_drop_named_image(wmOperatorType *ot)
{
  ot->ui_name = "Assign Image to UV Texture";
  ot->idname = "MESH_OT_drop_named_image";
  ot->tip = "Assigns Image to active UV layer, or creates a UV layer";
  ot->on_invoke = drop_named_image_invoke;
  ot->on_poll = layer_poll;
  ot->flag = OPTYPE_UNDO;
  RNA_def_string_prop(ot->props_struct, "name", "Image", 24, "Name", "Image name to assign.");
  RNA_def_string_prop(ot->props_struct, "path", "Path", 240, "Filepath", "Path to image file");
}

/* ---- Mesh helpers ---- */

void ED_mesh_edges_rebuild(Mesh *me, int keep_existing)
{
  EdgeHash *eh = QVI_edgehash_create();
  if (!eh) {
    return;
  }
  if (keep_existing) {
    for (int i = 0; i < me->totedge; i++) {
      const MEdge &e = me->medge[i];
      if (!QVI_edgehash_contains(eh, e.v1, e.v2)) {
        // The stored pointers lead into the old edge array, so that array has to live until the
        // copy loop is done.
        QVI_edgehash_insert(eh, e.v1, e.v2, &me->medge[i]);
      }
    }
  }
  for (int i = 0; i < me->totface; i++) {
    const MFace &f = me->mface[i];
    edge_hash_add(eh, f.v1, f.v2);
    edge_hash_add(eh, f.v2, f.v3);
    // A zero fourth vertex marks a triangle, which closes from its third corner to its first.
    if (f.v4) {
      edge_hash_add(eh, f.v3, f.v4);
      edge_hash_add(eh, f.v4, f.v1);
    }
    else {
      edge_hash_add(eh, f.v3, f.v1);
    }
  }
  const int count = int(QVI_edgehash_size(eh));
  auto *edges = static_cast<MEdge *>(
      MEM_alloc_block_zeroed(sizeof(MEdge) * size_t(count > 0 ? count : 1), "CDMEdge"));
  EdgeHashIter *it = edges ? QVI_edgehash_iter_create(eh) : nullptr;
  if (!it) {
    MEM_free_block(edges);
    QVI_edgehash_delete(eh, nullptr);
    std::fprintf(stderr, "%s: no memory to rebuild %d edges\n", me->id.name + 2, count);
    return;
  }
  for (int i = 0; !QVI_edgehash_iter_done(it); QVI_edgehash_iter_step(it), i++) {
    if (const auto *old = static_cast<const MEdge *>(QVI_edgehash_iter_value(it))) {
      edges[i] = *old;
    }
    else {
      unsigned int a, b;
      QVI_edgehash_iter_key(it, &a, &b);
      edges[i].v1 = int(a);
      edges[i].v2 = int(b);
      edges[i].flag = FACE_EDGE_FLAG;
    }
  }
  QVI_edgehash_iter_free(it);
  QVI_edgehash_delete(eh, nullptr);

  // Releases every edge layer, using the old total they were made with, so this comes before the
  // total changes. Only the edge array itself is put back.
  CustomData_release_set(&me->edata, me->totedge);
  me->totedge = count;
  if (!CustomData_insert_layer(&me->edata, CDMEdge, CD_ASSIGN, edges, count, nullptr)) {
    // The layer did not take over the array, so it is freed here, and the total goes to 0 to match
    // the missing layer.
    MEM_free_block(edges);
    me->totedge = 0;
  }
  QKE_mesh_refresh_layer_pointers(me);
}

void ED_mesh_refresh(Mesh *me, bContext *C, int calc_edges)
{
  // Edges are also built without being asked for when there are faces but no edges. `calc_edges`
  // is then 0, which is right for keep_existing as there is nothing to keep.
  if (calc_edges || (me->totface && !me->totedge)) {
    ED_mesh_edges_rebuild(me, calc_edges);
  }
  ED_mesh_normals_refresh(me);
  mesh_tag_and_notify(C, me);
}

int ED_mesh_append_verts(Mesh *me, int count)
{
  return elements_append(me, &me->vdata, &me->totvert, count, CDMVert);
}

int ED_mesh_append_edges(Mesh *me, int count)
{
  return elements_append(me, &me->edata, &me->totedge, count, CDMEdge);
}

int ED_mesh_append_faces(Mesh *me, int count)
{
  return elements_append(me, &me->fdata, &me->totface, count, CDMFace);
}

void ED_mesh_append_geometry(Mesh *me, ReportList *reports, int verts, int edges, int faces)
{
  // In edit mode the edit mesh is the one being worked on, and elements added to the stored arrays
  // would not be part of it.
  if (me->edit_mesh) {
    QKE_report_list_add(reports, RPT_ERROR, "Can't add geometry in edit mode.");
    return;
  }
  const struct {
    int (*append)(Mesh *, int);
    int count;
    const char *kind;
  } kinds[] = {{ED_mesh_append_verts, verts, "vertices"},
               {ED_mesh_append_edges, edges, "edges"},
               {ED_mesh_append_faces, faces, "faces"}};
  for (const auto &kind : kinds) {
    // Kinds with a count of 0 are skipped. The first failure ends the loop, and kinds added before
    // it stay: if the faces fail, the new vertices and edges are still in the mesh.
    if (kind.count && !kind.append(me, kind.count)) {
      QKE_report_list_add_formatted(reports, RPT_ERROR, "Can't add %d %s to mesh \"%s\"",
                                    kind.count, kind.kind, me->id.name + 2);
      return;
    }
  }
}

// Changes the stored positions in place and brings the normals up to date. It does not tag the
// mesh or notify anyone, which ED_mesh_refresh does.
void ED_mesh_apply_matrix(Mesh *me, const float mat[4][4])
{
  for (int i = 0; i < me->totvert; i++) {
    QVI_m4_transform_point(mat, me->mvert[i].co);
  }
  ED_mesh_normals_refresh(me);
}

void ED_mesh_normals_refresh(Mesh *me)
{
  QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
}

// Returns the slot of the material, or -1 when memory runs out, with the mesh then unchanged. A
// material already present returns its slot and gains no user. A null material matches an empty
// slot in the same way, or is appended as one. On a mesh with 2 slots, a new material goes to slot
// 2 and the total becomes 3.
int ED_mesh_material_append(Mesh *me, Material *ma)
{
  for (int i = 0; i < me->totcol; i++) {
    if (me->mat[i] == ma) {
      return i;
    }
  }
  auto *grown = static_cast<Material **>(
      MEM_alloc_block_zeroed(sizeof(Material *) * (size_t(me->totcol) + 1), "newmatar"));
  if (!grown) {
    return -1;
  }
  if (me->mat) {
    std::memcpy(grown, me->mat, sizeof(Material *) * size_t(me->totcol));
    MEM_free_block(me->mat);
  }
  grown[me->totcol] = ma;
  me->mat = grown;
  me->totcol++;
  if (ma) {
    QKE_id_user_increment(&ma->id);
  }
  // Called once the new total and array are in the mesh, so that the sync sees the added slot.
  QKE_object_material_slots_sync(&me->id);
  return me->totcol - 1;
}
