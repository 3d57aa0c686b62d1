/* "Wave": lifts vertices by a travelling Gaussian ring or front that may repeat and die out,
 * scaled by a texture, a vertex group and a distance falloff. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cmath>

// Moves an array of positions by a wave whose phase comes from the scene time. Both deform
// callbacks let wave_mesh choose a mesh that supplies normals, weights or texture coordinates,
// then wave_run deforms the positions in place, and a mesh other than the one passed in is
// released afterwards. waveModifier_do takes the current strength from mod_wave_height and returns
// early when it is zero. It also writes back to the settings: the start point when a start object
// is set, and a zero damp.
enum {
  WAV_X = 2,
  WAV_Y = 4,
  WAV_CYCL = 8,
  WAV_NORM = 16,
  // The three axis flags must stay consecutive bits in x, y, z order, because waveModifier_do
  // tests them as WAV_NORM_X << k.
  WAV_NORM_X = 32,
  WAV_NORM_Y = 64,
  WAV_NORM_Z = 128,
};

static void wave_init(ModifierData *md)
{
  WaveModifierData *wmd = reinterpret_cast<WaveModifierData *>(md);
  // Combined with the bits already in flag rather than replacing them.
  wmd->flag |= WAV_X | WAV_Y | WAV_CYCL | WAV_NORM_X | WAV_NORM_Y | WAV_NORM_Z;
  wmd->objectcenter = nullptr;
  wmd->texture = nullptr;
  wmd->map_object = nullptr;
  wmd->height = 0.5f;
  wmd->width = 1.5f;
  wmd->speed = 0.25f;
  wmd->narrow = 1.5f;
  wmd->lifetime = 0.0f;
  wmd->damp = 10.0f;
  wmd->falloff = 0.0f;
  wmd->texmapping = MOD_TEXMAP_LOCAL;
  wmd->defgrp_name[0] = '\0';
}

static void wave_copy(const ModifierData *md, ModifierData *target)
{
  const WaveModifierData *wmd = reinterpret_cast<const WaveModifierData *>(md);
  WaveModifierData *twmd = reinterpret_cast<WaveModifierData *>(target);
  twmd->damp = wmd->damp;
  twmd->flag = wmd->flag;
  twmd->height = wmd->height;
  twmd->lifetime = wmd->lifetime;
  twmd->narrow = wmd->narrow;
  twmd->speed = wmd->speed;
  twmd->startx = wmd->startx;
  twmd->starty = wmd->starty;
  twmd->timeoffs = wmd->timeoffs;
  twmd->width = wmd->width;
  twmd->falloff = wmd->falloff;
  twmd->objectcenter = wmd->objectcenter;
  twmd->texture = wmd->texture;
  twmd->map_object = wmd->map_object;
  twmd->texmapping = wmd->texmapping;
  QVI_str_copy_bounded(twmd->defgrp_name, wmd->defgrp_name, sizeof(twmd->defgrp_name));
}

// Asks only for what the settings will read: UVs when a texture is mapped by them, weights when a
// group is named.
static CustomDataMask wave_layers(Object *, ModifierData *md)
{
  const WaveModifierData *wmd = reinterpret_cast<const WaveModifierData *>(md);
  CustomDataMask mask = 0;
  if (wmd->texture && wmd->texmapping == MOD_TEXMAP_UV) {
    mask |= CD_MASK_OF(CDMTFace);
  }
  if (wmd->defgrp_name[0]) {
    mask |= CD_MASK_OF(CDMDeformVert);
  }
  return mask;
}

static void wave_relations(ModifierData *md, DagForest *forest, Scene *, Object *, DagNode *obNode)
{
  WaveModifierData *wmd = reinterpret_cast<WaveModifierData *>(md);
  // waveModifier_do reads this object's world matrix to place the start point, so the wave depends
  // on it.
  if (wmd->objectcenter) {
    dag_add_relation(forest, dag_get_node(forest, wmd->objectcenter), obNode, 0x8,
                     "Wave Modifier");
  }
  if (wmd->map_object) {
    dag_add_relation(forest, dag_get_node(forest, wmd->map_object), obNode, 0x8,
                     "Wave Modifer");
  }
}

static void wave_objects(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk, void *user_data)
{
  WaveModifierData *wmd = reinterpret_cast<WaveModifierData *>(md);
  walk(user_data, ob, &wmd->objectcenter);
  walk(user_data, ob, &wmd->map_object);
}

static void wave_ids(ModifierData *md, Object *ob, QKE_IDLinkFn walk, void *user_data)
{
  WaveModifierData *wmd = reinterpret_cast<WaveModifierData *>(md);
  walk(user_data, ob, reinterpret_cast<ID **>(&wmd->texture));
  walk(user_data, ob, reinterpret_cast<ID **>(&wmd->objectcenter));
  walk(user_data, ob, reinterpret_cast<ID **>(&wmd->map_object));
}

float mod_wave_height(const WaveModifierData *wmd, float ctime)
{
  float lifefac = wmd->height;
  if (wmd->lifetime != 0.0f) {
    const float x = ctime - wmd->timeoffs;
    if (x > wmd->lifetime) {
      const float a = x - wmd->lifetime;
      lifefac = a > wmd->damp ? 0.0f : wmd->height * (1.0f - std::sqrt(a / wmd->damp));
    }
  }
  return lifefac;
}

void waveModifier_do(WaveModifierData *wmd, Scene *scene, Object *ob, DerivedMesh *dm,
                     float (*positions)[3], int count)
{
  const float ctime =
      scene ? QKE_scene_frame_to_time(scene, ob, float(scene->r.cfra), 0.0f) : 0.0f;
  // The bell curve's value at the edge of the crest. Subtracting it below lets the wave meet the
  // undisturbed surface without a step: width 1.5 and narrow 1.5 give exp(-5.0625), about 0.006.
  const float minfac = float(1.0 / std::exp(double(wmd->width * wmd->narrow * wmd->width *
                                                   wmd->narrow)));
  const MVert *mvert = nullptr;
  int dm_verts = dm ? dm->vertCount(dm) : 0;
  if ((wmd->flag & WAV_NORM) && ob && ob->type == OB_MESH && dm) {
    mvert = dm->vertArray(dm);
  }
  if (wmd->objectcenter && ob) {
    float mat[4][4];
    // The inverse is refreshed before use, since the start point is the other object's origin
    // expressed in this object's local space, where the positions are.
    QVI_m4_invert(ob->imat, ob->obmat);
    QVI_m4_mul(mat, wmd->objectcenter->obmat, ob->imat);
    wmd->startx = mat[3][0];
    wmd->starty = mat[3][1];
  }
  // An index of -1 leaves dvert null, and then vertices move without any weighting.
  const int group = ob && dm ? QKE_defgroup_index_of_name(ob, wmd->defgrp_name) : -1;
  const MDeformVert *dvert =
      group >= 0 ? static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert)) :
                   nullptr;
  // Must come before mod_wave_height, which would otherwise end the wave abruptly once the
  // lifetime is over.
  if (wmd->damp == 0.0f) {
    wmd->damp = 10.0f;
  }
  const float lifefac = mod_wave_height(wmd, ctime);
  /* Without a crest width there is no wave (and nothing to take the remainder by). */
  if (lifefac == 0.0f || !(wmd->width > 0.0f) || count <= 0) {
    return;
  }
  float(*texco)[3] = nullptr;
  if (wmd->texture) {
    texco = static_cast<float(*)[3]>(
        MEM_alloc_block(sizeof(float[3]) * size_t(count), "waveModifier_do tex_co"));
    if (!texco) {
      return;
    }
    // Done for all vertices before the loop, because the loop changes the positions the mapping
    // may read.
    mod_texture_coords(wmd->texmapping, wmd->map_object, wmd->uvlayer_name, ob, dm, positions,
                       texco, count);
  }
  const float travelled = (ctime - wmd->timeoffs) * wmd->speed;
  for (int i = 0; i < count; i++) {
    float *co = positions[i];
    const float x = co[0] - wmd->startx;
    const float y = co[1] - wmd->starty;
    float weight = 1.0f;
    if (dvert) {
      // There can be more positions than mesh vertices; those beyond the mesh have no weight entry
      // and stay put, as do vertices outside the group.
      if (i >= dm_verts || !mod_vertex_group_weight(&dvert[i], group, &weight)) {
        continue;
      }
    }
    MOD_TexResult tr = {};
    if (texco) {
      QKE_modifier_texture_value(wmd->texture, texco[i], &tr);
    }
    // With both axes the wave is a ring around the start point. With one axis w keeps its sign, so
    // the front travels in one direction, while dist is absolute for the falloff. With neither,
    // all vertices share one phase.
    const int axes = wmd->flag & (WAV_X | WAV_Y);
    float dist;
    float w;
    if (axes == (WAV_X | WAV_Y)) {
      dist = std::sqrt(x * x + y * y);
      w = dist;
    } else if (axes == WAV_X) {
      dist = std::fabs(x);
      w = x;
    } else if (axes == WAV_Y) {
      dist = std::fabs(y);
      w = y;
    } else {
      dist = 0.0f;
      w = 0.0f;
    }
    float falloff_fac = 1.0f;
    if (wmd->falloff > 0.0f) {
      // Linear: a falloff of 4 leaves 0.75 of the height at distance 1 and nothing from distance 4
      // on.
      falloff_fac = std::clamp(1.0f - dist / wmd->falloff, 0.0f, 1.0f);
    }
    w -= travelled;
    if (wmd->flag & WAV_CYCL) {
      // Wraps the phase into one period of twice the width. With width 1.5, w = -5 gives
      // fmod(-6.5, 3) = -0.5 and then 1.0, inside the crest. As fmod keeps the dividend's sign, a
      // vertex the first crest has not reached stays at or above the width and is skipped below: w
      // = 4 remains 4.
      w = std::fmod(w - wmd->width, 2.0f * wmd->width) + wmd->width;
    }
    // Written as a negated test so that a NaN phase is skipped too.
    if (!(w > -wmd->width && w < wmd->width)) {
      continue;
    }
    w *= wmd->narrow;
    float h = 1.0f / std::exp(w * w) - minfac;
    if (texco) {
      h *= tr.intensity;
    }
    if (dvert) {
      h *= weight;
    }
    if (wmd->falloff > 0.0f) {
      h *= falloff_fac;
    }
    if (mvert && i < dm_verts) {
      for (int k = 0; k < 3; k++) {
        if (wmd->flag & (WAV_NORM_X << k)) {
          // Mesh normals are stored as shorts, and dividing by 32767 brings them back to unit
          // length.
          co[k] += lifefac * h * float(mvert[i].no[k]) / 32767.0f;
        }
      }
    } else if (!mvert) {
      co[2] += lifefac * h;
    }
  }
  mod_free(texco);
}

// Normals must match the incoming positions, so that case passes them on. The result can be dm
// itself, so callers release it only when it differs.
static DerivedMesh *wave_mesh(WaveModifierData *wmd, Object *ob, EditMesh *em, DerivedMesh *dm,
                              float (*positions)[3])
{
  if (wmd->flag & WAV_NORM) {
    return QKE_modifier_cddm_for(wmd->modifier.scene, ob, em, dm, positions);
  }
  if (wmd->texture || wmd->defgrp_name[0]) {
    return QKE_modifier_derived_for(wmd->modifier.scene, ob, em, dm, nullptr, 0);
  }
  return dm;
}

static void wave_run(WaveModifierData *wmd, Object *ob, DerivedMesh *work, float (*positions)[3],
                     int count)
{
  // Taken before the deform overwrites positions, so that the finite check afterwards has both
  // states.
  float(*kept)[3] = QKE_modifier_positions_keep(positions, count);
  waveModifier_do(wmd, wmd->modifier.scene, ob, work, positions, count);
  QKE_modifier_finite_deform(&wmd->modifier, positions, kept, count);
}

static void wave_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                        int count, int, int)
{
  WaveModifierData *wmd = reinterpret_cast<WaveModifierData *>(md);
  DerivedMesh *work = wave_mesh(wmd, ob, nullptr, dm, positions);
  wave_run(wmd, ob, work, positions, count);
  if (work && work != dm) {
    work->release(work);
  }
}

static void wave_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                             float (*positions)[3], int count)
{
  WaveModifierData *wmd = reinterpret_cast<WaveModifierData *>(md);
  DerivedMesh *work = wave_mesh(wmd, ob, em, dm, positions);
  wave_run(wmd, ob, work, positions, count);
  if (work && work != dm) {
    work->release(work);
  }
}

// Registered as depending on time in all cases, because the crest's place and height come from the
// current frame.
const ModifierTypeRecord modifierType_Wave = {
    .name = "Wave",
    .structName = "WaveModifierData",
    .structSize = int(sizeof(WaveModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE,
    .copySettings = wave_copy,
    .deformVerts = wave_deform,
    .deformVertsEdit = wave_deform_edit,
    .initSettings = wave_init,
    .requiredLayers = wave_layers,
    .addDependencies = wave_relations,
    .dependsOnTime = QKE_modifier_time_always,
    .forEachObject = wave_objects,
    .forEachDataBlock = wave_ids,
};
