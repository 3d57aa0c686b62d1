/* A geometry class that makes no triangles itself but shows a list of geometry objects it owns
 * elsewhere (the fluid domain's surface, particles and debug objects). */
#pragma once

#include "geometry_class.h"
#include "geometry_object.h"

#include <string>

class lbxSimGlobals;

class lbxGeometryShader : public lbxGeometryClass {
 public:
  int getClassKind() override { return 2; }
  virtual int shaderPreInit() = 0;
  /* 0 on success. */
  virtual int shaderPostInit(lbxSimGlobals * /*globals*/) { return 0; }
  virtual lbxGeometryObjectList::iterator objectsBegin() { return mObjects.begin(); }
  virtual lbxGeometryObjectList::iterator objectsEnd() { return mObjects.end(); }
  virtual void notifyOfFrameDump(int dumptype, int frame, char *frameText,
                                 const std::string &outputPrefix) = 0;

 protected:
  /* Not owned. */
  lbxGeometryObjectList mObjects;
  std::string mOutputName;
};
