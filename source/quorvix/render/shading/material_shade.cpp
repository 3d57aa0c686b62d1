/*
 * Turns a shading point into the colour, alpha, passes and mist of one sample. shade_sample picks
 * a node tree, a volume or the material route, where shade_material_loop runs shade_lamp_loop for
 * the front and, with translucency, again for the flipped back before ray tracing. shade_lamp_loop
 * sums the lamps through shade_one_lamp, then layers occlusion, ramps, reflection, emission and
 * specular in a fixed order. The ShadingPoint is working state as well as input, since its colour,
 * alpha and normal change on the way, so material values must be loaded before each lamp loop.
 * Settings come from the shared render_active.
 */
#include "material_shade.h"
#include "RE_hooks.h"
#include "HOOK_registry.h"

#include "RE_pipeline.h"
#include "render_lamp.h"
#include "shading_models.h"
#include "shading_point.h"
#include "texture_slots.h"

#include "QKE_colortools.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "group_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

/* Material.mode bits. */
const int ma_shadow = 0x2, ma_shadeless = 0x4, ma_vertexcol = 0x10, ma_vertexcolp = 0x80,
          ma_only_shadow = 0x400, ma_facetexture = 0x800, ma_no_mist = 0x4000,
          ma_transp = 0x10000, ma_raytransp = 0x20000, ma_shadow_tra = 0x80000,
          ma_ramp_col = 0x100000, ma_ramp_spec = 0x200000, ma_raybias = 0x400000,
          ma_tangent_v = 0x4000000, ma_facetexture_alpha = 0x20000000;
// The top bit does not fit a positive int, so this one is unsigned and mode is cast before the
// test.
const unsigned ma_str_surfdiff = 0x80000000u;
/* Material.shade_flag bits. */
const short ma_cubic = 0x1, ma_object_color = 0x2;
/* Lamp.mode bits. */
const int la_layer = 0x4, la_only_shadow = 0x20, la_sphere = 0x40, la_square = 0x80,
          la_texture = 0x100, la_osatex = 0x200, la_no_diff = 0x800, la_no_spec = 0x1000,
          la_shad_ray = 0x2000, la_shad_tex = 0x10000;
/* Lamp types 5 and above are not lamps the loop lights with. */
const short la_type_last = LA_AREA;
/* World.mode bits. */
const short wo_mist = 0x1, wo_env = 0x10, wo_ao = 0x40, wo_indirect = 0x80;
const short wo_aomix_add = 0, wo_aomix_multiply = 3;
const short re_alphamode_sky = 0;
/* RenderLayer.layer_flags: sky. */
const int re_layer_sky = 0x10;
const short re_buftype_irregular = 1;
const int sss_enabled = 0x1;

// The weights add up to 1, so white gives 1.
float luminance(const float c[3])
{
  return 0.3f * c[0] + 0.58f * c[1] + 0.12f * c[2];
}

// A lamp with la_layer must share a layer with the instance as well as with the shading point. An
// empty lamp slot is turned away here, so callers need not test for null.
bool lamp_passes_filters(const RenderLamp *lar, const ShadingPoint *shi)
{
  if (lar == nullptr || lar->type > la_type_last) {
    return false;
  }
  if ((lar->mode & la_layer) && shi->instance && !(unsigned(lar->lay) & shi->instance->lay)) {
    return false;
  }
  return (unsigned(lar->lay) & shi->lay) != 0;
}

// True while the material scatters light but the scattering pass is not done, which means the lamp
// loop is still producing the light to be scattered.
bool sss_pending(const ShadingPoint *shi)
{
  if (!(shi->material->sss_flag & sss_enabled)) {
    return false;
  }
  return !sss_shading_pass_done(shi);
}

bool ao_available()
{
  return (render_active->settings.mode & R_RAYTRACE) || render_active->world.ao_gather_method == 1;
}

} // namespace

// Returns how much of the surface remains, not how much mist there is: 1 is clear and 0 fully
// hidden. With a start of 5, a range of 20 and a distance of 15, f is 0.5, which type 0 turns into
// 0.25 and type 2 into about 0.71. With misi 0 the type 0 result is 0.75.
float mist_factor(float dist, const float co[3])
{
  const World &w = render_active->world;
  const float t = dist - w.miststa;
  float f;
  if (t <= 0.0f) {
    f = 0.0f;
  }
  else if (t >= w.mistdist) {
    // A range of 0 ends here for any positive t, so the division below is not reached.
    f = 1.0f;
  }
  else {
    f = t / w.mistdist;
    if (w.mistype == 0) {
      f *= f;
    }
    else if (w.mistype == 2) {
      f = std::sqrt(f);
    }
  }
  // Mist thins with world height, so the view-space point is transformed first. With misthi 10, a
  // point at height 5 keeps a quarter of its mist, one above 10 has none, and one at or below 0
  // keeps it all.
  if (w.misthi != 0.0f && f != 0.0f) {
    float world_co[3];
    QVI_m4_transform_point_to(world_co, render_active->view_inv, co);
    const float h = world_co[2];
    if (h > w.misthi) {
      f = 0.0f;
    }
    else if (h > 0.0f) {
      const float s = (w.misthi - h) / w.misthi;
      f *= s * s;
    }
  }
  // misi dims everything, even points nearer than the mist start.
  return (1.0f - f) * (1.0f - w.misi);
}

// Black stays black, because exp(0) is 1. With a negative logfac, brighter input approaches linfac
// without passing it.
void shade_exposure_correct(float col[3])
{
  const World &w = render_active->world;
  for (int k = 0; k < 3; k++) {
    col[k] = w.linfac * (1.0f - std::exp(col[k] * w.logfac));
  }
}

// The first match wins: button previews ignore both groups, then the override group comes before
// the material's own, and the session's lights are the fallback.
ListBase *shade_light_list(const ShadingPoint *shi)
{
  if (render_active->settings.scemode & R_PREVIEWBUTS) {
    return &render_active->lights;
  }
  if (shi->light_override) {
    return &shi->light_override->gobject;
  }
  if (shi->material && shi->material->group) {
    return &shi->material->group->gobject;
  }
  return &render_active->lights;
}

// Gives the lamp's strength at a point, before shadows, and fills lv with the direction from lamp
// to point. Sun and hemi lamps have one direction everywhere and a distance of 1. Area lamps get
// only lv and dist here, since their strength comes from area_lamp_energy_multisample.
float lamp_visibility(const RenderLamp *lar, const float co[3], float lv[3], float *dist)
{
  if (lar->type == LA_SUN || lar->type == LA_HEMI) {
    *dist = 1.0f;
    QVI_v3_copy(lv, lar->direction);
    return 1.0f;
  }
  QVI_v3_sub(lv, co, lar->position);
  const float d = QVI_v3_length(lv);
  *dist = d;
  // A point exactly at the lamp keeps a zero lv instead of dividing by zero.
  if (d > 0.0f) {
    QVI_v3_scale(lv, lv, 1.0f / d);
  }
  float visifac = 1.0f;
  if (lar->type != LA_AREA) {
    switch (lar->falloff_type) {
      case LA_FALLOFF_CONSTANT:
        break;
      case LA_FALLOFF_INVLINEAR:
        // With lar->dist 10 and d 10, inverse linear gives 0.5 and the inverse square below about
        // 0.09.
        visifac = lar->dist / (lar->dist + d);
        break;
      case LA_FALLOFF_INVSQUARE:
        visifac = lar->dist / (lar->dist + d * d);
        break;
      case LA_FALLOFF_CURVE:
        if (lar->curfalloff) {
          visifac = QKE_curvemapping_evaluate(lar->curfalloff, 0, d / lar->dist);
        }
        break;
      // The two sliders multiply. With both at 1, dist 10, dist_squared 100 and d 10, the result
      // is 0.5 * 0.5 = 0.25.
      case LA_FALLOFF_SLIDERS:
        if (lar->att1 > 0.0f) {
          visifac *= lar->dist / (lar->dist + lar->att1 * d);
        }
        if (lar->att2 > 0.0f) {
          visifac *= lar->dist_squared / (lar->dist_squared + lar->att2 * d * d);
        }
        break;
      default:
        break;
    }
    // Fades linearly on top of the falloff and reaches zero at lar->dist.
    if (lar->mode & la_sphere) {
      const float t = lar->dist - d;
      visifac = t <= 0.0f ? 0.0f : visifac * t / lar->dist;
    }
    if (lar->type == LA_SPOT && visifac > 0.0f) {
      float c;
      if (lar->mode & la_square) {
        // In lamp space the larger of the two slopes decides, which makes the cone's section
        // square. 1 / sqrt(1 + x * x) is the cosine of the angle with slope x, so slope 1 gives
        // 0.71, comparable with spot_cos. The dot test rejects points behind the lamp before the
        // division by r[2].
        if (QVI_v3_dot(lv, lar->direction) > 0.0f) {
          float r[3];
          QVI_m3_transform_v3_to(r, lar->view_to_lamp, lv);
          const float x = std::max(std::fabs(r[0] / r[2]), std::fabs(r[1] / r[2]));
          c = 1.0f / std::sqrt(1.0f + x * x);
        }
        else {
          c = 0.0f;
        }
      }
      else {
        c = QVI_v3_dot(lv, lar->direction);
      }
      if (c <= lar->spot_cos) {
        visifac = 0.0f;
      }
      else {
        // Softens the cone's edge. With spot_cos 0.8, spot_smooth 0.1 and c 0.85, i is 0.5, the
        // curve gives 0.5 and c drops to 0.425. Beyond the band, c alone still dims light away
        // from the axis.
        const float t = c - lar->spot_cos;
        if (lar->spot_smooth != 0.0f && t < lar->spot_smooth) {
          const float i = t / lar->spot_smooth;
          c *= 3.0f * i * i - 2.0f * i * i * i;
        }
        visifac *= c;
      }
    }
  }
  // Tiny values become exactly 0, which lets shade_one_lamp skip the lamp with a plain comparison.
  return visifac <= 0.001f ? 0.0f : visifac;
}

// Fills shadow[3] with the light that gets through and the first three with its colour, all 1 when
// nothing blocks. Results are kept per thread and sample and reused while sample_number matches.
// Both callers pass the depth as bypass, so only primary shading reads the cache.
void lamp_shadow_get(RenderLamp *lar, ShadingPoint *shi, float inp, float shadow[4], int bypass)
{
  ShadowSampleSlot *slot = nullptr;
  ShadowSampleCache *cache = render_lamp_shadow_cache(lar, shi->thread);
  if (cache && shi->sample >= 0 && shi->sample < 16) {
    slot = &cache->slots[shi->sample];
  }
  if (!bypass && slot && slot->sample_number == shi->sample_number) {
    std::memcpy(shadow, slot->shadow, 4 * sizeof(float));
    return;
  }
  shadow[0] = shadow[1] = shadow[2] = shadow[3] = 1.0f;
  // A lamp with a shadow buffer uses it even if ray shadows are also set, and then only shadow[3]
  // changes.
  if (lar->shadow_buffer) {
    if (lar->buftype == re_buftype_irregular) {
      shadow[3] = lamp_isb_lookup(lar, shi);
    } else {
      shadow[3] = lamp_shadow_buffer_test(lar, shi, inp);
    }
  } else if ((lar->mode & la_shad_ray)) {
    ray_shadow_lamp(lar, shi, shadow);
  }
  // Only depth 0 is stored, otherwise a secondary point would replace the shadow of the visible
  // surface.
  if (shi->depth == 0 && slot) {
    std::memcpy(slot->shadow, shadow, 4 * sizeof(float));
    slot->sample_number = shi->sample_number;
  }
}

namespace
{

/* The lighting normal of tangent shading and strands. */
void lighting_normal(const RenderLamp *, const ShadingPoint *shi, const float lv[3], float n[3])
{
  const Material *ma = shi->material;
  QVI_v3_copy(n, shi->normal);
  float c[3], vn[3];
  if (shi->face && (shi->face->flag & R_FACE_TANGENT)) {
    if (!(unsigned(ma->mode) & ma_str_surfdiff)) {
      QVI_v3_cross(c, lv, shi->normal);
      QVI_v3_cross(vn, c, shi->normal);
      QVI_v3_normalize(vn);
    }
    else {
      // s is the surface normal with its part along the strand removed. For unit vectors b is the
      // squared cosine between strand and surface normal, so a strand standing straight out, where
      // s vanishes, takes the surface normal and the normalise has something to work on.
      float s[3];
      QVI_v3_cross(c, shi->surface_normal, shi->normal);
      QVI_v3_cross(s, shi->normal, c);
      const float b = std::clamp(1.0f - QVI_v3_dot(s, shi->surface_normal), 0.0f, 1.0f);
      for (int k = 0; k < 3; k++) {
        vn[k] = s[k] * (1.0f - b) + shi->surface_normal[k] * b;
      }
      QVI_v3_normalize(vn);
    }
    // Near the surface the strand is lit more like the surface. With strand_surfnor 0.2 and
    // distance 0.05, the surface normal weighs 0.75.
    if (ma->strand_surfnor > 0.0f && shi->surface_distance < ma->strand_surfnor) {
      const float b = (ma->strand_surfnor - shi->surface_distance) / ma->strand_surfnor;
      for (int k = 0; k < 3; k++) {
        vn[k] = vn[k] * (1.0f - b) + shi->surface_normal[k] * b;
      }
      QVI_v3_normalize(vn);
    }
    QVI_v3_negate(n, vn);
  }
  else if (ma->mode & ma_tangent_v) {
    QVI_v3_cross(c, lv, shi->tangent);
    QVI_v3_cross(vn, c, shi->tangent);
    QVI_v3_normalize(vn);
    QVI_v3_negate(n, vn);
  }
}

} // namespace

// Adds one lamp to the running sums in shr: shadow takes the diffuse light after shadowing,
// diffuse the same light before it, and specular the highlights. shr must be zeroed before the
// first lamp, and the cheap rejections come before any texture or shadow work.
void shade_one_lamp(RenderLamp *lar, ShadingPoint *shi, ShadingOutput *shr, int passflag)
{
  const Material *ma = shi->material;
  const bool use_shadows = render_active->settings.mode & R_SHADOW;
  if (lar->energy == 0.0f) {
    return;
  }
  // A lamp that only casts shadows has nothing to do when the material or the session has shadows
  // off.
  if ((lar->mode & la_only_shadow) && (!(ma->mode & ma_shadow) || !use_shadows)) {
    return;
  }
  // A black textured lamp is kept, because the texture may still give it colour.
  if (!(lar->mode & la_texture) && lar->r + lar->g + lar->b == 0.0f) {
    return;
  }
  float lv[3], dist;
  const float visifac = lamp_visibility(lar, shi->co, lv, &dist);
  if (visifac == 0.0f) {
    return;
  }
  if (lar->type == LA_SPOT && (lar->mode & la_osatex)) {
    // Approximates how the lamp vector changes to the neighbouring pixel, dividing by the same
    // dist without normalising again. It has to be ready before the lamp textures are sampled.
    shi->use_derivatives = 1;
    for (int k = 0; k < 3; k++) {
      shi->dlamp_dx[k] = lv[k] - (shi->co[k] - lar->position[k] + shi->dco_dx[k]) / dist;
      shi->dlamp_dy[k] = lv[k] - (shi->co[k] - lar->position[k] + shi->dco_dy[k]) / dist;
    }
  }
  float lcol[3] = {lar->r, lar->g, lar->b};
  float shadcol[3] = {lar->shdwr, lar->shdwg, lar->shdwb};
  if (lar->mode & la_texture) {
    lamp_textures_apply_at_point(lar, shi, lcol, 0);
    if (lar->mode & la_shad_tex) {
      lamp_textures_apply_at_point(lar, shi, shadcol, 1);
    }
  }
  float n[3];
  lighting_normal(lar, shi, lv, n);
  // lv runs from lamp to point, so inp is positive when n points away from the lamp, the opposite
  // of the usual outward normal.
  float inp = QVI_v3_dot(n, lv);

  float k = 1.0f;
  // The bias darkens grazing angles. With a bias of 0.2 and inp 0.6, k is 0.4 / (0.6 * 0.8) =
  // 0.83, so plain diffuse falls from 0.6 to 0.5. Facing light keeps k at 1, and at or below the
  // bias k is 0.
  if (use_shadows && (ma->mode & ma_shadow) && lar->type != LA_HEMI && lar->type != LA_AREA) {
    if ((ma->mode & ma_raybias) && (lar->mode & la_shad_ray) && shi->face &&
        (shi->face->flag & R_FACE_SMOOTH) && shi->object && shi->object->object) {
      const float s = shi->object->object->smoothresh;
      k = inp > s ? (inp - s) / (inp * (1.0f - s)) : 0.0f;
    }
    else if (ma->sbias != 0.0f && ((lar->mode & la_shad_ray) || lar->shadow_buffer)) {
      k = inp > ma->sbias ? (inp - ma->sbias) / (inp * (1.0f - ma->sbias)) : 0.0f;
    }
  }

  float d;
  if (lar->mode & la_no_diff) {
    d = 0.0f;
  }
  else if (lar->type == LA_HEMI) {
    // Hemi light wraps around the surface: inp of -1, 0 and 1 gives 0, 0.5 and 1.
    d = 0.5f * inp + 0.5f;
  }
  else {
    if (lar->type == LA_AREA) {
      // From here inp is the area lamp's energy and no longer a cosine. It feeds the diffuse
      // shader, the shadow lookup and the specular term below.
      inp = area_lamp_energy_multisample(lar, shi->co, n);
    }
    switch (ma->diff_shader) {
      case 1:
        d = diff_oren_nayar(inp, n, lv, shi->view, ma->roughness);
        break;
      case 2:
        d = diff_toon(n, lv, ma->param[0], ma->param[1]);
        break;
      case 3:
        d = diff_minnaert(inp, n, shi->view, ma->darkness);
        break;
      case 4:
        d = fresnel_factor(lv, n, ma->param[0], ma->param[1]);
        break;
      default:
        d = inp;
        break;
    }
  }
  // An S-curve that leaves 0, 0.5 and 1 in place: 0.25 becomes about 0.16. Values outside the
  // range would be bent the wrong way, hence the test.
  if ((ma->shade_flag & ma_cubic) && d > 0.0f && d < 1.0f) {
    d = 3.0f * d * d - 2.0f * d * d * d;
  }
  float i = d * k;
  if (i > 0.0f) {
    i *= shi->ref * visifac;
  }
  // Kept before shadowing, so the light lost to shadow can be worked out as i0 - i.
  const float i0 = i;

  const float *specnor = (ma->mode & ma_tangent_v) ? shi->tangent : shi->normal;
  float shadow[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (visifac > 0.0f) {
    if (use_shadows && (ma->mode & ma_shadow) &&
        (lar->shadow_buffer || (lar->mode & la_shad_ray))) {
      lamp_shadow_get(lar, shi, inp, shadow, shi->depth);
      // Such a lamp takes light away instead of adding it. With i 0.5, energy 1, full shadow,
      // black shadow colour and shi->r 0.8, red drops by 0.4. The sums may go negative here, and
      // shade_lamp_loop clamps them after the last lamp.
      if (lar->mode & la_only_shadow) {
        if (i > 0.0f) {
          const float s = i * lar->energy * (1.0f - shadow[3]);
          shr->shadow[0] -= s * shi->r * (1.0f - shadcol[0]);
          shr->shadow[1] -= s * shi->g * (1.0f - shadcol[1]);
          shr->shadow[2] -= s * shi->b * (1.0f - shadcol[2]);
          shr->specular[0] -= s * shi->specr * (1.0f - shadcol[0]);
          shr->specular[1] -= s * shi->specg * (1.0f - shadcol[1]);
          shr->specular[2] -= s * shi->specb * (1.0f - shadcol[2]);
        }
        return;
      }
      i *= shadow[3];
    }
    if (!(lar->mode & la_no_diff)) {
      const bool tra = ma->mode & ma_shadow_tra;
      if (i > 0.0f) {
        if (tra) {
          ramp_add_to_diffuse(shr->shadow, shi, d, i * shadow[0] * lcol[0], i * shadow[1] * lcol[1],
                      i * shadow[2] * lcol[2]);
        }
        else {
          ramp_add_to_diffuse(shr->shadow, shi, d, i * lcol[0], i * lcol[1], i * lcol[2]);
        }
      }
      // The blocked light comes back tinted by the shadow colour. With i0 0.8 and shadow[3] 0.25,
      // 0.6 is lost, and a shadow red of 0.5 returns 0.3. This also runs in full shadow, where i
      // is 0.
      if (i < i0 && (shadcol[0] != 0.0f || shadcol[1] != 0.0f || shadcol[2] != 0.0f)) {
        ramp_add_to_diffuse(shr->shadow, shi, d, shadcol[0] * (i0 - i) * lcol[0],
                    shadcol[1] * (i0 - i) * lcol[1], shadcol[2] * (i0 - i) * lcol[2]);
      }
      if (i0 > 0.0f) {
        // Unshadowed light is summed only when a pass needs it. Otherwise diffuse is copied, not
        // added, since shr->shadow is already the total of the lamps so far.
        if (passflag & (RE_PASS_DIFFUSE | RE_PASS_SHADOW)) {
          const float s0 = tra ? shadow[0] : 1.0f, s1 = tra ? shadow[1] : 1.0f,
                      s2 = tra ? shadow[2] : 1.0f;
          ramp_add_to_diffuse(shr->diffuse, shi, d, i0 * lcol[0] * s0, i0 * lcol[1] * s1,
                      i0 * lcol[2] * s2);
        }
        else {
          QVI_v3_copy(shr->diffuse, shr->shadow);
        }
      }
    }
    // The bias dims highlights too, so they fade along with the diffuse light at grazing angles.
    shadow[3] *= k;
    if (shadow[3] > 0.0f && shi->spec != 0.0f && !(lar->mode & (la_no_spec | la_only_shadow)) &&
        (passflag & (RE_PASS_COMBINED | RE_PASS_SPEC))) {
      if (lar->type == LA_HEMI) {
        float h[3];
        QVI_v3_add(h, lv, shi->view);
        QVI_v3_normalize(h);
        // The same wrap as hemi diffuse, applied to the half vector before the power.
        float t = 0.5f * QVI_v3_dot(specnor, h) + 0.5f;
        t = shadow[3] * shi->spec * spec_power(t, shi->har);
        shr->specular[0] += t * lcol[0] * shi->specr;
        shr->specular[1] += t * lcol[1] * shi->specg;
        shr->specular[2] += t * lcol[2] * shi->specb;
      }
      else {
        const int tangent = (shi->face && (shi->face->flag & R_FACE_TANGENT)) ||
                            (ma->mode & ma_tangent_v);
        float spec;
        switch (ma->spec_shader) {
          case 1:
            spec = spec_phong(specnor, lv, shi->view, shi->har, tangent);
            break;
          case 2:
            spec = spec_blinn(specnor, lv, shi->view, ma->refrac, float(shi->har), tangent);
            break;
          case 3:
            spec = spec_toon(specnor, lv, shi->view, ma->param[2], ma->param[3], tangent);
            break;
          case 4:
            spec = spec_wardiso(specnor, lv, shi->view, ma->rms, tangent);
            break;
          default:
            spec = spec_cooktorr(specnor, lv, shi->view, shi->har, tangent);
            break;
        }
        if (lar->type == LA_AREA) {
          spec *= inp;
        }
        const float t = shadow[3] * shi->spec * visifac * spec;
        if (ma->mode & ma_ramp_spec) {
          float c[3];
          ramp_specular(shi, spec, t, c);
          shr->specular[0] += t * lcol[0] * c[0];
          shr->specular[1] += t * lcol[1] * c[1];
          shr->specular[2] += t * lcol[2] * c[2];
        }
        else {
          shr->specular[0] += t * lcol[0] * shi->specr;
          shr->specular[1] += t * lcol[1] * shi->specg;
          shr->specular[2] += t * lcol[2] * shi->specb;
        }
      }
    }
  }
}

// Writes only alpha, so the colour stays at the zero set by shade_lamp_loop. It reads shi->ao and
// shi->env as they are, because the occlusion step of the lamp loop is not reached for these
// materials.
void shade_shadow_only_material(ShadingPoint *shi, ShadingOutput *shr)
{
  const RenderSession &r = *render_active;
  const Material *ma = shi->material;
  float alpha = 0.0f;
  if (r.settings.mode & R_SHADOW) {
    int n = 0;
    float a = 0.0f;
    ListBase *lights = shade_light_list(shi);
    for (GroupObject *go = static_cast<GroupObject *>(lights->first); go; go = go->next) {
      RenderLamp *lar = static_cast<RenderLamp *>(go->lampren);
      if (!lamp_passes_filters(lar, shi) || !(lar->shadow_buffer || (lar->mode & la_shad_ray))) {
        continue;
      }
      float lv[3], dist;
      const float visifac = lamp_visibility(lar, shi->co, lv, &dist);
      n++;
      const float inp = QVI_v3_dot(shi->normal, lv);
      if (visifac <= 0.0f || inp <= 0.0f) {
        // A lamp that does not reach the point counts as fully lit, so it cannot darken. With one
        // such lamp and another wholly blocked at visifac 1, the mean is 0.5 and alpha is half of
        // ma->alpha.
        a += 1.0f;
      }
      else {
        float s[4];
        lamp_shadow_get(lar, shi, inp, s, shi->depth);
        // The share the lamp would not have lit anyway counts as unshadowed: visifac 0.6 in full
        // shadow still gives 0.4.
        a += luminance(s) * visifac * s[3] + (1.0f - visifac);
      }
    }
    // With no shadow-casting lamps alpha is 0, which also avoids dividing by n = 0.
    alpha = n > 0 ? ma->alpha * (1.0f - a / float(n)) : 0.0f;
  }
  const World &w = r.world;
  if ((w.mode & (wo_ao | wo_env)) && shi->amb != 0.0f) {
    if (w.mode & wo_ao) {
      const float f = shi->amb * w.aoenergy;
      if (w.aomix == wo_aomix_add) {
        const float f2 = f * (1.0f - luminance(shi->ao));
        alpha = f2 * (f2 + alpha);
      }
      else {
        // With f 1, an occlusion luminance of 0.5 and alpha 0.2 this gives 1 - 0.5 * 0.8 = 0.6.
        // Unoccluded points keep their alpha.
        alpha = f * (1.0f - luminance(shi->ao) * (1.0f - alpha)) + alpha * (1.0f - f);
      }
    }
    if (w.mode & wo_env) {
      const float f = shi->amb * w.ao_env_energy * (1.0f - luminance(shi->env));
      alpha = f * (f + alpha);
    }
  }
  shr->alpha = alpha;
}

// Adding brightens by the surface colour, while multiplying darkens what the lamps gave: with
// energy 0.5 and ao 0.4, a value of 1 becomes 0.7. Specular is scaled separately because it has
// not yet been added to combined. Other mix values leave the result alone.
void shade_ao_apply(const ShadingPoint *shi, ShadingOutput *shr)
{
  const World &w = render_active->world;
  const float f = w.aoenergy;
  if (!ao_available() || f == 0.0f) {
    return;
  }
  const float col[3] = {shi->r, shi->g, shi->b};
  if (w.aomix == wo_aomix_add) {
    for (int k = 0; k < 3; k++) {
      shr->combined[k] += f * shi->ao[k] * col[k] * shi->ref;
    }
  }
  else if (w.aomix == wo_aomix_multiply) {
    for (int k = 0; k < 3; k++) {
      const float a = shr->combined[k] * shi->ao[k], b = shr->specular[k] * shi->ao[k];
      if (f == 1.0f) {
        shr->combined[k] = a;
        shr->specular[k] = b;
      }
      else {
        shr->combined[k] = shr->combined[k] * (1.0f - f) + a * f;
        shr->specular[k] = shr->specular[k] * (1.0f - f) + b * f;
      }
    }
  }
}

void shade_env_apply(const ShadingPoint *shi, ShadingOutput *shr)
{
  // Environment light is also scaled by the material's amb, unlike occlusion and indirect light.
  const float f = render_active->world.ao_env_energy * shi->amb;
  if (!ao_available() || f == 0.0f) {
    return;
  }
  const float col[3] = {shi->r, shi->g, shi->b};
  for (int k = 0; k < 3; k++) {
    shr->combined[k] += f * shi->env[k] * col[k] * shi->ref;
  }
}

void shade_indirect_apply(const ShadingPoint *shi, ShadingOutput *shr)
{
  const float f = render_active->world.ao_indirect_energy;
  if (!ao_available() || f == 0.0f) {
    return;
  }
  const float col[3] = {shi->r, shi->g, shi->b};
  for (int k = 0; k < 3; k++) {
    shr->combined[k] += f * shi->indirect[k] * col[k] * shi->ref;
  }
}

// Shades one side of the surface. P holds the passes to produce and K those that go into combined.
// Colour, alpha and the other material values must already be in shi, which this changes, so a
// second run needs them loaded again.
void shade_lamp_loop(ShadingPoint *shi, ShadingOutput *shr)
{
  const RenderSession &r = *render_active;
  const World &w = r.world;
  const Material *ma = shi->material;
  const int P = shi->pass_flag, K = shi->combined_flag;
  std::memset(shr, 0, sizeof(*shr));
  if (ma->mode & ma_only_shadow) {
    shade_shadow_only_material(shi, shr);
    return;
  }
  // Cleared before the textures run, because a non-zero first component later switches on the
  // reflection mix.
  QVI_v4_zero(shi->env_color);
  const bool pending = sss_pending(shi);
  if (P & (RE_PASS_COMBINED | RE_PASS_RGBA)) {
    // Painted or face-texture colour replaces the base colour, so it has to come before the
    // material textures that work on it.
    if (ma->mode & (ma_vertexcolp | ma_facetexture)) {
      shi->r = shi->vertex_color[0];
      shi->g = shi->vertex_color[1];
      shi->b = shi->vertex_color[2];
      if (ma->mode & ma_facetexture_alpha) {
        shi->alpha = shi->vertex_color[3];
      }
    }
    if (ma->texco != 0) {
      material_textures_apply(shi);
    }
    shr->color[0] = shi->r * shi->alpha;
    shr->color[1] = shi->g * shi->alpha;
    shr->color[2] = shi->b * shi->alpha;
    shr->color[3] = shi->alpha;
    // sss_texfac splits the texture between before and after scattering. Colour to the power t
    // goes in now, and the power 1 - t is multiplied in afterwards: 0.25 with t 0.5 is 0.5 each
    // time. With t 0 the light is gathered on white.
    if (pending) {
      if (ma->sss_texfac == 0.0f) {
        shi->r = shi->g = shi->b = shi->alpha = 1.0f;
        shr->color[0] = shr->color[1] = shr->color[2] = shr->color[3] = 1.0f;
      }
      else {
        const float t = ma->sss_texfac;
        shi->r = std::pow(shi->r, t);
        shi->g = std::pow(shi->g, t);
        shi->b = std::pow(shi->b, t);
        shi->alpha = std::pow(shi->alpha, t);
        for (int k = 0; k < 4; k++) {
          shr->color[k] = std::pow(shr->color[k], t);
        }
      }
    }
  }
  // Leaves before lamps, emission and occlusion. combined[3] is still 0 here and is filled by
  // shade_sample.
  if (ma->mode & ma_shadeless) {
    shr->combined[0] = shi->r;
    shr->combined[1] = shi->g;
    shr->combined[2] = shi->b;
    shr->alpha = shi->alpha;
    return;
  }
  // Vertex colour acts as extra light here, but not when it already replaced the base colour
  // above.
  if ((ma->mode & ma_vertexcol) && !(ma->mode & ma_vertexcolp)) {
    shr->emit[0] = shi->r * (shi->emit + shi->vertex_color[0]);
    shr->emit[1] = shi->g * (shi->emit + shi->vertex_color[1]);
    shr->emit[2] = shi->b * (shi->emit + shi->vertex_color[2]);
  }
  else {
    shr->emit[0] = shi->r * shi->emit;
    shr->emit[1] = shi->g * shi->emit;
    shr->emit[2] = shi->b * shi->emit;
  }
  const int occlusion = RE_PASS_AO | RE_PASS_ENVIRONMENT | RE_PASS_INDIRECT;
  if ((w.mode & (wo_env | wo_ao | wo_indirect)) &&
      (((P & RE_PASS_COMBINED) && (K & occlusion)) || (P & occlusion))) {
    // At depth 0 the occlusion values in shi are used as they stand. At any other depth, including
    // the back side of a translucent surface, they are computed here.
    if (shi->depth != 0) {
      shading_point_ambient_occlusion(shi);
    }
    QVI_v3_copy(shr->ao, shi->ao);
    QVI_v3_copy(shr->env, shi->env);
    QVI_v3_copy(shr->indirect, shi->indirect);
  }
  if (P & (RE_PASS_COMBINED | RE_PASS_DIFFUSE | RE_PASS_SPEC | RE_PASS_SHADOW)) {
    ListBase *lights = shade_light_list(shi);
    for (GroupObject *go = static_cast<GroupObject *>(lights->first); go; go = go->next) {
      RenderLamp *lar = static_cast<RenderLamp *>(go->lampren);
      if (lamp_passes_filters(lar, shi)) {
        shade_one_lamp(lar, shi, shr, P);
      }
    }
    // Shadow-only lamps subtract, so the sums can be negative. Clamping must wait for the last
    // lamp, since a later one may make up the difference.
    for (int k = 0; k < 3; k++) {
      shr->specular[k] = std::max(shr->specular[k], 0.0f);
      shr->shadow[k] = std::max(shr->shadow[k], 0.0f);
    }
    float scattered[3];
    if ((ma->sss_flag & sss_enabled) && sss_shading_sample(shi, shi->co, scattered)) {
      // shr->color was multiplied by alpha, and this undoes it, leaving near-zero alpha alone to
      // avoid dividing by it.
      const float a = shr->color[3] > 1.1920929e-7f ? 1.0f / shr->color[3] : 1.0f;
      const float t = ma->sss_texfac;
      float c[3];
      for (int k = 0; k < 3; k++) {
        if (t == 0.0f) {
          c[k] = shr->color[k] * a;
        }
        else if (t == 1.0f) {
          c[k] = a;
        }
        else {
          c[k] = std::pow(shr->color[k] * a, 1.0f - t);
        }
        shr->diffuse[k] = scattered[k] * c[k];
      }
      if (K & RE_PASS_SHADOW) {
        QVI_v3_copy(shr->shadow, shr->diffuse);
      }
    }
    QVI_v3_copy(shr->combined, (K & RE_PASS_SHADOW) ? shr->shadow : shr->diffuse);
    // The shadow pass becomes the ratio of shadowed to unshadowed light, so 0.3 over 0.6 gives
    // 0.5. This must follow the copy into combined, which needs the actual light.
    if (P & RE_PASS_SHADOW) {
      for (int k = 0; k < 3; k++) {
        if (shr->diffuse[k] != 0.0f) {
          shr->shadow[k] /= shr->diffuse[k];
        }
      }
    }
    // Exposure acts on diffuse and specular separately, before ambient light, reflection and
    // emission are mixed in, so it does not touch those.
    if ((w.exp != 0.0f || w.range != 1.0f) && r.sss_points == nullptr) {
      shade_exposure_correct(shr->combined);
      shade_exposure_correct(shr->specular);
    }
  }
  if (P & RE_PASS_COMBINED) {
    if (ma->fresnel_tra != 0.0f) {
      shi->alpha *= fresnel_factor(shi->view, shi->normal, ma->fresnel_tra_i, ma->fresnel_tra);
    }
    // Highlights make a transparent surface more opaque: alpha 0.2 with t 0.5 becomes 0.6. Capping
    // t at 1 keeps the mix from overshooting.
    if ((shi->mode & ma_transp) && shi->spectra != 0.0f) {
      float t = std::max({shr->specular[0], shr->specular[1], shr->specular[2]}) * shi->spectra;
      t = std::min(t, 1.0f);
      shi->alpha = (1.0f - t) * shi->alpha + t;
    }
  }
  shr->alpha = shi->alpha;
  // Occlusion, ambient, the diffuse ramp and object colour apply to materials without scattering
  // and to the pass that gathers light for it. The final pass of a scattering material skips them,
  // so they are not applied twice.
  const bool no_sss = !(ma->sss_flag & sss_enabled) || pending;
  if (no_sss) {
    if ((w.mode & wo_ao) && (K & RE_PASS_AO)) {
      shade_ao_apply(shi, shr);
    }
    if ((w.mode & wo_env) && (K & RE_PASS_ENVIRONMENT)) {
      shade_env_apply(shi, shr);
    }
    if ((w.mode & wo_indirect) && (K & RE_PASS_INDIRECT)) {
      shade_indirect_apply(shi, shr);
    }
    shr->combined[0] += shi->ambr;
    shr->combined[1] += shi->ambg;
    shr->combined[2] += shi->ambb;
    if (ma->mode & ma_ramp_col) {
      ramp_diffuse_result(shi, shr->combined);
    }
  }
  if (ma->mode & ma_ramp_spec) {
    ramp_spec_result(shi, shr->specular);
  }
  // env_color[0] is the coverage and the other three the colour. With mirror 0.5, coverage 1,
  // colour 0.8 and combined 0.4, the result is 0.6, and the reflect pass gets the difference of
  // 0.2. Emission and specular are added later, so reflection does not cover them.
  if (shi->env_color[0] != 0.0f) {
    const float M[3] = {shi->mirr, shi->mirg, shi->mirb};
    float res[3];
    for (int k = 0; k < 3; k++) {
      res[k] = M[k] * shi->env_color[k + 1] + (1.0f - M[k] * shi->env_color[0]) * shr->combined[k];
    }
    if (P & RE_PASS_REFLECT) {
      QVI_v3_sub(shr->reflect, res, shr->combined);
    }
    if (K & RE_PASS_REFLECT) {
      QVI_v3_copy(shr->combined, res);
    }
  }
  if (K & RE_PASS_EMIT) {
    QVI_v3_add(shr->combined, shr->combined, shr->emit);
  }
  if (K & RE_PASS_SPEC) {
    QVI_v3_add(shr->combined, shr->combined, shr->specular);
  }
  if ((ma->shade_flag & ma_object_color) && shi->object && shi->object->object && no_sss) {
    const float *o = shi->object->object->col;
    shr->combined[0] *= o[0];
    shr->combined[1] *= o[1];
    shr->combined[2] *= o[2];
    shr->alpha *= std::clamp(o[3], 0.0f, 1.0f);
  }
  shr->combined[3] = shr->alpha;
}

// Adds the back side, tracing and volumes to the front's lamp shading. shade_material_values_load
// must have run, as shade_sample does.
void shade_material_loop(ShadingPoint *shi, ShadingOutput *shr)
{
  const RenderSession &r = *render_active;
  shade_lamp_loop(shi, shr);
  if (shi->translucency != 0.0f) {
    const float t = shi->translucency;
    ShadingOutput back;
    // The front pass changed colour and alpha in shi, so they are loaded afresh. The normal starts
    // from original_normal because textures may have bent the current one.
    shade_material_values_load(shi);
    QVI_v3_negate(shi->normal, shi->original_normal);
    QVI_v3_negate(shi->face_normal, shi->face_normal);
    // The raised depth makes the lamp loop recompute shadows and occlusion for the flipped side,
    // and keeps its shadows out of the cache.
    shi->depth++;
    shade_lamp_loop(shi, &back);
    shi->depth--;
    // Only three channels are added, so alpha stays that of the front.
    for (int k = 0; k < 3; k++) {
      shr->combined[k] += t * back.combined[k];
      if (shi->pass_flag & RE_PASS_SPEC) {
        shr->specular[k] += t * back.specular[k];
      }
      if (shi->pass_flag & RE_PASS_DIFFUSE) {
        shr->diffuse[k] += t * back.diffuse[k];
      }
      if (shi->pass_flag & RE_PASS_SHADOW) {
        shr->shadow[k] += t * back.shadow[k];
      }
    }
    QVI_v3_negate(shi->normal, shi->normal);
    QVI_v3_negate(shi->face_normal, shi->face_normal);
  }
  const Material *ma = shi->material;
  const bool raytrace = r.settings.mode & R_RAYTRACE;
  const bool ray_transp = (ma->mode & ma_transp) && (ma->mode & ma_raytransp);
  // Tracing starts only from primary points. It is skipped when there is neither a mirror nor any
  // remaining transparency, to save the rays.
  if (shi->depth == 0) {
    if (raytrace && (shi->ray_mirror != 0.0f || (ray_transp && shr->alpha != 1.0f))) {
      ray_trace_shade(shi, shr);
    }
    if (ray_transp && (shi->layer_flag & re_layer_sky) &&
        r.settings.alphamode == re_alphamode_sky) {
      shr->alpha = 1.0f;
    }
  }
  // Runs last so that a volume around the camera acts on the finished colour, reflections
  // included.
  if (raytrace && r.camera_volumes.first) {
    RE_volume_shade_inside(shi, shr);
  }
}

// Entry point for one sample. Whatever route does the shading, mist, the final alpha and the depth
// are worked out here afterwards, so they follow the same rules for nodes, volumes and materials.
void shade_sample(ShadingPoint *shi, ShadingOutput *shr)
{
  const RenderSession &r = *render_active;
  const Material *ma = shi->material;
  if (ma->nodetree && ma->use_nodes) {
    if (RE_node_hooks.shader_tree_shade) {
      RE_node_hooks.shader_tree_shade(shi, shr);
    } else {
      // With no node hook registered the sample comes out empty rather than holding old memory.
      std::memset(shr, 0, sizeof(*shr));
    }
  }
  else {
    shade_material_values_load(shi);
    if (ma->material_type == MA_TYPE_VOLUME) {
      if ((r.settings.mode & R_RAYTRACE)) {
        RE_volume_shade_outside(shi, shr);
      }
    }
    else {
      shade_material_loop(shi, shr);
    }
  }
  if (shi->pass_flag & (RE_PASS_NORMAL | RE_PASS_VECTOR)) {
    QVI_v4_copy(shr->speed, shi->speed);
    QVI_v3_copy(shr->normal, shi->normal);
  }
  const bool world_mist = (r.world.mode & wo_mist) && !(ma->mode & ma_no_mist);
  if ((shi->pass_flag & RE_PASS_MIST) || world_mist) {
    // Orthographic views measure mist along the view axis, perspective ones by the true distance
    // from the camera at the origin.
    const float d = (r.settings.mode & R_ORTHO) ? -shi->co[2] : QVI_v3_length(shi->co);
    shr->mist = mist_factor(d, shi->co);
  }
  else {
    shr->mist = 0.0f;
  }
  // Mist reduces coverage, and the colour is then multiplied by it: alpha 0.5 with m 0.8 gives
  // 0.4, and a red of 0.6 becomes 0.24. A volume's colour is left as its shader wrote it. When
  // only the pass asked for mist, m stays 1 and the picture is unchanged.
  const float m = world_mist ? shr->mist : 1.0f;
  if (shr->alpha == 1.0f && m == 1.0f) {
    shr->combined[3] = 1.0f;
  }
  else {
    const float f = m * shr->alpha;
    shr->combined[3] = f;
    if (ma->material_type != MA_TYPE_VOLUME) {
      shr->combined[0] *= f;
      shr->combined[1] *= f;
      shr->combined[2] *= f;
    }
  }
  // View space looks down negative z, so the sign is turned to give a positive depth in front of
  // the camera.
  shr->z = -shi->co[2];
}

