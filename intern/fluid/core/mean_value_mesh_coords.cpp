/* Mean-value coordinates of points against a closed triangle mesh. A point on a face takes the
 * three weights of that face alone; a point at a vertex ends with non-finite weights, which the
 * normalisation turns into zeros. */
#include "mean_value_mesh_coords.h"

#include "scene/fluid_messages.h"

#include <algorithm>
#include <cmath>

void MeanValueMeshCoords::clearWeights()
{
  mVertices.clear();
  mNumVerts = 0;
}

void MeanValueMeshCoords::calculateMVMCs(const lbxPointList &vertices,
                                         const lbxTriangleList &triangles,
                                         const lbxPointList &points, float fraction)
{
  clearWeights();
  mNumVerts = int(vertices.size());
  size_t total = 0;
  for (const lbxVec3f &p : points) {
    MvmcPoint point;
    point.p = p;
    computeWeights(vertices, triangles, point, fraction);
    total += point.weights.size();
    mVertices.push_back(std::move(point));
  }
  LBX_MSG("MeanValueMeshCoords::calculateMVMCs", DM_MSG, 7,
          "vertices:" << mNumVerts << " points:" << points.size() << " weights:" << total
                      << ", wmem:" << (unsigned(total * 8) >> 20) << "MB " << "\n");
}

/* The length with the library's rule: exactly 1 within 1e-10 of unit length. */
static double unitAwareLength(double sq)
{
  return std::fabs(sq - 1.0) < double(1e-10f) ? 1.0 : std::sqrt(sq);
}

void MeanValueMeshCoords::computeWeights(const lbxPointList &vertices,
                                         const lbxTriangleList &triangles, MvmcPoint &point,
                                         float fraction) const
{
  MvmcWeightList &w = point.weights;
  w.resize(vertices.size());
  for (size_t i = 0; i < w.size(); i++) {
    w[i].weight = 0.0;
    w[i].index = int(i);
  }
  /* A point on a face has h = pi up to rounding: 3.1415926536 lies 2e-12 above pi and would
   * never let the test below hold. */
  const double pi = M_PI;
  for (const lbxTriangle &tri : triangles) {
    const int *idx = tri.points;
    if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || size_t(idx[0]) >= vertices.size() ||
        size_t(idx[1]) >= vertices.size() || size_t(idx[2]) >= vertices.size()) {
      continue;
    }
    double u[3][3], d[3];
    for (int j = 0; j < 3; j++) {
      const lbxVec3f &v = vertices[size_t(idx[j])];
      const double e[3] = {double(v.x - point.p.x), double(v.y - point.p.y),
                           double(v.z - point.p.z)};
      const double sq = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
      if (std::fabs(sq - 1.0) < double(1e-10f)) {
        d[j] = 1.0;
        for (int c = 0; c < 3; c++) {
          u[j][c] = e[c];
        }
      }
      else if (sq > double(1e-10f)) {
        d[j] = std::sqrt(sq);
        for (int c = 0; c < 3; c++) {
          u[j][c] = e[c] / d[j];
        }
      }
      else {
        d[j] = 0.0;
        for (int c = 0; c < 3; c++) {
          u[j][c] = 0.0;
        }
      }
    }
    auto edge = [&](int a, int b) {
      double sq = 0.0;
      for (int c = 0; c < 3; c++) {
        sq += (u[a][c] - u[b][c]) * (u[a][c] - u[b][c]);
      }
      return unitAwareLength(sq);
    };
    const double l[3] = {edge(1, 2), edge(0, 2), edge(0, 1)};
    double theta[3];
    for (int j = 0; j < 3; j++) {
      theta[j] = 2.0 * std::asin(l[j] / 2.0);
    }
    const double h = (theta[0] + theta[1] + theta[2]) / 2.0;
    if (pi - h < 1e-14) {
      w.clear();
      w.push_back({std::sin(theta[0]) * d[1] * d[2], idx[0]});
      w.push_back({std::sin(theta[1]) * d[0] * d[2], idx[1]});
      w.push_back({std::sin(theta[2]) * d[1] * d[0], idx[2]});
      break;
    }
    const double sh = std::sin(h);
    const double st[3] = {std::sin(theta[0]), std::sin(theta[1]), std::sin(theta[2])};
    const double c[3] = {2.0 * sh * std::sin(h - theta[0]) / (st[2] * st[1]) - 1.0,
                         2.0 * sh * std::sin(h - theta[1]) / (st[0] * st[2]) - 1.0,
                         2.0 * sh * std::sin(h - theta[2]) / (st[0] * st[1]) - 1.0};
    double s[3];
    bool skip = false;
    for (int j = 0; j < 3; j++) {
      const float q = float(1.0 - c[j] * c[j]);
      /* Rounding can push 1 - c^2 below zero for a point nearly in the triangle's plane; its
       * root has no value, and such a triangle is as flat as one with a tiny s. */
      if (!(q > 0.0f)) {
        skip = true;
        break;
      }
      s[j] = double(std::sqrt(q));
      if (s[j] <= 1e-14) {
        skip = true;
      }
    }
    if (skip) {
      continue;
    }
    const double det = u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                       u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                       u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
    if (det < 0.0) {
      for (double &v : s) {
        v = -v;
      }
    }
    w[size_t(idx[0])].weight += (theta[0] - c[1] * theta[2] - c[2] * theta[1]) /
                                (d[0] * st[1] * s[2]);
    w[size_t(idx[1])].weight += (theta[1] - c[2] * theta[0] - c[0] * theta[2]) /
                                (d[1] * st[2] * s[0]);
    w[size_t(idx[2])].weight += (theta[2] - c[0] * theta[1] - c[1] * theta[0]) /
                                (d[2] * st[0] * s[1]);
  }

  if (fraction > 0.0f && fraction < 1.0f) {
    const size_t keep = std::max<size_t>(size_t(double(fraction) * double(w.size())), 1);
    /* A weight that is not a number sorts last, so that the order stays strict. */
    auto key = [](double v) { return std::isnan(v) ? -HUGE_VAL : v; };
    std::sort(w.begin(), w.end(), [&](const MvmcWeight &a, const MvmcWeight &b) {
      return key(a.weight) > key(b.weight);
    });
    if (keep < w.size()) {
      w.resize(keep);
    }
  }
  double sum = 0.0;
  for (const MvmcWeight &e : w) {
    sum += e.weight;
  }
  const double scale = sum != 0.0 ? 1.0 / sum : 0.0;
  for (MvmcWeight &e : w) {
    e.weight *= scale;
    if (!std::isfinite(e.weight)) {
      e.weight = 0.0;
    }
  }
}

void MeanValueMeshCoords::transfer(const lbxPointList &vertices, lbxPointList &out) const
{
  out.clear();
  if (int(vertices.size()) != mNumVerts) {
    LBX_MSG("MeanValueMeshCoords::transfer", DM_ERROR, 1,
            "Different no of verts: " << vertices.size() << " vs " << mNumVerts << "\n");
    return;
  }
  out.reserve(mVertices.size());
  for (const MvmcPoint &point : mVertices) {
    lbxVec3f p(0.0f);
    for (const MvmcWeight &e : point.weights) {
      p += vertices[size_t(e.index)] * float(e.weight);
    }
    out.push_back(p);
  }
}
