/*
 * Gives a polygon access to its vertices through offsets into one primitive array.
 */
#include "RAS_Polygon.h"

#include "RAS_MeshObject.h"
#include "RAS_PrimitiveArray.h"

RAS_Polygon::RAS_Polygon(RAS_MaterialBucket *bucket, RAS_PrimitiveArray *array, int numvert)
    : m_bucket(bucket), m_array(array), m_numvert(uint16_t(numvert))
{
}

RAS_MeshVertex *RAS_Polygon::GetVertex(int i) const
{
  return &m_array->m_vertex[m_offset[i]];
}

// Offsets in the first polygon's array stand as they are; others are raised by that array's vertex
// count, so with 100 vertices offset 5 becomes 105.
int RAS_Polygon::GetMeshVertexIndex(const RAS_MeshObject *mesh, int i) const
{
  const RAS_PrimitiveArray *first =
      mesh->NumPolygons() > 0 ? mesh->GetPolygon(0)->GetArray() : nullptr;
  if (first == nullptr || first == m_array) {
    return m_offset[i];
  }
  return int(first->m_vertex.size()) + m_offset[i];
}
