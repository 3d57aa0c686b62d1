/*
 * Runs a material's texture slots over one shading point and writes the results back into that
 * point, so a later slot sees the normal and colours an earlier one left. For each slot
 * slot_coordinate picks the coordinate, and slot_sample maps and evaluates it once, or
 * derivative_bump samples it three times to build a normal; the mapto bits then choose the fields
 * to blend. Stencil, bump strength, warp offset and bump frame live for one walk and carry over
 * from slot to slot. Shading walks the caller's point, while vertex displacement walks a temporary
 * one and keeps only its displacement. The face image path is separate and multiplies the vertex
 * colour.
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
#include "texture_evaluators.h"
#include "texture_types.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace
{

const short mtex_from_dupli = 0x20, mtex_from_original = 0x40;
const int ma_tangent_v = 0x4000000;

// co, dx and dy point either into the shading point or into this struct's own local arrays. A copy
// would still point at the arrays of the struct it came from, so pass it by reference and let it
// live no longer than the point.
struct SlotCoordinate {
  const float *co;
  const float *dx, *dy;
  float local[3], ldx[3], ldy[3];
  int uv_layer; /* the layer of a "UV" slot; -1 for the duplicate's UV and other coordinates */
};

// Derivatives for coordinates that have none of their own: the duplicate's coordinates and stress.
const float zero3[3] = {0.0f, 0.0f, 0.0f};

/* The coordinate and derivatives a slot reads; false for a coordinate the slot cannot use. */
bool slot_coordinate(ShadingPoint *shi, const MTex *mtex, SlotCoordinate &c)
{
  c.dx = shi->dco_dx;
  c.dy = shi->dco_dy;
  c.uv_layer = -1;
  switch (mtex->texco) {
    case TEXCO_ORCO:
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
      // The active layer is the default; a slot that names a layer takes the first one with that
      // name, and a name that isn't found leaves the active layer in place.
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
      // An index out of range falls back to layer 0: with uv_count 2, an active layer of 5 becomes
      // 0. With uv_count 0 only the array bound is tested.
      if (layer < 0 || layer >= RE_SHADE_MAX_LAYERS || (shi->uv_count && layer >= shi->uv_count)) {
        layer = 0;
      }
      c.uv_layer = layer;
      c.co = shi->uv_layers[layer].uv;
      c.dx = shi->uv_layers[layer].duv_dx;
      c.dy = shi->uv_layers[layer].duv_dy;
      return true;
    }
    case TEXCO_OBJECT: {
      // Worked on in local copies because the transforms below change their argument in place and
      // the point's own position must stay as it is. A slot without an object uses the shading
      // position unchanged.
      QVI_v3_copy(c.local, shi->co);
      QVI_v3_copy(c.ldx, shi->dco_dx);
      QVI_v3_copy(c.ldy, shi->dco_dy);
      if (Object *ob = mtex->object) {
        if ((mtex->texflag & mtex_from_original) && shi->instance &&
            shi->instance->dupli_texture_matrix) {
          QVI_m4_transform_point(shi->instance->dupli_texture_matrix, c.local);
        }
        QVI_m4_transform_point(ob->imat, c.local);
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
      c.local[0] = shi->strand_co;
      c.ldx[0] = shi->dstrand_dx;
      c.ldy[0] = shi->dstrand_dy;
      // The caller passes c uninitialised, so the two unused components are cleared here;
      // projection settings may still select them.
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
  // Normalizing comes first: the bump code leaves normals of any length, and both normal_co and
  // the reflection are derived from this one. Later slots with normal or reflection coordinates
  // therefore sample with the bumped normal.
  QVI_v3_normalize(shi->normal);
  QVI_v3_negate(shi->normal_co, shi->normal);
  const int texco = shi->material ? shi->material->texco : 0;
  if (texco & TEXCO_REFL) {
    shading_point_calc_reflect(shi);
  }
}

/* The tangent frame of derivative bumps: made once per slot walk from the negated normal, and
 * tilted by every derivative-bump slot in turn so that their bumps stack. */
struct BumpFrame {
  // Unit and perpendicular only when first made; each bump tilts them, and the new normal is taken
  // from their cross product.
  float u[3], v[3];
  bool made;
};

// Reduces a sample to one height. Colour uses the plain mean, so (0.2, 0.4, 0.6) gives 0.4, unlike
// the weighted sum in colour_intensity.
float bump_value(bool use_colour, const TextureSampleResult &res)
{
  return use_colour ? (res.red + res.green + res.blue) * 0.33333334f : res.intensity;
}

// co is passed apart from c because callers shift it by the warp or by a bump step, while the
// derivatives stay those of the unshifted coordinate. The returned flags tell which parts of res
// hold the result.
int slot_sample(ShadingPoint *shi, Tex *tex, const MTex *mtex, const float co[3],
                const SlotCoordinate &c, TextureSampleResult *res)
{
  float texvec[3], dxt[3], dyt[3];
  texture_coordinate_map(shi, tex, mtex, co, c.dx, c.dy, texvec, dxt, dyt);
  return texture_evaluate_for_shading(shi, mtex, texvec, dxt, dyt, res);
}

/* The images in UV space of the frame's u and v over the point's face; (1, 0) and (0, 1) when
 * the face has no corners or no such UV layer. */
void bump_uv_tangents(ShadingPoint *shi, const SlotCoordinate &c, const BumpFrame &frame,
                      float uimg[2], float vimg[2])
{
  // Set before the checks so that each early return leaves usable tangents.
  uimg[0] = 1.0f;
  uimg[1] = 0.0f;
  vimg[0] = 0.0f;
  vimg[1] = 1.0f;
  if (c.uv_layer < 0 || !shi->object || !shi->face || !shi->vertex[0] || !shi->vertex[1] ||
      !shi->vertex[2]) {
    return;
  }
  char *name = nullptr;
  const MTFace *tf = rdb_face_uv(shi->object, shi->face, c.uv_layer, &name, 0);
  if (!tf) {
    return;
  }
  int i1 = shi->corner[0], i2 = shi->corner[1], i3 = shi->corner[2];
  face_split_corner_indices(shi->face, &i1, &i2, &i3);
  const float *p1 = shi->vertex[0]->co, *p2 = shi->vertex[1]->co, *p3 = shi->vertex[2]->co;
  const float *t1 = tf->uv[i1], *t2 = tf->uv[i2], *t3 = tf->uv[i3];
  // Projects the triangle onto two axes by dropping the one where the normal is largest, which
  // keeps the projection wide. A normal of (0.1, 0.2, 0.97) drops z and uses x and y; ties drop y.
  const float ax = std::fabs(shi->normal[0]), ay = std::fabs(shi->normal[1]),
              az = std::fabs(shi->normal[2]);
  int a = 0, b = 2;
  if (ax > ay && ax > az) {
    a = 1;
    b = 2;
  }
  else if (az > ax && az > ay) {
    a = 0;
    b = 1;
  }
  const float s1a = p1[a] - p3[a], s1b = p1[b] - p3[b];
  const float s2a = p2[a] - p3[a], s2b = p2[b] - p3[b];
  const float e1x = t1[0] - t3[0], e1y = t1[1] - t3[1];
  const float e2x = t2[0] - t3[0], e2y = t2[1] - t3[1];
  // (k11, k12) and (k21, k22), divided by uvdet, are the position changes per unit of the two UV
  // axes; the lines below invert that 2x2 matrix to turn a position step into a UV step. With
  // position edges (1, 0) and (0, 1) and UV edges (0.5, 0) and (0, 0.5), k11 and k22 are 0.5, the
  // others 0, r is 1, and a u of (1, 0) maps to (0.5, 0).
  const float k11 = s1a * e2y - s2a * e1y;
  const float k12 = s1b * e2y - e1y * s2b;
  const float k21 = e1x * s2a - e2x * s1a;
  const float k22 = e1x * s2b - e2x * s1b;
  float det = k22 * k11 - k21 * k12;
  float uvdet = e2y * e1x - e1y * e2x;
  // Degenerate triangles get tiny determinants: a zero det would divide by zero, and a zero uvdet
  // would shrink both images to nothing. If both are zero, r becomes 1.
  if (det == 0.0f) {
    det = 0.00001f;
  }
  if (uvdet == 0.0f) {
    uvdet = 0.00001f;
  }
  const float r = uvdet / det;
  const float *u = frame.u, *v = frame.v;
  uimg[0] = r * (k22 * u[a] - k21 * u[b]);
  uimg[1] = r * (k11 * u[b] - k12 * u[a]);
  vimg[0] = r * (k22 * v[a] - k21 * v[b]);
  vimg[1] = r * (k11 * v[b] - k12 * v[a]);
}

void direction_to_space(float d[3], const float m[4][4], bool normalize)
{
  // Normalizing removes the matrix's scale, so the step length that is multiplied in later stays
  // the one chosen by the caller.
  QVI_m4_transform_direction(m, d);
  if (normalize) {
    QVI_v3_normalize(d);
  }
}

/* A "new_bump" slot: the normal from the texture's differences over the tangent frame, one
 * centre sample (the slot's result for every other target) and two offset samples. */
int derivative_bump(ShadingPoint *shi, const RenderSession &r, Tex *tex, const MTex *mtex,
                    const float co[3], const SlotCoordinate &c, float strength,
                    BumpFrame &frame, TextureSampleResult *res, float nor[3])
{
  float nn[3];
  // Taken from the current normal, which an earlier slot may already have bumped, whereas the
  // frame is kept from the first bump of the walk.
  QVI_v3_negate(nn, shi->normal);
  if (!frame.made) {
    QVI_v3_ortho_basis(frame.u, frame.v, nn);
    frame.made = true;
  }
  const bool use_colour = tex->type == TEX_IMAGE || (tex->flag & TEX_COLORBAND);
  // Height differences are multiplied by this gain after division by the step length, so the slope
  // of the texture sets the tilt rather than the sampling distance.
  const float bf = strength * 0.04f * mtex->norfac;
  float du = 0.01f, dv = 0.01f;
  // Without derivatives the step is one texel for an image, about 0.00195 for a width of 512, and
  // 0.01 for anything else or an image of unknown size. With derivatives it follows the size of
  // the pixel's footprint in texture space.
  if (!shi->use_derivatives) {
    int w = 0, h = 0;
    if (tex->type == TEX_IMAGE && image_texture_buffer_size(tex, &w, &h) && w > 0 && h > 0) {
      du = 1.0f / float(w);
      dv = 1.0f / float(h);
    }
  }
  else if (tex->type == TEX_IMAGE) {
    du = std::max(std::fabs(c.dx[0]), std::fabs(c.dy[0]));
    dv = std::max(std::fabs(c.dx[1]), std::fabs(c.dy[1]));
  }
  else {
    du = std::max({std::fabs(c.dx[0]), std::fabs(c.dx[1]), std::fabs(c.dx[2])});
    dv = std::max(std::fabs(c.dy[1]), std::fabs(c.dy[2]));
  }

  res->normal = nullptr;
  const int flags = slot_sample(shi, tex, mtex, co, c, res);
  const float centre = bump_value(use_colour, *res);

  float step_u[3], step_v[3], gu, gv;
  if (mtex->texco == TEXCO_UV) {
    float uimg[2], vimg[2];
    bump_uv_tangents(shi, c, frame, uimg, vimg);
    // Both directions share the smaller step, so one gain serves both. With bf 0.04 and d 0.01 the
    // gain is 4, and a height difference of 0.05 tilts the frame by 0.2. Below 0.00001 the gain
    // stays at bf instead of growing without bound.
    const float d = std::min(du, dv);
    gu = gv = d < 0.00001f ? bf : bf / d;
    step_u[0] = uimg[0] * d;
    step_u[1] = uimg[1] * d;
    step_v[0] = vimg[0] * d;
    step_v[1] = vimg[1] * d;
    step_u[2] = step_v[2] = 0.0f;
  }
  else {
    // The steps are added to co, so the frame's directions must first be brought into the space
    // that co is in. Coordinates not handled below take the frame as it stands.
    float tu[3], tv[3];
    QVI_v3_copy(tu, frame.u);
    QVI_v3_copy(tv, frame.v);
    const Object *ob = shi->object ? shi->object->object : nullptr;
    if (mtex->texco == TEXCO_ORCO && ob) {
      direction_to_space(tu, ob->imat, true);
      direction_to_space(tv, ob->imat, true);
    }
    else if (mtex->texco == TEXCO_GLOB) {
      direction_to_space(tu, r.view_inv, false);
      direction_to_space(tv, r.view_inv, false);
    }
    else if (mtex->texco == TEXCO_OBJECT && mtex->object) {
      direction_to_space(tu, mtex->object->imat, true);
      direction_to_space(tv, mtex->object->imat, true);
    }
    gu = du < 0.00001f ? bf : bf / du;
    gv = dv < 0.00001f ? bf : bf / dv;
    QVI_v3_scale(step_u, tu, du);
    QVI_v3_scale(step_v, tv, dv);
  }
  float at[3];
  TextureSampleResult side = {};
  QVI_v3_add(at, co, step_u);
  slot_sample(shi, tex, mtex, at, c, &side);
  const float a = bump_value(use_colour, side);
  // Cleared so that nothing from the u sample can leak into the v sample.
  side = {};
  QVI_v3_add(at, co, step_v);
  slot_sample(shi, tex, mtex, at, c, &side);
  const float b = bump_value(use_colour, side);

  // Where the height rises along u, centre - a is negative and u tilts away from nn, that is
  // towards the normal; v works alike. The cross product is negated because the frame was built
  // around the negated normal. The result isn't unit length; normal_changed normalizes it once the
  // walk has copied it.
  QVI_v3_madd(frame.u, frame.u, nn, gu * (centre - a));
  QVI_v3_madd(frame.v, frame.v, nn, gv * (centre - b));
  QVI_v3_cross(nor, frame.u, frame.v);
  QVI_v3_negate(nor, nor);
  res->normal = nor;
  // The flag stops the walk from overwriting nor with a normal made from colour or intensity.
  return flags | TEX_SAMPLE_NORMAL;
}

} // namespace

void texture_coordinate_map(const ShadingPoint *shi, const Tex *tex, const MTex *mtex,
                            const float co[3], const float dx[3], const float dy[3],
                            float texvec[3], float dxt[3], float dyt[3])
{
  // Each entry selects the axis of co, 1 to 3, that feeds one texture axis; any other value leaves
  // that axis without input.
  const char proj[3] = {mtex->projx, mtex->projy, mtex->projz};
  const bool osa = shi->use_derivatives;
  if (tex->type == TEX_IMAGE) {
    for (int i = 0; i < 3; i++) {
      const int p = proj[i];
      const bool ok = p >= 1 && p <= 3;
      texvec[i] = ok ? co[p - 1] : 0.0f;
      dxt[i] = osa && ok ? dx[p - 1] : 0.0f;
      dyt[i] = osa && ok ? dy[p - 1] : 0.0f;
    }
    texture_2d_mapping(mtex, shi, texvec, dxt, dyt);
    // Images scale about their centre: 0.75 with size 2 and offset 0 becomes 0.25 * 2 + 0.5 = 1.0.
    // The derivatives take the size only, as a constant offset doesn't change them.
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
        // Box filtering only wraps the coordinate, so 1.25 becomes 0.25. Otherwise it is folded
        // with period 2: 1.25 becomes 0.75, and -0.25 gives m = 1.75 and so 0.25. Values from 0 to
        // 1 inclusive stay untouched in the folding branch.
        if (tex->texfilter == TXF_BOX) {
          t -= std::floor(t);
        }
        else if (t < 0.0f || t > 1.0f) {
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
    // Other textures add the offset before scaling, so the size scales the offset too: size 2,
    // offset 0.5 and coordinate 0.25 give 1.5.
    texvec[i] = ok ? mtex->size[i] * (mtex->ofs[i] + co[p - 1]) : mtex->size[i] * mtex->ofs[i];
    dxt[i] = osa && ok ? mtex->size[i] * dx[p - 1] : 0.0f;
    dyt[i] = osa && ok ? mtex->size[i] * dy[p - 1] : 0.0f;
  }
}

/* The slot walk over the session r: render_active in render threads, the building session
 * while the database displaces vertices. */
static void material_textures_apply_in(ShadingPoint *shi, const RenderSession &r)
{
  if (r.settings.scemode & R_NO_TEX) {
    return;
  }
  // Must not be null; the slot loop reads it without a test.
  Material *ma = shi->material;
  float stencil = 1.0f, bump_strength = 1.0f;
  float warp[3] = {0.0f, 0.0f, 0.0f};
  bool warp_set = false;
  BumpFrame frame = {};
  for (int i = 0; i < MAX_MTEX; i++) {
    // Each bit of septex switches off the slot of the same index.
    if (ma->septex & (1 << i)) {
      continue;
    }
    MTex *mtex = ma->mtex[i];
    if (mtex == nullptr || mtex->tex == nullptr) {
      continue;
    }
    Tex *tex = mtex->tex;
    SlotCoordinate c;
    // A slot skipped here leaves stencil, warp and bump strength as they were.
    if (!slot_coordinate(shi, mtex, c)) {
      continue;
    }
    TextureSampleResult res = {};
    float nor[3] = {0.0f, 0.0f, 0.0f};
    const bool want_normal = mtex->mapto & (MAP_NORM | RE_MAP_DISPLACE | RE_MAP_WARP);
    res.normal = want_normal ? nor : nullptr;
    float co[3] = {c.co[0], c.co[1], c.co[2]};
    if (warp_set) {
      QVI_v3_add(co, co, warp);
    }
    // Normal maps take the plain sample even when the new bump flag is set, since their sample
    // already is a normal.
    const bool normal_map = tex->type == TEX_IMAGE && (tex->imaflag & TEX_NORMALMAP);
    int flags;
    if ((mtex->texflag & MTEX_NEW_BUMP) && want_normal && !normal_map) {
      // bump_strength is only updated further down, so the current stencil is multiplied in here;
      // for a slot that isn't a stencil this equals the value it gets after the update.
      flags = derivative_bump(shi, r, tex, mtex, co, c, bump_strength * stencil, frame, &res, nor);
    }
    else {
      flags = slot_sample(shi, tex, mtex, co, c, &res);
    }

    // Dropping the colour flag makes all later steps treat the slot as an intensity texture,
    // blending the slot's own colour. It comes before the inversion so that the combined intensity
    // is inverted. The alpha is never inverted.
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
    // Stencils multiply up: a stencil of 0.5 followed by a stencil sample of 0.4 leaves 0.2 for
    // the slots after it. The update precedes the blending below, so a stencil slot's own targets
    // are masked by its new value as well.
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
      // The texture gave no normal, so one is made: the raw colour, or the current normal turned
      // by an angle of intensity - 0.5. An intensity of 0.5 means no turn and gives half the
      // current normal.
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
        // Replaces the warp of an earlier slot rather than adding to it, and acts from the next
        // slot on because this one is already sampled.
        QVI_v3_scale(warp, nor, mtex->warpfac);
        warp_set = true;
      }
    }

    if (mtex->mapto & (MAP_COL | MAP_COLSPEC | RE_MAP_COLMIR)) {
      float tcol[3];
      float tin;
      if (flags & TEX_SAMPLE_COLOUR) {
        tcol[0] = res.red;
        tcol[1] = res.green;
        tcol[2] = res.blue;
        // When the slot also drives alpha, its colour is weighted by the stencil alone, leaving
        // the image's alpha to the alpha target.
        tin = (mtex->mapto & MAP_ALPHA) ? stencil : res.alpha;
      }
      else {
        tcol[0] = mtex->r;
        tcol[1] = mtex->g;
        tcol[2] = mtex->b;
        tin = res.intensity;
      }
      // Only sampled colours from byte images are converted, and only with colour management on.
      // The conversion changes the local tcol, so the scalar targets below still work from the
      // unconverted sample.
      if (tex->type == TEX_IMAGE && (flags & TEX_SAMPLE_COLOUR) &&
          (r.settings.color_mgt_flag & 0x1) && image_texture_has_byte_buffer(tex)) {
        QVI_color_srgb_to_linear_v3(tcol, tcol);
      }
      if (mtex->mapto & MAP_COL) {
        // Treats r and the two floats after it as one array, so those three must stay adjacent in
        // ShadingPoint; specr and mirr below rely on the same layout.
        float *col = &shi->r;
        texture_mix_rgb(col, tcol, col, tin, mtex->colfac * stencil, mtex->blendtype);
      }
      if (mtex->mapto & MAP_COLSPEC) {
        float *col = &shi->specr;
        texture_mix_rgb(col, tcol, col, tin, mtex->colspecfac * stencil, mtex->blendtype);
      }
      if (mtex->mapto & RE_MAP_COLMIR) {
        // With blend type 0 an environment map fades into env_color instead of the mirror colour.
        // The first component moves towards 1 and so records coverage: starting from zero, f =
        // 0.25 gives 0.25 and a quarter of the colour.
        if (tex->type == TEX_ENVMAP && mtex->blendtype == 0) {
          const float f = mtex->mirrfac * stencil * tin;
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

    if ((mtex->mapto & MAP_NORM) && want_normal) {
      if (normal_map) {
        // The sign of norfac flips the map's first two components; its size, capped at 1, becomes
        // the blend weight. So -0.5 at full bump strength flips them and blends by half.
        if (mtex->norfac < 0.0f) {
          nor[0] = -nor[0];
          nor[1] = -nor[1];
        }
        const float f = std::min(1.0f, std::fabs(mtex->norfac) * bump_strength);
        float mapped[3];
        if (mtex->normapspace == MTEX_NSPACE_TANGENT) {
          const float *t = shi->normal_map_tangent, *n = shi->normal;
          float b[3];
          QVI_v3_cross(b, n, t);
          for (int k = 0; k < 3; k++) {
            mapped[k] = t[k] * nor[0] + b[k] * nor[1] + n[k] * nor[2];
          }
        }
        else {
          QVI_v3_copy(mapped, nor);
          // The steps chain: an object-space normal goes through the object's matrix and then the
          // view matrix, a camera-space one through neither, and any other through the view matrix
          // alone.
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
        // No strength is applied here, as derivative_bump has already put it into the tilt.
        QVI_v3_copy(shi->normal, nor);
      }
      else {
        float d[3];
        QVI_v3_scale(d, nor, mtex->norfac * bump_strength);
        if (ma->mode & ma_tangent_v) {
          QVI_v3_add(shi->tangent, shi->tangent, d);
        }
        // The weight depends on how the offset lies to the normal: a dot product of 1 gives 1, 0
        // gives 0.5 and -1 gives 0, so offsets against the normal are damped.
        const float f = 0.5f * QVI_v3_dot(d, shi->normal) + 0.5f;
        QVI_v3_madd(shi->normal, shi->normal, d, f);
      }
      // Needed after each of the three branches, since none of them leaves a unit normal or
      // updates the fields derived from it.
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
      // A value of 0.5 is neutral. With full factors 0.2 gives 0.3 along the normal and 0.8 gives
      // -0.3. The normal used here already includes this slot's own bump.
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

    // A quick numeric test that skips the scalar targets when only bits below MAP_REF are set;
    // each target still checks its own bit.
    if (mtex->mapto >= MAP_REF) {
      const float var = mtex->def_var;
      auto mix = [&](float value, float factor) {
        return texture_mix_value(var, value, tin_scalar, factor * stencil, mtex->blendtype);
      };
      if (mtex->mapto & MAP_REF) {
        shi->ref = std::max(mix(shi->ref, mtex->difffac), 0.0f);
      }
      if (mtex->mapto & MAP_SPEC) {
        shi->spec = std::max(mix(shi->spec, mtex->specfac), 0.0f);
      }
      if (mtex->mapto & MAP_EMIT) {
        shi->emit = std::max(mix(shi->emit, mtex->emitfac), 0.0f);
      }
      if (mtex->mapto & MAP_ALPHA) {
        shi->alpha = std::clamp(mix(shi->alpha, mtex->alphafac), 0.0f, 1.0f);
      }
      if (mtex->mapto & MAP_HAR) {
        // Hardness is an integer and is blended on a scale where 128 is 1: 64 enters as 0.5, and a
        // result of 0.75 becomes 96. The fraction is cut off and the clamp keeps it within 1 to
        // 511.
        const float h = mix(float(shi->har) / 128.0f, mtex->hardfac) * 128.0f;
        shi->har = std::clamp(int(h), 1, 511);
      }
      if (mtex->mapto & RE_MAP_RAYMIRR) {
        shi->ray_mirror = std::clamp(mix(shi->ray_mirror, mtex->raymirrfac), 0.0f, 1.0f);
      }
      if (mtex->mapto & RE_MAP_TRANSLU) {
        shi->translucency = std::clamp(mix(shi->translucency, mtex->translfac), 0.0f, 1.0f);
      }
      if (mtex->mapto & MAP_AMB) {
        shi->amb = std::clamp(mix(shi->amb, mtex->ambfac), 0.0f, 1.0f);
        // The ambient colour is derived from amb and the world colour, so it has to be rebuilt
        // whenever amb changes.
        shi->ambr = shi->amb * r.world.ambr;
        shi->ambg = shi->amb * r.world.ambg;
        shi->ambb = shi->amb * r.world.ambb;
      }
    }
  }
}

void material_textures_apply(ShadingPoint *shi)
{
  // render_active must be set before this is called, as it is dereferenced without a test.
  material_textures_apply_in(shi, *render_active);
}

void material_displace_vertex(RenderSession *re, const RenderDisplacePoint *point,
                              float displacement[3])
{
  // Starts zeroed, so derivatives are off, coordinates the vertex lacks read as zero, and the face
  // corners stay null, which makes bump_uv_tangents use its default axes.
  ShadingPoint shi = {};
  shi.object = point->obr;
  shi.face = point->face;
  shi.material = point->mat;
  QVI_v3_copy(shi.co, point->co);
  QVI_v3_copy(shi.normal, point->no);
  if (point->has_orco) {
    QVI_v3_copy(shi.orco, point->orco);
  }
  if (point->has_sticky) {
    QVI_v3_copy(shi.sticky_co, point->sticky);
  }
  if (point->has_global) {
    QVI_v3_copy(shi.global_co, point->global);
  }
  if (point->has_normal) {
    QVI_v3_copy(shi.normal_co, point->orignormal);
  }
  shi.uv_count = std::min(point->totuv, RE_SHADE_MAX_LAYERS);
  for (int n = 0; n < shi.uv_count; n++) {
    QVI_v3_copy(shi.uv_layers[n].uv, point->uv[n]);
    shi.uv_layers[n].name = point->uvname[n];
  }
  // Passed on without a range check because slot_coordinate does that when it picks the layer.
  shi.active_uv = point->actuv;
  material_textures_apply_in(&shi, *re);
  // Everything else the slots changed is dropped with the temporary point. With textures switched
  // off the result is zero.
  QVI_v3_copy(displacement, shi.displace);
}

namespace
{

/* One image texture record per render thread, made once under the image lock. */
Tex face_image_textures[RE_MAX_THREADS];
// Read and written only while QVI_LOCK_IMAGE is held.
bool face_image_textures_made = false;

} // namespace

void face_image_texture_apply(ShadingPoint *shi, const MTFace *tf)
{
  if ((render_active->settings.scemode & R_NO_TEX) || tf->tpage == nullptr) {
    return;
  }
  // The thread number selects the record, so two threads with the same number would overwrite each
  // other's image.
  assert(shi->thread >= 0 && shi->thread < RE_MAX_THREADS);
  // The lock covers only the first-time setup; after that each thread changes just its own record
  // and needs no lock for it.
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
  // Set on each call because one record serves every face its thread shades.
  tex->ima = tf->tpage;
  tex->iuser.ok = tf->tpage->ok;
  const ShadingUVLayer &uv = shi->uv_layers[shi->active_uv >= 0 && shi->active_uv < 8 ?
                                                shi->active_uv :
                                                0];
  // UVs are stored from -1 to 1 and the image is read from 0 to 1, so -1 becomes 0 and 0 becomes
  // 0.5. The derivatives are halved to match.
  const float co[3] = {0.5f * uv.uv[0] + 0.5f, 0.5f * uv.uv[1] + 0.5f, 0.0f};
  float dx[3] = {0.5f * uv.duv_dx[0], 0.5f * uv.duv_dx[1], 0.0f};
  float dy[3] = {0.5f * uv.duv_dy[0], 0.5f * uv.duv_dy[1], 0.0f};
  TextureSampleResult res = {};
  image_texture_evaluate(tex, co, dx, dy, shi->use_derivatives, &res, shi->thread);
  // The image scales what is already there, so vertex_color must be filled in before this call.
  shi->vertex_color[0] *= res.red;
  shi->vertex_color[1] *= res.green;
  shi->vertex_color[2] *= res.blue;
  shi->vertex_color[3] *= res.alpha;
}
