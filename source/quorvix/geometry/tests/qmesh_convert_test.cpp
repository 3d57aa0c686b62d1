/*
 * Checks the conversion of a derived mesh into the QMesh editing structure and back, along with
 * the face cutting that lets long faces survive the way back. Most tests build a source mesh with
 * make_dm, convert it, look at or alter the structure, and convert it back with a derived mesh as
 * template. The tests of tessellation and splitting start from qmesh_build instead, which leaves
 * an edit session open that has to be ended. The caller owns each structure and each derived mesh,
 * so every test destroys or releases what it made, the template included.
 */
#include "QME_qmesh_convert.h"

#include "QKE_cdderivedmesh.h"
#include "qmesh_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// The values are stored exactly as the mesh stores them: crease and bweight are bytes, where 255
// stands for 1.0. The rows below fill this by position, so the member order matters: {0, 1, 0x2,
// 0, 0} is an edge 0-1 with flag 0x2.
struct SourceEdge {
  int v1, v2;
  short flag;
  unsigned char crease, bweight;
};

/* A custom-data derived mesh of the vertices (bevel weight per vertex), edges and faces (v4 = 0:
 * triangle). */
DerivedMesh *make_dm(const std::vector<std::array<float, 3>> &cos,
                     const std::vector<SourceEdge> &edges,
                     const std::vector<std::array<int, 4>> &faces)
{
  // The three counts fix the array sizes, and the loops then write in place. Edges are not derived
  // from the faces, so a face side missing from the edge list stays missing; the refusal test
  // depends on that.
  DerivedMesh *dm = CDDM_new(int(cos.size()), int(edges.size()), int(faces.size()));
  MVert *mv = CDDM_vert_array(dm);
  for (size_t i = 0; i < cos.size(); i++) {
    std::memcpy(mv[i].co, cos[i].data(), sizeof(mv[i].co));
  }
  MEdge *me = CDDM_edge_array(dm);
  for (size_t i = 0; i < edges.size(); i++) {
    me[i].v1 = edges[i].v1;
    me[i].v2 = edges[i].v2;
    me[i].flag = edges[i].flag;
    me[i].crease = edges[i].crease;
    me[i].bweight = edges[i].bweight;
  }
  MFace *mf = CDDM_face_array(dm);
  for (size_t i = 0; i < faces.size(); i++) {
    mf[i].v1 = faces[i][0];
    mf[i].v2 = faces[i][1];
    mf[i].v3 = faces[i][2];
    mf[i].v4 = faces[i][3];
  }
  return dm;
}

// Gives each side of the faces once, in the order first met and whichever way it runs. For the
// quad 0-1-2-3 and the triangle 1-4-2 that is 0-1, 1-2, 2-3, 3-0, 1-4, 4-2: the triangle's last
// side 2-1 is already known as 1-2.
std::vector<SourceEdge> sides_of(const std::vector<std::array<int, 4>> &faces)
{
  std::vector<SourceEdge> edges;
  for (const auto &f : faces) {
    // A zero fourth index marks a triangle, so a quad passed in here must not have vertex 0 as its
    // last corner.
    const int n = f[3] ? 4 : 3;
    for (int c = 0; c < n; c++) {
      const int a = f[size_t(c)], b = f[size_t((c + 1) % n)];
      bool known = false;
      for (const SourceEdge &e : edges) {
        known = known || (e.v1 == a && e.v2 == b) || (e.v1 == b && e.v2 == a);
      }
      if (!known) {
        edges.push_back({a, b, 0, 0, 0});
      }
    }
  }
  return edges;
}

// Copies the four indices untouched, so a triangle keeps its 0 in fourth place and compares equal
// to the lists given to make_dm.
std::vector<std::array<int, 4>> face_indices(DerivedMesh *dm)
{
  std::vector<std::array<int, 4>> out;
  const MFace *mf = CDDM_face_array(dm);
  for (int i = 0; i < dm->numFaces; i++) {
    out.push_back({mf[i].v1, mf[i].v2, mf[i].v3, mf[i].v4});
  }
  return out;
}

/* A quad 0-1-2-3 and a triangle 1-4-2 beside it. */
const std::vector<std::array<float, 3>> kQuadTriCos = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 0}};
// Vertex 0 stands first in the quad and is not in the triangle, so neither face needs rotating on
// the way out and the indices can be compared one to one. The shared side runs 1-2 in the quad and
// 2-1 in the triangle, so the two faces wind the same way.
const std::vector<std::array<int, 4>> kQuadTriFaces = {{0, 1, 2, 3}, {1, 4, 2, 0}};

} // namespace

TEST(QMeshConvert, TrianglesAndQuadsComeBackUnchanged)
{
  DerivedMesh *dm = make_dm(kQuadTriCos, sides_of(kQuadTriFaces), kQuadTriFaces);
  QMesh *bm = QME_derivedmesh_to_qmesh(dm);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->totvert, 5);
  // The faces have 4 + 3 = 7 sides, and one of them is shared.
  EXPECT_EQ(bm->totedge, 6);
  EXPECT_EQ(bm->totpoly, 2);
  EXPECT_EQ(QME_mesh_check(bm, 1), 1);

  // The source serves as the template as well, so it has to stay alive until the conversion back
  // is done.
  DerivedMesh *back = QME_qmesh_to_derivedmesh(bm, dm);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->numVerts, 5);
  EXPECT_EQ(back->numEdges, 6);
  // The comparison is on exact index order, so both the starting corner and the winding have to
  // survive.
  EXPECT_EQ(face_indices(back), kQuadTriFaces);
  const MVert *mv = CDDM_vert_array(back);
  EXPECT_FLOAT_EQ(mv[4].co[0], 2.0f);
  EXPECT_FLOAT_EQ(mv[4].co[1], 0.5f);
  QME_mesh_destroy(bm);
  back->release(back);
  dm->release(dm);
}

/* Element values on the way in and out: the byte-to-unit scaling, the dropped high edge flag
 * bits, the material's low byte, and bevel weights that round down. */
TEST(QMeshConvert, ElementValuesTravelAsStored)
{
  DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                            {{0, 1, 0x200 | 0x20 | 0x2, 255, 51}, {1, 2, 0, 0, 0}, {2, 0, 0, 0, 0}},
                            {{0, 1, 2, 0}});
  // make_dm fills only the positions of vertices, so other vertex values are written afterwards,
  // before the conversion reads them.
  CDDM_vert_array(dm)[1].bweight = 255;
  CDDM_vert_array(dm)[2].flag = 1;
  QMesh *bm = QME_derivedmesh_to_qmesh(dm);
  ASSERT_NE(bm, nullptr);
  QME_EdgeRec *e = static_cast<QME_EdgeRec *>(bm->edges.first);
  // 0x200 | 0x20 | 0x2 is 0x222, of which 0x22 arrives. The stored bevel weight 51 becomes 51 /
  // 255 = 0.2.
  EXPECT_EQ(e->flag, 0x22) << "the sharp bit 0x200 is not carried in";
  EXPECT_FLOAT_EQ(e->crease, 1.0f);
  EXPECT_FLOAT_EQ(e->bweight, 0.2f);
  QME_Vert *v1 = static_cast<QME_Vert *>(bm->verts.first)->next;
  EXPECT_FLOAT_EQ(v1->bweight, 1.0f);
  EXPECT_EQ(v1->next->flag, 1);

  // This value contains the bit 0x200 that was dropped on the way in, which shows that the mask
  // applies in one direction only.
  e->flag = short(0x1234);
  // 0.5 * 255 is 127.5, which is cut to 127 rather than rounded to 128. The crease is left alone,
  // so its 1.0 has to return as 255.
  e->bweight = 0.5f;
  v1->bweight = 0.5f;
  // 300 is 256 + 44, so 44 is what remains in the low byte.
  static_cast<QME_PolyRec *>(bm->polys.first)->mat_nr = 300;
  DerivedMesh *back = QME_qmesh_to_derivedmesh(bm, dm);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(CDDM_edge_array(back)[0].flag, 0x1234) << "structure edge flags go back whole";
  EXPECT_EQ(CDDM_edge_array(back)[0].bweight, 127);
  EXPECT_EQ(CDDM_edge_array(back)[0].crease, 255);
  EXPECT_EQ(CDDM_vert_array(back)[1].bweight, 127);
  EXPECT_EQ(CDDM_face_array(back)[0].mat_nr, 44);
  QME_mesh_destroy(bm);
  back->release(back);
  dm->release(dm);
}

/* Source elements the structure cannot hold are left out instead of half-built. */
TEST(QMeshConvert, RefusedSourceElementsAreLeftOut)
{
  struct Row {
    const char *name;
    std::vector<SourceEdge> edges;
    std::vector<std::array<int, 4>> faces;
    int totedge, totpoly;
  };
  // Each row runs on four vertices, 0 to 3, so index 9 is out of range. In the repeated corner row
  // the fourth index is 1, which makes it a quad, and its sides all lie on the existing edge 0-1,
  // so a missing side cannot be the cause of the refusal. In the last row the side 1-3 has no
  // edge, and the good face after it must still be built.
  const Row rows[] = {
      {"edge from a vertex to itself", {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}, {}, 1, 0},
      {"edge to a vertex that does not exist", {{0, 9, 0, 0, 0}, {0, 1, 0, 0, 0}}, {}, 1, 0},
      {"face with a side that is no edge",
       {{0, 1, 0, 0, 0}, {1, 2, 0, 0, 0}},
       {{0, 1, 2, 0}},
       2,
       0},
      {"face with a repeated corner", {{0, 1, 0, 0, 0}}, {{0, 1, 0, 1}}, 1, 0},
      {"face beside a refused one",
       {{0, 1, 0, 0, 0}, {1, 2, 0, 0, 0}, {2, 0, 0, 0, 0}},
       {{0, 1, 3, 0}, {0, 1, 2, 0}},
       3,
       1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, row.edges, row.faces);
    QMesh *bm = nullptr;
    // Leaving an element out has to be silent: any text on standard output fails the row.
    EXPECT_EQ(qmesh_stdout_of([&] { bm = QME_derivedmesh_to_qmesh(dm); }), "");
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->totedge, row.totedge);
    EXPECT_EQ(bm->totpoly, row.totpoly);
    QME_mesh_destroy(bm);
    dm->release(dm);
  }
}

// The structure itself keeps both edges, hence a totedge of 2; they collapse only on the way back.
// The first one wins whole: its flag 0x2 comes out, and the 0x20 of the second is not merged in.
TEST(QMeshConvert, DuplicateEdgesCollapseIntoTheFirst)
{
  DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0x2, 0, 0}, {1, 0, 0x20, 0, 0}}, {});
  QMesh *bm = QME_derivedmesh_to_qmesh(dm);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->totedge, 2);
  DerivedMesh *back = QME_qmesh_to_derivedmesh(bm, dm);
  ASSERT_EQ(back->numEdges, 1);
  EXPECT_EQ(CDDM_edge_array(back)[0].flag, 0x2);
  QME_mesh_destroy(bm);
  back->release(back);
  dm->release(dm);
}

// A derived mesh face holds three or four corners, so a pentagon disappears on the way out while
// its five edges remain. After tessellation the same structure gives two faces, a quad and a
// triangle.
TEST(QMeshConvert, FacesOfOtherCornerCountsAreDropped)
{
  QMeshBuild b =
      qmesh_build({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}}, {{0, 1, 2, 3, 4}});
  // qmesh_build leaves its edit session open; it is ended here before the structure is converted.
  QME_edit_end(b.bm);
  // An empty template is enough: the five edges of the result are counted from the structure, not
  // from the template.
  DerivedMesh *tmpl = CDDM_new(0, 0, 0);
  DerivedMesh *back = QME_qmesh_to_derivedmesh(b.bm, tmpl);
  EXPECT_EQ(back->numFaces, 0);
  EXPECT_EQ(back->numEdges, 5);
  back->release(back);
  QME_tessellate(b.bm);
  DerivedMesh *cut = QME_qmesh_to_derivedmesh(b.bm, tmpl);
  EXPECT_EQ(cut->numFaces, 2);
  cut->release(cut);
  tmpl->release(tmpl);
  QME_mesh_destroy(b.bm);
}

// Each cut adds two corners in total, one at each end of the new edge on both sides. Seven corners
// need two cuts: 7 + 2 * 2 = 11 = 4 + 4 + 3. A quad is already short enough and stays whole.
TEST(QMeshConvert, TessellationCutsLongFacesIntoQuadsAndATriangle)
{
  struct Row {
    int corners;
    std::vector<int> sizes;
  };
  const Row rows[] = {{4, {4}}, {5, {4, 3}}, {6, {4, 4}}, {7, {4, 4, 3}}, {8, {4, 4, 4}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.corners);
    std::vector<std::array<float, 3>> cos;
    std::vector<int> face;
    for (int i = 0; i < row.corners; i++) {
      // The corners are spread evenly around the unit circle, which gives a flat convex face for
      // every corner count.
      const float a = 6.2831853f * float(i) / float(row.corners);
      cos.push_back({std::cos(a), std::sin(a), 0.0f});
      face.push_back(i);
    }
    QMeshBuild b = qmesh_build(cos, {face});
    b.faces[0]->flag = 1;
    b.faces[0]->mat_nr = 3;
    EXPECT_EQ(QME_tessellate(b.bm), b.bm);
    // The sizes are compared in list order, so the triangle left over from an odd corner count has
    // to come last.
    EXPECT_EQ(qmesh_face_sizes(b.bm), row.sizes);
    for (QME_PolyRec *f = static_cast<QME_PolyRec *>(b.bm->polys.first); f; f = f->next) {
      EXPECT_EQ(f->mat_nr, 3) << "pieces keep the material";
      // The stored length is held against the number of loops actually walked, since a cut has to
      // update both.
      EXPECT_EQ(f->len, unsigned(QME_loop_cycle_length(f->firstLoop)));
    }
    EXPECT_EQ(qmesh_end_and_check(b.bm), "");
    QME_mesh_destroy(b.bm);
  }
}

TEST(QMeshConvert, SplitFaceKeepsFlags)
{
  QMeshBuild b = qmesh_build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  QME_PolyRec *f = b.faces[0];
  f->flag = 0x10;
  f->hidden = 1;
  f->mat_nr = 5;
  // A zeroed record on the stack that belongs to no mesh: it only supplies the values for the edge
  // the split creates.
  QME_EdgeRec example = {};
  example.flag = 0x21;
  example.hidden = 1;
  example.crease = 0.25f;
  example.bweight = 0.75f;
  QME_LoopRec *nl = nullptr;
  QME_PolyRec *nf = QME_split_face(b.bm, f, b.verts[0], b.verts[2], &nl, &example);
  ASSERT_NE(nf, nullptr);
  // Both halves start from 0x10. Only f gains the bit 0x2, giving 0x10 | 0x2 = 0x12, while the new
  // face keeps the flag as it was.
  EXPECT_EQ(nf->flag, 0x10);
  EXPECT_EQ(f->flag, 0x12) << "a selected example edge selects the face";
  EXPECT_EQ(nf->hidden, 1);
  EXPECT_EQ(nf->mat_nr, 5);
  EXPECT_EQ(nl->e->flag, 0x21);
  EXPECT_EQ(nl->e->hidden, 1);
  EXPECT_FLOAT_EQ(nl->e->crease, 0.25f);
  EXPECT_FLOAT_EQ(nl->e->bweight, 0.75f);
  // A refused split returns null and must leave the structure sound, which the check at the end of
  // the session confirms. The new loop and the example edge are optional here.
  EXPECT_EQ(QME_split_face(b.bm, f, b.verts[0], b.verts[3], nullptr, nullptr), nullptr)
      << "vertex 3 is no corner of the face any more";
  EXPECT_EQ(qmesh_end_and_check(b.bm), "");
  QME_mesh_destroy(b.bm);
}

/* UVs, colours and element layers reach the loops and come back; a template's own UV layer is
 * the one filled, not doubled. */
TEST(QMeshConvert, CornerAndElementLayersRoundTrip)
{
  DerivedMesh *dm = make_dm(kQuadTriCos, sides_of(kQuadTriFaces), kQuadTriFaces);
  MTFace *tf = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&dm->faceData, CDMTFace, CD_ZEROED, nullptr, 2));
  // One element of this layer holds the four corner colours of a face, so a total of 2 gives eight
  // colours, indexed face * 4 + corner.
  MCol *mcol = static_cast<MCol *>(
      CustomData_add_layer_of_type(&dm->faceData, CDMCol, CD_ZEROED, nullptr, 2));
  MFloatProperty *prop = static_cast<MFloatProperty *>(
      CustomData_add_layer_of_type(&dm->vertData, CDMFloatProperty, CD_ZEROED, nullptr, 5));
  for (int i = 0; i < 2; i++) {
    tf[i].mode = short(10 + i);
    tf[i].tile = 7;
    for (int j = 0; j < 4; j++) {
      // Face 0 gets 0 to 3 and face 1 gets 4 to 7, so a corner mixed up with any other shows as a
      // wrong number.
      tf[i].uv[j][0] = float(i * 4 + j);
      tf[i].uv[j][1] = 0.5f;
      mcol[i * 4 + j] = {static_cast<unsigned char>(i * 4 + j), 1, 2, 3};
    }
  }
  for (int i = 0; i < 5; i++) {
    prop[i].f = float(i) * 1.5f;
  }

  QMesh *bm = QME_derivedmesh_to_qmesh(dm);
  ASSERT_NE(bm, nullptr);
  QME_PolyRec *quad = static_cast<QME_PolyRec *>(bm->polys.first);
  // Values that belong to the whole face, such as mode, arrive in the polygon's data block, while
  // the UVs go to the block of each loop.
  const MTexPoly *tp = static_cast<const MTexPoly *>(
      CustomData_block_nth_element(&bm->pdata, quad->data, CDMTexPoly, 0));
  ASSERT_NE(tp, nullptr);
  EXPECT_EQ(tp->mode, 10);
  // Two steps from the first loop is corner 2 of face 0, whose u was set to 0 * 4 + 2 = 2.
  const MLoopUV *luv = static_cast<const MLoopUV *>(
      CustomData_block_nth_element(&bm->ldata, quad->firstLoop->next->next->data, CDMLoopUV, 0));
  ASSERT_NE(luv, nullptr);
  EXPECT_FLOAT_EQ(luv->uv[0], 2.0f);

  // The template already has a UV and a colour layer, so a second one of either type would show in
  // the counts below.
  DerivedMesh *back = QME_qmesh_to_derivedmesh(bm, dm);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(CustomData_count_layers_of_type(&back->faceData, CDMTFace), 1);
  EXPECT_EQ(CustomData_count_layers_of_type(&back->faceData, CDMCol), 1);
  const MTFace *btf =
      static_cast<const MTFace *>(CustomData_nth_layer_data(&back->faceData, CDMTFace, 0));
  const MCol *bcol =
      static_cast<const MCol *>(CustomData_nth_layer_data(&back->faceData, CDMCol, 0));
  const MFloatProperty *bprop = static_cast<const MFloatProperty *>(
      CustomData_nth_layer_data(&back->vertData, CDMFloatProperty, 0));
  ASSERT_TRUE(btf && bcol && bprop);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(btf[i].mode, 10 + i);
    EXPECT_EQ(btf[i].tile, 7);
    // Face 1 is a triangle, so only its corners 4, 5 and 6 are compared; its fourth slot has no
    // loop to carry a value.
    for (int j = 0; j < (i == 0 ? 4 : 3); j++) {
      EXPECT_FLOAT_EQ(btf[i].uv[j][0], float(i * 4 + j));
      EXPECT_EQ(bcol[i * 4 + j].a, i * 4 + j);
      EXPECT_EQ(bcol[i * 4 + j].b, 3);
    }
  }
  for (int i = 0; i < 5; i++) {
    EXPECT_FLOAT_EQ(bprop[i].f, float(i) * 1.5f);
  }
  QME_mesh_destroy(bm);
  back->release(back);
  dm->release(dm);
}

/* A face whose third corner is vertex 0 is rotated on the way out, and its UVs turn with it. */
TEST(QMeshConvert, RotatedFaceKeepsEachCornersUV)
{
  const std::vector<std::array<int, 4>> faces = {{0, 1, 2, 0}};
  DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, sides_of(faces), faces);
  MTFace *tf = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&dm->faceData, CDMTFace, CD_ZEROED, nullptr, 1));
  for (int j = 0; j < 3; j++) {
    tf[0].uv[j][0] = float(10 + j); /* the UV of vertex j */
  }
  QMesh *bm = QME_derivedmesh_to_qmesh(dm);
  ASSERT_NE(bm, nullptr);
  QME_PolyRec *f = static_cast<QME_PolyRec *>(bm->polys.first);
  // The loops form a cycle, so moving the start is enough to rotate the face. Written out
  // unchanged it would be 1, 2, 0, with vertex 0 in third place.
  f->firstLoop = f->firstLoop->next; /* corners 1, 2, 0 */

  DerivedMesh *back = QME_qmesh_to_derivedmesh(bm, dm);
  ASSERT_NE(back, nullptr);
  const MFace &mf = CDDM_face_array(back)[0];
  // The test does not fix which rotation is chosen. It reads the corners as written and expects 10
  // + vertex at each: corners 2, 0, 1 need the UVs 12, 10, 11.
  const int order[3] = {mf.v1, mf.v2, mf.v3};
  EXPECT_NE(mf.v3, 0);
  const MTFace *btf =
      static_cast<const MTFace *>(CustomData_nth_layer_data(&back->faceData, CDMTFace, 0));
  for (int j = 0; j < 3; j++) {
    EXPECT_FLOAT_EQ(btf->uv[j][0], float(10 + order[j])) << "corner " << j;
  }
  QME_mesh_destroy(bm);
  back->release(back);
  dm->release(dm);
}
