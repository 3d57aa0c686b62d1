/* Lamp objects into RenderLamps, light groups, and the release of the lamp lists. */

#include "convert.h"

#include "ray_shade.h"
#include "render_lamp.h"
#include "RE_database.h"
#include "RE_render_types.h"
#include "shadow_buffer.h"

#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "group_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "shadow_buffers.h"
#include "sky_atmosphere.h"
#include "texture_types.h"

#include <cassert>
#include <cmath>
#include <cstring>

/* Lamp texture-slot mappings. */
static const short re_lamap_col = 0x1;
static const short re_lamap_shad = 0x2;
/* Lamp.sun_effect_type */
static const short re_sun_sky = 0x1;
static const short re_sun_atmosphere = 0x2;
/* RenderSession.flags: a spot lamp with a halo is present. */
static const short re_flag_lamphalo = 0x08;
/* ID.flag mark of a light group still to be prepared. */
static const short re_id_mark = 0x400;
/* Material.mode: the light group is exclusive. */
static const int re_ma_group_noshade = 0x10000000;
/* The renderer's pi for spot angles. */
static const double re_pi = 3.141592653589793;

// Hands a thread its own entry of the lamp's cache array, or null for a lamp that was given none.
// The array is sized by the clamped thread setting in re_lamp_shadow_cache_init, so the thread
// number must also stay below that count.
ShadowSampleCache *render_lamp_shadow_cache(RenderLamp *lar, int thread)
{
  assert(thread >= 0 && thread < RE_MAX_THREADS && "render thread number out of range");
  return lar->shadow_samples ? &lar->shadow_samples[thread] : nullptr;
}

// Rounding can push a cosine just past 1 or -1, where acosf gives NaN; the ends are answered
// directly instead.
static float re_acos_clamped(float x)
{
  if (x <= -1.0f) {
    return float(M_PI);
  }
  if (x >= 1.0f) {
    return 0.0f;
  }
  return acosf(x);
}

// Fills in the sizes and sample counts that a shape leaves implied, then multiplies the counts
// into ray_totsamp. With ray_samp 4, a square gives 16 samples and a cube 64; a rectangle with
// ray_sampy 2 gives 8. An unlisted shape keeps the zero total of the cleared record.
static void re_lamp_area_samples(RenderLamp *lar)
{
  switch (lar->area_shape) {
  case 0: /* square */
    lar->area_sizey = lar->area_size;
    lar->ray_sampy = lar->ray_samp;
    lar->ray_totsamp = short(lar->ray_samp * lar->ray_samp);
    break;
  case 1: /* rectangle */
    lar->ray_totsamp = short(lar->ray_samp * lar->ray_sampy);
    break;
  case 2: /* cube */
    lar->area_sizey = lar->area_sizez = lar->area_size;
    lar->ray_sampy = lar->ray_sampz = lar->ray_samp;
    lar->ray_totsamp = short(lar->ray_samp * lar->ray_samp * lar->ray_samp);
    break;
  case 3: /* box */
    lar->ray_totsamp = short(lar->ray_samp * lar->ray_sampz * lar->ray_sampy);
    break;
  default:
    break;
  }
}

// The record belongs to the lamp and is released in render_lamps_free. When the allocation fails
// the lamp simply keeps a null sunsky, so readers have to test the pointer.
static void re_lamp_sunsky_init(RenderLamp *lar, const Lamp *la, const Object *ob)
{
  SunSkyRecord *sunsky = MEM_calloc_struct<SunSkyRecord>("sunskyren");
  lar->sunsky = sunsky;
  if (!sunsky) {
    return;
  }
  sunsky->effect_type = la->sun_effect_type;

  // The third row of obmat is the lamp's local Z axis in world space. The lamp shines along its
  // negative Z, so this axis points back to the sun; normalising removes the object's scale.
  float to_sun[3] = {ob->obmat[2][0], ob->obmat[2][1], ob->obmat[2][2]};
  QVI_v3_normalize(to_sun);
  sunsky_init(sunsky, la->atm_turbidity, to_sun, la->horizon_brightness, la->spread,
              la->sun_brightness, la->sun_size, la->backscattered_light, la->skyblendfac,
              la->skyblendtype, la->sky_exposure, la->sky_colorspace);
  atmosphere_init(sunsky, la->sun_intensity, 1.0f, 1.0f, la->atm_inscattering_factor,
                  la->atm_extinction_factor, la->atm_distance_factor);
}

// Allocates one cache per render thread, which render_lamp_shadow_cache later picks by thread
// number. The thread setting is clamped to 1..RE_MAX_THREADS first, so 0 still yields one cache.
static void re_lamp_shadow_cache_init(RenderSession *re, RenderLamp *lar)
{
  for (int a = 0; a < RE_MAX_THREADS; a++) {
    re->shadow_sample_counters[a].value = 0;
  }
  int threads = re->settings.threads;
  if (threads < 1) {
    threads = 1;
  } else if (threads > RE_MAX_THREADS) {
    threads = RE_MAX_THREADS;
  }
  lar->shadow_samples = MEM_calloc_array<ShadowSampleCache>(size_t(threads), "lamp shadow sample");
  if (!lar->shadow_samples) {
    return;
  }
  /* A setting above the 16 slots of a cache fills all of them. */
  const int osa = re->settings.osa < 16 ? re->settings.osa : 16;
  for (int a = 0; a < threads; a++) {
    for (int s = 0; s < osa; s++) {
      ShadowSampleSlot &slot = lar->shadow_samples[a].slots[s];
      // The counters were reset to 0 above, so -1 cannot be mistaken for their starting value. The
      // stored shadow starts at 1.0 in all four components.
      slot.sample_number = -1;
      slot.shadow[0] = slot.shadow[1] = slot.shadow[2] = slot.shadow[3] = 1.0f;
    }
  }
}

/* Steps: list entries; matrices; copied settings; energy, direction, position and colour;
 * sampling method; per-type sample counts (sun sky, area geometry); spot angle; slots, layers
 * and falloff; spot matrices and only-shadow; spot halo or hemi shadow bits; texture bits; for
 * the internal renderer ray-shadow, shadow-buffer and shadow-cache set-up. */
GroupObject *render_lamp_add(RenderSession *re, Object *ob)
{
  Lamp *la = static_cast<Lamp *>(ob->data);
  if (!la) {
    return nullptr;
  }
  // A lamp that only casts shadows has nothing to add when shadows are off, so it is not
  // converted. Callers must therefore accept a null result.
  if ((la->mode & RE_LA_ONLYSHADOW) && !(re->settings.mode & R_SHADOW)) {
    return nullptr;
  }

  re->totlamp++;

  GroupObject *gob = MEM_calloc_struct<GroupObject>("groupobject");
  RenderLamp *lar = MEM_calloc_struct<RenderLamp>("lampren");
  if (!gob || !lar) {
    if (gob) {
      MEM_free_block(gob);
    }
    if (lar) {
      MEM_free_block(lar);
    }
    return nullptr;
  }
  // The two lists have different roles: re->lights says which lamps light the whole scene, while
  // re->lamps holds the storage of every converted lamp. A light group can drop the first entry
  // and keep using the second.
  QVI_list_push_back(&re->lights, gob);
  QVI_list_push_back(&re->lamps, lar);
  gob->ob = ob;
  gob->lampren = lar;

  float mat[4][4];
  // Combines object to world with world to camera, so mat takes lamp space to camera space. Its
  // inverse is written to the object itself, replacing whatever imat held before.
  QVI_m4_mul(mat, ob->obmat, re->view_mat);
  QVI_m4_invert(ob->imat, mat);
  QVI_m3_from_m4(lar->lamp_to_view, mat);
  QVI_m3_from_m4(lar->view_to_lamp, ob->imat);

  lar->bufsize = la->bufsize;
  lar->samp = la->samp;
  // A setting of 0 still means one shadow buffer.
  lar->buffers = la->buffers ? la->buffers : 1;
  lar->buftype = la->buftype;
  lar->filtertype = la->filtertype;
  lar->soft = la->soft;
  lar->shadhalostep = la->shadhalostep;
  lar->clipsta = la->clipsta;
  lar->clipend = la->clipend;
  lar->bias = la->bias;
  lar->compressthresh = la->compressthresh;
  lar->type = la->type;
  lar->mode = la->mode;

  // A negative lamp is expressed through the sign of its energy, which the colour products below
  // carry on: energy 2 with a red of 0.5 stores -1.0.
  lar->energy = (la->mode & RE_LA_NEG) ? -la->energy : la->energy;
  lar->direction[0] = -mat[2][0];
  lar->direction[1] = -mat[2][1];
  lar->direction[2] = -mat[2][2];
  QVI_v3_normalize(lar->direction);
  QVI_v3_copy(lar->position, mat[3]);
  lar->dist = la->dist;
  lar->haint = la->haint;
  lar->dist_squared = la->dist * la->dist;
  lar->r = lar->energy * la->r;
  lar->g = lar->energy * la->g;
  lar->b = lar->energy * la->b;
  lar->shdwr = la->shdwr;
  lar->shdwg = la->shdwg;
  lar->shdwb = la->shdwb;
  lar->k = la->k;
  lar->ray_samp = la->ray_samp;
  lar->ray_sampy = la->ray_sampy;
  lar->ray_sampz = la->ray_sampz;
  lar->area_size = la->area_size;
  lar->area_sizey = la->area_sizey;
  lar->area_sizez = la->area_sizez;
  lar->area_shape = la->area_shape;

  /* Constant jittered sampling is for area lamps only; the others move to adaptive QMC, in the
   * lamp too, so that the interface shows what renders. */
  if ((la->type == LA_LOCAL || la->type == LA_SUN || la->type == LA_SPOT) &&
      (la->mode & LA_SHAD_RAY) && la->ray_samp_method == LA_SAMP_CONSTANT) {
    la->ray_samp_method = LA_SAMP_HALTON;
  }
  lar->ray_samp_method = la->ray_samp_method;
  lar->ray_samp_type = la->ray_samp_type;
  lar->adapt_thresh = la->adapt_thresh;
  lar->sunsky = nullptr;

  // These lamps have a single size and no shape of their own, so they are treated as a square:
  // ray_samp 3 gives 9 samples. Types that match neither this branch nor the area branch, such as
  // hemi lamps, end with 0 samples.
  if (la->type == LA_LOCAL || la->type == LA_SPOT || la->type == LA_SUN) {
    lar->area_sizey = lar->area_size;
    lar->ray_totsamp = short(lar->ray_samp * lar->ray_samp);
    lar->area_shape = 0;
    if (la->type == LA_SUN && (la->sun_effect_type & (re_sun_sky | re_sun_atmosphere))) {
      re_lamp_sunsky_init(lar, la, ob);
    }
  } else if (la->type == LA_AREA) {
    // Sizes and counts are completed first, so the two calls after it receive a finished area
    // description.
    re_lamp_area_samples(lar);
    render_area_lamp_vectors(lar);
    lamp_jitter_table_init(lar);
  } else {
    lar->ray_totsamp = 0;
  }

  float spotsize = la->spotsize;
  // The halo set-up below divides by the cosine of half the angle, which reaches 0 at 180 degrees.
  // Stopping at 170 keeps the half angle at 85 degrees and the cosine near 0.087.
  if ((la->mode & RE_LA_HALO) && spotsize > 170.0f) {
    spotsize = 170.0f;
  }
  lar->spot_cos = float(cos(re_pi * double(spotsize) / 360.0));
  // Width of the soft edge, measured in cosine rather than in degrees. A 90 degree spot has
  // spot_cos 0.707, so a blend of 0.5 gives about 0.146.
  lar->spot_smooth = (1.0f - lar->spot_cos) * la->spotblend;

  for (int a = 0; a < MAX_MTEX; a++) {
    // Only the pointers are copied; the slots stay with the Lamp, and render_lamps_free leaves
    // them alone.
    lar->mtex[a] = la->mtex[a];
  }
  lar->lay = ob->lay & 0xFFFFFF;
  lar->falloff_type = la->falloff_type;
  lar->att1 = la->att1;
  lar->att2 = la->att2;
  // The RenderLamp owns this duplicate, which render_lamps_free destroys; the Lamp's own curve is
  // not touched.
  lar->curfalloff = la->curfalloff ? QKE_curvemapping_duplicate(la->curfalloff) : nullptr;
  /* Its table is made here: made on first use, every part thread made one (all but one leaked). */
  QKE_curvemapping_initialize(lar->curfalloff);

  if (lar->type == LA_SPOT) {
    // Takes the object's scale out of the matrix. This has to come before the halo block below,
    // which uses the same matrix to place the camera in lamp space.
    QVI_m3_normalize_axes(lar->view_to_lamp);
    const float a = re_acos_clamped(lar->spot_cos);
    // The cotangent of the half angle: 1.0 for a 90 degree spot, larger for narrower cones.
    lar->spot_tex_factor = 1.0f / (sinf(a) / cosf(a));
    // Without any shadow method an only-shadow spot would have nothing to cast, so it becomes an
    // ordinary light. Only the render copy of the mode changes.
    if ((lar->mode & RE_LA_ONLYSHADOW) && !(lar->mode & (LA_SHAD_BUF | LA_SHAD_RAY))) {
      lar->mode &= ~RE_LA_ONLYSHADOW;
    }
  }

  if (lar->type == LA_SPOT) {
    if ((la->mode & RE_LA_HALO) && la->buftype != LA_SHADBUF_DEEP && lar->haint > 0.0f) {
      re->flags |= re_flag_lamphalo;
      // The camera sits at the origin of camera space, so the negated lamp position is the vector
      // from lamp to camera. Turned into lamp space, it gives the camera as the lamp sees it.
      float campos[3] = {-lar->position[0], -lar->position[1], -lar->position[2]};
      QVI_m3_transform_v3_to(lar->halo_cam_pos, lar->view_to_lamp, campos);
      const float a = re_acos_clamped(lar->spot_cos);
      // The tangent of the half angle. Scaling Z by it makes the cone's radius equal to its depth,
      // as if each spot were 90 degrees wide, where the factor is 1.
      lar->halo_z_factor = sinf(a) / lar->spot_cos;
      lar->halo_cam_pos[2] *= lar->halo_z_factor;
    }
  } else if (lar->type == LA_HEMI) {
    lar->mode &= ~(LA_SHAD_RAY | LA_SHAD_BUF);
  }

  for (int a = 0; a < MAX_MTEX; a++) {
    const MTex *mtex = la->mtex[a];
    if (!mtex || !mtex->tex) {
      continue;
    }
    if (mtex->mapto & re_lamap_col) {
      lar->mode |= RE_LA_TEXTURE;
    }
    if (mtex->mapto & re_lamap_shad) {
      lar->mode |= RE_LA_SHAD_TEX;
    }
    // Set only during an actual render with several samples a pixel, and only for image textures.
    if (QKE_globals_rendering() && re->sample_count && mtex->tex->type == TEX_IMAGE) {
      lar->mode |= RE_LA_OSATEX;
    }
  }

  if (re->settings.renderer == 0) {
    // Has to run before the cache test below; otherwise a lamp whose ray shadows are switched off
    // would still get sample caches.
    if (!(re->settings.mode & R_RAYTRACE)) {
      lar->mode &= ~LA_SHAD_RAY;
    }
    if (re->settings.mode & R_SHADOW) {
      if (lar->type == LA_AREA && (lar->mode & LA_SHAD_RAY) &&
          lar->ray_samp_method == LA_SAMP_CONSTANT) {
        lamp_jitter_table_init(lar);
      } else if (lar->type == LA_SPOT && (lar->mode & LA_SHAD_BUF)) {
        lar->bufflag = la->bufflag;
        float lampmat[4][4];
        // The shadow buffer set-up is handed a copy, so the object's own matrix is not exposed to
        // it.
        QVI_m4_copy(lampmat, ob->obmat);
        render_shadow_buffer_init(re, lar, lampmat);
      }
    }
    // Tested last, because the shadow buffer can exist only after the set-up above.
    if (lar->shadow_buffer || (lar->mode & LA_SHAD_RAY)) {
      re_lamp_shadow_cache_init(re, lar);
    }
  }

  return gob;
}

// Points each lamp entry of the group at a RenderLamp, reusing the one in re->lights when the
// object is already converted and converting it otherwise. Entries that are not lamps, or share no
// layer with the render, end with a null lampren.
void render_light_group_add(RenderSession *re, Group *group, int exclusive)
{
  // Clearing the mark keeps render_light_groups_init from preparing a group again when several
  // materials use it.
  group->id.flag &= ~re_id_mark;

  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    // Drops the pointer of an earlier render before any of the tests below can skip the entry.
    go->lampren = nullptr;
    if (!go->ob || !(go->ob->lay & re->lay) || go->ob->type != OB_LAMP) {
      continue;
    }
    GroupObject *gob = static_cast<GroupObject *>(re->lights.first);
    for (; gob; gob = gob->next) {
      if (gob->ob == go->ob) {
        go->lampren = gob->lampren;
        break;
      }
    }
    if (!gob) {
      gob = render_lamp_add(re, go->ob);
      if (gob) {
        go->lampren = gob->lampren;
      }
    }
    /* The lamp keeps its RenderLamp in storage but no longer lights the whole scene. */
    if (exclusive && gob) {
      QVI_list_unlink(&re->lights, gob);
      MEM_free_block(gob);
    }
  }
}

// Works in two passes: all groups are marked, then each material's group is prepared if the mark
// is still there. The first material in the list that uses a group thus decides whether it is
// exclusive.
void render_light_groups_init(RenderSession *re)
{
  if (re->settings.scemode & R_PREVIEWBUTS) {
    return;
  }
  Main *main = re->main;
  if (!main) {
    return;
  }
  for (Group *group = static_cast<Group *>(main->groups.first); group;
       group = reinterpret_cast<Group *>(group->id.next)) {
    group->id.flag |= re_id_mark;
  }
  for (Material *ma = static_cast<Material *>(main->materials.first); ma;
       ma = reinterpret_cast<Material *>(ma->id.next)) {
    if (ma->group && (ma->group->id.flag & re_id_mark)) {
      render_light_group_add(re, ma->group, ma->mode & re_ma_group_noshade);
    }
  }
}

// Releases what each RenderLamp owns but leaves the RenderLamps and both lists in place. The
// pointers are cleared as it goes, so a repeated call finds nothing left to free.
void render_lamps_free(RenderSession *re)
{
  for (RenderLamp *lar = static_cast<RenderLamp *>(re->lamps.first); lar; lar = lar->next) {
    if (lar->shadow_buffer) {
      shadow_buffer_free(lar);
      /* Without the shadow-buffer build the record holds nothing of its own. */
      if (lar->shadow_buffer) {
        MEM_free_block(lar->shadow_buffer);
        lar->shadow_buffer = nullptr;
      }
    }
    if (lar->jitter) {
      MEM_free_block(lar->jitter);
      lar->jitter = nullptr;
    }
    if (lar->shadow_samples) {
      MEM_free_block(lar->shadow_samples);
      lar->shadow_samples = nullptr;
    }
    if (lar->sunsky) {
      MEM_free_block(lar->sunsky);
      lar->sunsky = nullptr;
    }
    if (lar->curfalloff) {
      QKE_curvemapping_destroy(lar->curfalloff);
      lar->curfalloff = nullptr;
    }
  }
}
