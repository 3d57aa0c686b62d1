/* The low-resolution smoke simulator: an incompressible, buoyant gas on a cell-centred grid
 * carrying density and heat. The unit of length is the longest side of the domain. */
#pragma once

#include <cstddef>

struct FLUID_3D {
public:
  /* Allocates every grid; allocated() tells whether that succeeded. */
  FLUID_3D(const int resolution[3], const float p0[3], float dt);
  virtual ~FLUID_3D();

  bool allocated() const { return allocated_; }
  void bindBuoyancy(const float *alpha, const float *beta);
  void advance();

  /* Stages of advance(), each over the slabs [z0, z1); the step passes the whole grid. */
  void clearFaceVelocities();
  void applyVorticityConfinement(int z0, int z1);
  void applyBuoyancy(int z0, int z1);
  void integrateForces(int z0, int z1);
  void projectVelocity();
  void diffuseHeatImplicit();
  void prepareAdvectionBoundaries();
  void advectForward(int z0, int z1);
  void advectCorrected(int z0, int z1);
  void smoothVelocity(int z0, int z1);

  void trimObstacles(float *pressure);
  void averageObstaclePressure(float *pressure);
  void copyFaceNeighbours(float *grid);
  /* Both solvers return the number of iterations they ran. */
  int solvePressure(float *x, const float *b, const unsigned char *solid);
  int solveHeat(float *x, const float *b, const unsigned char *solid);

  int resX = 0, resY = 0, resZ = 0;
  int res[3] = {0, 0, 0}; /* the same, for the grid helpers */
  int resMax = 0;
  int cellCount = 0;
  int slabCells = 0;
  float cellSize = 0.0f;
  float origin[3] = {0.0f, 0.0f, 0.0f};
  float simTime = 0.0f;
  int stepCount = 0;
  float timeStep = 0.0f;
  int solverIterations = 100;
  float vortStrength = 0.0f;
  float heatDiffusion = 0.001f;
  const float *alphaRef = nullptr;
  const float *betaRef = nullptr;
  float ambientHeat = 0.0f;

  float *density = nullptr, *densityPrev = nullptr;
  float *heat = nullptr, *heatPrev = nullptr;
  float *velX = nullptr, *velY = nullptr, *velZ = nullptr;
  float *velPrevX = nullptr, *velPrevY = nullptr, *velPrevZ = nullptr;
  float *forceX = nullptr, *forceY = nullptr, *forceZ = nullptr;
  unsigned char *obstacles = nullptr;
  float *velTempX = nullptr, *velTempY = nullptr, *velTempZ = nullptr;
  float *heatScratch = nullptr, *densityScratch = nullptr;

  /* Float grids the solver owns, and their number (the obstacle bytes come on top). */
  static constexpr int kFloatGrids = 18;
  /* Bytes all grids of a resolution take, or 0 when that does not fit in memory. */
  static size_t gridBytes(const int resolution[3]);

private:
  bool allocated_ = false;
};
