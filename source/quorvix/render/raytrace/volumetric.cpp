/*
 * Shades volume materials by walking a ray through the medium in steps, gathering emission and
 * lamp light while dimming what lies behind. The RE_volume_shade entry points work out where the
 * ray enters and leaves the medium; volume_march or volume_transmission then does the walk, asking
 * RE_volume_density at its samples. Lamp light comes from the instance's light cache if there is
 * one, else from volume_in_scatter, which may cast shadow rays and march towards the lamps. Faces
 * met behind the medium go through ray_hit_shade, with volume_depth bounding the nesting. The
 * global render_active session has to be set before these calls.
 */
#include "volumetric.h"

#include "convert.h"
#include "material_shade.h"
#include "ray_scene.h"
#include "ray_shade.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "shadow_buffers.h"
#include "sky_pixel.h"
#include "texture_owner_slots.h"
#include "volume_precache.h"

#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_matrix_invert.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "RE_database.h"
#include "RE_raytrace.h"
#include "RE_render_types.h"

#include "group_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "metaball_types.h"
#include "object_types.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace
{

const float far_dist = 3.4028235e38f;
const int max_volume_depth = 100;

/* Material.mapto_textured bits of volume slots. */
const int map_emission_colour = 0x1, map_reflection_colour = 0x4, map_transmission_colour = 0x8,
          map_scattering = 0x10, map_reflection = 0x20, map_emission = 0x40, map_density = 0x80;

/* Lamp.mode bits. */
const int la_layer = 0x4, la_texture = 0x100, la_shad_ray = 0x2000, la_layer_shadow = 0x8000;

// depth casts start on the shaded face and must not find that face again; scatter casts start at a
// sample within the medium, so they have no face to leave out.
enum class CastKind { depth, scatter };

/* A cast from co along dir to the first boundary; hit gets start + dist * dir. */
bool boundary_cast(const ShadingPoint *shi, const float co[3], const float dir[3], float hit[3],
                   RayQuery *q, CastKind kind)
{
  // Zeroing also clears the origin and previous-hit pointers, so a scatter cast carries no stale
  // face or hint.
  std::memset(q, 0, sizeof(*q));
  QVI_v3_copy(q->start, co);
  QVI_v3_copy(q->dir, dir);
  q->dist = far_dist;
  q->mode = RE_RAY_TRACE;
  q->layer_mask = -1;
  if (kind == CastKind::depth) {
    q->skip = RE_SKIP_VLR_NEIGHBOUR;
    q->origin_instance = shi->instance;
    q->origin_face = shi->face;
  }
  RayAccelObject *tree = render_active->ray_tree;
  if (tree == nullptr || !RE_rayaccel_cast(tree, q)) {
    return false;
  }
  // The cast has replaced far_dist in q->dist with the distance to the hit, which is why hit can
  // only be computed after it.
  QVI_v3_madd(hit, q->start, q->dir, q->dist);
  return true;
}

/* The hit of q shaded as a ray hit one volume boundary deeper. */
void shade_hit(const ShadingPoint *shi, RayQuery *q, float col[4])
{
  ShadingPoint hit;
  std::memset(&hit, 0, sizeof(hit));
  hit.mask = shi->mask;
  hit.use_derivatives = shi->use_derivatives;
  hit.thread = shi->thread;
  hit.pixel_x = shi->pixel_x;
  hit.pixel_y = shi->pixel_y;
  hit.lay = shi->lay;
  hit.light_override = shi->light_override;
  hit.material_override = shi->material_override;
  hit.depth = shi->depth + 1;
  hit.volume_depth = shi->volume_depth + 1;
  hit.pass_flag = 1;
  hit.combined_flag = 0xFFFFFF;
  // volume_trace marches from camera_co when it shades from inside, so the nested point must begin
  // where this ray began, not at the camera.
  QVI_v3_copy(hit.camera_co, q->start);
  col[0] = col[1] = col[2] = col[3] = 0.0f;
  // A point at volume_depth 99 still shades its hit; at 100 the ray ends with black and alpha 0,
  // which stops endless recursion between boundaries.
  if (shi->volume_depth < max_volume_depth) {
    ShadingOutput out;
    std::memset(&out, 0, sizeof(out));
    ray_hit_shade(q, &hit, &out);
    QVI_v3_copy(col, out.combined);
    col[3] = out.alpha;
  }
}

/* What lies behind co along the view, seen past face. */
void shade_behind(const ShadingPoint *shi, RenderFace *face, const float co[3], float col[4])
{
  RayQuery q;
  std::memset(&q, 0, sizeof(q));
  QVI_v3_copy(q.start, co);
  QVI_v3_copy(q.dir, shi->view);
  q.dist = far_dist;
  q.mode = RE_RAY_TRACE;
  q.skip = RE_SKIP_VLR_NEIGHBOUR | RE_SKIP_VLR_RENDER_CHECK;
  // The face left out is the one passed in, not shi->face: when looking past the far boundary, co
  // lies on that far face.
  q.origin_instance = shi->instance;
  q.origin_face = face;
  q.layer_mask = -1;
  RayAccelObject *tree = render_active->ray_tree;
  if (tree && RE_rayaccel_cast(tree, &q)) {
    shade_hit(shi, &q, col);
    return;
  }
  col[0] = col[1] = col[2] = col[3] = 0.0f;
  render_sky_view(col, co, shi->view, nullptr, shi->thread);
  float sun[3] = {0.0f, 0.0f, 0.0f};
  render_sun_view(sun, shi->view);
  QVI_v3_add(col, col, sun);
}

bool textured(const Material *ma, int bits)
{
  return (ma->mapto_textured & bits) != 0;
}

// Emitted light per unit of density. Textures modify the colour and the strength in place before
// the two are multiplied; volume_march applies the density.
void volume_emission(ShadingPoint *shi, float em[3], const float co[3])
{
  const VolumeSettings &vol = shi->material->vol;
  float value = vol.emission;
  QVI_v3_copy(em, vol.emission_col);
  if (textured(shi->material, map_emission | map_emission_colour)) {
    volume_textures_apply(shi, co, map_emission | map_emission_colour, em, &value);
  }
  QVI_v3_scale(em, em, value);
}

// Extinction per unit of density: what the transmission colour fails to let through, plus
// scattering. A transmission colour of 0.8 with scattering 1 gives 0.2 + 1 = 1.2. The callers
// multiply by density and distance.
void volume_extinction(ShadingPoint *shi, float sigma[3], const float co[3])
{
  const VolumeSettings &vol = shi->material->vol;
  float col[3];
  float value = vol.scattering;
  QVI_v3_copy(col, vol.transmission_col);
  if (textured(shi->material, map_scattering | map_transmission_colour)) {
    volume_textures_apply(shi, co, map_scattering | map_transmission_colour, col, &value);
  }
  for (int c = 0; c < 3; c++) {
    sigma[c] = (1.0f - col[c]) + value;
  }
}

// Share of the arriving light that is scattered on: colour * reflection * scattering. Reflection
// needs its own texture call because a call can change only one value besides the colour; the
// colour of that second call is thrown away. Density is left out here, since volume_march
// multiplies it in once.
void volume_out_scatter(ShadingPoint *shi, float out[3], const float co[3])
{
  const VolumeSettings &vol = shi->material->vol;
  float col[3];
  float value = vol.scattering;
  QVI_v3_copy(col, vol.reflection_col);
  if (textured(shi->material, map_scattering | map_reflection_colour)) {
    volume_textures_apply(shi, co, map_scattering | map_reflection_colour, col, &value);
  }
  float reflection = vol.reflection;
  if (textured(shi->material, map_reflection)) {
    float unused[3] = {0.0f, 0.0f, 0.0f};
    volume_textures_apply(shi, co, map_reflection, unused, &reflection);
  }
  QVI_v3_scale(out, col, reflection * value);
}

/* The shrink of one metaball axis by its half extent. */
float metaball_shrink(float q, float e)
{
  if (q > e) {
    return q - e;
  }
  if (q < -e) {
    return q + e;
  }
  return 0.0f;
}

// Field strength of the metaball at co, less the threshold and never below 0. A ball with rad 2
// and s 2, seen from 1 unit off its centre, has k = 1 - 1/4 = 0.75 and adds 2 * 0.75^3 = 0.84375;
// a threshold of 0.6 leaves 0.24375. Missing data or a matrix that can't be inverted counts as
// empty space.
float metaball_density(const Object *ob, const float co[3])
{
  const MetaBall *mb = static_cast<const MetaBall *>(ob->data);
  if (mb == nullptr) {
    return 0.0f;
  }
  float m[4][4], inv[4][4];
  QVI_m4_mul(m, ob->obmat, render_active->view_mat);
  if (!QVI_m4_invert(inv, m)) {
    return 0.0f;
  }
  float p[3];
  QVI_m4_transform_point_to(p, inv, co);
  float sum = 0.0f;
  for (const MetaElem *ml = static_cast<const MetaElem *>(mb->elems.first); ml; ml = ml->next) {
    const float d[3] = {p[0] - ml->x, p[1] - ml->y, p[2] - ml->z};
    float rot[3][3];
    QVI_quat_to_m3(rot, ml->quat);
    // The transpose of a rotation is its inverse, so this takes d into the element's own axes.
    QVI_m3_transpose(rot);
    float q[3];
    QVI_m3_transform_v3_to(q, rot, d);
    // The cases fall through on purpose: a cube shrinks z, y and x, a plane y and x, a tube x
    // alone. With a half extent of 1, an offset of 1.5 becomes 0.5 and 0.4 becomes 0, so the field
    // is flat in the core and falls off only outside it.
    switch (ml->type) {
      case MB_ELIPSOID:
        q[0] /= ml->expx;
        q[1] /= ml->expy;
        q[2] /= ml->expz;
        break;
      case MB_CUBE:
        q[2] = metaball_shrink(q[2], ml->expz);
        [[fallthrough]];
      case MB_PLANE:
        q[1] = metaball_shrink(q[1], ml->expy);
        [[fallthrough]];
      case MB_TUBE:
        q[0] = metaball_shrink(q[0], ml->expx);
        break;
      default:
        break;
    }
    // Guards the division by rad squared below.
    if (ml->rad <= 0.0f) {
      continue;
    }
    const float k = 1.0f - QVI_v3_len_sq(q) / (ml->rad * ml->rad);
    if (k > 0.0f) {
      const float f = ml->s * k * k * k;
      sum += (ml->flag & MB_NEGATIVE) ? -f : f;
    }
  }
  return std::max(sum - mb->thresh, 0.0f);
}

/* The jitter of the first sample: half a step, or a random fraction from the thread's
 * generator. */
float step_jitter(const ShadingPoint *shi)
{
  if (shi->material->vol.stepsize_type == RE_VOL_STEP_CONSTANT) {
    return 0.5f;
  }
  return QVI_thread_rand_float(shi->thread);
}

// Returns the factor for light reaching co: 1 when nothing blocks it. A shadow buffer takes
// precedence over ray shadows, and a lamp with neither, or a session without a ray tree, casts no
// shadow.
float lamp_shadow(ShadingPoint *shi, RenderLamp *lar, const float co[3])
{
  if (lar->shadow_buffer) {
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    return shadow_buffer_test(render_active, lar->shadow_buffer, co, zero, zero, 1.0f, 0.0f);
  }
  if (!(lar->mode & la_shad_ray) || render_active->ray_tree == nullptr) {
    return 1.0f;
  }
  RayQuery q;
  std::memset(&q, 0, sizeof(q));
  QVI_v3_copy(q.start, co);
  if (lar->type == LA_SUN || lar->type == LA_HEMI) {
    QVI_v3_negate(q.dir, lar->direction);
    q.dist = render_active->ray_max_dist;
  }
  else {
    QVI_v3_sub(q.dir, lar->position, co);
    q.dist = QVI_v3_length(q.dir);
  }
  q.mode = RE_RAY_TRACE;
  q.skip = RE_SKIP_VLR_RENDER_CHECK | RE_SKIP_VLR_NON_SOLID_MATERIAL;
  q.layer_mask = (lar->mode & (la_layer | la_layer_shadow)) ? lar->lay : -1;
  const int thread = shi->thread;
  assert(thread >= 0 && thread < RE_MAX_THREADS);
  // The slot belongs to this thread, so the last blocker can be read and written back without a
  // lock; neighbouring samples tend to be blocked by the same thing. A thread number out of range
  // would index past the slots.
  q.previous_hit = static_cast<RayAccelObject *>(lar->last_hit[thread].value);
  const int hit = RE_rayaccel_cast(render_active->ray_tree, &q);
  lar->last_hit[thread].value = q.previous_hit;
  return hit ? 0.0f : 1.0f;
}

// Light that one lamp scatters at co along the view: lamp colour and visibility, then shadow or
// transmission according to the shade type, then phase and out-scattering. The cheap rejections
// come first because the later steps may cast rays and run a whole march.
void lamp_contribution(ShadingPoint *shi, float col[3], const float co[3], RenderLamp *lar)
{
  QVI_v3_zero(col);
  const VolumeSettings &vol = shi->material->vol;
  if ((lar->mode & la_layer) && shi->instance && !(unsigned(lar->lay) & shi->instance->lay)) {
    return;
  }
  if (!(unsigned(lar->lay) & shi->lay) || lar->energy == 0.0f) {
    return;
  }
  float lv[3], dist;
  const float visibility = lamp_visibility(lar, co, lv, &dist);
  if (visibility == 0.0f) {
    return;
  }
  float l[3];
  // From here l points from co towards the lamp, as both the boundary cast and the phase function
  // need it.
  QVI_v3_negate(l, lv);
  col[0] = lar->r;
  col[1] = lar->g;
  col[2] = lar->b;
  if (lar->mode & la_texture) {
    shi->use_derivatives = 0;
    lamp_textures_apply(lar, lv, shi, col, la_texture);
  }
  QVI_v3_scale(col, col, visibility);

  // Shadowed volumes test only for blockers. The shaded and multiple types also dim the light by
  // the medium it crosses, and test blockers only if MA_VOL_RECV_EXT_SHADOW is set. Other types,
  // such as shadeless, take the lamp's light undimmed.
  if (vol.shade_type == RE_VOL_SHADE_SHADOWED) {
    QVI_v3_scale(col, col, lamp_shadow(shi, lar, co));
  }
  else if (vol.shade_type == RE_VOL_SHADE_SHADED || vol.shade_type == RE_VOL_SHADE_MULTIPLE ||
           vol.shade_type == RE_VOL_SHADE_SHADED_MULTIPLE) {
    if (vol.shadeflag & MA_VOL_RECV_EXT_SHADOW) {
      QVI_v3_scale(col, col, lamp_shadow(shi, lar, co));
      // Light this faint isn't worth the boundary cast and the march that follow.
      if (volume_luminance(col) < 0.001f) {
        return;
      }
    }
    float hit[3];
    RayQuery q;
    if (boundary_cast(shi, co, l, hit, &q, CastKind::scatter)) {
      if (q.hit_face->mat && q.hit_face->mat->material_type == MA_TYPE_SURFACE) {
        QVI_v3_zero(col);
        return;
      }
      const float *end = hit;
      // The medium counts only as far as the lamp: with the boundary 5 away and the lamp 2 away,
      // the march ends at the lamp. Sun and hemi lamps are excluded, so their light is dimmed all
      // the way to the boundary.
      if (lar->type != LA_SUN && lar->type != LA_HEMI && q.dist > dist) {
        end = lar->position;
      }
      float tr[3];
      volume_transmission(shi, tr, co, end);
      QVI_v3_mul(col, col, tr);
    }
  }
  if (volume_luminance(col) < 0.001f) {
    return;
  }
  float out[3];
  volume_out_scatter(shi, out, co);
  const float phase = volume_phase(vol.asymmetry, shi->view, l);
  for (int c = 0; c < 3; c++) {
    col[c] *= phase * out[c];
  }
}

/* The cached scattering when the instance has a light cache. */
bool cached_scatter(const ShadingPoint *shi, float col[3], const float co[3])
{
  const ObjectInstanceRen *obi = shi->instance;
  if (obi == nullptr || obi->volume_light_cache == nullptr || obi->object_ren == nullptr) {
    return false;
  }
  volume_precache_sample(obi->volume_light_cache, obi->object_ren->bbox, co, col);
  return true;
}

// Where the caller stands: outside means a boundary face is being shaded, inside means the camera
// itself is within the medium.
enum class TraceMode { outside, inside };

bool material_in_camera_volumes(const Material *ma)
{
  for (const CameraInsideVolume *civ =
           static_cast<const CameraInsideVolume *>(render_active->camera_volumes.first);
       civ; civ = civ->next) {
    if (civ->ma == ma) {
      return true;
    }
  }
  return false;
}

// Finds the stretch of medium to march and the colour behind it, then writes the result to shr. A
// face seen from its back means the ray was already inside, so the stretch runs from camera_co to
// co; otherwise it runs from co to the next boundary along the view. If no boundary follows,
// nothing is marched.
void volume_trace(ShadingPoint *shi, ShadingOutput *shr, TraceMode mode)
{
  const Material *ma = shi->material;
  const bool ztransp = shi->depth == 0 && (ma->mode & MA_TRANSP) && (ma->mode & MA_ZTRANSP);
  // Taken before mode may change below. A flipped face still has to trace what lies behind it,
  // while the camera-inside call already has that colour in shr->combined.
  const bool behind = mode == TraceMode::outside;
  if (mode == TraceMode::outside && shi->normal_flipped) {
    mode = TraceMode::inside;
  }
  // Back faces of such a material are drawn only when the camera is inside that material;
  // otherwise shr stays as the caller set it up.
  if (ztransp && mode == TraceMode::inside && !material_in_camera_volumes(ma)) {
    return;
  }
  float col[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (mode == TraceMode::inside) {
    if (behind && !ztransp) {
      shade_behind(shi, shi->face, shi->co, col);
    }
    else if (!behind) {
      QVI_v4_copy(col, shr->combined);
    }
    const float start[3] = {shi->camera_co[0], shi->camera_co[1], shi->camera_co[2]};
    const float end[3] = {shi->co[0], shi->co[1], shi->co[2]};
    volume_march(shi, col, start, end);
  }
  else {
    float hit[3];
    RayQuery q;
    if (boundary_cast(shi, shi->co, shi->view, hit, &q, CastKind::depth)) {
      if (!ztransp) {
        // Meeting the same material means the far side of the volume, so the view continues past
        // that face. Any other material is something met in the medium and is shaded itself.
        if (q.hit_face->mat == shi->material) {
          shade_behind(shi, q.hit_face, hit, col);
        }
        else {
          shade_hit(shi, &q, col);
        }
      }
      const float start[3] = {shi->co[0], shi->co[1], shi->co[2]};
      volume_march(shi, col, start, hit);
    }
  }
  // With ztransp nothing behind was traced, so the march's own alpha is kept. Otherwise col
  // already includes the background and the result is opaque.
  col[3] = ztransp ? std::min(col[3], 1.0f) : 1.0f;
  QVI_v3_copy(shr->combined, col);
  shr->alpha = col[3];
  QVI_v3_copy(shr->diffuse, col);
}

} // namespace

// The weights add up to 1, so a grey value comes back unchanged and 1 - luminance of a
// transmission between 0 and 1 is a valid alpha.
float volume_luminance(const float col[3])
{
  return 0.212671f * col[0] + 0.71516f * col[1] + 0.072169f * col[2];
}

// Schlick's approximation of the Henyey-Greenstein phase function, with 0.25 as the even level.
// For g = 0.5, k is 0.70625: a lamp straight ahead along the view gets about 1.45, one straight
// behind about 0.043. Both vectors must have unit length.
float volume_phase(float g, const float w[3], const float wp[3])
{
  if (g == 0.0f) {
    return 0.25f;
  }
  const float k = 1.55f * g - 0.55f * g * g * g;
  const float d = 1.0f - k * QVI_v3_dot(w, wp);
  return 0.25f * (1.0f - k * k) / (d * d);
}

float RE_volume_density(ShadingPoint *shi, const float co[3])
{
  const VolumeSettings &vol = shi->material->vol;
  float d = vol.density;
  if (textured(shi->material, map_density)) {
    float unused[3] = {0.0f, 0.0f, 0.0f};
    volume_textures_apply(shi, co, map_density, unused, &d);
  }
  const Object *ob = shi->object ? shi->object->object : nullptr;
  if (ob && ob->type == OB_META) {
    const float m = metaball_density(ob, co);
    // The field can only thin the medium: 0.25 quarters the density, while 1 or more leaves it
    // alone, so the core of a blob isn't denser than the material asks for.
    if (m < 1.0f) {
      d *= m;
    }
  }
  return d * vol.density_scale;
}

/* A march takes at most this many samples: a step of 1e-30 would otherwise take forever (and
 * stop advancing once t + s rounds back to t), so a tinier step is widened to length / most. */
constexpr float march_samples_most = 100000.0f;

// For a length of 10, a step of 1e-30 becomes 0.0001. A step of 0 or less is passed through, and
// the loops then take no samples at all: transmission stays 1 and a march leaves the colour behind
// unchanged.
static float march_step(float stepsize, float length)
{
  return stepsize > 0.0f ? std::max(stepsize, length / march_samples_most) : stepsize;
}

// Transmission between a and b as exp(-tau), where tau sums density * extinction * distance since
// the previous sample. Extinction is read once, at a, so its textures don't vary along the way;
// density is read at each sample. Equal points give length 0, hence no samples and full
// transmission.
void volume_transmission(ShadingPoint *shi, float tr[3], const float a[3], const float b[3])
{
  float u[3];
  QVI_v3_sub(u, b, a);
  const float length = QVI_v3_normalize(u);
  const float s = march_step(shi->material->vol.stepsize, length);
  float sigma[3];
  volume_extinction(shi, sigma, a);
  float tau[3] = {0.0f, 0.0f, 0.0f};
  float t = s * step_jitter(shi), t_prev = 0.0f;
  float p[3], step[3];
  QVI_v3_madd(p, a, u, t);
  QVI_v3_scale(step, u, s);
  while (t < length && s > 0.0f) {
    const float d = RE_volume_density(shi, p);
    for (int c = 0; c < 3; c++) {
      tau[c] += (t - t_prev) * d * sigma[c];
    }
    QVI_v3_add(p, p, step);
    t_prev = t;
    t += s;
  }
  for (int c = 0; c < 3; c++) {
    tr[c] = std::exp(-tau[c]);
  }
}

// Walks front to back, holding in tr what still gets through from the current sample to start.
// With a step of 1, density 0.5 and extinction 1.2, a sample scales tr by exp(-0.6), about 0.55;
// light of 1 there then adds 0.5 * 0.55, about 0.27, if the previous sample was a full step back.
void volume_march(ShadingPoint *shi, float col[4], const float start[3], const float end[3])
{
  const VolumeSettings &vol = shi->material->vol;
  float u[3];
  QVI_v3_sub(u, end, start);
  const float length = QVI_v3_normalize(u);
  const float s = march_step(vol.stepsize, length);
  float sigma[3];
  volume_extinction(shi, sigma, start);
  float t = s * step_jitter(shi), t_prev = 0.0f;
  float p[3], step[3], half_step[3];
  QVI_v3_madd(p, start, u, t);
  QVI_v3_scale(step, u, s);
  QVI_v3_scale(half_step, step, 0.5f);
  float tr[3] = {1.0f, 1.0f, 1.0f};
  float radiance[3] = {0.0f, 0.0f, 0.0f};
  /* A step of 0 would never advance. */
  while (t < length && s > 0.0f) {
    const float d = RE_volume_density(shi, p);
    // Near-empty samples skip the texture and lamp work. t_prev still moves on below, so the next
    // dense sample is weighted by its own stretch and not by the gap.
    if (d > 0.01f) {
      const float w = d * (t - t_prev);
      for (int c = 0; c < 3; c++) {
        tr[c] *= std::exp(-s * d * sigma[c]);
      }
      // Once this little gets through, samples further on would hardly show, so the march stops
      // early; the colour behind is still dimmed by the tr reached.
      if (volume_luminance(tr) < vol.depth_cutoff) {
        break;
      }
      float em[3], scatter[3];
      volume_emission(shi, em, p);
      float mid[3];
      QVI_v3_add(mid, p, half_step);
      // The cache is read half a step further on than the sample; without a cache the lamps are
      // evaluated at the sample itself.
      if (!cached_scatter(shi, scatter, mid)) {
        volume_in_scatter(shi, scatter, p);
      }
      for (int c = 0; c < 3; c++) {
        radiance[c] += w * tr[c] * (em[c] + scatter[c]);
      }
    }
    QVI_v3_add(p, p, step);
    t_prev = t;
    t += s;
  }
  for (int c = 0; c < 3; c++) {
    col[c] = tr[c] * col[c] + radiance[c];
  }
  col[3] = 1.0f - volume_luminance(tr);
}

void volume_in_scatter(ShadingPoint *shi, float col[3], const float co[3])
{
  QVI_v3_zero(col);
  ListBase *lights = shade_light_list(shi);
  for (GroupObject *go = static_cast<GroupObject *>(lights->first); go; go = go->next) {
    RenderLamp *lar = static_cast<RenderLamp *>(go->lampren);
    if (lar == nullptr) {
      continue;
    }
    float lamp_col[3];
    lamp_contribution(shi, lamp_col, co, lar);
    QVI_v3_add(col, col, lamp_col);
  }
}

void RE_volume_shade_outside(ShadingPoint *shi, ShadingOutput *shr)
{
  std::memset(shr, 0, sizeof(*shr));
  volume_trace(shi, shr, TraceMode::outside);
}

// Adds the medium around the camera in front of what shr already holds. The point borrows the
// material, instance and object of the first camera volume, because the march reads them from shi,
// and gets its own back afterwards.
void RE_volume_shade_inside(ShadingPoint *shi, ShadingOutput *shr)
{
  const CameraInsideVolume *civ =
      static_cast<const CameraInsideVolume *>(render_active->camera_volumes.first);
  if (civ == nullptr) {
    return;
  }
  Material *material = shi->material;
  ObjectInstanceRen *instance = shi->instance;
  ObjectRen *object = shi->object;
  shi->material = civ->ma;
  shi->instance = civ->obi;
  shi->object = civ->obi ? civ->obi->object_ren : nullptr;
  // Has to be read before volume_trace, which overwrites alpha. An old alpha of 0.5 and a new one
  // of 0.7 are clamped to 1.
  const float a0 = shr->alpha;
  volume_trace(shi, shr, TraceMode::inside);
  shr->alpha = std::clamp(shr->alpha + a0, 0.0f, 1.0f);
  shi->material = material;
  shi->instance = instance;
  shi->object = object;
}

void RE_volume_shade_shadow(ShadingPoint *shi, ShadingOutput *shr, RayQuery *query)
{
  std::memset(shr, 0, sizeof(*shr));
  float start[3], end[3];
  // A flipped normal means the shadow ray leaves the volume at co, so the medium lies between the
  // ray's start and co. Otherwise the ray enters at co and the far side must be searched for.
  if (shi->normal_flipped) {
    QVI_v3_copy(start, query->start);
    QVI_v3_copy(end, shi->co);
  }
  else {
    RayQuery q;
    if (!boundary_cast(shi, shi->co, shi->view, end, &q, CastKind::depth)) {
      shr->combined[3] = 1.0f;
      shr->alpha = 1.0f;
      return;
    }
    QVI_v3_copy(start, shi->co);
  }
  float tr[3];
  volume_transmission(shi, tr, start, end);
  QVI_v3_copy(shr->combined, tr);
  shr->combined[3] = 1.0f - volume_luminance(tr);
}

// Counts the faces crossed going up from co: from inside a closed ball the ray crosses one, giving
// 1; from below it crosses two, giving 0. This holds only for closed meshes.
int point_inside_tree(RayAccelObject *tree, const float co[3])
{
  if (tree == nullptr) {
    return 0;
  }
  RayQuery q;
  std::memset(&q, 0, sizeof(q));
  QVI_v3_copy(q.start, co);
  q.dir[2] = 1.0f;
  q.dist = far_dist;
  q.mode = RE_RAY_TRACE;
  q.layer_mask = -1;
  int count = 0;
  for (int i = 0; i < 20; i++) {
    if (!RE_rayaccel_cast(tree, &q)) {
      break;
    }
    // The next cast starts on the face just hit. The step must use q.dist before it is reset, and
    // that face is then named as origin so that it isn't counted twice.
    QVI_v3_madd(q.start, q.start, q.dir, q.dist);
    q.dist = far_dist;
    q.skip = RE_SKIP_VLR_NEIGHBOUR;
    q.origin_instance = q.hit_instance;
    q.origin_face = q.hit_face;
    count++;
  }
  return count & 1;
}

int RE_point_inside_instance(RenderSession *re, ObjectInstanceRen *obi, const float co[3])
{
  RayAccelObject *tree = ray_object_tree_get(re, obi);
  return tree ? point_inside_tree(tree, co) : 0;
}
