/*
 * Stores a triangle mesh with optional timed vertex sets and hands it out in the pose of a
 * requested time. initModel must run first, since getTriangles adds nothing until mLoaded is set.
 * From two sets on, verticesAt blends neighbouring sets and getTriangles overwrites mVertices with
 * the result, while extents and edge divisions look at the stored sets so that they cover the
 * whole motion.
 */
#include "triangle_model.h"

#include "fluid_messages.h"
#include "sim_globals.h"

#include <algorithm>

int lbxGeometryObjModel::initModel(int numVertices, const float *vertices, int numTriangles,
                                   const int *triangles, int frameCount, const float *frames)
{
  // A null array counts as empty whatever its count says, so the loops below never read through
  // it.
  const int n = vertices ? std::max(numVertices, 0) : 0;
  const int m = triangles ? std::max(numTriangles, 0) : 0;
  mVertices.resize(size_t(n));
  for (int i = 0; i < n; i++) {
    mVertices[size_t(i)] = lbxVec3f(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
  }
  // Each vertex gets the same placeholder normal (1, 1, 1), which keeps the normal list as long as
  // the vertex list when getTriangles appends both.
  mNormals.assign(size_t(n), lbxVec3f(1.0f));
  mTriangles.resize(size_t(3 * m));
  int errors = 0;
  for (int i = 0; i < 3 * m; i++) {
    int index = triangles[i];
    // With 4 vertices the valid indices are 0 to 3, so 4 becomes 0. The counter counts bad
    // indices, not triangles, so one triangle can add three.
    if (index < 0 || index >= n) {
      index = 0;
      errors++;
    }
    mTriangles[size_t(i)] = index;
  }
  if (errors > 0) {
    LBX_MSG("lbxGeometryObjModel::initModel", DM_ERROR, 1,
            "Triangle errors occurred (" << errors << ")!" << "\n");
  }
  LBX_MSG("lbxGeometryObjModel::initModel", DM_MSG, 10,
          "Csize:" << frameCount << ", Cvert:" << static_cast<const void *>(frames) << "\n");
  if (frames && frameCount >= 1) {
    for (int f = 0; f < frameCount; f++) {
      // A record holds 3 * n coordinates followed by its time. For n = 2 that is 7 floats: record
      // 1 starts at float 7 and its time is float 13.
      const float *record = frames + size_t(f) * size_t(3 * n + 1);
      lbxPointList set(static_cast<size_t>(n));
      for (int i = 0; i < n; i++) {
        set[size_t(i)] = lbxVec3f(record[3 * i], record[3 * i + 1], record[3 * i + 2]);
      }
      mAniVerts.push_back(set);
      mAniTimes.push_back(double(record[3 * n]));
    }
    LBX_MSG("lbxGeometryObjModel::initModel", DM_MSG, 1,
            "Ani sets inited: " << mAniVerts.size() << "," << mAniVerts.size() << " " << "\n");
  }
  // A single set is no animation: getTriangles then keeps using the vertices given above.
  if (hasMeshAnimation()) {
    mAnimated = 1;
  }
  mLoaded = 1;
  return 0;
}

void lbxGeometryObjModel::initialize(lbxSimGlobals *globals)
{
  searchMaterial(globals ? globals->mpMaterials : nullptr);
}

// Needs at least one stored set, which callers ensure through hasMeshAnimation. Times outside the
// stored range hold the first or last pose.
lbxPointList lbxGeometryObjModel::verticesAt(double t) const
{
  if (t <= mAniTimes.front()) {
    return mAniVerts.front();
  }
  if (t >= mAniTimes.back()) {
    return mAniVerts.back();
  }
  for (size_t k = 0; k + 1 < mAniTimes.size(); k++) {
    // The half-open interval never matches two equal times, so the divisor is not 0. Times 1 and 3
    // with t = 1.5 give w = 0.25: three quarters of the earlier set and one quarter of the later.
    if (mAniTimes[k] <= t && t < mAniTimes[k + 1]) {
      const float w = float((t - mAniTimes[k]) / (mAniTimes[k + 1] - mAniTimes[k]));
      lbxPointList r = mAniVerts[k];
      for (size_t i = 0; i < r.size() && i < mAniVerts[k + 1].size(); i++) {
        r[i] = r[i] * (1.0f - w) + mAniVerts[k + 1][i] * w;
      }
      return r;
    }
  }
  // A time strictly between the ends finds an interval above; a NaN fails every comparison and
  // gets the first set.
  return mAniVerts.front();
}

void lbxGeometryObjModel::getTriangles(double time, lbxTriangleList &triangles,
                                       lbxPointList &vertices, lbxPointList &normals, int)
{
  if (!mLoaded) {
    return;
  }
  if (hasMeshAnimation()) {
    mVertices = verticesAt(time);
  }
  // The lists may already hold other objects' vertices, so the offset is taken before inserting.
  // With 8 present, triangle 0, 1, 2 becomes 8, 9, 10.
  const int base = int(vertices.size());
  vertices.insert(vertices.end(), mVertices.begin(), mVertices.end());
  normals.insert(normals.end(), mNormals.begin(), mNormals.end());
  triangles.reserve(triangles.size() + mTriangles.size() / 3);
  for (size_t i = 0; i + 2 < mTriangles.size(); i += 3) {
    addTriangle(base + mTriangles[i], base + mTriangles[i + 1], base + mTriangles[i + 2], 0.0f,
                0.0f, 0.0f, 1, triangles);
  }
}

void lbxGeometryObjModel::getExtents(lbxVec3f &r_start, lbxVec3f &r_end) const
{
  // A mesh without vertices reports a box of zero size at the origin.
  r_start = r_end = lbxVec3f();
  bool first = true;
  auto extend = [&](const lbxPointList &list) {
    for (const lbxVec3f &v : list) {
      for (int c = 0; c < 3; c++) {
        // The first vertex replaces the zeros outright; otherwise a mesh spanning 5 to 7 would
        // start at 0. The flag is shared by all calls, so the box is the union of the sets.
        if (first || v[c] < r_start[c]) {
          r_start[c] = v[c];
        }
        if (first || v[c] > r_end[c]) {
          r_end[c] = v[c];
        }
      }
      first = false;
    }
  };
  if (!mAniVerts.empty()) {
    for (const lbxPointList &set : mAniVerts) {
      extend(set);
    }
  }
  else {
    extend(mVertices);
  }
}

int lbxGeometryObjModel::calcTriangleDivs(const lbxPointList &vertices,
                                          const lbxTriangleList &triangles, float size)
{
  LBX_MSG("lbxGeometryObjModel", DM_ERROR, 1, "calcTriangleDivs special!" << "\n");
  const size_t n = triangles.size();
  mTriangleDivs1.assign(n, 0);
  mTriangleDivs2.assign(n, 0);
  mTriangleDivs3.assign(n, 0.0f);
  const float limit = size * size;
  auto divisions = [&](const lbxVec3f &edge) {
    // Comparing squares avoids a root for short edges. With size 0.5 an edge of 1.7 gives 3
    // divisions and one of 0.4 gives 0.
    return edge.squaredLength() > limit ? int(edge.length() / size) : 0;
  };
  auto count = [&](const lbxPointList &v) {
    for (size_t i = 0; i < n; i++) {
      const int *p = triangles[i].points;
      // A triangle pointing past the end of this vertex list is skipped for it and keeps the
      // divisions found so far.
      if (size_t(std::max(p[0], std::max(p[1], p[2]))) >= v.size()) {
        continue;
      }
      const lbxVec3f &a = v[size_t(p[0])];
      mTriangleDivs1[i] = std::max(mTriangleDivs1[i], divisions(v[size_t(p[1])] - a));
      mTriangleDivs2[i] = std::max(mTriangleDivs2[i], divisions(v[size_t(p[2])] - a));
    }
  };
  count(vertices);
  if (hasMeshAnimation()) {
    for (const lbxPointList &set : mAniVerts) {
      count(set);
    }
  }
  return int(n);
}
