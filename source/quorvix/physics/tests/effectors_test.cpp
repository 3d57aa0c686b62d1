/*
 * Checks how force fields are collected into an effector list, how strongly each one counts at a
 * point, and what force results. A test builds a small scene, begins a list for a source object,
 * describes the query point, then either samples one effector's data and falloff or applies the
 * whole list, and finally ends the list. Falloff reads the sample that the data call fills, so
 * that call comes first. The list can be null when nothing qualifies, which some tests expect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "QKE_particle_birth.h"
#include "physics_test_scene.h"

namespace {

/* A source object and one field object at field_loc, both on layer 1. */
struct FieldScene {
  TestScene s;
  TestObject source;
  TestObject field;
  PartDeflect *pd;
  EffectorWeights *weights;
  explicit FieldScene(int type, const float field_loc[3] = nullptr) : field(field_loc)
  {
    pd = QKE_partdeflect_create(type);
    // A zero power switches off the fading with distance, so force tests read the plain strength
    // however far away the point is.
    pd->f_power = 0.0f;
    field.ob.pd = pd;
    s.add(source);
    s.add(field);
    weights = QKE_effector_weights_create(nullptr);
  }
  ~FieldScene()
  {
    // The field object only borrows pd; the fixture owns it together with the weights and frees
    // both once.
    QKE_partdeflect_free(pd);
    MEM_free_block(weights);
  }
  // Returns null when no field qualifies. Any other list has to be handed to QKE_effectors_end by
  // the caller.
  ListBase *begin() { return QKE_effectors_begin(&s.scene, &source.ob, nullptr, weights); }
  /* The force on a point at loc moving with vel (velocities per second). */
  void force_at(const float loc[3], const float vel[3], float out[3])
  {
    ListBase *list = begin();
    // Local copies leave the caller's const arrays alone and live as long as the point built from
    // them.
    float co[3], v[3];
    memcpy(co, loc, sizeof(co));
    memcpy(v, vel, sizeof(v));
    EffectorQueryPoint point;
    QKE_effector_point_from_location(&s.scene, co, v, 0, &point);
    point.second_factor = 1.0f;
    // Cleared first, so that out holds the force of this one call and nothing left by the caller.
    out[0] = out[1] = out[2] = 0.0f;
    QKE_effectors_apply(list, nullptr, weights, &point, out, nullptr);
    QKE_effectors_end(&list);
  }
};

const float kZero[3] = {0, 0, 0};

TEST(EffectorList, TypeWeightZeroIsNotListedOverallZeroIsListedWithoutFalloff)
{
  FieldScene f(PFIELD_FORCE);
  // A zero weight for the field's own type is applied while the list is built, so the only
  // candidate drops out and the list is null.
  f.weights->weight[PFIELD_FORCE] = 0.0f;
  EXPECT_EQ(f.begin(), nullptr);

  f.weights->weight[PFIELD_FORCE] = 1.0f;
  // Slot 0 is the overall weight. It does not keep the field off the list but brings its falloff
  // to zero.
  f.weights->weight[0] = 0.0f;
  ListBase *list = f.begin();
  ASSERT_NE(list, nullptr);
  EffectorCache *eff = static_cast<EffectorCache *>(list->first);
  EXPECT_EQ(eff->object, &f.field.ob);
  float co[3] = {1, 0, 0}, vel[3] = {0, 0, 0};
  EffectorQueryPoint point;
  QKE_effector_point_from_location(&f.s.scene, co, vel, 0, &point);
  EffectorSample sample = {};
  int element = 0;
  // The sample works through a pointer to an element index, so the variable behind it must outlive
  // the sample.
  sample.element_index = &element;
  ASSERT_EQ(QKE_effector_data(eff, &sample, &point, 0), 1);
  EXPECT_EQ(QKE_effector_falloff(eff, &sample, &point, f.weights), 0.0f);
  QKE_effectors_end(&list);
  // Ending takes the address of the pointer and nulls it, so the ended list can't be used by
  // mistake.
  EXPECT_EQ(list, nullptr);
}

TEST(EffectorList, SourceObjectAndOtherLayersAreLeftOut)
{
  FieldScene f(PFIELD_FORCE);
  // Both objects now carry the same field and each fails for its own reason: the source is the one
  // asking, and the other sits on layer 2.
  f.source.ob.pd = f.pd;
  f.field.base.lay = 2;
  EXPECT_EQ(f.begin(), nullptr);
  // Takes the shared block off the source again before the fixture frees it.
  f.source.ob.pd = nullptr;
}

TEST(EffectorFalloff, DistanceCurve)
{
  // The curve is 1 / (1 + d)^power, where d is the distance beyond mindist if a minimum is used.
  // Power 2 at distance 1 gives 1/4; with a minimum of 2, distance 3 also leaves d = 1 and gives
  // 1/4, while distance 1 lies within the minimum and gives 1. Beyond maxdist the result is 0. At
  // distance 0 it is 1 for every power listed.
  struct Case {
    int flag;
    float mindist, maxdist, power, distance, expect;
  } cases[] = {
      {0, 0, 0, 0.0f, 0.0f, 1.0f},
      {0, 0, 0, 2.0f, 0.0f, 1.0f},
      {0, 0, 0, 7.5f, 0.0f, 1.0f},
      {0, 0, 0, 2.0f, 1.0f, 0.25f},
      {PFIELD_USEMIN, 2.0f, 0, 2.0f, 1.0f, 1.0f},
      {PFIELD_USEMIN, 2.0f, 0, 2.0f, 3.0f, 0.25f},
      {PFIELD_USEMAX, 0, 2.0f, 2.0f, 3.0f, 0.0f},
      {PFIELD_USEMAX, 0, 2.0f, 1.0f, 1.0f, 0.5f},
  };
  for (const Case &c : cases) {
    const float loc[3] = {0, 0, 0};
    // A new scene for each row keeps flags and limits from carrying over.
    FieldScene f(PFIELD_FORCE, loc);
    f.pd->flag |= c.flag;
    f.pd->mindist = c.mindist;
    f.pd->maxdist = c.maxdist;
    f.pd->f_power = c.power;
    ListBase *list = f.begin();
    ASSERT_NE(list, nullptr);
    float co[3] = {c.distance, 0, 0}, vel[3] = {0, 0, 0};
    EffectorQueryPoint point;
    QKE_effector_point_from_location(&f.s.scene, co, vel, 0, &point);
    EffectorSample sample = {};
    int element = 0;
    sample.element_index = &element;
    QKE_effector_data(static_cast<EffectorCache *>(list->first), &sample, &point, 0);
    EXPECT_FLOAT_EQ(QKE_effector_falloff(static_cast<EffectorCache *>(list->first), &sample,
                                         &point, f.weights),
                    c.expect)
        << "flag " << c.flag << " power " << c.power << " d " << c.distance;
    QKE_effectors_end(&list);
  }
}

TEST(EffectorFalloff, TubeAndCone)
{
  /* The point (3, 0, 4) lies 4 along the field's Z axis, 3 off it and 36.87 degrees from it. */
  const double angle = std::acos(0.8) * 180.0 / M_PI;
  // Tube multiplies the fade along the axis, 1/(1 + 4), by the one across it, 1/(1 + 3), giving
  // 1/20. Cone uses the angle in degrees for the second factor: 0.2 / 37.87, about 0.0053. The
  // maxrad rows cut off to zero because 3 exceeds 2 and 36.87 exceeds 30; the same setting is thus
  // a length for the tube and an angle for the cone.
  struct Case {
    short falloff;
    int flag;
    float maxrad;
    double expect;
  } cases[] = {
      {PFIELD_FALL_TUBE, 0, 0.0f, (1.0 / 5.0) * (1.0 / 4.0)},
      {PFIELD_FALL_TUBE, PFIELD_USEMAXR, 2.0f, 0.0},
      {PFIELD_FALL_CONE, 0, 0.0f, (1.0 / 5.0) / (1.0 + angle)},
      {PFIELD_FALL_CONE, PFIELD_USEMAXR, 30.0f, 0.0},
  };
  for (const Case &c : cases) {
    const float at[3] = {0, 0, 0};
    FieldScene f(PFIELD_FORCE, at);
    f.pd->falloff = c.falloff;
    f.pd->flag |= c.flag;
    f.pd->maxrad = c.maxrad;
    f.pd->f_power = 1.0f;
    f.pd->f_power_r = 1.0f;
    ListBase *list = f.begin();
    float co[3] = {3, 0, 4}, vel[3] = {0, 0, 0};
    EffectorQueryPoint point;
    QKE_effector_point_from_location(&f.s.scene, co, vel, 0, &point);
    EffectorSample sample = {};
    int element = 0;
    sample.element_index = &element;
    EffectorCache *eff = static_cast<EffectorCache *>(list->first);
    QKE_effector_data(eff, &sample, &point, 0);
    EXPECT_NEAR(QKE_effector_falloff(eff, &sample, &point, f.weights), c.expect, 1e-6)
        << "falloff " << c.falloff << " flag " << c.flag;
    QKE_effectors_end(&list);
  }
}

TEST(EffectorFalloff, PositiveAndNegativeSides)
{
  // The plane z = 0 belongs to both sides, so a point lying on it is pushed under either setting.
  struct Case {
    short zdir;
    float z;
    bool acts;
  } cases[] = {
      {PFIELD_Z_POS, -1.0f, false}, {PFIELD_Z_POS, 0.0f, true}, {PFIELD_Z_POS, 1.0f, true},
      {PFIELD_Z_NEG, 1.0f, false},  {PFIELD_Z_NEG, 0.0f, true}, {PFIELD_Z_NEG, -1.0f, true},
      {PFIELD_Z_BOTH, -1.0f, true},
  };
  for (const Case &c : cases) {
    FieldScene f(PFIELD_FORCE);
    f.pd->zdir = c.zdir;
    // The offset of 1 in X gives the push an X part at each z, so force[0] alone tells whether the
    // field acts.
    const float loc[3] = {1.0f, 0.0f, c.z};
    float force[3];
    f.force_at(loc, kZero, force);
    EXPECT_EQ(force[0] != 0.0f, c.acts) << "zdir " << c.zdir << " z " << c.z;
  }
}

TEST(EffectorForces, ByType)
{
  // Charge gives strength times offset, 2 * 3 = 6, and harmonic the same with the sign turned, -1
  // * 3. For the magnet the circle around Z runs along +Y at (3, 0, 0), and the velocity +Z
  // crossed with +Y gives -X.
  struct Case {
    int type;
    float strength;
    float loc[3], vel[3];
    float expect[3];
  } cases[] = {
      /* Towards or away from the field's origin. */
      {PFIELD_FORCE, 2.0f, {3, 0, 0}, {0, 0, 0}, {2, 0, 0}},
      /* Along the field's Z axis whatever the place. */
      {PFIELD_WIND, 1.5f, {3, 4, 0}, {0, 0, 0}, {0, 0, 1.5f}},
      /* Boid fields steer boids only. */
      {PFIELD_BOID, 5.0f, {3, 0, 0}, {1, 2, 3}, {0, 0, 0}},
      /* Drag strength and damping are capped at 2: u = 1 gives -(1 * 2 + 1) along V. */
      {PFIELD_DRAG, 5.0f, {3, 0, 0}, {1, 0, 0}, {-3, 0, 0}},
      {PFIELD_DRAG, 2.0f, {3, 0, 0}, {1, 0, 0}, {-3, 0, 0}},
      /* Along the offset times the point's unit charge. */
      {PFIELD_CHARGE, 2.0f, {3, 0, 0}, {0, 0, 0}, {6, 0, 0}},
      /* Pulled back along the offset (no rest length, at rest). */
      {PFIELD_HARMONIC, 1.0f, {3, 0, 0}, {0, 0, 0}, {-3, 0, 0}},
      /* Across the velocity and the field's circle around Z. */
      {PFIELD_MAGNET, 1.0f, {3, 0, 0}, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const Case &c : cases) {
    FieldScene f(c.type);
    f.pd->f_strength = c.strength;
    f.pd->f_flow = 0.0f;
    float force[3];
    f.force_at(c.loc, c.vel, force);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(force[k], c.expect[k], 1e-5f) << "type " << c.type << " axis " << k;
    }
  }
}

TEST(EffectorForces, ObjectsAreReadAsTheyWereWhenTheListWasBuilt)
{
  const float at[3] = {0, 0, 0};
  FieldScene f(PFIELD_FORCE, at);
  ListBase *list = f.begin();
  /* Moving the object afterwards changes nothing for this list, and applying writes nothing. */
  f.field.ob.obmat[3][0] = 10.0f;
  // Taken after the move, so the byte comparison below sees only what applying the list might
  // write.
  std::vector<char> before(sizeof(Object));
  memcpy(before.data(), &f.field.ob, sizeof(Object));
  float co[3] = {1, 0, 0}, vel[3] = {0, 0, 0}, force[3] = {0, 0, 0};
  EffectorQueryPoint point;
  QKE_effector_point_from_location(&f.s.scene, co, vel, 0, &point);
  point.second_factor = 1.0f;
  QKE_effectors_apply(list, nullptr, f.weights, &point, force, nullptr);
  // The point at x = 1 is pushed away from the old place at 0, hence +1. Reading the new place at
  // x = 10 would push it the other way.
  EXPECT_FLOAT_EQ(force[0], 1.0f);
  EXPECT_EQ(memcmp(before.data(), &f.field.ob, sizeof(Object)), 0);
  QKE_effectors_end(&list);
}

TEST(EffectorForces, RotationOnlyFieldsTurnOnlyDynamicRotation)
{
  FieldScene f(PFIELD_FORCE);
  // Assigned rather than added, so the flag for moving points is dropped along with the rest.
  f.pd->flag = PFIELD_DO_ROTATION;
  ListBase *list = f.begin();
  float co[3] = {0, 3, 0}, vel[3] = {0, 0, 0}, ave[3] = {0, 0, 0}, rot[4] = {1, 0, 0, 0};
  float force[3] = {0, 0, 0};
  EffectorQueryPoint point;
  QKE_effector_point_from_location(&f.s.scene, co, vel, 0, &point);
  // The point has no angular velocity or rotation yet, so a rotation-only field has nothing to
  // turn and must still leave the force alone.
  QKE_effectors_apply(list, nullptr, f.weights, &point, force, nullptr);
  EXPECT_EQ(force[1], 0.0f);
  // The point holds pointers, so applying the list writes the turn straight into ave.
  point.angular_velocity = ave;
  point.rotation = rot;
  QKE_effectors_apply(list, nullptr, f.weights, &point, force, nullptr);
  EXPECT_EQ(force[1], 0.0f);
  /* X turned by the identity, crossed with the push along +Y: about +Z. */
  EXPECT_GT(ave[2], 0.0f);
  QKE_effectors_end(&list);
}

TEST(EffectorVisibility, CollidersBetweenFieldAndPointAbsorb)
{
  const float at[3] = {0, 0, 0};
  FieldScene f(PFIELD_FORCE, at);
  f.pd->flag |= PFIELD_VISIBILITY;
  TestQuadCollider wall(5.0f, 1.0f);
  // An absorption of 0.75 lets 1 - 0.75 = 0.25 of the unit force through to the point behind the
  // wall. The point beside has a free line to the field and gets all of it.
  wall.pd.absorption = 0.75f;
  f.s.add(wall.o);
  const float above[3] = {0, 0, 2}, beside[3] = {2, 0, 0};
  float force[3];
  f.force_at(above, kZero, force);
  EXPECT_NEAR(force[2], 0.25f, 1e-5f);
  f.force_at(beside, kZero, force);
  EXPECT_NEAR(force[0], 1.0f, 1e-5f);
}

TEST(EffectorForces, HarmonicParticleFieldWithoutMultipleSpringsUsesOneParticle)
{
  TestScene s;
  TestObject source, field;
  s.add(source);
  s.add(field);
  TestParticles target(10), springs(5);
  springs.part.pd = QKE_partdeflect_create(PFIELD_HARMONIC);
  springs.attach(field.ob);
  /* Spring particle i rests at x = 10 i^2; the target's particle 7 pairs with spring 7 % 5 = 2
   * and sits on it, so only that spring pulls with no force at all. */
  for (int i = 0; i < 5; i++) {
    ParticleData &spring = springs.particles[size_t(i)];
    // Both states get the same place, so a spring particle does not move between them.
    spring.state.co[0] = spring.prev_state.co[0] = 10.0f * float(i * i);
  }
  ParticleData *pa = &target.particles[7];
  pa->state.co[0] = 40.0f;

  ListBase *list = QKE_effectors_begin(&s.scene, &source.ob, &target.psys, target.weights);
  ASSERT_NE(list, nullptr);
  ParticleSimContext sim = {&s.scene, &source.ob, &target.psys, nullptr, nullptr};
  EffectorQueryPoint point;
  QKE_effector_point_from_particle(&sim, pa, &pa->state, &point);
  // The index is the particle's place in its system's array. Pairing with a spring depends on it:
  // 7 % 5 = 2.
  EXPECT_EQ(point.index, 7);
  float force[3] = {0, 0, 0};
  QKE_effectors_apply(list, nullptr, target.weights, &point, force, nullptr);
  EXPECT_NEAR(force[0], 0.0f, 1e-5f) << "spring 2 alone, which sits on the particle";

  // The springs lie at 0, 10, 40, 90 and 160, so their offsets from the particle at 40 are -40,
  // -30, 0, 50 and 120. These add up to 100 and do not cancel out.
  springs.part.pd->flag |= PFIELD_MULTIPLE_SPRINGS;
  force[0] = 0.0f;
  QKE_effectors_apply(list, nullptr, target.weights, &point, force, nullptr);
  EXPECT_GT(std::fabs(force[0]), 1e-3f) << "every spring pulls, the others from off the particle";

  QKE_effectors_end(&list);
  // This test created the field settings itself and frees them only after the list that read them
  // has ended.
  QKE_partdeflect_free(springs.part.pd);
}

}  // namespace
