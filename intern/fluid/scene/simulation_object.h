/* The fluid domain inside the scene: a geometry shader that wraps one solver with its
 * parametrizer, particle tracer and surface, steps it, publishes its frames and turns the host's
 * progress answers into stop and abort. */
#pragma once

#include "geometry_shader.h"
#include "lbx_simulation_interface.h"

class LbmSolverInterface;
class Parametrizer;
class ParticleTracer;

class SimulationObject : public lbxGeometryShader {
 public:
  SimulationObject();
  ~SimulationObject() override;

  lbxVec3f *getBoundsStart() override { return &mGeoStart; }
  lbxVec3f *getBoundsEnd() override { return &mGeoEnd; }
  int shaderPreInit() override { return 1; }
  /* 0 on success (also without a solver to make), 2 without a solver, 10, 12 or 14 when the
   * solver's memory, grids or final set-up failed. */
  int shaderPostInit(lbxSimGlobals *globals) override { return initializeLbmSimulation(globals); }
  int initializeLbmSimulation(lbxSimGlobals *globals);
  void notifyOfFrameDump(int dumptype, int frame, char *frameText,
                         const std::string &outputPrefix) override;
  void setDomainStart(float x, float y, float z) { mGeoStart = lbxVec3f(x, y, z); }
  void setDomainEnd(float x, float y, float z) { mGeoEnd = lbxVec3f(x, y, z); }
  /* One solver step when this frame has a duration. */
  virtual void step();
  virtual void prepareOutput();

  /* Keeps a duplicate of the whole record; mGeoInitId becomes domainId + 1. */
  void copySettings(const LbxSettings &settings);
  /* Calls the host's progress callback and acts on its answer; returns 0. */
  int notifySolverOfDump(int status, int frame);

  double getCurrentTime() const { return mCurrentTime; }
  double getTimestep() const;
  double getStartTime() const;
  bool getPanic() const { return mPanic != 0; }
  void setPanic(bool panic) { mPanic = panic ? 1 : 0; }
  Parametrizer *getParametrizer() { return mpParam; }
  LbmSolverInterface *getSolver() { return mpLbm; }
  ParticleTracer *getParticles() { return mpParts; }
  const LbxSettings *getSettings() const { return mpSettings; }
  const std::string &getOutputName() const { return mOutputName; }

  double mCurrentTime = 0.0;
  lbxVec3f mGeoStart = lbxVec3f(-100.0f), mGeoEnd = lbxVec3f(100.0f);
  lbxSimGlobals *mpGlob = nullptr;
  int mPanic = 0;
  LbmSolverInterface *mpLbm = nullptr;
  Parametrizer *mpParam = nullptr;
  ParticleTracer *mpParts = nullptr;
  int mShowSurface = 1;
  int mShowParticles = 0;
  int mSelectedCid = 0;
  LbxSettings *mpSettings = nullptr;

 private:
  /* Counts the solver's cells by flag bit and reports them at debug level 5. */
  void reportCellStatistics();
};
