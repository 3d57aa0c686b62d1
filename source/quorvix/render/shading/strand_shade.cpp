/* Strand shading: each strand vertex is shaded once per part through a shading point set up on
 * the strand, its result kept in a cache while samples still refer to it, and a sample's colour
 * interpolated between the two vertices of its segment. */
#include "strand.h"

#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "material_shade.h"
#include "shading_models.h"
#include "shading_point.h"
#include "transp_shade.h"

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"
#include "QVI_math_color.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_memarena.h"

#include "material_types.h"
#include "meshdata_types.h"

#include <cmath>
#include <cstring>

// Bits tested in settings.mode. The first makes shading_point_set_strand fill the position
// derivatives even if the material needs none; the second makes shading_point_set_strand_texco
// fetch the strand's speed.
static const int ss_mode_shadows = 0x2;
static const int ss_mode_speed = 0x100000;

// Both tables are keyed by vertex address, so vertices must not move while the cache lives.
// results owns a heap copy of each shading; refcounts points at integers in the arena, counted up
// by strand_pixel_fill.
StrandShadeCache *strand_shade_cache_create(void)
{
  StrandShadeCache *cache = MEM_calloc_struct<StrandShadeCache>("StrandShadeCache");
  cache->results = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare,
                                    "strand_shade_cache_create1 gh");
  cache->refcounts = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare,
                                      "strand_shade_cache_create2 gh");
  cache->arena = QVI_memarena_create(16384, "strand shade cache arena");
  return cache;
}

static void ss_result_free(void *value)
{
  MEM_free_block(value);
}

void strand_shade_cache_free(StrandShadeCache *cache)
{
  // The counters belong to the arena, so this table needs no value callback. Results still
  // referenced are freed as well.
  QVI_ghash_delete(cache->refcounts, nullptr, nullptr);
  QVI_ghash_delete(cache->results, nullptr, ss_result_free);
  QVI_memarena_delete(cache->arena);
  MEM_free_block(cache);
}

/* Drops one reference; the vertex's entries go with its last. */
static void ss_unref(StrandShadeCache *cache, StrandVert *svert)
{
  int *refcount = static_cast<int *>(QVI_ghash_lookup(cache->refcounts, svert));
  if (!refcount) {
    return;
  }
  // With a count of 3, two calls lower it and the third removes both entries. The integer's memory
  // stays in the arena.
  if (--(*refcount) <= 0) {
    QVI_ghash_remove(cache->results, svert, nullptr, ss_result_free);
    QVI_ghash_remove(cache->refcounts, svert, nullptr, nullptr);
  }
}

void strand_shade_unref(StrandShadeCache *cache, StrandVert *svert)
{
  ss_unref(cache, svert);
}

// Scales combined with its fourth channel, the colour pass and alpha; other passes keep their
// strength. An alpha of 1 or more changes nothing.
void shading_output_apply_alpha(ShadingOutput *shr, float alpha)
{
  if (alpha < 1.0f) {
    for (int c = 0; c < 4; c++) {
      shr->combined[c] *= alpha;
      shr->color[c] *= alpha;
    }
    shr->alpha *= alpha;
  }
}

static void ss_lerp(float *out, const float *a, const float *b, float t, int n)
{
  for (int c = 0; c < n; c++) {
    out[c] = (1.0f - t) * a[c] + t * b[c];
  }
}

// Blends combined whatever pass_flag says, and the other passes as asked. Fields not blended keep
// what out held before, which in strand_shade_segment is the second vertex's shading.
void shading_output_interpolate(const ShadingOutput *a, const ShadingOutput *b, float t,
                                ShadingOutput *out, int pass_flag)
{
  ss_lerp(out->combined, a->combined, b->combined, t, 4);
  if (pass_flag & RE_PASS_VECTOR) {
    ss_lerp(out->speed, a->speed, b->speed, t, 4);
  }
  if (!(pass_flag & ~RE_PASS_VECTOR)) {
    return;
  }
  if (pass_flag & RE_PASS_Z) {
    ss_lerp(&out->z, &a->z, &b->z, t, 1);
  }
  if (pass_flag & RE_PASS_RGBA) {
    ss_lerp(out->color, a->color, b->color, t, 4);
  }
  if (pass_flag & RE_PASS_NORMAL) {
    ss_lerp(out->normal, a->normal, b->normal, t, 3);
    // A blend of unit normals comes out too short: halfway between (1, 0, 0) and (0, 1, 0) its
    // length is about 0.71.
    QVI_v3_normalize(out->normal);
  }
  // Pairs a pass bit with a member pointer, so one loop blends all the three-component passes in
  // the table.
  struct Vec3 {
    int pass;
    float (ShadingOutput::*field)[3];
  };
  static const Vec3 vec3_fields[] = {
      {RE_PASS_EMIT, &ShadingOutput::emit},       {RE_PASS_DIFFUSE, &ShadingOutput::diffuse},
      {RE_PASS_SPEC, &ShadingOutput::specular},   {RE_PASS_SHADOW, &ShadingOutput::shadow},
      {RE_PASS_AO, &ShadingOutput::ao},           {RE_PASS_ENVIRONMENT, &ShadingOutput::env},
      {RE_PASS_INDIRECT, &ShadingOutput::indirect}, {RE_PASS_REFLECT, &ShadingOutput::reflect},
      {RE_PASS_REFRACT, &ShadingOutput::refract}};
  for (const Vec3 &f : vec3_fields) {
    if (pass_flag & f.pass) {
      ss_lerp(out->*f.field, a->*f.field, b->*f.field, t, 3);
    }
  }
  if (pass_flag & RE_PASS_MIST) {
    ss_lerp(&out->mist, &a->mist, &b->mist, t, 1);
  }
}

// Needs a point filled by strand_point_evaluate, and must run before
// shading_point_set_strand_texco, which reads the material, mode and normal stored here.
void shading_point_set_strand(ShadingPoint *shi, RenderStrand *strand,
                              const StrandEvalPoint *spoint)
{
  Material *ma = shi->material_override ? shi->material_override : strand->buffer->ma;
  shi->material = ma;
  shi->use_derivatives = short((ma->texco & RE_TEXCO_OSA) != 0);
  shi->mode = ma->mode_l;
  QVI_v3_copy(shi->co, spoint->co);
  QVI_v3_copy(shi->view, spoint->co);
  QVI_v3_normalize(shi->view);
  shi->pixel_x = int(spoint->x);
  shi->pixel_y = int(spoint->y);
  // The derivatives run along the strand for x and across the ribbon for y, not along the screen's
  // axes.
  if (shi->use_derivatives || (render_active->settings.mode & ss_mode_shadows)) {
    QVI_v3_copy(shi->dco_dx, spoint->dco_dt);
    QVI_v3_copy(shi->dco_dy, spoint->side);
  }
  QVI_v3_copy(shi->face_normal, spoint->normal);
  if (ma->mode & MA_TANGENT_STR) {
    QVI_v3_copy(shi->normal, spoint->tangent);
  }
  else {
    float c[3];
    QVI_v3_cross(c, spoint->co, spoint->tangent);
    // Perpendicular to the strand and the ribbon's side, then turned to point along the view. For
    // co (0, 0, -5) and tangent (0, 1, 0), c is (5, 0, 0) and the normal (0, 0, 1); its dot with
    // the view (0, 0, -1) is -1, so it becomes (0, 0, -1).
    QVI_v3_cross(shi->normal, c, spoint->tangent);
    QVI_v3_normalize(shi->normal);
    if (QVI_v3_dot(shi->normal, shi->view) < 0.0f) {
      QVI_v3_negate(shi->normal, shi->normal);
    }
  }
  QVI_v3_copy(shi->original_normal, shi->normal);
}

/* The strand's UV and colour layers; the override layer carries the strand coordinate. */
static void ss_texco_layers(ShadingPoint *shi, RenderStrand *strand, const StrandEvalPoint *spoint)
{
  ObjectRen *obr = shi->object;
  const int mode = shi->mode;
  // The shading point is reused from vertex to vertex, so the counts must start again from zero.
  shi->uv_count = shi->color_count = 0;
  shi->active_uv = obr->render_uv_layer;
  shi->active_color = obr->render_colour_layer;
  const bool vertex_colours = (mode & (MA_VERTEXCOL | MA_VERTEXCOLP)) != 0;
  if (vertex_colours) {
    char *name = nullptr;
    for (int n = 0; n < RE_SHADE_MAX_LAYERS; n++) {
      const MCol *mc = rdb_strand_colour(obr, strand, n, &name, 0);
      if (!mc) {
        break;
      }
      ShadingColorLayer &layer = shi->color_layers[n];
      // MCol's b goes to the first channel and its r to the third, with 0..255 scaled to 0..1.
      layer.color[0] = float(mc->b) / 255.0f;
      layer.color[1] = float(mc->g) / 255.0f;
      layer.color[2] = float(mc->r) / 255.0f;
      layer.name = name;
      shi->color_count++;
    }
    shading_point_vertex_color_from_layers(shi);
  }
  const int override_layer = strand->buffer->uv_override;
  for (int n = 0; n < RE_SHADE_MAX_LAYERS; n++) {
    char *name = nullptr;
    const float *uv = rdb_strand_uv(obr, strand, n, &name, 0);
    ShadingUVLayer &layer = shi->uv_layers[n];
    if (n == override_layer) {
      /* The override layer has no table of its own: it may lie past the last one made. */
      if (!uv) {
        name = obr->mtfacenames ? obr->mtfacenames[n] : nullptr;
      }
      // -1 is what a u of 0 becomes in the last branch. strand_co goes in unmapped, as
      // strand_width too takes it to run from -1 to 1.
      layer.uv[0] = -1.0f;
      layer.uv[1] = spoint->strand_co;
    }
    else if (!uv) {
      break;
    }
    else {
      // Moves 0..1 to -1..1, so 0.25 becomes -0.5.
      layer.uv[0] = 2.0f * uv[0] - 1.0f;
      layer.uv[1] = 2.0f * uv[1] - 1.0f;
    }
    layer.uv[2] = 0.0f;
    if (shi->use_derivatives) {
      QVI_v3_zero(layer.duv_dx);
      QVI_v3_zero(layer.duv_dy);
    }
    layer.name = name;
    if ((mode & MA_FACETEXTURE) && n == shi->active_uv && !vertex_colours) {
      shi->vertex_color[0] = shi->vertex_color[1] = shi->vertex_color[2] = 1.0f;
    }
    shi->uv_count++;
  }
  // Without any layer the strand coordinate still fills the second component of layer 0, though
  // uv_count stays 0.
  if (shi->uv_count == 0) {
    shi->uv_layers[0].uv[0] = 0.0f;
    shi->uv_layers[0].uv[1] = spoint->strand_co;
    shi->uv_layers[0].uv[2] = 0.0f;
    if (mode & MA_FACETEXTURE) {
      shi->vertex_color[0] = shi->vertex_color[1] = shi->vertex_color[2] = 1.0f;
    }
  }
}

// Fills the texture inputs the material asks for. svert is the vertex that spoint->t is measured
// from, towards the next one.
void shading_point_set_strand_texco(ShadingPoint *shi, RenderStrand *strand, StrandVert *svert,
                                    const StrandEvalPoint *spoint)
{
  const RenderSession &r = *render_active;
  const Material *ma = shi->material;
  const int texco = ma->texco;
  const int mode = shi->mode;
  ObjectRen *obr = shi->object;
  if (mode & (RE_MA_TANGENT_V | MA_NORMAP_TANG)) {
    QVI_v3_copy(shi->tangent, spoint->tangent);
    QVI_v3_copy(shi->normal_map_tangent, spoint->tangent);
  }
  if (unsigned(mode) & MA_STR_SURFDIFF) {
    const float *sn = obr ? rdb_strand_surface_normal(obr, strand, 0) : nullptr;
    QVI_v3_copy(shi->surface_normal, sn ? sn : shi->normal);
    // Length along the strand from its first vertex to the point. With gaps of 2 and 3, svert the
    // second vertex and t 1, it is 2 + 1 * 3 = 5. svert must belong to this strand and not be its
    // last vertex, as the one after it is read.
    if (ma->strand_surfnor > 0.0f) {
      float dist = 0.0f;
      const StrandVert *sv = strand->verts;
      for (; sv != svert; sv++) {
        dist += QVI_v3_dist(sv->co, (sv + 1)->co);
      }
      shi->surface_distance = dist + spoint->t * QVI_v3_dist(sv->co, (sv + 1)->co);
    }
  }
  if (r.settings.mode & ss_mode_speed) {
    const float *speed = rdb_strand_speed(shi->instance, strand, 0);
    if (speed) {
      QVI_v4_copy(shi->speed, speed);
    }
    else {
      QVI_v4_zero(shi->speed);
    }
  }
  if (texco & RE_NEED_UV) {
    if (texco & TEXCO_ORCO) {
      QVI_v3_copy(shi->orco, strand->orco);
    }
    if (texco & TEXCO_GLOB) {
      shading_point_set_global_co(shi);
    }
    if (texco & TEXCO_STRAND) {
      shi->strand_co = spoint->strand_co;
      // Matches dco_dx and dco_dy: the coordinate changes along the strand and is constant across
      // it.
      if (shi->use_derivatives) {
        shi->dstrand_dx = spoint->dstrand_co_dt;
        shi->dstrand_dy = 0.0f;
      }
    }
    if ((texco & TEXCO_UV) || (mode & (MA_VERTEXCOL | MA_VERTEXCOLP))) {
      ss_texco_layers(shi, strand, spoint);
    }
    if (texco & TEXCO_NORM) {
      QVI_v3_negate(shi->normal_co, shi->normal);
    }
    if (texco & TEXCO_REFL) {
      shading_point_calc_reflect(shi);
    }
    if ((texco & TEXCO_TANGENT) && !(mode & RE_MA_TANGENT_V)) {
      QVI_v3_zero(shi->tangent);
      QVI_v3_zero(shi->normal_map_tangent);
    }
  }
  if (shi->depth == 0 && (texco & TEXCO_WINDOW)) {
    shi->window_co[0] = 2.0f * spoint->x / float(r.win_width) - 1.0f;
    shi->window_co[1] = 2.0f * spoint->y / float(r.win_height) - 1.0f;
    shi->window_co[2] = 0.0f;
    if (shi->use_derivatives) {
      QVI_v3_zero(shi->dwindow_dx);
      QVI_v3_zero(shi->dwindow_dy);
    }
  }
  // Must come after ss_texco_layers, which fills vertex_color.
  if ((r.settings.color_mgt_flag & 0x1) &&
      (mode & (MA_VERTEXCOL | MA_VERTEXCOLP | MA_FACETEXTURE))) {
    QVI_color_srgb_to_linear_v3(shi->vertex_color, shi->vertex_color);
  }
}

// Shades one point into output 0. The order counts: geometry, the texture inputs that read it,
// material values and ambient occlusion, then the shading on a zeroed output.
void strand_shade_point(RenderSession *re, ShadingSampleSet *ssamp, StrandRenderSegment *sseg,
                        StrandVert *svert, StrandEvalPoint *spoint)
{
  ShadingPoint *shi = &ssamp->points[0];
  ShadingOutput *shr = &ssamp->outputs[0];
  RenderFace face;
  std::memset(&face, 0, sizeof(face));
  face.flag = R_FACE_SMOOTH;
  if (sseg->buffer->ma->mode & MA_TANGENT_STR) {
    face.flag |= R_FACE_TANGENT;
  }
  shi->face = &face;
  shi->vertex[0] = shi->vertex[1] = shi->vertex[2] = nullptr;
  shi->strand = sseg->strand;
  shi->instance = sseg->instance;
  shi->object = sseg->instance->object_ren;
  shi->sample_number = re->shadow_sample_counters[shi->thread].value++;

  shading_point_set_strand(shi, sseg->strand, spoint);
  shading_point_set_strand_texco(shi, sseg->strand, svert, spoint);
  shade_material_values_load(shi);
  shading_samples_ambient_occlusion(ssamp);
  std::memset(shr, 0, sizeof(*shr));
  shade_sample(shi, shr);
  // Applies the alpha of strands widened to the minimum width. Halos are added afterwards and so
  // are not thinned with the strand.
  shading_output_apply_alpha(shr, spoint->alpha);
  if ((re->flags & R_LAMPHALO) && (shi->layer_flag & RE_LAYER_HALO)) {
    spot_halos_render(shi, shr->combined, shr->combined[3]);
  }
  shi->strand = nullptr;
  shi->face = nullptr;
}

/* Output 0 of the set: the vertex's shading, from the cache when it has it. */
static void ss_vertex_shading(RenderSession *re, StrandShadeCache *cache,
                              StrandRenderSegment *sseg, ShadingSampleSet *ssamp,
                              StrandVert *svert)
{
  ShadingOutput *stored = cache ? static_cast<ShadingOutput *>(
                                      QVI_ghash_lookup(cache->results, svert))
                                : nullptr;
  if (stored) {
    ssamp->outputs[0] = *stored;
  }
  else {
    StrandEvalPoint spoint;
    std::memset(&spoint, 0, sizeof(spoint));
    spoint.t = (svert == sseg->vert[1]) ? 0.0f : 1.0f;
    strand_point_evaluate(sseg, &spoint);
    // vert[1] is passed for either end, because the surface distance is measured from it by t.
    // Starting from vert[2] would read past the strand's last vertex on its final segment.
    strand_shade_point(re, ssamp, sseg, sseg->vert[1], &spoint);
    if (cache) {
      // The table needs its own copy, as the next vertex overwrites outputs[0].
      ShadingOutput *copy = MEM_calloc_struct<ShadingOutput>("HashShadeResult");
      *copy = ssamp->outputs[0];
      QVI_ghash_insert(cache->results, svert, copy);
    }
  }
  // Dropped last, since this may free the stored result; outputs[0] holds its own copy by now.
  if (cache) {
    ss_unref(cache, svert);
  }
}

// t blends from vert[1] to vert[2]; s is 0 on the centre line and 1 at an edge. With a cache, each
// call uses up one reference to each vertex.
void strand_shade_segment(RenderSession *re, StrandShadeCache *cache, StrandRenderSegment *sseg,
                          ShadingSampleSet *ssamp, float t, float s, int pass_flag)
{
  ss_vertex_shading(re, cache, sseg, ssamp, sseg->vert[1]);
  // Copied, because the second call writes to the same output.
  const ShadingOutput a = ssamp->outputs[0];
  ss_vertex_shading(re, cache, sseg, ssamp, sseg->vert[2]);
  const ShadingOutput b = ssamp->outputs[0];
  shading_output_interpolate(&a, &b, t, &ssamp->outputs[0], pass_flag);
  const float fade = sseg->buffer->width_fade;
  if (fade != 0.0f) {
    // Full on the centre line, nothing at the edges: with width_fade 2 and s 0.5 the alpha is 1 -
    // 0.25 = 0.75.
    shading_output_apply_alpha(&ssamp->outputs[0], 1.0f - std::pow(std::fabs(s), fade));
  }
}

/* The segment a transparent sample names; false when the sample names none of the database. */
static bool ss_segment_of_row(const TranspRowEntry *row, StrandRenderSegment *sseg)
{
  // Indices are checked before they are used. row->p is the strand index plus one, as
  // strand_pixel_fill stores it, so 7 means strand 6 and 0 means none. The segment also needs a
  // vertex after it.
  const RenderSession &r = *render_active;
  if (row->obi < 0 || row->obi >= r.instance_count) {
    return false;
  }
  ObjectInstanceRen *obi = &r.instances[row->obi];
  ObjectRen *obr = obi->object_ren;
  if (!obr || row->p < 1 || row->p > obr->totstrand) {
    return false;
  }
  RenderStrand *strand = findOrAddStrand(obr, row->p - 1);
  if (!strand->buffer || row->segment < 0 || row->segment + 1 >= strand->totvert) {
    return false;
  }
  strand_segment_set(sseg, obi, strand, row->segment);
  return true;
}

// Sets count to 1 for a shaded sample, or to 0 when the row names no segment, leaving outputs and
// cache untouched.
void ss_sample_shade(const TranspRowEntry *row, ShadingSampleSet *ssamp, void *cache, int pass_flag)
{
  StrandRenderSegment sseg;
  if (!ss_segment_of_row(row, &sseg)) {
    ssamp->count = 0;
    return;
  }
  ssamp->count = 1;
  strand_shade_segment(render_active, static_cast<StrandShadeCache *>(cache), &sseg, ssamp,
                       row->v, row->u, pass_flag);
  ssamp->points[0].mask = row->mask;
}

// For a sample that is not going to be shaded: drops the pair of references ss_sample_shade would
// have used up. Calling both for one sample drops the pair twice.
void ss_sample_release(const TranspRowEntry *row, void *cache)
{
  StrandRenderSegment sseg;
  if (cache && ss_segment_of_row(row, &sseg)) {
    strand_shade_unref(static_cast<StrandShadeCache *>(cache), sseg.vert[1]);
    strand_shade_unref(static_cast<StrandShadeCache *>(cache), sseg.vert[2]);
  }
}

// Hands the cache out as a plain pointer; ss_cache_free takes it back.
void *ss_cache_create(void)
{
  return strand_shade_cache_create();
}

void ss_cache_free(void *cache)
{
  strand_shade_cache_free(static_cast<StrandShadeCache *>(cache));
}
