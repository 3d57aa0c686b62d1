/* Ray queries against single faces and boxes: the exact face test, the skip rules, the slab test
 * and the dispatch by handle kind. */
#include "ray_fixture.h"
#include "rayobject_intern.h"

#include "QVI_math_matrix.h"
#include "object_types.h"

#include <cmath>

namespace
{

// Equal to FLT_EPSILON, 2^-23. The distance cases start rays at fractions and multiples of it, to
// land on either side of the tolerance for a slightly negative t.
const float eps = 1.1920929e-7f;

struct RayFaceTest : testing::Test {
  RaySoup soup;
  RenderFace *tri = nullptr;  /* z = 0, corners (0,0) (1,0) (0,1), normal +z */
  RenderFace *quad = nullptr; /* z = 0, corners (2,0) (3,0) (3,1) (2,1), normal +z */
  RayAccelObject *tri_h = nullptr, *quad_h = nullptr;

  void SetUp() override
  {
    tri = soup.face(soup.vert(0, 0, 0), soup.vert(1, 0, 0), soup.vert(0, 1, 0));
    quad = soup.face(soup.vert(2, 0, 0), soup.vert(3, 0, 0), soup.vert(3, 1, 0),
                     soup.vert(2, 1, 0));
    tri_h = soup.traced(tri);
    quad_h = soup.traced(quad);
  }
};

TEST_F(RayFaceTest, DistanceLimitAndOriginFace)
{
  struct Case {
    const char *what;
    float z, dist;
    bool name_origin;
    int hit;
  } cases[] = {
      {"hit at t = dist is refused", -1.0f, 1.0f, false, 0},
      {"just inside the limit", -1.0f, 1.0001f, false, 1},
      {"t = -0.5 eps is accepted", 0.5f * eps, 1.0f, false, 1},
      {"t = -2 eps is refused", 2.0f * eps, 1.0f, false, 0},
      {"the origin face is never hit", 0.0f, 1.0f, true, 0},
      {"the origin face, t slightly negative", 0.5f * eps, 1.0f, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The ray runs along +z to the plane z = 0, so t is -z: a start at z = -1 gives t = 1, which a
    // limit of 1 refuses and 1.0001 admits, and a start at 0.5 eps gives t = -0.5 eps.
    RayQuery q = ray_query(0.25f, 0.25f, c.z, 0, 0, 1, c.dist);
    // The start at 0.5 eps hits without these two fields and misses with them, so the miss comes
    // from naming the origin and not from the sign of t.
    if (c.name_origin) {
      q.origin_instance = &soup.obi;
      q.origin_face = tri;
    }
    EXPECT_EQ(RE_rayaccel_cast(tri_h, &q), c.hit);
    if (c.hit) {
      // A hit shortens dist to its own t. As t must stay below dist, a later cast with the same
      // query can then only find something nearer.
      EXPECT_NEAR(q.dist, -c.z, 1e-6f);
      EXPECT_EQ(q.hit_face, tri);
      EXPECT_EQ(q.hit_instance, &soup.obi);
      EXPECT_EQ(q.previous_hit, tri_h);
      EXPECT_EQ(q.hit_part, 1);
    }
    else {
      EXPECT_EQ(q.dist, c.dist);
      EXPECT_EQ(q.hit_face, nullptr);
    }
  }
}

TEST_F(RayFaceTest, QuadPartsAndWeights)
{
  /* First triangle (co1, co2, co4) near co1; second (co3, co2, co4) near co3. */
  RayQuery first = ray_query(2.1f, 0.1f, 1, 0, 0, -1);
  // Inside the first triangle (x - 2) + y stays at or below 1. Here it is 0.1 + 0.1 = 0.2, so part
  // 1 answers; the second query has 0.9 + 0.8 = 1.7, past the diagonal from co2 to co4.
  ASSERT_EQ(RE_rayaccel_cast(quad_h, &first), 1);
  EXPECT_EQ(first.hit_part, 1);
  EXPECT_NEAR(first.dist, 1.0f, 1e-6f);

  RayQuery second = ray_query(2.9f, 0.8f, 1, 0, 0, -1);
  ASSERT_EQ(RE_rayaccel_cast(quad_h, &second), 1);
  EXPECT_EQ(second.hit_part, 2);
  /* u, v are minus the weights of co3 and co2; co4 takes 1 + u + v. The point (2.9, 0.8) is
   * 0.7 co3 + 0.2 co2 + 0.1 co4. */
  EXPECT_NEAR(second.u, -0.7f, 1e-5f);
  EXPECT_NEAR(second.v, -0.2f, 1e-5f);
}

TEST_F(RayFaceTest, SkipRules)
{
  Material volume = soup.ma;
  volume.material_type = MA_TYPE_VOLUME;
  Material untraceable = soup.ma;
  untraceable.mode = 0;
  Material shadow_only = soup.ma;
  shadow_only.mode |= 0x2000;
  Object baked{};
  // Only the address counts: the bake rows pass either this object or an unrelated pointer as
  // user_data, and the face is skipped when the two match.
  soup.obr.object = &baked;

  struct Case {
    const char *what;
    Material *ma;
    int skip;
    short mode;
    // A mask of -1 has every bit set, so the layer of the face cannot refuse the hit; the row with
    // 2 shares no bit with it and misses.
    int layer_mask;
    // The ray starts at z = -dir_z. With -1 it comes down from z = 1 onto the front, as the normal
    // is +z; with 1 it comes up from z = -1 onto the back.
    float dir_z;
    void *user_data;
    int hit;
  } cases[] = {
      {"cull: front side hit", &soup.ma, RE_SKIP_CULLFACE, RE_RAY_TRACE, -1, -1, nullptr, 1},
      {"cull: back side skipped", &soup.ma, RE_SKIP_CULLFACE, RE_RAY_TRACE, -1, 1, nullptr, 0},
      {"render check: untraceable", &untraceable, RE_SKIP_VLR_RENDER_CHECK, RE_RAY_TRACE, -1, -1,
       nullptr, 0},
      {"render check: shadow-only in trace mode", &shadow_only, RE_SKIP_VLR_RENDER_CHECK,
       RE_RAY_TRACE, -1, -1, nullptr, 0},
      {"render check: shadow-only blocks shadows", &shadow_only, RE_SKIP_VLR_RENDER_CHECK,
       RE_RAY_SHADOW, -1, -1, nullptr, 1},
      {"render check: other layers", &soup.ma, RE_SKIP_VLR_RENDER_CHECK, RE_RAY_SHADOW, 2, -1,
       nullptr, 0},
      {"render check: volume blocks", &volume, RE_SKIP_VLR_RENDER_CHECK, RE_RAY_TRACE, -1, -1,
       nullptr, 1},
      {"non-solid: volume skipped", &volume, RE_SKIP_VLR_NON_SOLID_MATERIAL, RE_RAY_TRACE, -1, -1,
       nullptr, 0},
      {"both bits: only the render check", &volume,
       RE_SKIP_VLR_RENDER_CHECK | RE_SKIP_VLR_NON_SOLID_MATERIAL, RE_RAY_TRACE, -1, -1, nullptr,
       1},
      {"bake check: own object skipped", &soup.ma, RE_SKIP_VLR_BAKE_CHECK, RE_RAY_TRACE, -1, -1,
       &baked, 0},
      {"bake check: other object hit", &soup.ma, RE_SKIP_VLR_BAKE_CHECK, RE_RAY_TRACE, -1, -1,
       &soup, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    tri->mat = c.ma;
    RayQuery q = ray_query(0.25f, 0.25f, -c.dir_z, 0, 0, c.dir_z, 10.0f, c.mode);
    q.skip = c.skip;
    q.layer_mask = c.layer_mask;
    q.user_data = c.user_data;
    EXPECT_EQ(RE_rayaccel_cast(tri_h, &q), c.hit);
  }
}

TEST_F(RayFaceTest, NeighbourRule)
{
  /* A second face sharing the edge (0,0)-(0,1), folded up; a ray leaving the first face near
   * that edge grazes the neighbour. */
  RenderFace *wall = soup.face(tri->v1, tri->v3, soup.vert(0, 0, 1));
  RayAccelObject *wall_h = soup.traced(wall);

  /* Towards the wall from inside the origin face: the reversed ray crosses the origin face, the
   * hit stands. */
  RayQuery inside = ray_query(0.01f, 0.2f, 0.0f, -1, 0, 0.1f, 1.0f);
  inside.origin_instance = &soup.obi;
  inside.origin_face = tri;
  inside.skip = RE_SKIP_VLR_NEIGHBOUR;
  // The ray meets the plane x = 0 at t = 0.01, at y = 0.2 and z = 0.001, just above the shared
  // edge.
  EXPECT_EQ(RE_rayaccel_cast(wall_h, &inside), 1);

  /* The same ray named as leaving a face that shares no vertex: the rule does not apply. */
  RenderFace *far_face = soup.face(soup.vert(5, 5, 0), soup.vert(6, 5, 0), soup.vert(5, 6, 0));
  RayQuery unrelated = ray_query(-0.05f, 0.2f, 0.0f, 1, 0, 0.5f, 1.0f);
  unrelated.origin_instance = &soup.obi;
  unrelated.origin_face = far_face;
  unrelated.skip = RE_SKIP_VLR_NEIGHBOUR;
  EXPECT_EQ(RE_rayaccel_cast(wall_h, &unrelated), 1);

  RayQuery off = ray_query(-0.05f, 0.2f, 0.0f, 1, 0, 0.5f, 1.0f);
  off.origin_instance = &soup.obi;
  off.origin_face = tri;
  off.skip = RE_SKIP_VLR_NEIGHBOUR;
  /* Going backwards from x = -0.05 the line runs through x < 0 only: outside the origin face. */
  EXPECT_EQ(RE_rayaccel_cast(wall_h, &off), 0);
  off.skip = 0;
  // The same query hits once the bit is gone, so the miss above is the rule's doing and not the
  // geometry's.
  EXPECT_EQ(RE_rayaccel_cast(wall_h, &off), 1);
}

TEST_F(RayFaceTest, ShadowShortcutThroughPreviousHit)
{
  // Any blocker settles a shadow ray, so the face hit last time may answer at once. A trace ray
  // needs the nearest hit, so the shortcut must not apply to it, and the second query misses.
  RayQuery q = ray_query(0.25f, 0.25f, 1, 0, 0, -1, 10.0f, RE_RAY_SHADOW);
  q.previous_hit = tri_h;
  /* The object itself has nothing to hit: only the previous hit can answer. */
  EXPECT_EQ(RE_rayaccel_cast(RE_rayaccel_empty(), &q), 1);
  q = ray_query(0.25f, 0.25f, 1, 0, 0, -1, 10.0f, RE_RAY_TRACE);
  q.previous_hit = tri_h;
  EXPECT_EQ(RE_rayaccel_cast(RE_rayaccel_empty(), &q), 0);
}

TEST_F(RayFaceTest, FacePrimitiveReadsVerticesThroughTheInstance)
{
  FacePrimitive prim;
  RayAccelObject *h = RE_faceprim_init(&prim, &soup.obi, tri);
  EXPECT_EQ(RE_rayaccel_kind(h), 3);
  QVI_m4_identity(soup.obi.mat);
  soup.obi.mat[3][2] = -2.0f; /* moves the face to z = -2 */
  RayQuery q = ray_query(0.25f, 0.25f, 1, 0, 0, -1);
  // The matrix is set but primitives_transformed is not, so the vertices are read as they are:
  // from z = 1 down to z = 0 is 1.
  ASSERT_EQ(RE_rayaccel_cast(h, &q), 1);
  EXPECT_NEAR(q.dist, 1.0f, 1e-6f);
  EXPECT_EQ(q.previous_hit, h);
  // With the flag set the same primitive, not initialised again, is read through the matrix: from
  // z = 1 down to z = -2 is 3.
  soup.obi.primitives_transformed = 1;
  q = ray_query(0.25f, 0.25f, 1, 0, 0, -1);
  ASSERT_EQ(RE_rayaccel_cast(h, &q), 1);
  EXPECT_NEAR(q.dist, 3.0f, 1e-6f);

  // The box starts inside out, so the first merged point replaces both ends. The merge applies the
  // matrix too, which is why min z is -2.
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  RE_rayaccel_merge_bounds(h, min, max);
  EXPECT_FLOAT_EQ(min[2], -2.0f);
  EXPECT_FLOAT_EQ(max[0], 1.0f);
}

TEST(RayEmptyObject, NoHitAndQueryUnchanged)
{
  RayQuery q = ray_query(0, 0, 0, 0, 0, 1, 5.0f);
  q.u = 0.3f;
  const RayQuery before = q;
  EXPECT_EQ(RE_rayaccel_cast(RE_rayaccel_empty(), &q), 0);
  EXPECT_EQ(q.dist, before.dist);
  EXPECT_EQ(q.u, before.u);
  EXPECT_EQ(q.hit_face, nullptr);
  EXPECT_EQ(q.hit_instance, nullptr);
  EXPECT_EQ(q.previous_hit, nullptr);
  EXPECT_EQ(q.hit_part, 0);
  EXPECT_EQ(RE_rayaccel_cost(RE_rayaccel_empty()), 0.0f);
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  RE_rayaccel_merge_bounds(RE_rayaccel_empty(), min, max);
  EXPECT_EQ(min[0], 1e30f);
  RE_rayaccel_release(RE_rayaccel_empty());
}

TEST(RayBoxTest, SlabsWithZeroDirectionComponents)
{
  const float box[6] = {0, 0, 0, 1, 1, 1};
  // Along an axis with zero direction the ray never crosses the two planes, so the start
  // coordinate alone decides, and -0.0 must behave like 0.0. For the diagonal miss x is inside for
  // t from -2 to -1 and y for t from 1 to 2, which never overlap; for the diagonal hit 1 to 2 and
  // 0.5 to 1.5 share 1 to 1.5.
  struct Case {
    const char *what;
    float s[3], d[3], dist;
    int hit;
  } cases[] = {
      {"straight through", {0.5f, 0.5f, -1}, {0, 0, 1}, 10, 1},
      {"parallel, outside in x", {2, 0.5f, -1}, {0, 0, 1}, 10, 0},
      {"parallel, outside below x", {-1, 0.5f, -1}, {0, 0, 1}, 10, 0},
      {"negative zero, inside", {0.5f, 0.5f, 2}, {-0.0f, -0.0f, -1}, 10, 1},
      {"negative zero, outside", {0.5f, 1.5f, 2}, {-0.0f, -0.0f, -1}, 10, 0},
      {"box behind the start", {0.5f, 0.5f, 2}, {0, 0, 1}, 10, 0},
      {"box beyond dist", {0.5f, 0.5f, -5}, {0, 0, 1}, 2, 0},
      {"diagonal miss", {2, -1, 0.5f}, {1, 1, 0}, 10, 0},
      {"diagonal hit", {-1, -0.5f, 0.5f}, {1, 1, 0}, 10, 1},
      {"grazing an edge counts", {0, -1, 0.5f}, {0, 1, 0}, 10, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RayQuery q = ray_query(c.s[0], c.s[1], c.s[2], c.d[0], c.d[1], c.d[2], c.dist);
    // The box test is called directly here, so the query has to be prepared by hand before it.
    ray_query_setup(&q);
    EXPECT_EQ(ray_box_test(&q, box), c.hit);
  }
}

}  // namespace
