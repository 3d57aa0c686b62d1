/*
 * Fills a vertex from the math types, as plain floats and a packed colour, and decides when two
 * vertices may be stored as one.
 */
#include "RAS_MeshVertex.h"

#include <cmath>

RAS_MeshVertex::RAS_MeshVertex(const MT_Point3 &xyz, const MT_Vector2 &uv, const MT_Vector2 &uv2,
                               const MT_Vector4 &tangent, uint32_t rgba, const MT_Vector3 &normal,
                               bool flat, int source_index)
{
  SetXYZ(xyz);
  SetUV(uv);
  SetUV2(uv2);
  SetTangent(tangent);
  m_rgba = rgba;
  SetNormal(normal);
  m_flag = flat ? FLAT : 0;
  m_softBodyIndex = -1;
  m_unit = 2;
  m_origindex = source_index;
}

void RAS_MeshVertex::SetXYZ(const MT_Point3 &xyz)
{
  xyz.getValue(m_localxyz);
}

void RAS_MeshVertex::SetXYZ(const float *xyz)
{
  m_localxyz[0] = xyz[0];
  m_localxyz[1] = xyz[1];
  m_localxyz[2] = xyz[2];
}

void RAS_MeshVertex::SetUV(const MT_Vector2 &uv)
{
  m_uv1[0] = float(uv.x);
  m_uv1[1] = float(uv.y);
}

void RAS_MeshVertex::SetUV2(const MT_Vector2 &uv)
{
  m_uv2[0] = float(uv.x);
  m_uv2[1] = float(uv.y);
}

void RAS_MeshVertex::SetNormal(const MT_Vector3 &normal)
{
  normal.getValue(m_normal);
}

void RAS_MeshVertex::SetTangent(const MT_Vector4 &tangent)
{
  tangent.getValue(m_tangent);
}

void RAS_MeshVertex::SetRGBA(const MT_Vector4 &rgba)
{
  unsigned char *channel = reinterpret_cast<unsigned char *>(&m_rgba);
  for (int i = 0; i < 4; i++) {
    /* Through a wide integer, so that out-of-range channels wrap; values no integer holds
     * (NaN, huge) store 0 rather than an undefined conversion. */
    const double scaled = rgba[i] * 255.0;
    // 0.5 gives 127.5, cut to 127; 1.01 gives 257.55, cut to 257, which wraps to 1.
    const long long whole = std::fabs(scaled) < 9.0e18 ? static_cast<long long>(scaled) : 0;
    channel[i] = static_cast<unsigned char>(whole & 0xff);
  }
}

// The distance stays squared, which spares a root, so limits compared with it must be squared too.
static float distance2(const float *a, const float *b, int n)
{
  float sum = 0.0f;
  for (int i = 0; i < n; i++) {
    const float d = a[i] - b[i];
    sum += d * d;
  }
  return sum;
}

// As distances, the limits are 1e-5 for normal and tangent and 1e-10 for each UV; colours must
// match exactly. Position is not compared, so callers must already know that both vertices come
// from one source vertex, as AddVertex does by origindex.
bool RAS_MeshVertex::IsCloseTo(const RAS_MeshVertex &other) const
{
  return m_rgba == other.m_rgba && distance2(m_normal, other.m_normal, 3) < 1e-10f &&
         distance2(m_tangent, other.m_tangent, 3) < 1e-10f &&
         distance2(m_uv1, other.m_uv1, 2) < 1e-20f && distance2(m_uv2, other.m_uv2, 2) < 1e-20f;
}
