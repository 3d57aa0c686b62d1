#include "QKE_particle_texture.h"

#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_particle.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_emitter.h"
#include "QKE_texture_hooks.h"

#include "material_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "particle_types.h"
#include "texture_types.h"

#include <algorithm>

int QKE_particle_texture_uv(const char *name, float co[3], DerivedMesh *dm, const ParticleData *pa,
                            int face, const float fuv[4])
{
  if (!dm) {
    return 0;
  }
  const MTFace *tface = static_cast<const MTFace *>(
      CustomData_named_layer_data(&dm->faceData, CDMTFace, name ? name : ""));
  if (!tface) {
    tface = static_cast<const MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  }
  if (!tface) {
    return 0;
  }
  if (pa) {
    face = pa->num_dmcache >= 0 ? pa->num_dmcache : pa->num;
    if (face >= dm->numFaces) {
      co[0] = co[1] = co[2] = 0.0f;
      return 1;
    }
  }
  co[2] = 0.0f;
  if (face < 0 || face >= dm->numFaces) {
    co[0] = co[1] = 0.0f;
    return 1;
  }
  const MFace *mface = dm->faceArray(dm);
  float uv[2];
  QKE_particle_interpolate_uv(tface + face, mface[face].v4 != 0, fuv, uv);
  co[0] = 2.0f * uv[0] - 1.0f;
  co[1] = 2.0f * uv[1] - 1.0f;
  return 1;
}

/* Undeformed place of the particle: the mesh's original coordinates where it has them. */
static void particle_orco(DerivedMesh *dm, int from, const ParticleData *pa, float co[3])
{
  co[0] = co[1] = co[2] = 0.0f;
  if (!dm) {
    return;
  }
  const int elem = pa->num_dmcache >= 0 ? pa->num_dmcache : pa->num;
  const float(*orco)[3] = static_cast<const float(*)[3]>(dm->vertLayerArray(dm, CDOrco));
  const MVert *mvert = dm->vertArray(dm);
  if (from == PART_FROM_VERT) {
    if (elem >= 0 && elem < dm->numVerts) {
      const float *src = orco ? orco[elem] : mvert[elem].co;
      co[0] = src[0];
      co[1] = src[1];
      co[2] = src[2];
    }
    return;
  }
  if (elem < 0 || elem >= dm->numFaces) {
    return;
  }
  float vec[3];
  QKE_particle_interpolate_face(mvert, dm->faceArray(dm) + elem, nullptr, orco, pa->fuv, vec,
                                nullptr, nullptr, nullptr, orco ? co : nullptr, nullptr);
  if (!orco) {
    co[0] = vec[0];
    co[1] = vec[1];
    co[2] = vec[2];
  }
}

static void mix_value(const MTex *mtex, float *factor, float value, float slotfac)
{
  if (QKE_texture_hooks.texture_mix_value) {
    *factor = QKE_texture_hooks.texture_mix_value(mtex->def_var, *factor, value, slotfac,
                                                  mtex->blendtype);
  }
}

void QKE_particle_texture_get_on_dm(DerivedMesh *dm, int from, Material *ma,
                                    const ParticleData *pa, ParticleTextureFactors *ptex, int mask)
{
  bool time_set = false;
  for (int i = 0; ma && i < MAX_MTEX; i++) {
    const MTex *mtex = ma->mtex[i];
    if ((ma->septex & (1 << i)) || !mtex || !mtex->pmapto) {
      continue;
    }
    const int use = mtex->pmapto & mask;
    if (!use) {
      continue;
    }
    float co[3];
    if (!((mtex->texco & TEXCO_UV) && (from == PART_FROM_FACE || from == PART_FROM_VOLUME) &&
          QKE_particle_texture_uv(mtex->uvname, co, dm, pa, 0, pa->fuv))) {
      particle_orco(dm, from, pa, co);
    }
    float value = 0.0f, rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (QKE_texture_hooks.texture_slot_sample) {
      QKE_texture_hooks.texture_slot_sample(const_cast<MTex *>(mtex), co, &value, rgba, rgba + 1,
                                            rgba + 2, rgba + 3);
    }
    if (use & PAMAP_TIME) {
      if (!time_set) {
        /* The first slot sets the birth fraction; a negative factor reverses its effect. */
        const float f = std::abs(mtex->timefac);
        ptex->time = (1.0f - f) * ptex->time + f * (mtex->timefac < 0.0f ? 1.0f - value : value);
        time_set = true;
      }
      else {
        mix_value(mtex, &ptex->time, value, mtex->timefac);
      }
    }
    if (use & PAMAP_LIFE) {
      mix_value(mtex, &ptex->life, value, mtex->lifefac);
    }
    if (use & PAMAP_DENS) {
      mix_value(mtex, &ptex->exist, value, mtex->padensfac);
    }
    if (use & PAMAP_SIZE) {
      mix_value(mtex, &ptex->size, value, mtex->sizefac);
    }
    if (use & PAMAP_IVEL) {
      mix_value(mtex, &ptex->ivel, value, mtex->ivelfac);
    }
    if ((use & PAMAP_PVEL) && QKE_texture_hooks.texture_mix_rgb) {
      QKE_texture_hooks.texture_mix_rgb(ptex->pvel, rgba, ptex->pvel, value, mtex->pvelfac,
                                        mtex->blendtype);
    }
    if (use & PAMAP_LENGTH) {
      mix_value(mtex, &ptex->length, value, mtex->lengthfac);
    }
    if (use & PAMAP_CLUMP) {
      mix_value(mtex, &ptex->clump, value, mtex->clumpfac);
    }
    if (use & PAMAP_KINK) {
      mix_value(mtex, &ptex->kink, value, mtex->kinkfac);
    }
  }
  auto clamp01 = [&](int bit, float &f) {
    if (mask & bit) {
      f = std::clamp(f, 0.0f, 1.0f);
    }
  };
  clamp01(PAMAP_TIME, ptex->time);
  clamp01(PAMAP_LIFE, ptex->life);
  clamp01(PAMAP_DENS, ptex->exist);
  clamp01(PAMAP_SIZE, ptex->size);
  clamp01(PAMAP_IVEL, ptex->ivel);
  clamp01(PAMAP_LENGTH, ptex->length);
  clamp01(PAMAP_CLUMP, ptex->clump);
  clamp01(PAMAP_KINK, ptex->kink);
  clamp01(PAMAP_ROUGH, ptex->rough1);
  clamp01(PAMAP_ROUGH, ptex->rough2);
  clamp01(PAMAP_ROUGH, ptex->roughe);
}

void QKE_particle_texture_get(Scene * /*scene*/, Object *ob, ParticleSystem *psys, Material *ma,
                              ParticleData *pa, ParticleTextureFactors *ptex, int mask)
{
  if (!psys || !psys->part || !pa || !ptex) {
    return;
  }
  ParticleSystemModifierData *psmd = ob ? QKE_particlesystem_modifier(ob, psys) : nullptr;
  QKE_particle_texture_get_on_dm(psmd ? psmd->dm : nullptr, psys->part->from, ma, pa, ptex, mask);
}
