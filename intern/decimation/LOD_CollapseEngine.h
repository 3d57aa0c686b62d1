/* Drives the decimation: quadrics and the edge heap, then one collapse (or one refusal) per
 * step, with every change written back into the caller's arrays. */
#pragma once

#include "LOD_EdgeCollapse.h"
#include "LOD_EdgeHeap.h"
#include "LOD_QuadricSet.h"

class LOD_BufferWriter;
class LOD_FaceNormals;
class LOD_Mesh;

class LOD_CollapseEngine
{
public:
  LOD_CollapseEngine(LOD_Mesh &mesh, LOD_FaceNormals &normals, LOD_BufferWriter &writer)
      : m_mesh(mesh), m_normals(normals), m_writer(writer)
  {
  }
  /* Quadrics, keys and the heap; false when memory runs out. */
  bool arm();
  /* true when the top edge was collapsed or parked, false when nothing can be collapsed. May
   * raise LOD_MeshException. */
  bool step();

  LOD_QuadricSet &quadrics() { return m_quadrics; }
  LOD_EdgeHeap &heap() { return m_heap; }

private:
  LOD_Mesh &m_mesh;
  LOD_FaceNormals &m_normals;
  LOD_BufferWriter &m_writer;
  LOD_QuadricSet m_quadrics;
  LOD_EdgeHeap m_heap;
  LOD_CollapseLists m_lists;
};
