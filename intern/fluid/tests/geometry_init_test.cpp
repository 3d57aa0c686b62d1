/* Inside tests against the scene's triangles and the geometry flags they give. */
#include "fluid_testing.h"
#include "geometry_object_double.h"
#include "core/geometry_run_ahead.h"
#include "scene/geometry_scene.h"
#include "scene/sim_globals.h"

#include <memory>

// Runs the solver's geometry initialisation against real scenes made of box meshes. The fixture
// wires a scene, the globals and the solver together; add() puts a box into the scene, and build()
// turns the scene into triangles before the solver makes its tree from them. Tests that call
// initGeometryFlags() build the scene alone and leave the tree to the solver. Table-driven tests
// rerun TearDown() and SetUp() and swap in a new scene per row, so that no row sees the objects or
// the shortened time step of the one before.
struct GeometryInit : FluidSolverTest {
  lbxSimGlobals globals;
  std::unique_ptr<lbxScene> scene = std::make_unique<lbxScene>(&globals, false);
  std::vector<std::unique_ptr<GeometryObjectDouble>> owned;

  void SetUp() override
  {
    FluidSolverTest::SetUp();
    param.mTimestep = 0.01;
    globals.mpSimulationScene = scene.get();
    solver->mpGlobals = &globals;
  }
  GeometryObjectDouble &add(int type, const lbxVec3f &lo, const lbxVec3f &hi)
  {
    // The scene is handed a plain pointer while the list owns the object, so the object has to
    // stay in the list as long as the scene is used. Growth of the list moves the owners and not
    // the objects, which keeps the returned reference valid.
    owned.push_back(std::make_unique<GeometryObjectDouble>());
    GeometryObjectDouble &obj = *owned.back();
    obj.mGeoInitType = type;
    obj.boxMin = lo;
    obj.boxMax = hi;
    scene->addGeoObject(&obj);
    return obj;
  }
  void build()
  {
    scene->buildScene(0.0, false);
    solver->initGeoTree();
  }
};

TEST_F(GeometryInit, InsideTests)
{
  struct Box {
    lbxVec3f lo, hi;
  };
  struct Row {
    const char *name;
    std::vector<Box> boxes;
    bool inside;
    int id;
    float distance;
  } rows[] = {
      {"one closed object", {{lbxVec3f(0.0f), lbxVec3f(1.0f)}}, true, 0, 0.5f},
      {"nested: outside the inner, inside the outer",
       {{lbxVec3f(0.0f), lbxVec3f(4.0f)}, {lbxVec3f(1.0f), lbxVec3f(2.0f)}},
       true,
       0,
       3.5f},
      {"overlapping: the first one left wins",
       {{lbxVec3f(0.0f), lbxVec3f(3.0f)}, {lbxVec3f(0.0f), lbxVec3f(1.0f, 3.0f, 3.0f)}},
       true,
       1,
       0.5f},
      {"no triangles", {}, false, -1, -1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    scene = std::make_unique<lbxScene>(&globals, false);
    // SetUp() has just stored the address of the scene that was replaced, so the globals need the
    // new one.
    globals.mpSimulationScene = scene.get();
    for (const Box &b : row.boxes) {
      add(FGI_BNDNO, b.lo, b.hi);
    }
    build();
    // Starting values no row expects: the row without a hit proves that both outputs are written
    // there too.
    int id = 7;
    float d = 7.0f;
    EXPECT_EQ(solver->isPointInsideGeometry(lbxVec3f(0.5f), FGI_BNDNO, id, d, 0), row.inside);
    EXPECT_EQ(id, row.id);
    EXPECT_NEAR(d, row.distance, 1e-3f);
  }
}

TEST_F(GeometryInit, RayThatCannotLeaveASurfaceCountsAsOutside)
{
  /* So far out that the step past a hit is lost in rounding: every query meets the same face
   * again at distance 0. */
  add(FGI_BNDNO, lbxVec3f(1e8f - 64.0f, 0.0f, 0.0f), lbxVec3f(1e8f, 1.0f, 1.0f));
  // Floats near 1e8 lie 8 apart, so the box and the query point 16 before its far face are still
  // exact, while a small step is not.
  build();
  int id = 7;
  float d = 7.0f;
  EXPECT_FALSE(
      solver->isPointInsideGeometry(lbxVec3f(1e8f - 16.0f, 0.5f, 0.5f), FGI_BNDNO, id, d, 0));
  EXPECT_EQ(id, -1);
  EXPECT_EQ(d, -1.0f);
}

TEST_F(GeometryInit, RunAheadStopsShortOfTheSurface)
{
  // 0.35 holds three whole cells of 0.1; a margin of 0.1 leaves 0.25 and so two. A distance of -1
  // stands for no surface and yields 14 - 5 = 9, but -0.5 yields 0.
  EXPECT_EQ(geometryRunAhead(0.35f, 0.1f, 0.1f, 1, 100), 2) << "obstacle sweep";
  EXPECT_EQ(geometryRunAhead(0.35f, 0.1f, 0.0f, 1, 100), 3) << "fluid sweep";
  EXPECT_EQ(geometryRunAhead(-1.0f, 0.1f, 0.0f, 5, 14), 9) << "no surface: the rest of the row";
  EXPECT_EQ(geometryRunAhead(-0.5f, 0.1f, 0.0f, 5, 14), 0);
}

TEST_F(GeometryInit, FastObjectShortensTheTimeStep)
{
  struct Row {
    const char *name;
    float latticeSpeed;
    // The gravity of 0.01 counts on top of the object's speed: 0.14 + 0.01 = 0.15 exceeds the
    // limit of 0.1 and scales the step by 0.1 / 0.15, while 0.05 + 0.01 stays below it.
    double timestep;
  } rows[] = {{"too fast", 0.14f, 0.01 * 0.1 / 0.15}, {"slow enough", 0.05f, 0.01}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    scene = std::make_unique<lbxScene>(&globals, false);
    globals.mpSimulationScene = scene.get();
    allocate(16, 0);
    fine().gravity[0] = fine().gravity[1] = 0.0f;
    fine().gravity[2] = -0.01f;
    // Equal corners give no triangles, so the object contributes its velocity alone.
    GeometryObjectDouble &obj = add(FGI_FLUID, lbxVec3f(0.0f), lbxVec3f(0.0f));
    /* world speed times dt / cell size gives the lattice speed */
    obj.mcInitialVelocity = lbxChannelVec3f(lbxVec3f(float(row.latticeSpeed / (0.01 * 16.0)), 0.0f, 0.0f));
    scene->buildScene(0.0, false);
    param.mTadapMaxSpeed = 0.1;
    FluidMessages messages(5);
    solver->initGeometryFlags();
    const std::string text = messages.text();
    EXPECT_NEAR(param.mTimestep, row.timestep, 1e-7);
    EXPECT_EQ(text.find("Performing reparametrization, newdt=") != std::string::npos,
              row.timestep != 0.01)
        << text;
  }
}

TEST_F(GeometryInit, SweepsMarkObstaclesThenFluid)
{
  allocate(16, 0);
  add(FGI_BNDFREE, lbxVec3f(0.0f), lbxVec3f(0.25f, 1.0f, 1.0f));
  add(FGI_FLUID, lbxVec3f(0.0f), lbxVec3f(0.5f, 1.0f, 1.0f));
  scene->buildScene(0.0, false);
  solver->initGeometryFlags();
  const LevelData &lev = fine();
  // With 16 cells across, cell 2 lies below x = 0.25 in both boxes and the obstacle wins, cell 5
  // lies between 0.25 and 0.5 in the fluid box, and cell 9 is beyond both. The top byte carries
  // the index of the object, 0 for the obstacle added first.
  EXPECT_EQ(lev.flag(lev.currentSet, 2, 5, 5), (0u << 24) | cCFBnd | cCFBndFreeSlip);
  EXPECT_EQ(lev.flag(lev.currentSet, 5, 5, 5), cCFFluid) << "fluid only where no obstacle is";
  EXPECT_EQ(lev.flag(lev.currentSet, 9, 5, 5), cCFEmpty);
  EXPECT_EQ(lev.flag(lev.otherSet, 5, 5, 5), cCFFluid);
  EXPECT_EQ(solver->mpGeoTree, nullptr) << "the tree lives only during the sweeps";
}
