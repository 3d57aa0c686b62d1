/* The records a texture owns: texture mappings, environment maps, point-density and voxel-data
 * settings. */

#include "QKE_texture.h"

#include "QKE_colorband.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QVI_kdopbvh.h"
#include "QVI_math_matrix.h"
#include "QVI_math_transform.h"

// Creates and releases the settings records that hang on a texture, and turns a mapping's
// location, rotation and size into its matrix. The create functions start from zeroed memory, set
// the values that differ and return null when the allocation fails. The release functions accept
// null and free what a record holds before the record itself.
TexMapping *QKE_texmapping_create(void)
{
  TexMapping *map = MEM_calloc_struct<TexMapping>("Tex map");
  if (!map) {
    return nullptr;
  }
  map->size[0] = map->size[1] = map->size[2] = 1.0f;
  map->max[0] = map->max[1] = map->max[2] = 1.0f;
  // The identity matrix agrees with the zero location, zero rotation and unit size set here; later
  // changes need QKE_texmapping_update_matrix.
  QVI_m4_identity(map->mat);
  return map;
}

void QKE_texmapping_update_matrix(TexMapping *map)
{
  if (!map) {
    return;
  }
  const double deg_to_rad = 0.017453292519943295;
  // Rotation is kept in degrees and the matrix call gets radians: 90 becomes about 1.5708.
  const float eul[3] = {float(map->rot[0] * deg_to_rad), float(map->rot[1] * deg_to_rad),
                        float(map->rot[2] * deg_to_rad)};
  QVI_m4_from_loc_euler_size(map->mat, map->loc, eul, map->size);
}

EnvMap *QKE_envmap_create(void)
{
  EnvMap *env = MEM_calloc_struct<EnvMap>("envmap");
  if (!env) {
    return nullptr;
  }
  env->type = 0;
  env->stype = ENV_ANIM;
  env->clipsta = 0.1f;
  env->clipend = 100.0f;
  env->viewscale = 0.5f;
  env->cuberes = 600;
  return env;
}

// Empties the record but does not free it, so it can be rendered into again; ok drops to 0 as no
// face is left.
void QKE_envmap_free_images(EnvMap *env)
{
  if (!env) {
    return;
  }
  for (ImBuf *&face : env->cube) {
    IMB_imbuf_release(face);
    face = nullptr;
  }
  env->ok = 0;
}

PointDensity *QKE_pointdensity_create(void)
{
  PointDensity *pd = MEM_calloc_struct<PointDensity>("pointdensity");
  if (!pd) {
    return nullptr;
  }
  pd->flag = 0;
  pd->falloff_type = TEX_PD_FALLOFF_STD;
  pd->falloff_softness = 2.0f;
  pd->radius = 0.3f;
  pd->source = 0;
  pd->noise_size = 0.5f;
  pd->noise_depth = 1;
  pd->noise_influence = 0;
  pd->noise_fac = 1.0f;
  pd->speed_scale = 1.0f;
  pd->totpoints = 0;
  pd->object = nullptr;
  pd->psys = 0;
  pd->coba = QKE_colorband_create(1);
  return pd;
}

// The record owns its tree, points and colour band. The caller's pointer is invalid afterwards, so
// QKE_texture_release_contents clears it.
void QKE_pointdensity_release(PointDensity *pd)
{
  if (!pd) {
    return;
  }
  if (pd->point_tree) {
    QVI_bvhtree_delete(static_cast<BVHTree *>(pd->point_tree));
    pd->point_tree = nullptr;
  }
  if (pd->point_data) {
    MEM_free_block(pd->point_data);
    pd->point_data = nullptr;
  }
  if (pd->coba) {
    MEM_free_block(pd->coba);
  }
  MEM_free_block(pd);
}

VoxelData *QKE_voxeldata_create(void)
{
  VoxelData *vd = MEM_calloc_struct<VoxelData>("voxeldata");
  if (!vd) {
    return nullptr;
  }
  vd->resol[0] = vd->resol[1] = vd->resol[2] = 1;
  vd->interp_type = TEX_VD_LINEAR;
  vd->file_format = TEX_VD_SMOKE;
  vd->int_multiplier = 1.0f;
  vd->extend = TEX_CLIP;
  vd->object = nullptr;
  vd->dataset = nullptr;
  return vd;
}
