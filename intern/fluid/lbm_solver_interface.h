/* The abstract fluid solver as the fluid solver scene drives it: the domain, the links to the
 * scene's services, the output settings and the operations of initialisation, stepping, output
 * and cell inspection. One instance belongs to one simulation object and is used by one thread. */
#pragma once

#include "MEM_Allocator.h"
#include "scene/geometry_object.h"
#include "scene/vector3.h"

#include <string>
#include <vector>

class lbxAttrList;
class Parametrizer;
class ParticleTracer;
class IsoSurface;
class lbxSimGlobals;
class lbxTree;

using lbxString = std::basic_string<char, std::char_traits<char>, MEM_Allocator<char>>;

/* Cell flag of a domain side from an attribute text: "" empty, "bnd_no"/"bnd_free" obstacle,
 * "fluid" fluid; anything else is reported and gives def. */
unsigned int readBoundaryFlagInt(const std::string &text, unsigned int def);

class CellIdentifierInterface;
using lbxCellFlag = unsigned int;

class LbmSolverInterface {
 public:
  LbmSolverInterface();
  virtual ~LbmSolverInterface();
  LbmSolverInterface(const LbmSolverInterface &) = delete;
  LbmSolverInterface &operator=(const LbmSolverInterface &) = delete;

  virtual std::string getSolverId() const = 0;
  virtual bool initializeSolverMemory() = 0;
  virtual bool initializeSolverGrids() = 0;
  virtual bool initializeSolverPostin() = 0;
  virtual void notifySolverOfDump(int dumptype, int frameNr, char *frameNrStr,
                                  const std::string &outfilename) = 0;
  virtual void parseStdAttrList() = 0;
  virtual void step() = 0;
  virtual void prepareVisualization() {}
  /* 1 when the tracer held particles before, else 0. */
  virtual int initParticles() = 0;
  virtual void advanceParticles() = 0;
  virtual lbxGeometryObjectList getDebugObjects() { return lbxGeometryObjectList(); }

  /* Cell identifiers: created by the solver, owned by the caller, given back through
   * deleteCellIterator. Sets are 0 or 1. */
  virtual CellIdentifierInterface *getFirstCell() = 0;
  virtual void advanceCell(CellIdentifierInterface *cell) = 0;
  virtual int hasMoreCells(CellIdentifierInterface *cell) = 0;
  virtual void deleteCellIterator(CellIdentifierInterface **cell) = 0;
  /* Null outside the domain and where no level holds a used cell. */
  virtual CellIdentifierInterface *getCellAt(const lbxVec3f &pos) = 0;
  virtual int getCellSet(CellIdentifierInterface *cell) = 0;
  virtual lbxVec3f getCellOrigin(CellIdentifierInterface *cell) = 0;
  virtual lbxVec3f getCellSize(CellIdentifierInterface *cell) = 0;
  virtual int getCellLevel(CellIdentifierInterface *cell) = 0;
  virtual float getCellDensity(CellIdentifierInterface *cell, int set) = 0;
  virtual lbxVec3f getCellVelocity(CellIdentifierInterface *cell, int set) = 0;
  virtual float getEquilibrium(int l) = 0;
  virtual float getCellDf(CellIdentifierInterface *cell, int set, int l) = 0;
  virtual float getCellMass(CellIdentifierInterface *cell, int set) = 0;
  virtual float getCellFill(CellIdentifierInterface *cell, int set) = 0;
  virtual lbxCellFlag getCellFlag(CellIdentifierInterface *cell, int set) = 0;
  virtual lbxVec3f getVelocityAt(const lbxVec3f &pos) = 0;
  /* A negative set prints the current one (and the other with 's' in mNodeInfoString). */
  virtual void debugPrintNodeInfo(CellIdentifierInterface *cell, int set = -1) = 0;

  std::string getNodeInfoString() const
  {
    return std::string(mNodeInfoString.begin(), mNodeInfoString.end());
  }
  std::string getName() const { return std::string(mName.begin(), mName.end()); }

  /* Sixteen zeros store the identity. */
  void setDomainTransform(const float matrix[16]);
  void setGeoStart(const lbxVec3f &v) { mGeoStart = v; }
  lbxVec3f getGeoStart() const { return mGeoStart; }
  void setGeoEnd(const lbxVec3f &v) { mGeoEnd = v; }
  lbxVec3f getGeoEnd() const { return mGeoEnd; }
  void setName(const std::string &name) { mName = lbxString(name.begin(), name.end()); }
  void setDomainBound(const std::string &bound)
  {
    mDomainBound = lbxString(bound.begin(), bound.end());
  }
  /* The triangle tree over the scene of mpGlobals; without globals a fatal message. */
  void initGeoTree();
  void freeGeoTree();
  /* Whether point lies inside a geometry object, by casting a ray (direction 1 +y, 2 +z, -1 -y,
   * -2 -z, else +x) among the triangles whose flags meet mask. r_id gets the object's index and
   * r_distance the distance of its surface along the ray (-1 and -1 outside without a hit). */
  bool isPointInsideGeometry(const lbxVec3f &point, int mask, int &r_id, float &r_distance,
                             int direction);
  /* The fastest fluid or inflow object between time and time + dt, world units per second;
   * zero without globals. */
  lbxVec3f getGeoMaxMovementVelocity(double time, double dt);

  /* The interface's attributes; without an attribute list a fatal message and nothing read. */
  void parseAttrList();

  /* Fields are set directly by the owning simulation object (see its calling order). */
  int mFatalError = 0;
  int mSizeX = 10, mSizeY = 10, mSizeZ = 10;
  int mAllCellsFluid = 0;
  int mStepCount = 0;
  float mMassCorrection = 0.0f;
  float mOmega = 1.0f;
  lbxVec3f mGravity;
  unsigned int mBoundaryEast, mBoundaryWest, mBoundaryNorth, mBoundarySouth, mBoundaryTop,
      mBoundaryBottom;
  int mInitialised = 0;
  int mInitDensityGradient = 0;
  lbxAttrList *mpSifAttrs = nullptr;
  Parametrizer *mpParametrizer = nullptr;
  ParticleTracer *mpParticleTracer = nullptr;
  int mNumFilledCells = 0, mNumEmptiedCells = 0, mNumUsedCells = 0;
  float mMLSUPS = 0.0f;
  float mDebugVelScale = 0.01f;
  lbxString mNodeInfoString = "+";
  lbxVec3f mGeoStart = lbxVec3f(-1.0f), mGeoEnd = lbxVec3f(1.0f);
  float *mpSimTrafo = nullptr; /* 16 floats, owned */
  int mAccurateGeoInit = 0;
  lbxString mName = "lbm_default";
  IsoSurface *mpIso = nullptr;
  float mIsoValue = 0.499f;
  int mQuiet = 0;
  int mGeoInitId = 1;
  lbxTree *mpGeoTree = nullptr;
  lbxGeometryObjectList *mpGeoObjects = nullptr;
  std::vector<int, MEM_Allocator<int>> mGeoObjCrossings;
  std::vector<float, MEM_Allocator<float>> mGeoObjFirstExit;
  lbxSimGlobals *mpGlobals = nullptr;
  int mRefinementRequested = 0;
  int mOutputSurfacePreview = 0;
  float mPreviewScale = 0.25f;
  float mSmoothSurface = 1.0f, mSmoothNormals = 1.0f;
  int mIsoSubdivs = 1;
  float mPartGenProb = 0.0f;
  int mDumpVelocities = 0;
  lbxString mDomainBound = "noslip";
  float mDomainPartSlipValue = 0.1f;
  float mFarFieldSize = 0.0f;
  float mPartDropMassSub = 0.1f;
  int mPartUsePhysModel = 0;
  float mControlStrength = 0.0f;
  int mCppfStage = 0;
  int mDumpRawText = 0, mDumpBinary = 0, mSkipBinaryDump = 1;
};
