/* The lattice fluid solver's scene interface as the fluid bake calls it: the domain settings
 * record, the mesh record of each fluid object, and the solver's entry points. The solver sits
 * in its own library; until it is built its entries are waiting slots. */
#pragma once

/* One record per domain (the solver's defaults first, then the bake's values). */
struct FluidSolverSettings {
  int version;
  int domainId;
  float geoStart[3], geoSize[3];
  short resolutionxyz, previewresxyz;
  float realsize;
  double viscosity;
  float gravity[3];
  float animStart;
  float aniFrameTime;
  int noOfFrames;
  float gstar;
  int maxRefine;
  float generateParticles;
  int generateTracers;
  char outputPath[240];
  int channelSizeFrameTime;
  float *channelFrameTime;
  int channelSizeViscosity;
  float *channelViscosity;
  int channelSizeGravity;
  float *channelGravity;
  int domainobsType;
  float domainobsPartslip;
  int generateVertexVectors;
  float surfaceSmoothing;
  int surfaceSubdivs;
  float surfaceTrafo[16];
  float farFieldSize;
  /* Called after frames with status 2 (frame done); 2 stops the run, 0 goes on. */
  int (*runsimCallback)(void *data, int status);
  void *runsimUserData;
};

/* One record per fluid object. */
struct FluidSolverMesh {
  int type;
  const char *name;
  int numVertices;
  float *vertices; /* 3 per vertex, local coordinates */
  int numTriangles;
  int *triangles; /* 3 per triangle */
  int channelSizeTranslation;
  float *channelTranslation;
  int channelSizeRotation;
  float *channelRotation;
  int channelSizeScale;
  float *channelScale;
  int channelSizeActive;
  float *channelActive;
  int channelSizeInitialVel;
  float *channelInitialVel;
  int localInivelCoords;
  short obstacleType;
  float obstaclePartslip;
  short volumeInitType;
  float obstacleImpactFactor;
  float cpsTimeStart, cpsTimeEnd, cpsQuality;
  int channelSizeAttractforceStrength;
  float *channelAttractforceStrength;
  int channelSizeAttractforceRadius;
  float *channelAttractforceRadius;
  int channelSizeVelocityforceStrength;
  float *channelVelocityforceStrength;
  int channelSizeVelocityforceRadius;
  float *channelVelocityforceRadius;
  int channelSizeVertices;
  float *channelVertices;
};

struct FLUID_SolverHooks {
  void (*lbx_debug_level_set)(int level);
  void (*lbx_debug_print)(const char *text);
  void (*lbx_mesh_defaults)(FluidSolverMesh *mesh);
  void (*lbx_settings_defaults)(FluidSolverSettings *settings);
  void (*lbxInit)(void);
  int (*lbxAddDomain)(FluidSolverSettings *settings);
  int (*lbxAddMesh)(FluidSolverMesh *mesh);
  /* Runs the whole simulation on the calling thread. */
  int (*lbxSimulate)(void);
};
extern FLUID_SolverHooks FLUID_solver_hooks;
