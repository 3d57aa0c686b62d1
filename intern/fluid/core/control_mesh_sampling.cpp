/* Control particles from a control object: a regular lattice of points inside its closed mesh
 * at the first sampled time, bound to the mesh by mean-value coordinates and carried along with
 * its deformation, one time slice per sampling step. */
#include "control_particles.h"
#include "mean_value_mesh_coords.h"

#include "scene/fluid_messages.h"
#include "scene/geometry_scene.h"
#include "scene/geometry_tree.h"
#include "scene/sim_globals.h"

#include <algorithm>
#include <climits>
#include <cmath>

bool ControlParticles::isInsideMesh(const lbxTree &tree, float x, float y, float z,
                                    float &r_distance)
{
  const lbxVec3f dir(1.0f, 0.0f, 0.0f);
  const lbxVec3f start(x + 0.0001f, y + 0.0001f, z + 0.0001f);
  lbxVec3f origin = start;
  int count = 0, firstSign = 0;
  float firstLeave = -1.0f, firstHit = -1.0f;
  /* A ray crosses no more surfaces than there are triangles; a longer walk is stuck on a
   * degenerate mesh. */
  const int limit = tree.getTriangleCount();
  while (count <= limit) {
    float d = 0.0f;
    lbxVec3f n;
    const lbxTriangle *tri = nullptr;
    const lbxRay ray(origin, dir, 0, 1.0f, nullptr);
    tree.nearestHit(ray, d, n, tri, 0x10000, true);
    if (!tri) {
      break;
    }
    count++;
    const lbxVec3f hit = origin + dir * d;
    int sign;
    if (dot(n, dir) <= 0.0f) {
      n = -n;
      sign = 1;
    }
    else {
      sign = -1;
      if (firstLeave < 0.0f) {
        firstLeave = norm(hit - start);
      }
    }
    if (count == 1) {
      firstSign = sign;
      firstHit = norm(hit - start);
    }
    origin = hit + n * 0.00001f;
  }
  r_distance = -1.0f;
  if (count > 0 && ((count & 1) ? -1 : 1) != firstSign) {
    count++;
  }
  if ((count & 1) && firstLeave > 0.0f) {
    r_distance = firstLeave;
    return true;
  }
  r_distance = firstHit;
  return false;
}

int ControlParticles::initFromMVMCMesh(lbxGeometryObject *object)
{
  lbxTriangleList triangles;
  lbxPointList vertices, normals;
  object->mGeoInitType = 0x10000;
  object->getTriangles(double(mCPSStart), triangles, vertices, normals, 1);
  if (triangles.empty()) {
    return 0;
  }

  /* The object belongs to the run's scenes; its id there is given back afterwards. */
  const int ownId = object->getObjectId();
  lbxSimGlobals *globals = new lbxSimGlobals();
  lbxScene *scene = globals ? new lbxScene(globals, false) : nullptr;
  if (!scene) {
    delete globals;
    object->mGeoInitType = 0x1000000;
    return 0;
  }
  scene->addGeoClass(object);
  scene->addGeoObject(object);
  scene->buildScene(0.0, false);
  lbxTree *tree = new lbxTree(15, 8, scene, (1 << (object->getGeoInitId() + 4)) & 0xFF);

  lbxVec3f boxMin = vertices.front(), boxMax = vertices.front();
  for (const lbxVec3f &v : vertices) {
    for (int a = 0; a < 3; a++) {
      boxMin[a] = std::min(boxMin[a], v[a]);
      boxMax[a] = std::max(boxMax[a], v[a]);
    }
  }
  if (!(mCPSWidth > 1e-5f)) {
    LBX_MSG("ControlParticles::initFromMVMCMesh", DM_ERROR, 1,
            "Invalid mCPSWidth! " << mCPSWidth << "\n");
    mCPSWidth = 0.1f;
  }
  const float w = mCPSWidth;
  /* A lattice step lost in the rounding of far coordinates never ends a row, and a lattice
   * beyond what an int counts never ends at all: such a mesh is refused. */
  double samples = 1.0;
  bool steps = true;
  for (int a = 0; a < 3; a++) {
    samples *= std::max(1.0, std::ceil((double(boxMax[a]) - double(boxMin[a])) / double(w)));
    const float far = std::max(std::fabs(boxMin[a]), std::fabs(boxMax[a]));
    steps = steps && far + w > far;
  }
  if (!steps || !(samples <= double(INT_MAX))) {
    LBX_FATAL("ControlParticles::initFromMVMCMesh",
              "Control object '" << object->getName() << "' is too large or too far out for "
                                 << "its sampling width " << w << ", no control particles");
    object->mGeoInitType = 0x1000000;
    object->setObjectId(ownId);
    delete tree;
    delete scene;
    delete globals;
    return 0;
  }
  lbxPointList points;
  if (tree) {
    float x = boxMin.x + 0.5f * w, y = boxMin.y + 0.5f * w, z = boxMin.z + 0.5f * w;
    for (; z < boxMax.z; z += w) {
      for (; y < boxMax.y; y += w) {
        for (; x < boxMax.x; x += w) {
          float distance;
          if (isInsideMesh(*tree, x, y, z, distance)) {
            points.push_back(lbxVec3f(x, y, z));
          }
        }
        x = boxMin.x;
      }
      y = boxMin.y;
    }
  }

  MeanValueMeshCoords mvm;
  mvm.calculateMVMCs(vertices, triangles, points, mMvmWeightFac);
  lbxPointList moved;
  mvm.transfer(vertices, moved);

  CpTimeSlice first;
  first.time = mCPSStart;
  for (const lbxVec3f &p : points) {
    ControlParticle particle;
    particle.pos = p;
    first.particles.push_back(particle);
  }
  mTimeSlices.push_back(std::move(first));

  for (double t = double(mCPSStart) + double(mCPSStep); t < double(mCPSEnd) && !points.empty();
       t += double(mCPSStep)) {
    CpTimeSlice slice;
    slice.time = float(t);
    triangles.clear();
    vertices.clear();
    normals.clear();
    object->getTriangles(t, triangles, vertices, normals, 1);
    mvm.transfer(vertices, moved);
    for (const lbxVec3f &p : moved) {
      ControlParticle particle;
      particle.pos = p;
      slice.particles.push_back(particle);
    }
    mTimeSlices.push_back(std::move(slice));
  }

  object->mGeoInitType = 0x1000000;
  object->setObjectId(ownId);
  delete tree;
  delete scene;
  delete globals;
  if (object->getGeoPartSlipValue() != 0.0f) {
    reverseSlices();
  }
  return 1;
}
