/*
 * Rasterises occluder meshes into a small depth buffer on the CPU and tests boxes against it.
 * Setup takes the size and the view, the first DrawOccluder after it clears the buffer, and
 * IsBoxVisible then compares boxes with what was drawn. Both paths run through DrawPolygon and
 * DrawTriangle, with a rule that either writes depth or queries it. Depth is kept as 1/w, so
 * larger values are nearer and 0 means that nothing was drawn.
 */
#include "OcclusionDepthBuffer.h"

#include "MEM_guardedalloc.h"
#include "RAS_MeshObject.h"
#include "RAS_MeshVertex.h"
#include "RAS_Polygon.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

OcclusionDepthBuffer::~OcclusionDepthBuffer()
{
  if (m_depth != nullptr) {
    MEM_free_block(m_depth);
  }
}

OcclusionDepthBuffer &OcclusionDepthBuffer::Instance()
{
  static OcclusionDepthBuffer buffer;
  return buffer;
}

void OcclusionDepthBuffer::Setup(int resolution)
{
  GLint viewport[4] = {0, 0, 0, 0};
  GLdouble modelview[16] = {}, projection[16] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  const int vp[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
  Setup(resolution, vp, modelview, projection);
}

// Prepares a new view without touching the pixels: clearing m_initialised makes the next
// DrawOccluder call Clear, and with m_hasOccluders off boxes count as visible until then.
void OcclusionDepthBuffer::Setup(int resolution, const int viewport[4], const double modelview[16],
                                 const double projection[16])
{
  m_initialised = false;
  m_hasOccluders = false;
  const double width = std::max(viewport[2], 0), height = std::max(viewport[3], 0);
  // The longer side gets about the asked resolution and the shorter keeps the aspect. Resolution
  // 128 for 1920 x 1080 gives 2 * int(64.5) = 128 by 2 * int(36.5) = 72. An empty viewport gives 0
  // by 0 without dividing by zero.
  const double ratio = width > 0.0 || height > 0.0 ? 1.0 / (2.0 * std::max(width, height)) : 0.0;
  m_sizeX = 2 * int(double(resolution) * width * ratio + 0.5);
  m_sizeY = 2 * int(double(resolution) * height * ratio + 0.5);
  m_scaleX = float(m_sizeX / 2);
  m_scaleY = float(m_sizeY / 2);
  // The half added here makes the later truncation round to the nearest pixel.
  m_offsetX = m_scaleX + 0.5f;
  m_offsetY = m_scaleY + 0.5f;
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      double sum = 0.0;
      for (int k = 0; k < 4; k++) {
        sum += projection[4 * k + r] * modelview[4 * c + k];
      }
      m_viewProjection[4 * c + r] = float(sum);
    }
  }
}

// Reuses the block when it is large enough and allocates otherwise. On failure m_initialised stays
// as it was, so after Setup the occluders are skipped.
bool OcclusionDepthBuffer::Clear()
{
  const size_t count = size_t(m_sizeX > 0 ? m_sizeX : 0) * size_t(m_sizeY > 0 ? m_sizeY : 0);
  if (m_depth != nullptr && m_capacity >= count * sizeof(float)) {
    std::memset(m_depth, 0, count * sizeof(float));
  }
  else {
    if (m_depth != nullptr) {
      MEM_free_block(m_depth);
      m_depth = nullptr;
      m_capacity = 0;
    }
    // A size that failed before is not tried again, which also keeps the message from repeating
    // for every occluder.
    if (count == m_failedCount) {
      return false;
    }
    m_depth = MEM_calloc_array<float>(count, "OcclusionDepthBuffer");
    if (m_depth == nullptr) {
      /* Culling goes on by the view alone: with nothing drawn every box stays visible. */
      std::fprintf(stderr, "Occlusion culling: no memory for a %d x %d depth buffer; culling by the view only\n",
                   m_sizeX, m_sizeY);
      m_failedCount = count;
      return false;
    }
    m_capacity = count * sizeof(float);
    m_failedCount = 0;
  }
  m_hasOccluders = false;
  m_initialised = true;
  return true;
}

// Outside the buffer, or before it is cleared, the answer is 0, the same as for an empty pixel.
float OcclusionDepthBuffer::DepthAt(int x, int y) const
{
  if (!m_initialised || x < 0 || y < 0 || x >= m_sizeX || y >= m_sizeY) {
    return 0.0f;
  }
  return m_depth[size_t(y) * size_t(m_sizeX) + size_t(x)];
}

void OcclusionDepthBuffer::Transform(const float m[16], const float in[4], Point &out)
{
  for (int r = 0; r < 4; r++) {
    out.v[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
  }
}

void OcclusionDepthBuffer::DrawOccluder(const double drawingMatrix[16], bool negativeScaling,
                                        RAS_MeshObject *const *meshes, int meshCount)
{
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      double sum = 0.0;
      for (int k = 0; k < 4; k++) {
        sum += double(m_viewProjection[4 * k + r]) * drawingMatrix[4 * c + k];
      }
      m_objectMatrix[4 * c + r] = float(sum);
    }
  }
  if (!m_initialised && !Clear()) {
    return;
  }
  // Mirroring reverses the winding on screen, so the side taken as front is reversed with it.
  // Two-sided polygons pass 0 below, which switches the facing test off.
  const int face = negativeScaling ? -1 : 1;
  for (int m = 0; m < meshCount; m++) {
    RAS_MeshObject *mesh = meshes[m];
    for (int p = 0; p < mesh->NumPolygons(); p++) {
      RAS_Polygon *poly = mesh->GetPolygon(p);
      const int n = poly->GetNumVertex();
      if ((n != 3 && n != 4) || poly->GetArray() == nullptr) {
        continue;
      }
      Point points[4];
      for (int i = 0; i < n; i++) {
        const float *xyz = poly->GetVertex(i)->getXYZ();
        const float in[4] = {xyz[0], xyz[1], xyz[2], 1.0f};
        Transform(m_objectMatrix, in, points[i]);
      }
      DrawPolygon(points, n, WRITE, poly->IsTwoSided() ? 0 : face, 0.0f);
    }
  }
}

// Takes a world-space centre and half extents. The box is visible as soon as one pixel of a front
// face has nothing nearer in the buffer; if no pixel passes, as for a box wholly off the screen,
// the result is false.
bool OcclusionDepthBuffer::IsBoxVisible(const float c[3], const float e[3])
{
  if (!m_hasOccluders) {
    return true;
  }
  static const int signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  Point corners[8];
  for (int i = 0; i < 8; i++) {
    const float in[4] = {c[0] + signs[i][0] * e[0], c[1] + signs[i][1] * e[1],
                         c[2] + signs[i][2] * e[2], 1.0f};
    Transform(m_viewProjection, in, corners[i]);
    // A corner at or behind the near plane means the box may reach around the eye, so it counts as
    // visible without drawing.
    if (corners[i].v[2] + corners[i].v[3] <= 0.0f) {
      return true;
    }
  }
  static const int faces[6][4] = {{1, 0, 3, 2}, {4, 5, 6, 7}, {4, 7, 3, 0},
                                  {6, 5, 1, 2}, {7, 6, 2, 3}, {5, 4, 0, 1}};
  for (const int *f : faces) {
    const Point quad[4] = {corners[f[0]], corners[f[1]], corners[f[2]], corners[f[3]]};
    if (DrawPolygon(quad, 4, QUERY, 1, 0.0f)) {
      return true;
    }
  }
  return false;
}

/* Keeps the part of the polygon where sign * distance >= 0 (a for the near plane, z + w; the
 * far plane, z - w, with the sign reversed). */
static int clip_against(const float (*in)[4], int n, float (*out)[4], bool far_plane)
{
  float s[8];
  bool any_out = false, all_out = true;
  for (int i = 0; i < n; i++) {
    s[i] = far_plane ? in[i][2] - in[i][3] : in[i][2] + in[i][3];
    const bool outside = far_plane ? s[i] > 0.0f : s[i] < 0.0f;
    any_out |= outside;
    all_out &= outside;
  }
  if (all_out) {
    return 0;
  }
  if (!any_out) {
    std::memcpy(out, in, sizeof(float) * 4 * size_t(n));
    return n;
  }
  int count = 0;
  for (int i = 0; i < n; i++) {
    const int a = (i + n - 1) % n, b = i;
    // Where the edge from a to b meets the plane: distances 3 and -1 give t = 0.75. With both ends
    // on one side t falls outside 0 to 1, and equal distances give an infinity or NaN that fails
    // the test too.
    const float t = s[a] / (s[a] - s[b]);
    if (t > 0.0f && t < 1.0f) {
      for (int k = 0; k < 4; k++) {
        out[count][k] = in[a][k] + (in[b][k] - in[a][k]) * t;
      }
      count++;
    }
    if (far_plane ? s[b] < 0.0f : s[b] > 0.0f) {
      std::memcpy(out[count], in[b], sizeof(float) * 4);
      count++;
    }
  }
  return count;
}

// Clips in homogeneous space, divides by w and draws the result as a fan around its first point.
// Under QUERY it stops at the first triangle that reports a visible pixel.
bool OcclusionDepthBuffer::DrawPolygon(const Point *points, int count, Rule rule, int facing,
                                       float minArea)
{
  float input[4][4], near_clipped[8][4], clipped[16][4];
  for (int i = 0; i < count; i++) {
    std::memcpy(input[i], points[i].v, sizeof(float) * 4);
  }
  const int after_near = clip_against(input, count, near_clipped, false);
  if (after_near == 0) {
    return false;
  }
  const int n = clip_against(near_clipped, after_near, clipped, true);
  if (n == 0) {
    return false;
  }
  // The clips leave -w <= z <= w, so w is not negative here. Its inverse is kept as depth because
  // 1/w, unlike w, changes linearly across the screen and can be stepped from pixel to pixel.
  Point projected[16];
  for (int i = 0; i < n; i++) {
    const float w = 1.0f / clipped[i][3];
    projected[i].v[0] = clipped[i][0] * w;
    projected[i].v[1] = clipped[i][1] * w;
    projected[i].v[2] = w;
    projected[i].v[3] = 1.0f;
  }
  bool result = false;
  for (int i = 1; i + 1 < n; i++) {
    result = DrawTriangle(projected[0], projected[i], projected[i + 1], rule, facing, minArea);
    if (result) {
      break;
    }
  }
  return result;
}

/* Truncated like the cast it stands for; points near the eye plane project far out, so the
 * value is bounded first (the edge sums below stay in 64 bits). */
static int pixel(float coordinate, float scale, float offset)
{
  const double value = double(coordinate) * double(scale) + double(offset);
  // Written as a negated comparison so that NaN takes this branch as well and is never cast to
  // int.
  if (!(value > -1e9)) {
    return -1000000000;
  }
  return value < 1e9 ? int(value) : 1000000000;
}

// WRITE keeps the nearer depth and returns false so that drawing goes on. QUERY returns true,
// ending the drawing, where the stored depth is no nearer than v; equal depth counts as visible.
bool OcclusionDepthBuffer::ApplyRule(Rule rule, int x, int y, float v)
{
  float &q = m_depth[size_t(y) * size_t(m_sizeX) + size_t(x)];
  if (rule == WRITE) {
    if (q < v) {
      q = v;
    }
    return false;
  }
  return q <= v;
}

bool OcclusionDepthBuffer::DrawTriangle(const Point &a, const Point &b, const Point &c, Rule rule,
                                        int facing, float minArea)
{
  const float area = (b.v[0] - a.v[0]) * (c.v[1] - a.v[1]) - (b.v[1] - a.v[1]) * (c.v[0] - a.v[0]);
  // A positive area is counter-clockwise. With facing 0 the product is 0, so both windings pass.
  if (float(facing) * area < 0.0f || std::fabs(area) < minArea) {
    return false;
  }
  if (rule == WRITE) {
    m_hasOccluders = true;
  }
  // Swapping two corners of a clockwise triangle makes the edge values below non-negative inside
  // it.
  const Point *p[3] = {&a, area >= 0.0f ? &b : &c, area >= 0.0f ? &c : &b};
  int x[3], y[3];
  float z[3];
  for (int i = 0; i < 3; i++) {
    x[i] = pixel(p[i]->v[0], m_scaleX, m_offsetX);
    y[i] = pixel(p[i]->v[1], m_scaleY, m_offsetY);
    z[i] = p[i]->v[2];
  }
  // The pixel bounds cut to the buffer, with the upper ends exclusive.
  const int minx = std::max(0, std::min({x[0], x[1], x[2]}));
  const int maxx = std::min(m_sizeX, std::max({x[0], x[1], x[2]}) + 1);
  const int miny = std::max(0, std::min({y[0], y[1], y[2]}));
  const int maxy = std::min(m_sizeY, std::max({y[0], y[1], y[2]}) + 1);
  const int width = maxx - minx, height = maxy - miny;
  if (width <= 0 || height <= 0) {
    return false;
  }
  // The whole triangle falls on one pixel, so its three corner depths are tried in turn.
  if (width * height <= 1) {
    for (int i = 0; i < 3; i++) {
      if (ApplyRule(rule, minx, miny, z[i])) {
        return true;
      }
    }
    return false;
  }
  // A triangle one pixel wide has no area in whole pixels and would be dropped by the A == 0 test
  // below, so its edges are walked as lines instead.
  if (width == 1 || height == 1) {
    /* A single column walks along y, a single row along x. */
    int *along = width == 1 ? y : x;
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [along](int l, int r) { return along[l] < along[r]; });
    const long long u[3] = {along[order[0]], along[order[1]], along[order[2]]};
    const float w[3] = {z[order[0]], z[order[1]], z[order[2]]};
    const int start = width == 1 ? miny : minx;
    const int end = width == 1 ? maxy : maxx;
    float dz[3], r[3];
    for (int k = 0; k < 3; k++) {
      const int k1 = (k + 1) % 3;
      const long long du = u[k] - u[k1];
      dz[k] = du != 0 ? (w[k] - w[k1]) / float(du) : 0.0f;
      r[k] = dz[k] * float(start - u[k]) + w[k];
    }
    // Each counter is non-negative while its edge covers the pixel. Starting at 10 with corners at
    // 10, 12 and 15, the first edge counts for 10 to 12, the second from 12 on and the long one
    // for the whole span.
    long long c0 = u[1] - u[0], c1 = u[0] - u[1], c2 = u[2] - u[0];
    for (int t = start; t < end; t++) {
      const int px = width == 1 ? minx : t, py = width == 1 ? t : miny;
      if ((c0 >= 0 && ApplyRule(rule, px, py, r[0])) || (c1 >= 0 && ApplyRule(rule, px, py, r[1])) ||
          (c2 >= 0 && ApplyRule(rule, px, py, r[2])))
      {
        return true;
      }
      for (int k = 0; k < 3; k++) {
        r[k] += dz[k];
      }
      c0 -= 1;
      c1 += 1;
      c2 -= 1;
    }
    return false;
  }
  typedef long long wide;
  const wide X0 = x[0], X1 = x[1], X2 = x[2], Y0 = y[0], Y1 = y[1], Y2 = y[2];
  const wide mx = minx, my = miny, w = width;
  // The d values step an edge function one pixel right; the e values step one row down the buffer
  // and undo the width steps just made.
  const wide d0 = Y0 - Y1, d1 = Y1 - Y2, d2 = Y2 - Y0;
  const wide e0 = X1 - X0 - d0 * w, e1 = X2 - X1 - d1 * w, e2 = X0 - X2 - d2 * w;
  // Twice the signed area in whole pixels, also the sum of the three edge functions: corners
  // (0,0), (4,0), (0,4) give 16. Zero means the rounded corners lie on one line, and the inverse
  // below could not be formed.
  const wide A = X2 * Y0 + X0 * Y1 - X2 * Y1 - X0 * Y2 + X1 * Y2 - X1 * Y0;
  if (A == 0) {
    return false;
  }
  const float ia = 1.0f / float(A);
  const float dzx = ia * (float(Y2) * (z[1] - z[0]) + float(Y1) * (z[0] - z[2]) +
                          float(Y0) * (z[2] - z[1]));
  const float dzy = ia * (float(X2) * (z[0] - z[1]) + float(X0) * (z[1] - z[2]) +
                          float(X1) * (z[2] - z[0])) -
                    dzx * float(width);
  // Edge functions at the first pixel, each belonging to the corner opposite its edge. In the
  // triangle above, pixel (1,1) has 4, 8 and 4, so its depth is a quarter of z[2], half of z[0]
  // and a quarter of z[1].
  wide c0 = my * X1 + mx * Y0 - X1 * Y0 - mx * Y1 + X0 * Y1 - my * X0;
  wide c1 = my * X2 + mx * Y1 - X2 * Y1 - mx * Y2 + X1 * Y2 - my * X1;
  wide c2 = my * X0 + mx * Y2 - X0 * Y2 - mx * Y0 + X2 * Y0 - my * X2;
  float v = ia * (z[2] * float(c0) + z[0] * float(c1) + z[1] * float(c2));
  for (int py = miny; py < maxy; py++) {
    for (int px = minx; px < maxx; px++) {
      // Pixels exactly on an edge are included, so triangles that share an edge leave no gap
      // between them.
      if (c0 >= 0 && c1 >= 0 && c2 >= 0 && ApplyRule(rule, px, py, v)) {
        return true;
      }
      c0 += d0;
      c1 += d1;
      c2 += d2;
      v += dzx;
    }
    c0 += e0;
    c1 += e1;
    c2 += e2;
    v += dzy;
  }
  return false;
}
