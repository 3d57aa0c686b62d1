/*
 * Follows control particles from their setup to the velocity of a single cell. initCpdata builds
 * the control sets from the geometry objects and sizes the per-cell records, handleCpdata
 * refreshes or spreads those records depending on the step count, and applyControlForces turns one
 * record into a changed velocity and gravity factor. In the fixture, prepare has to come before
 * addSet and record, since both need the allocated grid and the initialised control. Tests that
 * must set something before initCpdata repeat the steps of prepare themselves.
 */
#include "core/control_data.h"
#include "fluid_testing.h"
#include "geometry_object_double.h"
#include "scene/particle_tracer.h"

#include <cmath>

/* A 16^3 box of resting fluid over the unit cube whose control is initialised without control
 * objects; tests add their own sets. */
struct ControlForces : FluidSolverTest {
  // Owns the objects that tests push: TearDown deletes them, so a test must not delete one itself.
  // The solver gets a pointer to this list, not a list of its own.
  lbxGeometryObjectList objects;
  void SetUp() override
  {
    FluidSolverTest::SetUp();
    // A value left in the shell's environment could otherwise replace the output name or bring in
    // a particle file.
    unsetenv("LBX_CPOUTFILE");
    unsetenv("LBX_CPINFILE");
  }
  void TearDown() override
  {
    for (lbxGeometryObject *obj : objects) {
      delete obj;
    }
    FluidSolverTest::TearDown();
  }
  void prepare()
  {
    allocate(16, 0);
    boxOfFluid(cCFBndNoSlip);
    // Control objects have to be in the list by now, because initCpdata builds the sets from it.
    solver->mpGeoObjects = &objects;
    solver->initCpdata();
  }
  LbmControlData &control() { return *solver->mpControl; }
  CpCellForces &record(int x, int y, int z)
  {
    return control().mCpForces[0][size_t(fine().index(x, y, z))];
  }
  /* A set with one particle at pos in slices at the given times. */
  CpControlSet &addSet(const lbxVec3f &pos, float influence, std::initializer_list<float> times)
  {
    // Handed over to the control's list of sets below; the caller gets a reference and must not
    // delete it.
    CpControlSet *cset = new CpControlSet();
    EXPECT_TRUE(cset->makeParticles());
    // The particle has the same position in each slice, so on its own it does not move; a velocity
    // can only come from an offset or scale.
    for (float t : times) {
      CpTimeSlice slice;
      slice.time = t;
      ControlParticle p;
      p.pos = pos;
      p.influence = influence;
      slice.particles.push_back(p);
      cset->mControlParts->mTimeSlices.push_back(slice);
    }
    // The same spacing that initCpdata gives to the sets it builds from objects.
    cset->mControlParts->mKernelSpacing = fine().cellWidth;
    control().mCons.push_back(cset);
    return *cset;
  }
  lbxVec3f cellPos(int x, int y, int z) const
  {
    // No half cell is added: index 8 maps to 0.5. A record then lies at exactly the particle's y
    // when the indices agree, which the test for a zero y force relies on.
    return lbxVec3f(float(x), float(y), float(z)) * (1.0f / 16.0f);
  }
};

TEST_F(ControlForces, InitialisationWithoutControlObjects)
{
  prepare();
  EXPECT_TRUE(control().mCons.empty());
  EXPECT_EQ(solver->mControlStrength, 1.0f);
  ASSERT_EQ(control().mCpForces.size(), 1u);
  // 16 * 16 * 16 = 4096 cells plus 4 more records, 4100 in total.
  EXPECT_EQ(control().mCpForces[0].size(), size_t(16 * 16 * 16 + 4));
  EXPECT_EQ(control().mCpForces[0][100].maxdDistance, cpNoDistance);
}

TEST_F(ControlForces, SetsFromControlObjects)
{
  struct Row {
    float quality, width;
  };
  // The sampling width is one over the quality: 10 gives 0.1 and 4 gives 0.25. Quality 0 cannot be
  // divided by and gives 0.1.
  const Row rows[] = {{10.0f, 0.1f}, {0.0f, 0.1f}, {4.0f, 0.25f}};
  for (const Row &row : rows) {
    auto *box = new GeometryObjectDouble();
    box->mGeoInitType = FGI_CONTROL;
    box->boxMin = lbxVec3f(0.25f);
    box->boxMax = lbxVec3f(0.75f);
    box->mCpsQuality = row.quality;
    box->mCpsTimeStart = 0.0f;
    box->mCpsTimeEnd = 0.0f;
    box->mcAttractStrength = lbxChannelFloat(0.5f);
    objects.push_back(box);
  }
  auto *fluid = new GeometryObjectDouble();
  fluid->mGeoInitType = FGI_FLUID;
  objects.push_back(fluid);
  prepare();
  // Four objects but three sets: the fluid object gives none, and the sets keep the order of the
  // objects.
  ASSERT_EQ(control().mCons.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    SCOPED_TRACE(rows[i].quality);
    const ControlParticles &cp = *control().mCons[i]->mControlParts;
    EXPECT_EQ(cp.mCPSWidth, rows[i].width);
    EXPECT_EQ(cp.mMvmWeightFac, 0.5f);
    EXPECT_EQ(control().mCons[i]->mcForceAtt.get(0.0), 0.5f);
    EXPECT_EQ(cp.mKernelSpacing, fine().cellWidth);
    EXPECT_GT(cp.totalParticleCount(), 0);
    // Sampling turns an object without triangles into fluid, so an unchanged type shows that the
    // mesh was used.
    EXPECT_EQ(objects[i]->mGeoInitType, FGI_CONTROL);
  }
}

TEST_F(ControlForces, StagedRunNames)
{
  struct Row {
    const char *name;
    int stage;
    std::string outfile;
    std::string out, in;
  };
  const std::string tooLong(1100, 'a');
  // Stage n writes a name ending in n and reads the file of stage n - 1, so the first stage reads
  // nothing. An empty name becomes cpout, and a name that is too long is dropped altogether.
  const Row rows[] = {
      {"first stage", 1, "", "cpout_d3cppf1", ""},
      {"second stage", 2, "", "cpout_d3cppf2", "cpout_d3cppf1.cpart2"},
      {"a given name", 3, "run", "run_d3cppf3", "run_d3cppf2.cpart2"},
      {"a name too long", 1, tooLong, "", ""},
  };
  auto *box = new GeometryObjectDouble();
  box->mGeoInitType = FGI_CONTROL;
  box->boxMin = lbxVec3f(0.25f);
  box->boxMax = lbxVec3f(0.75f);
  objects.push_back(box);
  // The steps of prepare without initCpdata, which must not run until the row's stage and output
  // name are set.
  allocate(16, 0);
  boxOfFluid(cCFBndNoSlip);
  solver->mpGeoObjects = &objects;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    solver->mCppfStage = row.stage;
    // Set again for each row, because initCpdata replaces the name with the staged one.
    control().mCpOutfile = row.outfile;
    testing::internal::CaptureStderr();
    solver->initCpdata();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(control().mCpOutfile, row.out);
    // Still one set after several initialisations: they replace the earlier sets instead of adding
    // to them.
    ASSERT_EQ(control().mCons.size(), 1u);
    // The input name stays on the set even when the file could not be read.
    EXPECT_EQ(control().mCons[0]->mContrPartFile, row.in);
    if (!row.in.empty()) {
      /* staged input of an earlier run that is not there */
      EXPECT_NE(err.find("Unable to read control particle file " + row.in), std::string::npos)
          << err;
    }
    // The length counts the suffix as well: 1100 characters plus the 8 of _d3cppf1 make 1108.
    if (row.outfile == tooLong) {
      EXPECT_NE(err.find("Control output aaaa"), std::string::npos) << err;
      EXPECT_NE(err.find("name of 1108 characters too long"), std::string::npos) << err;
    }
  }
}

TEST_F(ControlForces, TracerCountOnlyWhenItAskedForNone)
{
  struct Row {
    int asked, held, expected;
  };
  // The count is filled in when the tracer holds exactly as many particles as it asked for, be it
  // 0 or 1; the other rows keep their number. The box has a wall layer on each side, which leaves
  // 14 * 14 * 14 = 2744 fluid cells, and an eighth of that is 343.
  const Row rows[] = {{0, 0, 14 * 14 * 14 / 8}, {1, 1, 14 * 14 * 14 / 8}, {5, 0, 5}, {0, 2, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.asked << " " << row.held);
    ParticleTracer tracer;
    tracer.mNumInitialParts = row.asked;
    for (int i = 0; i < row.held; i++) {
      tracer.addParticle(0, 0, 0);
    }
    auto *box = new GeometryObjectDouble();
    box->mGeoInitType = FGI_CONTROL;
    box->boxMin = lbxVec3f(0.25f);
    box->boxMax = lbxVec3f(0.75f);
    // A list of its own, because the box is deleted at the end of each row and must not also be in
    // the fixture's list.
    lbxGeometryObjectList list{box};
    solver->mpParticleTracer = &tracer;
    // Only the first row finds no cells and allocates the grid; the later rows use it again.
    if (!fine().cells[0]) {
      allocate(16, 0);
      boxOfFluid(cCFBndNoSlip);
    }
    solver->mpGeoObjects = &list;
    control().mCpOutfile = "cpout";
    solver->initCpdata();
    EXPECT_EQ(tracer.mNumInitialParts, row.expected);
    EXPECT_EQ(tracer.mDumpParts, 1);
    // The tracer ends with this pass of the loop, so the solver must not keep its address.
    solver->mpParticleTracer = nullptr;
    control().clearSets();
    delete box;
  }
}

TEST_F(ControlForces, UpdateEveryIntervalFillBetween)
{
  prepare();
  addSet(lbxVec3f(0.5f), 1.0f, {0.0f});
  ASSERT_EQ(control().mCpUpdateInterval, 8);
  struct Row {
    int step;
    bool reset, filled;
  };
  // Multiples of the interval 8 recompute the records. The steps between spread the existing ones
  // to neighbours, but only once step 8 has passed: 1 and 7 do neither, while 9, 15 and 17 fill.
  const Row rows[] = {{0, true, false},  {1, false, false}, {7, false, false},
                      {8, true, false},  {9, false, true},  {15, false, true},
                      {16, true, false}, {17, false, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.step);
    // The loop calls handleCpdata again and again on the same records, so each row starts from
    // cleared ones with two marks. The mark at (3, 3, 3) shows whether the step wiped the records,
    // the one at (8, 8, 8) whether it was copied to its neighbour.
    for (CpCellForces &f : control().mCpForces[0]) {
      f.reset();
    }
    record(3, 3, 3).attWeight = 7.0f;
    record(8, 8, 8).maxdDistance = 2.0f;
    record(8, 8, 8).velWeight = 0.5f;
    solver->mStepCount = row.step;
    FluidMessages messages(4);
    solver->handleCpdata();
    const std::string said = messages.text();
    EXPECT_EQ(record(3, 3, 3).attWeight, row.reset ? 0.0f : 7.0f);
    // The set has no forces switched on, so an update clears the records and then skips the set
    // with this message.
    EXPECT_EQ(said.find("Skipped, all zero...") != std::string::npos, row.reset) << said;
    EXPECT_EQ(record(8, 8, 9).maxdDistance, row.filled ? 2.0f : cpNoDistance);
    EXPECT_EQ(record(8, 8, 9).velWeight, row.filled ? 0.5f : 0.0f);
  }
}

TEST_F(ControlForces, AttractionAroundAParticle)
{
  struct Row {
    const char *name;
    float influence;
    bool forces;
  };
  const Row rows[] = {{"influence 1", 1.0f, true}, {"influence 0", 0.0f, false},
                      {"negative influence", -1.0f, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    if (!fine().cells[0]) {
      prepare();
      /* gas above z = 8, where the particle waits for fluid */
      for (int z = 8; z < 15; z++) {
        for (int y = 1; y < 15; y++) {
          for (int x = 1; x < 15; x++) {
            fine().flag(0, x, y, z) = fine().flag(1, x, y, z) = cCFEmpty;
          }
        }
      }
    }
    control().clearSets();
    // Time 0 falls on the first of the two slices, so the particle is in place at its given
    // position.
    CpControlSet &cset = addSet(cellPos(8, 8, 9), row.influence, {0.0f, 10.0f});
    cset.mcForceAtt = lbxChannelFloat(1.0f);
    cset.mcRadiusAtt = lbxChannelFloat(0.2f);
    solver->mStepCount = 0;
    /* the first update finds how much fluid the particle covers, the second pulls */
    solver->handleCpdata();
    // The step count is still 0, so this is a full update again and not a fill. It turns the
    // density gathered by the first one into the particle's weight.
    solver->handleCpdata();
    // Two cells off in x and two in z: 2.83 / 16 = 0.177, inside the radius of 0.2. The far cell
    // is off by 6, 6 and 5, which is 0.62 and well outside.
    const CpCellForces &near = record(10, 8, 7);
    const CpCellForces &far = record(14, 14, 14);
    EXPECT_EQ(far.attWeight, 0.0f);
    EXPECT_EQ(near.attWeight > 0.0f, row.forces) << near.attWeight;
    if (row.forces) {
      /* towards the particle: back in x, up in z */
      EXPECT_LT(near.attForce.x, 0.0f);
      EXPECT_EQ(near.attForce.y, 0.0f);
      EXPECT_GT(near.attForce.z, 0.0f);
    }
  }
}

TEST_F(ControlForces, MaximumDistanceKeepsTheParticleVelocity)
{
  prepare();
  /* slices after the current time: only the maximum-distance pass reaches the cells */
  CpControlSet &cset = addSet(cellPos(8, 8, 8), 1.0f, {5.0f, 6.0f});
  cset.mcForceMaxd = lbxChannelFloat(1.0f);
  cset.mcRadiusAtt = lbxChannelFloat(0.1f);
  cset.mcRadiusMind = lbxChannelFloat(0.1f);
  cset.mcRadiusMaxd = lbxChannelFloat(0.3f);
  cset.mcCpOffset = lbxChannelVec3f();
  // The offset runs from -1 to 1 and passes through 0 at the current time, so the particle sits at
  // its own position while moving along +x.
  cset.mcCpOffset.addKey(lbxVec3f(-1.0f, 0.0f, 0.0f), -1.0);
  cset.mcCpOffset.addKey(lbxVec3f(1.0f, 0.0f, 0.0f), 1.0);
  solver->mStepCount = 0;
  solver->handleCpdata();
  const ControlParticle &p = cset.mControlParts->mCurrentParts.at(0);
  ASSERT_GT(p.vel.x, 0.0f);
  // Turns a world velocity into cells per step, the unit the records hold.
  const float g = fine().timeStep / fine().cellWidth;
  /* 0.25 from the particle: between the inner and the outer radius */
  const lbxVec3f at = cellPos(8, 8, 8) + lbxVec3f(0.0f, 0.25f, 0.0f);
  // Adding 0.5 before the cast rounds to the nearest index: y = 0.75 gives 12.5 and so 12, x = 0.5
  // gives 8.5 and so 8.
  const CpCellForces &f = record(int(at.x * 16.0f + 0.5f), int(at.y * 16.0f + 0.5f), 8);
  EXPECT_EQ(f.attWeight, 0.0f);
  EXPECT_GT(f.maxdDistance, 0.0f);
  EXPECT_LT(f.maxdDistance, cpNoDistance);
  EXPECT_FLOAT_EQ(f.velForce.x, p.vel.x * g);
  // The particle's velocity is stored without a weight: the maximum-distance blend uses it, and it
  // does not act as a velocity force of its own.
  EXPECT_EQ(f.velWeight, 0.0f);
}

TEST(ControlForcesOnACell, VelocityAndGravityFactor)
{
  LbmControlData control;
  auto *cset = new CpControlSet();
  // Stops the test on failure, since the next lines write through mControlParts.
  ASSERT_TRUE(cset->makeParticles());
  // These two radii set the range over which the distance in a record is turned into a blend
  // factor from 0 to 1.
  cset->mControlParts->mMindRadius = 0.1f;
  cset->mControlParts->mMaxdRadius = 0.3f;
  cset->mControlParts->mMaxdInfluence = 1.0f;
  control.mCons.push_back(cset);
  control.mDiffVelCon = 0.0f;
  struct Row {
    const char *name;
    CpCellForces r;
    lbxVec3f u, expected;
    float gf;
  };
  Row rows[] = {
      {"a reset record", CpCellForces(), {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, 1.0f},
      {"attraction", CpCellForces(), {0.1f, 0.0f, 0.0f}, {0.2f, 0.0f, -0.1f}, 0.75f},
      {"maximum distance", CpCellForces(), {-0.1f, 0.0f, 0.2f}, {-0.025f, 0.0f, 0.15f}, 1.0f},
      {"velocity", CpCellForces(), {0.0f, 0.0f, 0.0f}, {0.05f, 0.0f, 0.0f}, 1.0f},
  };
  // The force is added to the velocity, 0.1 + 0.1 = 0.2 in x and 0 - 0.1 in z, and the weight is
  // taken off the gravity factor: 1 - 0.25 = 0.75.
  rows[1].r.attWeight = 0.25f;
  rows[1].r.attForce = lbxVec3f(0.1f, 0.0f, -0.1f);
  rows[2].r.maxdDistance = 0.25f; /* d = (0.25 - 0.1) / 0.2 = 0.75 */
  rows[2].r.maxdForce = lbxVec3f(1.0f, 0.0f, 0.0f);
  // The velocity goes 0.75 of the way to this one. In z that is 0.25 * 0.2 + 0.75 * 0.1333 = 0.15,
  // in x 0.25 * -0.1 = -0.025.
  rows[2].r.velForce = lbxVec3f(0.0f, 0.0f, 0.133333333f);
  // Half of the velocity force reaches the resting cell: 0.5 * 0.1 = 0.05.
  rows[3].r.velWeight = 0.5f;
  rows[3].r.velForce = lbxVec3f(0.1f, 0.0f, 0.0f);
  // Taken by non-const reference, since applying the forces also updates the record, which is read
  // after the loop.
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    float gf = 1.0f;
    lbxVec3f u = row.u;
    applyControlForces(control, row.r, u.x, u.y, u.z, gf);
    EXPECT_NEAR(u.x, row.expected.x, 1e-6f);
    EXPECT_NEAR(u.y, row.expected.y, 1e-6f);
    EXPECT_NEAR(u.z, row.expected.z, 1e-6f);
    EXPECT_EQ(gf, row.gf);
  }
  /* the record's average velocity moves towards the velocity force */
  EXPECT_NEAR(rows[3].r.avgVelocity.x, 0.05f, 1e-6f);
}
