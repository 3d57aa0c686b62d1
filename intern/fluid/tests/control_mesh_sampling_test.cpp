/*
 * Samples box meshes into control particles and checks where the particles lie, how many time
 * slices result and which meshes are turned down. initFromMVMCMesh asks the object for its
 * triangles and fills mTimeSlices, so the width and the start, step and end times have to be set
 * before the call. ControlBox supplies a mesh that can depend on the time asked for, which is how
 * the tests see particles move with a surface. The return value is 1 when slices were made and 0
 * when the mesh gave none.
 */
#include "core/control_particles.h"
#include "fluid_testing.h"
#include "geometry_object_double.h"

#include <cmath>

/* A control object whose mesh is a box; optionally growing along x over time. */
struct ControlBox : GeometryObjectDouble {
  // Length added to the box in x per unit of time; 0 keeps it still.
  float growth = 0.0f;
  int fetches = 0;
  ControlBox()
  {
    mGeoInitType = FGI_CONTROL;
    boxMin = lbxVec3f(0.0f);
    boxMax = lbxVec3f(1.0f);
  }
  void getTriangles(double time, lbxTriangleList &triangles, lbxPointList &vertices,
                    lbxPointList &normals, int id) override
  {
    fetches++;
    // The size is put back after the triangles are made, so growth counts from the original box
    // and does not add up over calls: with growth 1 the box is 1.5 long at time 0.5 and 2 long at
    // time 1.
    const lbxVec3f keep = boxMax;
    boxMax.x += growth * float(time);
    GeometryObjectDouble::getTriangles(time, triangles, vertices, normals, id);
    boxMax = keep;
  }
};

TEST(ControlMeshSampling, UnitCubeLattice)
{
  ControlBox box;
  ControlParticles cp;
  cp.mCPSWidth = 0.1f;
  cp.mCPSStart = 0.0f;
  cp.mCPSEnd = 0.01f;
  ASSERT_EQ(cp.initFromMVMCMesh(&box), 1);
  EXPECT_EQ(box.mGeoInitType, FGI_CONTROL);
  ASSERT_EQ(cp.mTimeSlices.size(), 1u);
  const ControlParticleList &parts = cp.mTimeSlices[0].particles;
  /* first row: x 0.05 .. 0.95 at y, z 0.05; second row from x 0 (the last sample lies on the
   * wall and is not inside) */
  ASSERT_GE(parts.size(), 20u);
  for (int i = 0; i < 10; i++) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(parts[size_t(i)].pos.x, 0.05f + 0.1f * float(i), 1e-5f);
    EXPECT_NEAR(parts[size_t(i)].pos.y, 0.05f, 1e-6f);
    EXPECT_NEAR(parts[size_t(i)].pos.z, 0.05f, 1e-6f);
  }
  // The second row is shifted by half a width, 0.05 - 0.05 = 0, and lies one full width further in
  // y.
  EXPECT_NEAR(parts[10].pos.x, 0.0f, 1e-6f);
  EXPECT_NEAR(parts[10].pos.y, 0.15f, 1e-6f);
  EXPECT_NEAR(parts[11].pos.x, 0.1f, 1e-6f);
}

TEST(ControlMeshSampling, SlicesFollowTheMesh)
{
  struct Row {
    const char *name;
    float start, step, end, slip;
    size_t slices;
  };
  // The end time itself is not sampled: with step 0.5 an end of 0.5 leaves only time 0, and an end
  // of 1.2 gives 0, 0.5 and 1.0.
  const Row rows[] = {
      {"end before the second step", 0.0f, 0.5f, 0.5f, 0.0f, 1},
      {"three steps", 0.0f, 0.5f, 1.2f, 0.0f, 3},
      {"reversed", 0.0f, 0.5f, 1.2f, 1.0f, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ControlBox box;
    box.growth = 1.0f;
    box.mGeoPartSlipValue = row.slip;
    ControlParticles cp;
    cp.mCPSWidth = 0.25f;
    cp.mCPSStart = row.start;
    cp.mCPSStep = row.step;
    cp.mCPSEnd = row.end;
    cp.mMvmWeightFac = 1.0f;
    ASSERT_EQ(cp.initFromMVMCMesh(&box), 1);
    ASSERT_EQ(cp.mTimeSlices.size(), row.slices);
    const size_t n = cp.mTimeSlices[0].particles.size();
    EXPECT_GT(n, 0u);
    if (row.slices < 3) {
      continue;
    }
    /* the box is 2 long at the last time: the particles stretch with it */
    const size_t last = row.slip != 0.0f ? 0 : 2;
    const size_t firstSlice = row.slip != 0.0f ? 2 : 0;
    EXPECT_FLOAT_EQ(cp.mTimeSlices[0].time, 0.0f);
    EXPECT_FLOAT_EQ(cp.mTimeSlices[1].time, 0.5f);
    EXPECT_FLOAT_EQ(cp.mTimeSlices[2].time, 1.0f);
    // Equal counts let the particles be compared by index: the ones of the first mesh are carried
    // along, the longer box is not sampled anew.
    ASSERT_EQ(cp.mTimeSlices[last].particles.size(), n);
    for (size_t i = 0; i < n; i++) {
      EXPECT_NEAR(cp.mTimeSlices[last].particles[i].pos.x,
                  2.0f * cp.mTimeSlices[firstSlice].particles[i].pos.x, 1e-3f);
    }
  }
}

TEST(ControlMeshSampling, InvalidWidthAndNoTriangles)
{
  FluidMessages messages(1);
  ControlBox box;
  ControlParticles cp;
  cp.mCPSWidth = 0.0f;
  cp.mCPSEnd = 0.0f;
  ASSERT_EQ(cp.initFromMVMCMesh(&box), 1);
  EXPECT_NE(messages.text().find("Invalid mCPSWidth! 0"), std::string::npos);
  // A width of 0 could not step through the mesh, so it is reported and replaced by 0.1. The unit
  // cube then takes about 10 samples along each edge, near 1000 in total.
  EXPECT_EQ(cp.mCPSWidth, 0.1f);
  EXPECT_GT(cp.totalParticleCount(), 500);

  ControlBox none;
  // Both corners now coincide, so the box has no volume to sample.
  none.boxMax = lbxVec3f(0.0f);
  ControlParticles empty;
  EXPECT_EQ(empty.initFromMVMCMesh(&none), 0);
  EXPECT_TRUE(empty.mTimeSlices.empty());
  // An object without triangles stops being a control object, unlike a refused mesh, which keeps
  // its type.
  EXPECT_EQ(none.mGeoInitType, FGI_FLUID);
}

/* A lattice no sampling ends: the mesh is refused with a fatal error instead of sampling for
 * ever. */
TEST(ControlMeshSampling, UnsampleableMeshIsRefused)
{
  struct Row {
    const char *name;
    lbxVec3f min, max;
  };
  // The huge box is 2e30 wide and would take about 2e31 steps per row. Near 1e8 neighbouring
  // floats are 8 apart, so adding 0.1 changes nothing and the row would not advance.
  const Row rows[] = {
      {"huge", lbxVec3f(-1e30f), lbxVec3f(1e30f)},
      {"step lost in rounding", lbxVec3f(1e8f), lbxVec3f(1e8f + 64.0f)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FluidMessages messages(0);
    // Set before each row, so that the -1 checked below comes from this row and not from the one
    // before.
    setLibraryState(1);
    ControlBox box;
    box.boxMin = row.min;
    box.boxMax = row.max;
    ControlParticles cp;
    cp.mCPSWidth = 0.1f;
    EXPECT_EQ(cp.initFromMVMCMesh(&box), 0);
    EXPECT_TRUE(cp.mTimeSlices.empty());
    EXPECT_EQ(box.mGeoInitType, FGI_CONTROL);
    EXPECT_EQ(getLibraryState(), -1);
    EXPECT_NE(fatalText().find("Control object 'double' is too large or too far out"),
              std::string::npos)
        << fatalText();
  }
}
