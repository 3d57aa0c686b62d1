/* UV-face and vertex-colour layers of a mesh's faces: adding one (at most eight of a kind) and
 * removing the active one, on the edit mesh's face blocks in edit mode, else on the stored
 * arrays. */

#include "ED_mesh.h"
#include "EM_editmesh.h"

#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_mesh.h"
#include "WM_notifier_api.h"

#include "mesh_types.h"
#include "object_types.h"

namespace
{

constexpr int MAX_FACE_LAYERS = 8;

/* There is no offset getter of the render choice: its index less the type's first. */
int render_offset(const CustomData *set, int type)
{
  return CustomData_index_of_render_layer(set, type) - CustomData_index_of_first_layer(set, type);
}

CustomData *face_data(Mesh *me)
{
  return me->edit_mesh ? &me->edit_mesh->fdata : &me->fdata;
}

void mesh_changed(bContext *C, Mesh *me)
{
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
  if (C) {
    WM_notifier_add(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, me);
  }
}

int face_layer_add(bContext *C, Mesh *me, int type)
{
  CustomData *fdata = face_data(me);
  const int existing = CustomData_count_layers_of_type(fdata, type);
  if (existing >= MAX_FACE_LAYERS) {
    return 0;
  }
  if (me->edit_mesh) {
    EM_data_layer_add(me->edit_mesh, fdata, type);
  }
  else {
    void *active = type == CDMTFace ? static_cast<void *>(me->mtface)
                                    : static_cast<void *>(me->mcol);
    CustomData_add_layer_of_type(fdata, type, active ? CD_DUPLICATE : CD_DEFAULT, active,
                                 me->totface);
  }
  if (CustomData_count_layers_of_type(fdata, type) == existing) {
    return 0;
  }
  CustomData_set_active_offset(fdata, type, existing);
  QKE_mesh_refresh_layer_pointers(me);
  mesh_changed(C, me);
  return 1;
}

int face_layer_remove_active(bContext *C, Object *ob, Mesh *me, int type)
{
  CustomData *fdata = face_data(me);
  const int index = CustomData_index_of_active_layer(fdata, type);
  if (index < 0) {
    return 0;
  }
  mesh_face_layer_delete(C, ob, &fdata->layers[index]);
  mesh_changed(C, me);
  return 1;
}

} // namespace

int ED_mesh_uv_layer_add(bContext *C, Scene *, Object *, Mesh *me)
{
  return face_layer_add(C, me, CDMTFace);
}

int ED_mesh_color_layer_add(bContext *C, Scene *, Object *, Mesh *me)
{
  return face_layer_add(C, me, CDMCol);
}

int ED_mesh_uv_layer_remove(bContext *C, Object *ob, Mesh *me)
{
  return face_layer_remove_active(C, ob, me, CDMTFace);
}

int ED_mesh_color_layer_remove(bContext *C, Object *ob, Mesh *me)
{
  return face_layer_remove_active(C, ob, me, CDMCol);
}

void mesh_face_layer_delete(bContext *C, Object *ob, CustomDataLayer *layer)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  CustomData *fdata = face_data(me);
  const int type = layer->type;
  const int first = CustomData_index_of_first_layer(fdata, type);
  const int doomed = int(layer - fdata->layers);
  if (first < 0 || doomed < first || doomed >= fdata->totlayer) {
    return;
  }
  /* The choices are remembered by position among the type's layers: edit-mode layers hold no
   * arrays, and names may be empty. */
  int (*const offset_of[4])(const CustomData *, int) = {
      CustomData_active_offset, render_offset, CustomData_clone_offset, CustomData_mask_offset};
  void (*const set_offset[4])(CustomData *, int, int) = {
      CustomData_set_active_offset, CustomData_set_render_offset, CustomData_set_clone_offset,
      CustomData_set_mask_offset};
  int chosen[4];
  for (int c = 0; c < 4; c++) {
    chosen[c] = offset_of[c](fdata, type);
  }
  const int n = doomed - first;

  /* The layer's array goes and the layers after it move down one: script wrappers of any of
   * them stop reaching them. */
  QKE_id_data_block_freed(&me->id, layer->data);
  QKE_id_data_block_freed(&me->id, fdata->layers);

  CustomData_set_active_offset(fdata, type, n);
  if (me->edit_mesh) {
    EM_data_layer_remove_active(me->edit_mesh, fdata, type);
  }
  else {
    CustomData_remove_active_layer(fdata, type, me->totface);
  }
  QKE_mesh_refresh_layer_pointers(me);

  if (type == CDMCol && !CustomData_has_layer_type(fdata, CDMCol) &&
      (ob->mode & OB_MODE_VERTEX_PAINT) && ED_mesh_object_hooks.modes_toggle) {
    ED_mesh_object_hooks.modes_toggle(C, OB_MODE_VERTEX_PAINT);
  }

  if (!CustomData_has_layer_type(fdata, type)) {
    return;
  }
  for (int c = 0; c < 4; c++) {
    if (chosen[c] != n) {
      set_offset[c](fdata, type, chosen[c] > n ? chosen[c] - 1 : chosen[c]);
    }
  }
  QKE_mesh_refresh_layer_pointers(me);
}
