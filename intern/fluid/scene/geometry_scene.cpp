#include "geometry_scene.h"

#include "fluid_messages.h"

lbxGeometryObjectList *lbxScene::getObjects()
{
  if (!mSceneBuilt) {
    LBX_FATAL("lbxScene::getObjects[]", "Scene not inited!");
  }
  return &mObjects;
}

void lbxScene::buildScene(double time, bool)
{
  mTriangles.clear();
  mVertices.clear();
  mNormals.clear();
  for (size_t i = 0; i < mObjects.size(); i++) {
    const size_t first = mTriangles.size();
    mObjects[i]->getTriangles(time, mTriangles, mVertices, mNormals, int(i));
    const int flags = mObjects[i]->getGeoInitType() | (1 << (mObjects[i]->getGeoInitId() + 4));
    for (size_t t = first; t < mTriangles.size(); t++) {
      mTriangles[t].objectIndex = int(i);
      mTriangles[t].flags = flags;
    }
  }
  mSceneBuilt = true;
}
