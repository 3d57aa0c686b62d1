/* "ParticleInstance": one copy of the mesh per particle, placed by the particle's state or
 * bent along its path, with hidden instances' faces on vertex 0. */
#include "mod_particle_fixture.h"

#include "mod_intern.h"

#include <cmath>

namespace
{

// Two objects take part: ob_ owns the mesh being modified, and carrier_ holds the particle system.
// They have to differ, because the modifier refuses to instance the object it sits on. The list in
// carrier_ links psys_, a fixture member, so nothing there is freed through the list.
class ParticleInstanceModifier : public ParticleModifierTest
{
protected:
  Object carrier_ = {};
  ParticleInstanceModifierData *pimd_ = nullptr;
  DerivedMesh *cube_ = nullptr;

  void SetUp() override
  {
    // This has to come first: the base clears the birth and state tables and installs the hooks,
    // so particles added before it would lose their states.
    ParticleModifierTest::SetUp();
    QVI_list_push_back(&carrier_.particlesystem, &psys_);
    pimd_ = create<ParticleInstanceModifierData>(MODIFIER_TYPE_PARTICLE_INSTANCE);
    pimd_->ob = &carrier_;
    pimd_->modifier.scene = &scene_;
    cube_ = make_cube(0.5f);
    // Particle p is alive with size 1 at x = 10 * p, far enough apart that a vertex position tells
    // which instance it belongs to.
    for (int p = 0; p < 10; p++) {
      add_particle({0, 0, 0}, {float(10 * p), 0.0f, 0.0f});
    }
  }

  void TearDown() override
  {
    release(cube_);
    QKE_modifier_destroy(&pimd_->modifier);
    ParticleModifierTest::TearDown();
  }
};

TEST_F(ParticleInstanceModifier, CubeOnTenParticlesKeepsHiddenInstancesAsDegenerateFaces)
{
  EXPECT_EQ(pimd_->flag, 0x39);
  EXPECT_EQ(pimd_->psys, 1);
  EXPECT_EQ(pimd_->axis, 2);
  EXPECT_EQ(pimd_->position, 1.0f);
  particles_[3].alive = PARS_DEAD;
  particles_[7].alive = PARS_DEAD;
  // With bit 0x20 cleared, instances of dead particles are hidden. Hiding does not shrink the
  // result: ten instances still give 10 * 8 vertices and 10 * 6 faces.
  pimd_->flag &= ~0x20;
  DerivedMesh *result = apply(&pimd_->modifier, cube_);
  ASSERT_NE(result, cube_);
  EXPECT_EQ(result->vertCount(result), 80);
  EXPECT_EQ(result->faceCount(result), 60);
  for (int f = 0; f < 60; f++) {
    const MFace mf = face(result, f);
    // Faces come in blocks of six per instance, so faces 18 to 23 belong to particle 3 and 42 to
    // 47 to particle 7.
    const int k = f / 6;
    if (k == 3 || k == 7) {
      EXPECT_EQ(std::make_tuple(mf.v1, mf.v2, mf.v3, mf.v4), std::make_tuple(0, 0, 0, 0)) << f;
    } else {
      // Vertices come in blocks of eight, so dividing a corner index by 8 gives back the instance:
      // corner 41 belongs to instance 5.
      EXPECT_EQ(mf.v1 / 8, k) << "face " << f << " uses its own instance's corners";
    }
  }
  /* Instance k sits at its particle, x = 10 k. */
  EXPECT_EQ(position(result, 5 * 8), (Co{49.5f, -0.5f, -0.5f}));
  release(result);
}

TEST_F(ParticleInstanceModifier, InputPassesWithoutInstancesOrSystem)
{
  struct Case {
    const char *name;
    short flag, psys;
  };
  // psys counts from 1, and carrier_ has a single system, so 0 and 2 both select nothing. In the
  // flags, bit 0x1 asks for parents and 0x2 for children; 0x38 has neither, and 0x3a selects
  // children only while totchild is still 0.
  const Case cases[] = {
      {"neither parents nor children", 0x38, 1},
      {"system number beyond the count", 0x39, 2},
      {"system number 0", 0x39, 0},
      {"children of a system without any", 0x3a, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pimd_->flag = c.flag;
    pimd_->psys = c.psys;
    EXPECT_EQ(apply(&pimd_->modifier, cube_), cube_);
  }
  pimd_->flag = 0x39;
  pimd_->psys = 1;
  // A reference to the modified object itself is not just ignored: the modifier clears its own ob
  // field while applying.
  pimd_->ob = &ob_;
  EXPECT_EQ(apply(&pimd_->modifier, cube_), cube_);
  EXPECT_EQ(pimd_->ob, nullptr) << "an object cannot instance itself";
}

TEST_F(ParticleInstanceModifier, OnlyChildrenStartAtTheFirstChild)
{
  children_.resize(2);
  children_[0].parent = 4;
  children_[1].parent = 5;
  // The pointer is taken after the resize. Growing children_ later would leave psys_.child
  // dangling.
  psys_.child = children_.data();
  psys_.totchild = 2;
  part_.childtype = PART_CHILD_PARTICLES;
  particles_[5].alive = PARS_DEAD;
  // Particles 0 to 9 are the parents, so child 0 is number 10 in the state table. Indexing creates
  // a zeroed entry, and rot[0] = 1 makes its rotation the identity.
  states_[10].co[1] = 7.0f;
  states_[10].rot[0] = 1.0f;
  // Bit 0x1 is absent, so parents get no instances, and 0x20 is absent, so children of dead
  // parents are hidden.
  pimd_->flag = 0x2 | 0x18;
  asked_.clear();
  DerivedMesh *result = apply(&pimd_->modifier, cube_);
  ASSERT_NE(result, cube_);
  EXPECT_EQ(result->vertCount(result), 16);
  EXPECT_EQ(asked_.front(), 10) << "instance 0 is child 0, particle number totpart";
  EXPECT_EQ(position(result, 0)[1], 6.5f);
  /* Child 1's parent is dead and dead ones are hidden. */
  EXPECT_NE(face(result, 5).v1 + face(result, 5).v2, 0);
  // Faces 6 to 11 are the whole second instance. It still occupies its slots, which is why the
  // vertex count above is 16 and not 8.
  for (int f = 6; f < 12; f++) {
    EXPECT_EQ(face(result, f).v1 + face(result, f).v2 + face(result, f).v3, 0) << f;
  }
  release(result);
}

TEST_F(ParticleInstanceModifier, PathsTurnTheAxisOntoTheVelocity)
{
  psys_.flag |= PSYS_KEYED;
  pimd_->flag |= 0x4 | 0x40;
  ob_.trackflag = 2; /* the instance's z follows the path, as it stands */
  struct Case {
    const char *name;
    Co vel;
    Co top; /* where the cube's top centre (0, 0, 0.5) goes */
  };
  // The second velocity normalises to z of about 0.9999995, above the 0.9999 limit, so no turn is
  // made. An exact turn would move the point by about 0.0005 in y, well over the 1e-5 tolerance
  // below. The third is perpendicular and carries z onto x.
  const Case cases[] = {
      {"along the axis: no turn", {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.5f}},
      {"within 0.9999 of it", {0.0f, 0.001f, 1.0f}, {0.0f, 0.0f, 0.5f}},
      {"along x", {2.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}},
  };
  DerivedMesh *top = make_dm({{0, 0, 0.5f}, {0.1f, 0, 0.5f}, {0, 0.1f, 0.5f}}, {{0, 1, 2, 0}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The path hook looks places up with at(), which throws for a missing key, so each of the ten
    // particles needs an entry. Their positions stay zero, leaving only the rotation to measure.
    for (int p = 0; p < 10; p++) {
      ParticleKey place = {};
      for (int k = 0; k < 3; k++) {
        place.vel[k] = c.vel[size_t(k)];
      }
      path_places_[p] = place;
    }
    DerivedMesh *result = apply(&pimd_->modifier, top);
    ASSERT_NE(result, top);
    const Co moved = position(result, 0);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(moved[size_t(k)], c.top[size_t(k)], 1e-5f) << k;
    }
    release(result);
  }
  release(top);
}

TEST_F(ParticleInstanceModifier, SizesScaleTheInstances)
{
  particles_[0].size = 3.0f;
  pimd_->flag |= 0x80;
  DerivedMesh *result = apply(&pimd_->modifier, cube_);
  ASSERT_NE(result, cube_);
  // Corner 6 of the cube is (0.5, 0.5, 0.5). Particle 0 has size 3 and sits at the origin, giving
  // 1.5. The same corner of particle 1, size 1 at x = 10, gives 10.5.
  EXPECT_EQ(position(result, 6), (Co{1.5f, 1.5f, 1.5f}));
  EXPECT_EQ(position(result, 8 + 6), (Co{10.5f, 0.5f, 0.5f}));
  release(result);
}

TEST_F(ParticleInstanceModifier, TrackAxisComponentGoesToTheInstanceAxis)
{
  DerivedMesh *tri = make_dm({{1, 2, 3}, {0, 0, 0}, {0, 1, 0}}, {{1, 2, 0, 0}});
  struct Case {
    short trackflag, axis;
    Co moved;
  };
  /* The track axis component to axis, the next to axis + 1, the one after to axis + 2. */
  const Case cases[] = {{2, 2, {1, 2, 3}}, {0, 2, {2, 3, 1}}, {1, 0, {2, 3, 1}}, {4, 1, {1, 2, 3}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.trackflag * 10 + c.axis);
    ob_.trackflag = c.trackflag;
    pimd_->axis = c.axis;
    DerivedMesh *result = apply(&pimd_->modifier, tri);
    ASSERT_NE(result, tri);
    EXPECT_EQ(position(result, 0), c.moved);
    release(result);
  }
  release(tri);
}

TEST_F(ParticleInstanceModifier, TooManyInstancesKeepTheInputAndSayWhy)
{
  /* 8 vertices times 2^28 particles passes the 32-bit element counts. */
  psys_.totpart = 1 << 28;
  // The particle array still holds ten entries, so the refusal has to come from the counts alone,
  // before particles are read. The product is 2^31, one more than a signed 32-bit integer can
  // hold.
  EXPECT_EQ(apply(&pimd_->modifier, cube_), cube_);
  ASSERT_NE(pimd_->modifier.error, nullptr);
  EXPECT_NE(std::string(pimd_->modifier.error).find("2147483648 vertices"), std::string::npos)
      << pimd_->modifier.error;
  psys_.totpart = 10;
}

TEST_F(ParticleInstanceModifier, CopyAndObjectWalk)
{
  ParticleInstanceModifierData *copy =
      create<ParticleInstanceModifierData>(MODIFIER_TYPE_PARTICLE_INSTANCE);
  // Values that differ from the defaults (axis 2, system 1), so a copy that left its own settings
  // in place would be caught.
  pimd_->axis = 1;
  pimd_->random_position = 0.5f;
  pimd_->psys = 2;
  QKE_modifier_copy_settings(&pimd_->modifier, &copy->modifier);
  EXPECT_EQ(copy->ob, &carrier_);
  EXPECT_EQ(copy->axis, 1);
  EXPECT_EQ(copy->psys, 2);
  EXPECT_EQ(copy->random_position, 0.5f);
  EXPECT_EQ(QKE_modifier_depends_on_time(&copy->modifier), 0);
  copy->ob = nullptr;
  QKE_modifier_destroy(&copy->modifier);
}

} // namespace
