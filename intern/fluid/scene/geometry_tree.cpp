/*
 * Builds a binary space partition over the scene's triangles and finds the nearest one a ray hits.
 * The constructor filters the triangles by mask, computes their boxes, splits the root recursively
 * and finally copies each leaf's triangles into one contiguous array of hit records. nearestHit
 * walks the cells from near to far along the ray and tests only those records, going back to the
 * scene for the vertex normals of the winner. The tree points into the scene's triangle list, so
 * the scene must outlive it and stay unbuilt meanwhile.
 */
#include "geometry_tree.h"

#include "fluid_messages.h"
#include "geometry_scene.h"
#include "library_state.h"

#include <algorithm>
#include <cfloat>

namespace {
/* Beyond this the build stops splitting and is discarded. */
constexpr int MAX_NODES = 13421772;
// Bounds both the depth the constructor accepts and the stack in nearestHit. A walk has at most
// one far child waiting per level, so a depth of 49 needs at most 49 entries.
constexpr int STACK_SIZE = 50;
}  // namespace

lbxTree::lbxTree(int maxDepth, int maxTrianglesPerLeaf, lbxScene *scene, int triangleMask)
    : mpScene(scene), mMaxDepth(maxDepth), mMaxListLength(maxTrianglesPerLeaf)
{
  const lbxTriangleList &all = scene->getTriangles();
  const lbxPointList &v = scene->getVertices();
  if (all.empty()) {
    LBX_MSG("lbxTree::lbxTree", DM_WARNING, 1, "No triangles (" << 0 << ")!\n");
    return;
  }
  if (maxDepth >= STACK_SIZE) {
    LBX_FATAL("lbxTree::lbxTree", "Depth to high (" << maxDepth << ")!\n");
    return;
  }
  // Any vertex will do as a seed. It comes from the first triangle even if the mask rejects that
  // one, which can only make the box larger.
  mStart = mEnd = v[size_t(all[0].points[0])];
  std::vector<Box, MEM_Allocator<Box>> boxes;
  for (const lbxTriangle &t : all) {
    if (!(t.flags & triangleMask)) {
      continue;
    }
    Box b{v[size_t(t.points[0])], v[size_t(t.points[0])]};
    for (int c = 0; c < 3; c++) {
      const lbxVec3f &p = v[size_t(t.points[c])];
      for (int a = 0; a < 3; a++) {
        b.start[a] = std::min(b.start[a], p[a]);
        b.end[a] = std::max(b.end[a], p[a]);
      }
    }
    for (int a = 0; a < 3; a++) {
      mStart[a] = std::min(mStart[a], b.start[a]);
      mEnd[a] = std::max(mEnd[a], b.end[a]);
    }
    mTriangles.push_back(&t);
    boxes.push_back(b);
  }
  // The margin gives a flat set of triangles, such as a single plane, a box with some thickness.
  mStart -= lbxVec3f(1e-5f);
  mEnd += lbxVec3f(1e-5f);
  mpRoot = new lbxTreeNode();
  // The class's operator new is noexcept and returns null on failure, so this test is meaningful.
  // Without a root, nearestHit reports no hit.
  if (!mpRoot) {
    return;
  }
  mpRoot->mStart = mStart;
  mpRoot->mEnd = mEnd;
  // Nodes hold positions in mTriangles, and boxes was filled in step with it, so one index serves
  // both.
  for (int i = 0; i < int(mTriangles.size()); i++) {
    mpRoot->mTriangles.push_back(i);
  }
  mNumNodes = 1;
  split(mpRoot, 0, boxes);
  LBX_MSG("lbxTree::lbxTree", DM_MSG, 2,
          "Generated Tree: Nodes " << mNumNodes - 1 << ", Depth " << mCurrentDepth << " with "
                                   << all.size() << " triangles" << "\n");
  if (mMemoryExceeded) {
    LBX_MSG("lbxTree::lbxTree", DM_ERROR, 1, "Aborted... " << mNumNodes << "\n");
    freeNode(mpRoot);
    mpRoot = nullptr;
    return;
  }
  addHitRecords(mpRoot);
}

void lbxTree::addHitRecords(lbxTreeNode *node)
{
  // A node with only its first child can exist after a failed allocation, but the constructor has
  // dropped such a tree before this runs. Testing one child is therefore enough to tell a leaf.
  if (node->mpChild[0]) {
    addHitRecords(node->mpChild[0]);
    addHitRecords(node->mpChild[1]);
    return;
  }
  const lbxPointList &v = mpScene->getVertices();
  node->mFirstRecord = int(mHitRecords.size());
  node->mRecordCount = int(node->mTriangles.size());
  for (int i : node->mTriangles) {
    const lbxTriangle *t = mTriangles[size_t(i)];
    const lbxVec3f &p0 = v[size_t(t->points[0])];
    mHitRecords.push_back({p0, v[size_t(t->points[1])] - p0, v[size_t(t->points[2])] - p0,
                           t->flags, t});
  }
  node->mTriangles = {};
}

lbxTree::~lbxTree()
{
  freeNode(mpRoot);
}

void lbxTree::freeNode(lbxTreeNode *node)
{
  if (node) {
    freeNode(node->mpChild[0]);
    freeNode(node->mpChild[1]);
    delete node;
  }
}

void lbxTree::split(lbxTreeNode *node, int depth, const std::vector<Box, MEM_Allocator<Box>> &boxes)
{
  mCurrentDepth = std::max(mCurrentDepth, depth);
  if (int(node->mTriangles.size()) <= mMaxListLength || depth >= mMaxDepth || mMemoryExceeded) {
    return;
  }
  const lbxVec3f size = node->mEnd - node->mStart;
  // The longest side is split, and a tie keeps the lower axis: a size of (2, 4, 4) gives y.
  int axis = 0;
  if (size.y > size.x) {
    axis = 1;
  }
  if (size.z > size[axis]) {
    axis = 2;
  }
  node->mSplitAxis = axis;
  // Slightly below the middle, so that a face lying exactly on the centre plane goes to one child
  // instead of both. A cell from 0 to 2 is cut at 0.999998, and a face at 1 lands in the upper
  // child only.
  const float at = node->mStart[axis] + (node->mEnd[axis] - node->mStart[axis]) * 0.499999f;
  node->mSplitPosition = at;
  for (int c = 0; c < 2; c++) {
    lbxTreeNode *child = new lbxTreeNode();
    if (!child) {
      mMemoryExceeded = 1;
      return;
    }
    child->mStart = node->mStart;
    child->mEnd = node->mEnd;
    child->mSplitAxis = (axis + 1) % 3;
    (c == 0 ? child->mEnd : child->mStart)[axis] = at;
    node->mpChild[c] = child;
    if (++mNumNodes > MAX_NODES) {
      mMemoryExceeded = 1;
    }
  }
  for (int i : node->mTriangles) {
    const Box &b = boxes[size_t(i)];
    int in = 0;
    for (lbxTreeNode *child : node->mpChild) {
      // The comparison is inclusive and looks at the box on the split axis only. A triangle that
      // spans or touches the plane goes into both children, so none is lost at the border.
      if (child->mStart[axis] <= b.end[axis] && child->mEnd[axis] >= b.start[axis]) {
        child->mTriangles.push_back(i);
        in++;
      }
    }
    mTriDoubles += in == 2 ? 1 : 0;
  }
  // The indices now live in the children, so the parent's list is given up before the recursion
  // goes deeper.
  node->mTriangles.clear();
  node->mTriangles.shrink_to_fit();
  split(node->mpChild[0], depth + 1, boxes);
  split(node->mpChild[1], depth + 1, boxes);
}

/* Moeller and Trumbore, "Fast, minimum storage ray/triangle intersection" (1997). */
bool lbxTree::hitTriangle(const HitRecord &t, const lbxVec3f &o, const lbxVec3f &d, float &r_t,
                          float &r_u, float &r_v)
{
  const lbxVec3f &p0 = t.p0, &e1 = t.e1, &e2 = t.e2;
  const lbxVec3f p = cross(d, e2);
  const float det = dot(e1, p);
  // A determinant near 0 means a ray parallel to the triangle or a triangle without area. Either
  // sign passes, so both sides can be hit.
  if (det > -1e-12f && det < 1e-12f) {
    return false;
  }
  const float inv = 1.0f / det;
  const lbxVec3f s = o - p0;
  r_u = dot(s, p) * inv;
  if (r_u < 0.0f || r_u > 1.0f) {
    return false;
  }
  const lbxVec3f q = cross(s, e1);
  r_v = dot(d, q) * inv;
  if (r_v < 0.0f || r_u + r_v > 1.0f) {
    return false;
  }
  // The distance is in multiples of the length of d. For corners (0,0,0), (1,0,0), (0,1,0) and a
  // ray from (0.25, 0.25, 1) along (0, 0, -1), det is 1, u and v are 0.25 and the distance is 1.
  r_t = dot(e2, q) * inv;
  return r_t >= 0.0f;
}

void lbxTree::nearestHit(const lbxRay &ray, float &r_distance, lbxVec3f &r_normal,
                         const lbxTriangle *&r_triangle, int flagMask, bool smoothNormals) const
{
  r_triangle = nullptr;
  r_distance = -1.0f;
  if (!mpRoot) {
    return;
  }
  const lbxVec3f &o = ray.getOrigin(), &d = ray.getDirection();
  /* The part of the ray inside the tree's box. */
  float tn = 0.0f, tf = FLT_MAX;
  for (int a = 0; a < 3; a++) {
    // A zero component cannot be divided by. Such a ray stays between the two planes of this axis
    // or misses the box altogether.
    if (d[a] == 0.0f) {
      if (o[a] < mStart[a] || o[a] > mEnd[a]) {
        return;
      }
      continue;
    }
    float t0 = (mStart[a] - o[a]) / d[a], t1 = (mEnd[a] - o[a]) / d[a];
    if (t0 > t1) {
      std::swap(t0, t1);
    }
    tn = std::max(tn, t0);
    tf = std::min(tf, t1);
  }
  if (tn > tf) {
    return;
  }
  // Widened a little so that rounding does not cut off a hit on the border of the box.
  tn = std::max(0.0f, tn - 1e-5f);
  tf += 1e-5f;

  struct Entry {
    const lbxTreeNode *node;
    float tn, tf;
  } stack[STACK_SIZE + 1];
  int depth = 0;
  const lbxTreeNode *node = mpRoot;
  float best = FLT_MAX, bestU = 0.0f, bestV = 0.0f;
  while (node) {
    while (node->mpChild[0]) {
      const int a = node->mSplitAxis;
      const float p = node->mSplitPosition;
      // Near means the side that holds the origin, whatever the direction; an origin on the plane
      // counts as the lower side.
      const lbxTreeNode *near_child = o[a] <= p ? node->mpChild[0] : node->mpChild[1];
      const lbxTreeNode *far_child = near_child == node->mpChild[0] ? node->mpChild[1] :
                                                                     node->mpChild[0];
      if (d[a] == 0.0f) {
        node = near_child;
        continue;
      }
      const float t = (p - o[a]) / d[a];
      // A plane behind the origin or past the interval leaves only the near side, one before the
      // interval only the far side. Otherwise both are crossed: with the plane at t = 1 and an
      // interval of 0 to 3, the near child gets 0 to 1 and the far child waits with 1 to 3.
      if (t > tf || t < 0.0f) {
        node = near_child;
      }
      else if (t < tn) {
        node = far_child;
      }
      else {
        stack[depth++] = {far_child, t, tf};
        tf = t;
        node = near_child;
      }
    }
    const HitRecord *record = mHitRecords.data() + node->mFirstRecord;
    for (const HitRecord *end = record + node->mRecordCount; record != end; record++) {
      if (flagMask != 0 && !(record->flags & flagMask)) {
        continue;
      }
      float t, u, v;
      if (hitTriangle(*record, o, d, t, u, v) && (!r_triangle || t < best)) {
        best = t;
        bestU = u;
        bestV = v;
        r_triangle = record->triangle;
      }
    }
    /* A hit no farther than this cell's part of the ray is the nearest. */
    if (r_triangle && best <= tf) {
      break;
    }
    // A hit beyond tf belongs to a triangle reaching out of this cell, and a later cell may hold a
    // nearer one. Waiting cells come off the stack in order along the ray, so once the hit lies
    // before the next one's start the search can end.
    node = nullptr;
    while (depth > 0 && !node) {
      const Entry &e = stack[--depth];
      if (r_triangle && best < e.tn) {
        depth = 0;
        break;
      }
      node = e.node;
      tn = e.tn;
      tf = e.tf;
    }
  }
  if (!r_triangle) {
    return;
  }
  r_distance = best;
  const lbxPointList &n = mpScene->getVertexNormals();
  const lbxVec3f &n0 = n[size_t(r_triangle->points[0])], &n1 = n[size_t(r_triangle->points[1])],
                 &n2 = n[size_t(r_triangle->points[2])];
  if (smoothNormals) {
    // u and v are the weights of the second and third corner, and the first gets the rest.
    r_normal = n0 * (1.0f - bestU - bestV) + n1 * bestU + n2 * bestV;
  }
  else {
    r_normal = (n0 + n1 + n2) * (1.0f / 3.0f);
  }
  normalize(r_normal);
}
