/*
 * Turns a grid of float values into a triangle mesh where the values cross mIsoValue, by marching
 * cubes. initializeIsosurface sets the grid size and allocates the field; getTriangles then runs
 * triangulate and appends the mesh to the scene's lists. During extraction, mEdgeSlots remembers
 * which vertex was made on which grid edge, so neighbouring cells share vertices instead of
 * repeating them. Smoothing, if switched on, works on the finished mesh.
 */
#include "iso_surface.h"

#include "fluid_messages.h"
#include "fluid_utilities.h"
#include "library_state.h"
#include "marching_cubes_tables.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <array>
#include <cmath>

IsoSurface::~IsoSurface()
{
  if (mpData) {
    MEM_free_block(mpData);
  }
}

void IsoSurface::setSubdivs(int subdivs)
{
  if (isInitialised()) {
    LBX_FATAL("IsoSurface::setSubdivs", "Changing subdivs after init!");
  }
  // The new value is stored even after the message above; resetEdgeSlots makes the arrays fit at
  // the next triangulate.
  mSubdivs = std::clamp(subdivs, 1, 10);
}

void IsoSurface::setUseFulledgeArrays(bool use)
{
  if (isInitialised()) {
    LBX_FATAL("IsoSurface::setUseFulledgeArrays", "Changing usefulledge after init!");
  }
  mUseFullEdgeArrays = use;
}

size_t IsoSurface::edgeSlotsNeeded() const
{
  // Full arrays hold one slot per grid point, the others just two layers of points, refined in x
  // and y. A grid of 10 by 10 by 10 needs 1000 slots in full, 200 with one subdivision and 800
  // with two.
  if (mUseFullEdgeArrays) {
    return size_t(mSizeX) * size_t(mSizeY) * size_t(mSizeZ);
  }
  return size_t(mSubdivs) * size_t(mSubdivs) * size_t(mSizeX) * size_t(mSizeY) * 2;
}

/* A setting changed after initialisation may need longer arrays than were made then. */
void IsoSurface::resetEdgeSlots()
{
  const size_t needed = edgeSlotsNeeded();
  for (auto &slots : mEdgeSlots) {
    // The arrays grow but never shrink here. The value -1 means that the edge has no vertex yet.
    if (slots.size() < needed) {
      slots.resize(needed);
    }
    std::fill(slots.begin(), slots.end(), -1);
  }
}

bool IsoSurface::initializeIsosurface(int x, int y, int z, const lbxVec3f &extent)
{
  mSubdivs = std::clamp(mSubdivs, 1, 10);
  if (mpData) {
    MEM_free_block(mpData);
    mpData = nullptr;
  }
  mSizeX = x;
  mSizeY = y;
  // The cell loop runs from 1 to below mSizeZ - 2, so a flat grid would yield no cells. With 5
  // layers there are two, k = 1 and k = 2.
  mSizeZ = z == 1 ? 5 : z;
  mDomainExtent = extent;
  // A box set beforehand is kept if it has a positive size on at least one axis. Otherwise the box
  // is centred on the origin: an extent of 2 gives -1 to 1.
  if (mEnd.x <= mStart.x && mEnd.y <= mStart.y && mEnd.z <= mStart.z) {
    mStart = extent * -0.5f;
    mEnd = extent * 0.5f;
  }
  mIndices.clear();
  mVertices.clear();
  for (auto &slots : mEdgeSlots) {
    slots.clear();
  }
  mpData = MEM_calloc_array<float>(size_t(mSizeX) * size_t(mSizeY) * size_t(mSizeZ),
                                   "IsoSurface field");
  if (!mpData) {
    return false;
  }
  resetEdgeSlots();
  LBX_MSG("IsoSurface::initializeIsosurface", DM_MSG, 10,
          "Inited, edgenodes:" << 3 * mEdgeSlots[0].size() << " subdivs:" << mSubdivs
                               << " fulledg:" << int(mUseFullEdgeArrays) << "\n");
  return true;
}

void IsoSurface::fillValues(float v)
{
  if (mpData) {
    std::fill(mpData, mpData + size_t(mSizeX) * size_t(mSizeY) * size_t(mSizeZ), v);
  }
}

lbxVec3f IsoSurface::gradientAt(int i, int j, int k) const
{
  // Lower neighbour minus upper one, so the vector points towards falling values. It is neither
  // divided by the spacing nor normalised, and it needs a neighbour on both sides of the point.
  return {value(i - 1, j, k) - value(i + 1, j, k), value(i, j - 1, k) - value(i, j + 1, k),
          value(i, j, k - 1) - value(i, j, k + 1)};
}

void IsoSurface::triangulate()
{
  const unsigned int start = currentTimeMs();
  if (!mpData) {
    LBX_FATAL("IsoSurface::triangulate", "no LBM object, and no scalar field...!");
    return;
  }
  mIndices.clear();
  mVertices.clear();
  // Indices left from the previous run would point into the vertex list just cleared.
  resetEdgeSlots();
  if (mSubdivs <= 1) {
    extractUnrefined();
  }
  else {
    extractRefined();
  }
  // Smoothing weakens as the subdivisions increase: the factor is 0.55 for one and 0.3025 for two.
  const float factor = mSubdivs > 0 ? float(std::pow(0.55, mSubdivs)) : 1.0f;
  if (mSmoothSurface > 0.0f || mSmoothNormals > 0.0f) {
    LBX_MSG("IsoSurface::triangulate", DM_MSG, 10, "Smoothing..." << "\n");
  }
  if (mSmoothSurface > 0.0f) {
    smoothVertexPositions(factor * mSmoothSurface, !(mSmoothNormals > 0.0f));
  }
  if (mSmoothNormals > 0.0f) {
    smoothVertexNormals(factor * mSmoothNormals);
  }
  LBX_MSG("IsoSurface::triangulate", DM_MSG, 10,
          "took " << formatDuration(currentTimeMs() - start) << ", S(" << mSmoothSurface << ","
                  << mSmoothNormals << ")," << " verts:" << mVertices.size()
                  << " tris:" << mIndices.size() / 3 << " subdivs:" << mSubdivs << "\n");
}

void IsoSurface::extractUnrefined()
{
  // Points lie half a step inside the box. With 12 points over 0 to 10 the spacing is 1, point 1
  // sits at 0.5 and point 10 at 9.5.
  const double spacing[3] = {(double(mEnd.x) - mStart.x) / double(mSizeX - 2),
                             (double(mEnd.y) - mStart.y) / double(mSizeY - 2),
                             (double(mEnd.z) - mStart.z) / double(mSizeZ - 2)};
  const size_t layer = size_t(mSizeX) * size_t(mSizeY);
  auto point_at = [&](int i, int j, int k) {
    return lbxVec3f(float(mStart.x + (i - 0.5) * spacing[0]),
                    float(mStart.y + (j - 0.5) * spacing[1]),
                    float(mStart.z + (k - 0.5) * spacing[2]));
  };
  /* Per edge: the axis of its slot array and its start point on the cell's lower (0) or upper
   * (1) face. */
  static constexpr int EDGE_AXIS[12] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};
  static constexpr int EDGE_START[12][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0},
                                            {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1},
                                            {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  static constexpr auto EDGE_MASKS = [] {
    std::array<short, 256> masks{};
    for (int c = 0; c < 256; c++) {
      masks[size_t(c)] = short(mcEdgeMask(c));
    }
    return masks;
  }();
  /* A float is below the (double) threshold exactly when it is below this float. */
  float below = float(mIsoValue);
  // If the conversion rounded down, a field value equal to the rounded float is still below the
  // threshold, so the limit moves up by one float to include it.
  if (double(below) < mIsoValue) {
    below = std::nextafter(below, HUGE_VALF);
  }
  // Cells start at 1 and end at size - 3 on each axis, so their corners reach from 1 to size - 2
  // and gradientAt can still read one point further on both sides.
  for (int k = 1; k < mSizeZ - 2; k++) {
    for (int j = 1; j < mSizeY - 2; j++) {
      /* The four rows of points the cells of this row span: (j, k), (j+1, k), (j, k+1),
       * (j+1, k+1). A cell's upper corners along x are the next cell's lower ones. */
      const float *row00 = mpData + size_t(mSizeX) * (size_t(j) + size_t(mSizeY) * size_t(k));
      const float *row10 = row00 + mSizeX, *row01 = row00 + layer, *row11 = row01 + mSizeX;
      int high_bits = (row00[1] < below ? 0x02 : 0) | (row10[1] < below ? 0x04 : 0) |
                      (row01[1] < below ? 0x20 : 0) | (row11[1] < below ? 0x40 : 0);
      for (int i = 1; i < mSizeX - 2; i++) {
        // The upper x corners 1, 2, 5 and 6 of the previous cell become corners 0, 3, 4 and 7 of
        // this one, which saves four comparisons. Bits 0x06 turn into 0x09.
        const int low_bits = ((high_bits & 0x22) >> 1) | ((high_bits & 0x44) << 1);
        high_bits = (row00[i + 1] < below ? 0x02 : 0) | (row10[i + 1] < below ? 0x04 : 0) |
                    (row01[i + 1] < below ? 0x20 : 0) | (row11[i + 1] < below ? 0x40 : 0);
        const int cube_case = low_bits | high_bits;
        const int mask = EDGE_MASKS[size_t(cube_case)];
        // No edge is crossed when all eight corners lie on the same side, so the cell is left
        // before its values are gathered.
        if (mask == 0) {
          continue;
        }
        float values[8];
        for (int n = 0; n < 8; n++) {
          values[n] = value(i + MC_CORNER_OFFSETS[n][0], j + MC_CORNER_OFFSETS[n][1],
                            k + MC_CORNER_OFFSETS[n][2]);
        }
        int edge_vertex[12];
        for (int e = 0; e < 12; e++) {
          if (!(mask & (1 << e))) {
            continue;
          }
          const int a = i + EDGE_START[e][0], b = j + EDGE_START[e][1];
          const int c = EDGE_START[e][2];
          // A slot is named by the edge's axis and start point, which gives the same slot from
          // every cell around that edge. In a 10 by 10 layer, edge 5 of cell (3, 2, 4) starts at
          // (4, 2) on the upper face: slot 124 with two layers, 524 with full arrays.
          const size_t slot = size_t(a) + size_t(mSizeX) * size_t(b) +
                              layer * size_t(mUseFullEdgeArrays ? k + c : c);
          int &index = mEdgeSlots[EDGE_AXIS[e]][slot];
          if (index < 0) {
            const int ca = MC_EDGE_CORNERS[e][0], cb = MC_EDGE_CORNERS[e][1];
            const int *oa = MC_CORNER_OFFSETS[ca], *ob = MC_CORNER_OFFSETS[cb];
            // The fraction of the way from corner ca to cb. The corners of a crossed edge lie on
            // different sides of the threshold, so the divisor is not 0. With values 0.4 and 0.8
            // and a threshold of 0.5, mu is 0.25.
            const float mu = float((mIsoValue - values[ca]) / (values[cb] - values[ca]));
            const lbxVec3f pa = point_at(i + oa[0], j + oa[1], k + oa[2]);
            const lbxVec3f pb = point_at(i + ob[0], j + ob[1], k + ob[2]);
            IsoVertex v;
            v.position = pa + (pb - pa) * mu;
            v.normal = gradientAt(i + ob[0], j + ob[1], k + ob[2]) * mu +
                       gradientAt(i + oa[0], j + oa[1], k + oa[2]) * (1.0f - mu);
            index = int(mVertices.size());
            mVertices.push_back(v);
          }
          edge_vertex[e] = index;
        }
        // Each row lists edge numbers, three to a triangle, and a negative entry ends it.
        for (const short *t = MC_TRIANGLE_TABLE[cube_case]; *t >= 0; t++) {
          mIndices.push_back(unsigned(edge_vertex[*t]));
        }
      }
    }
    // The upper face of this layer is the lower face of the next, so its slots move down and the
    // upper ones are emptied. Edges along z use the lower half only; for them the copy brings in
    // -1 and thereby clears them.
    if (!mUseFullEdgeArrays) {
      for (auto &slots : mEdgeSlots) {
        std::copy(slots.begin() + ptrdiff_t(layer), slots.begin() + ptrdiff_t(2 * layer),
                  slots.begin());
        std::fill(slots.begin() + ptrdiff_t(layer), slots.begin() + ptrdiff_t(2 * layer), -1);
      }
    }
  }
  // The blended gradients have arbitrary lengths until this point.
  for (IsoVertex &v : mVertices) {
    v.normal.normalize();
  }
}

void IsoSurface::getTriangles(double /*time*/, lbxTriangleList &triangles,
                              lbxPointList &vertices, lbxPointList &normals, int objectId)
{
  if (!isInitialised()) {
    LBX_MSG("D", DM_MSG, 10, "IsoSurface::getTriangles warning: Not initialized! " << "\n");
    return;
  }
  triangulate();
  // One offset shifts the indices for both lists, which works only if they were equally long
  // before.
  if (vertices.size() != normals.size()) {
    setLibraryState(-3);
    messageOutputFunc("getTriangles Error", DM_FATAL,
                      "For '" + mName + "': Vertices and normal array sizes to not match!!!", 0);
    return;
  }
  const int offset = int(vertices.size());
  for (const IsoVertex &v : mVertices) {
    vertices.push_back(v.position);
  }
  for (const IsoVertex &v : mVertices) {
    normals.push_back(v.normal);
  }
  int flags = (mVisible ? TRI_GEOMETRY : 0) | (mCastShadows ? TRI_CASTSHADOWS : 0);
  // Each init id gets a bit of its own above the lowest five: id 3 sets bit 7, which is 128.
  if (mGeoInitId > 0) {
    flags |= (1 << (mGeoInitId + 4)) | mGeoInitType;
  }
  for (size_t t = 0; t + 2 < mIndices.size(); t += 3) {
    lbxTriangle tri;
    for (int c = 0; c < 3; c++) {
      tri.points[c] = int(mIndices[t + size_t(c)]) + offset;
    }
    tri.smooth = 1;
    tri.objectId = objectId;
    tri.flags = flags;
    // The face normal is not set here; lbxScene::buildScene computes it from the transformed
    // vertices.
    triangles.push_back(tri);
  }
}
