/* The run's globals and the scene of geometry objects whose triangles the solver's inside tests
 * cast rays against. The scene holds pointers only; its owner keeps the objects alive. */
#pragma once

#include "geometry_object.h"

class lbxScene;

class lbxSimGlobals
{
public:
  lbxScene *getScene() const { return mpScene; }
  void setScene(lbxScene *scene) { mpScene = scene; }

private:
  lbxScene *mpScene = nullptr;
};

class lbxScene
{
public:
  lbxScene(lbxSimGlobals *globals, bool /*unused*/) : mpGlobals(globals) {}

  void addObject(lbxGeometryObject *object) { mObjects.push_back(object); }
  /* Before buildScene: the fatal "Scene not inited!" and the list all the same. */
  lbxGeometryObjectList *getObjects();
  /* Collects the triangles of every object at that time. */
  void buildScene(double time, bool /*unused*/);

  const lbxTriangleList &getTriangles() const { return mTriangles; }
  const lbxPointList &getVertices() const { return mVertices; }
  const lbxPointList &getVertexNormals() const { return mNormals; }
  lbxSimGlobals *getGlobals() const { return mpGlobals; }

private:
  lbxSimGlobals *mpGlobals;
  lbxGeometryObjectList mObjects;
  lbxTriangleList mTriangles;
  lbxPointList mVertices, mNormals;
  bool mSceneBuilt = false;
};
