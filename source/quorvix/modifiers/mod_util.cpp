/*
 * Helpers shared by the modifiers: they obtain a mesh to work on, sample textures, choose a UV
 * layer, and keep bad results out of the stack. The mesh helpers return the caller's own mesh when
 * it will do and otherwise a new one, so callers compare pointers to know what to release.
 * Deformers wrap their work in a pair of calls, one that keeps the positions before and one that
 * checks and restores them after, while mesh-building modifiers pass their result through a single
 * check.
 */
#include "MOD_util.h"
#include "HOOK_registry.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_mesh.h"
#include "QKE_mesh_convert.h"
#include "QKE_modifier.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <cstring>

// The slot is null until it is filled through the table below; sampling then yields zeros.
MOD_TextureHooks MOD_texture_hooks = {};
HOOK_TABLE_BEGIN(MOD_TextureHooks, MOD_texture_hooks)
  HOOK_SLOT(texture_sample_plain)
HOOK_TABLE_END(MOD_texture_hooks)

DerivedMesh *QKE_modifier_derived_for(Scene *, Object *ob, EditMesh *em, DerivedMesh *dm,
                                      float (*positions)[3], int orco)
{
  // A given mesh is returned as it is, and positions and orco are then ignored; they only shape a
  // mesh made here.
  if (dm) {
    return dm;
  }
  if (!ob) {
    return nullptr;
  }
  if (ob->type == OB_MESH) {
    Mesh *me = static_cast<Mesh *>(ob->data);
    if (!me && !em) {
      return nullptr;
    }
    DerivedMesh *result = em ? CDDM_from_editmesh(em, me) : CDDM_from_mesh(me, ob);
    if (!result) {
      return nullptr;
    }
    if (positions) {
      CDDM_apply_vert_coords(result, positions);
    }
    if (orco) {
      float(*orcos)[3] = QKE_mesh_orco_array(ob);
      if (orcos) {
        DM_vert_layer_add(result, CDOrco, CD_ASSIGN, orcos);
      }
    }
    return result;
  }
  if (ob->type == OB_CURVE || ob->type == OB_SURFACE || ob->type == OB_TEXT) {
    // Curves are built from their display lists, without positions or orco.
    return QKE_cddm_from_curve_displist(ob, &ob->disp);
  }
  return nullptr;
}

DerivedMesh *QKE_modifier_cddm_for(Scene *scene, Object *ob, EditMesh *em, DerivedMesh *dm,
                                   float (*positions)[3])
{
  // A mesh already of this kind passes through untouched, without new positions or normals. Any
  // other kind is copied, and dm stays with the caller.
  if (dm && dm->kind == DM_KIND_CDDM) {
    return dm;
  }
  DerivedMesh *result = nullptr;
  if (dm) {
    result = CDDM_copy(dm);
    if (result && positions) {
      CDDM_apply_vert_coords(result, positions);
    }
  } else {
    result = QKE_modifier_derived_for(scene, ob, em, nullptr, positions, 0);
  }
  if (result) {
    // Must follow the new coordinates, since the normals depend on them.
    CDDM_calc_normals(result);
  }
  return result;
}

// Leaves both colour and intensity filled whichever one the texture gives. A colour of (1, 0.5, 0)
// yields 0.35 + 0.225 = 0.575; an intensity alone is spread to all three channels.
int QKE_modifier_texture_value(Tex *tex, const float co[3], MOD_TexResult *out)
{
  *out = {};
  const int flags = MOD_texture_hooks.texture_sample_plain
                        ? MOD_texture_hooks.texture_sample_plain(tex, co, out)
                        : 0;
  if (flags & MOD_TEX_RESULT_COLOUR) {
    out->intensity = 0.35f * out->red + 0.45f * out->green + 0.2f * out->blue;
  } else {
    out->red = out->green = out->blue = out->intensity;
  }
  return flags;
}

// Takes the wanted layer if it exists, then the active one, then an empty name. The out buffer
// must hold 32 characters.
void QKE_modifier_uv_layer_name(CustomData *fdata, const char *wanted, char out[32])
{
  if (wanted && wanted[0] && CustomData_index_of_named_layer(fdata, CDMTFace, wanted) >= 0) {
    QVI_str_copy_bounded(out, wanted, 32);
    return;
  }
  const int index = CustomData_index_of_active_layer(fdata, CDMTFace);
  QVI_str_copy_bounded(out, index >= 0 ? fdata->layers[index].name : "", 32);
}

// Hands the positions to the armature modifiers directly after md that have multi set, each in its
// own block. The walk stops at the first modifier that is of another type, lacks multi or already
// holds positions: with two such armatures and then a Smooth, only the two receive them.
void QKE_modifier_armature_multi_store(ModifierData *md, const float (*positions)[3], int count)
{
  if (!md || !positions || count <= 0) {
    return;
  }
  for (ModifierData *next = md->next; next; next = next->next) {
    if (next->type != MODIFIER_TYPE_ARMATURE) {
      return;
    }
    ArmatureModifierData *amd = reinterpret_cast<ArmatureModifierData *>(next);
    if (!amd->multi || amd->prevCos) {
      return;
    }
    const size_t bytes = sizeof(float[3]) * size_t(count);
    amd->prevCos = static_cast<float *>(MEM_alloc_block(bytes, "modifier_armature_multi_store"));
    if (!amd->prevCos) {
      return;
    }
    std::memcpy(amd->prevCos, positions, bytes);
  }
}

static const char *const nonfinite_message = "Result would have non-finite coordinates, input kept";

// Takes over a rejected result and releases it; null and the input itself pass through unchecked.
DerivedMesh *QKE_modifier_finite_result(ModifierData *md, DerivedMesh *input, DerivedMesh *result)
{
  if (!result || result == input || DM_coords_finite(result)) {
    return result;
  }
  result->release(result);
  QKE_modifier_set_error(md, "%s", nonfinite_message);
  return input;
}

// Returns null for an empty array or when memory runs out; the matching call below then skips its
// check.
float (*QKE_modifier_positions_keep(const float (*positions)[3], int count))[3]
{
  float(*kept)[3] =
      count > 0 ? MEM_calloc_array<float[3]>(size_t(count), "kept positions") : nullptr;
  if (kept) {
    std::memcpy(kept, positions, sizeof(float[3]) * size_t(count));
  }
  return kept;
}

// Puts all positions back if even one is not finite, then frees kept, which must not be used
// afterwards.
void QKE_modifier_finite_deform(ModifierData *md, float (*positions)[3], float (*kept)[3],
                                int count)
{
  if (!kept) {
    return;
  }
  if (!QVI_v3_array_is_finite(positions, count)) {
    std::memcpy(positions, kept, sizeof(float[3]) * size_t(count));
    QKE_modifier_set_error(md, "%s", nonfinite_message);
  }
  MEM_free_block(kept);
}
