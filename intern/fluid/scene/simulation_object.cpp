/*
 * Wraps one fluid solver for the scene: builds it from attributes and host settings, steps it, and
 * passes progress to the host. copySettings has to come before initializeLbmSimulation, which
 * reads the stored record once while it creates the solver and the particle tracer and links both
 * to the shared parametrizer. After that, step advances the solver and the clock, and
 * prepareOutput and notifyOfFrameDump publish a frame. Failures, solver errors and a host abort
 * all end up in mPanic, which stops prepareOutput from touching the solver.
 */
#include "simulation_object.h"

#include "fluid_messages.h"
#include "fluid_utilities.h"
#include "iso_surface.h"
#include "parametrizer.h"
#include "particle_tracer.h"
#include "sim_globals.h"

#include "lbm_cell_identifier.h"
#include "lbm_fsgr_solver.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstring>

// The parametrizer exists from construction on, so time queries and attribute parsing have a
// target before any solver is made.
SimulationObject::SimulationObject() : mpParam(new Parametrizer()) {}

SimulationObject::~SimulationObject()
{
  // The record came from MEM_alloc_block, so it goes back through MEM_free_block and not through
  // delete.
  if (mpSettings) {
    MEM_free_block(mpSettings);
  }
  // The solver goes first because it holds plain pointers to the parametrizer and the tracer
  // deleted after it.
  delete mpLbm;
  delete mpParam;
  delete mpParts;
  LBX_MSG("SimulationObject", DM_MSG, 10, "Vo'Vevu Done!\n" << "\n");
}

void SimulationObject::copySettings(const LbxSettings &settings)
{
  // A later call reuses the block, so at most one record is held and the newest settings replace
  // the old ones.
  if (!mpSettings) {
    mpSettings = static_cast<LbxSettings *>(MEM_alloc_block(sizeof(LbxSettings), "LbxSettings"));
  }
  // When the allocation fails, mpSettings stays null and mGeoInitId keeps its value; the other
  // methods then behave as if no settings were given.
  if (!mpSettings) {
    return;
  }
  // The copy is shallow: callbackData is handed back to the callback later exactly as the caller
  // gave it.
  std::memcpy(static_cast<void *>(mpSettings), &settings, sizeof(LbxSettings));
  /* a hand-filled record need not end its path */
  mpSettings->surfdataPath[sizeof(mpSettings->surfdataPath) - 1] = '\0';
  // Domain 0 gets id 1 and domain 4 gets id 5. The value is the default for the "geoinitid"
  // attribute, so it must be set before initialization.
  mGeoInitId = settings.domainId + 1;
  LBX_MSG("SimulationObject", DM_MSG, 8,
          "mGeoInitId=" << mGeoInitId << ", domainId=" << settings.domainId << "\n");
}

double SimulationObject::getTimestep() const
{
  return mpParam ? mpParam->getTimestep() : 0.0;
}

double SimulationObject::getStartTime() const
{
  return mpParam ? mpParam->getAniStart() : 0.0;
}

int SimulationObject::initializeLbmSimulation(lbxSimGlobals *globals)
{
  // An existing solver makes a repeated call a no-op, so nothing is allocated or registered twice.
  if (mpLbm) {
    return 0;
  }
  mpGlob = globals;
  // An invisible domain succeeds without a solver, which is why the other methods test mpLbm
  // before using it.
  if (!mVisible) {
    return 0;
  }
  mGeoInitId = mAttrs.readInt("geoinitid", mGeoInitId, "LbmSolverInterface", "mGeoInitId", false);
  (void)mAttrs.readString("solver", "", "SimulationObject", "mSolverType", false);
  mpLbm = createLbmSolver();
  if (!mpLbm) {
    LBX_FATAL("SimulationObject::initializeLbmSimulation", "Unable to init LBM solver! ");
    return 2;
  }
  LBX_MSG("SimulationObject::initialized", DM_MSG, 2,
          "IdStr:" << mpLbm->getSolverId() << " LBM solver! "
                   << "\n");
  mpParts = new ParticleTracer();

  // The parametrizer and the solver parse from mAttrs, so each is given the list before its parse
  // call. Both must be done before the settings block below, whose values are meant to win over
  // the attributes.
  mpLbm->mpParametrizer = mpParam;
  mpParam->setAttrList(&mAttrs);
  mpParam->parseAttrList();
  mpLbm->mpSifAttrs = &mAttrs;
  mpLbm->parseStdAttrList();
  if (mpParts) {
    mpParts->readAttributes(&mAttrs);
    mpParts->setName(mName + "_part");
    mpParts->initialize(globals);
  }
  (void)mAttrs.readString("material_surf", "default", "SimulationObject", "matMc", false);
  mShowSurface = mAttrs.readInt("showsurface", mShowSurface, "SimulationObject", "mShowSurface",
                                false);
  mShowParticles = mAttrs.readInt("showparticles", mShowParticles, "SimulationObject",
                                  "mShowParticles", false);
  checkBoundingBox(mGeoStart, mGeoEnd, "SimulationObject::initializeSimulation");

  mpLbm->mGeoInitId = mGeoInitId;
  mpLbm->setGeoStart(mGeoStart);
  mpLbm->setGeoEnd(mGeoEnd);
  mpLbm->mpGlobals = globals;
  mpLbm->setName(mName + "_lbm");
  mpLbm->mpParticleTracer = mpParts;

  // Without a settings record the solver keeps what its own defaults and the attributes gave it.
  if (mpSettings) {
    const LbxSettings &s = *mpSettings;
    mOutputName = s.surfdataPath;
    mpLbm->setDomainTransform(s.surfaceMatrix);
    mpLbm->mSmoothSurface = s.surfaceSmoothing;
    mpLbm->mSmoothNormals = s.surfaceSmoothing;
    mpLbm->mIsoSubdivs = s.surfaceSubdivs;
    // One resolution serves all three axes: a setting of 64 requests 64 cells along x, y and z.
    mpLbm->mSizeX = mpLbm->mSizeY = mpLbm->mSizeZ = s.resolutionxyz;
    mpLbm->mOutputSurfacePreview = s.previewresxyz;
    mpLbm->mRefinementRequested = s.maxRefine;
    /* the attributes were read before the settings came: the limit is taken from them here */
    static_cast<LbmFsgrSolver *>(mpLbm)->mMaxRefine = std::clamp(int(s.maxRefine), 0, MAX_LEV - 1);
    /* the counts come from documents: beyond the settings' ranges they are not allocated */
    mpLbm->mPartGenProb = s.generateParticles > 0.0f ? std::min(s.generateParticles, 10.0f) : 0.0f;
    // A negative tracer count becomes 0 and 50000 becomes 10000.
    if (mpParts) {
      mpParts->mNumInitialParts = std::clamp(s.generateTracers, 0, 10000);
    }
    // Type 2 selects "part" and 3 selects "free"; every other value, unknown ones included, falls
    // back to "no".
    const char *bound = s.domainBoundaryType == 2 ? "part"
                        : s.domainBoundaryType == 3 ? "free"
                                                    : "no";
    mpLbm->setDomainBound(bound);
    mpLbm->mDomainPartSlipValue = s.domainPartSlipValue;
    mpLbm->mDumpVelocities = s.vertexVelocities;
    mpLbm->mFarFieldSize = s.farFieldSize;
    LBX_MSG("SimulationObject::initialize", DM_MSG, 9,
            "Added domain bound: " << bound << " ps=" << s.domainPartSlipValue << " vv"
                                   << s.vertexVelocities << "," << mpLbm->mDumpVelocities << "\n");
    LBX_MSG("SimulationObject::initialize", DM_MSG, 10,
            "Set LbxSettings values " << mpLbm->mPartGenProb << "\n");
  }

  const char *from = "SimulationObject::initialize";
  // The set-up runs in three stages, memory, grids and final set-up, each building on the one
  // before. A failing stage sets mPanic and returns its own code, so the caller can tell 10, 12
  // and 14 apart.
  if (!mpLbm->initializeSolverMemory()) {
    LBX_MSG(from, DM_ERROR, 1, "initializeSolverMemory failed" << "\n");
    mPanic = 1;
    return 10;
  }
  // Progress is reported after each stage. The return value is always 0, so the host's answer
  // takes effect through mPanic and the library state.
  notifySolverOfDump(1, 0);
  /* More objects than the cells' object bits hold: the solver refused them (fatal) and gave
   * them no slip factors, and a start state with their cells wrongly marked would be baked and
   * written as if it were sound. */
  auto objects_refused = [this] {
    const LbmFsgrSolver *fsgr = static_cast<LbmFsgrSolver *>(mpLbm);
    // The expected size is one slip factor per object plus one: three objects need four entries.
    // Without an object list nothing counts as refused.
    return fsgr->mpGeoObjects && fsgr->mObjectPartslips.size() != fsgr->mpGeoObjects->size() + 1;
  };
  // The short circuit matters: the object check looks at the slip factors only after the grids
  // were set up successfully.
  if (!mpLbm->initializeSolverGrids() || objects_refused()) {
    LBX_MSG(from, DM_ERROR, 1, "initializeSolverGrids  failed" << "\n");
    mPanic = 1;
    return 12;
  }
  notifySolverOfDump(1, 0);
  if (!mpLbm->initializeSolverPostin()) {
    LBX_MSG(from, DM_ERROR, 1, "initializeSolverPostin failed" << "\n");
    mPanic = 1;
    return 14;
  }
  notifySolverOfDump(1, 0);
  reportCellStatistics();

  if (mpParts) {
    // The tracer gets the same box twice, in cells and in world units, read back from the solver
    // so that both describe the grid in use.
    mpParts->setLatticeStart(lbxVec3f(0.0f));
    mpParts->setLatticeEnd(lbxVec3f(float(mpLbm->mSizeX), float(mpLbm->mSizeY),
                                    float(mpLbm->mSizeZ)));
    mpParts->setWorldStart(mpLbm->getGeoStart());
    mpParts->setWorldEnd(mpLbm->getGeoEnd());
    mpParts->mCastShadows = 0;
    mpParts->mReceiveShadows = 0;
    mpParts->searchMaterial(globals ? globals->mpMaterials : nullptr);
  }
  if (IsoSurface *surface = mpLbm->mpIso) {
    surface->setName("final");
    surface->mCastShadows = 1;
    surface->mReceiveShadows = 0;
    surface->searchMaterial(globals ? globals->mpMaterials : nullptr);
    // With "showsurface" at 0 the surface is still named and given its material, but it is not
    // listed among the scene's objects.
    if (mShowSurface) {
      mObjects.push_back(surface);
    }
  }
  mShowParticles = 1;
  if (mpParts) {
    // Particles are dumped only if some can exist, by generation or as initial tracers; the tracer
    // itself is listed either way.
    if (mpLbm->mPartGenProb > 0.0f || mpParts->mNumInitialParts > 0) {
      mpParts->mDumpParts = 1;
    }
    mObjects.push_back(mpParts);
  }
  for (lbxGeometryObject *debugObject : mpLbm->getDebugObjects()) {
    debugObject->mCastShadows = 0;
    debugObject->mReceiveShadows = 0;
    debugObject->searchMaterial(globals ? globals->mpMaterials : nullptr);
    mObjects.push_back(debugObject);
    LBX_MSG("SimulationObject::init", DM_NOTIFY, 10,
            "Added debug obj " << debugObject->getName() << "\n");
  }
  return 0;
}

void SimulationObject::reportCellStatistics()
{
  CellIdentifierInterface *cell = mpLbm->getFirstCell();
  if (!cell) {
    return;
  }
  int cells = 0, differing = 0;
  int bitCount[32] = {};
  for (; mpLbm->hasMoreCells(cell); mpLbm->advanceCell(cell)) {
    // Flags are compared between the two sets, 0 and 1; cells that disagree after set-up are
    // reported below.
    const lbxCellFlag flag = mpLbm->getCellFlag(cell, 0);
    cells++;
    if (flag != mpLbm->getCellFlag(cell, 1)) {
      differing++;
    }
    for (int bit = 0; bit < 32; bit++) {
      // A cell counts once for each bit it carries: flag 0x82 raises the counters of bits 1 and 7,
      // so the counters can add up to more than the number of cells.
      if (flag & (lbxCellFlag(1) << bit)) {
        bitCount[bit]++;
      }
    }
  }
  // The iterator belongs to this method and must be released here; the early return above has none
  // to release.
  mpLbm->deleteCellIterator(&cell);

  LBX_MSG("D", DM_MSG, 5, "SimulationObject::initializeLbmSimulation celltype stats: " << "\n");
  LBX_MSG("D", DM_MSG, 5, "no. of cells = " << cells << ", " << "\n");
  for (int bit = 0; bit < 32; bit++) {
    if (bitCount[bit]) {
      LBX_MSG("D", DM_MSG, 5,
              "\t" << bitCount[bit] << " x " << cellFlagsToText(CellFlagType(1) << bit) << ", "
                   << "\n");
    }
  }
  if (differing) {
    LBX_MSG("SimulationObject::initializeLbmSimulation", DM_MSG, 5,
            "celltype Warning: Diffinits=" << differing << "!" << "\n");
  }
  if (debugLevel >= 5) {
    /* the shares of empty or obstacle, fluid and interface count bits 1 and 2, 7 and 8 */
    const int total = bitCount[1] + bitCount[2] + bitCount[7] + bitCount[8];
    // A total of 0 yields 0.0 instead of a division by zero. Counts of 60, 20, 15 and 5 give
    // shares of 0.8, 0.15 and 0.05.
    const auto share = [total](int count) { return total ? double(count) / total : 0.0; };
    std::ostringstream out;
    out.precision(2);
    out << std::setw(4) << "\tFractions: [empty/bnd - fluid - interface - ext. if]  =  ["
        << share(bitCount[1] + bitCount[2]) << " - " << share(bitCount[7]) << " - "
        << share(bitCount[8]) << "] " << "\n";
    messageOutputFunc("D", DM_MSG, out.str(), 0);
  }
}

void SimulationObject::step()
{
  // A frame without duration freezes both the solver and the clock; the host is still notified
  // below.
  if (mpParam->frameDurationAt(mpParam->getCurrentFrame()) > 0.0) {
    if (mpLbm) {
      mpLbm->step();
    }
    // The clock also advances without a solver. The step size is read after the solver ran, from
    // the parametrizer they share.
    mCurrentTime += mpParam->getTimestep();
  }
  // The solver only records its fatal error; copying it to mPanic makes it visible through
  // getPanic.
  if (mpLbm && mpLbm->mFatalError) {
    mPanic = 1;
  }
  notifySolverOfDump(1, 0);
}

void SimulationObject::prepareOutput()
{
  if (!mPanic && mpLbm) {
    mpLbm->prepareVisualization();
  }
}

void SimulationObject::notifyOfFrameDump(int dumptype, int frame, char *frameText,
                                         const std::string &outputPrefix)
{
  // The solver handles the dump first, so the host hears of the frame, with status 2, only
  // afterwards.
  if (mpLbm) {
    mpLbm->notifySolverOfDump(dumptype, frame, frameText, outputPrefix);
  }
  notifySolverOfDump(2, frame);
}

int SimulationObject::notifySolverOfDump(int status, int frame)
{
  // Without settings or a callback there is nobody to ask, and the run goes on.
  if (!mpSettings || !mpSettings->progressCallback) {
    return 0;
  }
  const char *from = "SimulationObject::notifySolverOfDump";
  const int answer = mpSettings->progressCallback(mpSettings->callbackData, status, frame);
  switch (answer) {
    case 0:
      break;
    case 1:
      LBX_MSG(from, DM_NOTIFY, 1, "Got stop signal from caller" << "\n");
      // A stop changes the library state but not mPanic, so the current state can still be
      // prepared for output, unlike after an abort.
      setLibraryState(3);
      break;
    case 2:
      /* an abort keeps its own state, not the -1 of other fatal messages */
      setLibraryState(-3);
      messageOutputFunc(from, DM_FATAL, "Got abort signal from caller, aborting...", 0);
      mPanic = 1;
      break;
    default:
      LBX_MSG(from, DM_ERROR, 1, "Invalid callback return value: " << answer << ", ignoring... "
                                                                   << "\n");
      break;
  }
  return 0;
}
