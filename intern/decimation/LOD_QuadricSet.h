/* One error quadric per vertex of the decimation mesh, in vertex order; collapse targets and
 * edge keys come from them. */
#pragma once

#include "LOD_ErrorQuadric.h"
#include "LOD_Index.h"

class LOD_Mesh;
class LOD_FaceNormals;

class LOD_QuadricSet
{
public:
  /* Face planes into their corners, then the border planes (weight 100) along open edges. */
  void build(const LOD_Mesh &mesh, const LOD_FaceNormals &normals);
  /* The point of least error of the edge's summed quadric; the midpoint when singular. */
  MT_Vector3 target(const LOD_Mesh &mesh, LOD_Index e) const;
  /* Minus the collapse cost at the target, rounded to float. */
  void edge_keys(LOD_Mesh &mesh, const LOD_IndexList &edges) const;
  float edge_key(const LOD_Mesh &mesh, LOD_Index e) const;
  /* The last quadric moves into slot v. */
  void remove(LOD_Index v);

  LOD_ErrorQuadric &operator[](LOD_Index v) { return m_quadrics[v]; }
  const LOD_ErrorQuadric &operator[](LOD_Index v) const { return m_quadrics[v]; }
  size_t size() const { return m_quadrics.size(); }

private:
  std::vector<LOD_ErrorQuadric> m_quadrics;
};
