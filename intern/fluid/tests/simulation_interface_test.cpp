/* The host interface end to end: records, meshes, the run through lbxSimulate and its callback,
 * the world's frame loop and the memory estimate. The mesh name counter is process-wide, so the
 * naming test comes first. */
#include "fluid_testing.h"
#include "lbx_simulation_interface.h"
#include "scene/fluid_world.h"
#include "scene/geometry_scene.h"
#include "scene/parametrizer.h"
#include "scene/particle_tracer.h"
#include "scene/simulation_object.h"
#include "scene/triangle_model.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

/* A closed box mesh with its corners at lo and hi. */
struct BoxMesh {
  std::vector<float> vertices;
  std::vector<int> triangles;
  BoxMesh(const lbxVec3f &lo, const lbxVec3f &hi)
  {
    // Corners are numbered by bits, x in bit 0, y in bit 1 and z in bit 2: corner 6 is binary 110
    // and takes lo.x, hi.y and hi.z.
    for (int c = 0; c < 8; c++) {
      vertices.push_back((c & 1) ? hi.x : lo.x);
      vertices.push_back((c & 2) ? hi.y : lo.y);
      vertices.push_back((c & 4) ? hi.z : lo.z);
    }
    const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto &f : faces) {
      // Each quad is listed anticlockwise as seen from outside and cut along f[0]-f[2], so the
      // right-hand normals point outwards: the first face gives (0, 4, 6) and (0, 6, 2), with
      // normals along -x.
      triangles.insert(triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    }
  }
  // Resets the whole record before filling it in, so the name, boundary type and the like have to
  // be set after fill. The record points into this object's vectors, which therefore have to
  // outlive its use.
  void fill(LbxMesh &mesh, int type)
  {
    lbxDefaultMesh(&mesh);
    mesh.type = int16_t(type);
    mesh.numVertices = 8;
    mesh.vertices = vertices.data();
    mesh.numTriangles = 12;
    mesh.triangles = triangles.data();
  }
};

struct FluidInterface : testing::Test {
  int saved_level = debugLevel;
  LbxSettings settings;
  std::filesystem::path folder;
  void SetUp() override
  {
    setenv("LBX_FORCESTDOUT", "1", 1);
    lbxChangeDebugLevel(0);
    setLibraryState(0);
    lbxDefaultSettings(&settings);
    /* runs write their surface files; keep them out of the working folder */
    folder = std::filesystem::temp_directory_path() / ("lbx_interface_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::snprintf(settings.surfdataPath, sizeof(settings.surfdataPath), "%s",
                  (folder / "lbxdata_").c_str());
  }
  void TearDown() override
  {
    /* a stopped run or a set-up without a run leaves its world */
    lbxDeleteCurrentWorld();
    std::filesystem::remove_all(folder);
    debugLevel = saved_level;
  }
  static lbxGeometryClassList &classes()
  {
    lbxGeometryClassList &list = *lbxCurrentWorld()->getGlobals()->mpOwningScene->getGeoClasses();
    setLibraryState(1); /* the scene is not built yet, which is no fault here */
    return list;
  }
  /* A small domain: 12 cells, 1 m, a viscous fluid so that steps stay few and stable. */
  void smallDomain(int frames)
  {
    settings.resolutionxyz = 12;
    settings.viscosity = 0.01;
    settings.numFrames = int16_t(frames);
    settings.maxRefine = 0;
  }
};

TEST_F(FluidInterface, MeshesAreNamedAndMapped)
{
  ASSERT_EQ(lbxInit(), 0);
  ASSERT_EQ(lbxAddDomain(&settings), 0);
  BoxMesh box(lbxVec3f(0.2f), lbxVec3f(0.4f));
  LbxMesh mesh;
  box.fill(mesh, 8);
  // Without a name, a mesh gets one from the process-wide counter, here mesh0001 and mesh0002. The
  // rows below go through fill again and so carry the default name instead.
  mesh.name = nullptr;
  ASSERT_EQ(lbxAddMesh(&mesh), 0);
  ASSERT_EQ(lbxAddMesh(&mesh), 0);
  struct Row {
    const char *name;
    int type, boundaryType, volumeInit, result;
  } rows[] = {
      {"type 2", 2, 1, 1, 1},         {"type 64", 64, 1, 1, 1},
      {"part slip", 8, 2, 1, 0},      {"free slip", 8, 3, 1, 0},
      {"no slip", 8, 0, 1, 0},        {"control", 128, 1, 1, 0},
      {"volume init 0", 4, 1, 0, 0},  {"volume init 4", 4, 1, 4, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    box.fill(mesh, row.type);
    mesh.boundaryType = int16_t(row.boundaryType);
    mesh.volumeInitType = int16_t(row.volumeInit);
    mesh.partSlipValue = 0.25f;
    EXPECT_EQ(lbxAddMesh(&mesh), row.result);
    if (row.volumeInit != 1) {
      EXPECT_EQ(mesh.volumeInitType, 1) << "also in the caller's record";
    }
  }
  lbxGeometryClassList &list = classes();
  ASSERT_EQ(list.size(), 9u) << "the domain, two unnamed and six mapped meshes";
  EXPECT_EQ(list[1]->getName(), "mesh0001");
  EXPECT_EQ(list[2]->getName(), "mesh0002");
  // The kinds of the six accepted rows in order; their objects start at index 3, behind the domain
  // and the two unnamed meshes.
  const int kinds[] = {FGI_BNDPART, FGI_BNDFREE, FGI_BNDNO, FGI_CONTROL, FGI_FLUID, FGI_FLUID};
  for (int i = 0; i < 6; i++) {
    const lbxGeometryObject *obj = static_cast<lbxGeometryObject *>(list[size_t(3 + i)]);
    EXPECT_EQ(obj->mGeoInitType, kinds[i]) << i;
    EXPECT_EQ(obj->getName(), "[unnamed]");
    EXPECT_EQ(obj->mGeoInitId, 1);
  }
  EXPECT_EQ(static_cast<lbxGeometryObject *>(list[6])->mGeoPartSlipValue, 1.0f)
      << "a control object's slip is its boundary type";
  EXPECT_EQ(static_cast<lbxGeometryObject *>(list[3])->mGeoPartSlipValue, 0.25f);
}

TEST_F(FluidInterface, Defaults)
{
  lbxDefaultSettings(&settings);
  EXPECT_EQ(settings.resolutionxyz, 64);
  EXPECT_EQ(settings.previewresxyz, 24);
  EXPECT_EQ(settings.bbSize[0], 1.0f);
  EXPECT_EQ(settings.gravity[2], -9.81f);
  EXPECT_EQ(settings.viscosity, 1e-6);
  EXPECT_EQ(settings.numFrames, 10);
  EXPECT_EQ(settings.frameTime, 0.01f);
  EXPECT_STREQ(settings.surfdataPath, "./lbxdata_");
  EXPECT_EQ(settings.surfaceMatrix[5], 1.0f);
  EXPECT_EQ(settings.surfaceMatrix[1], 0.0f);
  EXPECT_EQ(settings.progressCallback, nullptr);
  LbxMesh mesh;
  lbxDefaultMesh(&mesh);
  EXPECT_STREQ(mesh.name, "[unnamed]");
  EXPECT_EQ(mesh.volumeInitType, 1);
  EXPECT_EQ(mesh.impactFactor, 1.0f);
  lbxDefaultSettings(nullptr);
  lbxDefaultMesh(nullptr);
}

TEST_F(FluidInterface, ResolutionBelowOneIsRefused)
{
  for (int res : {0, -5}) {
    SCOPED_TRACE(res);
    ASSERT_EQ(lbxInit(), 0);
    settings.resolutionxyz = int16_t(res);
    // The call itself returns 0 even for a refused resolution; the failure shows in the library
    // state, the message and the empty list of simulations.
    EXPECT_EQ(lbxAddDomain(&settings), 0);
    EXPECT_EQ(getLibraryState(), -1);
    EXPECT_EQ(fatalText().rfind("Invalid resolution ", 0), 0u) << fatalText();
    EXPECT_TRUE(lbxCurrentWorld()->getSimulations()->empty());
  }
}

TEST_F(FluidInterface, AddingBeforeInitIsFatal)
{
  lbxInit();
  // State 2 is what a finished set-up leaves, so the mesh arrives when the library no longer
  // expects one, although a world exists.
  setLibraryState(2);
  BoxMesh box(lbxVec3f(0.2f), lbxVec3f(0.4f));
  LbxMesh mesh;
  box.fill(mesh, 4);
  EXPECT_EQ(lbxAddMesh(&mesh), 0) << "goes on with the world";
  EXPECT_EQ(fatalText(),
            "World and domain not initialized, call lbxInit and lbxAddDomain before...");
  EXPECT_EQ(getLibraryState(), -1);
}

TEST_F(FluidInterface, ChannelsAreCompactedInTheCallersRecord)
{
  lbxInit();
  // Five keys of a value and its time each, at times 0 to 4. All hold the same value, so one key
  // says as much, and the count in settings drops from 5 to 1.
  float keys[] = {1e-3f, 0, 1e-3f, 1, 1e-3f, 2, 1e-3f, 3, 1e-3f, 4};
  settings.viscosityKeys = keys;
  settings.viscosityKeyCount = 5;
  settings.gravityKeyCount = -3; /* negative counts count as 0 */
  settings.gravityKeys = keys;
  lbxAddDomain(&settings);
  EXPECT_EQ(settings.viscosityKeyCount, 1);
  SimulationObject *sim = (*lbxCurrentWorld()->getSimulations())[0];
  EXPECT_EQ(sim->getParametrizer()->mcViscosity.keyCount(), 1);
  EXPECT_EQ(sim->getParametrizer()->mcGravity.keyCount(), 1);
  EXPECT_EQ(sim->mGeoInitId, 1);
}

/* Counts the frames the base world would write. */
struct CountingWorld : lbxWorld {
  int renders = 0;
  // Returns the running count, which is not zero, where the dumper returns 0 for a written frame.
  // renderAnimation goes on and returns 0 all the same, so it does not take a non-zero result as a
  // reason to stop.
  int renderScene() override { return ++renders; }
};

TEST_F(FluidInterface, ThreeFramesMakeFourRenders)
{
  // This world is made without lbxInit, so the state that set-up starts from is set by hand;
  // finishSetup then takes it to 2.
  setLibraryState(1);
  CountingWorld world;
  smallDomain(3);
  world.addDomain(&settings);
  world.finishSetup();
  EXPECT_EQ(getLibraryState(), 2);
  EXPECT_EQ(world.getFirstSim(), 0);
  EXPECT_EQ(world.renderAnimation(), 0);
  EXPECT_EQ(world.renders, 4);
  /* each frame ends with the step that reaches its end */
  const double dt = (*world.getSimulations())[0]->getTimestep();
  // Three frames of 0.01 s make 0.03 s. Steps need not divide a frame evenly, so each frame may
  // run over by up to one step, which allows three steps in all; the 1e-9 is for rounding.
  EXPECT_GE(world.getSimulationTime(), 0.03 - 1e-9);
  EXPECT_LE(world.getSimulationTime(), 0.03 + 3 * dt);
}

TEST_F(FluidInterface, LargerTimeStepBecomesTheFirstSimulation)
{
  setLibraryState(1);
  CountingWorld world;
  smallDomain(1);
  world.addDomain(&settings);
  settings.domainId = 1;
  // The step grows with the square root of g*, and the square root of 4 is 2. The second domain,
  // index 1, therefore leads.
  settings.gstar = 0.02f; /* four times g*: twice the step */
  settings.numFrames = 2;
  world.addDomain(&settings);
  world.finishSetup();
  EXPECT_EQ(world.getFirstSim(), 1);
  EXPECT_EQ(world.getGlobals()->aniFrames, 2);
}

// Serves as callback data: counts the calls, follows the water's mass and can give one chosen
// answer at one chosen call. Calls are counted from 1, so the default answerAt of -1 is not met
// and the run goes undisturbed.
struct Progress {
  int answerAt = -1, answer = 0;
  int calls = 0, steps = 0, frames = 0;
  int nestedInit = 0, nestedSimulate = 0;
  float firstMass = -1.0f, worstMass = 0.0f;
  static int callback(void *data, int status, int)
  {
    Progress &p = *static_cast<Progress *>(data);
    p.calls++;
    if (status == 2) {
      p.frames++;
    }
    // The state check leaves out calls that come before the run proper, when there may be no
    // solver mass to read yet.
    if (status == 1 && getLibraryState() == 2) {
      p.steps++;
      // Both calls are made from inside lbxSimulate and have to be refused with 1. A world
      // replaced here would pull the simulation away from under the lines that follow and from the
      // running step.
      p.nestedInit = lbxInit();
      p.nestedSimulate = lbxSimulate();
      const SimulationObject *sim = (*lbxCurrentWorld()->getSimulations())[0];
      const float mass =
          static_cast<const LbmFsgrSolver *>(const_cast<SimulationObject *>(sim)->getSolver())
              ->mCurrentMass;
      if (p.firstMass < 0.0f) {
        p.firstMass = mass;
      }
      p.worstMass = std::max(p.worstMass, std::fabs(mass - p.firstMass));
    }
    return p.calls == p.answerAt ? p.answer : 0;
  }
};

TEST_F(FluidInterface, ReferenceRunThroughTheInterface)
{
  ASSERT_EQ(lbxInit(), 0);
  settings.resolutionxyz = 32;
  settings.maxRefine = 0;
  settings.viscosity = 0.01;
  Progress progress;
  settings.progressCallback = Progress::callback;
  settings.callbackData = &progress;
  ASSERT_EQ(lbxAddDomain(&settings), 0);
  // Reaches 0.1 past the domain's sides and floor, so the water meets the walls without a gap,
  // while its top is at half height.
  BoxMesh water(lbxVec3f(-0.1f), lbxVec3f(1.1f, 1.1f, 0.5f));
  LbxMesh mesh;
  water.fill(mesh, 4);
  ASSERT_EQ(lbxAddMesh(&mesh), 0);
  EXPECT_EQ(lbxSimulate(), 0);
  EXPECT_EQ(getLibraryState(), 2) << getLibraryErrorString();
  EXPECT_GT(progress.steps, 10) << "several steps per frame";
  // Of 32 cells across, one on each side is wall, which leaves 30 by 30. Half the height makes
  // about 15 layers of water; asking for 14 leaves one in reserve and gives 12600.
  EXPECT_GT(progress.firstMass, 30.0f * 30.0f * 14.0f);
  EXPECT_LT(progress.worstMass, 0.01f * progress.firstMass);
  EXPECT_EQ(progress.nestedInit, 1) << "no new world during a run";
  EXPECT_EQ(progress.nestedSimulate, 1);
  EXPECT_EQ(lbxCurrentWorld(), nullptr) << "a finished run frees its world";
  EXPECT_EQ(lbxSimulate(), 1);
}

TEST_F(FluidInterface, CallbackAnswers)
{
  struct Row {
    const char *name;
    // The library state after the run: 3 for stopped, -3 for aborted, 2 for one that went to its
    // end. Only a stop keeps the world.
    int answer, state;
    bool worldKept;
  } rows[] = {
      {"stop", 1, 3, true},
      {"abort", 2, -3, false},
      {"no answer of the table", 5, 2, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FluidMessages messages(1);
    ASSERT_EQ(lbxInit(), 0);
    smallDomain(4);
    Progress progress;
    progress.answerAt = 6; /* after the three start-up stages, among the first frame's steps */
    progress.answer = row.answer;
    settings.progressCallback = Progress::callback;
    settings.callbackData = &progress;
    lbxAddDomain(&settings);
    EXPECT_EQ(lbxSimulate(), 0);
    const std::string text = messages.text();
    EXPECT_EQ(getLibraryState(), row.state);
    EXPECT_EQ(lbxCurrentWorld() != nullptr, row.worldKept);
    if (row.answer == 5) {
      EXPECT_NE(text.find("Invalid callback return value: 5, ignoring... "), std::string::npos);
    }
    if (row.answer == 2) {
      EXPECT_NE(text.find("Got abort signal from caller, aborting..."), std::string::npos);
    }
    if (row.worldKept) {
      // The call count is past 6 by now, so the callback answers 0 and the run is not stopped
      // again. progress has to exist still, as it remains the callback data of the kept world.
      EXPECT_EQ(lbxSimulate(), 0) << "a kept world runs again";
    }
  }
}

TEST_F(FluidInterface, AbortInTheMemoryStagePanics)
{
  FluidMessages messages(0);
  ASSERT_EQ(lbxInit(), 0);
  smallDomain(2);
  Progress progress;
  progress.answerAt = 1;
  progress.answer = 2;
  settings.progressCallback = Progress::callback;
  settings.callbackData = &progress;
  lbxAddDomain(&settings);
  SimulationObject *sim = (*lbxCurrentWorld()->getSimulations())[0];
  lbxSimGlobals *glob = lbxCurrentWorld()->getGlobals();
  // Builds the scene directly because lbxSimulate would free the world on an abort, and the
  // simulation is looked at afterwards.
  glob->mpSimulationScene->buildScene(0.0, true);
  EXPECT_EQ(getLibraryState(), -3);
  EXPECT_TRUE(sim->getPanic());
  EXPECT_GE(progress.calls, 3) << "the later stages still run";
}

TEST_F(FluidInterface, DomainSettingsReachTheSolver)
{
  struct Row {
    const char *name;
    // Only 2 and 3 select a boundary of their own here; 0 and 4 both come out as "no".
    int boundary;
    const char *text;
  } rows[] = {{"part", 2, "part"}, {"free", 3, "free"}, {"zero", 0, "no"}, {"four", 4, "no"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(lbxInit(), 0);
    smallDomain(1);
    settings.domainBoundaryType = int16_t(row.boundary);
    lbxAddDomain(&settings);
    SimulationObject *sim = (*lbxCurrentWorld()->getSimulations())[0];
    ASSERT_EQ(sim->initializeLbmSimulation(lbxCurrentWorld()->getGlobals()), 0);
    const LbmSolverInterface *solver = sim->getSolver();
    EXPECT_EQ(std::string(solver->mDomainBound.begin(), solver->mDomainBound.end()), row.text);
    EXPECT_EQ(sim->getParticles()->mDumpParts, 0);
    EXPECT_EQ(sim->mShowParticles, 1);
  }
  ASSERT_EQ(lbxInit(), 0);
  lbxAddDomain(&settings);
  SimulationObject *hidden = (*lbxCurrentWorld()->getSimulations())[0];
  // Has to be cleared before initialisation: an invisible simulation then returns 0 but creates no
  // solver.
  hidden->mVisible = 0;
  EXPECT_EQ(hidden->initializeLbmSimulation(lbxCurrentWorld()->getGlobals()), 0);
  EXPECT_EQ(hidden->getSolver(), nullptr);
}

TEST_F(FluidInterface, MemoryEstimate)
{
  char text[32];
  // With no zero byte in the buffer beforehand, the terminator that strlen finds has to come from
  // the call.
  std::memset(text, 'x', sizeof(text));
  const double bytes = lbxMemoryEstimate(32, 1.0f, 1.0f, 1.0f, 0, text);
  EXPECT_GT(bytes, 0.0);
  EXPECT_LT(std::strlen(text), 32u);
  EXPECT_EQ(lbxMemoryEstimate(32, 1.0f, 1.0f, 1.0f, 0, nullptr), bytes);
  EXPECT_EQ(lbxMemoryEstimate(0, 1.0f, 1.0f, 1.0f, 0, text), 0.0);
  EXPECT_STREQ(text, "");
}

TEST_F(FluidInterface, DebugLevelIsClamped)
{
  lbxChangeDebugLevel(-3);
  EXPECT_EQ(debugLevel, 0);
  lbxChangeDebugLevel(12);
  EXPECT_EQ(debugLevel, 10);
}

TEST_F(FluidInterface, DomainWhoseFrameHasNoDurationDoesNotHangTheWorld)
{
  setLibraryState(1);
  CountingWorld world;
  smallDomain(2);
  settings.gstar = 0.02f; /* the larger step: the first simulation */
  world.addDomain(&settings);
  settings.domainId = 1;
  settings.gstar = 0.005f;
  // Only the second domain has a frame of no length. It has the smaller step, so the first one
  // leads the animation and the frames go on, while the second is not advanced and stays at time
  // 0.
  settings.frameTime = 0.0f;
  world.addDomain(&settings);
  world.finishSetup();
  ASSERT_EQ(world.getFirstSim(), 0);
  EXPECT_EQ(world.renderAnimation(), 0);
  EXPECT_EQ(world.renders, 3);
  EXPECT_EQ((*world.getSimulations())[1]->getCurrentTime(), 0.0);
}

/* A start time later than zero with frames of no or negative duration (an end time before the
 * start time) never moves the simulation time: the steps up to the start give up instead of
 * spinning, and the frames are still rendered. */
TEST_F(FluidInterface, StartTimeThatFramesCannotReachDoesNotHangTheSetUp)
{
  for (const float frame_time : {0.0f, -0.01f}) {
    SCOPED_TRACE(frame_time);
    setLibraryState(1);
    CountingWorld world;
    smallDomain(2);
    settings.animStart = 0.05f;
    settings.frameTime = frame_time;
    world.addDomain(&settings);
    // Has to come back in state 2 although the start time is out of reach: a frame of 0 adds
    // nothing to time 0, and one of -0.01 would lead away from 0.05.
    world.finishSetup();
    EXPECT_EQ(getLibraryState(), 2);
    EXPECT_EQ(world.renderAnimation(), 0);
    EXPECT_EQ(world.renders, 3);
  }
}

TEST_F(FluidInterface, AbortBeforeTheAnimationStartEndsTheRun)
{
  FluidMessages messages(0);
  ASSERT_EQ(lbxInit(), 0);
  smallDomain(2);
  // The late start puts simulation steps ahead of the first frame, so the abort falls before the
  // animation rather than into it.
  settings.animStart = 0.05f;
  Progress progress;
  progress.answerAt = 5; /* the first step after the three start-up stages */
  progress.answer = 2;
  settings.progressCallback = Progress::callback;
  settings.callbackData = &progress;
  lbxAddDomain(&settings);
  EXPECT_EQ(lbxSimulate(), 0);
  EXPECT_EQ(lbxCurrentWorld(), nullptr);
}

TEST_F(FluidInterface, ExternalMessagesAtLevelFive)
{
  FluidMessages messages(5);
  lbxExternalMessage("from the host\n");
  lbxChangeDebugLevel(4);
  lbxExternalMessage("dropped\n");
  EXPECT_EQ(messages.text(), "[External] message: from the host\n");
}

TEST_F(FluidInterface, TextsStayInTheirBuffers)
{
  ASSERT_EQ(lbxInit(), 0);
  std::memset(settings.surfdataPath, 'p', sizeof(settings.surfdataPath)); /* no terminator */
  lbxAddDomain(&settings);
  // The name is cut at 239 characters; the copy has to stop by length, as no terminator ends the
  // source.
  EXPECT_EQ(lbxCurrentWorld()->getGlobals()->outputName, std::string(239, 'p'));
  const std::string longName(300, 'n');
  BoxMesh box(lbxVec3f(0.2f), lbxVec3f(0.4f));
  LbxMesh mesh;
  box.fill(mesh, 4);
  mesh.name = longName.c_str();
  ASSERT_EQ(lbxAddMesh(&mesh), 0);
  EXPECT_EQ(classes()[1]->getName(), std::string(99, 'n'));
}
