/* The iso-surface beyond plain marching cubes: extraction on a subdivided grid with the
 * particles mixed in, vertex normals from the triangles, and the diffusion smoothing of
 * positions and normals. */
#include "iso_surface.h"

#include "fluid_messages.h"
#include "marching_cubes_tables.h"
#include "particle_tracer.h"

#include <algorithm>
#include <cmath>

namespace {
// Sizes the sample layers that extractRefined keeps on the stack. It must not drop below the upper
// clamp of setSubdivs, because S + 1 samples are written along each axis.
constexpr int MAX_SUBDIVS = 10;
/* The particle type that adds detail to the surface. */
constexpr int SURFACE_PARTICLE = 4;
}  // namespace

// Works through the fine layers in z. For each coarse cell it interpolates two sample layers, adds
// the particles nearby and runs marching cubes on the S * S fine cells between them. It appends to
// mVertices and mIndices and does not clear edge slots that are already large enough, so the lists
// must be empty and the slots -1 on entry.
void IsoSurface::extractRefined()
{
  const int S = mSubdivs;
  // Grid point i lies at mStart + (i - 0.5) * coarse, so the division is by size - 2. With 66
  // points over a length of 1 the spacing is 1/64, and S = 2 halves it to 1/128.
  const double coarse[3] = {(double(mEnd.x) - mStart.x) / double(mSizeX - 2),
                            (double(mEnd.y) - mStart.y) / double(mSizeY - 2),
                            (double(mEnd.z) - mStart.z) / double(mSizeZ - 2)};
  const double fine[3] = {coarse[0] / S, coarse[1] / S, coarse[2] / S};
  if (mUseFullEdgeArrays) {
    LBX_MSG("IsoSurface::triangulate", DM_ERROR, 1, "Disabling mUseFullEdgeArrays!" << "\n");
  }
  // The slots hold two fine z layers at a time, the lower one first and the upper one from offset
  // upper on. A 10 x 10 grid with S = 3 gives W = 30, upper = 900 and 1800 slots per axis.
  const size_t W = size_t(mSizeX) * size_t(S);
  const size_t upper = size_t(mSizeY) * size_t(S) * W;
  const size_t needed = 2 * upper;
  for (auto &slots : mEdgeSlots) {
    if (slots.size() < needed) {
      slots.assign(needed, -1);
    }
  }

  /* Per coarse cell the taking-part particles in list order, chained by index. */
  const size_t cells = size_t(mSizeX) * size_t(mSizeY) * size_t(mSizeZ);
  // Particles 4, 7 and 9 in one cell give head 4, next[4] = 7, next[7] = 9 and next[9] = -1.
  // Appending through tail keeps the list order, which matters because a sample that has passed 1
  // takes no further contribution.
  std::vector<int, MEM_Allocator<int>> head, tail, next;
  const ParticleList *parts = mpIsoParts ? &mpIsoParts->mParts : nullptr;
  int used = 0;
  if (parts) {
    head.assign(cells, -1);
    tail.assign(cells, -1);
    next.assign(parts->size(), -1);
    for (size_t p = 0; p < parts->size(); p++) {
      const ParticleObject &part = (*parts)[p];
      // The low byte of the status is compared as a whole as the type, so flags in the higher bits
      // do not disturb the match.
      if ((part.mStatus & PART_REMOVED) || (part.mStatus & 0xff) != SURFACE_PARTICLE) {
        continue;
      }
      const int cx = int(part.mPos.x), cy = int(part.mPos.y), cz = int(part.mPos.z);
      if (cx < 0 || cy < 0 || cz < 0 || cx > mSizeX - 1 || cy > mSizeY - 1 || cz > mSizeZ - 1) {
        continue;
      }
      const size_t c = size_t(cx) + size_t(mSizeX) * (size_t(cy) + size_t(mSizeY) * size_t(cz));
      if (tail[c] < 0) {
        head[c] = int(p);
      }
      else {
        next[size_t(tail[c])] = int(p);
      }
      tail[c] = int(p);
      used++;
    }
  }
  LBX_MSG("IsoSurface::triangulate", DM_MSG, 9,
          "Starting. Parts in use:" << used << ", Subdivs:" << S << "\n");

  float L[2][MAX_SUBDIVS + 1][MAX_SUBDIVS + 1];
  // Axis and lower end of each cube edge, so that neighbouring cells name a shared edge alike.
  // Edge 2 starts at (0, 1, 0) along x, which is the slot of edge 0 in the next cell in y.
  static constexpr int EDGE_AXIS[12] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};
  static constexpr int EDGE_START[12][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0},
                                            {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1},
                                            {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Starts half a coarse cell below mStart.z and gains one fine step per pass. At s = S it has
  // reached mStart.z + 0.5 * coarse[2], the place of grid point 1.
  double pz = double(mStart.z) - 0.5 * coarse[2];
  for (int s = 1; s < (mSizeZ - 2) * S; s++) {
    pz += fine[2];
    // Splits the fine layer into coarse cell and remainder: s = 7 with S = 3 gives kc = 2 and ks =
    // 1. Cells with kc = 0 are skipped, but only after pz has advanced, or all later layers would
    // sit too low.
    const int kc = s / S, ks = s - kc * S;
    if (kc < 1) {
      continue;
    }
    for (int j = 1; j < mSizeY - 2; j++) {
      for (int i = 1; i < mSizeX - 2; i++) {
        float val[8];
        for (int n = 0; n < 8; n++) {
          val[n] = value(i + MC_CORNER_OFFSETS[n][0], j + MC_CORNER_OFFSETS[n][1],
                         kc + MC_CORNER_OFFSETS[n][2]);
        }
        // Trilinear interpolation of the eight corners. Both ends, 0 and S, are included, so the
        // last column of one cell takes the same field values as the first column of the next and
        // the surface meets there.
        for (int l = 0; l < 2; l++) {
          for (int yi = 0; yi <= S; yi++) {
            for (int xi = 0; xi <= S; xi++) {
              const float fx = float(xi) / S, fy = float(yi) / S, fz = float(ks + l) / S;
              L[l][yi][xi] = val[0] * (1 - fx) * (1 - fy) * (1 - fz) +
                             val[1] * fx * (1 - fy) * (1 - fz) + val[2] * fx * fy * (1 - fz) +
                             val[3] * (1 - fx) * fy * (1 - fz) + val[4] * (1 - fx) * (1 - fy) * fz +
                             val[5] * fx * (1 - fy) * fz + val[6] * fx * fy * fz +
                             val[7] * (1 - fx) * fy * fz;
            }
          }
        }
        // Looks at the 5 x 5 x 5 coarse cells around this one, so a particle more than two cells
        // away along an axis adds nothing here.
        if (parts) {
          for (int dz = -2; dz <= 2; dz++) {
            for (int dy = -2; dy <= 2; dy++) {
              for (int dx = -2; dx <= 2; dx++) {
                const int ci = i + dx, cj = j + dy, ck = kc + dz;
                if (ci < 0 || cj < 0 || ck < 0 || ci >= mSizeX - 1 || cj >= mSizeY - 1 ||
                    ck >= mSizeZ - 1)
                {
                  continue;
                }
                const size_t c = size_t(ci) +
                                 size_t(mSizeX) * (size_t(cj) + size_t(mSizeY) * size_t(ck));
                for (int p = head[c]; p >= 0; p = next[size_t(p)]) {
                  const ParticleObject &part = (*parts)[size_t(p)];
                  const lbxVec3f &pos = part.mPos;
                  // The inverse of the formula for g below, giving the sample nearest the particle
                  // in this cell's numbering. With S = 2, i = 5 and pos.x = 5.25 it gives 1.25 * 2
                  // - 1.5 = 1, and g.x returns 5.25. The window of n + 1 samples to each side
                  // absorbs the truncation.
                  const int xs = int((pos.x + 1 - i) * S - 1.5f);
                  const int ys = int((pos.y + 1 - j) * S - 1.5f);
                  // Subtracting ks makes the index relative to the two layers in L, so only 0 and
                  // 1 can be used.
                  const int zs = int((pos.z + 1 - kc) * S - 1.5f) - ks;
                  float r = 1.5f * part.mSize * mPartSize;
                  // The lower bound keeps a tiny particle about as large as a fine cell and keeps
                  // r, a divisor in the falloff below, above zero.
                  r = std::max(r, 0.8f / float(S));
                  const int n = int(r * S);
                  for (int oz = -(n + 1); oz <= n + 1; oz++) {
                    const int zz = zs + oz;
                    if (zz < 0 || zz > 1) {
                      continue;
                    }
                    for (int oy = -(n + 1); oy <= n + 1; oy++) {
                      const int yy = ys + oy;
                      if (yy < 0 || yy > S) {
                        continue;
                      }
                      for (int ox = -(n + 1); ox <= n + 1; ox++) {
                        const int xx = xs + ox;
                        if (xx < 0 || xx > S) {
                          continue;
                        }
                        const lbxVec3f g((float(xx) + 1.5f) / S + float(i - 1),
                                         (float(yy) + 1.5f) / S + float(j - 1),
                                         (float(zz + ks) + 1.5f) / S + float(kc - 1));
                        // Samples in the outer margin of the grid take no particle contribution
                        // and keep the interpolated field value.
                        if (g.x < 1 || g.y < 1 || g.z < 1 || g.x > mSizeX - 3 ||
                            g.y > mSizeY - 3 || g.z > mSizeZ - 3)
                        {
                          continue;
                        }
                        const float d = (g - pos).length();
                        const float top = float(1.1 * mIsoValue);
                        // The full value holds up to r and then falls linearly, to half at 1.5 r
                        // and to zero at 2 r. With a threshold of 0.5 the full value is 0.55,
                        // enough to lift an empty sample over the threshold by a single particle.
                        const float c2 = d < r ? top : top * (1.0f - (d - r) / r);
                        // Beyond 2 r the falloff is negative and is dropped, so particles never
                        // lower the field. The test on the old value stops dense groups from
                        // piling up without limit.
                        if (c2 >= 0.0f && L[zz][yy][xx] <= 1.0f) {
                          L[zz][yy][xx] += c2;
                        }
                      }
                    }
                  }
                }
              }
            }
          }
        }
        for (int yi = 0; yi < S; yi++) {
          for (int xi = 0; xi < S; xi++) {
            float values[8];
            int cube_case = 0;
            for (int n = 0; n < 8; n++) {
              const int *o = MC_CORNER_OFFSETS[n];
              values[n] = L[o[2]][yi + o[1]][xi + o[0]];
              if (values[n] < mIsoValue) {
                cube_case |= 1 << n;
              }
            }
            const int mask = mcEdgeMask(cube_case);
            // The mask is zero when all eight corners lie on the same side of the threshold, so
            // the surface does not cross this cell.
            if (mask == 0) {
              continue;
            }
            const double x0 = mStart.x + (i - 0.5) * coarse[0] + xi * fine[0];
            const double y0 = mStart.y + (j - 0.5) * coarse[1] + yi * fine[1];
            auto corner = [&](int n) {
              const int *o = MC_CORNER_OFFSETS[n];
              return lbxVec3f(float(x0 + o[0] * fine[0]), float(y0 + o[1] * fine[1]),
                              float(pz + o[2] * fine[2]));
            };
            // Column and row in the whole fine grid, not just in this coarse cell, so vertices are
            // also shared across coarse cell borders.
            const size_t fx = size_t(i) * size_t(S) + size_t(xi);
            const size_t fy = size_t(j) * size_t(S) + size_t(yi);
            int edge_vertex[12];
            for (int e = 0; e < 12; e++) {
              if (!(mask & (1 << e))) {
                continue;
              }
              const size_t slot = (fy + size_t(EDGE_START[e][1])) * W + fx +
                                  size_t(EDGE_START[e][0]) + (EDGE_START[e][2] ? upper : 0);
              int &index = mEdgeSlots[EDGE_AXIS[e]][slot];
              // The first cell to reach an edge creates its vertex, and later ones reuse the
              // index. The divisor is not zero because one corner is below the threshold and the
              // other is not. Values 0.2 and 1.0 with threshold 0.5 give mu = 0.375.
              if (index < 0) {
                const int ca = MC_EDGE_CORNERS[e][0], cb = MC_EDGE_CORNERS[e][1];
                const float mu = float((mIsoValue - values[ca]) / (values[cb] - values[ca]));
                const lbxVec3f pa = corner(ca), pb = corner(cb);
                IsoVertex v;
                v.position = pa + (pb - pa) * mu;
                index = int(mVertices.size());
                mVertices.push_back(v);
              }
              edge_vertex[e] = index;
            }
            // The row of the table ends at a negative entry. It may name only edges set in mask,
            // since the other entries of edge_vertex are never filled.
            for (const short *t = MC_TRIANGLE_TABLE[cube_case]; *t >= 0; t++) {
              mIndices.push_back(unsigned(edge_vertex[*t]));
            }
          }
        }
      }
    }
    // The upper layer becomes the lower one of the next pass and the upper is emptied. Without the
    // copy each layer would create its shared vertices again, and without the fill it would pick
    // up indices from an older layer.
    for (auto &slots : mEdgeSlots) {
      std::copy(slots.begin() + ptrdiff_t(upper), slots.begin() + ptrdiff_t(2 * upper),
                slots.begin());
      std::fill(slots.begin() + ptrdiff_t(upper), slots.begin() + ptrdiff_t(2 * upper), -1);
    }
  }
  recomputeVertexNormals();
}

// Sums the face normals at each vertex, each divided by the squared lengths of the two edges
// meeting there, so small triangles count more. Two perpendicular edges of length 2 give a cross
// product of 4, divided by 16, hence a weight of 0.25.
void IsoSurface::recomputeVertexNormals()
{
  for (IsoVertex &v : mVertices) {
    v.normal = lbxVec3f();
  }
  for (size_t t = 0; t + 2 < mIndices.size(); t += 3) {
    IsoVertex &a = mVertices[mIndices[t]], &b = mVertices[mIndices[t + 1]],
              &c = mVertices[mIndices[t + 2]];
    const float ab = (a.position - b.position).squaredLength();
    const float bc = (b.position - c.position).squaredLength();
    const float ca = (c.position - a.position).squaredLength();
    /* Two vertices in one place (a fine value on the threshold): the triangle has no direction
     * to give. */
    if (!(ab > 0.0f) || !(bc > 0.0f) || !(ca > 0.0f)) {
      continue;
    }
    const lbxVec3f n = cross(a.position - b.position, b.position - c.position);
    a.normal += n * (1.0f / (ca * ab));
    b.normal += n * (1.0f / (ab * bc));
    c.normal += n * (1.0f / (ca * bc));
  }
  for (IsoVertex &v : mVertices) {
    v.normal.normalize();
  }
}

// Collects for each vertex the distinct vertices it shares a triangle with. A vertex inside a
// closed fan of 6 triangles is offered 12 candidates and keeps 6; at an open border there is one
// more than triangles, which the reserve of count + 2 covers.
void IsoSurface::buildVertexNeighbours()
{
  mVertexNeighbours.assign(mVertices.size(), {});
  std::vector<int, MEM_Allocator<int>> counts(mVertices.size(), 0);
  for (unsigned i : mIndices) {
    counts[i]++;
  }
  for (size_t v = 0; v < mVertices.size(); v++) {
    mVertexNeighbours[v].reserve(size_t(counts[v]) + 2);
  }
  for (size_t t = 0; t + 2 < mIndices.size(); t += 3) {
    for (int k = 0; k < 3; k++) {
      auto &list = mVertexNeighbours[mIndices[t + size_t(k)]];
      for (int o : {1, 2}) {
        const int n = int(mIndices[t + size_t((k + o) % 3)]);
        if (std::find(list.begin(), list.end(), n) == list.end()) {
          list.push_back(n);
        }
      }
    }
  }
}

// Splits each triangle's area among its corners and sums the shares per vertex. An equilateral
// triangle gives a third to each corner. With a right or obtuse corner the first three branches
// apply: legs of 1 and 1 give 0.25 to the right angle and 0.125 to each other corner.
void IsoSurface::computeVertexAreas()
{
  mVertexAreas.assign(mVertices.size(), 0.0f);
  mCornerAreas.assign(mIndices.size() / 3, lbxVec3f());
  for (size_t t = 0; t + 2 < mIndices.size(); t += 3) {
    const lbxVec3f &p0 = mVertices[mIndices[t]].position, &p1 = mVertices[mIndices[t + 1]].position,
                   &p2 = mVertices[mIndices[t + 2]].position;
    const lbxVec3f e0 = p2 - p1, e1 = p0 - p2, e2 = p1 - p0;
    const float area = 0.5f * cross(e0, e1).length();
    const float l0 = e0.squaredLength(), l1 = e1.squaredLength(), l2 = e2.squaredLength();
    const float w0 = l0 * (l1 + l2 - l0), w1 = l1 * (l2 + l0 - l1), w2 = l2 * (l0 + l1 - l2);
    float c[3];
    if (w0 <= 0.0f) {
      c[1] = -0.25f * l2 * area / dot(e0, e2);
      c[2] = -0.25f * l1 * area / dot(e0, e1);
      c[0] = area - c[1] - c[2];
    }
    else if (w1 <= 0.0f) {
      c[2] = -0.25f * l0 * area / dot(e1, e0);
      c[0] = -0.25f * l2 * area / dot(e1, e2);
      c[1] = area - c[0] - c[2];
    }
    else if (w2 <= 0.0f) {
      c[0] = -0.25f * l1 * area / dot(e2, e1);
      c[1] = -0.25f * l0 * area / dot(e2, e0);
      c[2] = area - c[0] - c[1];
    }
    else {
      const float f = 0.5f * area / (w0 + w1 + w2);
      c[0] = f * (w1 + w2);
      c[1] = f * (w2 + w0);
      c[2] = f * (w0 + w1);
    }
    for (int k = 0; k < 3; k++) {
      // Written so that NaN, as a triangle without area can produce, is replaced as well;
      // otherwise it would spoil the area sum of the vertex.
      if (!(c[k] >= 0.0f)) {
        c[k] = 1e-6f;
      }
      mCornerAreas[t / 3][k] = c[k];
      mVertexAreas[mIndices[t + size_t(k)]] += c[k];
    }
  }
}

// Floods outwards over the neighbour lists, so parts of the surface that are close in space but
// not connected do not mix. The stride is 2 for positions or normals inside mVertices and 1 for a
// packed array. Neighbours, areas and visit marks must be up to date before the call.
bool IsoSurface::diffuseVertexValue(const lbxVec3f *values, int stride, int v, float t,
                                    lbxVec3f &r_result)
{
  if (mVertexNeighbours[size_t(v)].empty() || !(mVertexAreas[size_t(v)] > 0.0f)) {
    return false;
  }
  auto value = [&](int x) { return values[size_t(x) * size_t(stride)]; };
  r_result = value(v) * mVertexAreas[size_t(v)];
  float sum = mVertexAreas[size_t(v)];
  // A fresh number per call makes all older marks stale, so the marks need no clearing between
  // vertices.
  const int marker = mVisitCounter++;
  mVisitMarks[size_t(v)] = marker;
  mWorkStack.assign(mVertexNeighbours[size_t(v)].begin(), mVertexNeighbours[size_t(v)].end());
  const IsoVertex &centre = mVertices[size_t(v)];
  while (!mWorkStack.empty()) {
    const int u = mWorkStack.back();
    mWorkStack.pop_back();
    // A vertex can be pushed by several neighbours before it is first popped; counting it twice
    // would distort the mean.
    if (mVisitMarks[size_t(u)] == marker) {
      continue;
    }
    mVisitMarks[size_t(u)] = marker;
    const IsoVertex &other = mVertices[size_t(u)];
    const float nv = dot(other.normal, centre.normal);
    // t is 1 / sigma squared, so 9 stands for three sigma: with sigma 2 a vertex at distance 6
    // gives 36 * 0.25 = 9 and is left out. A rejected vertex is not expanded either, which ends
    // the flood there.
    if (nv <= 0.0f || (other.position - centre.position).squaredLength() * t >= 9.0f) {
      continue;
    }
    const float w = mVertexAreas[size_t(u)] * nv;
    r_result += value(u) * w;
    sum += w;
    for (int n : mVertexNeighbours[size_t(u)]) {
      if (mVisitMarks[size_t(n)] != marker) {
        mWorkStack.push_back(n);
      }
    }
  }
  r_result = r_result * (1.0f / sum);
  return true;
}

// Computes a smoothing displacement d for each vertex, smooths d itself into e and moves the
// vertex by d - e. Motion common to a whole neighbourhood cancels, which counters shrinking. sigma
// must not be zero, and the normals must be valid since they weight the means.
void IsoSurface::smoothVertexPositions(float sigma, bool alsoNormals)
{
  const size_t n = mVertices.size();
  mVisitMarks.resize(n, 0);
  buildVertexNeighbours();
  computeVertexAreas();
  float t = 1.0f / (sigma * sigma);
  static_assert(sizeof(IsoVertex) == 2 * sizeof(lbxVec3f), "positions and normals interleave");
  const lbxVec3f *positions = n ? &mVertices[0].position : nullptr;
  std::vector<lbxVec3f, MEM_Allocator<lbxVec3f>> d(n), e(n);
  for (size_t v = 0; v < n; v++) {
    lbxVec3f r;
    d[v] = diffuseVertexValue(positions, 2, int(v), t, r) ? r - mVertices[v].position : lbxVec3f();
  }
  for (size_t tri = 0; tri + 2 < mIndices.size(); tri += 3) {
    const lbxVec3f c = (mVertices[mIndices[tri]].position + mVertices[mIndices[tri + 1]].position +
                        mVertices[mIndices[tri + 2]].position) *
                       (1.0f / 3.0f);
    // Adds a pull of half the way to each adjoining triangle's centroid, weighted by a Gaussian of
    // that distance and by the triangle's share of the vertex area.
    for (int k = 0; k < 3; k++) {
      const unsigned v = mIndices[tri + size_t(k)];
      const lbxVec3f q = (c - mVertices[v].position) * 0.5f;
      const float w = std::exp(-0.5f * t * q.squaredLength()) * mCornerAreas[tri / 3][k] /
                      mVertexAreas[v];
      d[v] += q * w;
    }
  }
  for (size_t v = 0; v < n; v++) {
    lbxVec3f r;
    e[v] = diffuseVertexValue(d.data(), 1, int(v), t, r) ? r : lbxVec3f();
  }
  // Positions change only after d and e are complete, because diffuseVertexValue reads the
  // positions of other vertices.
  for (size_t v = 0; v < n; v++) {
    mVertices[v].position += d[v] - e[v];
  }
  if (alsoNormals) {
    // The normals use 1.5 times sigma, as 2.25 is 1.5 squared. Distances now come from the moved
    // positions, while the areas are still those from before the move.
    t = 1.0f / (2.25f * sigma * sigma);
    const lbxVec3f *normals = n ? &mVertices[0].normal : nullptr;
    for (size_t v = 0; v < n; v++) {
      lbxVec3f r;
      e[v] = diffuseVertexValue(normals, 2, int(v), t, r) ? r.normalized() : mVertices[v].normal;
    }
    for (size_t v = 0; v < n; v++) {
      mVertices[v].normal = e[v];
    }
  }
}

void IsoSurface::smoothVertexNormals(float sigma)
{
  const size_t n = mVertices.size();
  // The neighbour lists are kept only if their count fits the mesh and surface smoothing is on.
  // The areas are recomputed in either case, since positions may have moved.
  if (mVertexNeighbours.size() != n || !(mSmoothSurface > 0.0f)) {
    buildVertexNeighbours();
  }
  computeVertexAreas();
  mVisitMarks.resize(n, 0);
  const float t = 1.0f / (sigma * sigma);
  const lbxVec3f *normals = n ? &mVertices[0].normal : nullptr;
  // Results are gathered apart and copied back at the end, so each mean is taken from unsmoothed
  // normals.
  std::vector<lbxVec3f, MEM_Allocator<lbxVec3f>> m(n);
  for (size_t v = 0; v < n; v++) {
    lbxVec3f r;
    m[v] = diffuseVertexValue(normals, 2, int(v), t, r) ? r.normalized() : mVertices[v].normal;
  }
  for (size_t v = 0; v < n; v++) {
    mVertices[v].normal = m[v];
  }
}
