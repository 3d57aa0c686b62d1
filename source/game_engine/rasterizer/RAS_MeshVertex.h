/* One drawable vertex of a game mesh. The vertex-array rasterizer hands these records to OpenGL
 * as interleaved arrays with the record size as stride, so the field order and widths are part
 * of the drawing contract: 72 bytes, no padding. */
#pragma once

#include "MT_Point3.h"
#include "MT_Vector2.h"
#include "MT_Vector3.h"
#include "MT_Vector4.h"

#include <cstdint>

class RAS_MeshVertex
{
public:
  enum {
    FLAT = 1,
    SECOND_UV = 2, /* uv2 replaces the generated coordinate of texture unit m_unit */
  };
  enum { MAX_UNIT = 8 };

  RAS_MeshVertex() = default;
  RAS_MeshVertex(const MT_Point3 &xyz, const MT_Vector2 &uv, const MT_Vector2 &uv2,
                 const MT_Vector4 &tangent, uint32_t rgba, const MT_Vector3 &normal, bool flat,
                 int source_index);

  const float *getXYZ() const { return m_localxyz; }
  const float *getUV1() const { return m_uv1; }
  const float *getUV2() const { return m_uv2; }
  const float *getNormal() const { return m_normal; }
  const float *getTangent() const { return m_tangent; }
  /* Red, green, blue, alpha bytes in memory order. */
  const unsigned char *getRGBA() const { return reinterpret_cast<const unsigned char *>(&m_rgba); }
  uint32_t getPackedRGBA() const { return m_rgba; }
  uint16_t getFlag() const { return m_flag; }
  int16_t getSoftBodyIndex() const { return m_softBodyIndex; }
  uint32_t getUnit() const { return m_unit; }
  int getOrigIndex() const { return m_origindex; }

  void SetXYZ(const MT_Point3 &xyz);
  void SetXYZ(const float *xyz);
  void SetUV(const MT_Vector2 &uv);
  void SetUV2(const MT_Vector2 &uv);
  void SetNormal(const MT_Vector3 &normal);
  void SetTangent(const MT_Vector4 &tangent);
  void SetFlag(uint16_t flag) { m_flag = flag; }
  void SetSoftBodyIndex(int16_t index) { m_softBodyIndex = index; }
  /* Units above MAX_UNIT are stored as MAX_UNIT. */
  void SetUnit(uint32_t unit) { m_unit = unit > MAX_UNIT ? uint32_t(MAX_UNIT) : unit; }
  void SetRGBA(uint32_t rgba) { m_rgba = rgba; }
  /* Channels in 0..1; each stores the low byte of channel * 255 truncated toward zero. */
  void SetRGBA(const MT_Vector4 &rgba);

  /* Whether two faces may share this vertex: equal packed colours and (within 1e-10 squared)
   * equal normals and first three tangent components, and (within 1e-20 squared) equal uv
   * pairs. Position, flags, unit and indices are not compared. */
  bool IsCloseTo(const RAS_MeshVertex &other) const;

private:
  float m_localxyz[3];
  float m_uv1[2];
  float m_uv2[2];
  uint32_t m_rgba;
  float m_tangent[4];
  float m_normal[3];
  uint16_t m_flag;
  int16_t m_softBodyIndex;
  uint32_t m_unit;
  int32_t m_origindex;
};

static_assert(sizeof(RAS_MeshVertex) == 72, "vertex arrays are drawn with a 72-byte stride");
