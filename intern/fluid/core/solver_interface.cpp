/*
 * Holds the part of the solver that does not depend on the grid scheme: default boundaries, the
 * domain transform, and the attributes shared by solvers. The constructor sets defaults and reads
 * debug switches from the environment, and parseAttrList then overrides the members from the
 * attribute list, mostly passing each current value as the default. The derived solver calls
 * parseAttrList at the start of its own parsing and uses the results, such as the grid size and
 * far-field size, afterwards.
 */
#include "lbm_solver_interface.h"

#include "lattice.h"
#include "scene/attribute_list.h"
#include "scene/fluid_messages.h"
#include "scene/number_text.h"
#include "scene/parametrizer.h"

#include "MEM_guardedalloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Empty text gives cCFEmpty and not def. The fallback def is returned only for text that is not
// recognised, after an error message.
unsigned int readBoundaryFlagInt(const std::string &text, unsigned int def)
{
  if (text.empty()) {
    return cCFEmpty;
  }
  // Both wall names give the same plain cCFBnd, so the result no longer tells which one was
  // written.
  if (text == "bnd_no" || text == "bnd_free") {
    return cCFBnd;
  }
  if (text == "fluid") {
    return cCFFluid;
  }
  LBX_MSG("LbmSolverInterface::readBoundaryFlagInt", DM_ERROR, 1,
          "Invalid value '" << text << "' ");
  return def;
}

static void set_identity(float *m)
{
  for (int i = 0; i < 16; i++) {
    // In a 4x4 matrix stored as 16 values the diagonal sits at 0, 5, 10 and 15, the multiples of
    // 5.
    m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
}

LbmSolverInterface::LbmSolverInterface()
    : mBoundaryEast(cCFBnd), mBoundaryWest(cCFBnd), mBoundaryNorth(cCFBnd),
      mBoundarySouth(cCFBnd), mBoundaryTop(cCFBnd), mBoundaryBottom(cCFBnd)
{
  // A failed allocation does not stop the construction. The pointer then stays null, and every use
  // of it in the methods below is guarded by a test.
  mpSimTrafo = MEM_calloc_array<float>(16, "LbmSolverInterface trafo");
  if (mpSimTrafo) {
    set_identity(mpSimTrafo);
  }
  mQuiet = debugLevel <= 1 ? 1 : 0;
  // Only the presence of the variable counts, so setting it to 0 also switches the dump on.
  if (std::getenv("LBX_RAWDEBUGDUMP")) {
    mDumpRawText = 1;
    LBX_MSG("LbmSolverInterface", DM_MSG, 2, "Using env var LBX_RAWDEBUGDUMP, mDumpRawText on");
  }
  if (std::getenv("LBX_BINDEBUGDUMP")) {
    mDumpBinary = 1;
  }
}

LbmSolverInterface::~LbmSolverInterface()
{
  if (mpSimTrafo) {
    MEM_free_block(mpSimTrafo);
  }
  freeGeoTree();
}

void LbmSolverInterface::setDomainTransform(const float matrix[16])
{
  if (!mpSimTrafo) {
    return;
  }
  // A matrix of zeros would collapse the domain to a point, so it is taken to mean that no
  // transform was given and becomes the identity.
  bool all_zero = true;
  for (int i = 0; i < 16; i++) {
    all_zero = all_zero && matrix[i] == 0.0f;
  }
  if (all_zero) {
    set_identity(mpSimTrafo);
  }
  else {
    std::memcpy(mpSimTrafo, matrix, sizeof(float) * 16);
  }
}

static std::string std_text(const lbxString &s)
{
  return std::string(s.begin(), s.end());
}

// Needs mpSifAttrs to be set; without it a fatal message is raised and the members keep their
// values.
void LbmSolverInterface::parseAttrList()
{
  if (!mpSifAttrs) {
    LBX_FATAL("LbmSolverInterface::parseAttrList", "mpSifAttrs pointer not initialized!");
    return;
  }
  const lbxAttrList &a = *mpSifAttrs;
  const char *cls = "LbmSolverInterface";
  // The current side is passed as the fallback, so an unknown word leaves that boundary as it was.
  mBoundaryEast = readBoundaryFlagInt(a.readString("boundary_east", "", cls, "mBoundaryEast", false), mBoundaryEast);
  mBoundaryWest = readBoundaryFlagInt(a.readString("boundary_west", "", cls, "mBoundaryWest", false), mBoundaryWest);
  mBoundaryNorth = readBoundaryFlagInt(a.readString("boundary_north", "", cls, "mBoundaryNorth", false), mBoundaryNorth);
  mBoundarySouth = readBoundaryFlagInt(a.readString("boundary_south", "", cls, "mBoundarySouth", false), mBoundarySouth);
  mBoundaryTop = readBoundaryFlagInt(a.readString("boundary_top", "", cls, "mBoundaryTop", false), mBoundaryTop);
  mBoundaryBottom = readBoundaryFlagInt(a.readString("boundary_bottom", "", cls, "mBoundaryBottom", false), mBoundaryBottom);

  if (mpSimTrafo) {
    lbxMatrix4 trafo;
    // Copied into a matrix object for reading and back afterwards, with the present transform as
    // the default. This relies on trafo.m being 16 floats, the size of the allocated block.
    std::memcpy(trafo.m, mpSimTrafo, sizeof(trafo.m));
    a.readMatrix("domain_trafo", trafo, "lbxQuorvixDumper", "mpSimTrafo", false, trafo);
    std::memcpy(mpSimTrafo, trafo.m, sizeof(trafo.m));
  }

  const lbxVec3d sizeVec = a.readVector("size", lbxVec3d(mSizeX, mSizeY, mSizeZ), cls, "sizeVec", false);
  // The conversion drops the fraction, so a size of 63.9 becomes 63.
  mSizeX = int(sizeVec.x);
  mSizeY = int(sizeVec.y);
  mSizeZ = int(sizeVec.z);
  if (mpParametrizer) {
    mpParametrizer->setSize(mSizeX, mSizeY, mSizeZ);
  }

  mInitDensityGradient = a.readInt("initdensitygradient", mInitDensityGradient, cls, "mInitDensityGradient", false);
  mIsoValue = float(a.readFloat("isovalue", mIsoValue, "LbmOptSolver", "mIsoValue", false));
  mDebugVelScale = float(a.readFloat("debugvelscale", mDebugVelScale, cls, "mDebugVelScale", false));
  const std::string node_info = a.readString("nodeinfo", std_text(mNodeInfoString), "SimulationLbm", "mNodeInfoString", false);
  mNodeInfoString = lbxString(node_info.begin(), node_info.end());

  mDumpVelocities = a.readInt("dump_velocities", mDumpVelocities, "SimulationLbm", "mDumpVelocities", false);
  // The environment wins over the attribute, but only with 0 or 1. Text that is no number is
  // reported, and other numbers are ignored without a message.
  if (const char *env = std::getenv("LBX_DUMPVELOCITIES")) {
    int value = -1;
    if (!lbxTextToInt(env, &value)) {
      std::fprintf(stderr, "LBX_DUMPVELOCITIES \"%s\": not a whole number, ignored\n", env);
    }
    else if (value == 0 || value == 1) {
      mDumpVelocities = value;
      LBX_MSG("LbmSolverInterface::parseAttrList", DM_NOTIFY, 8,
              "Using envvar LBX_DUMPVELOCITIES to set mDumpVelocities to " << value << ","
                                                                         << mDumpVelocities);
    }
  }

  mFarFieldSize = float(a.readFloat("farfieldsize", mFarFieldSize, cls, "mFarFieldSize", false));
  const float sizeScale = float(a.readFloat("test_scale", 0.0, "LbmTestdata", "mSizeScale", false));
  // The test scale steps in only when no positive far-field size was given. This must happen here,
  // because the derived solver sets mUseFarField from the size right after this method returns.
  if (mFarFieldSize <= 0.0f && sizeScale > 0.0f) {
    mFarFieldSize = sizeScale;
    LBX_MSG("LbmTestdata", DM_ERROR, 1, "Warning - using mSizeScale...");
  }
  mPartDropMassSub = float(a.readFloat("part_dropmass", mPartDropMassSub, cls, "mPartDropMassSub", false));
  mCppfStage = a.readInt("cppfstage", mCppfStage, cls, "mCppfStage", false);
  mPartGenProb = float(a.readFloat("partgenprob", mPartGenProb, "LbmFsgrSolver", "mPartGenProb", false));
  mPartUsePhysModel = a.readInt("partusephysmodel", mPartUsePhysModel, "LbmFsgrSolver", "mPartUsePhysModel", false);
  mIsoSubdivs = a.readInt("isosubdivs", mIsoSubdivs, "LbmFsgrSolver", "mIsoSubdivs", false);
}
