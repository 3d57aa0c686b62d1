/*
 * Checks cloth contact at three levels: whole simulated frames, one collision pass over a cloth,
 * and a single pair of faces. The pass works on each vertex's step_start, step_velocity and
 * step_position, where the velocity is the move over the whole step, so position is start plus
 * velocity. Tests of the pass therefore build a small grid first, then overwrite those fields,
 * call the pass and read them back. The face pair tests move the collider first and look only at
 * the contacts returned.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "QKE_collision.h"
#include "physics_test_cloth.h"

namespace {

TEST(ClothCollision, AFallingClothNeverEndsAFrameBehindAPlane)
{
  ClothFixture f;
  TestQuadCollider plane(10.0f, 0.0f);
  f.s.add(plane.o);
  f.clmd->point_cache->step = 1;
  /* 4 x 4 squares of size 1 a little above the plane, under gravity and no drag. */
  DerivedMesh *dm = cloth_test_grid(4, 4, 0.05f);
  float lowest = 1.0f;
  for (int frame = 1; frame <= 40; frame++) {
    const std::vector<float> co = f.evaluate(frame, dm);
    if (frame > 1) {
      /* Less than the contact distance per sub-step. */
      const ClothVertex &v = f.cloth()->vertices[12];
      EXPECT_LT(std::fabs(v.velocity[2]) / 5.0f, f.clmd->coll_parms->epsilon) << frame;
    }
    // Starts at 2 and steps by 3 to read only the heights.
    for (size_t i = 2; i < co.size(); i += 3) {
      ASSERT_GE(co[i], 0.0f) << "frame " << frame << " vertex " << i / 3;
      lowest = std::min(lowest, co[i]);
    }
  }
  /* It did reach the plane; the collision calls left the step count as it was. */
  EXPECT_LT(lowest, 0.02f);
  EXPECT_EQ(f.clmd->sim_parms->stepsPerFrame, 5);
  // The same grid is the input of every frame, so it is released only after the last.
  dm->release(dm);
}

TEST(ClothCollision, WithoutCollidersOneIterationPlacesTheStep)
{
  ClothFixture f;
  ASSERT_EQ(f.build(cloth_test_grid(1, 1, 0.0f)), 1);
  for (unsigned i = 0; i < 4; i++) {
    ClothVertex &v = f.cloth()->vertices[i];
    v.step_velocity[2] = 0.1f * float(i);
    // A wrong height on purpose: the pass has to replace it with start plus velocity, 0 + 0.1 * i,
    // and does not multiply by the step length of 0.2.
    v.step_position[2] = 7.0f;
  }
  EXPECT_EQ(QKE_cloth_collide_objects(&f.o.ob, f.clmd, 0.0f, 0.2f), 0);
  for (unsigned i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(f.cloth()->vertices[i].step_position[2], 0.1f * float(i));
  }
}

/* The solver skips the collision pass when it could find nothing. */
TEST(ClothCollision, ThePassIsNeededOnlyWithAColliderTreeOrSelfCollision)
{
  ClothFixture f;
  ASSERT_EQ(f.build(cloth_test_grid(1, 1, 0.0f)), 1);
  EXPECT_EQ(QKE_cloth_collision_needed(&f.o.ob, f.clmd), 0);
  f.clmd->coll_parms->flags |= CLOTH_COLL_SELF;
  EXPECT_EQ(QKE_cloth_collision_needed(&f.o.ob, f.clmd), 1);
  // Self collision is switched off again so that the plane alone is the reason for the next
  // answer.
  f.clmd->coll_parms->flags &= ~CLOTH_COLL_SELF;
  TestQuadCollider plane(10.0f, 0.0f);
  f.s.add(plane.o);
  EXPECT_EQ(QKE_cloth_collision_needed(&f.o.ob, f.clmd), 1);
  // This flag overrules both reasons, even with a collider in the scene.
  f.clmd->sim_parms->flags |= CLOTH_SIM_NO_COLLISION;
  EXPECT_EQ(QKE_cloth_collision_needed(&f.o.ob, f.clmd), 0);
}

/* A 2 x 1 grid (vertices 0 1 2 / 3 4 5) with self collision; vertex b starts next to vertex a. */
struct SelfCollision {
  ClothFixture f;
  // Puts b at a distance of gap along +x from a. With pin_a, a gets the weight 1 and is pinned,
  // while the rest stay free.
  SelfCollision(int a, int b, float gap, bool pin_a)
  {
    f.clmd->coll_parms->flags |= CLOTH_COLL_SELF;
    if (pin_a) {
      f.clmd->sim_parms->flags |= CLOTH_SIM_PIN;
      f.clmd->sim_parms->vgroup_mass = 1;
    }
    DerivedMesh *dm = cloth_test_grid(2, 1, 0.0f);
    std::vector<float> weights(6, -1.0f);
    weights[size_t(a)] = pin_a ? 1.0f : -1.0f;
    cloth_test_weights(dm, weights);
    EXPECT_EQ(f.build(dm), 1);
    // Moved only after the build, so the spring lengths, and the contact distances that come from
    // them, are still those of the flat, regular grid.
    ClothVertex &vb = f.cloth()->vertices[b];
    const ClothVertex &va = f.cloth()->vertices[a];
    for (int k = 0; k < 3; k++) {
      vb.step_start[k] = va.step_start[k];
    }
    vb.step_start[0] += gap;
    for (unsigned i = 0; i < 6; i++) {
      ClothVertex &v = f.cloth()->vertices[i];
      // All vertices start at rest where they are, so any later movement comes from the collision
      // pass.
      memcpy(v.step_position, v.step_start, sizeof(v.step_start));
      v.step_velocity[0] = v.step_velocity[1] = v.step_velocity[2] = 0.0f;
    }
  }
  float distance(int a, int b)
  {
    const ClothVertex *v = f.cloth()->vertices;
    float d2 = 0.0f;
    for (int k = 0; k < 3; k++) {
      const float d = v[a].step_position[k] - v[b].step_position[k];
      d2 += d * d;
    }
    return std::sqrt(d2);
  }
  void collide() { QKE_cloth_collide_objects(&f.o.ob, f.clmd, 0.0f, 0.2f); }
};

TEST(ClothSelfCollision, VerticesJoinedByASpringNeverPushApart)
{
  SelfCollision c(3, 4, 0.01f, false);
  c.collide();
  // 3 and 4 share an edge, so the tiny gap must remain as it was; pushing them apart would work
  // against their spring.
  EXPECT_NEAR(c.distance(3, 4), 0.01f, 1e-6f);
}

TEST(ClothSelfCollision, UnjoinedVerticesArePushedToTheirContactDistance)
{
  SelfCollision c(3, 5, 0.3f, false);
  const ClothVertex *v = c.f.cloth()->vertices;
  // Vertices 3 and 5 are the two ends of a row and share no spring. Their contact distance grows
  // with the average spring length of both.
  const float m =
      c.f.clmd->coll_parms->selfepsilon * (v[3].average_spring_length + v[5].average_spring_length);
  const float before3 = v[3].step_start[0];
  c.collide();
  EXPECT_NEAR(c.distance(3, 5), m, 1e-4f);
  /* Both moved. */
  EXPECT_LT(v[3].step_position[0], before3);
  EXPECT_NEAR(v[5].step_velocity[0], v[5].step_position[0] - v[5].step_start[0], 1e-7f);
}

TEST(ClothSelfCollision, APinnedVertexStaysAndItsPartnerTakesTheWholeCorrection)
{
  SelfCollision c(3, 5, 0.3f, true);
  const ClothVertex *v = c.f.cloth()->vertices;
  ASSERT_TRUE(v[3].flags & CLOTH_VERTEX_PINNED);
  const float kept[3] = {v[3].step_position[0], v[3].step_position[1], v[3].step_position[2]};
  const float m =
      c.f.clmd->coll_parms->selfepsilon * (v[3].average_spring_length + v[5].average_spring_length);
  c.collide();
  // Compared exactly, as a pinned vertex must not move at all, not even by rounding.
  EXPECT_EQ(v[3].step_position[0], kept[0]);
  EXPECT_EQ(v[3].step_position[1], kept[1]);
  EXPECT_EQ(v[3].step_position[2], kept[2]);
  EXPECT_NEAR(c.distance(3, 5), m, 1e-4f);
}

TEST(ClothCollision, ContactsPerFacePair)
{
  struct Case {
    bool cloth_quad, collider_quad;
    int contacts;
  };
  // A quad counts as two triangles, and each pair of triangles gives one contact: 2 * 2 = 4 for
  // two quads, 2 for a quad and a triangle, 1 for two triangles.
  for (const Case c : {Case{true, true, 4}, Case{false, false, 1}, Case{true, false, 2},
                       Case{false, true, 2}}) {
    SCOPED_TRACE(testing::Message() << c.cloth_quad << c.collider_quad);
    ClothFixture f;
    ASSERT_EQ(f.build(cloth_test_grid(1, 1, 0.005f, c.cloth_quad)), 1);
    /* A collider square just under the cloth, a triangle of it when not a quad. */
    TestQuadCollider collider(2.0f, 0.0f);
    if (!c.collider_quad) {
      // A fourth index of 0 marks the face as a triangle.
      collider.face.v4 = 0;
    }
    QKE_collision_move_object(&collider.cmd, 1.0f, 0.0f);
    CollPair pairs[4] = {};
    const int n = cloth_collision_pair_test(f.clmd, &collider.cmd, 0, 0, pairs);
    EXPECT_EQ(n, c.contacts);
    for (int i = 0; i < n; i++) {
      // The cloth lies 0.005 above a collider at height 0, and the normal points from the collider
      // up to the cloth.
      EXPECT_NEAR(pairs[i].distance, 0.005, 1e-4);
      EXPECT_NEAR(pairs[i].normal[2], 1.0f, 1e-4f);
    }
  }
}

TEST(ClothCollision, FarTrianglesGiveNoContact)
{
  ClothFixture f;
  ASSERT_EQ(f.build(cloth_test_grid(1, 1, 0.5f)), 1);
  TestQuadCollider collider(2.0f, 0.0f);
  QKE_collision_move_object(&collider.cmd, 1.0f, 0.0f);
  CollPair pairs[4] = {};
  // The same setup as above but with a gap of 0.5, beyond the contact distance, so no pair is
  // written.
  EXPECT_EQ(cloth_collision_pair_test(f.clmd, &collider.cmd, 0, 0, pairs), 0);
}

}  // namespace
