/*
 * Applies a material's texture slots, in slot order, to one shading point. For each slot a
 * coordinate is chosen from the point, mapped to texture space, sampled, and the result blended
 * into colours, normal, displacement and scalar channels. State runs from slot to slot: the
 * stencil, the bump strength and the warp offset, besides the shading point itself, so reordering
 * slots changes the result. A bump also rewrites the normal-based coordinates that later slots
 * read. A separate path multiplies a face's own image into the vertex colour, using one texture
 * record per thread.
 */
#include "texture_slots.h"

#include "RE_texture.h"
#include "material_shade.h"
#include "shading_point.h"

#include "QKE_texture.h"
#include "QVI_math_color.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_threads.h"
#include "image_types.h"
#include "material_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace
{

/* RenderData.scemode: textures are switched off. */
const int re_scemode_no_textures = 0x2000;
const short mtex_from_dupli = 0x20, mtex_from_original = 0x40;
// With this bit in the material's mode, a classic bump bends shi->tangent along with the normal.
const int ma_tangent_v = 0x4000000;

// co, dx and dy point either into the shading point or into this record's own arrays. Don't copy a
// filled record: the copy's pointers would still refer to the arrays of the original.
struct SlotCoordinate {
  const float *co;
  const float *dx, *dy;
  float local[3], ldx[3], ldy[3];
};

// Stands in for the derivatives of coordinates that have none, so the pointers in SlotCoordinate
// can be read without a null test.
const float zero3[3] = {0.0f, 0.0f, 0.0f};

/* The coordinate and derivatives a slot reads; false for a coordinate the slot cannot use. */
bool slot_coordinate(ShadingPoint *shi, const MTex *mtex, SlotCoordinate &c)
{
  // Default derivatives for the cases that don't set their own.
  c.dx = shi->dco_dx;
  c.dy = shi->dco_dy;
  switch (mtex->texco) {
    case TEXCO_ORCO:
      // Instancer coordinates are constant over the instance, hence the zero derivatives.
      if (mtex->texflag & mtex_from_dupli) {
        c.co = shi->dupli_orco;
        c.dx = c.dy = zero3;
      }
      else {
        c.co = shi->orco;
        c.dx = shi->dorco_dx;
        c.dy = shi->dorco_dy;
      }
      return true;
    case TEXCO_REFL:
      c.co = shi->reflect;
      c.dx = shi->dreflect_dx;
      c.dy = shi->dreflect_dy;
      return true;
    case TEXCO_NORM:
      c.co = shi->normal_co;
      c.dx = shi->dnormal_dx;
      c.dy = shi->dnormal_dy;
      return true;
    case TEXCO_GLOB:
      c.co = shi->global_co;
      c.dx = shi->dglobal_dx;
      c.dy = shi->dglobal_dy;
      return true;
    case TEXCO_UV: {
      if (mtex->texflag & mtex_from_dupli) {
        c.co = shi->dupli_uv;
        c.dx = c.dy = zero3;
        return true;
      }
      // A named layer wins over the active one. A name that matches no layer leaves the active
      // layer in place without any error.
      int layer = shi->active_uv;
      if (mtex->uvname[0]) {
        for (int i = 0; i < shi->uv_count; i++) {
          if (shi->uv_layers[i].name && std::strncmp(shi->uv_layers[i].name, mtex->uvname,
                                                     sizeof(mtex->uvname)) == 0) {
            layer = i;
            break;
          }
        }
      }
      // A layer outside the array, or beyond the layers in use, falls back to 0. With uv_count 2
      // and an active layer of 5, layer 0 is read; with uv_count 0 the second test is skipped.
      if (layer < 0 || layer >= RE_SHADE_MAX_LAYERS || (shi->uv_count && layer >= shi->uv_count)) {
        layer = 0;
      }
      c.co = shi->uv_layers[layer].uv;
      c.dx = shi->uv_layers[layer].duv_dx;
      c.dy = shi->uv_layers[layer].duv_dy;
      return true;
    }
    case TEXCO_OBJECT: {
      // Works on copies because the matrices transform in place and shi->co must stay as it is for
      // later slots. Without an object the copies are used untransformed.
      QVI_v3_copy(c.local, shi->co);
      QVI_v3_copy(c.ldx, shi->dco_dx);
      QVI_v3_copy(c.ldy, shi->dco_dy);
      if (Object *ob = mtex->object) {
        // The instancer's matrix has to be applied before the object's inverse matrix, since imat
        // works on its result.
        if ((mtex->texflag & mtex_from_original) && shi->instance &&
            shi->instance->dupli_texture_matrix) {
          QVI_m4_transform_point(shi->instance->dupli_texture_matrix, c.local);
        }
        QVI_m4_transform_point(ob->imat, c.local);
        // Derivatives are differences, so they take the direction transform, which leaves out the
        // translation.
        if (shi->use_derivatives) {
          QVI_m4_transform_direction(ob->imat, c.ldx);
          QVI_m4_transform_direction(ob->imat, c.ldy);
        }
      }
      c.co = c.local;
      c.dx = c.ldx;
      c.dy = c.ldy;
      return true;
    }
    case TEXCO_STICKY:
      c.co = shi->sticky_co;
      c.dx = shi->dsticky_dx;
      c.dy = shi->dsticky_dy;
      return true;
    case TEXCO_WINDOW:
      c.co = shi->window_co;
      c.dx = shi->dwindow_dx;
      c.dy = shi->dwindow_dy;
      return true;
    case TEXCO_TANGENT:
      c.co = shi->tangent;
      c.dx = shi->dnormal_dx;
      c.dy = shi->dnormal_dy;
      return true;
    case TEXCO_STRAND:
      // A strand has a single coordinate. The other components must be cleared because local, ldx
      // and ldy start uninitialised.
      c.local[0] = shi->strand_co;
      c.ldx[0] = shi->dstrand_dx;
      c.ldy[0] = shi->dstrand_dy;
      c.local[1] = c.local[2] = c.ldx[1] = c.ldx[2] = c.ldy[1] = c.ldy[2] = 0.0f;
      c.co = c.local;
      c.dx = c.ldx;
      c.dy = c.ldy;
      return true;
    case TEXCO_STRESS:
      c.local[0] = shi->stress;
      c.local[1] = c.local[2] = 0.0f;
      c.co = c.local;
      c.dx = c.dy = zero3;
      return true;
    default:
      return false;
  }
}

float colour_intensity(float r, float g, float b)
{
  return RE_TEX_INTENSITY_R * r + RE_TEX_INTENSITY_G * g + RE_TEX_INTENSITY_B * b;
}

/* The normal-dependent fields of the point after a bump. */
void normal_changed(ShadingPoint *shi)
{
  QVI_v3_normalize(shi->normal);
  QVI_v3_negate(shi->normal_co, shi->normal);
  const int texco = shi->material ? shi->material->texco : 0;
  if (texco & RE_TEXCO_REFL) {
    shading_point_calc_reflect(shi);
  }
}

} // namespace

// Gives the texture-space position and derivatives of a slot. Images scale around the centre of
// the picture and handle two axes; other textures scale around the origin on three. Without
// use_derivatives the derivatives start as zero.
void texture_coordinate_map(const ShadingPoint *shi, const Tex *tex, const MTex *mtex,
                            const float co[3], const float dx[3], const float dy[3],
                            float texvec[3], float dxt[3], float dyt[3])
{
  const char proj[3] = {mtex->projx, mtex->projy, mtex->projz};
  const bool osa = shi->use_derivatives;
  if (tex->type == TEX_IMAGE) {
    for (int i = 0; i < 3; i++) {
      // Projection values 1 to 3 pick x, y or z; another value leaves that axis at 0.
      const int p = proj[i];
      const bool ok = p >= 1 && p <= 3;
      texvec[i] = ok ? co[p - 1] : 0.0f;
      dxt[i] = osa && ok ? dx[p - 1] : 0.0f;
      dyt[i] = osa && ok ? dy[p - 1] : 0.0f;
    }
    // The hook gets the vectors in place, before size and offset, so these act on its result. When
    // it isn't installed, the projected coordinate goes on unchanged.
    if (RE_texture_hooks.image_mapping_2d) {
      RE_texture_hooks.image_mapping_2d(mtex, shi, texvec, dxt, dyt);
    }
    // Scaling around 0.5 keeps the picture centred: with size 2 and offset 0, 0.75 becomes 0.25 *
    // 2 + 0.5 = 1.0, and 0.5 stays where it is.
    texvec[0] = (texvec[0] - 0.5f) * mtex->size[0] + mtex->ofs[0] + 0.5f;
    texvec[1] = (texvec[1] - 0.5f) * mtex->size[1] + mtex->ofs[1] + 0.5f;
    dxt[0] *= mtex->size[0];
    dxt[1] *= mtex->size[1];
    dyt[0] *= mtex->size[0];
    dyt[1] *= mtex->size[1];
    if (tex->extend == TEX_REPEAT) {
      const short mirror_bits[2] = {0x80, 0x100};
      for (int a = 0; a < 2; a++) {
        if (!(tex->flag & mirror_bits[a])) {
          continue;
        }
        float &t = texvec[a];
        // For the box filter the coordinate is only reduced to its fraction, so -0.25 becomes 0.75
        // and is not mirrored here.
        if (tex->texfilter == TXF_BOX) {
          t -= std::floor(t);
        }
        else if (t < 0.0f || t > 1.0f) {
          // Folds with a period of 2. For t = 1.25, m is 1.25 and t becomes 0.75; for t = -0.25, m
          // is 2 * (-0.125 + 1) = 1.75 and t becomes 0.25.
          const float m = 2.0f * (t / 2.0f - std::floor(t / 2.0f));
          t = m > 1.0f ? 2.0f - m : m;
        }
      }
    }
    return;
  }
  for (int i = 0; i < 3; i++) {
    const int p = proj[i];
    const bool ok = p >= 1 && p <= 3;
    // An unprojected axis still gets size * offset, a constant: with size 2 and offset 0.5 it is
    // 1.0, while a projected coordinate of 0.25 gives 1.5.
    texvec[i] = ok ? mtex->size[i] * (mtex->ofs[i] + co[p - 1]) : mtex->size[i] * mtex->ofs[i];
    dxt[i] = osa && ok ? mtex->size[i] * dx[p - 1] : 0.0f;
    dyt[i] = osa && ok ? mtex->size[i] * dy[p - 1] : 0.0f;
  }
}

// Needs a shading point with a material, which is read without a test. The steps within a slot
// depend on their order: the sample is first converted and inverted, then weighted by the stencil,
// and only then blended into the channels.
void material_textures_apply(ShadingPoint *shi)
{
  const RenderSession &r = render_active;
  if (r.settings.scemode & re_scemode_no_textures) {
    return;
  }
  Material *ma = shi->material;
  float stencil = 1.0f, bump_strength = 1.0f;
  float warp[3] = {0.0f, 0.0f, 0.0f};
  bool warp_set = false;
  for (int i = 0; i < MAX_MTEX; i++) {
    // A set bit in septex switches off the slot with that index.
    if (ma->septex & (1 << i)) {
      continue;
    }
    MTex *mtex = ma->mtex[i];
    if (mtex == nullptr || mtex->tex == nullptr) {
      continue;
    }
    Tex *tex = mtex->tex;
    SlotCoordinate c;
    if (!slot_coordinate(shi, mtex, c)) {
      continue;
    }
    TextureSampleResult res = {};
    float nor[3] = {0.0f, 0.0f, 0.0f};
    const bool want_normal = mtex->mapto & (RE_MAP_NORM | RE_MAP_DISPLACE | RE_MAP_WARP);
    res.normal = want_normal ? nor : nullptr;
    // Copied so that the warp of earlier slots can be added without touching the shading point.
    float co[3] = {c.co[0], c.co[1], c.co[2]};
    if (warp_set) {
      QVI_v3_add(co, co, warp);
    }
    float texvec[3], dxt[3], dyt[3];
    texture_coordinate_map(shi, tex, mtex, co, c.dx, c.dy, texvec, dxt, dyt);
    int flags = texture_evaluate_for_shading(shi, mtex, texvec, dxt, dyt, &res);

    // Clearing the colour flag sends the slot down the intensity paths from here on, so colour
    // channels take the slot's own r, g, b. This must come before the inversion, which then acts
    // on the new intensity.
    if ((flags & TEX_SAMPLE_COLOUR) && (mtex->texflag & MTEX_RGBTOINT)) {
      flags &= ~TEX_SAMPLE_COLOUR;
      res.intensity = colour_intensity(res.red, res.green, res.blue);
    }
    if (mtex->texflag & MTEX_NEGATIVE) {
      if (flags & TEX_SAMPLE_COLOUR) {
        res.red = 1.0f - res.red;
        res.green = 1.0f - res.green;
        res.blue = 1.0f - res.blue;
      }
      res.intensity = 1.0f - res.intensity;
    }
    // A stencil slot multiplies its own strength by the stencil so far, and the product becomes
    // the stencil for later slots. Strengths 0.5 and then 0.4 leave 0.2 as the factor for what
    // follows.
    if (mtex->texflag & MTEX_STENCIL) {
      if (flags & TEX_SAMPLE_COLOUR) {
        res.alpha *= stencil;
        stencil = res.alpha;
      }
      else {
        res.intensity *= stencil;
        stencil = res.intensity;
      }
    }
    else {
      bump_strength *= stencil;
    }
    if (want_normal) {
      // Without a normal from the texture one is made up. A colour is taken as a vector; an
      // intensity bends the point's normal by its distance from 0.5. At exactly 0.5 the sine is 0
      // and the result is half the normal.
      if (!(flags & TEX_SAMPLE_NORMAL)) {
        if (flags & TEX_SAMPLE_COLOUR) {
          nor[0] = res.red;
          nor[1] = res.green;
          nor[2] = res.blue;
        }
        else {
          const float cs = 0.5f * std::cos(res.intensity - 0.5f);
          const float sn = 0.5f * std::sin(res.intensity - 0.5f);
          const float *n = shi->normal;
          nor[0] = cs * n[0] + sn * n[1];
          nor[1] = cs * n[1] + sn * n[2];
          nor[2] = cs * n[2] - sn * n[1];
        }
      }
      if (mtex->mapto & RE_MAP_WARP) {
        // Replaces the warp of an earlier slot instead of adding to it, and affects only the slots
        // that come after.
        QVI_v3_scale(warp, nor, mtex->warpfac);
        warp_set = true;
      }
    }

    if (mtex->mapto & (RE_MAP_COL | RE_MAP_COLSPEC | RE_MAP_COLMIR)) {
      float tcol[3];
      float tin;
      if (flags & TEX_SAMPLE_COLOUR) {
        tcol[0] = res.red;
        tcol[1] = res.green;
        tcol[2] = res.blue;
        // When the slot also drives alpha, the sample's alpha is left to that channel and the
        // colour blend uses the stencil alone.
        tin = (mtex->mapto & RE_MAP_ALPHA) ? stencil : res.alpha;
      }
      else {
        tcol[0] = mtex->r;
        tcol[1] = mtex->g;
        tcol[2] = mtex->b;
        tin = res.intensity;
      }
      // Only byte images go through the conversion; colours from other textures and from the
      // slot's r, g, b are blended as they are.
      if (tex->type == TEX_IMAGE && (flags & TEX_SAMPLE_COLOUR) &&
          (r.settings.color_mgt_flag & 0x1) && RE_texture_hooks.image_has_byte_buffer &&
          RE_texture_hooks.image_has_byte_buffer(tex)) {
        QVI_color_srgb_to_linear_v3(tcol, tcol);
      }
      if (mtex->mapto & RE_MAP_COL) {
        // The address of r is used as an array of three, so r, g and b must stay adjacent floats
        // in ShadingPoint. The same holds for the specular and mirror colours below.
        float *col = &shi->r;
        texture_mix_rgb(col, tcol, col, tin, mtex->colfac * stencil, mtex->blendtype);
      }
      if (mtex->mapto & RE_MAP_COLSPEC) {
        float *col = &shi->specr;
        texture_mix_rgb(col, tcol, col, tin, mtex->colspecfac * stencil, mtex->blendtype);
      }
      if (mtex->mapto & RE_MAP_COLMIR) {
        if (tex->type == TEX_ENVMAP && mtex->blendtype == 0) {
          const float f = mtex->mirrfac * stencil * tin;
          // The first component gathers coverage and the others colour weighted by it. Starting
          // from zeros, f = 0.25 gives 0.25 and a quarter of each colour component.
          const float target[4] = {1.0f, tcol[0], tcol[1], tcol[2]};
          for (int k = 0; k < 4; k++) {
            shi->env_color[k] = (1.0f - f) * shi->env_color[k] + f * target[k];
          }
        }
        else {
          float *col = &shi->mirr;
          texture_mix_rgb(col, tcol, col, tin, mtex->mirrfac * stencil, mtex->blendtype);
        }
      }
    }

    if ((mtex->mapto & RE_MAP_NORM) && want_normal) {
      if (tex->type == TEX_IMAGE && (tex->imaflag & TEX_NORMALMAP)) {
        // A negative factor flips the two sideways axes; its size alone then sets the blend below,
        // capped at 1, where the map fully replaces the normal.
        if (mtex->norfac < 0.0f) {
          nor[0] = -nor[0];
          nor[1] = -nor[1];
        }
        const float f = std::min(1.0f, std::fabs(mtex->norfac) * bump_strength);
        float mapped[3];
        if (mtex->normapspace == MTEX_NSPACE_TANGENT) {
          const float *t = shi->normal_map_tangent, *n = shi->normal;
          float b[3];
          // The third axis is the cross product of normal and tangent, so swapping the operands
          // would invert the map's y direction.
          QVI_v3_cross(b, n, t);
          for (int k = 0; k < 3; k++) {
            mapped[k] = t[k] * nor[0] + b[k] * nor[1] + n[k] * nor[2];
          }
        }
        else {
          QVI_v3_copy(mapped, nor);
          // Object space goes through the object's matrix and then the view matrix, world space
          // through the view matrix only. Camera space needs neither.
          if (mtex->normapspace == MTEX_NSPACE_OBJECT && shi->object && shi->object->object) {
            QVI_m4_transform_direction(shi->object->object->obmat, mapped);
          }
          if (mtex->normapspace != MTEX_NSPACE_CAMERA) {
            QVI_m4_transform_direction(r.view_mat, mapped);
          }
        }
        QVI_v3_normalize(mapped);
        for (int k = 0; k < 3; k++) {
          shi->normal[k] = f * mapped[k] + (1.0f - f) * shi->normal[k];
        }
      }
      else if (mtex->texflag & MTEX_NEW_BUMP) {
        // The vector from the evaluator is already the finished normal, so norfac and
        // bump_strength aren't applied here.
        QVI_v3_copy(shi->normal, nor);
      }
      else {
        float d[3];
        QVI_v3_scale(d, nor, mtex->norfac * bump_strength);
        if (ma->mode & ma_tangent_v) {
          QVI_v3_add(shi->tangent, shi->tangent, d);
        }
        // The offset counts more the closer it points to the normal. At a right angle f is 0.5;
        // for d equal to 0.2 times the normal, f is 0.6 and the normal grows to 1.12 before it is
        // renormalised.
        const float f = 0.5f * QVI_v3_dot(d, shi->normal) + 0.5f;
        QVI_v3_madd(shi->normal, shi->normal, d, f);
      }
      normal_changed(shi);
    }

    const float tin_scalar = (flags & TEX_SAMPLE_COLOUR) ?
                                 (res.uses_alpha ? res.alpha :
                                                   colour_intensity(res.red, res.green,
                                                                    res.blue)) :
                                 res.intensity;
    if (mtex->mapto & RE_MAP_DISPLACE) {
      if (want_normal) {
        QVI_v3_madd(shi->displace, shi->displace, nor, 0.2f * mtex->norfac * bump_strength);
      }
      // An intensity of 0.5 means no displacement, darker moves along the normal and brighter
      // against it. The normal is read after this slot's own bump has changed it.
      const float f = (0.5f - tin_scalar) * mtex->dispfac * stencil;
      const float *n = shi->normal;
      for (int k = 0; k < 3; k++) {
        switch (mtex->blendtype) {
          case 0:
            shi->displace[k] = f * n[k] + (1.0f - f) * shi->displace[k];
            break;
          case 1:
            shi->displace[k] = f * n[k] * shi->displace[k];
            break;
          case 3:
            shi->displace[k] -= f * n[k];
            break;
          default:
            shi->displace[k] += f * n[k];
            break;
        }
      }
    }

    // A numeric comparison, not a bit test: a channel whose bit lies below RE_MAP_REF would be
    // skipped here if it were the only one set.
    if (mtex->mapto >= RE_MAP_REF) {
      const float var = mtex->def_var;
      auto mix = [&](float value, float factor) {
        return texture_mix_value(var, value, tin_scalar, factor * stencil, mtex->blendtype);
      };
      if (mtex->mapto & RE_MAP_REF) {
        shi->ref = std::max(mix(shi->ref, mtex->difffac), 0.0f);
      }
      if (mtex->mapto & RE_MAP_SPEC) {
        shi->spec = std::max(mix(shi->spec, mtex->specfac), 0.0f);
      }
      if (mtex->mapto & RE_MAP_EMIT) {
        shi->emit = std::max(mix(shi->emit, mtex->emitfac), 0.0f);
      }
      if (mtex->mapto & RE_MAP_ALPHA) {
        shi->alpha = std::clamp(mix(shi->alpha, mtex->alphafac), 0.0f, 1.0f);
      }
      if (mtex->mapto & RE_MAP_HAR) {
        // Hardness is blended on a scale where 128 counts as 1, then truncated to an integer and
        // held to 1..511.
        const float h = mix(float(shi->har) / 128.0f, mtex->hardfac) * 128.0f;
        shi->har = std::clamp(int(h), 1, 511);
      }
      if (mtex->mapto & RE_MAP_RAYMIRR) {
        shi->ray_mirror = std::clamp(mix(shi->ray_mirror, mtex->raymirrfac), 0.0f, 1.0f);
      }
      if (mtex->mapto & RE_MAP_TRANSLU) {
        shi->translucency = std::clamp(mix(shi->translucency, mtex->translfac), 0.0f, 1.0f);
      }
      if (mtex->mapto & RE_MAP_AMB) {
        shi->amb = std::clamp(mix(shi->amb, mtex->ambfac), 0.0f, 1.0f);
        // The ambient colour is a stored product with amb, so it has to be rebuilt whenever amb
        // changes.
        shi->ambr = shi->amb * r.world.ambr;
        shi->ambg = shi->amb * r.world.ambg;
        shi->ambb = shi->amb * r.world.ambb;
      }
    }
  }
}

namespace
{

/* One image texture record per render thread, made once under the image lock. */
Tex face_image_textures[RE_MAX_THREADS];
// Read and written only under the image lock.
bool face_image_textures_made = false;

} // namespace

// Multiplies the face image into vertex_color, so repeated calls build up. It returns early,
// leaving the colour alone, when textures are off, the face has no image or no image evaluator is
// installed.
void face_image_texture_apply(ShadingPoint *shi, const MTFace *tf)
{
  if ((render_active.settings.scemode & re_scemode_no_textures) || tf->tpage == nullptr ||
      RE_texture_hooks.image_evaluate == nullptr) {
    return;
  }
  assert(shi->thread >= 0 && shi->thread < RE_MAX_THREADS);
  // The lock covers just the one-time set-up. Afterwards a thread writes only its own record, so
  // the evaluation runs unlocked, provided no two threads share an index.
  QVI_threads_lock_global(QVI_LOCK_IMAGE);
  if (!face_image_textures_made) {
    for (Tex &tex : face_image_textures) {
      QKE_texture_reset_defaults(&tex);
      tex.type = TEX_IMAGE;
    }
    face_image_textures_made = true;
  }
  QVI_threads_unlock_global(QVI_LOCK_IMAGE);
  Tex *tex = &face_image_textures[shi->thread];
  tex->ima = tf->tpage;
  tex->iuser.ok = tf->tpage->ok;
  const ShadingUVLayer &uv = shi->uv_layers[shi->active_uv >= 0 && shi->active_uv < 8 ?
                                                shi->active_uv :
                                                0];
  // Layer coordinates run from -1 to 1 and image coordinates from 0 to 1, so -1 maps to 0 and 1 to
  // 1. The derivatives are halved but get no offset.
  const float co[3] = {0.5f * uv.uv[0] + 0.5f, 0.5f * uv.uv[1] + 0.5f, 0.0f};
  float dx[3] = {0.5f * uv.duv_dx[0], 0.5f * uv.duv_dx[1], 0.0f};
  float dy[3] = {0.5f * uv.duv_dy[0], 0.5f * uv.duv_dy[1], 0.0f};
  // Starts at zero, so a channel that the evaluator leaves unset turns the matching vertex colour
  // channel to 0.
  TextureSampleResult res = {};
  RE_texture_hooks.image_evaluate(tex, co, dx, dy, shi->use_derivatives, &res, shi->thread);
  shi->vertex_color[0] *= res.red;
  shi->vertex_color[1] *= res.green;
  shi->vertex_color[2] *= res.blue;
  shi->vertex_color[3] *= res.alpha;
}
