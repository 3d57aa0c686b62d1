/* Shared by the mesh define files: the face data that layer operations use (the edit mesh's
 * in edit mode), the owner mesh of element pointers, the per-type layer choices and the flag
 * definitions. */
#pragma once

#ifdef RNA_RUNTIME

#include "QKE_customdata.h"
#include "QKE_id.h"
#include "QKE_mesh.h"
#include "QVI_editmesh_types.h"

inline CustomData *rna_mesh_fdata(Mesh *me)
{
  return me->edit_mesh ? &me->edit_mesh->fdata : &me->fdata;
}

/* The mesh an element pointer belongs to, or null when the owner is another kind of block. */
inline Mesh *rna_owner_mesh(PointerRNA *ptr)
{
  ID *id = ptr->owner_id;
  return (id && QKE_id_code(id) == ID_ME) ? reinterpret_cast<Mesh *>(id) : nullptr;
}

/* Marks the owner mesh of an edge or face pointer whose corners a script may have set to any
 * vertex number: its next evaluation bounds them. */
inline void rna_mesh_corners_written(PointerRNA *ptr)
{
  if (Mesh *me = rna_owner_mesh(ptr)) {
    me->flag |= ME_CORNERS_UNCHECKED;
  }
}

/* Which per-type layer choice a property reads or writes. */
enum RNALayerChoice { RNA_LAYER_ACTIVE, RNA_LAYER_RENDER, RNA_LAYER_CLONE, RNA_LAYER_MASK };

/* Absolute index of the chosen layer of the type; the kernel keeps it inside the type's
 * layers whatever offset is stored. -1 without a layer of the type. */
inline int rna_layer_choice_index(const CustomData *fdata, int type, int choice)
{
  switch (choice) {
    case RNA_LAYER_RENDER:
      return CustomData_index_of_render_layer(fdata, type);
    case RNA_LAYER_CLONE:
      return CustomData_index_of_clone_layer(fdata, type);
    case RNA_LAYER_MASK:
      return CustomData_index_of_mask_layer(fdata, type);
  }
  return CustomData_index_of_active_layer(fdata, type);
}

inline void rna_layer_choice_set_index(CustomData *fdata, int type, int choice, int index)
{
  switch (choice) {
    case RNA_LAYER_RENDER:
      CustomData_set_render_index(fdata, type, index);
      break;
    case RNA_LAYER_CLONE:
      CustomData_set_clone_index(fdata, type, index);
      break;
    case RNA_LAYER_MASK:
      CustomData_set_mask_index(fdata, type, index);
      break;
    default:
      CustomData_set_active_index(fdata, type, index);
      break;
  }
}

/* Makes the layer record at layer the chosen one of the type when it is one of the mesh's. */
inline bool rna_mesh_layer_choice_set(Mesh *me, const void *layer, int layer_type, int choice)
{
  CustomData *fdata = rna_mesh_fdata(me);
  for (int i = 0; i < fdata->totlayer; i++) {
    if (&fdata->layers[i] == layer) {
      rna_layer_choice_set_index(fdata, layer_type, choice, i);
      if (choice == RNA_LAYER_ACTIVE) {
        QKE_mesh_refresh_layer_pointers(me);
      }
      return true;
    }
  }
  return false;
}

#else

inline PropertyRNA *def_flag(StructRNA *srna, const char *identifier, const char *field, int bit,
                             const char *ui_name, const char *update, int noteflag)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, field, bit);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  if (update || noteflag) {
    RNA_def_property_update(prop, noteflag, update);
  }
  return prop;
}

#endif
