/*
 * Turns the texture slots of a particle material into multipliers for particle settings such as
 * birth time, size and length. A particle or child point is first mapped to texture coordinates,
 * from a UV layer or from its undeformed place, then each active slot is sampled there and folded
 * into a caller-supplied ParticleTextureFactors. The folding starts from whatever that struct
 * already holds, so it must be filled beforehand, and slot order matters. Sampling and mixing go
 * through the hooks in QKE_texture_hooks; while a hook is unset its step changes nothing. A mask
 * picks the channels to mix and clamp.
 */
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

// Returns 0 only when there is no mesh or no UV layer, which tells the caller to use other
// coordinates. A face out of range still returns 1, with co set to zero.
int QKE_particle_texture_uv(const char *name, float co[3], DerivedMesh *dm, const ParticleData *pa,
                            int face, const float fuv[4])
{
  if (!dm) {
    return 0;
  }
  const MTFace *tface = static_cast<const MTFace *>(
      CustomData_named_layer_data(&dm->faceData, CDMTFace, name ? name : ""));
  // A named layer that is not found falls back to the layer the mesh itself hands out for the
  // type.
  if (!tface) {
    tface = static_cast<const MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  }
  if (!tface) {
    return 0;
  }
  if (pa) {
    // With a particle given, the face argument is ignored: a cached index of zero or more wins,
    // else the particle's own number is used.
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
  // A nonzero fourth vertex index marks a quad, which tells the interpolation how many corners to
  // weigh.
  QKE_particle_interpolate_uv(tface + face, mface[face].v4 != 0, fuv, uv);
  // UV runs from 0 to 1 while textures are sampled from -1 to 1, so a u of 0.25 becomes -0.5 and
  // 0.5 becomes 0.
  co[0] = 2.0f * uv[0] - 1.0f;
  co[1] = 2.0f * uv[1] - 1.0f;
  return 1;
}

/* Undeformed place of the particle on the emitter mesh. */
static void particle_orco(DerivedMesh *dm, int from, const ParticleData *pa, float co[3])
{
  QKE_particle_on_derived_mesh(dm, from, pa->num, pa->num_dmcache, pa->fuv, pa->foffset, nullptr,
                               nullptr, nullptr, nullptr, co, nullptr);
}

static void mix_value(const MTex *mtex, float *factor, float value, float slotfac)
{
  if (QKE_texture_hooks.texture_mix_value) {
    *factor = QKE_texture_hooks.texture_mix_value(mtex->def_var, *factor, value, slotfac,
                                                  mtex->blendtype);
  }
}

static void slot_sample(const MTex *mtex, const float co[3], float *value, float rgba[4])
{
  if (QKE_texture_hooks.texture_slot_sample) {
    // The hook takes a writable pointer, so it gets a copy and the caller's coordinates stay as
    // they were.
    float c[3] = {co[0], co[1], co[2]};
    QKE_texture_hooks.texture_slot_sample(const_cast<MTex *>(mtex), c, value, rgba, rgba + 1,
                                          rgba + 2, rgba + 3);
  }
}

/* The material's slots that drive particles, in order. */
template <typename Fn> static void foreach_particle_slot(Material *ma, Fn &&fn)
{
  // A null material ends the loop at once, which leaves the factors as the caller set them.
  for (int i = 0; ma && i < MAX_MTEX; i++) {
    const MTex *mtex = ma->mtex[i];
    // Bit i of septex turns slot i off: a value of 5 skips slots 0 and 2.
    if ((ma->septex & (1 << i)) || !mtex || !mtex->pmapto) {
      continue;
    }
    fn(mtex);
  }
}

static void clamp_masked(int mask, int bit, float &f)
{
  if (mask & bit) {
    f = std::clamp(f, 0.0f, 1.0f);
  }
}

/* Length, clump and kink: the factors of strands that both passes fold the same way. */
static void mix_strand_factors(const MTex *mtex, int use, float value,
                               ParticleTextureFactors *ptex)
{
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

static void clamp_strand_factors(int mask, ParticleTextureFactors *ptex)
{
  clamp_masked(mask, PAMAP_LENGTH, ptex->length);
  clamp_masked(mask, PAMAP_CLUMP, ptex->clump);
  clamp_masked(mask, PAMAP_KINK, ptex->kink);
  // One mask bit governs all three roughness values.
  clamp_masked(mask, PAMAP_ROUGH, ptex->rough1);
  clamp_masked(mask, PAMAP_ROUGH, ptex->rough2);
  clamp_masked(mask, PAMAP_ROUGH, ptex->roughe);
}

// The pass for a parent particle. Channels outside the mask are neither mixed nor clamped, and
// pvel is a vector that is not clamped at all.
void QKE_particle_texture_get_on_dm(DerivedMesh *dm, int from, Material *ma,
                                    const ParticleData *pa, ParticleTextureFactors *ptex, int mask)
{
  bool time_set = false;
  foreach_particle_slot(ma, [&](const MTex *mtex) {
    const int use = mtex->pmapto & mask;
    if (!use) {
      return;
    }
    float co[3];
    // UV needs the particle's face weights, so it is tried only for emission from faces or volume.
    // A 0 from the lookup also lands in the fallback below.
    if (!((mtex->texco & TEXCO_UV) && (from == PART_FROM_FACE || from == PART_FROM_VOLUME) &&
          QKE_particle_texture_uv(mtex->uvname, co, dm, pa, 0, pa->fuv))) {
      particle_orco(dm, from, pa, co);
    }
    float value = 0.0f, rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    slot_sample(mtex, co, &value, rgba);
    if (use & PAMAP_TIME) {
      if (!time_set) {
        /* The first slot sets the birth fraction; a negative factor reverses its effect. */
        const float f = std::abs(mtex->timefac);
        // With timefac -0.5, value 0.2 and a time of 1.0, f is 0.5 and the result is 0.5 * 1.0 +
        // 0.5 * 0.8 = 0.9.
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
    mix_strand_factors(mtex, use, value, ptex);
  });
  clamp_masked(mask, PAMAP_TIME, ptex->time);
  clamp_masked(mask, PAMAP_LIFE, ptex->life);
  clamp_masked(mask, PAMAP_DENS, ptex->exist);
  clamp_masked(mask, PAMAP_SIZE, ptex->size);
  clamp_masked(mask, PAMAP_IVEL, ptex->ivel);
  clamp_strand_factors(mask, ptex);
}

// The pass for child strands. The caller supplies the undeformed place and the face weights; a
// null fw rules out UV, and orco is used instead.
void QKE_particle_child_texture_get(DerivedMesh *dm, Material *ma, int face, const float *fw,
                                    const float orco[3], ParticleTextureFactors *ptex, int mask)
{
  bool time_set = false;
  foreach_particle_slot(ma, [&](const MTex *mtex) {
    const int use = mtex->pmapto & mask;
    if (!use) {
      return;
    }
    float co[3] = {orco[0], orco[1], orco[2]};
    if ((mtex->texco & TEXCO_UV) && fw) {
      float uv[3];
      // The null particle makes the lookup use the face passed in. The result lands in a separate
      // array, so co keeps orco if the lookup fails.
      if (QKE_particle_texture_uv(mtex->uvname, uv, dm, nullptr, face, fw)) {
        co[0] = uv[0], co[1] = uv[1], co[2] = uv[2];
      }
    }
    float value = 0.0f, rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    slot_sample(mtex, co, &value, rgba);
    if (use & PAMAP_TIME) {
      if (!time_set) {
        // The first time slot drops the caller's value and blends from zero, unlike the parent
        // pass, which weighs it in.
        ptex->time = 0.0f;
        time_set = true;
      }
      mix_value(mtex, &ptex->time, value, mtex->timefac);
    }
    mix_strand_factors(mtex, use, value, ptex);
    if (use & PAMAP_ROUGH) {
      mix_value(mtex, &ptex->rough1, value, mtex->roughfac);
      // The other two roughness values follow rough1 after each slot, so what the caller put in
      // them is lost once a slot maps roughness.
      ptex->rough2 = ptex->roughe = ptex->rough1;
    }
    if (use & PAMAP_DENS) {
      mix_value(mtex, &ptex->exist, value, mtex->padensfac);
    }
  });
  clamp_masked(mask, PAMAP_TIME, ptex->time);
  clamp_strand_factors(mask, ptex);
  clamp_masked(mask, PAMAP_DENS, ptex->exist);
}

void QKE_particle_texture_get(Scene * /*scene*/, Object *ob, ParticleSystem *psys, Material *ma,
                              ParticleData *pa, ParticleTextureFactors *ptex, int mask)
{
  if (!psys || !psys->part || !pa || !ptex) {
    return;
  }
  ParticleSystemModifierData *psmd = ob ? QKE_particlesystem_modifier(ob, psys) : nullptr;
  // Without an object or its particle modifier the mesh is null, so UV lookups return 0 and the
  // undeformed place is asked for.
  QKE_particle_texture_get_on_dm(psmd ? psmd->dm : nullptr, psys->part->from, ma, pa, ptex, mask);
}
