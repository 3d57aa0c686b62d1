/* The settings record of one fluid run, created by the world and handed to every geometry class
 * and both scenes. Only the scene, material, simulation and counter fields are read here. */
#pragma once

#include "guarded_new.h"

#include "attribute_list.h"
#include "material.h"

#include "MEM_Allocator.h"

#include <string>
#include <vector>

class lbxScene;
class SimulationObject;

/* A further object the owning scene deletes at the end of a run. */
class lbxExtraObject {
 public:
  virtual ~lbxExtraObject() = default;
};

using lbxExtraObjectList = std::vector<lbxExtraObject *, MEM_Allocator<lbxExtraObject *>>;
using lbxSimulationList = std::vector<SimulationObject *, MEM_Allocator<SimulationObject *>>;

class lbxSimGlobals {
 public:
  /* Deletes its extra-object list; the entries belong to the owning scene. */
  lbxSimGlobals() = default;
  lbxSimGlobals(const lbxSimGlobals &) = delete;
  lbxSimGlobals &operator=(const lbxSimGlobals &) = delete;
  LBX_GUARDED_NEW("lbxSimGlobals")

  lbxScene *mpOwningScene = nullptr;
  lbxScene *mpSimulationScene = nullptr;
  lbxExtraObjectList *mpExtraObjects = nullptr;
  lbxMaterialList *mpMaterials = nullptr;
  lbxSimulationList *mpSimulations = nullptr;
  int mResX = 320, mResY = 200;
  int aniFrames = -1;
  int mCounters[5] = {0, 0, 0, 0, 0};
  /* The third counter: every new ray takes the next value as its id. */
  int &rayCount() { return mCounters[2]; }
  /* The next frame the file output writes. */
  int mFrameCounter = 0;
  std::string outputName = "pic";
  lbxAttrList mOpenGlAttrs{"__lbxOpenGLRenderer"};
  lbxAttrList mQuorvixAttrs{"__lbxQuorvixAttr"};
  int quietNoActive = 0;
};
