#include "BOP_Interface.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/* Whether a quad is split along its diagonal from corner 1 to 3 rather than 0 to 2: only
 * when a triangle of the 0 to 2 split faces against the quad (the cross of its diagonals)
 * and neither of the 1 to 3 split does, as where it is concave at corner 1 or 3. Such a
 * backward triangle, however thin (a corner a hair inside a straight side, as a wave leaves
 * a result's corner that once sat on another's side), puts a plane facing into the solid in
 * its tree, and whole regions beyond it classify wrongly. A quad only warped keeps its
 * split, and so its shape. */
static bool split_along_1_3(const BOP_Mesh &mesh, const BOP_Index *i)
{
  const MT_Point3 &p0 = mesh.getVertex(i[0])->point, &p1 = mesh.getVertex(i[1])->point,
                  &p2 = mesh.getVertex(i[2])->point, &p3 = mesh.getVertex(i[3])->point;
  const MT_Vector3 n = (p2 - p0).cross(p3 - p1);
  auto faces = [&](const MT_Point3 &a, const MT_Point3 &b, const MT_Point3 &c) {
    return (b - a).cross(c - a).dot(n) > 0.0;
  };
  return !(faces(p0, p1, p2) && faces(p0, p2, p3)) && faces(p0, p1, p3) && faces(p1, p2, p3);
}

bool BOP_loadInput(BOP_Mesh &mesh, BOP_Faces &faces, CSG_FaceIteratorDescriptor &faceIt,
                   CSG_VertexIteratorDescriptor &vertexIt, bool invert)
{
  const BOP_Index base = BOP_Index(mesh.vertexCount());
  /* a quad makes two triangles */
  const size_t faceCount = size_t(std::max(faceIt.count, 0));
  mesh.reserve(size_t(std::max(vertexIt.count, 0)), 2 * faceCount);
  faces.reserve(faces.size() + 2 * faceCount);
  while (!vertexIt.Done(vertexIt.handle)) {
    CSG_VertexElement v;
    vertexIt.Fill(vertexIt.handle, &v);
    mesh.addVertex(MT_Point3(v.position[0], v.position[1], v.position[2]));
    vertexIt.Step(vertexIt.handle);
  }
  auto add_tri = [&](BOP_Index a, BOP_Index b, BOP_Index c, int source) {
    const BOP_Plane plane = BOP_Plane::fromPoints(
        mesh.getVertex(a)->point, mesh.getVertex(b)->point, mesh.getVertex(c)->point);
    BOP_Face *f = new (mesh) BOP_Face3(a, b, c, plane, source);
    faces.push_back(f);
    f->setList(&faces);
    mesh.addFace(f);
  };
  while (!faceIt.Done(faceIt.handle)) {
    CSG_FaceElement f;
    faceIt.Fill(faceIt.handle, &f);
    BOP_Index i[4] = {0, 0, 0, 0};
    const int corners = f.vertex_count == 3 ? 3 : 4;
    for (int k = 0; k < corners; k++) {
      /* a corner outside this input's vertices would read another input's, or past the end */
      if (f.vertex_index[k] < 0 || size_t(f.vertex_index[k]) >= mesh.vertexCount() - base) {
        return false;
      }
      i[k] = BOP_Index(f.vertex_index[k]) + base;
    }
    if (f.vertex_count == 3) {
      invert ? add_tri(i[2], i[1], i[0], f.source_face) : add_tri(i[0], i[1], i[2], f.source_face);
    }
    else if (split_along_1_3(mesh, i)) {
      if (invert) {
        add_tri(i[3], i[1], i[0], f.source_face);
        add_tri(i[3], i[2], i[1], f.source_face);
      }
      else {
        add_tri(i[0], i[1], i[3], f.source_face);
        add_tri(i[1], i[2], i[3], f.source_face);
      }
    }
    else if (invert) {
      add_tri(i[2], i[0], i[3], f.source_face);
      add_tri(i[2], i[1], i[0], f.source_face);
    }
    else {
      add_tri(i[0], i[2], i[3], f.source_face);
      add_tri(i[0], i[1], i[2], f.source_face);
    }
    faceIt.Step(faceIt.handle);
  }
  return true;
}

std::unique_ptr<CSG_ResultMesh> BOP_exportResult(BOP_Mesh &mesh, bool invert)
{
  auto result = std::make_unique<CSG_ResultMesh>();
  /* result index of each mesh vertex, none yet */
  constexpr uint32_t NONE = UINT32_MAX;
  std::vector<uint32_t> map(mesh.vertexCount(), NONE);
  for (size_t fi = 0; fi < mesh.faceCount(); fi++) {
    BOP_Face *face = mesh.getFace(BOP_Index(fi));
    if (face->getTag() == DISCARDED) {
      continue;
    }
    CSG_ResultFace out;
    out.vertex_index.reserve(face->size());
    out.plane = face->getPlane();
    out.source_face = face->getSourceFace();
    if (invert) {
      face->invert();
    }
    for (unsigned int k = 0; k < face->size(); k++) {
      const BOP_Index v = face->getVertex(k);
      if (map[v] == NONE) {
        const size_t next = result->vertices.size();
        /* 0xffffff itself means none, so the last usable index is one below */
        if (next >= CSG_INDEX_MASK) {
          return nullptr;
        }
        result->vertices.push_back(CSG_ResultVertex{mesh.getVertex(v)->point});
        map[v] = uint32_t(next);
      }
      out.vertex_index.push_back(map[v] & CSG_INDEX_MASK);
    }
    result->faces.push_back(std::move(out));
  }
  return result;
}
