/* Materials and mesh slots for the rasterizer tests: a material that draws a given number of
 * passes, and slots of one coloured quad placed by an object matrix. */
#pragma once

#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshSlot.h"
#include "RAS_MeshVertex.h"

/* Each activation draws one more pass until the count; the next one ends the slot. */
struct PassMaterial : RAS_IPolyMaterial {
  explicit PassMaterial(int passes = 1, bool alpha = false) : m_passes(passes)
  {
    m_alpha = alpha;
  }
  bool Activate(RAS_IRasterizer *, const void *&) const override
  {
    if (m_current < m_passes) {
      m_current++;
      return true;
    }
    m_current = 0;
    return false;
  }
  int m_passes;
  mutable int m_current = 0;
};

/* A square of half-size s around (0, 0, z), facing +z, in one colour (RGBA bytes in memory
 * order); the base slot of the bucket. */
inline RAS_MeshSlot *quad_slot(RAS_MaterialBucket &bucket, float s, float z, uint32_t rgba)
{
  RAS_MeshSlot *slot = bucket.NewMeshSlot(4);
  const float corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
  for (const auto &c : corners) {
    slot->AddIndex(slot->AddVertex(RAS_MeshVertex(MT_Point3(c[0], c[1], z), MT_Vector2{0, 0},
                                                  MT_Vector2{0, 0}, MT_Vector4(0, 0, 0, 0),
                                                  rgba, MT_Vector3(0, 0, 1), false, 0)));
  }
  return slot;
}

/* A user slot of base placed at (x, y, z) and queued on its bucket. */
inline RAS_MeshSlot *queue_copy(RAS_MaterialBucket &bucket, RAS_MeshSlot *base, double *matrix,
                                double x, double y, double z, void *client)
{
  for (int i = 0; i < 16; i++) {
    matrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
  }
  matrix[12] = x;
  matrix[13] = y;
  matrix[14] = z;
  RAS_MeshSlot *slot = bucket.CopyMeshSlot(base);
  slot->m_OpenGLMatrix = matrix;
  slot->m_clientObj = client;
  slot->m_bCulled = false;
  bucket.ActivateMeshSlot(*slot);
  return slot;
}

/* Red, green, blue, alpha in memory order. */
inline uint32_t rgba_bytes(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
  uint32_t value = 0;
  unsigned char *bytes = reinterpret_cast<unsigned char *>(&value);
  bytes[0] = r;
  bytes[1] = g;
  bytes[2] = b;
  bytes[3] = a;
  return value;
}
