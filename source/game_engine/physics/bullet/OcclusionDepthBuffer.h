/* The small software depth buffer of occlusion culling: occluder polygons are rasterised into
 * it in the clip space of the current view, and culling-tree boxes are tested against it
 * before their contents are visited. Depths are stored as 1/w, 0 meaning nothing drawn. One
 * buffer serves the whole process; it is set up at the start of every culling test. */
#pragma once

#include "GuardedAllocation.h"

#include <cstddef>

class RAS_MeshObject;

class OcclusionDepthBuffer
{
public:
  GUARDED_CLASS_ALLOC("OcclusionDepthBuffer")

  OcclusionDepthBuffer() = default;
  OcclusionDepthBuffer(const OcclusionDepthBuffer &) = delete;
  OcclusionDepthBuffer &operator=(const OcclusionDepthBuffer &) = delete;
  ~OcclusionDepthBuffer();

  /* The process-wide buffer. */
  static OcclusionDepthBuffer &Instance();
  /* From the current OpenGL viewport and matrices. */
  void Setup(int resolution);
  /* viewport: x, y, width, height; matrices column-major. */
  void Setup(int resolution, const int viewport[4], const double modelview[16],
             const double projection[16]);

  /* Every polygon of the meshes through the object's column-major drawing matrix; a mirrored
   * object faces the other way. */
  void DrawOccluder(const double drawingMatrix[16], bool negativeScaling,
                    RAS_MeshObject *const *meshes, int meshCount);
  /* True when some part of the box may be visible. */
  bool IsBoxVisible(const float centre[3], const float extent[3]);

  int SizeX() const { return m_sizeX; }
  int SizeY() const { return m_sizeY; }
  float ScaleX() const { return m_scaleX; }
  float ScaleY() const { return m_scaleY; }
  float OffsetX() const { return m_offsetX; }
  float OffsetY() const { return m_offsetY; }
  bool HasOccluders() const { return m_hasOccluders; }
  /* The stored inverse depth of a pixel, 0 outside or before the first occluder. */
  float DepthAt(int x, int y) const;

private:
  enum Rule { WRITE, QUERY };
  struct Point {
    float v[4];
  };

  /* False when the depth array cannot be had: then nothing is drawn. */
  bool Clear();
  bool DrawPolygon(const Point *points, int count, Rule rule, int facing, float minArea);
  bool DrawTriangle(const Point &a, const Point &b, const Point &c, Rule rule, int facing,
                    float minArea);
  bool ApplyRule(Rule rule, int x, int y, float v);
  static void Transform(const float m[16], const float in[4], Point &out);

  float *m_depth = nullptr;
  size_t m_capacity = 0;
  bool m_initialised = false;
  bool m_hasOccluders = false;
  /* The size whose array could not be allocated; not tried again until the size changes. */
  size_t m_failedCount = 0;
  int m_sizeX = 0, m_sizeY = 0;
  float m_scaleX = 0.0f, m_scaleY = 0.0f;
  float m_offsetX = 0.0f, m_offsetY = 0.0f;
  float m_viewProjection[16] = {};
  float m_objectMatrix[16] = {};
};
