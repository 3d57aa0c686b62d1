/* "Displace": moves each vertex by a texture value along an axis, its normal, or by the texture's
 * colour read as a vector. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QVI_string.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"

// Changes the caller's position array in place and makes no mesh of its own. Both deform callbacks
// obtain a mesh to read normals, weights and texture coordinates from, pass it to
// displaceModifier_do and release it afterwards unless it is the one they were given. The other
// callbacks tell the modifier system which layers, objects and data blocks the settings refer to.
// The first three values here double as the index of the coordinate to move, so they must stay 0,
// 1 and 2.
enum { DISP_X = 0, DISP_Y = 1, DISP_Z = 2, DISP_NORMAL = 3, DISP_RGB_XYZ = 4 };

static void displace_init(ModifierData *md)
{
  DisplaceModifierData *dmd = reinterpret_cast<DisplaceModifierData *>(md);
  dmd->texture = nullptr;
  dmd->strength = 1.0f;
  dmd->direction = DISP_NORMAL;
  dmd->midlevel = 0.5f;
}

// Copies the texture and map_object as bare pointers, so both modifiers then refer to the same
// data blocks; no user count is touched here. The casts need ModifierData to be at the start of
// the settings struct.
static void displace_copy(const ModifierData *md, ModifierData *target)
{
  const DisplaceModifierData *dmd = reinterpret_cast<const DisplaceModifierData *>(md);
  DisplaceModifierData *tdmd = reinterpret_cast<DisplaceModifierData *>(target);
  tdmd->texture = dmd->texture;
  tdmd->strength = dmd->strength;
  tdmd->direction = dmd->direction;
  QVI_str_copy_bounded(tdmd->defgrp_name, dmd->defgrp_name, sizeof(tdmd->defgrp_name));
  tdmd->midlevel = dmd->midlevel;
  tdmd->texmapping = dmd->texmapping;
  tdmd->map_object = dmd->map_object;
  QVI_str_copy_bounded(tdmd->uvlayer_name, dmd->uvlayer_name, sizeof(tdmd->uvlayer_name));
}

// Asks for a layer only when the settings use it: weights when a group is named, UV faces when the
// mapping is by UV.
static CustomDataMask displace_layers(Object *, ModifierData *md)
{
  const DisplaceModifierData *dmd = reinterpret_cast<const DisplaceModifierData *>(md);
  CustomDataMask mask = 0;
  if (dmd->defgrp_name[0]) {
    mask |= CD_MASK_OF(CDMDeformVert);
  }
  if (dmd->texmapping == MOD_TEXMAP_UV) {
    mask |= CD_MASK_OF(CDMTFace);
  }
  return mask;
}

static int displace_time(ModifierData *md)
{
  return mod_texture_time_dependent(reinterpret_cast<DisplaceModifierData *>(md)->texture);
}

// The relation is requested whatever texmapping says, so map_object counts even while another
// mapping is chosen.
static void displace_relations(ModifierData *md, DagForest *forest, Scene *, Object *,
                               DagNode *obNode)
{
  QKE_modifier_relation_from_object(forest, reinterpret_cast<DisplaceModifierData *>(md)->map_object,
                                    obNode, "Displace Modifier");
}

static void displace_objects(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk, void *user_data)
{
  walk(user_data, ob, &reinterpret_cast<DisplaceModifierData *>(md)->map_object);
}

// Hands out the addresses of the pointers, so the callback can replace them as well as read them.
// map_object is also visited by displace_objects.
static void displace_ids(ModifierData *md, Object *ob, QKE_IDLinkFn walk, void *user_data)
{
  DisplaceModifierData *dmd = reinterpret_cast<DisplaceModifierData *>(md);
  walk(user_data, ob, reinterpret_cast<ID **>(&dmd->texture));
  walk(user_data, ob, reinterpret_cast<ID **>(&dmd->map_object));
}

// Does nothing without a texture, a mesh or vertices. positions may hold more entries than the
// mesh has vertices, so each read of mesh data is checked against dm_verts first.
void displaceModifier_do(DisplaceModifierData *dmd, Object *ob, DerivedMesh *dm,
                         float (*positions)[3], int count)
{
  if (!dmd->texture || !dm || count <= 0) {
    return;
  }
  const int group = ob ? QKE_defgroup_index_of_name(ob, dmd->defgrp_name) : -1;
  // A null dvert means no weighting: each vertex then moves with the full strength.
  const MDeformVert *dvert =
      group >= 0 ? static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert)) :
                   nullptr;
  const int dm_verts = dm->vertCount(dm);
  const MVert *mvert = dm->vertArray(dm);
  float(*texco)[3] = static_cast<float(*)[3]>(
      MEM_alloc_block(sizeof(float[3]) * size_t(count), "displaceModifier_do tex_co"));
  if (!texco) {
    return;
  }
  // All coordinates are taken before the first vertex moves, because the mapping is given the same
  // positions array that the loop changes.
  mod_texture_coords(dmd->texmapping, dmd->map_object, dmd->uvlayer_name, ob, dm, positions,
                     texco, count);
  const float mid = dmd->midlevel;
  for (int i = 0; i < count; i++) {
    float s = dmd->strength;
    if (dvert) {
      float w;
      // With a group in use, a vertex without a weight in it, or one beyond the mesh, stays where
      // it is.
      if (i >= dm_verts || !mod_vertex_group_weight(&dvert[i], group, &w)) {
        continue;
      }
      s *= w;
    }
    MOD_TexResult tr = {};
    QKE_modifier_texture_value(dmd->texture, texco[i], &tr);
    // midlevel is the texture value that causes no movement. With strength 1 and midlevel 0.5, an
    // intensity of 0.75 moves by 0.25 and one of 0.25 by -0.25.
    const float d = s * (tr.intensity - mid);
    switch (dmd->direction) {
    case DISP_X:
    case DISP_Y:
    case DISP_Z:
      positions[i][dmd->direction] += d;
      break;
    case DISP_NORMAL:
      // The normals come from the mesh and not from positions, so moving earlier vertices does not
      // change them. Without mesh normals the vertex stays put.
      if (mvert && i < dm_verts) {
        for (int k = 0; k < 3; k++) {
          positions[i][k] += d * float(mvert[i].no[k]) / 32767.0f;
        }
      }
      break;
    case DISP_RGB_XYZ:
      // Each channel is offset on its own and d is not used. With strength 2 and midlevel 0.5, the
      // colour 1.0, 0.5, 0.0 moves the vertex by 1, 0 and -1.
      positions[i][0] += (tr.red - mid) * s;
      positions[i][1] += (tr.green - mid) * s;
      positions[i][2] += (tr.blue - mid) * s;
      break;
    default:
      break;
    }
  }
  mod_free(texco);
}

static void displace_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                            int count, int, int)
{
  DerivedMesh *work = QKE_modifier_cddm_for(md->scene, ob, nullptr, dm, positions);
  displaceModifier_do(reinterpret_cast<DisplaceModifierData *>(md), ob, work, positions, count);
  // work can be dm itself, which belongs to the caller and must not be released here.
  if (work && work != dm) {
    work->release(work);
  }
}

static void displace_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                                 float (*positions)[3], int count)
{
  DerivedMesh *work = QKE_modifier_cddm_for(md->scene, ob, em, dm, positions);
  displaceModifier_do(reinterpret_cast<DisplaceModifierData *>(md), ob, work, positions, count);
  if (work && work != dm) {
    work->release(work);
  }
}

const ModifierTypeRecord modifierType_Displace = {
    .name = "Displace",
    .structName = "DisplaceModifierData",
    .structSize = int(sizeof(DisplaceModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_SUPPORTS_EDITMODE,
    .copySettings = displace_copy,
    .deformVerts = displace_deform,
    .deformVertsEdit = displace_deform_edit,
    .initSettings = displace_init,
    .requiredLayers = displace_layers,
    .isDisabled = QKE_modifier_no_object,
    .addDependencies = displace_relations,
    .dependsOnTime = displace_time,
    .forEachObject = displace_objects,
    .forEachDataBlock = displace_ids,
};
