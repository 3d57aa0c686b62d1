/* Point-density textures: the points of a particle system or of an object's render mesh are
 * gathered once per render into a k-DOP tree with their velocities and ages; a lookup sums the
 * falloff of every point within the radius and colours by age, speed or velocity. */
#include "RE_texture_caches.h"

#include "RE_render_types.h"
#include "RE_texture.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_colorband.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_modifier_stack.h"
#include "QVI_kdopbvh.h"
#include "QVI_math_matrix.h"
#include "QVI_noise.h"
#include "id_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <cmath>
#include <cstring>

namespace
{

const short pd_turbulence = 0x1;
const short pd_source_particles = 0, pd_source_object = 1;
// Both cache-space settings share these values, but the untransformed case differs: particle
// points stay as delivered for pd_space_world, while mesh vertices stay as stored for
// pd_space_object.
const short pd_space_object_location = 0, pd_space_object = 1, pd_space_world = 2;
const short pd_colour_constant = 0, pd_colour_age = 1, pd_colour_speed = 2, pd_colour_velocity = 3;
const short pd_noise_velocity = 1, pd_noise_age = 2, pd_noise_time = 3;

// The caching code sizes and fills point_data by this answer and the lookup derives its offsets
// from it again, so the settings read here must stay the same between caching and lookup.
bool needs_velocity(const PointDensity *pd)
{
  return pd->noise_influence == pd_noise_velocity || pd->color_source == pd_colour_speed ||
         pd->color_source == pd_colour_velocity;
}

bool needs_age(const PointDensity *pd)
{
  return pd->noise_influence == pd_noise_age || pd->color_source == pd_colour_age;
}

// Context that particles_cache hands through the hook's untyped user pointer to particle_add; it
// lives on the caller's stack, so it is valid just for the duration of that call.
struct ParticleGather {
  PointDensity *pd;
  BVHTree *tree;
  Object *ob;
  // Number of points the tree and point_data were sized for; it bounds the index and also marks
  // where the ages start.
  int capacity;
  bool velocity, age;
};

void particle_add(void *user, int index, const RE_ParticlePoint *point)
{
  ParticleGather *g = static_cast<ParticleGather *>(user);
  // The arrays were sized by an earlier call of the hook, so an index outside that count is
  // dropped instead of being written past the end.
  if (index < 0 || index >= g->capacity) {
    return;
  }
  float co[3] = {point->co[0], point->co[1], point->co[2]};
  if (g->pd->psys_cache_space == pd_space_object) {
    QVI_m4_transform_point(g->ob->imat, co);
  }
  else if (g->pd->psys_cache_space == pd_space_object_location) {
    for (int i = 0; i < 3; i++) {
      co[i] -= g->ob->loc[i];
    }
  }
  QVI_bvhtree_add_leaf(g->tree, index, reinterpret_cast<const float(*)[3]>(co), 1);
  float *data = g->pd->point_data;
  if (g->velocity) {
    std::memcpy(data + 3 * index, point->velocity, sizeof(float[3]));
  }
  if (g->age) {
    // Ages follow the whole velocity block rather than being interleaved. With 100 points and both
    // kinds stored, point 7 has its velocity at 21 to 23 and its age at 307; with ages alone it
    // sits at 7.
    data[(g->velocity ? 3 * g->capacity : 0) + index] = point->age;
  }
}

void particles_cache(RenderSession *re, PointDensity *pd)
{
  Object *ob = pd->object;
  if (ob == nullptr || RE_physics_texture_hooks.particle_points == nullptr) {
    return;
  }
  // particle_add reads imat for the object space, so the inverse is refreshed from obmat before
  // any point is gathered.
  QVI_m4_invert(ob->imat, ob->obmat);
  /* The hook reports the system's size before its first point, so the tree and the point data
   * are made in a first call that gathers nothing. */
  ParticleGather g = {pd, nullptr, ob, 0, needs_velocity(pd), needs_age(pd)};
  const int n = RE_physics_texture_hooks.particle_points(re, ob, pd->psys, nullptr, nullptr);
  if (n <= 0) {
    return;
  }
  g.capacity = n;
  g.tree = QVI_bvhtree_create(n, 0.0f, 4, 6);
  if (g.tree == nullptr) {
    return;
  }
  // The count is widened to size_t before the multiplication so that a large system does not
  // overflow int. Zero floats means neither velocity nor age is wanted, and point_data stays null.
  const size_t floats = (g.velocity ? 3 * size_t(n) : 0) + (g.age ? size_t(n) : 0);
  if (floats) {
    pd->point_data = static_cast<float *>(
        MEM_alloc_block_zeroed(floats * sizeof(float), "particle point data"));
    if (pd->point_data == nullptr) {
      QVI_bvhtree_delete(g.tree);
      return;
    }
  }
  pd->totpoints = n;
  RE_physics_texture_hooks.particle_points(re, ob, pd->psys, particle_add, &g);
  // The tree is built once all leaves are in, and only then stored in point_tree, the pointer the
  // lookup tests before it searches.
  QVI_bvhtree_build(g.tree);
  pd->point_tree = g.tree;
}

// Mesh points carry no velocity or age, so point_data stays null and the lookup sees zero for
// both. The derived mesh is released whether or not a tree could be made.
void object_vertices_cache(RenderSession *re, PointDensity *pd)
{
  Object *ob = pd->object;
  if (ob == nullptr || ob->type != OB_MESH) {
    return;
  }
  DerivedMesh *dm = QKE_mesh_render_derived(re->scene, ob, 0);
  if (dm == nullptr) {
    return;
  }
  const int n = dm->vertCount(dm);
  MVert *verts = n > 0 ? dm->vertArray(dm) : nullptr;
  BVHTree *tree = verts ? QVI_bvhtree_create(n, 0.0f, 4, 6) : nullptr;
  if (tree) {
    for (int i = 0; i < n; i++) {
      // The position is copied because the transforms work in place and must not alter the mesh's
      // own vertices.
      float co[3] = {verts[i].co[0], verts[i].co[1], verts[i].co[2]};
      if (pd->ob_cache_space == pd_space_world) {
        QVI_m4_transform_point(ob->obmat, co);
      }
      else if (pd->ob_cache_space == pd_space_object_location) {
        // This space keeps the object's rotation and scale but drops its translation, hence the
        // full transform followed by subtracting loc.
        QVI_m4_transform_point(ob->obmat, co);
        for (int k = 0; k < 3; k++) {
          co[k] -= ob->loc[k];
        }
      }
      QVI_bvhtree_add_leaf(tree, i, reinterpret_cast<const float(*)[3]>(co), 1);
    }
    QVI_bvhtree_build(tree);
    pd->point_tree = tree;
    pd->totpoints = n;
  }
  dm->release(dm);
}

bool is_preview(const RenderSession *re)
{
  return re->scene && (re->scene->r.scemode & R_PREVIEWBUTS);
}

// Calls fn for point-density textures that have users and settings, so fn may dereference tex->pd
// without a test.
template <typename Fn> void for_each_point_density(const RenderSession *re, Fn fn)
{
  if (re->main == nullptr) {
    return;
  }
  for (Tex *tex = static_cast<Tex *>(re->main->textures.first); tex;
       tex = static_cast<Tex *>(tex->id.next)) {
    if (tex->id.us > 0 && tex->type == TEX_POINTDENSITY && tex->pd) {
      fn(tex);
    }
  }
}

// Running sums for one range query, together with the settings density_add needs. The velocity and
// age fields hold sums until the lookup divides them by the number of points found.
struct DensityAccumulator {
  float density;
  float velocity[3];
  float age;
  float radius_sq;
  const float *point_data;
  short falloff_type;
  float softness;
  bool velocity_stored, age_stored;
  int age_offset;
};

void density_add(void *user, int index, float dist_sq)
{
  DensityAccumulator *a = static_cast<DensityAccumulator *>(user);
  // Rejecting points at or beyond the radius keeps x above zero for the power and the root. It
  // also covers a zero radius, where every point is rejected before the division.
  if (dist_sq >= a->radius_sq) {
    return;
  }
  // x runs from 0.5 at the point itself down towards 0 at the radius. With radius 2 and a point at
  // distance 1, it is 0.5 * (4 - 1) / 4 = 0.375, which the smooth falloff turns into about 0.316.
  const float x = 0.5f * (a->radius_sq - dist_sq) / a->radius_sq;
  float w;
  switch (a->falloff_type) {
    case TEX_PD_FALLOFF_STD:
      w = x;
      break;
    case TEX_PD_FALLOFF_SMOOTH:
      w = 3.0f * x * x - 2.0f * x * x * x;
      break;
    case TEX_PD_FALLOFF_SOFT:
      w = std::pow(x, a->softness);
      break;
    case TEX_PD_FALLOFF_CONSTANT:
      w = a->radius_sq;
      break;
    case TEX_PD_FALLOFF_ROOT:
      w = std::sqrt(x);
      break;
    default:
      w = 0.0f;
      break;
  }
  a->density += w;
  if (a->velocity_stored) {
    for (int i = 0; i < 3; i++) {
      a->velocity[i] += a->point_data[3 * index + i];
    }
  }
  if (a->age_stored) {
    a->age += a->point_data[a->age_offset + index];
  }
}

/* Colour from the band at position; the band's alpha scales the intensity. */
void band_colour(const ColorBand *coba, float position, TextureSampleResult *res)
{
  float band[4];
  if (QKE_colorband_evaluate(coba, position, band)) {
    res->red = band[0];
    res->green = band[1];
    res->blue = band[2];
    res->uses_alpha = 1;
    res->intensity = res->alpha = res->intensity * band[3];
  }
}

} // namespace

// Resets the pointers and the count after releasing, so a repeated call does nothing and a lookup
// afterwards returns zero intensity.
void point_density_free(PointDensity *pd)
{
  if (pd->point_tree) {
    QVI_bvhtree_delete(static_cast<BVHTree *>(pd->point_tree));
    pd->point_tree = nullptr;
  }
  if (pd->point_data) {
    MEM_free_block(pd->point_data);
    pd->point_data = nullptr;
  }
  pd->totpoints = 0;
}

// Old data is released first, so caching again does not leak, and a failed gather leaves the
// texture empty rather than stale.
void point_density_cache(RenderSession *re, Tex *tex)
{
  PointDensity *pd = tex->pd;
  if (pd == nullptr) {
    return;
  }
  point_density_free(pd);
  if (pd->source == pd_source_particles) {
    particles_cache(re, pd);
  }
  else if (pd->source == pd_source_object) {
    object_vertices_cache(re, pd);
  }
}

void point_densities_cache(RenderSession *re)
{
  if (is_preview(re)) {
    return;
  }
  re->stats.info_text = "Caching Point Densities";
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
  for_each_point_density(re, [re](Tex *tex) { point_density_cache(re, tex); });
  re->stats.info_text = nullptr;
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
}

// Skips previews just as point_densities_cache does, so a preview render does not release data it
// did not gather.
void point_densities_free(RenderSession *re)
{
  if (is_preview(re)) {
    return;
  }
  for_each_point_density(re, [](Tex *tex) { point_density_free(tex->pd); });
}

// Searches the tree at co as given, so co must be in the space the points were cached in. The
// return value is 0 for intensity alone or TEX_SAMPLE_COLOUR when the colour fields count too.
int point_density_lookup(const Tex *tex, const float co[3], TextureSampleResult *res)
{
  res->intensity = 0.0f;
  const PointDensity *pd = tex->pd;
  if (pd == nullptr || pd->point_tree == nullptr) {
    return 0;
  }
  const BVHTree *tree = static_cast<const BVHTree *>(pd->point_tree);
  DensityAccumulator acc = {};
  acc.radius_sq = pd->radius * pd->radius;
  acc.point_data = pd->point_data;
  acc.falloff_type = pd->falloff_type;
  acc.softness = pd->falloff_softness;
  acc.velocity_stored = pd->point_data && needs_velocity(pd);
  acc.age_stored = pd->point_data && needs_age(pd);
  // Must match the layout written by particle_add, where totpoints equals the capacity used there.
  acc.age_offset = acc.velocity_stored ? 3 * pd->totpoints : 0;
  const float f = pd->noise_fac * 0.5f;
  float c[3] = {co[0], co[1], co[2]};

  if (pd->point_data) {
    const int found = QVI_bvhtree_range_query(tree, c, pd->radius, density_add, &acc);
    if (found > 0) {
      acc.age /= float(found);
    }
    // The first query is there for its point data; its density is cleared because the second query
    // adds up the same falloffs again, while the mean age is kept for the turbulence below.
    acc.density = 0.0f;
    acc.velocity[0] = acc.velocity[1] = acc.velocity[2] = 0.0f;
  }
  if (pd->flag & pd_turbulence) {
    float a[3] = {acc.velocity[0], acc.velocity[1], acc.velocity[2]};
    if (pd->noise_influence == pd_noise_age) {
      a[0] = a[1] = a[2] = acc.age;
    }
    else if (pd->noise_influence == pd_noise_time) {
      const RenderData &rd = render_active->settings;
      a[0] = a[1] = a[2] = rd.efra != 0 ? float(rd.cfra) / float(rd.efra) : 0.0f;
    }
    // Subtracting 0.5 lets the shift go both ways, and all three axes move by the same amount.
    // With noise_fac 1 and a turbulence of 0.9, f is 0.5, k is 0.4 and the search point moves by
    // 0.2 on each axis.
    const float k = QVI_turbulence_generic(pd->noise_size, c[0] + a[0], c[1] + a[1],
                                           c[2] + a[2], pd->noise_depth, 0, pd->noise_basis) -
                    0.5f;
    for (int i = 0; i < 3; i++) {
      c[i] += f * k;
    }
  }
  // Age has served as a noise offset by now and must restart at zero, or the first query's mean
  // would leak into the second one's sum.
  acc.age = 0.0f;
  const int found = QVI_bvhtree_range_query(tree, c, pd->radius, density_add, &acc);
  if (found > 0) {
    acc.age /= float(found);
    for (int i = 0; i < 3; i++) {
      acc.velocity[i] /= float(found);
    }
  }
  // Density is a sum, not a mean, so crowded points can push the intensity above 1. The adjustment
  // runs before the colour switch because band_colour multiplies the adjusted intensity by the
  // band's alpha.
  res->intensity = acc.density;
  texture_brightness_contrast(tex, res);

  switch (pd->color_source) {
    case pd_colour_constant:
      return 0;
    case pd_colour_age:
      band_colour(pd->coba, acc.age, res);
      break;
    case pd_colour_speed: {
      const float speed = std::sqrt(acc.velocity[0] * acc.velocity[0] +
                                    acc.velocity[1] * acc.velocity[1] +
                                    acc.velocity[2] * acc.velocity[2]) *
                          pd->speed_scale;
      band_colour(pd->coba, speed, res);
      break;
    }
    case pd_colour_velocity:
      res->red = acc.velocity[0] * pd->speed_scale;
      res->green = acc.velocity[1] * pd->speed_scale;
      res->blue = acc.velocity[2] * pd->speed_scale;
      res->uses_alpha = 1;
      res->alpha = res->intensity;
      break;
    default:
      res->red = res->green = res->blue = res->alpha = 1.0f;
      break;
  }
  texture_brightness_contrast_rgb(tex, res);
  return TEX_SAMPLE_COLOUR;
}
