/* What the decimation mesh raises on an inconsistency; caught at the four LOD_ calls. */
#pragma once

class LOD_MeshException
{
public:
  enum Code {
    /* A face with other than three edges, or an edge that would join a vertex to itself. */
    e_non_manifold = 0,
    /* An element to replace or remove is not where it should be. */
    e_search_error = 1,
  };
  explicit LOD_MeshException(int code) : m_code(code) {}
  int code() const { return m_code; }

private:
  int m_code;
};
