/* The surface files a run writes: their names and frame numbers, their binary layout, the
 * surface matrix, and the frames that cannot be written. */
#include "fluid_testing.h"
#include "lbx_simulation_interface.h"
#include "scene/geometry_scene.h"
#include "scene/quorvix_dumper.h"
#include "scene/simulation_object.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads one gzipped surface back: a vertex count and its floats, a normal count and its floats,
// then a triangle count and its indices, all four-byte values in the machine's own byte order.
// read returns true only if every value was there in full and nothing follows the last index.
struct SurfaceFile {
  std::vector<float> vertices, normals;
  std::vector<int> triangles;
  int normalCount = -1;
  bool read(const std::string &path)
  {
    gzFile gz = gzopen(path.c_str(), "rb");
    if (!gz) {
      return false;
    }
    // gzread returns the bytes it delivered, so a short file or a damaged stream gives something
    // other than 4. From the first failure ok stays false and the && skips the later reads.
    auto get = [&](void *v) { return gzread(gz, v, 4) == 4; };
    int count = 0;
    bool ok = get(&count);
    // A negative count is taken as 0; cast to size_t directly it would ask for an enormous array.
    vertices.resize(size_t(std::max(count, 0)) * 3);
    for (float &f : vertices) {
      ok = ok && get(&f);
    }
    ok = ok && get(&normalCount);
    normals.resize(size_t(std::max(normalCount, 0)) * 3);
    for (float &f : normals) {
      ok = ok && get(&f);
    }
    ok = ok && get(&count);
    triangles.resize(size_t(std::max(count, 0)) * 3);
    for (int &i : triangles) {
      ok = ok && get(&i);
    }
    // One more byte has to be missing: gzread gives 0 at the end of the data, 1 if something
    // follows and -1 on an error.
    char extra;
    ok = ok && gzread(gz, &extra, 1) == 0;
    gzclose(gz);
    return ok;
  }
};

/* A velocity file: its count and three floats per vertex, nothing after them. */
struct VelocityFile {
  std::vector<float> velocities;
  bool read(const std::string &path)
  {
    gzFile gz = gzopen(path.c_str(), "rb");
    if (!gz) {
      return false;
    }
    int count = -1;
    bool ok = gzread(gz, &count, 4) == 4 && count >= 0;
    velocities.resize(ok ? size_t(count) * 3 : 0);
    for (float &f : velocities) {
      ok = ok && gzread(gz, &f, 4) == 4;
    }
    char extra;
    ok = ok && gzread(gz, &extra, 1) == 0;
    gzclose(gz);
    return ok;
  }
};

struct BoxTriangles {
  std::vector<float> vertices;
  std::vector<int> triangles;
  BoxTriangles(const lbxVec3f &lo, const lbxVec3f &hi)
  {
    // The bits of c choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is binary
    // 101, so it takes hi.x, lo.y and hi.z. The face table below relies on this numbering.
    for (int c = 0; c < 8; c++) {
      vertices.insert(vertices.end(), {(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y,
                                       (c & 4) ? hi.z : lo.z});
    }
    const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto &f : faces) {
      // Splits each quad along its f[0]-f[2] diagonal, both halves wound the same way. The first
      // face, {0, 4, 6, 2} at lo.x, gives (0, 6, 4) and (0, 2, 6), whose right-hand normals point
      // along +x, into the box.
      triangles.insert(triangles.end(), {f[0], f[2], f[1], f[0], f[3], f[2]});
    }
  }
};

struct SurfaceFiles : testing::Test {
  fs::path folder;
  LbxSettings settings;
  BoxTriangles water{lbxVec3f(0.2f), lbxVec3f(0.8f, 0.8f, 0.5f)};
  int saved_level = debugLevel;

  void SetUp() override
  {
    setenv("LBX_FORCESTDOUT", "1", 1);
    debugLevel = 0;
    setLibraryState(0);
    // The process id keeps test programs running side by side apart. Clearing the folder first
    // matters because several tests check that a file is absent, and one that the folder is empty.
    folder = fs::temp_directory_path() / ("lbx_dumper_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    lbxDefaultSettings(&settings);
    settings.resolutionxyz = 12;
    settings.viscosity = 0.01;
    settings.maxRefine = 0;
    settings.numFrames = 2;
    setPrefix((folder / "fluidsurface").string());
  }
  // Also runs after tests whose world is already gone, such as those using firstFrame, which
  // deletes it itself. The debug level is global and outlives the fixture, so it is put back.
  void TearDown() override
  {
    lbxDeleteCurrentWorld();
    fs::remove_all(folder);
    debugLevel = saved_level;
  }
  // The settings are handed over by lbxAddDomain, so a new prefix has to be set before that call.
  // A path longer than the array is cut and still terminated.
  void setPrefix(const std::string &prefix)
  {
    std::snprintf(settings.surfdataPath, sizeof(settings.surfdataPath), "%s", prefix.c_str());
  }
  std::string file(const char *frame) const
  {
    return (folder / ("fluidsurface_final_" + std::string(frame) + ".bobj.gz")).string();
  }
  float waterVelocity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  /* A box of that type (4 fluid, 8 obstacle); the fluid moves with waterVelocity. */
  void addBox(int type, BoxTriangles &box)
  {
    LbxMesh mesh;
    lbxDefaultMesh(&mesh);
    // The mesh record only points at waterVelocity and at the box's vectors, so both have to exist
    // at least until lbxAddMesh returns. A test that wants moving water sets the velocity before
    // adding it.
    if (type == 4) {
      mesh.initialVelocityKeyCount = 1;
      mesh.initialVelocityKeys = waterVelocity;
    }
    mesh.type = int16_t(type);
    mesh.numVertices = 8;
    mesh.vertices = box.vertices.data();
    mesh.numTriangles = 12;
    mesh.triangles = box.triangles.data();
    // A failed ASSERT returns from addBox alone, not from the test that called it; the loop over
    // 254 obstacles therefore wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(lbxAddMesh(&mesh), 0);
  }
  void addWater() { addBox(4, water); }
  /* The first frame a world with the water writes, under that surface matrix. */
  SurfaceFile firstFrame(const float *matrix)
  {
    SurfaceFile f;
    EXPECT_EQ(lbxInit(), 0);
    if (matrix) {
      // The matrix stays in settings for later worlds, so a test that wants the plain surface has
      // to ask for it with nullptr before it passes any matrix.
      std::copy(matrix, matrix + 16, settings.surfaceMatrix);
    }
    EXPECT_EQ(lbxAddDomain(&settings), 0);
    addWater();
    lbxQuorvixDumper *world = static_cast<lbxQuorvixDumper *>(lbxCurrentWorld());
    world->finishSetup();
    EXPECT_EQ(world->renderScene(), 0) << getLibraryErrorString();
    EXPECT_TRUE(f.read(file("0000")));
    lbxDeleteCurrentWorld();
    return f;
  }
};

}  // namespace

TEST_F(SurfaceFiles, ARunWritesEveryFrame)
{
  ASSERT_EQ(lbxInit(), 0);
  ASSERT_EQ(lbxAddDomain(&settings), 0);
  addWater();
  ASSERT_EQ(lbxSimulate(), 0) << getLibraryErrorString();
  // Two frames make three files: one for the start and one for each frame.
  for (const char *frame : {"0000", "0001", "0002"}) {
    SCOPED_TRACE(frame);
    SurfaceFile f;
    ASSERT_TRUE(f.read(file(frame)));
    const int v = int(f.vertices.size() / 3);
    EXPECT_GT(v, 20);
    EXPECT_EQ(f.normalCount, v);
    EXPECT_GT(f.triangles.size(), 20u);
    for (int i : f.triangles) {
      EXPECT_GE(i, 0);
      EXPECT_LT(i, v);
    }
    for (size_t n = 0; n < f.normals.size(); n += 3) {
      const float len = std::sqrt(f.normals[n] * f.normals[n] +
                                  f.normals[n + 1] * f.normals[n + 1] +
                                  f.normals[n + 2] * f.normals[n + 2]);
      // A zero normal is accepted; every other one has unit length to within 1e-4.
      EXPECT_TRUE(len == 0.0f || std::fabs(len - 1.0f) < 1e-4f) << len;
    }
  }
  EXPECT_FALSE(fs::exists(file("0003")));
  EXPECT_FALSE(fs::exists(folder / "fluidsurface_final_0000.bvel.gz"));
}

TEST_F(SurfaceFiles, FrameNumberNamesTheFile)
{
  ASSERT_EQ(lbxInit(), 0);
  ASSERT_EQ(lbxAddDomain(&settings), 0);
  addWater();
  lbxWorld *world = lbxCurrentWorld();
  world->finishSetup();
  world->getGlobals()->mFrameCounter = 7;
  EXPECT_EQ(world->renderScene(), 0);
  EXPECT_TRUE(fs::exists(file("0007")));
  EXPECT_EQ(world->getGlobals()->mFrameCounter, 8);
  // Four digits are a minimum width, not a limit: 7 is padded to 0007 and 12345 keeps its five
  // digits.
  world->getGlobals()->mFrameCounter = 12345;
  EXPECT_EQ(world->renderScene(), 0);
  EXPECT_TRUE(fs::exists(file("12345")));
}

TEST_F(SurfaceFiles, SurfaceMatrix)
{
  const float zero[16] = {};
  const float scale2[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  const SurfaceFile plain = firstFrame(nullptr);
  const SurfaceFile zeros = firstFrame(zero);
  const SurfaceFile doubled = firstFrame(scale2);
  ASSERT_GT(plain.vertices.size(), 0u);
  EXPECT_EQ(zeros.vertices, plain.vertices) << "a zero matrix is the identity";
  EXPECT_EQ(zeros.normals, plain.normals);
  ASSERT_EQ(doubled.vertices.size(), plain.vertices.size());
  for (size_t i = 0; i < plain.vertices.size(); i++) {
    EXPECT_FLOAT_EQ(doubled.vertices[i], 2.0f * plain.vertices[i]);
    EXPECT_NEAR(doubled.normals[i], plain.normals[i], 1e-6f);
  }
}

/* Vertices that are not numbers (here from the surface matrix; in a bake from a lattice gone
 * unstable) are still written, and the run fails instead of passing for a good one. */
TEST_F(SurfaceFiles, NonNumberVerticesFailTheRun)
{
  const SurfaceFile plain = firstFrame(nullptr);
  EXPECT_EQ(getLibraryState(), 2);
  const float nan = std::nanf("");
  // The first element scales x, so a NaN there spoils the x of each vertex while their number
  // stays that of the plain surface. firstFrame still expects renderScene to return 0: the failure
  // shows in the library state and its message.
  const float broken[16] = {nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const SurfaceFile written = firstFrame(broken);
  EXPECT_EQ(written.vertices.size(), plain.vertices.size());
  EXPECT_EQ(getLibraryState(), -1);
  EXPECT_NE(getLibraryErrorString().find("_0000.bobj.gz' has vertices that are not numbers"),
            std::string::npos)
      << getLibraryErrorString();
}

TEST_F(SurfaceFiles, VelocitiesOnlyForTheFinalSurface)
{
  /* water moving along +x under a matrix of scale 2: the velocities are looked up where the
   * solver has its surface, before the matrix, and are not scaled */
  const float scale2[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  std::copy(scale2, scale2 + 16, settings.surfaceMatrix);
  settings.vertexVelocities = 1;
  settings.previewresxyz = 8;
  waterVelocity[0] = 0.05f;
  ASSERT_EQ(lbxInit(), 0);
  ASSERT_EQ(lbxAddDomain(&settings), 0);
  addWater();
  lbxWorld *world = lbxCurrentWorld();
  world->finishSetup();
  ASSERT_EQ(world->renderScene(), 0) << getLibraryErrorString();
  EXPECT_TRUE(fs::exists(folder / "fluidsurface_preview_0000.bobj.gz"));
  EXPECT_FALSE(fs::exists(folder / "fluidsurface_preview_0000.bvel.gz"));
  SurfaceFile surface;
  VelocityFile velocity;
  ASSERT_TRUE(surface.read(file("0000")));
  ASSERT_TRUE(velocity.read((folder / "fluidsurface_final_0000.bvel.gz").string()));
  ASSERT_GT(surface.vertices.size(), 0u);
  ASSERT_EQ(velocity.velocities.size(), surface.vertices.size());

  LbmSolverInterface *solver = nullptr;
  for (lbxGeometryClass *cls : *world->getGlobals()->mpSimulationScene->getGeoClasses()) {
    // The kind bit tells simulation objects from other geometry; static_cast checks nothing
    // itself, so this test has to come first.
    if (cls->getClassKind() & 2) {
      solver = static_cast<SimulationObject *>(cls)->getSolver();
    }
  }
  ASSERT_NE(solver, nullptr);
  int moving = 0;
  for (size_t i = 0; i < surface.vertices.size(); i += 3) {
    // Halving undoes the matrix of scale 2 and gives the place in the solver's own coordinates.
    const lbxVec3f at(surface.vertices[i] / 2, surface.vertices[i + 1] / 2,
                      surface.vertices[i + 2] / 2);
    const lbxVec3f expected = solver->getVelocityAt(at);
    EXPECT_NEAR(velocity.velocities[i], expected.x, 1e-6f);
    EXPECT_NEAR(velocity.velocities[i + 1], expected.y, 1e-6f);
    EXPECT_NEAR(velocity.velocities[i + 2], expected.z, 1e-6f);
    // Without this count, a file full of zeros would pass the loop if the solver also reported no
    // motion.
    moving += velocity.velocities[i] > 0.0f ? 1 : 0;
  }
  EXPECT_GT(moving, 0) << "the water's own motion reaches the file";
}

TEST_F(SurfaceFiles, FramesThatCannotBeWritten)
{
  {
    FluidMessages messages(1);
    setPrefix((folder / "missing" / "fluidsurface").string());
    ASSERT_EQ(lbxInit(), 0);
    ASSERT_EQ(lbxAddDomain(&settings), 0);
    addWater();
    lbxWorld *world = lbxCurrentWorld();
    world->finishSetup();
    EXPECT_EQ(world->renderScene(), 1);
    EXPECT_EQ(world->getGlobals()->mFrameCounter, 0) << "the number is not used up";
    EXPECT_NE(messages.text().find("Unable to open output '" + (folder / "missing").string()),
              std::string::npos);
    lbxDeleteCurrentWorld();
  }
  FluidMessages messages(0);
  lbxQuorvixDumper empty;
  empty.finishSetup();
  // Clearing the state after finishSetup ties the -1 expected below to renderScene alone.
  setLibraryState(0);
  EXPECT_EQ(empty.renderScene(), 1);
  EXPECT_EQ(getLibraryState(), -1);
  EXPECT_EQ(fatalText(), "No objects to dump! Aborting...");
}

TEST_F(SurfaceFiles, FailedWritesAreReportedAndLeaveNoFile)
{
  /* A file that opens but takes no bytes: the full device behind the file's name. */
  struct Row {
    const char *ending;
    // What renderScene returns: a surface that cannot be written fails the frame with 1, while a
    // lost velocity file gives a message and still 0.
    int result;
  } rows[] = {{".bobj.gz", 1}, {".bvel.gz", 0}};
  settings.vertexVelocities = 1;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.ending);
    const fs::path full = folder / (std::string("fluidsurface_final_0000") + row.ending);
    fs::remove(full);
    // Opening /dev/full succeeds and writing to it fails for lack of space. Compressed output is
    // buffered, so the failure may not show until the file is closed.
    fs::create_symlink("/dev/full", full);
    ASSERT_EQ(lbxInit(), 0);
    ASSERT_EQ(lbxAddDomain(&settings), 0);
    addWater();
    lbxWorld *world = lbxCurrentWorld();
    world->finishSetup();
    int result;
    std::string said;
    {
      FluidMessages messages(1);
      result = world->renderScene();
      said = messages.text();
    }
    EXPECT_EQ(result, row.result);
    EXPECT_NE(said.find("Unable to write output '" + full.string() + "'"), std::string::npos)
        << said;
    // symlink_status looks at the link itself rather than at the device it leads to, so a link
    // left behind would count as a file.
    EXPECT_FALSE(fs::exists(fs::symlink_status(full)));
    lbxDeleteCurrentWorld();
  }
  EXPECT_TRUE(fs::exists(file("0000"))) << "the surface is written without its velocities";
}

TEST_F(SurfaceFiles, MoreObjectsThanTheSolverHoldsWriteNothing)
{
  /* 254 obstacles beside the water: one more than the solver's object bits hold. The domain
   * fails to start, so no frame is baked with the objects' cells wrongly marked. */
  ASSERT_EQ(lbxInit(), 0);
  ASSERT_EQ(lbxAddDomain(&settings), 0);
  addWater();
  BoxTriangles wall(lbxVec3f(0.85f), lbxVec3f(0.95f));
  for (int i = 0; i < 254; i++) {
    ASSERT_NO_FATAL_FAILURE(addBox(8, wall));
  }
  std::string said;
  {
    FluidMessages messages(1);
    lbxSimulate();
    said = messages.text();
  }
  EXPECT_NE(said.find("More than 256 objects currently not supported..."), std::string::npos)
      << said;
  EXPECT_NE(said.find("initializeSolverGrids  failed"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SurfaceFiles, AnAbortKeepsTheFramesWrittenBeforeIt)
{
  /* the user's escape during the third frame: its files are never written */
  struct Abort {
    int framesDone = 0;
    static int callback(void *data, int status, int)
    {
      Abort *a = static_cast<Abort *>(data);
      if (status == 2) {
        a->framesDone++;
      }
      // Answers 2, the abort, at the first step after two frames were reported done; until then 0
      // lets the run go on.
      return status == 1 && a->framesDone >= 2 ? 2 : 0;
    }
  } abort;
  // With 4 frames an undisturbed run would write 0000 to 0004, so the missing 0002 is due to the
  // abort.
  settings.numFrames = 4;
  settings.progressCallback = Abort::callback;
  settings.callbackData = &abort;
  ASSERT_EQ(lbxInit(), 0);
  ASSERT_EQ(lbxAddDomain(&settings), 0);
  addWater();
  lbxSimulate();
  EXPECT_TRUE(fs::exists(file("0000")));
  EXPECT_TRUE(fs::exists(file("0001")));
  EXPECT_FALSE(fs::exists(file("0002")));
}
