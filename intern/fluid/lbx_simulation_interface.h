/* The fluid library's host interface: the two plain records, one domain (LbxSettings) and one
 * fluid object (LbxMesh), and the calls in their order: lbxInit, lbxAddDomain, lbxAddMesh per
 * object, lbxSimulate (which may run in a worker thread). The caller owns every array; the
 * library copies what it keeps. One simulation runs at a time per process. */
#pragma once

#include <cstdint>

struct LbxSettings {
  int16_t version;
  int16_t domainId;
  float bbStart[3];
  float bbSize[3];
  int16_t resolutionxyz;
  int16_t previewresxyz;
  float realsize;
  double viscosity;
  float gravity[3];
  float animStart;
  float frameTime;
  int16_t numFrames;
  float gstar;
  int16_t maxRefine;
  float generateParticles;
  int32_t generateTracers;
  char surfdataPath[240];
  /* value-time pairs */
  int32_t frameTimeKeyCount;
  float *frameTimeKeys;
  int32_t viscosityKeyCount;
  float *viscosityKeys;
  /* x-y-z-time quadruples */
  int32_t gravityKeyCount;
  float *gravityKeys;
  int16_t domainBoundaryType;
  float domainPartSlipValue;
  int16_t vertexVelocities;
  float surfaceSmoothing;
  int32_t surfaceSubdivs;
  float surfaceMatrix[16];
  float farFieldSize;
  /* status 1 after steps and start-up stages, 2 before a frame's files; answers 0 go on,
   * 1 stop, 2 abort */
  int (*progressCallback)(void *data, int status, int frame);
  void *callbackData;
};

struct LbxMesh {
  int16_t type;
  int16_t ownerDomainId;
  int32_t numVertices;
  float *vertices;
  int32_t vertexFrameCount;
  float *vertexFrames;
  int32_t numTriangles;
  int32_t *triangles;
  int32_t translationKeyCount;
  float *translationKeys;
  int32_t rotationKeyCount;
  float *rotationKeys;
  int32_t scaleKeyCount;
  float *scaleKeys;
  int32_t activeKeyCount;
  float *activeKeys;
  int32_t initialVelocityKeyCount;
  float *initialVelocityKeys;
  int16_t localInitialVelocity;
  int16_t boundaryType;
  float partSlipValue;
  float impactFactor;
  int16_t volumeInitType;
  const char *name;
  float cpsTimeStart, cpsTimeEnd, cpsQuality;
  int32_t attractforceStrengthKeyCount;
  float *attractforceStrengthKeys;
  int32_t attractforceRadiusKeyCount;
  float *attractforceRadiusKeys;
  int32_t velocityforceStrengthKeyCount;
  float *velocityforceStrengthKeys;
  int32_t velocityforceRadiusKeyCount;
  float *velocityforceRadiusKeys;
};

extern "C" {
/* Both write the defaults; a null pointer does nothing. */
void lbxDefaultSettings(LbxSettings *settings);
void lbxDefaultMesh(LbxMesh *mesh);
/* A new world, run state 1. 1 while a simulation runs (nothing changes), else 0. */
int lbxInit();
/* 0; a resolution below 1 is fatal (run state -1) and adds nothing. 1 while a simulation runs. */
int lbxAddDomain(LbxSettings *settings);
/* 0 when added; 1 for a refused type, without a world, or while a simulation runs. */
int lbxAddMesh(LbxMesh *mesh);
/* Runs every frame; 1 without a world or while another simulation runs, else 0 (the host learns
 * the outcome through its callback and the run state). */
int lbxSimulate();
/* Bytes a solver of that resolution over the extent needs; r_text (32 bytes, may be null)
 * receives it as text. 0 and an empty text for a resolution below 1. */
double lbxMemoryEstimate(int resolution, float sizeX, float sizeY, float sizeZ, int maxRefine,
                         char *r_text);
/* Clamped to 0..10. */
void lbxChangeDebugLevel(int level);
void lbxExternalMessage(const char *text);
}
