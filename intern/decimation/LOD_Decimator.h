/* The library's state behind one LOD_DecimationInfo. */
#pragma once

#include "LOD_BufferWriter.h"
#include "LOD_CollapseEngine.h"
#include "LOD_FaceNormals.h"
#include "LOD_Mesh.h"

struct LOD_DecimationInfo;

class LOD_Decimator
{
public:
  enum State { e_loaded = 1, e_prepared = 2, e_failed = 3 };

  explicit LOD_Decimator(LOD_DecimationInfo &info)
      : m_writer(info), m_engine(m_mesh, m_normals, m_writer)
  {
  }
  /* Raises LOD_MeshException or std::bad_alloc on faulty input. */
  void load(const LOD_DecimationInfo &info);
  bool prepare();
  /* Raises as LOD_CollapseEngine::step; the caller rolls the writer back. */
  bool collapse_next();

  State state = e_loaded;
  LOD_Mesh &mesh() { return m_mesh; }
  LOD_BufferWriter &writer() { return m_writer; }
  LOD_CollapseEngine &engine() { return m_engine; }
  LOD_FaceNormals &face_normals() { return m_normals; }

private:
  LOD_Mesh m_mesh;
  LOD_FaceNormals m_normals;
  LOD_BufferWriter m_writer;
  LOD_CollapseEngine m_engine;
};
