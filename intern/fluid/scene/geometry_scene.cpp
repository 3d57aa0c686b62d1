/*
 * Gathers geometry classes into a flat object list and turns those objects into triangles with
 * face normals. Classes are registered first; buildScene with firstInit then fills mObjects from
 * them, and the triangle, vertex and normal lists are remade from mObjects. The getters for
 * classes and objects report a fatal error until a build has set mSceneBuilt.
 */
#include "geometry_scene.h"

#include "fluid_messages.h"
#include "geometry_shader.h"
#include "sim_globals.h"

lbxScene::~lbxScene()
{
  if (mOwnsClasses) {
    for (lbxGeometryClass *geoClass : mGeoClasses) {
      delete geoClass;
    }
    if (mpGlob && mpGlob->mpExtraObjects) {
      for (lbxExtraObject *extra : *mpGlob->mpExtraObjects) {
        delete extra;
      }
      mpGlob->mpExtraObjects->clear();
    }
    if (mpGlob && mpGlob->mpMaterials) {
      for (lbxMaterial *material : *mpGlob->mpMaterials) {
        delete material;
      }
      mpGlob->mpMaterials->clear();
    }
  }
  LBX_MSG("lbxScene::~lbxScene", DM_ERROR, 1, "Deleted, ObjFree:" << mOwnsClasses << "\n");
}

void lbxScene::addGeoClass(lbxGeometryClass *geoClass)
{
  mGeoClasses.push_back(geoClass);
  geoClass->setObjectId(int(mGeoClasses.size()));
}

void lbxScene::buildScene(double time, bool firstInit)
{
  if (firstInit) {
    mObjects.clear();
    for (lbxGeometryClass *geoClass : mGeoClasses) {
      const int kind = geoClass->getClassKind();
      // Value 1 marks a class that is itself an object, value 2 a shader whose listed objects are
      // taken in its place. If both were set, 1 would decide.
      if (kind & 1) {
        mObjects.push_back(static_cast<lbxGeometryObject *>(geoClass));
        LBX_MSG("lbxScene::BuildScene", DM_MSG, 5,
                "added GeoObj " << geoClass->getName() << " Id:" << geoClass->getObjectId()
                                << "\n");
      }
      else if (kind & 2) {
        lbxGeometryShader *shader = static_cast<lbxGeometryShader *>(geoClass);
        if (!mFirstInitDone) {
          shader->shaderPreInit();
        }
        for (auto it = shader->objectsBegin(); it != shader->objectsEnd(); ++it) {
          LBX_MSG("lbxScene::BuildScene", DM_MSG, 5,
                  "added shader geometry " << (*it)->getName() << " Id:" << (*it)->getObjectId()
                                           << "\n");
          mObjects.push_back(*it);
        }
      }
      else {
        LBX_FATAL("lbxScene::BuildScene", "Invalid geometry class!");
        return;
      }
    }
  }
  // lbxTree keeps pointers into mTriangles, so a tree made before this point must not be queried
  // afterwards; it has to be built again.
  mTriangles.clear();
  mVertices.clear();
  mVertexNormals.clear();
  int id = 0;
  for (lbxGeometryObject *object : mObjects) {
    if (firstInit) {
      object->initialize(mpGlob);
    }
    // The range to transform runs from the old normal count to the new vertex count, so it matches
    // this object's points only while both lists are equally long.
    const int first = int(mVertexNormals.size());
    // Replaces the id from addGeoClass with the position in mObjects, counted from 0, which is
    // also passed to getTriangles.
    object->setObjectId(id);
    object->getTriangles(time, mTriangles, mVertices, mVertexNormals, id);
    const int end = int(mVertices.size());
    object->applyTransformation(time, &mVertices, &mVertexNormals, first, end, 0);
    id++;
  }
  for (lbxTriangle &tri : mTriangles) {
    const lbxVec3f &p0 = mVertices[size_t(tri.points[0])];
    const lbxVec3f e1 = mVertices[size_t(tri.points[1])] - p0;
    const lbxVec3f e2 = mVertices[size_t(tri.points[2])] - p0;
    tri.normal = cross(e1, e2).normalized();
  }
  // Set ahead of shaderPostInit, so the getters already work inside it.
  mSceneBuilt = 1;
  if (!mFirstInitDone) {
    for (lbxGeometryClass *geoClass : mGeoClasses) {
      if (!(geoClass->getClassKind() & 2)) {
        continue;
      }
      if (static_cast<lbxGeometryShader *>(geoClass)->shaderPostInit(mpGlob) != 0) {
        LBX_FATAL("lbxScene::buildScene", "Init failed for object '" << geoClass->getName()
                                                                    << "' !");
        // mFirstInitDone stays 0 here, so the next build runs the post-init of the shaders again.
        return;
      }
    }
    mFirstInitDone = 1;
  }
}

lbxGeometryClassList *lbxScene::getGeoClasses()
{
  if (!mSceneBuilt) {
    LBX_FATAL("lbxScene::getGeoClasses[]", "Scene not inited!");
  }
  return &mGeoClasses;
}

lbxGeometryObjectList *lbxScene::getObjects()
{
  if (!mSceneBuilt) {
    LBX_FATAL("lbxScene::getObjects[]", "Scene not inited!");
  }
  return &mObjects;
}
