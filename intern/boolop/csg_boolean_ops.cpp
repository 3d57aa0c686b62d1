/*
 * Wraps the boolean in a C-style interface: an operation is created, performed, read back through
 * iterators and freed. Performing leaves the result mesh in the operation, which owns it, and the
 * output calls hand out small heap-allocated cursors that point into that mesh. So a cursor must
 * not be read once the operation has stored a newer result or been freed, and its handle is
 * released separately through CSG_DescriptorFree.
 */
#include "BOP_Boolean.h"
#include "CSG_BooleanOps.h"

#include "MEM_guardedalloc.h"

#include <cstring>
#include <new>

namespace {

struct VertexIt {
  const CSG_ResultMesh *mesh;
  size_t pos;
};

struct FaceIt {
  const CSG_ResultMesh *mesh;
  size_t pos;
  unsigned int sub;
};

int vertex_done(CSG_IteratorPtr h)
{
  const VertexIt *it = static_cast<VertexIt *>(h);
  return it->mesh->vertices.empty() || it->pos >= it->mesh->vertices.size();
}

void vertex_fill(CSG_IteratorPtr h, void *element)
{
  const VertexIt *it = static_cast<VertexIt *>(h);
  const MT_Point3 &p = it->mesh->vertices[it->pos].point;
  CSG_VertexElement *v = static_cast<CSG_VertexElement *>(element);
  for (int k = 0; k < 3; k++) {
    v->position[k] = float(p[k]);
  }
}

void vertex_step(CSG_IteratorPtr h)
{
  static_cast<VertexIt *>(h)->pos++;
}

void vertex_reset(CSG_IteratorPtr h)
{
  static_cast<VertexIt *>(h)->pos = 0;
}

int face_done(CSG_IteratorPtr h)
{
  const FaceIt *it = static_cast<FaceIt *>(h);
  // Also ends the walk at a face with fewer than 3 corners, as face_fill reads three without a
  // test.
  return it->mesh->faces.empty() || it->pos >= it->mesh->faces.size() ||
         it->mesh->faces[it->pos].vertex_index.size() < it->sub + 3;
}

void face_fill(CSG_IteratorPtr h, void *element)
{
  const FaceIt *it = static_cast<FaceIt *>(h);
  const CSG_ResultFace &f = it->mesh->faces[it->pos];
  CSG_FaceElement *e = static_cast<CSG_FaceElement *>(element);
  for (int k = 0; k < 3; k++) {
    e->vertex_index[k] = int(f.vertex_index[size_t(k)] & CSG_INDEX_MASK);
  }
  if (f.vertex_index.size() >= 4) {
    e->vertex_index[3] = int(f.vertex_index[3] & CSG_INDEX_MASK);
    e->vertex_count = 4;
  }
  else {
    // 0 is also a real vertex index, so readers must go by vertex_count to tell a triangle from a
    // quad.
    e->vertex_index[3] = 0;
    e->vertex_count = 3;
  }
  e->source_face = f.source_face;
}

void face_step(CSG_IteratorPtr h)
{
  FaceIt *it = static_cast<FaceIt *>(h);
  it->pos++;
  it->sub = 0;
}

void face_reset(CSG_IteratorPtr h)
{
  FaceIt *it = static_cast<FaceIt *>(h);
  it->pos = 0;
  it->sub = 0;
}

}  // namespace

CSG_BooleanOperation *CSG_BooleanNew()
{
  // Zeroed memory gives a null result, which the first perform may delete and the output calls
  // refuse.
  return static_cast<CSG_BooleanOperation *>(
      MEM_alloc_block_zeroed(sizeof(CSG_BooleanOperation), "CSG_BooleanOperation"));
}

int CSG_BooleanPerform(CSG_BooleanOperation *operation, int op_type,
                       CSG_FaceIteratorDescriptor obAFaces,
                       CSG_VertexIteratorDescriptor obAVertices,
                       CSG_FaceIteratorDescriptor obBFaces,
                       CSG_VertexIteratorDescriptor obBVertices)
{
  if (!operation) {
    return 0;
  }
  obAFaces.Reset(obAFaces.handle);
  obBFaces.Reset(obBFaces.handle);
  obAVertices.Reset(obAVertices.handle);
  obBVertices.Reset(obBVertices.handle);
  // 0 is union, 2 is difference and any other value is taken as intersection.
  const int op = op_type == 0 ? BOP_UNION : (op_type == 2 ? BOP_DIFFERENCE : BOP_INTERSECTION);
  try {
    std::unique_ptr<CSG_ResultMesh> result;
    const int code = BOP_runBoolean(op, result, obAFaces, obAVertices, obBFaces, obBVertices,
                                    operation->debug_value);
    /* a result that needs indices beyond 24 bits cannot be handed on */
    if (!result) {
      return 0;
    }
    // The old result goes only now, so a run that throws or yields none leaves it readable.
    delete operation->result;
    operation->result = result.release();
    // BOP_runBoolean's 0 becomes 1, its 1 becomes -2 and its 2 becomes 0; in that last case the
    // new result has already been stored.
    return code == 0 ? 1 : (code == 1 ? -2 : (code == 2 ? 0 : 1));
  }
  catch (...) {
    return 0;
  }
}

int CSG_BooleanOutputFaces(CSG_BooleanOperation *operation, CSG_FaceIteratorDescriptor *output)
{
  if (!operation || !operation->result || !output) {
    return 0;
  }
  FaceIt *it = static_cast<FaceIt *>(MEM_alloc_block_zeroed(sizeof(FaceIt), "CSG_FaceIt"));
  if (!it) {
    return 0;
  }
  it->mesh = operation->result;
  *output = {it, face_done, face_fill, face_step, face_reset,
             int(operation->result->faces.size())};
  return 1;
}

int CSG_BooleanOutputVertices(CSG_BooleanOperation *operation,
                              CSG_VertexIteratorDescriptor *output)
{
  if (!operation || !operation->result || !output) {
    return 0;
  }
  VertexIt *it = static_cast<VertexIt *>(MEM_alloc_block_zeroed(sizeof(VertexIt), "CSG_VertexIt"));
  if (!it) {
    return 0;
  }
  it->mesh = operation->result;
  *output = {it, vertex_done, vertex_fill, vertex_step, vertex_reset,
             int(operation->result->vertices.size())};
  return 1;
}

void CSG_DescriptorFree(CSG_Iterator *iterator)
{
  if (!iterator) {
    return;
  }
  if (iterator->handle) {
    MEM_free_block(iterator->handle);
  }
  // With the handle cleared, a second call on the same iterator frees nothing.
  std::memset(iterator, 0, sizeof(*iterator));
}

void CSG_BooleanFree(CSG_BooleanOperation *operation)
{
  if (!operation) {
    return;
  }
  // The result came from a unique_ptr and needs delete, while the operation itself is a guarded
  // block; the result pointer lives in it, so the result goes first.
  delete operation->result;
  MEM_free_block(operation);
}
