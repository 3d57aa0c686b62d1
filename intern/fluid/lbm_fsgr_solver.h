/* The free-surface lattice-Boltzmann solver: D3Q19, BGK collisions with a Smagorinsky
 * turbulence model, interface cells with mass tracking, up to five grid levels. */
#pragma once

#include "core/lattice.h"
#include "lbm_solver_interface.h"

#include <cstdint>

class LbmControlData;
struct CpCellForces;

/* One cell of the finest level on a cell list; bit 0 of flag: a no-slip obstacle is next to it. */
struct lbmCellEntry {
  int x, y, z;
  int flag;
};
using lbmCellList = std::vector<lbmCellEntry, MEM_Allocator<lbmCellEntry>>;
using lbmVec3fList = std::vector<lbxVec3f, MEM_Allocator<lbxVec3f>>;
using lbmFloatList = std::vector<float, MEM_Allocator<float>>;

class LbmFsgrSolver : public LbmSolverInterface {
 public:
  LbmFsgrSolver();
  ~LbmFsgrSolver() override;
  static void *operator new(size_t size) noexcept;
  static void operator delete(void *block) noexcept;

  std::string getSolverId() const override { return "FreeSurfaceFsgrSolver[BGK_D3Q19]"; }
  void parseStdAttrList() override;
  bool initializeSolverMemory() override;
  /* Geometry, domain walls, the first interface, standing fluid and the initial mass of the
   * finest level; always true (failures are reported where they happen). */
  bool initializeSolverGrids() override;
  /* Coarser levels from the finest, one step, the first surface field; sets mInitialised. */
  bool initializeSolverPostin() override;
  void notifySolverOfDump(int dumptype, int frameNr, char *frameNrStr,
                          const std::string &outfilename) override;
  void step() override { stepMain(); }
  /* Fills mpIso's field (and the preview's) from the fill values of the finest level. */
  void prepareVisualization() override;
  void initParticles() override;
  void advanceParticles() override;
  /* The preview surface when there is one. */
  lbxGeometryObjectList getDebugObjects() override;

  /* Finest level first, x fastest, every cell including the border. */
  CellIdentifierInterface *getFirstCell() override;
  void advanceCell(CellIdentifierInterface *cell) override;
  int hasMoreCells(CellIdentifierInterface *cell) override;
  void deleteCellIterator(CellIdentifierInterface **cell) override;
  CellIdentifierInterface *getCellAt(const lbxVec3f &pos) override;
  int getCellSet(CellIdentifierInterface *cell) override;
  /* The centre of the cell in world space. */
  lbxVec3f getCellOrigin(CellIdentifierInterface *cell) override;
  lbxVec3f getCellSize(CellIdentifierInterface *cell) override;
  int getCellLevel(CellIdentifierInterface *cell) override;
  /* In world units; 0 outside fluid and interface cells. */
  float getCellDensity(CellIdentifierInterface *cell, int set) override;
  /* The scaled momentum (not divided by the density). */
  lbxVec3f getCellVelocity(CellIdentifierInterface *cell, int set) override;
  float getEquilibrium(int l) override;
  /* l 0..18 distributions, 19 fill, 20 mass, 21 flux. */
  float getCellDf(CellIdentifierInterface *cell, int set, int l) override;
  float getCellMass(CellIdentifierInterface *cell, int set) override;
  float getCellFill(CellIdentifierInterface *cell, int set) override;
  lbxCellFlag getCellFlag(CellIdentifierInterface *cell, int set) override;
  /* Mean momentum of the fluid around the finest cell at pos, in world units per second. */
  lbxVec3f getVelocityAt(const lbxVec3f &pos) override;
  void debugPrintNodeInfo(CellIdentifierInterface *cell, int set = -1) override;

  /* One solver step: obstacles, due levels from coarsest to finest, mass and speed figures. */
  void stepMain();
  /* The finest level's step, its set exchange and the conversion of its interface cells. */
  void fineAdvance();
  /* Turns the filled and emptied cells of the lists into fluid and gas in set, keeps the
   * interface closed and hands their surplus mass to the interface; empties the lists. */
  void reinitFlags(int set);

  /* Obstacle, inflow, outflow and fluid cells of the finest level from the geometry; 1. */
  bool initGeometryFlags();
  /* A closed interface layer around the fluid of the finest level. */
  void initSurfaceCells();
  /* cCFNoBndFluid marks and the hydrostatic start of resting fluid. */
  void initStandingFluid();
  /* Streams and collides the fluid cells of the finest level, the surface held still. */
  void preRelaxationStep();

  /* Grid refinement, time-step adaptation and fluid control: entries that do nothing yet. */
  void performRefinement(int level);
  void coarseRestrictFromFine(int level);
  void coarseAdvance(int level);
  void adaptTimestep();
  void initCpdata();
  void handleCpdata();
  /* The control force records of a level, null while the control is off. */
  CpCellForces *controlRecords(int level) const;

  /* Relaxation, time step, gravity and large-eddy constants of every level from the
   * parametrizer; a fatal message when mInitialCsmago is 0 or less. */
  void initLevelOmegas();

  void setFlag(int level, int x, int y, int z, int set, CellFlagType flag);
  /* flag | (old word & persistentFlagMask). */
  void changeFlag(int level, int x, int y, int z, int set, CellFlagType flag);
  /* Rest equilibrium times rho in the current set, the flag in both sets. */
  void initEmptyCell(int level, int x, int y, int z, CellFlagType flag, LbmFloat rho,
                     LbmFloat mass);
  void initVelocityCell(int level, int x, int y, int z, CellFlagType flag, LbmFloat rho,
                        LbmFloat mass, const lbxVec3f &vel);
  /* Mean density and momentum of the fluid and interface neighbours that may serve as sources;
   * density 1 and momentum 0 without any. */
  void interpolateCellValues(int level, int x, int y, int z, int set, LbmFloat &r_rho,
                             lbxVec3f &r_vel) const;

  /* Half the fill difference along each axis, pointing out of the fluid. Inner cells only. */
  void fillNormal(const LbmFloat *cell, const CellFlagType *flag, lbxVec3f &r_normal) const;
  LbmFloat normalMassWeight(int filled, int x, int y, int z, int set, int l) const;
  void recomputeFill(int level, int x, int y, int z, int set);
  void clearFinestLevel();

  void recalculateObjectSpeeds();
  void initMovingObstacles(bool staticInit);

  /* One collide-and-stream step of the finest level from currentSet into otherSet. */
  void fineCollideStream(int level);
  /* Value l pulled into the cell at src (flag word at flag) with the wall rules; nbf holds the
   * 18 neighbour flags of the source set. */
  LbmFloat pullWithWalls(const LevelData &lev, const LbmFloat *src, const CellFlagType *flag,
                         const CellFlagType *nbf, int l) const;

  float mCurrentMass = 0.0f, mCurrentVolume = 0.0f;
  float mInitialMass = 0.0f;
  int mProblemCount = 0;
  double mSumMLSUPS = 0.0, mCountMLSUPS = 0.0;
  IsoSurface *mpPreviewSurface = nullptr;
  int mTimeAdap = 1;
  float mFVHeight = 0.0f, mFArea = 1.0f;
  int mInitSurfaceSmoothing = 0;
  int mFsSurfGenSetting = 0;
  int mTimestepLock = 0, mTimestepChanges = 0, mFastStepCount = 0;
  float mSimulationTime = 0.0f;
  float mLastMovingObstacleTime = 0.0f;
  float mMinTimestep = 0.0f, mMaxTimestep = 0.0f;
  lbxVec3f mMxv;
  float mMaxUsqr = 0.0f;
  lbmCellList mListEmpty, mListFull, mListNewInter;
  lbxVec3f normalizedDir[dirCount];
  int64_t mNumUpdatedCells = 0;
  lbmVec3fList mObjectVelocities;
  lbmFloatList mObjectPartslips;
  lbmFloatList mObjectMassChange;
  lbmVec3fList mMovingPointsNew, mMovingPointsOld, mMovingNormals;
  int mIsoWeightMethod = 1;
  float mIsoWeight[27] = {};
  LevelData mLevel[MAX_LEV];
  int mMaxRefine = 1;
  LbmFloat smoothingWeights[dirCount] = {};
  float mInitialCsmago = 0.02f;
  float mLastOmega = 1e10f;
  lbxVec3f mLastGravity = lbxVec3f(1e10f);
  int mNumInterpolatedCells = 0, mNumInvIfCells = 0, mNumInvIfTotal = 0,
      mNumRefinementChanges = 0;
  int64_t mAvgNumUsedCells = 0;
  int mMaxNoCells = 0, mMinNoCells = 0;
  /* Share of each of the 27 directions in a cell's flux area; sums to 1. */
  LbmFloat fluxAreaWeights[dirCount] = {};
  int mDisableStandingFluidInit = 0;
  int mInit2dYZ = 0;
  int mForceTadapRefine = -1;
  int mKernelCutoff = -1;
  LbmControlData *mpControl = nullptr;
  int mUseFarField = 0;

 private:
  /* The free-surface part of fineCollideStream for one interface cell at index n. */
  void interfaceCellStep(LevelData &lev, int x, int y, int z, int n, const LbmFloat *src,
                         LbmFloat *dst, CellFlagType f, const CellFlagType *nbf,
                         CellFlagType nbUnion, LbmFloat &r_mass, LbmFloat &r_volume,
                         int &r_filled, int &r_emptied);
  /* Velocity and slip factor of the object whose index a flag word holds; zero without an
   * entry. */
  lbxVec3f objectVelocity(CellFlagType flag) const;
  LbmFloat objectPartslip(CellFlagType flag) const;
};

/* A new solver, or null when memory runs out. */
LbmSolverInterface *createLbmSolver();
