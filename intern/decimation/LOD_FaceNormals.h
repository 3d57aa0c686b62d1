/* One unit normal per face of the decimation mesh, in face order. */
#pragma once

#include "LOD_Index.h"

#include "MT_Vector3.h"

class LOD_Mesh;

class LOD_FaceNormals
{
public:
  /* (P1 - P0) x (P2 - P1) normalised; (1, 0, 0) for a face of (nearly) no area. */
  static MT_Vector3 face_normal(const LOD_Mesh &mesh, LOD_Index f);

  /* Every face's normal, replacing what was there. */
  void compute_all(const LOD_Mesh &mesh);
  void update(const LOD_Mesh &mesh, const LOD_IndexList &faces);
  /* The normalised sum of the face normals around v, (1, 0, 0) when it nearly vanishes. */
  MT_Vector3 vertex_normal(LOD_Mesh &mesh, LOD_Index v, LOD_IndexList &scratch) const;
  /* The last normal moves into slot f. */
  void remove(LOD_Index f);

  const MT_Vector3 &operator[](LOD_Index f) const { return m_normals[f]; }
  size_t size() const { return m_normals.size(); }

private:
  std::vector<MT_Vector3> m_normals;
};
