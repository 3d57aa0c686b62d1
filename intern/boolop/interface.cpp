#include "BOP_Interface.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <cstdint>
#include <vector>

struct PositionHash {
  size_t operator()(const std::array<float, 3> &p) const
  {
    uint32_t bits[3];
    std::memcpy(bits, p.data(), sizeof(bits));
    return (size_t(bits[0]) * 0x9E3779B1u) ^ (size_t(bits[1]) * 0x85EBCA77u) ^
           (size_t(bits[2]) * 0xC2B2AE3Du);
  }
};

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
  /* Corners at the very same place are one corner: a face through two of them has no area,
   * and kept apart they leave the sides around it met by neither (one copy's face kept, the
   * other's not). Each input index maps to the first vertex at its place. */
  std::vector<BOP_Index> same;
  std::unordered_map<std::array<float, 3>, BOP_Index, PositionHash> first;
  while (!vertexIt.Done(vertexIt.handle)) {
    CSG_VertexElement v;
    vertexIt.Fill(vertexIt.handle, &v);
    /* -0 and +0 are one place */
    const std::array<float, 3> key = {v.position[0] + 0.0f, v.position[1] + 0.0f,
                                      v.position[2] + 0.0f};
    const BOP_Index index = mesh.addVertex(MT_Point3(v.position[0], v.position[1], v.position[2]));
    same.push_back(first.try_emplace(key, index).first->second);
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
      i[k] = same[size_t(f.vertex_index[k])];
    }
    /* a repeated corner: a triangle of no area goes, a quad keeps its other three */
    int distinct = corners;
    if (corners == 4) {
      for (int k = 0; k < 4 && distinct == 4; k++) {
        if (i[k] == i[(k + 1) % 4]) {
          for (int m = k + 1; m < 3; m++) {
            i[m] = i[m + 1];
          }
          distinct = 3;
        }
      }
    }
    if (i[0] == i[1] || i[1] == i[2] || i[2] == i[0]) {
      faceIt.Step(faceIt.handle);
      continue;
    }
    f.vertex_count = distinct;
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
