#include "convert_fixture.h"
#include "occlusion.h"
#include "occlusion_tree.h"
#include "shading_point.h"

#include "world_types.h"

#include "QVI_math_vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{

struct OcclusionTest : ConvertFixture {

  /* A square of side 2 size at height z, wound to face up or down; only faces whose winding
   * faces a receiver occlude it. */
  Object *add_square(const char *name, float z, float size, bool casts = true, bool up = true)
  {
    Object *ob = add_mesh_object(
        name, {{-size, -size, z}, {size, -size, z}, {size, size, z}, {-size, size, z}},
        {up ? std::array<int, 4>{0, 1, 2, 3} : std::array<int, 4>{0, 3, 2, 1}});
    Material *ma = add_material(ob, 1);
    if (casts) {
      ma->shade_flag |= MA_SHADE_APPROX_OCCLUSION;
    }
    else {
      ma->shade_flag &= ~MA_SHADE_APPROX_OCCLUSION;
    }
    return ob;
  }

  OcclusionTree *build()
  {
    drop_arena();
    render_db_build_from_scene(re, scene, 1, 0);
    re->world.ao_approx_error = 0.25f;
    re->occlusion_tree = occ_tree_new(re);
    return re->occlusion_tree;
  }
};

TEST(OcclusionSplit, NineFacesWithOneCentreSplitAtTheMiddle)
{
  OcclusionFace face[9];
  float co[9][3];
  for (int i = 0; i < 9; i++) {
    face[i] = {0, i};
    co[i][0] = co[i][1] = co[i][2] = 1.0f;
  }
  int starts[8];
  occ_range_split8(face, co, 0, 9, starts);
  const int want[8] = {0, 4, 4, 4, 4, 9, 9, 9};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(starts[i], want[i]) << i;
  }
}

TEST(OcclusionSplit, CentresAboveTheMiddleOfTheWidestAxisGoLast)
{
  OcclusionFace face[4] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
  float co[4][3] = {{0, 9, 0}, {0, 1, 0}, {0, 8, 0}, {0, 0, 0}};
  EXPECT_EQ(occ_range_split(face, co, 0, 4), 2);
  for (int i = 0; i < 2; i++) {
    EXPECT_LE(co[i][1], 4.5f);
    EXPECT_GT(co[i + 2][1], 4.5f);
  }
  /* References move with their centres. */
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(co[i][1] > 4.5f, face[i].facenr == 0 || face[i].facenr == 2);
  }
}

TEST(OcclusionFormFactor, TriangleClippedAtTheTangentPlane)
{
  const float p[3] = {0, 0, 0}, n[3] = {0, 0, 1};
  struct Case {
    float c[3][3];
    int corners;
  };
  const Case cases[] = {
      {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, 3},
      {{{0, 0, -1}, {1, 0, -1}, {0, 1, -1}}, 0},
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0},
      {{{0, 0, 1}, {1, 0, -1}, {0, 1, -1}}, 3},
      {{{0, 0, -1}, {1, 0, 1}, {0, 1, 1}}, 4},
  };
  for (const Case &c : cases) {
    float out[4][3];
    const int count = occ_triangle_clip(p, n, c.c[0], c.c[1], c.c[2], out);
    EXPECT_EQ(count, c.corners);
    for (int i = 0; i < count; i++) {
      EXPECT_GE(out[i][2], -1e-6f);
    }
  }
}

TEST(OcclusionFormFactor, WideFacingSquareCoversTheHemisphere)
{
  const float p[3] = {0, 0, 0}, n[3] = {0, 0, 1};
  const float L = 1000.0f;
  const float facing[4][3] = {{-L, -L, 1}, {-L, L, 1}, {L, L, 1}, {L, -L, 1}};
  const float away[4][3] = {{-L, -L, 1}, {L, -L, 1}, {L, L, 1}, {-L, L, 1}};
  EXPECT_NEAR(occ_polygon_form_factor(p, n, facing), 1.0f, 0.01f);
  EXPECT_EQ(occ_polygon_form_factor(p, n, away), 0.0f);
  /* A small square at distance d: about area / (pi d^2). */
  const float s[4][3] = {{-0.05f, -0.05f, 10}, {-0.05f, 0.05f, 10}, {0.05f, 0.05f, 10},
                         {0.05f, -0.05f, 10}};
  EXPECT_NEAR(occ_polygon_form_factor(p, n, s), 0.01f / (float(M_PI) * 100.0f), 1e-6f);
}

float lane_acos(float d)
{
  const float in[4] = {d, d, d, d};
  float out[4];
  occ_acos4(in, out);
  return out[0];
}

float scalar_acos(float d)
{
  return d <= -1.0f ? float(M_PI) : (d >= 1.0f ? 0.0f : std::acos(d));
}

/* The form factor as the sum over the edges of the angle they span times the receiver normal's
 * share of their plane, one vector at a time. */
float edge_sum_form_factor(const float p[3], const float n[3], const float q[4][3],
                           float (*angle)(float))
{
  const int count = (q[3][0] == q[2][0] && q[3][1] == q[2][1] && q[3][2] == q[2][2]) ? 3 : 4;
  float r[4][3];
  for (int i = 0; i < count; i++) {
    QVI_v3_sub(r[i], q[i], p);
    QVI_v3_normalize(r[i]);
  }
  float sum = 0.0f;
  for (int i = 0; i < count; i++) {
    const int j = (i + 1) % count;
    float g[3];
    QVI_v3_cross(g, r[j], r[i]);
    QVI_v3_normalize(g);
    sum += angle(QVI_v3_dot(r[i], r[j])) * QVI_v3_dot(n, g);
  }
  return std::max(0.0f, sum / (2.0f * float(M_PI)));
}

/* Every 256th float of [-1, 1], the ends, the switch at 0.5 and their neighbours: within one
 * unit in the last place of acosf; beyond the ends and NaN as acosf's callers had them. */
TEST(OcclusionFormFactor, VectorAcosIsWithinOneUnitOfAcosf)
{
  std::vector<float> xs;
  for (uint32_t bits = 0; bits <= 0x3f800000u; bits += 256) {
    float x;
    std::memcpy(&x, &bits, sizeof(x));
    xs.push_back(x);
    xs.push_back(-x);
  }
  for (float x : {1.0f, 0.5f, 0.0f}) {
    for (float y : {std::nextafter(x, 0.0f), x, std::nextafter(x, 2.0f)}) {
      if (y <= 1.0f) {
        xs.push_back(y);
        xs.push_back(-y);
      }
    }
  }
  float worst = 0.0f;
  for (size_t i = 0; i < xs.size(); i += 4) {
    float in[4], out[4];
    for (int k = 0; k < 4; k++) {
      in[k] = xs[std::min(i + k, xs.size() - 1)];
    }
    occ_acos4(in, out);
    for (int k = 0; k < 4; k++) {
      const float want = scalar_acos(in[k]);
      int32_t a, b;
      std::memcpy(&a, &out[k], sizeof(a));
      std::memcpy(&b, &want, sizeof(b));
      ASSERT_LE(std::abs(a - b), 1) << "acos(" << in[k] << "): " << out[k] << " against " << want;
      worst = std::max(worst, std::fabs(out[k] - want));
    }
  }
  EXPECT_LE(worst, 2.4e-7f);
  const float ends[4] = {-1.5f, 2.0f, -INFINITY, NAN};
  float out[4];
  occ_acos4(ends, out);
  EXPECT_EQ(out[0], float(M_PI));
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], float(M_PI));
  EXPECT_TRUE(std::isnan(out[3]));
}

/* Triangles and quads anywhere around the receiver, with corners on it, repeated corners and
 * tiny or huge sizes: the same bits as taking the corners one at a time with the same angles,
 * and within 1e-6 of the form factor with acosf's angles. */
TEST(OcclusionFormFactor, CornersTakenTogetherGiveTheSameBits)
{
  std::mt19937 rng(19);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const float scales[] = {1e-20f, 1e-3f, 1.0f, 1e3f, 1e18f};
  for (int k = 0; k < 4000; k++) {
    float p[3] = {u(rng), u(rng), u(rng)}, n[3] = {u(rng), u(rng), u(rng)};
    QVI_v3_normalize(n);
    const float scale = scales[k % 5];
    float q[4][3];
    for (auto &c : q) {
      for (int a = 0; a < 3; a++) {
        c[a] = p[a] + scale * u(rng);
      }
    }
    switch (k % 7) {
      case 0: /* a triangle */
        QVI_v3_copy(q[3], q[2]);
        break;
      case 1: /* a corner on the receiver */
        QVI_v3_copy(q[1], p);
        break;
      case 2: /* two corners in one place */
        QVI_v3_copy(q[1], q[0]);
        break;
      default:
        break;
    }
    const float fast = occ_polygon_form_factor(p, n, q);
    const float slow = edge_sum_form_factor(p, n, q, lane_acos);
    ASSERT_EQ(std::memcmp(&fast, &slow, sizeof(float)), 0) << "case " << k << ": " << fast
                                                           << " against " << slow;
    ASSERT_NEAR(fast, edge_sum_form_factor(p, n, q, scalar_acos), 1e-6f) << "case " << k;
  }
}

TEST_F(OcclusionTest, NoCastingFaceGivesNoTree)
{
  add_square("Plain", -5.0f, 1.0f, false);
  EXPECT_EQ(build(), nullptr);
}

TEST_F(OcclusionTest, FaceNeverOccludesItself)
{
  add_square("Alone", -5.0f, 1.0f);
  OcclusionTree *tree = build();
  ASSERT_NE(tree, nullptr);
  const OcclusionFace self = {0, 0};
  const float co[3] = {0, 0, -5};
  for (float nz : {1.0f, -1.0f}) {
    const float n[3] = {0, 0, nz};
    float occ = -1.0f;
    occ_tree_lookup(tree, 0, &self, co, n, &occ, nullptr, nullptr);
    EXPECT_EQ(occ, 0.0f);
  }
}

TEST_F(OcclusionTest, CorrectionMixesOcclusionWithItsExponential)
{
  add_square("Floor", -5.0f, 10.0f);
  add_square("Ceiling", -4.0f, 10.0f, true, false);
  OcclusionTree *tree = build();
  ASSERT_NE(tree, nullptr);
  const OcclusionFace floor_face = {0, 0};
  const float co[3] = {0, 0, -5};
  for (float nz : {1.0f, -1.0f}) {
    const float n[3] = {0, 0, nz}, nn[3] = {0, 0, -nz};
    float occ = 0.0f;
    occ_tree_lookup(tree, 0, &floor_face, co, nn, &occ, nullptr, nullptr);
    for (float c : {0.0f, 0.5f}) {
      re->world.ao_approx_correction = c;
      float ao[3], env[3], ind[3];
      occ_point_sample(re, tree, &floor_face, co, n, 0, 1, ao, env, ind);
      float want = std::fmin(std::fmax((1.0f - c) * (1.0f - occ), 0.0f), 1.0f);
      if (c != 0.0f) {
        want += c * std::exp(-occ);
      }
      EXPECT_NEAR(ao[0], want, 1e-5f);
      EXPECT_EQ(env[0], ao[0]);
      EXPECT_EQ(ind[0], 0.0f);
    }
  }
  /* One side of the floor sees the ceiling close up, the other sees nothing. */
  float occ_up = 0.0f, occ_down = 0.0f;
  const float up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  occ_tree_lookup(tree, 0, &floor_face, co, up, &occ_up, nullptr, nullptr);
  occ_tree_lookup(tree, 0, &floor_face, co, down, &occ_down, nullptr, nullptr);
  EXPECT_GT(std::fmax(occ_up, occ_down), 0.5f);
  EXPECT_EQ(std::fmin(occ_up, occ_down), 0.0f);
}

TEST_F(OcclusionTest, CorrectionPassLowersOcclusionOfCoveredFaces)
{
  /* Two stacked squares both facing down: the lower one is itself covered by the upper one, so
   * a pass lowers its occlusion as seen from below. */
  add_square("Lower", -5.0f, 10.0f, true, false);
  add_square("Upper", -4.0f, 10.0f, true, false);
  drop_arena();
  render_db_build_from_scene(re, scene, 1, 0);
  re->world.ao_approx_error = 0.25f;
  const float co[3] = {0, 0, -6}, up[3] = {0, 0, 1};
  float occ[2];
  for (int passes = 0; passes < 2; passes++) {
    re->world.ao_approx_passes = short(passes);
    occ_tree_prepare(re);
    ASSERT_NE(re->occlusion_tree, nullptr);
    occ_tree_lookup(re->occlusion_tree, 0, nullptr, co, up, &occ[passes], nullptr, nullptr);
    occ_tree_release(re);
  }
  EXPECT_GT(occ[0], 1.5f);
  EXPECT_LT(occ[1], 1.2f);
  EXPECT_GT(occ[1], 0.5f);
}

TEST_F(OcclusionTest, PixelCacheReusesItsOwnSampleOnlyForAgreeingNormals)
{
  add_square("Floor", -5.0f, 10.0f);
  add_square("Ceiling", -4.0f, 10.0f, true, false);
  drop_arena();
  render_db_build_from_scene(re, scene, 1, 0);
  re->world.ao_approx_error = 0.25f;
  re->world.aomode |= 4;
  re->occlusion_tree = occ_tree_new(re);
  ASSERT_NE(re->occlusion_tree, nullptr);
  RenderSession *const saved = render_active;
  render_active = re;
  RenderPart pa{};
  pa.disp_rect = {0, 6, 0, 6};
  pa.width = pa.height = 6;
  occ_cache_fill_part(&pa);

  Material ma{};
  ShadingPoint shi{};
  shi.instance = &re->instances[0];
  shi.face = findOrAddVlak(shi.instance->object_ren, 0);
  shi.face_index = 0;
  shi.material = &ma;
  shi.dco_dx[0] = 1.0f;
  /* Halfway between the squares, facing the upper one: stored for pixel (1, 1). */
  const float stored_co[3] = {0, 0, -4.5f};
  shi.pixel_x = shi.pixel_y = 1;
  QVI_v3_copy(shi.co, stored_co);
  shi.original_normal[2] = -1.0f;
  occ_shading_point_sample(&shi);
  const float stored_ao = shi.ao[0];
  struct Case {
    float co[3], n[3];
    bool reused;
  };
  const Case cases[] = {
      {{0, 0, -4.2f}, {0, 0, -1}, true},           /* close to the stored sample */
      {{0, 0, -4.2f}, {0, 0.25f, -0.968f}, false}, /* normals agree only to 0.968 */
  };
  for (const Case &c : cases) {
    QVI_v3_copy(shi.co, c.co);
    QVI_v3_copy(shi.original_normal, c.n);
    occ_shading_point_sample(&shi);
    EXPECT_EQ(shi.ao[0] == stored_ao, c.reused) << c.n[1];
  }
  occ_cache_free_part(&pa);
  render_active = saved;
}

TEST_F(OcclusionTest, FacesAreLitThroughTheMaterialLoopAndBounce)
{
  /* An emitting ceiling over a white floor that does not emit. */
  add_square("Floor", -5.0f, 10.0f);
  Object *ceiling = add_square("Ceiling", -4.0f, 10.0f, true, false);
  Material *glow = mesh_of(ceiling)->mat ? mesh_of(ceiling)->mat[0] : nullptr;
  if (!glow) {
    glow = ceiling->mat[0];
  }
  ASSERT_NE(glow, nullptr);
  glow->emit = 1.0f;
  glow->r = glow->g = glow->b = 1.0f;
  drop_arena();
  render_db_build_from_scene(re, scene, 1, 0);
  re->world.ao_approx_error = 0.25f;
  re->world.ao_indirect_energy = 1.0f;
  RenderSession *const saved = render_active;

  /* Radiance reaching a point between the squares from below (the floor) and from above (the
   * ceiling), for each bounce setting. */
  struct Result {
    float from_floor, from_ceiling;
  };
  auto gather = [&](short bounces, bool indirect_lighting) {
    re->world.ao_indirect_bounces = bounces;
    re->world.mode = short(indirect_lighting ? (re->world.mode | 0x80) : (re->world.mode & ~0x80));
    occ_tree_prepare(re);
    Result r = {0, 0};
    EXPECT_NE(re->occlusion_tree, nullptr);
    if (re->occlusion_tree) {
      const float co[3] = {0, 0, -4.5f};
      for (float nz : {1.0f, -1.0f}) {
        const float n[3] = {0, 0, nz};
        float rad[3] = {-1, -1, -1};
        occ_tree_lookup(re->occlusion_tree, 0, nullptr, co, n, nullptr, rad, nullptr);
        (nz > 0.0f ? r.from_ceiling : r.from_floor) = rad[0];
      }
    }
    occ_tree_release(re);
    return r;
  };
  const Result direct = gather(1, false);
  const Result one = gather(1, true);
  const Result two = gather(2, true);
  render_active = saved;
  /* The ceiling shines by emission; the floor only by a bounce. */
  EXPECT_GT(std::fmax(direct.from_ceiling, direct.from_floor), 0.1f);
  EXPECT_EQ(std::fmin(direct.from_ceiling, direct.from_floor), 0.0f);
  /* One bounce adds nothing. */
  EXPECT_EQ(one.from_ceiling, direct.from_ceiling);
  EXPECT_EQ(one.from_floor, direct.from_floor);
  /* Two bounce the ceiling's light off the floor; what the ceiling sends stays. */
  const bool ceiling_up = direct.from_ceiling > 0.0f;
  EXPECT_GT(ceiling_up ? two.from_floor : two.from_ceiling, 0.01f);
  EXPECT_FLOAT_EQ(ceiling_up ? two.from_ceiling : two.from_floor,
                  ceiling_up ? direct.from_ceiling : direct.from_floor);
  /* Without indirect energy nothing is shaded or gathered. */
  re->world.ao_indirect_energy = 0.0f;
  EXPECT_EQ(gather(2, true).from_floor + gather(2, true).from_ceiling, 0.0f);
  render_active = saved;
}

/* The lookup as first written: every node popped, every face of an opened node formed, nothing
 * dropped early. */
/* A face's clipped form factor with acosf's angles, as lookups took it before the vector acos. */
float acosf_face_form_factor(const OcclusionTree *tree, int a, const float p[3], const float n[3])
{
  const OccWalkFace &g = tree->walk_face[a];
  float clipped[4][3];
  float ff = 0.0f;
  if (occ_triangle_clip(p, n, g.c[0], g.c[1], g.c[2], clipped)) {
    ff += edge_sum_form_factor(p, n, clipped, scalar_acos);
  }
  if (g.corners == 4 && occ_triangle_clip(p, n, g.c[0], g.c[2], g.c[3], clipped)) {
    ff += edge_sum_form_factor(p, n, clipped, scalar_acos);
  }
  return ff;
}

using FaceFormFactor = float (*)(const OcclusionTree *, int, const float *, const float *);

void plain_lookup(const OcclusionTree *tree, const OcclusionFace *exclude, const float co[3],
                  const float n[3], float *occ, float rad[3], float bentn[3],
                  FaceFormFactor face_form_factor = occ_tree_face_form_factor)
{
  float p[3], bent[3], resrad[3] = {0, 0, 0}, resocc = 0.0f;
  QVI_v3_madd(p, co, n, 0.0001f);
  QVI_v3_copy(bent, n);
  std::vector<const OccNode *> stack = {tree->root};
  while (!stack.empty()) {
    const OccNode *node = stack.back();
    stack.pop_back();
    float v[3];
    QVI_v3_sub(v, node->co, p);
    const float d2 = QVI_v3_dot(v, v) + 1e-16f;
    if (std::max(node->area, node->dco) < d2 * tree->error) {
      float w = 1.0f;
      if (tree->distfac != 0.0f) {
        w = 1.0f / (1.0f + tree->distfac * d2);
        if (w < 0.01f) {
          continue;
        }
      }
      const float invd = 1.0f / std::sqrt(d2);
      const float s = occ_node_solid_angle(node->sh, node->area, v, d2, invd, n);
      QVI_v3_madd(resrad, resrad, node->rad, s * w);
      const float so = s * node->occlusion;
      QVI_v3_madd(bent, bent, v, -so * invd);
      resocc += w * so;
      continue;
    }
    for (int b = 0; b < 8; b++) {
      if (!(node->childflag & (1 << b))) {
        if (node->child[b].node) {
          stack.push_back(node->child[b].node);
        }
        continue;
      }
      const int a = node->child[b].face;
      if (exclude && exclude->obi == tree->face[a].obi && exclude->facenr == tree->face[a].facenr) {
        continue;
      }
      float w = 1.0f, fv[3] = {0, 0, 0}, finvd = 0.0f;
      if (bentn || tree->distfac != 0.0f) {
        QVI_v3_sub(fv, tree->facecache[a].co, p);
        const float fd2 = QVI_v3_dot(fv, fv) + 1e-16f;
        finvd = 1.0f / std::sqrt(fd2);
        if (tree->distfac != 0.0f) {
          w = 1.0f / (1.0f + tree->distfac * fd2);
          if (w < 0.01f) {
            continue;
          }
        }
      }
      const float s = face_form_factor(tree, a, p, n);
      if (tree->rad) {
        QVI_v3_madd(resrad, resrad, tree->rad[a], w * s);
      }
      const float so = s * tree->occlusion[a];
      QVI_v3_madd(bent, bent, fv, -so * finvd);
      resocc += w * so;
    }
  }
  *occ = resocc;
  QVI_v3_copy(rad, resrad);
  if (bentn) {
    const float len = std::sqrt(QVI_v3_dot(bent, bent));
    if (len < 1e-35f) {
      QVI_v3_zero(bentn);
    }
    else {
      QVI_v3_scale(bentn, bent, 1.0f / len);
    }
  }
}

/* A bumpy torus of quads, some split in two triangles, over a glowing floor of triangles, seen
 * from every face centre (that face excluded, both sides) and from points around it: the lookup's
 * sums have the plain walk's bits, with and without distance falloff, radiance and bent normal
 * (whose zero components may differ in sign only); and occlusion and radiance stay within 2e-6
 * of a plain walk whose form factors take acosf's angles. */
TEST_F(OcclusionTest, LookupAgreesBitForBitWithThePlainWalk)
{
  Cos cos = {{0, 0, 0}}; /* index 0 is kept off the faces: a fourth index 0 makes a triangle */
  Faces faces;
  const int major = 40, minor = 14;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 0; i < major; i++) {
    for (int j = 0; j < minor; j++) {
      const float a = 2.0f * float(M_PI) * float(i) / major;
      const float b = 2.0f * float(M_PI) * float(j) / minor;
      const float r = 0.8f + 0.15f * u(rng);
      cos.push_back({(2.0f + r * std::cos(b)) * std::cos(a), (2.0f + r * std::cos(b)) * std::sin(a),
                     r * std::sin(b)});
    }
  }
  const auto vert = [&](int i, int j) { return 1 + (i % major) * minor + (j % minor); };
  for (int i = 0; i < major; i++) {
    for (int j = 0; j < minor; j++) {
      const int q[4] = {vert(i, j), vert(i + 1, j), vert(i + 1, j + 1), vert(i, j + 1)};
      if ((i + j) % 5 == 0) {
        faces.push_back({q[0], q[1], q[2], 0});
        faces.push_back({q[0], q[2], q[3], 0});
      }
      else {
        faces.push_back({q[0], q[1], q[2], q[3]});
      }
    }
  }
  Object *torus = add_mesh_object("Torus", cos, faces);
  add_material(torus, 1)->shade_flag |= MA_SHADE_APPROX_OCCLUSION;
  Cos floor_cos = {{0, 0, 0}};
  Faces floor_faces;
  const int cells = 12;
  for (int y = 0; y <= cells; y++) {
    for (int x = 0; x <= cells; x++) {
      floor_cos.push_back({-4.0f + 8.0f * float(x) / cells, -4.0f + 8.0f * float(y) / cells,
                           -1.5f + 0.05f * u(rng)});
    }
  }
  for (int y = 0; y < cells; y++) {
    for (int x = 0; x < cells; x++) {
      const int c = 1 + y * (cells + 1) + x;
      floor_faces.push_back({c, c + 1, c + cells + 2, 0});
      floor_faces.push_back({c, c + cells + 2, c + cells + 1, 0});
    }
  }
  Object *floor = add_mesh_object("Floor", floor_cos, floor_faces);
  Material *glow = add_material(floor, 1, "Glow");
  glow->shade_flag |= MA_SHADE_APPROX_OCCLUSION;
  glow->emit = 1.0f;
  drop_arena();
  render_db_build_from_scene(re, scene, 1, 0);
  RenderSession *const saved = render_active;

  struct Case {
    bool falloff, indirect, bent;
  };
  const Case cases[] = {
      {false, false, false}, {false, true, false}, {true, false, true}, {true, true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "falloff " << c.falloff << ", indirect " << c.indirect
                                    << ", bent normal " << c.bent);
    re->world.ao_approx_error = 0.25f;
    re->world.ao_approx_passes = 1;
    re->world.aomode = c.falloff ? 1 : 0;
    re->world.aodistfac = 0.4f;
    re->world.ao_indirect_energy = c.indirect ? 1.0f : 0.0f;
    re->world.ao_indirect_bounces = 2;
    re->world.mode |= 0x80;
    occ_tree_prepare(re);
    const OcclusionTree *tree = re->occlusion_tree;
    ASSERT_NE(tree, nullptr);
    int checked = 0, occluded = 0, lit = 0;
    float worst_occ = 0.0f, worst_rad = 0.0f;
    const auto check = [&](const OcclusionFace *exclude, const float co[3], const float n[3]) {
      float occ[2], rad[2][3], bent[2][3];
      occ_tree_lookup(re->occlusion_tree, 3, exclude, co, n, &occ[0], rad[0],
                      c.bent ? bent[0] : nullptr);
      plain_lookup(tree, exclude, co, n, &occ[1], rad[1], c.bent ? bent[1] : nullptr);
      checked++;
      occluded += occ[1] > 0.0f;
      lit += rad[1][0] > 0.0f;
      bool same = std::memcmp(&occ[0], &occ[1], sizeof(float)) == 0 &&
                  std::memcmp(rad[0], rad[1], sizeof(rad[0])) == 0;
      for (int k = 0; k < 3 && c.bent; k++) {
        same = same && bent[0][k] == bent[1][k];
      }
      EXPECT_TRUE(same) << "at " << co[0] << " " << co[1] << " " << co[2] << ": occlusion "
                        << occ[0] << " against " << occ[1];
      float old_occ, old_rad[3];
      plain_lookup(tree, exclude, co, n, &old_occ, old_rad, nullptr, acosf_face_form_factor);
      worst_occ = std::max(worst_occ, std::fabs(occ[0] - old_occ));
      for (int k = 0; k < 3; k++) {
        worst_rad = std::max(worst_rad, std::fabs(rad[0][k] - old_rad[k]));
      }
      return same;
    };
    for (int a = 0; a < tree->totface; a++) {
      const OccFaceCache &fc = tree->facecache[a];
      for (float side : {1.0f, -1.0f}) {
        const float n[3] = {side * fc.n[0], side * fc.n[1], side * fc.n[2]};
        ASSERT_TRUE(check(&tree->face[a], fc.co, n)) << "face " << a;
      }
    }
    for (int k = 0; k < 2000; k++) {
      const float co[3] = {3.5f * u(rng), 3.5f * u(rng), 1.5f * u(rng)};
      float n[3] = {u(rng), u(rng), u(rng)};
      QVI_v3_normalize(n);
      ASSERT_TRUE(check(nullptr, co, n)) << "point " << k;
    }
    /* The scene does occlude: a walk that gathered nothing would agree trivially. */
    EXPECT_GT(occluded, checked / 2);
    EXPECT_EQ(lit > checked / 4, c.indirect);
    /* The vector acos moves sums by a few units in their last place from acosf's. */
    EXPECT_LE(worst_occ, 2e-6f);
    EXPECT_LE(worst_rad, 2e-6f);
    occ_tree_release(re);
  }
  render_active = saved;
}

TEST_F(OcclusionTest, ShadingPointWithoutTreeIsUnoccluded)
{
  ShadingPoint shi{};
  shi.ao[0] = shi.env[0] = shi.indirect[0] = 0.5f;
  RenderSession *const saved = render_active;
  render_active->occlusion_tree = nullptr;
  occ_shading_point_sample(&shi);
  render_active = saved;
  EXPECT_EQ(shi.ao[0], 1.0f);
  EXPECT_EQ(shi.env[0], 0.0f);
  EXPECT_EQ(shi.indirect[0], 0.0f);
}

} // namespace
