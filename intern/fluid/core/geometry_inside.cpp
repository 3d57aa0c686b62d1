/* Inside tests against the scene's triangles.
 *
 * The accurate test follows the ray through every surface it crosses and counts the crossings
 * per object: an odd count means the point is inside, and the first exit from an object is its
 * distance. Where the orientation of an object's first crossing contradicts its parity (a ray
 * grazing an edge), the first crossing decides. A ray can cross no more surfaces than there are
 * triangles; a walk longer than that is stuck on a degenerate mesh and counts as outside. */
#include "lbm_solver_interface.h"

#include "scene/fluid_messages.h"
#include "scene/geometry_scene.h"
#include "scene/sim_globals.h"
#include "scene/geometry_tree.h"

// Must run before the inside tests and velocity queries of an init, which read the object list,
// the per-object arrays and the tree set up here. Without globals or a scene it returns early and
// leaves these members as they were.
void LbmSolverInterface::initGeoTree()
{
  const char *from = "LbmSolverInterface::initGeoTree";
  if (!mpGlobals) {
    LBX_FATAL(from, "Requires globals!");
    return;
  }
  lbxScene *scene = mpGlobals->mpSimulationScene;
  if (!scene) {
    LBX_FATAL(from, "Requires globals!");
    return;
  }
  mpGeoObjects = scene->getObjects();
  const size_t count = mpGeoObjects->size();
  mGeoObjCrossings.resize(count);
  mGeoObjFirstExit.resize(count);
  // One object that asks for the accurate test switches it on for queries against all objects;
  // nothing here switches it off again.
  for (const lbxGeometryObject *obj : *mpGeoObjects) {
    if (obj->getAccurateInit()) {
      mAccurateGeoInit = 1;
    }
  }
  LBX_MSG(from, DM_MSG, 9, "Accurate geo init: " << mAccurateGeoInit);
  LBX_MSG(from, DM_MSG, 10, "Objects: " << count);
  freeGeoTree();
  mpGeoTree = new lbxTree(15, 8, scene, 1 << (mGeoInitId + 4));
}

// Resetting the pointer matters: isPointInsideGeometry answers false on a null tree, and a second
// call then deletes nothing.
void LbmSolverInterface::freeGeoTree()
{
  delete mpGeoTree;
  mpGeoTree = nullptr;
}

// These are unit vectors, so hit distances along them are in world units. Any value other than 1,
// 2, -1 and -2, including 0, means +x.
static lbxVec3f ray_direction(int direction)
{
  switch (direction) {
  case 1:
    return lbxVec3f(0.0f, 1.0f, 0.0f);
  case 2:
    return lbxVec3f(0.0f, 0.0f, 1.0f);
  case -1:
    return lbxVec3f(0.0f, -1.0f, 0.0f);
  case -2:
    return lbxVec3f(0.0f, 0.0f, -1.0f);
  default:
    return lbxVec3f(1.0f, 0.0f, 0.0f);
  }
}

bool LbmSolverInterface::isPointInsideGeometry(const lbxVec3f &point, int mask, int &r_id,
                                               float &r_distance, int direction)
{
  const bool report = debugLevel >= 1 && geometryDebug;
  r_id = -1;
  r_distance = -1.0f;
  if (!mpGeoTree) {
    return false;
  }
  const lbxVec3f dir = ray_direction(direction);
  lbxVec3f origin = point + lbxVec3f(0.0001f);
  auto query = [&](const lbxVec3f &from, float &d, lbxVec3f &n, const lbxTriangle *&tri) {
    const lbxRay ray(from, dir, 0, 1.0f, mpGlobals);
    if (direction != 0) {
      mpGeoTree->nearestHitVariant(ray, d, n, tri, mask, false);
    } else {
      mpGeoTree->nearestHit(ray, d, n, tri, mask, false);
    }
  };
  if (report) {
    LBX_MSG("IIIstart", DM_MSG, 1,
            "point " << vectorText(point.x, point.y, point.z) << " dir " << direction);
  }

  if (!mAccurateGeoInit) {
    float d;
    lbxVec3f n;
    const lbxTriangle *tri;
    query(origin, d, n, tri);
    if (!tri) {
      return false;
    }
    // The quick test looks at the nearest surface alone: a normal pointing along the ray means the
    // ray leaves the object there, so the point is inside. It relies on normals that point
    // outwards.
    if (dot(n, dir) > 0.0f) {
      r_id = tri->objectId;
      if (report) {
        LBX_MSG("IIO", DM_MSG, 1, "inside object " << r_id << " at " << d);
      }
      return true;
    }
    return false;
  }

  const size_t objects = mGeoObjCrossings.size();
  // mark keeps each object's first crossing: -1 for an exit, 1 for an entry, 0 for none. The two
  // member arrays are scratch space reset per query, so queries on one solver must not overlap.
  std::vector<int, MEM_Allocator<int>> mark(objects, 0);
  for (size_t i = 0; i < objects; i++) {
    mGeoObjCrossings[i] = 0;
    mGeoObjFirstExit[i] = -1.0f;
  }
  float firstDistance = -1.0f;
  int firstId = -1;
  bool anyHit = false;
  const int triangleCount = mpGeoTree->getTriangleCount();
  int crossings = 0;
  while (true) {
    float d;
    lbxVec3f n;
    const lbxTriangle *tri;
    query(origin, d, n, tri);
    if (!tri) {
      break;
    }
    if (++crossings > triangleCount) {
      if (report) {
        LBX_MSG("CHIII", DM_MSG, 1, "more crossings than triangles, taken as outside");
      }
      r_id = -1;
      r_distance = -1.0f;
      return false;
    }
    const size_t obj = size_t(tri->objectId);
    const lbxVec3f hit = origin + dir * d;
    const bool exit = dot(n, dir) > 0.0f;
    // A hit whose object id lies beyond the arrays is not counted, but it still moves the ray on.
    if (obj < objects) {
      mGeoObjCrossings[obj]++;
      if (exit) {
        if (mGeoObjFirstExit[obj] < 0.0f) {
          mGeoObjFirstExit[obj] = d;
        }
        if (mark[obj] == 0) {
          mark[obj] = -1;
        }
      } else if (mark[obj] == 0) {
        mark[obj] = 1;
      }
    }
    // From here n points along the ray for entries and exits alike, so the small step below lands
    // behind the surface and the next query does not find the same triangle again.
    if (!exit) {
      n = -n;
    }
    if (!anyHit) {
      anyHit = true;
      firstDistance = d;
      firstId = tri->objectId;
    }
    if (report) {
      LBX_MSG("III", DM_MSG, 1,
              (exit ? "exit " : "entry ") << "object " << tri->objectId << " at " << d);
    }
    origin = hit + n * 0.00001f;
  }

  // Adding one flips the parity where it contradicts mark. Two crossings with an exit first (mark
  // -1, expected 1) become three, so inside; a single crossing that is an entry (mark 1, expected
  // -1) becomes two, so outside.
  for (size_t i = 0; i < objects; i++) {
    if (mGeoObjCrossings[i] <= 0) {
      continue;
    }
    const int expected = (mGeoObjCrossings[i] & 1) ? -1 : 1;
    if (mark[i] != expected) {
      mGeoObjCrossings[i]++;
    }
  }
  r_distance = -1.0f;
  if (objects == 0) {
    r_distance = firstDistance;
    r_id = firstId;
    return false;
  }
  int best = -1;
  for (size_t i = 0; i < objects; i++) {
    // After the correction an odd count implies that an exit came first, so an exit distance was
    // recorded. At equal distances the lower object index wins.
    if ((mGeoObjCrossings[i] & 1) && mGeoObjFirstExit[i] > 0.0f &&
        (best < 0 || mGeoObjFirstExit[i] < mGeoObjFirstExit[size_t(best)])) {
      best = int(i);
    }
  }
  if (best >= 0) {
    r_distance = mGeoObjFirstExit[size_t(best)];
    r_id = best;
    if (report) {
      LBX_MSG("CHIII", DM_MSG, 1, "inside object " << r_id << " exit " << r_distance);
    }
    return true;
  }
  // Outside, id and distance still describe the first surface hit, or stay -1 when there was none.
  // initGeometryFlags uses the distance to skip ahead; the id must not be read as containment.
  r_distance = firstDistance;
  r_id = firstId;
  if (report) {
    LBX_MSG("CHIII", DM_MSG, 1, "outside, first hit " << r_id << " at " << r_distance);
  }
  return false;
}

// Candidates compete by squared length. The result stays zero without globals, without an object
// list or when no object has a matching type.
lbxVec3f LbmSolverInterface::getGeoMaxMovementVelocity(double time, double dt)
{
  lbxVec3f result;
  if (!mpGlobals || !mpGeoObjects) {
    return result;
  }
  for (lbxGeometryObject *obj : *mpGeoObjects) {
    const int type = obj->getGeoInitType();
    if (!(type & (FGI_FLUID | FGI_MBNDINFLOW))) {
      continue;
    }
    const lbxVec3f move = obj->farthestPointDisplacement(time, time + dt);
    if (normSquare(move) > normSquare(result)) {
      result = move;
    }
    const lbxVec3f initial = obj->initialVelocityAt(time);
    if (normSquare(initial) > normSquare(result)) {
      result = initial;
    }
  }
  LBX_MSG("LbmSolverInterface::getGeoMaxMovementVelocity", DM_ERROR, 1,
          "max=" << vectorText(result.x, result.y, result.z));
  return result;
}
