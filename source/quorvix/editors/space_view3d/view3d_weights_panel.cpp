/* The "Vertex Groups" panel of the properties region: the weights of the edit mesh's active
 * vertex, copying them to the other selected vertices, normalising them, and keeping the
 * X-mirror vertex in step with left/right group names swapped. */

#include "view3d_buttons.h"
#include "view3d_object_flags.h"

#include "ED_editmesh_index.h"

#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"

#include "UI_interface.h"
#include "UI_layout.h"

#include "WM_notifier_api.h"

#include "MEM_guardedalloc.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"

#include "deform_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

// Null unless the scene's active object is also the one in edit mode, is a mesh and has an edit
// mesh. The handler relies on this when it later reads ob->data as a Mesh with no further checks.
static Object *scene_edit_mesh_object(Scene *scene)
{
  Object *ob = (scene && scene->basact) ? scene->basact->object : nullptr;
  if (!ob || ob != scene->obedit || ob->type != OB_MESH || !ob->data ||
      !static_cast<Mesh *>(ob->data)->edit_mesh) {
    return nullptr;
  }
  return ob;
}

static EditMesh *object_edit_mesh(Object *ob)
{
  return static_cast<Mesh *>(ob->data)->edit_mesh;
}

// A vertex that carries no custom data block has nowhere to keep weights, so it yields null
// instead of a lookup into a missing block.
static MDeformVert *vert_deform(EditMesh *em, EditMeshVert *eve)
{
  if (!eve->data) {
    return nullptr;
  }
  return static_cast<MDeformVert *>(
      CustomData_block_active_element(&em->vdata, eve->data, CDMDeformVert));
}

// Both results are set together or both stay null, so callers test only one of them. The active
// vertex is the last entry of the selection history; when an edge or face was picked last there is
// none, even if vertices are still selected.
void view3d_active_deform_vert_get(Object *ob, EditMeshVert **r_eve, MDeformVert **r_dvert)
{
  *r_eve = nullptr;
  *r_dvert = nullptr;
  if (!ob || ob->type != OB_MESH || !(ob->mode & OB_MODE_EDIT) || !ob->data ||
      !ob->defbase.first) {
    return;
  }
  EditMesh *em = object_edit_mesh(ob);
  if (!em) {
    return;
  }
  auto *last = static_cast<EditMeshSelection *>(em->selected.last);
  if (!last || last->type != EDITVERT || !last->data) {
    return;
  }
  auto *eve = static_cast<EditMeshVert *>(last->data);
  MDeformVert *dvert = vert_deform(em, eve);
  if (!dvert) {
    return;
  }
  *r_eve = eve;
  *r_dvert = dvert;
}

static bool mirror_editing(Object *ob)
{
  return (static_cast<Mesh *>(ob->data)->editflag & ME_EDIT_MIRROR_X) != 0;
}

// Brings the vertex opposite eve in line with it. A group of -1 syncs the whole set of weights,
// any other value just that group. Callers pass eve's position in em->verts as mirror_index, or -1
// where they have not counted it.
void view3d_vgroup_mirror_update(EditMeshVert *eve, Object *ob, int group, int mirror_index)
{
  EditMesh *em = object_edit_mesh(ob);
  if (!EM_mesh_edit_hooks.mirror_vert_get) {
    return;
  }
  EditMeshVert *mirror = EM_mesh_edit_hooks.mirror_vert_get(ob, em, eve, eve->co, mirror_index);
  // A vertex can be its own mirror, and then there is nothing to carry over.
  if (!mirror || mirror == eve) {
    return;
  }
  MDeformVert *source = vert_deform(em, eve);
  MDeformVert *target = vert_deform(em, mirror);
  if (!source || !target) {
    return;
  }
  if (group == -1) {
    int *flip_map = get_defgroup_flip_map(ob, 1);
    if (flip_map) {
      // The map sends each group number to its left/right counterpart. It is allocated for this
      // call, so it has to be freed here once the sync is done.
      QKE_defvert_sync_mapped(target, source, flip_map, 0);
      MEM_free_block(flip_map);
    }
    return;
  }
  // The weight is read under the original number and written under the flipped one: if group 2
  // flips to 5, the source's weight in 2 ends up in the target's entry for 5.
  const int flipped = QKE_defgroup_flip_index(ob, group, 1);
  MDeformWeight *dw = QKE_defvert_weight_ensure(target, flipped);
  if (dw) {
    dw->weight = QKE_defvert_weight_of_group(source, group);
  }
}

// The number of weights doubles as the yes/no answer, so the panel stays away when there is no
// active vertex or it belongs to no group.
int view3d_vgroup_panel_poll(const bContext *C, PanelType * /*pt*/)
{
  Object *ob = scene_edit_mesh_object(CTX_get_scene(C));
  EditMeshVert *eve;
  MDeformVert *dvert;
  view3d_active_deform_vert_get(ob, &eve, &dvert);
  return dvert ? dvert->totweight : 0;
}

void view3d_vgroup_panel_draw(const bContext *C, Panel *panel)
{
  Object *ob = scene_edit_mesh_object(CTX_get_scene(C));
  auto *layout = static_cast<uiLayout *>(panel->layout);
  EditMeshVert *eve;
  MDeformVert *dvert;
  view3d_active_deform_vert_get(ob, &eve, &dvert);
  if (!dvert || dvert->totweight == 0 || !layout) {
    return;
  }
  uiBlock *block = uiLayoutAbsoluteArea(uiLayoutColumn(layout, 0));
  uiBlockHandleFuncSet(block, view3d_vgroup_panel_handle, nullptr);
  uiBlockAlignStart(block);
  int y = 0;
  for (int i = 0; i < dvert->totweight; i++) {
    MDeformWeight &dw = dvert->dw[i];
    // An entry whose number matches no group of the object gets no row, and y is left alone so
    // that no gap appears.
    auto *group = static_cast<bDeformGroup *>(QVI_list_link_at(&ob->defbase, dw.def_nr));
    if (!group) {
      continue;
    }
    // The button edits the stored weight in place, and its event carries the group number, not the
    // loop index. An entry at i = 0 with def_nr 3 sends the weight base + 3, and its "C" button
    // the copy base + 3.
    uiButDefineFloat(block, BTYPE_NUMBER, V3D_VGROUP_EVENT_WEIGHT + dw.def_nr, group->name, 0, y,
                     180, 20, &dw.weight, 0.0f, 1.0f, 1, 3, "");
    uiButDefine(block, BTYPE_PUSH, V3D_VGROUP_EVENT_COPY + dw.def_nr, "C", 180, y, 20, 20,
                nullptr, 0, 0, 0, 0, "Copy this groups weight to other selected verts");
    y -= 20;
  }
  // Rows go downwards in steps of 20: three of them sit at 0, -20 and -40, which puts the two wide
  // buttons at -62.
  y -= 2;
  uiBlockAlignStop(block);
  uiBlockAlignStart(block);
  uiButDefine(block, BTYPE_PUSH, V3D_VGROUP_EVENT_NORMALIZE, "Normalize", 0, y, 100, 20, nullptr,
              0, 0, 0, 0, "Normalize active vertex weights");
  uiButDefine(block, BTYPE_PUSH, V3D_VGROUP_EVENT_COPY_ALL, "Copy", 100, y, 100, 20, nullptr, 0,
              0, 0, 0, "Copy active vertex to other seleted verts");
  uiBlockAlignStop(block);
}

// Overwrites the weight only in selected vertices that already have an entry for the group; the
// others are not added to it.
static void copy_group_weight(Object *ob, EditMeshVert *active, MDeformVert *dvert, int group)
{
  MDeformWeight *source = QKE_defvert_weight_lookup(dvert, group);
  if (!source) {
    return;
  }
  // Taken by value before the loop, because a mirror sync inside it can write to the active vertex
  // when that is the mirror of a selected one.
  const float weight = source->weight;
  EditMesh *em = object_edit_mesh(ob);
  const bool mirror = mirror_editing(ob);
  int index = 0;
  // The index advances in the loop header, so skipped vertices are counted too and it stays the
  // true position in the list.
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next, index++) {
    if (eve == active || !(eve->select & EM_SELECT)) {
      continue;
    }
    MDeformWeight *dw = QKE_defvert_weight_lookup(vert_deform(em, eve), group);
    if (!dw) {
      continue;
    }
    dw->weight = weight;
    if (mirror) {
      view3d_vgroup_mirror_update(eve, ob, -1, index);
    }
  }
  if (mirror) {
    view3d_vgroup_mirror_update(active, ob, -1, -1);
  }
}

static void copy_all_weights(Object *ob, EditMeshVert *active, MDeformVert *dvert)
{
  EditMesh *em = object_edit_mesh(ob);
  const bool mirror = mirror_editing(ob);
  int index = 0;
  for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next, index++) {
    if (eve == active || !(eve->select & EM_SELECT)) {
      continue;
    }
    // No group lookup comes first, unlike in copy_group_weight: the whole record is copied,
    // whichever groups the target had.
    if (MDeformVert *target = vert_deform(em, eve)) {
      QKE_defvert_copy(target, dvert);
      if (mirror) {
        view3d_vgroup_mirror_update(eve, ob, -1, index);
      }
    }
  }
}

void view3d_vgroup_panel_handle(bContext *C, void * /*arg*/, int event)
{
  Object *ob = scene_edit_mesh_object(CTX_get_scene(C));
  EditMeshVert *eve;
  MDeformVert *dvert;
  view3d_active_deform_vert_get(ob, &eve, &dvert);
  if (!dvert) {
    return;
  }
  // The weight and copy ranges have no upper bound, so the order of these tests matters. The two
  // fixed events go first, then the copy range, whose base must lie above the weight base. A group
  // number must stay below the distance between those bases, or its weight event would be taken
  // for a copy.
  if (event == V3D_VGROUP_EVENT_NORMALIZE) {
    QKE_defvert_normalize(dvert);
    if (mirror_editing(ob)) {
      view3d_vgroup_mirror_update(eve, ob, -1, -1);
    }
  }
  else if (event == V3D_VGROUP_EVENT_COPY_ALL) {
    copy_all_weights(ob, eve, dvert);
  }
  else if (event >= V3D_VGROUP_EVENT_COPY) {
    copy_group_weight(ob, eve, dvert, event - V3D_VGROUP_EVENT_COPY);
  }
  else if (event >= V3D_VGROUP_EVENT_WEIGHT) {
    // The button has already stored the new weight, so only the mirror vertex still needs
    // updating.
    if (mirror_editing(ob)) {
      view3d_vgroup_mirror_update(eve, ob, -1, -1);
    }
  }
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, ob->data);
}
