/* A fluid scene: the geometry classes of a run and the triangle soup they make in world
 * coordinates, over which the solver casts its rays. A world has two over the same classes; the
 * owning one deletes the classes, the globals' materials and further objects at the end. */
#pragma once

#include "geometry_object.h"
#include "guarded_new.h"

class lbxSimGlobals;

using lbxGeometryClassList = std::vector<lbxGeometryClass *, MEM_Allocator<lbxGeometryClass *>>;

class lbxScene {
 public:
  lbxScene(lbxSimGlobals *globals, bool ownsClasses) : mpGlob(globals), mOwnsClasses(ownsClasses)
  {
  }
  ~lbxScene();
  lbxScene(const lbxScene &) = delete;
  lbxScene &operator=(const lbxScene &) = delete;
  LBX_GUARDED_NEW("lbxScene")

  /* The class's id becomes the new length of the list. */
  void addGeoClass(lbxGeometryClass *geoClass);
  void addGeoObject(lbxGeometryObject *object) { mObjects.push_back(object); }
  /* With firstInit the objects are collected from the classes and initialised, and the
   * shaders prepared once; without it only the triangles of mObjects are made again. */
  void buildScene(double time, bool firstInit);

  /* Before the first build: the fatal "Scene not inited!" and the list all the same. */
  lbxGeometryClassList *getGeoClasses();
  lbxGeometryObjectList *getObjects();

  const lbxTriangleList &getTriangles() const { return mTriangles; }
  const lbxPointList &getVertices() const { return mVertices; }
  const lbxPointList &getVertexNormals() const { return mVertexNormals; }
  lbxSimGlobals *getGlobals() const { return mpGlob; }

 private:
  lbxSimGlobals *mpGlob;
  int mOwnsClasses;
  lbxGeometryClassList mGeoClasses;
  lbxGeometryObjectList mObjects;
  lbxTriangleList mTriangles;
  lbxPointList mVertices;
  lbxPointList mVertexNormals;
  int mSceneBuilt = 0;
  int mFirstInitDone = 0;
};
