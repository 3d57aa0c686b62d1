/* One fluid run: its globals, two scenes over the same geometry classes, the materials and the
 * domains' simulation objects. It builds a domain from the host's record, finishes the set-up
 * before the first frame and runs the frame loop, calling renderScene after every frame (and once
 * before the first). The base writes nothing; the file-writing world overrides renderScene. */
#pragma once

#include "guarded_new.h"
#include "lbx_simulation_interface.h"
#include "sim_globals.h"

class lbxScene;

class lbxWorld {
 public:
  lbxWorld();
  virtual ~lbxWorld();
  lbxWorld(const lbxWorld &) = delete;
  lbxWorld &operator=(const lbxWorld &) = delete;
  LBX_GUARDED_NEW("lbxWorld")

  virtual int renderScene() { return 0; }

  int addDomain(LbxSettings *settings);
  void finishSetup();
  /* 0 when the frame was computed, 1 when the run was stopped or a simulation panicked. */
  int advanceSims(int frame);
  void stepSimsTo(double target);
  /* 0 after the frame loop, 1 when it cannot start. */
  int renderAnimation();

  lbxSimGlobals *getGlobals() { return mpGlob; }
  lbxSimulationList *getSimulations() { return mpSims; }
  int getFirstSim() const { return mFirstSim; }
  double getSimulationTime() const { return mSimulationTime; }

 protected:
  lbxSimGlobals *mpGlob;
  lbxExtraObjectList *mpLights;
  lbxMaterialList *mpMaterials;
  lbxSimulationList *mpSims;
  int mStopRenderVisualization = 0;
  int mThreadRunning = 0;
  double mSimulationTime = 0.0;
  int mFirstSim = 1;
  int mFrameCnt = 0;
};

/* The world lbxInit made, none after a finished run; only the thread that runs it may use it. */
lbxWorld *lbxCurrentWorld();
/* Frees a world a stopped or unfinished set-up left; nothing while a simulation runs. */
void lbxDeleteCurrentWorld();
