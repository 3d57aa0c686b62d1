/* The texture slots of volume materials, lamps, the world and halos: each walk picks its own
 * coordinates and targets and mixes through the slot blend operations. */
#include "texture_owner_slots.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "RE_texture.h"
#include "image_texture_intern.h"
#include "material_shade.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "sky_pixel.h"

#include "QVI_math_color.h"
#include "QVI_math_matrix.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_evaluators.h"
#include "texture_types.h"
#include "world_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

const int re_color_management = 0x1;
const short mtex_from_dupli = 0x20, mtex_from_original = 0x40;
// The mapto bits are reused per owner: 0x80 is density for a volume, the stencil choice for a lamp
// and alpha for a halo, so these constants are not interchangeable.
const short map_emission_colour = 0x1, map_reflection_colour = 0x4, map_transmission_colour = 0x8;
const short map_scattering = 0x10, map_reflection = 0x20, map_emission = 0x40, map_density = 0x80;
const short map_lamp_colour = 0x1, map_lamp_shadow = 0x2, map_lamp_stencil = 0x80;
// These describe what the caller of the lamp walk wants and are a separate set from mapto; a slot
// takes part when both sides agree.
const int effect_colour = 0x100, effect_shadow = 0x10000;
const short map_blend = 0x1, map_horizon = 0x2, map_zenith_up = 0x4, map_zenith_down = 0x8;
const short map_halo_alpha = 0x80;
const short texco_osa = 0x200;
const short lamp_spot = 2;
const int mix_blend = 0, mix_multiply = 1, mix_subtract = 3;

bool textures_off()
{
  return (render_active->settings.scemode & R_NO_TEX) != 0;
}

float intensity_of(const float rgb[3])
{
  return RE_TEX_INTENSITY_R * rgb[0] + RE_TEX_INTENSITY_G * rgb[1] + RE_TEX_INTENSITY_B * rgb[2];
}

/* The slot's coordinate from a position: size·(ofs + position[proj − 1]), or size·ofs. */
void slot_coordinate(const MTex *mtex, const float *position, float out[3])
{
  const char proj[3] = {mtex->projx, mtex->projy, mtex->projz};
  for (int i = 0; i < 3; i++) {
    // A projection code outside 1 to 3, or a null position, makes the axis constant at size * ofs.
    const int p = proj[i];
    out[i] = (position && p >= 1 && p <= 3) ? mtex->size[i] * (mtex->ofs[i] + position[p - 1]) :
                                              mtex->size[i] * mtex->ofs[i];
  }
}

/* Slot evaluation after the coordinate: image mapping, evaluation, rgb_to_intensity, negate and
 * (when linearise) the sRGB conversion of byte images. negate_always: the volume walk's rule. */
int slot_evaluate(const MTex *mtex, float co[3], float dx[3], float dy[3], int osa, short thread,
                  bool negate_always, bool linearise, TextureSampleResult *res)
{
  Tex *tex = mtex->tex;
  if (tex->type == TEX_IMAGE) {
    // No shading point is passed, so a cube projection picks its plane from the coordinate itself.
    // co and any derivatives are overwritten.
    texture_2d_mapping(mtex, nullptr, co, dx, dy);
  }
  // These owners take no bump normal, and the null pointer tells the evaluators not to deliver
  // one.
  res->normal = nullptr;
  int rgb = texture_evaluate(tex, co, dx, dy, osa, res, thread, mtex->which_output) &
            TEX_SAMPLE_COLOUR;
  // Clearing rgb makes the callers treat the texture as intensity only, so they go on to use the
  // slot's own colour.
  if ((mtex->texflag & MTEX_RGBTOINT) && rgb) {
    rgb = 0;
    res->intensity = RE_TEX_INTENSITY_R * res->red + RE_TEX_INTENSITY_G * res->green +
                     RE_TEX_INTENSITY_B * res->blue;
  }
  if (mtex->texflag & MTEX_NEGATIVE) {
    if (rgb) {
      res->red = 1.0f - res->red;
      res->green = 1.0f - res->green;
      res->blue = 1.0f - res->blue;
    }
    // With a colour, the intensity is normally left alone; the volume walk inverts both.
    if (negate_always || !rgb) {
      res->intensity = 1.0f - res->intensity;
    }
  }
  // Conversion follows negation, so byte images are inverted in their stored sRGB values. An
  // inverted 0.2 is converted as 0.8.
  if (linearise && rgb && (render_active->settings.color_mgt_flag & re_color_management) &&
      tex->type == TEX_IMAGE && image_texture_has_byte_buffer(tex)) {
    float c[3] = {res->red, res->green, res->blue};
    QVI_color_srgb_to_linear_v3(c, c);
    res->red = c[0];
    res->green = c[1];
    res->blue = c[2];
  }
  return rgb;
}

/* The stencil of the lamp and world walks: a stencil slot takes the new running value, every
 * other slot is masked by it. */
void stencil_apply(const MTex *mtex, int rgb, TextureSampleResult *res, float *stencil)
{
  // The masked value is the one the caller will mix with: alpha with a colour, intensity without.
  // After a stencil slot of 0.5, an ordinary slot of 0.8 becomes 0.4 and the stencil stays 0.5.
  float &v = rgb ? res->alpha : res->intensity;
  if (mtex->texflag & MTEX_STENCIL) {
    v *= *stencil;
    *stencil = v;
  }
  else {
    v *= *stencil;
  }
}

/* The texture's colour when it gave one, else the slot's; returns the texture's alpha with a
 * colour (tin_with_colour), else the intensity. */
float texture_or_slot_colour(const MTex *mtex, int rgb, const TextureSampleResult &res,
                             float tin_with_colour, float tcol[3])
{
  if (rgb) {
    tcol[0] = res.red;
    tcol[1] = res.green;
    tcol[2] = res.blue;
    return tin_with_colour;
  }
  tcol[0] = mtex->r;
  tcol[1] = mtex->g;
  tcol[2] = mtex->b;
  return res.intensity;
}

void transform_point(const float m[4][4], float v[3])
{
  QVI_m4_transform_point(m, v);
}

} // namespace

// Mixes the material's slots into col or value for the quantities named in requested. Both are
// updated in place slot by slot, so slot order matters and the caller must set their starting
// values.
void volume_textures_apply(ShadingPoint *shi, const float position[3], int requested,
                           float col[3], float *value)
{
  const Material *ma = shi->material;
  if (ma == nullptr || textures_off()) {
    return;
  }
  float stencil = 1.0f;
  for (int a = 0; a < MAX_MTEX; a++) {
    const MTex *mtex = ma->mtex[a];
    // Slots switched off in septex and those with nothing requested are skipped before evaluation,
    // so they cannot change the stencil either. Image textures are left out, as a point inside a
    // volume has no 2-D mapping here.
    if ((ma->septex & (1 << a)) || mtex == nullptr || mtex->tex == nullptr ||
        !(mtex->mapto & requested) || mtex->tex->type == TEX_IMAGE) {
      continue;
    }
    float local[3] = {position[0], position[1], position[2]};
    const float *co = local;
    switch (mtex->texco) {
      case TEXCO_OBJECT:
        if (Object *ob = mtex->object) {
          // The instance's matrix has to come first, taking the point back to the original before
          // the object's inverse matrix is applied.
          if ((mtex->texflag & mtex_from_original) && shi->instance &&
              shi->instance->dupli_texture_matrix) {
            transform_point(shi->instance->dupli_texture_matrix, local);
          }
          transform_point(ob->imat, local);
        }
        break;
      case TEXCO_ORCO:
        // The instance's stored coordinate is used as it is; otherwise the position in object
        // space serves in place of undeformed coordinates.
        if (mtex->texflag & mtex_from_dupli) {
          co = shi->dupli_orco;
        }
        else if (shi->object && shi->object->object) {
          transform_point(shi->object->object->imat, local);
        }
        break;
      case TEXCO_GLOB:
        transform_point(render_active->view_inv, local);
        break;
      default:
        continue;
    }
    float texco[3];
    slot_coordinate(mtex, co, texco);
    TextureSampleResult res = {};
    // There are no derivatives inside a volume, so filtering is off. Linearising can be off too,
    // since image textures were skipped above.
    const int rgb = slot_evaluate(mtex, texco, nullptr, nullptr, 0, 0, true, false, &res);
    // Unlike stencil_apply, ordinary slots are not masked in their value here; the stencil scales
    // their influence in the mixes below.
    if (mtex->texflag & MTEX_STENCIL) {
      float &v = rgb ? res.alpha : res.intensity;
      v *= stencil;
      stencil = v;
    }
    const int colour_bits = map_emission_colour | map_reflection_colour | map_transmission_colour;
    if ((requested & colour_bits) && (mtex->mapto & colour_bits)) {
      float tcol[3];
      res.intensity = texture_or_slot_colour(mtex, rgb, res,
                                             res.uses_alpha ? res.alpha : res.intensity, tcol);
      const struct {
        short bit;
        float fac;
      } targets[] = {{map_emission_colour, mtex->colemitfac},
                     {map_reflection_colour, mtex->colreflfac},
                     {map_transmission_colour, mtex->coltransfac}};
      // The results accumulate: with two colour bits both requested and mapped, the second mix
      // starts from the outcome of the first.
      for (const auto &t : targets) {
        if ((mtex->mapto & t.bit) && (requested & t.bit)) {
          texture_mix_rgb(col, tcol, col, res.intensity, t.fac * stencil, mtex->blendtype);
        }
      }
    }
    // The single-value targets start at bit 0x10, hence the mask of the low four bits and the
    // comparison with 16.
    if ((requested & ~0xF) && mtex->mapto >= 16) {
      if (rgb) {
        const float c[3] = {res.red, res.green, res.blue};
        // The colour branch may have overwritten the intensity, so it is derived again from the
        // sample's alpha or brightness.
        res.intensity = res.uses_alpha ? res.alpha : intensity_of(c);
      }
      const struct {
        short bit;
        float fac;
        // Emission may exceed 1, while density, scattering and reflection are limited to 0..1.
        bool clamp_top;
      } targets[] = {{map_emission, mtex->emitfac, false},
                     {map_density, mtex->densfac, true},
                     {map_scattering, mtex->scatterfac, true},
                     {map_reflection, mtex->reflfac, true}};
      for (const auto &t : targets) {
        if ((mtex->mapto & t.bit) && (requested & t.bit)) {
          // The slot's def_var is the value mixed in and the texture acts as the factor: blending
          // def_var 1 into 0.2 at intensity 0.5 and influence 1 gives 0.5 + 0.1 = 0.6.
          float v = texture_mix_value(mtex->def_var, *value, res.intensity, t.fac * stencil,
                                      mtex->blendtype);
          v = std::max(v, 0.0f);
          *value = t.clamp_top ? std::min(v, 1.0f) : v;
        }
      }
    }
  }
}

// Mixes the lamp's slots into col for the wanted effect and returns whether the last evaluated
// slot gave a colour, or 0 when no slot was evaluated. lv matters only to slots with view
// coordinates.
int lamp_textures_apply(RenderLamp *lar, const float lv[3], ShadingPoint *shi, float col[3],
                        int effect)
{
  if (textures_off()) {
    return 0;
  }
  const bool osa = shi->use_derivatives != 0;
  float stencil = 1.0f;
  int rgb = 0;
  float co[3] = {0.0f, 0.0f, 0.0f}, dxt_src[3] = {}, dyt_src[3] = {};
  const float *coord = nullptr, *dx = nullptr, *dy = nullptr;
  float local[3], ldx[3], ldy[3];
  for (int a = 0; a < MAX_MTEX; a++) {
    const MTex *mtex = lar->mtex[a];
    if (mtex == nullptr || mtex->tex == nullptr) {
      continue;
    }
    switch (mtex->texco) {
      case TEXCO_OBJECT:
        std::memcpy(local, shi->co, sizeof(local));
        std::memcpy(ldx, shi->dco_dx, sizeof(ldx));
        std::memcpy(ldy, shi->dco_dy, sizeof(ldy));
        if (Object *ob = mtex->object) {
          transform_point(ob->imat, local);
          // Derivatives are directions, so they take the matrix without its translation; the point
          // above needs the full transform.
          if (osa) {
            QVI_m4_transform_direction(ob->imat, ldx);
            QVI_m4_transform_direction(ob->imat, ldy);
          }
        }
        coord = local;
        dx = ldx;
        dy = ldy;
        break;
      case TEXCO_GLOB:
        // This writes the shading point's global coordinate, so the caller sees global_co changed
        // afterwards.
        std::memcpy(shi->global_co, shi->co, sizeof(shi->global_co));
        transform_point(render_active->view_inv, shi->global_co);
        coord = shi->global_co;
        dx = shi->dco_dx;
        dy = shi->dco_dy;
        break;
      case TEXCO_VIEW: {
        // The lamp vector is turned into the lamp's own axes, so the texture moves with the lamp.
        // For a spot, only x and y are scaled, leaving the depth axis alone.
        QVI_m3_transform_v3_to(local, lar->view_to_lamp, lv);
        if (lar->type == lamp_spot) {
          local[0] *= lar->spot_tex_factor;
          local[1] *= lar->spot_tex_factor;
        }
        coord = local;
        if (osa) {
          QVI_m3_transform_v3_to(ldx, lar->view_to_lamp, shi->dlamp_dx);
          QVI_m3_transform_v3_to(ldy, lar->view_to_lamp, shi->dlamp_dy);
          for (int i = 0; i < 3; i++) {
            ldx[i] *= lar->spot_tex_factor;
            ldy[i] *= lar->spot_tex_factor;
          }
          dx = ldx;
          dy = ldy;
        }
        break;
      }
      default:
        break;
    }
    slot_coordinate(mtex, coord, co);
    const char proj[3] = {mtex->projx, mtex->projy, mtex->projz};
    for (int i = 0; i < 3; i++) {
      const int p = proj[i];
      // Without oversampling dx and dy may be null or left from an earlier slot, so osa keeps them
      // from being read. The slot's size scales a derivative, but its offset is constant and drops
      // out.
      const bool ok = osa && p >= 1 && p <= 3;
      dxt_src[i] = ok && dx ? mtex->size[i] * dx[p - 1] : 0.0f;
      dyt_src[i] = ok && dy ? mtex->size[i] * dy[p - 1] : 0.0f;
    }
    TextureSampleResult res = {};
    rgb = slot_evaluate(mtex, co, dxt_src, dyt_src, shi->use_derivatives, shi->thread, false,
                        true, &res);
    stencil_apply(mtex, rgb, &res, &stencil);
    if (((mtex->mapto & map_lamp_colour) && (effect & effect_colour)) ||
        ((mtex->mapto & map_lamp_shadow) && (effect & effect_shadow))) {
      float tcol[3];
      // When the slot maps to the stencil bit, a coloured texture is mixed by the running stencil
      // instead of its alpha; a texture without colour uses its masked intensity in both cases.
      const float tin = texture_or_slot_colour(
          mtex, rgb, res, (mtex->mapto & map_lamp_stencil) ? stencil : res.alpha, tcol);
      // The colour is brought to the lamp's energy before mixing, so a white texel at energy 2
      // enters as 2.
      for (float &c : tcol) {
        c *= lar->energy;
      }
      texture_mix_rgb(col, tcol, col, tin, mtex->colfac, mtex->blendtype);
    }
  }
  return rgb;
}

void lamp_textures_apply_at_point(RenderLamp *lar, ShadingPoint *shi, float col[3], int shadow)
{
  float lv[3];
  float dist;
  // Called only for the lamp vector; the distance and the returned visibility are not used.
  lamp_visibility(lar, shi->co, lv, &dist);
  lamp_textures_apply(lar, lv, shi, col, shadow ? effect_shadow : effect_colour);
}

// Mixes the world's slots into the horizon and zenith colours and the blend value, all updated in
// place. position and derivatives may be null; the view direction is then the coordinate, and the
// footprint is zero.
void world_textures_apply(const float *position, const float view[3], const float *derivatives,
                          float hor[3], float zen[3], float *blend, int sky_flag, int thread)
{
  if (textures_off()) {
    return;
  }
  const World &wrld = render_active->world;
  float stencil = 1.0f;
  const int osa = (render_active->settings.mode & R_OSA) ? 1 : 0;
  for (int a = 0; a < MAX_MTEX; a++) {
    const MTex *mtex = wrld.mtex[a];
    if (mtex == nullptr || mtex->tex == nullptr) {
      continue;
    }
    float dx[3] = {}, dy[3] = {};
    if (derivatives) {
      // There is one derivative per screen axis, and it is applied equally to the three components
      // of the direction.
      dx[0] = dx[1] = dx[2] = derivatives[0];
      dy[0] = dy[1] = dy[2] = derivatives[1];
    }
    float v[3] = {view[0], view[1], view[2]};
    switch (mtex->texco) {
      case TEXCO_GLOB:
        if (position) {
          std::memcpy(v, position, sizeof(v));
          transform_point(render_active->view_inv, v);
        }
        break;
      case TEXCO_OBJECT:
        if (mtex->object) {
          transform_point(mtex->object->imat, v);
        }
        break;
      case TEXCO_ANGMAP: {
        // The distance from the image centre becomes acos(z) / pi, so straight ahead is the centre
        // and straight behind the rim: view (1, 0, 0) has factor 0.5 and lands at (0.5, 0). On the
        // z axis r is 0, and the centre is used to avoid the division.
        const float r = std::sqrt(view[0] * view[0] + view[1] * view[1]);
        if (r > 0.0f) {
          const float f = std::acos(std::clamp(view[2], -1.0f, 1.0f)) *
                          float(0.3183098861837907) / r;
          v[0] = view[0] * f;
          v[1] = view[1] * f;
        }
        else {
          v[0] = v[1] = 0.0f;
        }
        v[2] = 0.0f;
        break;
      }
      case TEXCO_H_SPHEREMAP:
      case TEXCO_H_TUBEMAP: {
        // Half sphere and half tube maps cover only the upper sky, so below the horizon the slot
        // is skipped entirely and leaves the stencil as it was.
        if (!(sky_flag & RE_SKY_FLAG_UP)) {
          continue;
        }
        float s, t;
        MTex mapping = {};
        mapping.mapping = mtex->texco == TEXCO_H_SPHEREMAP ? MTEX_MAP_SPHERE : MTEX_MAP_TUBE;
        // The projections take z as their polar axis and the sky has y up, so the two are swapped.
        float p[3] = {view[0], view[2], view[1]};
        texture_2d_mapping(&mapping, nullptr, p, nullptr, nullptr);
        s = 1.0f - p[0];
        // Only the upper half of v is in use, so 0.5..1 is stretched to 0..1. The result then goes
        // back to -1..1, the range image mapping expects: v = 0.75 gives t = 0.5 and a coordinate
        // of 0.
        t = 2.0f * p[1] - 1.0f;
        v[0] = 2.0f * s - 1.0f;
        v[1] = 2.0f * t - 1.0f;
        v[2] = 0.0f;
        break;
      }
      default:
        break;
    }
    float co[3];
    slot_coordinate(mtex, v, co);
    TextureSampleResult res = {};
    const int rgb = slot_evaluate(mtex, co, dx, dy, osa, short(thread), false, true, &res);
    stencil_apply(mtex, rgb, &res, &stencil);
    if (mtex->mapto & (map_horizon | map_zenith_up | map_zenith_down)) {
      float tcol[3];
      const float tin = texture_or_slot_colour(mtex, rgb, res, res.alpha, tcol);
      if (mtex->mapto & map_horizon) {
        texture_mix_rgb(hor, tcol, hor, tin, mtex->colfac, mtex->blendtype);
      }
      if (mtex->mapto & (map_zenith_up | map_zenith_down)) {
        // Without the real sky type there is a single zenith, and either bit reaches it. With it,
        // the up flag decides which of the two bits applies to this direction.
        bool ok = !(wrld.skytype & WO_SKYREAL);
        if (!ok) {
          ok = (sky_flag & RE_SKY_FLAG_UP) ? (mtex->mapto & map_zenith_up) != 0 :
                                                 (mtex->mapto & map_zenith_down) != 0;
        }
        if (ok) {
          texture_mix_rgb(zen, tcol, zen, tin, mtex->colfac, mtex->blendtype);
        }
      }
    }
    if (mtex->mapto & map_blend) {
      // A colour has no single strength, so its brightness becomes the factor for the blend value.
      if (rgb) {
        const float c[3] = {res.red, res.green, res.blue};
        res.intensity = intensity_of(c);
      }
      *blend = texture_mix_value(mtex->def_var, *blend, res.intensity, mtex->blendfac,
                                 mtex->blendtype);
    }
  }
}

// Applies only the material's first slot. The colour is rebuilt from the halo's own r, g and b
// rather than mixed into col, whereas col[3] is multiplied and has to be set beforehand.
void halo_textures_apply(const RenderHalo *har, float x, float y, float col[4])
{
  const Material *ma = har->mat;
  if (ma == nullptr || textures_off() || ma->mtex[0] == nullptr || ma->mtex[0]->tex == nullptr) {
    return;
  }
  const MTex *mtex = ma->mtex[0];
  // Dividing by the radius puts the halo's edge at 1, so the texture scales with the halo.
  const float pos[3] = {x / har->radius, y / har->radius, 0.0f};
  float co[3];
  slot_coordinate(mtex, pos, co);
  float dx[3] = {0.0f, 0.0f, 0.0f};
  int osa = 0;
  if (ma->texco & texco_osa) {
    osa = 1;
    // One pixel step changes x / radius by 1 / radius, and the slot's size multiplies that: size 2
    // on a radius of 50 gives 0.04.
    dx[0] = mtex->projx ? mtex->size[0] / har->radius : 0.0f;
    dx[1] = mtex->projy ? mtex->size[1] / har->radius : 0.0f;
  }
  float dy[3] = {dx[0], dx[1], dx[2]};
  TextureSampleResult res = {};
  const int rgb = slot_evaluate(mtex, co, dx, dy, osa, 0, false, true, &res);
  if (mtex->mapto & MAP_COL) {
    float tcol[3];
    // When the texture also drives alpha, a colour is mixed at full strength here, because the
    // alpha is applied to col[3] below and would otherwise count twice.
    const float tin = texture_or_slot_colour(
        mtex, rgb, res, (mtex->mapto & map_halo_alpha) ? 1.0f : res.alpha, tcol);
    float f = tin * mtex->colfac;
    float m = 1.0f - f;
    if (mtex->blendtype == mix_multiply) {
      // Multiply fades by the slot's influence alone, as texture_mix_rgb does, so a texture
      // strength of 0 at full influence gives black.
      m = 1.0f - mtex->colfac;
    }
    else if (mtex->blendtype == mix_subtract) {
      // Negating the factor lets subtraction share the additive formula of the last branch.
      f = -f;
    }
    const float halo[3] = {har->r, har->g, har->b};
    for (int c = 0; c < 3; c++) {
      if (mtex->blendtype == mix_blend) {
        col[c] = m * halo[c] + f * tcol[c];
      }
      else if (mtex->blendtype == mix_multiply) {
        col[c] = (f * tcol[c] + m) * halo[c];
      }
      else {
        // Adding or subtracting can leave the 0..1 range, so only this branch clamps: halo 0.3
        // minus 0.5 gives 0.
        col[c] = std::clamp(halo[c] + f * tcol[c], 0.0f, 1.0f);
      }
    }
  }
  if (mtex->mapto & map_halo_alpha) {
    float tin;
    if (rgb) {
      const float c[3] = {res.red, res.green, res.blue};
      tin = res.uses_alpha ? res.alpha : intensity_of(c);
    }
    else {
      tin = res.intensity;
    }
    col[3] *= tin;
  }
}
