/*
 * Implements the C-style calls through which a host sets up and runs a simulation. lbxInit creates
 * the single world, lbxAddDomain and lbxAddMesh fill it, and lbxSimulate finishes the set-up, runs
 * it and deletes it unless the run was stopped. The world pointer and the running flag are shared
 * by these calls, and the set-up calls refuse to work while a run is active. The library state
 * ties them together: lbxInit sets it to 1, which both add calls check for, and 3 after a run
 * marks it as stopped.
 */
#include "lbx_simulation_interface.h"

#include "fluid_messages.h"
#include "fluid_utilities.h"
#include "fluid_world.h"
#include "quorvix_dumper.h"
#include "geometry_scene.h"
#include "triangle_model.h"

#include "lbm_grid_sizing.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

/* The one world and whether lbxSimulate runs it. The set-up calls come from the host's main
 * thread and the run from its worker, so they meet under this lock. */
static std::mutex world_lock;
static lbxWorld *current_world = nullptr;
// Atomic because lbxAddDomain and lbxAddMesh test it before they take the lock.
static std::atomic<bool> simulation_running{false};
static int mesh_name_counter = 1;

// The lock covers only the read of the pointer. The world can be deleted afterwards by lbxInit,
// lbxDeleteCurrentWorld or the end of lbxSimulate, so callers should not keep the result.
lbxWorld *lbxCurrentWorld()
{
  std::lock_guard<std::mutex> guard(world_lock);
  return current_world;
}

void lbxDeleteCurrentWorld()
{
  std::lock_guard<std::mutex> guard(world_lock);
  // During a run the call does nothing, since lbxSimulate is still using the world without holding
  // the lock.
  if (!simulation_running) {
    delete current_world;
    current_world = nullptr;
  }
}

void lbxDefaultSettings(LbxSettings *s)
{
  if (!s) {
    return;
  }
  // Zeroes everything first, so any field not named below starts as 0 or null.
  std::memset(static_cast<void *>(s), 0, sizeof(*s));
  s->version = 3;
  s->domainId = 0;
  for (int i = 0; i < 3; i++) {
    s->bbStart[i] = 0.0f;
    s->bbSize[i] = 1.0f;
  }
  s->resolutionxyz = 64;
  s->previewresxyz = 24;
  s->realsize = 1.0f;
  s->viscosity = 1e-6;
  s->gravity[0] = s->gravity[1] = 0.0f;
  s->gravity[2] = -9.81f;
  s->animStart = 0.0f;
  s->frameTime = 0.01f;
  s->numFrames = 10;
  s->gstar = 0.005f;
  s->maxRefine = -1;
  s->generateParticles = 0.0f;
  s->generateTracers = 0;
  std::snprintf(s->surfdataPath, sizeof(s->surfdataPath), "%s", "./lbxdata_");
  s->domainBoundaryType = 1;
  s->domainPartSlipValue = 0.0f;
  s->vertexVelocities = 0;
  s->surfaceSmoothing = 1.0f;
  s->surfaceSubdivs = 1;
  for (int i = 0; i < 16; i++) {
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, which makes this the identity.
    s->surfaceMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
  s->farFieldSize = 0.0f;
  s->progressCallback = nullptr;
  s->callbackData = nullptr;
}

void lbxDefaultMesh(LbxMesh *m)
{
  if (!m) {
    return;
  }
  std::memset(static_cast<void *>(m), 0, sizeof(*m));
  m->boundaryType = 1;
  m->impactFactor = 1.0f;
  m->volumeInitType = 1;
  // Points to a string literal, so the host must not free or modify the default name.
  m->name = "[unnamed]";
}

int lbxInit()
{
  std::lock_guard<std::mutex> guard(world_lock);
  if (simulation_running) {
    return 1;
  }
  setLibraryState(1);
  setLibraryErrorString("[none]");
  lbxReadDebugEnv();
  LBX_MSG("performLbxSimulation", DM_NOTIFY, 2,
          "Vo'Vevu Simulation Init Start as Plugin, debugLevel:" << debugLevel << " ...\n"
                                                                 << "\n");
  /* a world kept by a stopped run is not used again */
  delete current_world;
  current_world = new lbxQuorvixDumper();
  return 0;
}

int lbxAddDomain(LbxSettings *settings)
{
  if (simulation_running) {
    return 1;
  }
  // Done before the lock is taken: lbxInit locks the same mutex, which is not recursive, so
  // calling it under the guard would deadlock.
  if (getLibraryState() == 0 && !current_world) {
    lbxInit();
  }
  std::lock_guard<std::mutex> guard(world_lock);
  if (getLibraryState() != 1) {
    LBX_FATAL("lbxAddDomain", "Unable to init simulation world");
  }
  if (!current_world || !settings) {
    return 0;
  }
  if (settings->resolutionxyz < 1) {
    /* a hand-made document can store 0 or a negative resolution; the cell size divides by it */
    LBX_FATAL("lbxAddDomain", "Invalid resolution " << settings->resolutionxyz
                                                    << ", at least 1 cell is needed");
    return 0;
  }
  current_world->addDomain(settings);
  return 0;
}

/* The kind bits of a host type, 0 for a refused one. */
static int kind_bits(int type, int boundaryType)
{
  // boundaryType matters only for type 8, where 2 gives FGI_BNDPART, 3 gives FGI_BNDFREE and
  // anything else FGI_BNDNO. Types are compared as whole numbers, not as bits, so a sum such as 12
  // is refused.
  switch (type) {
    case 4: return FGI_FLUID;
    case 8: return boundaryType == 2 ? FGI_BNDPART : (boundaryType == 3 ? FGI_BNDFREE : FGI_BNDNO);
    case 16: return FGI_MBNDINFLOW;
    case 32: return FGI_MBNDOUTFLOW;
    case 128: return FGI_CONTROL;
    default: return 0;
  }
}

int lbxAddMesh(LbxMesh *mesh)
{
  if (simulation_running) {
    return 1;
  }
  std::lock_guard<std::mutex> guard(world_lock);
  if (getLibraryState() != 1) {
    LBX_FATAL("lbxAddMesh",
              "World and domain not initialized, call lbxInit and lbxAddDomain before...");
  }
  if (!current_world || !mesh) {
    return 1;
  }
  const int kind = kind_bits(mesh->type, mesh->boundaryType);
  // Tested before the object is created, so a refused mesh leaves both scenes and the name counter
  // untouched.
  if (kind == 0) {
    return 1;
  }
  lbxGeometryObjModel *obj = new lbxGeometryObjModel();
  if (!obj) {
    LBX_FATAL("lbxAddMesh", "Unable to create the mesh object");
    return 1;
  }
  lbxSimGlobals *glob = current_world->getGlobals();
  glob->mpSimulationScene->addGeoClass(obj);
  glob->mpOwningScene->addGeoClass(obj);
  obj->initModel(mesh->numVertices, mesh->vertices, mesh->numTriangles, mesh->triangles,
                 mesh->vertexFrameCount, mesh->vertexFrames);
  char name[100];
  if (mesh->name) {
    /* a host text without its terminator is read no further than the buffer */
    std::snprintf(name, sizeof(name), "%.*s", int(strnlen(mesh->name, sizeof(name) - 1)),
                  mesh->name);
  }
  else {
    std::snprintf(name, sizeof(name), "mesh%04d", mesh_name_counter);
  }
  // Counts named meshes too, so an unnamed one added second is called "mesh0002". lbxInit does not
  // reset the counter.
  mesh_name_counter++;
  obj->setName(name);
  // Stored one higher than the host's id: owner 0 becomes 1.
  obj->mGeoInitId = mesh->ownerDomainId + 1;
  obj->mGeoInitIntersect = 1;
  obj->mGeoInitType = kind;
  // A control object has its boundaryType number carried in the slip field, 2 becoming 2.0; other
  // kinds store their real slip value.
  obj->mGeoPartSlipValue = kind == FGI_CONTROL ? float(mesh->boundaryType) : mesh->partSlipValue;
  obj->setImpactFactor(mesh->impactFactor);
  obj->mCpsTimeStart = mesh->cpsTimeStart;
  obj->mCpsTimeEnd = mesh->cpsTimeEnd;
  obj->mCpsQuality = mesh->cpsQuality;
  // The correction is written back into the host's own mesh record: 0 or 4 reads as 1 after the
  // call.
  if (mesh->volumeInitType < 1 || mesh->volumeInitType > 3) {
    mesh->volumeInitType = 1;
  }
  obj->mVolumeInit = mesh->volumeInitType;
  // Key count and key array alternate, channel by channel; the order has to follow the parameters
  // of initChannels.
  obj->initChannels(mesh->translationKeyCount, mesh->translationKeys, mesh->rotationKeyCount,
                    mesh->rotationKeys, mesh->scaleKeyCount, mesh->scaleKeys,
                    mesh->activeKeyCount, mesh->activeKeys, mesh->initialVelocityKeyCount,
                    mesh->initialVelocityKeys, mesh->attractforceStrengthKeyCount,
                    mesh->attractforceStrengthKeys, mesh->attractforceRadiusKeyCount,
                    mesh->attractforceRadiusKeys, mesh->velocityforceStrengthKeyCount,
                    mesh->velocityforceStrengthKeys, mesh->velocityforceRadiusKeyCount,
                    mesh->velocityforceRadiusKeys);
  obj->mLocalCoordInivel = mesh->localInitialVelocity;
  LBX_MSG("lbxAddMesh", DM_MSG, 9,
          "Added lbx mesh: " << obj->getName() << " type=" << kind << " " << obj->getIsAnimated()
                             << "\n");
  return 0;
}

int lbxSimulate()
{
  lbxWorld *world;
  {
    std::lock_guard<std::mutex> guard(world_lock);
    // The test and the setting of the flag share one lock, so two callers cannot both start a run.
    // The lock is then released for the long run, and the flag alone keeps the world from being
    // replaced or deleted.
    if (!current_world || simulation_running) {
      return 1;
    }
    world = current_world;
    simulation_running = true;
  }
  world->finishSetup();
  const unsigned int start = currentTimeMs();
  world->renderAnimation();
  // Unsigned subtraction stays right even if the millisecond counter wraps once during the run.
  const unsigned int elapsed = currentTimeMs() - start;
  std::lock_guard<std::mutex> guard(world_lock);
  simulation_running = false;
  // A stopped run keeps its world, so lbxCurrentWorld still returns it until lbxInit or
  // lbxDeleteCurrentWorld removes it. The return value is 0 here as well as after a full run.
  if (getLibraryState() == 3) {
    LBX_MSG("lbxSimulate", DM_NOTIFY, 2,
            "Vo'Vevu simulation stopped, time so far: " << formatDuration(elapsed) << "."
                                                        << "\n");
    return 0;
  }
  delete current_world;
  current_world = nullptr;
  LBX_MSG("lbxSimulate", DM_NOTIFY, 2,
          "Vo'Vevu simulation done, time: " << formatDuration(elapsed) << ".\n"
                                            << "\n");
  return 0;
}

// r_text may be null; otherwise it needs room for 32 characters, and longer text is cut. It is
// emptied first, so a resolution below 1 returns 0 with an empty text.
double lbxMemoryEstimate(int resolution, float sizeX, float sizeY, float sizeZ, int maxRefine,
                         char *r_text)
{
  if (r_text) {
    r_text[0] = '\0';
  }
  if (resolution < 1) {
    return 0.0;
  }
  int sx = resolution, sy = resolution, sz = resolution;
  lbxVec3f end(sizeX, sizeY, sizeZ);
  initGridSizes(sx, sy, sz, lbxVec3f(0.0f), end, maxRefine, 0);
  std::string text;
  const double bytes = calculateMemreqEstimate(sx, sy, sz, maxRefine, 0.0f, nullptr, nullptr,
                                               &text);
  if (r_text) {
    std::snprintf(r_text, 32, "%s", text.c_str());
  }
  return bytes;
}

void lbxChangeDebugLevel(int level)
{
  // Clamps to 0 through 10: -3 becomes 0 and 15 becomes 10.
  debugLevel = level < 0 ? 0 : (level > 10 ? 10 : level);
}

void lbxExternalMessage(const char *text)
{
  // Called ahead of the test so that the level compared is the one in force after it. Below level
  // 5, or with a null text, nothing is printed.
  lbxReadDebugEnv();
  if (debugLevel >= 5 && text) {
    messageOutputFunc("[External]", DM_MSG, text, 0);
  }
}
