/* Vertex-group operators: adding, deleting, filling and emptying groups, selecting by group,
 * copying groups, the weight tools (levels, normalize, invert, blend, clean, mirror) and the
 * order of the group list. */

#include "ED_object_data.h"
#include "object_data_intern.h"

#include "ED_screen.h"
#include "EM_editmesh.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QKE_id.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_icons.h"

#include "curve_types.h"
#include "deform_types.h"
#include "id_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr unsigned NOTE_OB_DRAW = NOTIFY_OBJECT | NDATA_DRAW;
constexpr unsigned NOTE_GEOM_DATA = NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA;
constexpr unsigned NOTE_GEOM_SELECT = NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT;

// Can be null. The polls turn that case away, and the exec functions then use the result without a
// test.
Object *context_object(bContext *C)
{
  return static_cast<Object *>(CTX_get_pointer(C, "object").data);
}

// The exec functions rely on what is checked here: a mesh or lattice object with data, neither of
// them linked from a library. A new operator that uses ob->data needs this poll or checks of its
// own.
bool group_poll_object(const Object *ob)
{
  const ID *data = static_cast<const ID *>(ob ? ob->data : nullptr);
  return ob && !ob->id.lib && (ob->type == OB_MESH || ob->type == OB_LATTICE) && data &&
         !data->lib;
}

// Reads ob->data without a test, so the caller must know that it is there; vgroup_edit_poll gets
// this from the order of its two conditions.
bool in_edit_mode(const Object *ob)
{
  if (ob->type == OB_MESH) {
    return static_cast<const Mesh *>(ob->data)->edit_mesh != nullptr;
  }
  return ob->type == OB_LATTICE && static_cast<const Lattice *>(ob->data)->editlatt != nullptr;
}

bool vgroup_poll(bContext *C)
{
  return group_poll_object(context_object(C));
}

bool vgroup_edit_poll(bContext *C)
{
  Object *ob = context_object(C);
  return group_poll_object(ob) && in_edit_mode(ob);
}

// Weights belong to the mesh or lattice, not to the object, so the data is what gets tagged.
void tag_data(Object *ob)
{
  DAG_tag_id_and_flush(static_cast<ID *>(ob->data), OB_RECALC_DATA);
}

constexpr auto define = object_data_operator_define;

float clamp01(float v)
{
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

/* The weight records of ob (edit vertices included); empty when there are none. */
struct WeightPointers {
  // The pointer array is owned here and freed at scope end; the records stay with the mesh or
  // lattice. Without weights count is 0, so loops need no extra test, but single slots can be null
  // for edit vertices. Adding or removing the weight layer during its lifetime would leave the
  // pointers stale.
  MDeformVert **array = nullptr;
  int count = 0;
  explicit WeightPointers(Object *ob)
  {
    ED_vgroup_weight_pointers(static_cast<ID *>(ob->data), &array, &count);
  }
  ~WeightPointers()
  {
    if (array) {
      MEM_free_block(array);
    }
  }
  // A copy would free the same pointer array a second time.
  WeightPointers(const WeightPointers &) = delete;
  WeightPointers &operator=(const WeightPointers &) = delete;
};

// Turns the number counted from 1 into a list index counted from 0. Callers use the null result to
// stop before they work with a def_nr of -1.
bDeformGroup *active_group(Object *ob)
{
  return ob->actdef > 0 ? static_cast<bDeformGroup *>(QVI_list_link_at(&ob->defbase, ob->actdef - 1))
                        : nullptr;
}

/* ---- Group deletion ---- */

Lattice *working_lattice(Object *ob)
{
  Lattice *lt = static_cast<Lattice *>(ob->data);
  return lt->editlatt ? lt->editlatt : lt;
}

int lattice_points(const Lattice *lt)
{
  return int(lt->pntsu) * lt->pntsv * lt->pntsw;
}

/* Removes the vertices of the edit data (selected ones, or all) from group def_nr. */
void edit_data_remove_from_group(Object *ob, int def_nr, bool selected_only)
{
  if (EditMesh *em = vgroup_object_edit_mesh(ob)) {
    if (!CustomData_has_layer_type(&em->vdata, CDMDeformVert)) {
      return;
    }
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      MDeformVert *dv = vgroup_edit_vert_weights(em, eve);
      if (dv && (!selected_only || (eve->select & EM_SELECT))) {
        vgroup_weight_entry_remove(dv, def_nr);
      }
    }
  }
  else if (ob->type == OB_LATTICE) {
    Lattice *lt = working_lattice(ob);
    if (!lt->dvert) {
      return;
    }
    for (int i = 0; i < lattice_points(lt); i++) {
      // Lattice points keep their selection in the lowest bit of f1, where mesh vertices use
      // EM_SELECT.
      if (!selected_only || (lt->def[i].f1 & 1)) {
        vgroup_weight_entry_remove(lt->dvert + i, def_nr);
      }
    }
  }
}

// Closes the gap that a deleted group leaves: with def_nr 1, entries numbered 2 and 3 become 1 and
// 2. A null dv is accepted because edit vertices can lack a record.
void lower_numbers_above(MDeformVert *dv, int def_nr)
{
  for (int i = 0; dv && i < dv->totweight; i++) {
    if (dv->dw[i].def_nr > def_nr) {
      dv->dw[i].def_nr--;
    }
  }
}

// Drops the weight storage as a whole instead of entry by entry, since no group number stays
// valid. A mesh in edit mode has weight layers in both the edit mesh and the stored mesh, and both
// sets go.
void delete_all_groups(Object *ob)
{
  if (ob->type == OB_MESH) {
    Mesh *me = static_cast<Mesh *>(ob->data);
    if (me->edit_mesh) {
      // A mesh can have several weight layers, and each call takes only the active one, so this
      // repeats until none is left.
      while (CustomData_has_layer_type(&me->edit_mesh->vdata, CDMDeformVert)) {
        EM_data_layer_remove_active(me->edit_mesh, &me->edit_mesh->vdata, CDMDeformVert);
      }
    }
    CustomData_remove_all_of_type(&me->vdata, CDMDeformVert, me->totvert);
    // This pointer led into the layer just removed and would dangle.
    me->dvert = nullptr;
  }
  else if (ob->type == OB_LATTICE) {
    Lattice *lt = working_lattice(ob);
    if (lt->dvert) {
      for (int i = 0; i < lattice_points(lt); i++) {
        // Every point owns a separate weight array, which must be freed before the block of
        // records that holds its pointer.
        if (lt->dvert[i].dw) {
          MEM_free_block(lt->dvert[i].dw);
        }
      }
      MEM_free_block(lt->dvert);
      lt->dvert = nullptr;
    }
  }
  QVI_list_free_links(&ob->defbase);
  ob->actdef = 0;
}

// The number of the group is used in three places, handled in turn: the weights, the users outside
// the weights, and actdef. Only then is the group itself freed.
void delete_active_group(Object *ob)
{
  bDeformGroup *group = active_group(ob);
  if (!group) {
    return;
  }
  const int a = ob->actdef - 1;
  if (in_edit_mode(ob)) {
    // Entries of group a are removed before higher numbers are lowered. The other way round,
    // entries of the next group would turn into a and be removed too. The branch for stored data
    // keeps the same order within each vertex.
    edit_data_remove_from_group(ob, a, false);
    if (EditMesh *em = vgroup_object_edit_mesh(ob)) {
      if (CustomData_has_layer_type(&em->vdata, CDMDeformVert)) {
        for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
          lower_numbers_above(vgroup_edit_vert_weights(em, eve), a);
        }
      }
    }
    else {
      Lattice *lt = working_lattice(ob);
      for (int i = 0; lt->dvert && i < lattice_points(lt); i++) {
        lower_numbers_above(lt->dvert + i, a);
      }
    }
  }
  else {
    MDeformVert *array = nullptr;
    int count = 0;
    ED_vgroup_weight_array(static_cast<ID *>(ob->data), &array, &count);
    for (int i = 0; array && i < count; i++) {
      vgroup_weight_entry_remove(array + i, a);
      lower_numbers_above(array + i, a);
    }
  }
  // Comes before the unlink because the remap counts the list with this group still in it.
  ED_vgroup_remap_after_delete(ob, ob->actdef);
  // Deleting the last of three groups makes the second active. Deleting an earlier one leaves
  // actdef alone, and it then names the group that followed. It reaches 0 only when the sole group
  // is deleted.
  if (ob->actdef == QVI_list_count(&ob->defbase)) {
    ob->actdef--;
  }
  // The group is announced as freed while its pointer is still valid; the next call frees it.
  QKE_id_data_block_freed(&ob->id, group);
  QVI_list_unlink_free(&ob->defbase, group);
  if (ob->actdef == 0 && in_edit_mode(ob)) {
    if (ob->type == OB_MESH) {
      Mesh *me = static_cast<Mesh *>(ob->data);
      CustomData_remove_all_of_type(&me->vdata, CDMDeformVert, me->totvert);
      me->dvert = nullptr;
    }
    else {
      Lattice *lt = working_lattice(ob);
      // With no group left the records serve no purpose, so each weight array is freed, then the
      // block.
      for (int i = 0; lt->dvert && i < lattice_points(lt); i++) {
        if (lt->dvert[i].dw) {
          MEM_free_block(lt->dvert[i].dw);
        }
      }
      MEM_free_block(lt->dvert);
      lt->dvert = nullptr;
    }
  }
}

/* ---- add / remove / assign / remove from / select ---- */

int add_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  ED_vgroup_new(ob);
  tag_data(ob);
  WM_notifier_add(C, NOTE_GEOM_DATA, ob->data);
  WM_notifier_add(C, NOTE_OB_DRAW, ob);
  return OPERATOR_FINISHED;
}

int remove_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  if (RNA_boolean_get(op->ptr, "all")) {
    delete_all_groups(ob);
  }
  else {
    delete_active_group(ob);
  }
  tag_data(ob);
  WM_notifier_add(C, NOTE_GEOM_DATA, ob->data);
  WM_notifier_add(C, NOTE_OB_DRAW, ob);
  return OPERATOR_FINISHED;
}

// Members get the new weight in place of their old one, and other selected vertices join the
// group. Unselected vertices are not touched.
void assign_selected(Object *ob, float weight)
{
  const int a = ob->actdef - 1;
  if (a < 0 || !active_group(ob)) {
    return;
  }
  if (EditMesh *em = vgroup_object_edit_mesh(ob)) {
    // Without a layer no vertex has a record and the loop would pass over all of them, so the
    // layer has to exist first.
    if (!CustomData_has_layer_type(&em->vdata, CDMDeformVert)) {
      EM_data_layer_add(em, &em->vdata, CDMDeformVert);
    }
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      MDeformVert *dv = vgroup_edit_vert_weights(em, eve);
      if (dv && (eve->select & EM_SELECT)) {
        vgroup_weight_apply(dv, a, weight, WEIGHT_REPLACE);
      }
    }
  }
  else if (ob->type == OB_LATTICE) {
    Lattice *lt = working_lattice(ob);
    if (!lt->dvert) {
      // The stored lattice is passed, yet the records land in lt: ED_vgroup_weights_create looks
      // up the edit copy in the same way. The loop tests lt->dvert again in case none were made,
      // for example for a lattice without points.
      ED_vgroup_weights_create(static_cast<ID *>(ob->data));
    }
    for (int i = 0; lt->dvert && i < lattice_points(lt); i++) {
      if (lt->def[i].f1 & 1) {
        vgroup_weight_apply(lt->dvert + i, a, weight, WEIGHT_REPLACE);
      }
    }
  }
}

int assign_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_edit_object(C);
  Scene *scene = CTX_get_scene(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  // ED_vgroup_new makes its group active, and assign_selected works on the active group, so the
  // vertices end up in the new one.
  if (RNA_boolean_get(op->ptr, "new")) {
    ED_vgroup_new(ob);
  }
  // Falls back to full weight when there is no scene or it has no tool settings.
  const float weight = scene && scene->toolsettings ? scene->toolsettings->vgroup_weight : 1.0f;
  assign_selected(ob, weight);
  tag_data(ob);
  WM_notifier_add(C, NOTE_GEOM_DATA, ob->data);
  return OPERATOR_FINISHED;
}

int remove_from_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_edit_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  if (RNA_boolean_get(op->ptr, "all")) {
    // Only entries of selected vertices are removed; the groups stay in the list. actdef moves
    // along with the loop and is put back afterwards, so the user's active group is unchanged.
    const short saved = ob->actdef;
    const int count = QVI_list_count(&ob->defbase);
    for (int i = 1; i <= count; i++) {
      ob->actdef = short(i);
      edit_data_remove_from_group(ob, i - 1, true);
    }
    ob->actdef = saved;
  }
  else if (ob->actdef > 0) {
    edit_data_remove_from_group(ob, ob->actdef - 1, true);
  }
  tag_data(ob);
  WM_notifier_add(C, NOTE_GEOM_DATA, ob->data);
  return OPERATOR_FINISHED;
}

// Membership alone decides: a vertex whose entry has weight 0 counts as well. Vertices outside the
// group keep their selection, so selecting adds to what is already selected and deselecting takes
// away from it.
void select_group(Object *ob, bool select)
{
  const int a = ob->actdef - 1;
  if (EditMesh *em = vgroup_object_edit_mesh(ob)) {
    if (!CustomData_has_layer_type(&em->vdata, CDMDeformVert)) {
      return;
    }
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      MDeformVert *dv = vgroup_edit_vert_weights(em, eve);
      if (dv && vgroup_weight_entry_find(dv, a)) {
        eve->select = select ? (eve->select | EM_SELECT) : (eve->select & ~EM_SELECT);
      }
    }
    // Only vertex flags were changed above. The flush brings edges and faces into line, and its
    // direction must match the change just made.
    if (select) {
      EM_flush_select_from_verts(em);
    }
    else {
      EM_flush_deselect_from_verts(em);
    }
  }
  else if (ob->type == OB_LATTICE) {
    Lattice *lt = working_lattice(ob);
    for (int i = 0; lt->dvert && i < lattice_points(lt); i++) {
      if (vgroup_weight_entry_find(lt->dvert + i, a)) {
        lt->def[i].f1 = short(select ? (lt->def[i].f1 | 1) : (lt->def[i].f1 & ~1));
      }
    }
  }
}

int select_exec(bContext *C, wmOperator *)
{
  Object *ob = CTX_get_edit_object(C);
  if (!ob || ob->id.lib) {
    return OPERATOR_CANCELLED;
  }
  select_group(ob, true);
  WM_notifier_add(C, NOTE_GEOM_SELECT, ob->data);
  return OPERATOR_FINISHED;
}

int deselect_exec(bContext *C, wmOperator *)
{
  Object *ob = CTX_get_edit_object(C);
  if (!ob) {
    return OPERATOR_CANCELLED;
  }
  select_group(ob, false);
  WM_notifier_add(C, NOTE_GEOM_SELECT, ob->data);
  return OPERATOR_FINISHED;
}

/* ---- Weight tools ---- */

int finish_tool(bContext *C, Object *ob)
{
  // Common end of the weight tools. It is reached even when a tool found no active group or no
  // weights, so they report finished in that case too.
  tag_data(ob);
  WM_notifier_add(C, NOTE_OB_DRAW, ob);
  WM_notifier_add(C, NOTE_GEOM_DATA, ob->data);
  return OPERATOR_FINISHED;
}

void levels(Object *ob, float offset, float gain)
{
  WeightPointers w(ob);
  const int a = ob->actdef - 1;
  if (!active_group(ob)) {
    return;
  }
  for (int i = 0; i < w.count; i++) {
    if (MDeformWeight *dw = w.array[i] ? vgroup_weight_entry_find(w.array[i], a) : nullptr) {
      dw->weight = clamp01((dw->weight + offset) * gain);
    }
  }
}

int levels_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  levels(ob, RNA_float_get(op->ptr, "offset"), RNA_float_get(op->ptr, "gain"));
  return finish_tool(C, ob);
}

// The first pass finds the largest weight in the active group, the second divides by it: 0.2 and
// 0.5 become 0.4 and 1.0. The proportions between vertices stay the same.
int normalize_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  WeightPointers w(ob);
  const int a = ob->actdef - 1;
  if (active_group(ob)) {
    float largest = 0.0f;
    for (int i = 0; i < w.count; i++) {
      if (MDeformWeight *dw = w.array[i] ? vgroup_weight_entry_find(w.array[i], a) : nullptr) {
        largest = dw->weight > largest ? dw->weight : largest;
      }
    }
    // A largest weight of 0 skips the pass, which would otherwise divide by zero.
    for (int i = 0; largest > 0.0f && i < w.count; i++) {
      if (MDeformWeight *dw = w.array[i] ? vgroup_weight_entry_find(w.array[i], a) : nullptr) {
        dw->weight = clamp01(dw->weight / largest);
      }
    }
  }
  return finish_tool(C, ob);
}

// Works across the groups of one vertex at a time, unlike normalize_exec, which works across the
// vertices of one group. Unlocked weights of 0.6 and 0.9 are divided by their sum 1.5 and become
// 0.4 and 0.6.
void normalize_all(Object *ob, bool lock_active)
{
  WeightPointers w(ob);
  const int a = ob->actdef - 1;
  for (int i = 0; i < w.count; i++) {
    MDeformVert *dv = w.array[i];
    if (!dv || dv->totweight == 0) {
      continue;
    }
    if (!lock_active) {
      float sum = 0.0f;
      for (int j = 0; j < dv->totweight; j++) {
        sum += dv->dw[j].weight;
      }
      for (int j = 0; sum != 0.0f && j < dv->totweight; j++) {
        dv->dw[j].weight = clamp01(dv->dw[j].weight / sum);
      }
      continue;
    }
    float others = 0.0f;
    for (int j = 0; j < dv->totweight; j++) {
      others += dv->dw[j].def_nr != a ? dv->dw[j].weight : 0.0f;
    }
    const MDeformWeight *own = vgroup_weight_entry_find(dv, a);
    // The others divide what the active group leaves over. With an active weight of 0.4 and others
    // of 0.1 and 0.2, share is 0.6 and the others become 0.2 and 0.4, so the vertex sums to 1. A
    // vertex outside the active group gives its others the full 1.
    const float share = own ? 1.0f - own->weight : 1.0f;
    for (int j = 0; j < dv->totweight; j++) {
      MDeformWeight &dw = dv->dw[j];
      // When the others sum to 0 there is nothing to scale and they stay as they are. The clamp
      // below still applies to every entry, the active one included.
      if (dw.def_nr != a && others != 0.0f && dw.weight > 0.0f) {
        dw.weight = dw.weight / others * share;
      }
      dw.weight = clamp01(dw.weight);
    }
  }
}

int normalize_all_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  normalize_all(ob, RNA_boolean_get(op->ptr, "lock_active"));
  return finish_tool(C, ob);
}

// Works on the active group alone. The two options decide whether vertices may join or leave the
// group, since a missing entry and a weight of 0 are opposite ends of the same inversion.
int invert_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  const bool assign = RNA_boolean_get(op->ptr, "auto_assign");
  const bool remove = RNA_boolean_get(op->ptr, "auto_remove");
  WeightPointers w(ob);
  const int a = ob->actdef - 1;
  for (int i = 0; active_group(ob) && i < w.count; i++) {
    MDeformVert *dv = w.array[i];
    if (!dv) {
      continue;
    }
    // Adding the entry first lets a vertex outside the group count as weight 0 and end at 1.
    // Without auto_assign such vertices are passed over.
    MDeformWeight *dw = assign ? QKE_defvert_weight_ensure(dv, a) : vgroup_weight_entry_find(dv, a);
    if (!dw) {
      continue;
    }
    dw->weight = 1.0f - dw->weight;
    // A weight of 1 has become 0 here and the vertex leaves the group. The removal invalidates dw,
    // so nothing may use it after this.
    if (remove && dw->weight <= 0.0f) {
      vgroup_weight_entry_remove(dv, a);
    }
  }
  return finish_tool(C, ob);
}

// Gives each selected vertex the average weight of the unselected vertices it shares an edge with.
// Works only in mesh edit mode. Weights are read from unselected vertices and written to selected
// ones, so no result feeds into another.
void blend(Object *ob)
{
  EditMesh *em = vgroup_object_edit_mesh(ob);
  const int a = ob->actdef - 1;
  if (!em || !active_group(ob) || !CustomData_has_layer_type(&em->vdata, CDMDeformVert)) {
    return;
  }
  const int count = QVI_list_count(&em->verts);
  // The extra slot keeps the size above zero for a mesh without vertices.
  float *sums = static_cast<float *>(
      MEM_alloc_block_zeroed(sizeof(float) * size_t(count + 1), "vgroup_blend_f"));
  int *counts = static_cast<int *>(
      MEM_alloc_block_zeroed(sizeof(int) * size_t(count + 1), "vgroup_blend_i"));
  std::vector<void *> saved;
  int i = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next, i++) {
    // tmp is borrowed to number the vertices, so that an edge end leads straight to its slot in
    // sums and counts. The last loop walks the list in the same order to put the old values back;
    // the list must not change in between.
    saved.push_back(eve->tmp.p);
    eve->tmp.l = i;
  }
  for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
    const bool s1 = eed->v1->select & EM_SELECT, s2 = eed->v2->select & EM_SELECT;
    // Only edges that cross the border of the selection contribute.
    if (s1 == s2) {
      continue;
    }
    EditMeshVert *selected = s1 ? eed->v1 : eed->v2, *other = s1 ? eed->v2 : eed->v1;
    // The neighbour is counted before its weight is looked up, so one outside the group counts as
    // 0. Neighbours with 0.6 and no entry give 0.6 / 2 = 0.3.
    counts[selected->tmp.l]++;
    if (MDeformVert *dv = vgroup_edit_vert_weights(em, other)) {
      if (const MDeformWeight *dw = vgroup_weight_entry_find(dv, a)) {
        sums[selected->tmp.l] += dw->weight;
      }
    }
  }
  i = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next, i++) {
    // A selected vertex without an unselected neighbour keeps its weight, and the test on counts
    // also avoids a division by zero. Others join the group if they were not in it.
    if ((eve->select & EM_SELECT) && counts[i] > 0) {
      if (MDeformVert *dv = vgroup_edit_vert_weights(em, eve)) {
        if (MDeformWeight *dw = QKE_defvert_weight_ensure(dv, a)) {
          dw->weight = sums[i] / float(counts[i]);
        }
      }
    }
    eve->tmp.p = saved[size_t(i)];
  }
  MEM_free_block(sums);
  MEM_free_block(counts);
}

int blend_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  blend(ob);
  return finish_tool(C, ob);
}

// The limit is inclusive, so with a limit of 0 entries of exactly 0 are still removed. keep_single
// protects a vertex's last entry in any group, not just in the active one.
int clean_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  const float limit = RNA_float_get(op->ptr, "limit");
  const bool all = RNA_boolean_get(op->ptr, "all_groups");
  const bool keep_single = RNA_boolean_get(op->ptr, "keep_single");
  WeightPointers w(ob);
  const int a = ob->actdef - 1;
  for (int i = 0; i < w.count; i++) {
    MDeformVert *dv = w.array[i];
    if (!dv) {
      continue;
    }
    if (!all) {
      // Without an active group no later vertex could give a different result, so the loop ends.
      if (!active_group(ob)) {
        break;
      }
      const MDeformWeight *dw = vgroup_weight_entry_find(dv, a);
      if (dw && dw->weight <= limit && !(keep_single && dv->totweight == 1)) {
        vgroup_weight_entry_remove(dv, a);
      }
      continue;
    }
    // Runs backwards because a removal shifts only the entries behind it, and those have been
    // visited. dv->dw is read again each time, since a removal replaces the array.
    for (int j = dv->totweight - 1; j >= 0; j--) {
      // Tested before every removal, because totweight falls along the way. With weights 0.005 and
      // 0.002 and a limit of 0.01, the second entry goes and the first is then kept.
      if (keep_single && dv->totweight == 1) {
        break;
      }
      if (dv->dw[j].weight <= limit) {
        vgroup_weight_entry_remove(dv, dv->dw[j].def_nr);
      }
    }
  }
  return finish_tool(C, ob);
}

// Treats each pair of mirrored vertices according to its selection. If both are selected they
// trade weights; if one is selected it receives the other's; if neither is, nothing changes.
// Flipping then swaps the group numbers by the flip map, so that weights of one side's group move
// to its counterpart.
void mirror(Object *ob, bool weights, bool flip_names)
{
  EditMesh *em = vgroup_object_edit_mesh(ob);
  if (!em || (!weights && !flip_names)) {
    return;
  }
  // Leaves each vertex's partner in tmp.v, which the loop below reads, so nothing may use tmp in
  // between.
  EM_mirror_pairs_build(ob, em);
  if (!CustomData_has_layer_type(&em->vdata, CDMDeformVert)) {
    return;
  }
  int *flip = get_defgroup_flip_map(ob, 0);
  // Without a flip map the weights keep their group numbers.
  auto renumber = [flip](MDeformVert *dv) {
    if (flip) {
      QKE_defvert_flip(dv, flip);
    }
  };
  for (auto *v = static_cast<EditMeshVert *>(em->verts.first); v; v = v->next) {
    EditMeshVert *m = v->tmp.v;
    if (!m || m == v) {
      continue;
    }
    const bool sv = v->select & EM_SELECT, sm = m->select & EM_SELECT;
    MDeformVert *dv = vgroup_edit_vert_weights(em, v), *dm = vgroup_edit_vert_weights(em, m);
    if ((sv || sm) && dv && dm) {
      if (sv && sm) {
        if (weights) {
          // Exchanges whole records, weight array pointers included. Each array still has exactly
          // one owner and no weights need to be copied.
          const MDeformVert swap = *dv;
          *dv = *dm;
          *dm = swap;
        }
        if (flip_names) {
          renumber(dv);
          renumber(dm);
        }
      }
      else {
        // The selected vertex is the one changed; the unselected one is only read. With
        // mirror_weights off, the target's own weights are renumbered where they are.
        MDeformVert *target = sv ? dv : dm;
        const MDeformVert *source = sv ? dm : dv;
        if (weights) {
          QKE_defvert_copy(target, source);
        }
        if (flip_names) {
          renumber(target);
        }
      }
    }
    // Clearing both ends means the pair is skipped when the loop comes to the partner. Otherwise a
    // second swap would undo the first.
    v->tmp.v = nullptr;
    m->tmp.v = nullptr;
  }
  if (flip) {
    MEM_free_block(flip);
  }
}

int mirror_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  mirror(ob, RNA_boolean_get(op->ptr, "mirror_weights"), RNA_boolean_get(op->ptr, "flip_group_names"));
  return finish_tool(C, ob);
}

/* ---- Copying ---- */

bool group_name_taken(Object *ob, const char *name)
{
  return QKE_defgroup_lookup_name(ob, name) != nullptr;
}

// Appends a duplicate of the active group, makes it active and gives each member the same weight
// in it. Leaving early on a name problem happens before anything is changed.
void copy_active_group(Object *ob)
{
  bDeformGroup *group = active_group(ob);
  if (!group) {
    return;
  }
  char name[32];
  // Copying a copy does not add another suffix; the name is reused and QKE_defgroup_name_unique
  // tells the two apart later on.
  if (std::strstr(group->name, "_copy")) {
    QVI_str_copy_bounded(name, group->name, sizeof(name));
  }
  else {
    QVI_str_format_bounded(name, sizeof(name), "%s_copy", group->name);
    while (group_name_taken(ob, name)) {
      // Room is needed for the five characters of the suffix and the terminator. A name of 26
      // characters gives 26 + 6 = 32 and still fits; one of 27 ends the copy.
      if (std::strlen(name) + 6 > 32) {
        if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
          std::printf("Internal error: the name for the new vertex group is > 32 characters");
        }
        return;
      }
      // A second buffer is used because formatting name into itself would read and write the same
      // memory.
      char longer[32];
      QVI_str_format_bounded(longer, sizeof(longer), "%s_copy", name);
      std::memcpy(name, longer, sizeof(name));
    }
  }
  // Noted before actdef moves to the copy. The copy is appended at the end, so the existing
  // numbers, this one included, stay valid.
  const int source = ob->actdef - 1;
  bDeformGroup *copy = QKE_defgroup_duplicate(group);
  if (!copy) {
    return;
  }
  QVI_str_copy_bounded(copy->name, name, sizeof(copy->name));
  QVI_list_push_back(&ob->defbase, copy);
  QKE_defgroup_name_unique(copy, ob);
  ob->actdef = short(QVI_list_count(&ob->defbase));
  const int target = ob->actdef - 1;
  WeightPointers w(ob);
  for (int i = 0; i < w.count; i++) {
    MDeformVert *dv = w.array[i];
    const MDeformWeight *dw = dv ? vgroup_weight_entry_find(dv, source) : nullptr;
    if (dw) {
      // The value is taken out before the next call, which may add an entry and so move the array
      // that dw points into.
      const float weight = dw->weight;
      if (MDeformWeight *made = QKE_defvert_weight_ensure(dv, target)) {
        made->weight = weight;
      }
    }
  }
}

int copy_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  copy_active_group(ob);
  return finish_tool(C, ob);
}

// The weights are in the shared data already, so only the group list and the active number have to
// be copied. Cancelled when no other object in the scene uses the same data.
int copy_to_linked_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  Scene *scene = CTX_get_scene(C);
  int copied = 0;
  for (Base *base = scene ? static_cast<Base *>(scene->base.first) : nullptr; base;
       base = base->next) {
    Object *other = base->object;
    if (!other || other == ob || other->type != ob->type || other->data != ob->data) {
      continue;
    }
    // The old groups are freed first; the duplicate then fills the empty list.
    QVI_list_free_links(&other->defbase);
    QKE_defgroup_list_duplicate(&other->defbase, &ob->defbase);
    other->actdef = ob->actdef;
    WM_notifier_add(C, NOTE_OB_DRAW, other);
    WM_notifier_add(C, NOTE_GEOM_DATA, other);
    copied++;
  }
  /* Every changed object shares ob's data, and tagging it reaches all of the data's users: once
   * tags what a tag per object did, where each walked every object again. */
  if (copied) {
    tag_data(ob);
  }
  return copied ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
}

// The active object is the source and is left out of the targets. ED_vgroup_copy_array refuses a
// target with a different number of vertices, and the loop simply goes on to the next; the
// operator still reports finished.
int copy_to_selected_exec(bContext *C, wmOperator *)
{
  Object *ob = context_object(C);
  ListBase list = {};
  CTX_get_selected_editable_objects(C, &list);
  for (auto *link = static_cast<ContextCollectionItem *>(list.first); link; link = link->next) {
    Object *other = static_cast<Object *>(link->ptr.data);
    if (other && other != ob) {
      ED_vgroup_copy_array(other, ob);
    }
  }
  // Frees the links that the context call filled in; the objects are not part of them.
  QVI_list_free_links(&list);
  return OPERATOR_FINISHED;
}

/* ---- Active group, sorting and moving ---- */

EnumPropertyItem *group_items(bContext *C, PointerRNA *, int *free)
{
  // Without a context or an object the shared static list is returned, and free is 0 so that the
  // caller does not release it. The list built below is allocated, hence 1.
  Object *ob = C ? context_object(C) : nullptr;
  if (!ob) {
    *free = 0;
    return const_cast<EnumPropertyItem *>(object_data_no_items);
  }
  EnumPropertyItem *items = nullptr;
  int count = 0, i = 0;
  for (auto *group = static_cast<bDeformGroup *>(ob->defbase.first); group;
       group = group->next, i++) {
    // The value is the position counted from 0, and set_active_exec adds 1 to get actdef.
    const EnumPropertyItem item = {i, group->name, ICON_GROUP_VERTEX, group->name, ""};
    RNA_enum_item_append(&items, &count, &item);
  }
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

int set_active_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  ob->actdef = short(RNA_enum_get(op->ptr, "group") + 1);
  tag_data(ob);
  WM_notifier_add(C, NOTE_GEOM_DATA, ob);
  return OPERATOR_FINISHED;
}

/* Renumbers the weights and the users after the list was reordered; names holds the old order. */
void remap_after_reorder(Object *ob, const std::vector<std::string> &names)
{
  const int count = int(names.size());
  std::vector<int> map(size_t(count) + 1, 0);
  for (int i = 0; i < count; i++) {
    // Group names are unique within an object, so a name identifies the same group before and
    // after the reorder. Moving C up in A, B, C gives A, C, B and a map of {0, 2, 1}.
    map[size_t(i)] = QKE_defgroup_index_of_name(ob, names[size_t(i)].c_str());
  }
  auto renumber = [&](MDeformVert *dv) {
    for (int j = 0; dv && j < dv->totweight; j++) {
      const int nr = dv->dw[j].def_nr;
      // Numbers outside the old list have no slot in the map and are left alone.
      if (nr >= 0 && nr < count) {
        dv->dw[j].def_nr = map[size_t(nr)];
      }
    }
  };
  if (EditMesh *em = vgroup_object_edit_mesh(ob)) {
    if (CustomData_has_layer_type(&em->vdata, CDMDeformVert)) {
      for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
        renumber(vgroup_edit_vert_weights(em, eve));
      }
    }
  }
  else {
    MDeformVert *array = nullptr;
    int total = 0;
    ED_vgroup_weight_array(static_cast<ID *>(ob->data), &array, &total);
    for (int i = 0; array && i < total; i++) {
      renumber(array + i);
    }
  }
  // The users outside the weights count from 1, so the map is shifted and slot 0 stays 0 for none.
  // {0, 2, 1} becomes {0, 1, 3, 2}.
  std::vector<int> users(size_t(count) + 1, 0);
  for (int i = 0; i < count; i++) {
    users[size_t(i) + 1] = map[size_t(i)] + 1;
  }
  ED_vgroup_remap_users(ob, users.data(), count + 1);
  // The same group stays active: in that example C had actdef 3 and now has 2.
  if (ob->actdef > 0 && ob->actdef <= count) {
    ob->actdef = short(users[size_t(ob->actdef)]);
  }
}

// The names are copied, in list order, so that they record the old order after the links have been
// moved. Must be called before the list is changed.
std::vector<std::string> group_names(Object *ob)
{
  std::vector<std::string> names;
  for (auto *group = static_cast<bDeformGroup *>(ob->defbase.first); group; group = group->next) {
    names.emplace_back(group->name, QVI_str_length_bounded(group->name, sizeof(group->name)));
  }
  return names;
}

// Reports the error and returns true for a lattice in edit mode. The callers ask before they touch
// the list, so a refusal leaves everything as it was.
bool refuse_edit_lattice(Object *ob, wmOperator *op)
{
  if (ob->type == OB_LATTICE && static_cast<Lattice *>(ob->data)->editlatt) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Editmode lattice isnt supported yet.");
    return true;
  }
  return false;
}

// Returns 1 when a belongs after b, and 0 for equal names. strcmp compares bytes, so capital
// letters come before small ones: "Zed" before "arm".
int compare_names(void *a, void *b)
{
  return std::strcmp(static_cast<bDeformGroup *>(a)->name, static_cast<bDeformGroup *>(b)->name) > 0
             ? 1
             : 0;
}

int sort_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  if (refuse_edit_lattice(ob, op)) {
    return OPERATOR_CANCELLED;
  }
  const std::vector<std::string> names = group_names(ob);
  QVI_list_sort_insertion(&ob->defbase, compare_names);
  // Weights and users still hold the old numbers until this runs; the sort alone would hand each
  // weight to whichever group took its place.
  remap_after_reorder(ob, names);
  tag_data(ob);
  WM_notifier_add(C, NOTE_GEOM_DATA, ob);
  return OPERATOR_FINISHED;
}

int move_exec(bContext *C, wmOperator *op)
{
  Object *ob = context_object(C);
  if (refuse_edit_lattice(ob, op)) {
    return OPERATOR_CANCELLED;
  }
  bDeformGroup *group = active_group(ob);
  if (!group) {
    return OPERATOR_CANCELLED;
  }
  const std::vector<std::string> names = group_names(ob);
  // The neighbours are noted before the unlink, since they are the anchors for putting the group
  // back: before its former predecessor or after its former successor, which moves it by one
  // place.
  bDeformGroup *before = group->prev, *after = group->next;
  QVI_list_unlink(&ob->defbase, group);
  // 1 is UP in the operator's enum; any other value moves the group down.
  if (RNA_enum_get(op->ptr, "direction") == 1) {
    QVI_list_insert_before(&ob->defbase, before, group);
  }
  else {
    QVI_list_insert_after(&ob->defbase, after, group);
  }
  remap_after_reorder(ob, names);
  tag_data(ob);
  WM_notifier_add(C, NOTE_GEOM_DATA, ob);
  return OPERATOR_FINISHED;
}

} // namespace

// Empties the active group but keeps it in the list. In edit mode the edit data is changed,
// otherwise the stored records; no tags or notifiers are sent, so that is up to the caller.
void ED_vgroup_remove_all_verts(Object *ob)
{
  if (!ob || ob->actdef <= 0) {
    return;
  }
  if (in_edit_mode(ob)) {
    edit_data_remove_from_group(ob, ob->actdef - 1, false);
    return;
  }
  MDeformVert *array = nullptr;
  int count = 0;
  ED_vgroup_weight_array(static_cast<ID *>(ob->data), &array, &count);
  for (int i = 0; array && i < count; i++) {
    vgroup_weight_entry_remove(array + i, ob->actdef - 1);
  }
}

void OBJECT_OT_vertex_group_add(wmOperatorType *ot)
{
  define(ot, "Add Vertex Group", "OBJECT_OT_vertex_group_add", nullptr, vgroup_poll, add_exec);
}

// The property is named as remove_exec reads it, and the same holds for the operators below: a
// renamed property must be renamed in its exec function too.
void OBJECT_OT_vertex_group_remove(wmOperatorType *ot)
{
  define(ot, "Remove Vertex Group", "OBJECT_OT_vertex_group_remove", nullptr, vgroup_poll,
         remove_exec);
  RNA_def_boolean_prop(ot->props_struct, "all", 0, "All", "Remove from all vertex groups.");
}

// Needs edit mode, since the vertices to assign come from the selection there. Removing from a
// group and selecting by group use the same poll for this reason.
void OBJECT_OT_vertex_group_assign(wmOperatorType *ot)
{
  define(ot, "Assign Vertex Group", "OBJECT_OT_vertex_group_assign", nullptr, vgroup_edit_poll,
         assign_exec);
  RNA_def_boolean_prop(ot->props_struct, "new", 0, "New", "Assign vertex to new vertex group.");
}

void OBJECT_OT_vertex_group_remove_from(wmOperatorType *ot)
{
  define(ot, "Remove from Vertex Group", "OBJECT_OT_vertex_group_remove_from", nullptr,
         vgroup_edit_poll, remove_from_exec);
  RNA_def_boolean_prop(ot->props_struct, "all", 0, "All", "Remove from all vertex groups.");
}

void OBJECT_OT_vertex_group_select(wmOperatorType *ot)
{
  define(ot, "Select Vertex Group", "OBJECT_OT_vertex_group_select", nullptr, vgroup_edit_poll,
         select_exec);
}

void OBJECT_OT_vertex_group_deselect(wmOperatorType *ot)
{
  define(ot, "Deselect Vertex Group", "OBJECT_OT_vertex_group_deselect", nullptr,
         vgroup_edit_poll, deselect_exec);
}

void OBJECT_OT_vertex_group_copy(wmOperatorType *ot)
{
  define(ot, "Copy Vertex Group", "OBJECT_OT_vertex_group_copy", nullptr, vgroup_poll, copy_exec);
}

// The defaults, offset 0 and gain 1, leave weights between 0 and 1 as they are.
void OBJECT_OT_vertex_group_levels(wmOperatorType *ot)
{
  define(ot, "Vertex Group Levels", "OBJECT_OT_vertex_group_levels", nullptr, vgroup_poll,
         levels_exec);
  RNA_def_float_prop(ot->props_struct, "offset", 0.0f, -1.0f, 1.0f, "Offset",
                     "Value to add to weights.", -1.0f, 1.0f);
  RNA_def_float_prop(ot->props_struct, "gain", 1.0f, 0.0f, 3.4028235e38f, "Gain",
                     "Value to multiply weights by.", 0.0f, 10.0f);
}

void OBJECT_OT_vertex_group_normalize(wmOperatorType *ot)
{
  define(ot, "Normalize Vertex Group", "OBJECT_OT_vertex_group_normalize", nullptr, vgroup_poll,
         normalize_exec);
}

// With lock_active on by default, the active group keeps its weights and the others adapt to it.
void OBJECT_OT_vertex_group_normalize_all(wmOperatorType *ot)
{
  define(ot, "Normalize All Vertex Groups", "OBJECT_OT_vertex_group_normalize_all", nullptr,
         vgroup_poll, normalize_all_exec);
  RNA_def_boolean_prop(ot->props_struct, "lock_active", 1, "Lock Active",
                       "Keep the values of the active group while normalizing others.");
}

// With both options on, as by default, full members leave the group and outsiders join with weight
// 1.
void OBJECT_OT_vertex_group_invert(wmOperatorType *ot)
{
  define(ot, "Invert Vertex Group", "OBJECT_OT_vertex_group_invert", nullptr, vgroup_poll,
         invert_exec);
  RNA_def_boolean_prop(ot->props_struct, "auto_assign", 1, "Add Weights",
                       "Add verts from groups that have zero weight before inverting.");
  RNA_def_boolean_prop(ot->props_struct, "auto_remove", 1, "Remove Weights",
                       "Remove verts from groups that have zero weight after inverting.");
}

// Uses the general poll, so it can be run outside edit mode, where blend finds no edit mesh and
// changes nothing.
void OBJECT_OT_vertex_group_blend(wmOperatorType *ot)
{
  define(ot, "Blend Vertex Group", "OBJECT_OT_vertex_group_blend", "", vgroup_poll, blend_exec);
}

void OBJECT_OT_vertex_group_clean(wmOperatorType *ot)
{
  define(ot, "Clean Vertex Group", "OBJECT_OT_vertex_group_clean",
         "Remove Vertex Group assignments which aren't required", vgroup_poll, clean_exec);
  RNA_def_float_prop(ot->props_struct, "limit", 0.01f, 0.0f, 1.0f, "Limit",
                     "Remove weights under this limit.", 0.001f, 0.99f);
  RNA_def_boolean_prop(ot->props_struct, "all_groups", 0, "All Groups", "Clean all vertex groups.");
  RNA_def_boolean_prop(ot->props_struct, "keep_single", 0, "Keep Single",
                       "Keep verts assigned to at least one group when cleaning.");
}

void OBJECT_OT_vertex_group_mirror(wmOperatorType *ot)
{
  define(ot, "Mirror Vertex Group", "OBJECT_OT_vertex_group_mirror",
         "Mirror weights, and flip vertex group names, copying when only one side is selected",
         vgroup_edit_poll, mirror_exec);
  RNA_def_boolean_prop(ot->props_struct, "mirror_weights", 1, "Mirror Weights", "Mirror weights.");
  RNA_def_boolean_prop(ot->props_struct, "flip_group_names", 1, "Flip Groups",
                       "Flip vertex group names while mirroring.");
}

void OBJECT_OT_vertex_group_copy_to_linked(wmOperatorType *ot)
{
  define(ot, "Copy Vertex Groups to Linked", "OBJECT_OT_vertex_group_copy_to_linked",
         "Copy Vertex Groups to all users of the same Geometry data", vgroup_poll,
         copy_to_linked_exec);
}

void OBJECT_OT_vertex_group_copy_to_selected(wmOperatorType *ot)
{
  define(ot, "Copy Vertex Group to Selected", "OBJECT_OT_vertex_group_copy_to_selected",
         "Copy Vertex Groups to other selected objects with matching indicies", vgroup_poll,
         copy_to_selected_exec);
}

void OBJECT_OT_vertex_group_set_active(wmOperatorType *ot)
{
  define(ot, "Set Active Vertex Group", "OBJECT_OT_vertex_group_set_active",
         "Set the active vertex group", vgroup_poll, set_active_exec);
  ot->on_invoke = WM_menu_invoke;
  // The static list only serves for the definition. The callback supplies the real groups whenever
  // the items are needed, and menu_prop names this property as the one that the invoke menu
  // offers.
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "group", object_data_no_items, 0, "Group",
                                   "Vertex group to set as active.");
  RNA_def_enum_item_callback(prop, group_items);
  ot->menu_prop = prop;
}

void OBJECT_OT_vertex_group_sort(wmOperatorType *ot)
{
  define(ot, "Sort Vertex Groups", "OBJECT_OT_vertex_group_sort",
         "Sorts vertex groups alphabetically", vgroup_poll, sort_exec);
}

void OBJECT_OT_vertex_group_move(wmOperatorType *ot)
{
  // Static because the definition receives a pointer to the table, which has to outlive this call.
  // The entry with a null identifier ends it.
  static const EnumPropertyItem directions[] = {{1, "UP", 0, "Up", ""},
                                                {-1, "DOWN", 0, "Down", ""},
                                                {0, nullptr, 0, nullptr, nullptr}};
  define(ot, "Move Vertex Group", "OBJECT_OT_vertex_group_move", nullptr, vgroup_poll, move_exec);
  RNA_def_enum(ot->props_struct, "direction", directions, 0, "Direction",
               "Direction to move, UP or DOWN");
}
