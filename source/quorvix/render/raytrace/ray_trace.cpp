/* Ray-traced mirror and refraction: recursive rays through the session's tree, hits shaded as
 * new shading points, glossy variants averaged over QMC samples. */

#include <algorithm>
#include <cmath>
#include <cstring>

#include "QVI_math_vector.h"
#include "RE_hooks.h"
#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_raytrace.h"
#include "RE_render_types.h"
#include "material_shade.h"
#include "material_types.h"
#include "ray_shade.h"
#include "shading_models.h"
#include "shading_point.h"
#include "sky_pixel.h"
#include "texture_slots.h"

// Adds mirror reflection and refraction to a shaded point by following rays through the scene. The
// entry point splits off the specular part, runs the refraction loop and then the mirror loop, and
// blends both into the combined colour. Those loops spread rays by the material's gloss and
// average the results of a recursive tracer, which shades each hit as a new point and may branch
// into one transmitted and one mirrored ray. Transparency is resolved before reflection
// throughout, since the mirror blend needs the finished diffuse colour. The starting point is
// handed down unchanged through the recursion, so its material sets the distance limit and the
// colour of a miss.
static const int ma_transp = 0x10000;
static const int ma_raytransp = 0x20000;
static const int ma_raymirror = 0x40000;
static const int ma_tangent_v = 0x4000000;
static const double ray_unbounded = 1e33;

static void normalize_or_zero(float v[3])
{
  // Guards against a near-zero length, for which dividing by the length would give a meaningless
  // direction.
  if (QVI_v3_dot(v, v) <= 1e-35f) {
    QVI_v3_zero(v);
  }
  else {
    QVI_v3_normalize(v);
  }
}

// Bends the unit vector v at a surface with unit normal n. A positive dot product uses 1 / index,
// any other uses index itself. With index 1.5 and a dot product of 0.6, t is about 0.72 and the
// ray passes; at -0.6, t is 1 - 2.25 * 0.64 = -0.44, which is total internal reflection. The
// function then returns 0 and leaves out as a copy of v.
int ray_refract_dir(float out[3], const float v[3], const float n[3], float index)
{
  QVI_v3_copy(out, v);
  const float d = QVI_v3_dot(v, n);
  float k, c;
  if (d > 0.0f) {
    k = 1.0f / index;
    const float t = 1.0f - k * k * (1.0f - d * d);
    if (t <= 0.0f) {
      return 0;
    }
    c = std::sqrt(t) - d * k;
  }
  else {
    const float t = 1.0f - index * index * (1.0f - d * d);
    if (t <= 0.0f) {
      return 0;
    }
    c = -d * index - std::sqrt(t);
    k = index;
  }
  for (int a = 0; a < 3; a++) {
    out[a] = c * n[a] + k * v[a];
  }
  return 1;
}

void ray_reflect_dir(float out[3], const float in[3], const float n[3], const float *fn)
{
  const float d = 2.0f * QVI_v3_dot(in, n);
  for (int a = 0; a < 3; a++) {
    out[a] = in[a] - d * n[a];
  }
  if (fn) {
    const float f = QVI_v3_dot(out, fn);
    if (f > 0.0f) {
      for (int a = 0; a < 3; a++) {
        // Normals here point along the view, so a reflected ray with a positive dot product would
        // go into the surface. Removing slightly more than that part turns it just outwards: 0.2
        // becomes 0.2 - 0.21 = -0.01 for a unit fn.
        out[a] -= (f + 0.01f) * fn[a];
      }
    }
  }
}

/* Material or vertex colour with textures, and the Fresnel-weighted alpha: what a transparent
 * shadow needs of a hit. */
static void shade_colour_only(ShadingPoint *shi, ShadingOutput *shr)
{
  const Material *ma = shi->material;
  if (ma->texco) {
    material_textures_apply(shi);
  }
  // Vertex colours are copied after the textures have run, so they replace the colour the textures
  // left.
  if (shi->mode & MA_VERTEXCOLP) {
    shi->r = shi->vertex_color[0];
    shi->g = shi->vertex_color[1];
    shi->b = shi->vertex_color[2];
  }
  shr->diffuse[0] = shi->r;
  shr->diffuse[1] = shi->g;
  shr->diffuse[2] = shi->b;
  float alpha = shi->alpha;
  if (ma->fresnel_tra != 0.0f) {
    alpha *= fresnel_factor(shi->view, shi->normal, ma->fresnel_tra_i, ma->fresnel_tra);
  }
  shr->alpha = alpha;
}

void ray_hit_shade(RayQuery *q, ShadingPoint *shi, ShadingOutput *shr)
{
  for (int a = 0; a < 3; a++) {
    // Uses the query's own direction, not the normalised view, because q->dist counts in lengths
    // of q->dir, which shadow rays leave unnormalised.
    shi->co[a] = q->start[a] + q->dist * q->dir[a];
  }
  QVI_v3_copy(shi->view, q->dir);
  normalize_or_zero(shi->view);

  RenderFace *face = q->hit_face;
  ObjectInstanceRen *obi = q->hit_instance;
  if (face->v4) {
    // A quad is stored as two triangles, and u and v refer to the one that was hit. Naming the
    // wrong corners would interpolate normals and texture coordinates from the wrong vertices.
    if (q->hit_part == 2) {
      shading_point_set_triangle(shi, obi, obi->object_ren, face, 2, 1, 3);
    }
    else {
      shading_point_set_triangle(shi, obi, obi->object_ren, face, 0, 1, 3);
    }
  }
  else {
    shading_point_set_triangle(shi, obi, obi->object_ren, face, 0, 1, 2);
  }
  shade_material_values_load(shi);
  Material *ma = shi->material;

  // The hit has no pixel footprint of its own, so derivatives are zeroed and switched off while
  // shading; the caller's setting is restored at the end.
  const short use_derivatives = shi->use_derivatives;
  shi->use_derivatives = 0;
  QVI_v3_zero(shi->dco_dx);
  QVI_v3_zero(shi->dco_dy);
  if (ma->texco & (TEXCO_REFL | TEXCO_NORM)) {
    QVI_v3_zero(shi->dreflect_dx);
    QVI_v3_zero(shi->dreflect_dy);
    QVI_v3_zero(shi->dnormal_dx);
    QVI_v3_zero(shi->dnormal_dy);
  }

  shi->u = q->u;
  shi->v = q->v;
  shi->du_dx = shi->du_dy = shi->dv_dx = shi->dv_dy = 0.0f;
  shading_point_set_normals(shi);
  // Turns the normals so that the face normal points along the ray. It must follow
  // shading_point_set_normals and come before anything that reads the side of the surface.
  if (QVI_v3_dot(shi->face_normal, shi->view) < 0.0f) {
    shading_point_flip_normals(shi);
  }
  shading_point_set_texco(shi);

  if (ma->material_type == MA_TYPE_VOLUME) {
    if (q->mode == RE_RAY_TRACE) {
      RE_volume_shade_outside(shi, shr);
    } else {
      RE_volume_shade_shadow(shi, shr, q);
    }
  }
  else if (q->mode == RE_RAY_SHADOW_TRA) {
    // A point already inside a node tree takes the plain colour path instead, so the tree is not
    // entered again from its own shadow rays.
    if (ma->nodetree && ma->use_nodes && shi->in_node_tree == 0) {
      if (RE_node_hooks.shader_tree_shade) {
        RE_node_hooks.shader_tree_shade(shi, shr);
      }
      // Puts the face's material back after the tree has run, because callers read the filter,
      // alpha and mirror settings from shi->material next.
      shi->material = face->mat;
    }
    else {
      shade_colour_only(shi, shr);
    }
  }
  else if (ma->nodetree && ma->use_nodes) {
    if (RE_node_hooks.shader_tree_shade) {
      RE_node_hooks.shader_tree_shade(shi, shr);
    }
    shi->material = face->mat;
  }
  else {
    const int depth = shi->depth;
    if (shi->volume_depth == 0) {
      // Still not 0, so the shadow code goes on treating the hit as a secondary point during the
      // material loop.
      shi->depth = -1;
    }
    shade_material_loop(shi, shr);
    shi->depth = depth;
    // Separates the specular part, because the recursive tracer blends diffuse by alpha and mirror
    // strength and adds specular on its own.
    QVI_v3_sub(shr->diffuse, shr->combined, shr->specular);
  }
  shi->use_derivatives = use_derivatives;
}

float ray_transmission_falloff(const RayQuery *q, ShadingPoint *shi, ShadingOutput *shr)
{
  const Material *ma = shi->material;
  if (!(ma->mode & ma_transp)) {
    return -1.0f;
  }
  if (ma->tx_limit <= 0.0f) {
    return 1.0f;
  }
  float d3[3];
  QVI_v3_sub(d3, shi->co, q->start);
  // The distance travelled inside the material scales alpha as well as the filter. At 0.5 units
  // with a limit of 2 and a falloff of 2, alpha 0.8 becomes 0.8 * 0.25 = 0.2 and the result is
  // 0.5. At 3 units the distance is cut to 2, and 0.8 * 4 is held at 1.
  const float d = std::min(QVI_v3_length(d3), ma->tx_limit);
  const float p = std::clamp(ma->tx_falloff, 0.0f, 10.0f);
  shr->alpha = std::min(shr->alpha * std::pow(d, p), 1.0f);
  return d;
}

static void ray_miss_colour(float col[4], ShadingPoint *ship, ShadingOutput *shrp,
                            const RayQuery *q, ShadingPoint *shi)
{
  const Material *ma = ship->material;
  // A value of 1 gives the starting material's own colour and 0 gives sky plus sun. Other values
  // leave col as the caller set it, so callers must fill it beforehand.
  if (ma->fadeto_mir == 1) {
    QVI_v3_copy(col, shrp->combined);
  }
  else if (ma->fadeto_mir == 0) {
    // Overwrites the point's view, so this must not run while the caller still needs the old one.
    QVI_v3_copy(shi->view, q->dir);
    normalize_or_zero(shi->view);
    render_sky_view(col, q->start, shi->view, nullptr, ship->thread);
    float sun[3] = {0.0f, 0.0f, 0.0f};
    render_sun_view(sun, shi->view);
    QVI_v3_add(col, col, sun);
  }
}

static void ray_distance_fade(float col[4], const float fade[4], const RayQuery *q,
                              const ShadingPoint *shi, float dist_mir)
{
  float d[3];
  QVI_v3_sub(d, q->start, shi->co);
  // Fades towards the miss colour as the hit nears the distance limit, which avoids a hard edge
  // there. A hit at 2 with a limit of 8 keeps 0.75 of its colour and takes 0.25 of the fade.
  const float b = 1.0f - QVI_v3_length(d) / dist_mir;
  for (int c = 0; c < 3; c++) {
    col[c] = b * col[c] + (1.0f - b) * fade[c];
  }
}

// Bit 0 of flags applies the transmission falloff to this stretch, and bit 1 says the ray is
// travelling inside a refracting surface. Each level can start two more rays, so a depth of 3 may
// cost up to 1 + 2 + 4 + 8 = 15 casts.
void ray_trace_recursive(ShadingPoint *ship, ShadingOutput *shrp, int depth, const float start[3],
                         const float dir[3], float col[4], ObjectInstanceRen *obi,
                         RenderFace *face, int flags)
{
  const float dist_mir = ship->material->dist_mir;
  RayQuery q;
  std::memset(&q, 0, sizeof(q));
  QVI_v3_copy(q.start, start);
  QVI_v3_copy(q.dir, dir);
  q.dist = dist_mir > 0.0f ? dist_mir : float(ray_unbounded);
  q.mode = RE_RAY_TRACE;
  q.origin_instance = obi;
  q.origin_face = face;
  q.skip = RE_SKIP_VLR_NEIGHBOUR | RE_SKIP_VLR_RENDER_CHECK;
  q.layer_mask = -1;

  ShadingPoint shi;
  ShadingOutput shr;
  std::memset(&shi, 0, sizeof(shi));
  std::memset(&shr, 0, sizeof(shr));
  // Without a tree the ray counts as a miss, so a cancelled build still gives a defined colour.
  if (!render_active->ray_tree || !RE_rayaccel_cast(render_active->ray_tree, &q)) {
    ray_miss_colour(col, ship, shrp, &q, &shi);
    return;
  }
  shi.thread = ship->thread;
  shi.mask = ship->mask;
  shi.use_derivatives = ship->use_derivatives;
  shi.pixel_x = ship->pixel_x;
  shi.pixel_y = ship->pixel_y;
  shi.lay = ship->lay;
  shi.light_override = ship->light_override;
  shi.material_override = ship->material_override;
  shi.depth = 1;
  shi.pass_flag = 1;
  shi.combined_flag = 0xFFFFFF;
  ray_hit_shade(&q, &shi, &shr);

  float w = 1.0f;
  if (flags & 1) {
    // Must come before shr.alpha is tested below, because it can change whether the hit still lets
    // light through.
    w = ray_transmission_falloff(&q, &shi, &shr);
  }
  // The last level takes the surface as it is: col[3] keeps the caller's value and no distance
  // fade is applied.
  if (depth <= 0) {
    QVI_v3_add(col, shr.diffuse, shr.specular);
    return;
  }

  const Material *hm = shi.material;
  if ((hm->mode_l & ma_transp) && shr.alpha < 1.0f) {
    const float a = shr.alpha;
    float next[3];
    int next_flags;
    if ((hm->mode & ma_transp) && (hm->mode & ma_raytransp)) {
      float n[3];
      QVI_v3_copy(n, shi.normal);
      // The normals were turned along the view, so they alone cannot tell entering from leaving.
      // The flag makes up for that: with an index of 1.5, an entering ray uses 1 / 1.5 and a
      // leaving one, with the normal negated, uses 1.5.
      if (flags & 2) {
        QVI_v3_negate(n, n);
      }
      if (!ray_refract_dir(next, shi.view, n, shi.ang)) {
        // When no refracted direction exists the ray is mirrored instead, and the extra normal
        // keeps it on the side it came from.
        ray_reflect_dir(next, shi.view, n, shi.normal);
      }
      // Turns the falloff on and swaps inside for outside: 3 becomes 1 on leaving, and 1 or 0
      // becomes 3 on entering.
      next_flags = (flags | 1) ^ 2;
    }
    else {
      QVI_v3_copy(next, shi.view);
      next_flags = 0;
    }
    // Starts from the surface's own diffuse, so a miss that writes no colour still leaves
    // something sensible to blend.
    float p[4] = {shr.diffuse[0], shr.diffuse[1], shr.diffuse[2], col[3]};
    ray_trace_recursive(ship, shrp, depth - 1, shi.co, next, p, shi.instance, shi.face,
                        next_flags);
    const float nf = hm->filter * w;
    const float surf[3] = {shi.r, shi.g, shi.b};
    for (int c = 0; c < 3; c++) {
      // What lies behind is tinted by the filter, then mixed by alpha. With nf = 1, surface 0.5, a
      // = 0.25, 0.8 behind and diffuse 0.4, the result is 0.5 * 0.75 * 0.8 + 0.25 * 0.4 = 0.4.
      shr.diffuse[c] = (1.0f + nf * (surf[c] - 1.0f)) * (1.0f - a) * p[c] + a * shr.diffuse[c];
      shr.specular[c] *= a;
    }
    // Coverage adds up front to back: 0.4 here and 0.5 behind give 0.4 + 0.6 * 0.5 = 0.7.
    col[3] = a + (1.0f - a) * p[3];
  }
  else {
    col[3] = 1.0f;
  }

  float i = 0.0f;
  if ((hm->mode_l & ma_raymirror) && shi.ray_mirror != 0.0f) {
    i = shi.ray_mirror * fresnel_factor(shi.view, shi.normal, hm->fresnel_mir_i, hm->fresnel_mir);
  }
  if (i != 0.0f) {
    float r[3];
    ray_reflect_dir(r, shi.view, shi.normal, nullptr);
    float m[4] = {0, 0, 0, 0};
    // Mirrored rays start with flags 0, so they carry neither the falloff nor the inside state.
    ray_trace_recursive(ship, shrp, depth - 1, shi.co, r, m, shi.instance, shi.face, 0);
    const float mir[3] = {shi.mirr, shi.mirg, shi.mirb};
    for (int c = 0; c < 3; c++) {
      // The reflection is held back where specular is already bright, and diffuse gives way by i.
      // With specular 0.2, i = 0.5, mirror colour 1, m = 0.5 and diffuse 0.4, this is 0.2 + 0.2 +
      // 0.2 = 0.6.
      col[c] = shr.specular[c] + i * mir[c] * (1.0f - shr.specular[c]) * m[c] +
               (1.0f - i) * shr.diffuse[c];
    }
  }
  else {
    QVI_v3_add(col, shr.diffuse, shr.specular);
  }

  if (dist_mir > 0.0f) {
    float fade[4] = {0, 0, 0, 0};
    // Runs last, because fetching the sky overwrites shi.view, which the rays above still needed.
    ray_miss_colour(fade, ship, shrp, &q, &shi);
    ray_distance_fade(col, fade, &q, &shi, dist_mir);
  }
}

/* Sampler of a glossy loop, or null when blur is 0 (one exact ray). */
static QMCSampler *glossy_sampler(float blur, int *max, float adapt, const ShadingPoint *shi)
{
  if (blur > 0.0f) {
    // A loop that may stop early needs Halton, whose leading samples are already well spread; a
    // fixed count suits Hammersley. The table is sized by the starting *max, and the loops only
    // lower that number afterwards.
    QMCSampler *qsa = qmc_sampler_acquire(adapt != 0.0f ? QMC_HALTON : QMC_HAMMERSLEY, *max,
                                          render_active, shi->thread);
    qmc_sampler_thread_init(shi->thread, qsa);
    return qsa;
  }
  *max = 1;
  return nullptr;
}

// Averages mirror rays around normals that are tilted at random. The fresnel argument does not
// scale the result; it only lets weak reflections finish with fewer rays.
void ray_glossy_reflect(float col[3], ShadingPoint *shi, ShadingOutput *shr, float fresnel)
{
  const Material *ma = shi->material;
  // Full gloss gives 0 and therefore one exact ray; a gloss of 0.5 gives 0.125, and lower gloss
  // spreads the rays further.
  const float blur = std::pow(1.0f - ma->gloss_mir, 3.0f);
  int max = ma->samp_gloss_mir;
  const float k = 1.0f - ma->aniso_gloss_mir;
  float sum[3] = {0, 0, 0}, sumsq[3] = {0, 0, 0};
  QMCSampler *qsa = glossy_sampler(blur, &max, ma->adapt_thresh_mir, shi);
  int n = 0;
  while (n < max) {
    float normal[3];
    QVI_v3_copy(normal, shi->normal);
    if (max >= 2 && qsa) {
      double s[2];
      qmc_sample(qsa, shi->thread, n, s);
      const float phi = 2.0f * float(M_PI) * float(s[0]);
      // c and sigma act as cosine and sine of the tilt. With blur 0.125 and s[1] = 0.25, c is
      // about 0.84 and sigma about 0.54; a blur near 0 keeps c near 1 and the normal almost
      // unchanged.
      const float c = std::pow(float(s[1]), blur);
      const float sigma = std::sqrt(std::max(1.0f - c * c, 0.0f));
      if (ma->mode & ma_tangent_v) {
        float nt[3];
        QVI_v3_cross(nt, shi->normal, shi->tangent);
        for (int a = 0; a < 3; a++) {
          // Scaling only the tangent axis stretches the highlight: an aniso_gloss_mir of 0.75
          // leaves a quarter of the spread along it.
          normal[a] += std::cos(phi) * sigma * nt[a] + std::sin(phi) * sigma * k * shi->tangent[a];
        }
      }
      else {
        float x[3], y[3];
        QVI_v3_ortho_basis(x, y, shi->normal);
        for (int a = 0; a < 3; a++) {
          normal[a] += std::cos(phi) * sigma * x[a] + std::sin(phi) * sigma * y[a];
        }
      }
      normalize_or_zero(normal);
    }
    float dir[3];
    // On smooth faces the interpolated normal can send a ray below the real surface, so the face
    // normal is passed along to correct it.
    if (shi->face && (shi->face->flag & R_FACE_SMOOTH)) {
      ray_reflect_dir(dir, shi->view, normal, shi->face_normal);
    }
    else {
      ray_reflect_dir(dir, shi->view, normal, nullptr);
    }
    float c[4] = {0, 0, 0, 0};
    ray_trace_recursive(shi, shr, ma->ray_depth, shi->co, dir, c, shi->instance, shi->face, 0);
    for (int a = 0; a < 3; a++) {
      sum[a] += c[a];
      sumsq[a] += c[a] * c[a];
    }
    n++;
    // After a third of the samples the loop stops once the colour has settled, and dark or weak
    // reflections lower the limit instead. With max 18 and all three cuts applying, the limit
    // falls to 15, 12 and 9 after rays 7, 8 and 9, so 9 rays are traced.
    if (ma->adapt_thresh_mir > 0.0f && n > max / 3) {
      if (qmc_variance_converged(n, sum, sumsq, ma->adapt_thresh_mir)) {
        break;
      }
      if ((sum[0] + sum[1] + sum[2]) / 3.0f / float(n) < 0.01f) {
        max--;
      }
      if (fresnel < 0.1f * (blur + 1.0f)) {
        max--;
        if (fresnel < 0.05f * (blur + 1.0f)) {
          max--;
        }
      }
    }
  }
  for (int a = 0; a < 3; a++) {
    // A material sample count of zero casts no rays and gives black instead of dividing by zero.
    col[a] = n ? sum[a] / float(n) : 0.0f;
  }
  if (qsa) {
    qsa->in_use = 0;
  }
}

void ray_glossy_refract(float col[4], ShadingPoint *shi, ShadingOutput *shr)
{
  const Material *ma = shi->material;
  const float blur = std::pow(1.0f - ma->gloss_tra, 3.0f);
  int max = ma->samp_gloss_tra;
  float sum[3] = {0, 0, 0}, sumsq[3] = {0, 0, 0}, alpha_sum = 0.0f;
  QMCSampler *qsa = glossy_sampler(blur, &max, ma->adapt_thresh_tra, shi);
  int n = 0;
  while (n < max) {
    float dir[3];
    // The direction is rebuilt for each sample, since the jitter below changes it. Here the
    // refracted direction itself is spread, not the normal as in the mirror loop.
    ray_refract_dir(dir, shi->view, shi->normal, shi->ang);
    if (max >= 2 && qsa) {
      double s[2];
      qmc_sample(qsa, shi->thread, n, s);
      const float phi = 2.0f * float(M_PI) * float(s[0]);
      const float c = std::pow(float(s[1]), blur);
      const float sigma = std::sqrt(std::max(1.0f - c * c, 0.0f));
      float x[3], y[3];
      QVI_v3_ortho_basis(x, y, dir);
      for (int a = 0; a < 3; a++) {
        dir[a] += std::cos(phi) * sigma * x[a] + std::sin(phi) * sigma * y[a];
      }
      normalize_or_zero(dir);
    }
    float c[4] = {0, 0, 0, 0};
    // The value 3 sets both flag bits: the ray starts inside the surface, and its first stretch is
    // subject to the falloff.
    ray_trace_recursive(shi, shr, ma->ray_depth_tra, shi->co, dir, c, shi->instance, shi->face,
                        3);
    for (int a = 0; a < 3; a++) {
      sum[a] += c[a];
      sumsq[a] += c[a] * c[a];
    }
    alpha_sum += c[3];
    n++;
    // Waits for half of the samples, not a third, before testing, and a threshold of 1 or more
    // turns the test off.
    if (ma->adapt_thresh_tra < 1.0f && n > max / 2) {
      if (qmc_variance_converged(n, sum, sumsq, ma->adapt_thresh_tra)) {
        break;
      }
      if ((sum[0] + sum[1] + sum[2]) / 3.0f / float(n) < 0.01f) {
        max--;
      }
    }
  }
  for (int a = 0; a < 3; a++) {
    col[a] = n ? sum[a] / float(n) : 0.0f;
  }
  /* The sample keeps its own coverage and gains what the rays saw through it. */
  const float traced = n ? alpha_sum / float(n) : 0.0f;
  col[3] = shr->alpha + (1.0f - shr->alpha) * traced;
  if (qsa) {
    qsa->in_use = 0;
  }
}

void ray_trace_shade(ShadingPoint *shi, ShadingOutput *shr)
{
  const Material *ma = shi->material;
  const bool transp = (ma->mode & ma_transp) && (ma->mode & ma_raytransp) && shr->alpha != 1.0f;
  const bool mirror = (ma->mode & ma_raymirror) && shi->ray_mirror != 0.0f;
  const bool spec_in_combined = shi->combined_flag & RE_PASS_SPEC;
  float d[3];
  if (spec_in_combined) {
    // Specular is set aside so that neither the filter tint nor the mirror blend changes it, and
    // it is added back at the end under the same condition.
    QVI_v3_sub(d, shr->combined, shr->specular);
  }
  else {
    QVI_v3_copy(d, shr->combined);
  }

  if (transp) {
    float t[4];
    ray_glossy_refract(t, shi, shr);
    // Read before shr->alpha is replaced below, because the blend needs the surface's own
    // coverage. The value in t[3] already includes that coverage.
    const float a = shr->alpha;
    const float surf[3] = {shi->r, shi->g, shi->b};
    float old[3];
    QVI_v3_copy(old, d);
    for (int c = 0; c < 3; c++) {
      const float f = 1.0f + ma->filter * (surf[c] - 1.0f);
      d[c] = (1.0f - a) * f * t[c] + a * d[c];
    }
    if (shi->pass_flag & RE_PASS_REFRACT) {
      // The pass stores the change refraction made, so taking it out again below returns d to its
      // earlier value.
      QVI_v3_sub(shr->refract, d, old);
    }
    if (!(shi->combined_flag & RE_PASS_REFRACT)) {
      QVI_v3_sub(d, d, shr->refract);
    }
    shr->alpha = t[3];
  }

  if (mirror) {
    const float i = shi->ray_mirror *
                    fresnel_factor(shi->view, shi->normal, ma->fresnel_mir_i, ma->fresnel_mir);
    if (i != 0.0f) {
      float m[3];
      ray_glossy_reflect(m, shi, shr, i);
      const float mir[3] = {shi->mirr, shi->mirg, shi->mirb};
      float r[3];
      for (int c = 0; c < 3; c++) {
        r[c] = i * mir[c];
      }
      if (shi->pass_flag & RE_PASS_REFLECT) {
        for (int c = 0; c < 3; c++) {
          // Stores the change as a difference too, measured against d before the blend below dims
          // it.
          shr->reflect[c] = r[c] * m[c] - r[c] * d[c];
        }
      }
      if (shi->combined_flag & RE_PASS_REFLECT) {
        for (int c = 0; c < 3; c++) {
          d[c] *= 1.0f - i;
          // Where specular already reaches 1, no reflection is added, since the factor would be
          // zero or negative; diffuse is still dimmed by i.
          if (shr->specular[c] < 1.0f) {
            d[c] += m[c] * r[c] * (1.0f - shr->specular[c]);
          }
        }
      }
    }
  }

  if (spec_in_combined) {
    QVI_v3_add(shr->combined, d, shr->specular);
  }
  else {
    QVI_v3_copy(shr->combined, d);
  }
}
