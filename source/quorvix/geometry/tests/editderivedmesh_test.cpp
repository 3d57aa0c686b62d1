/*
 * Tests the derived mesh that reads straight from an edit mesh, and the custom-data snapshot made
 * from the same source. A fixture builds six vertices, seven edges and two faces whose values
 * encode their face and corner, so an expected number shows where it was read. The tests then go
 * through the derived mesh's slots for mapped iteration, element copies, temporary layer arrays
 * and drawing. Drawing is checked by replacing the global GL hooks with functions that append a
 * text line per call to a shared log, which is cleared before each drawing test.
 */
#include "QKE_editderivedmesh.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"

#include "QVI_editmesh_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* ---- A small edit mesh ----
 *
 * Vertices 0..3 form the quad (1, 2, 3, 0) (vertex 0 in its last corner), vertex 4 completes the
 * triangle (1, 4, 2), vertex 5 hangs on the loose edge 3-5. UV and colour layers and deform
 * weights live in blocks. */
class EditMeshFixture : public ::testing::Test
{
protected:
  // The vectors repeat the order of the lists, so verts[i], edges[i] and faces[i] are the elements
  // with index i in the derived mesh.
  EditMesh em = {};
  std::vector<EditMeshVert *> verts;
  std::vector<EditMeshEdge *> edges;
  std::vector<EditMeshFace *> faces;

  void SetUp() override
  {
    // The layers must be registered before any element exists, because each element's block is set
    // up from the layer set as it stands at that time.
    CustomData_add_layer_of_type(&em.vdata, CDMDeformVert, CD_ZEROED, nullptr, 0);
    CustomData_add_layer_of_type(&em.fdata, CDMTFace, CD_ZEROED, nullptr, 0);
    CustomData_add_layer_of_type(&em.fdata, CDMCol, CD_ZEROED, nullptr, 0);

    const float cos[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {0, 3, 4}};
    for (int i = 0; i < 6; i++) {
      EditMeshVert *eve = MEM_calloc_struct<EditMeshVert>("test eve");
      std::memcpy(eve->co, cos[i], sizeof(eve->co));
      // Every vertex stores +z as its normal, even vertex 5 at (0, 3, 4), so a test can tell a
      // stored normal from a calculated one.
      eve->no[2] = 1.0f;
      eve->bweight = 0.5f;
      CustomData_block_set_defaults(&em.vdata, &eve->data);
      QVI_list_push_back(&em.verts, eve);
      verts.push_back(eve);
    }
    // One vertex carries a weight, which is enough to see whether the separately allocated array
    // is copied or shared. The array belongs to the vertex's block, and TearDown does not free it
    // on its own.
    MDeformVert *dv = static_cast<MDeformVert *>(
        CustomData_block_active_element(&em.vdata, verts[2]->data, CDMDeformVert));
    dv->dw = MEM_calloc_array<MDeformWeight>(1, "test dw");
    dv->dw[0].def_nr = 3;
    dv->dw[0].weight = 0.25f;
    dv->totweight = 1;

    // The faces below refer to these edges by position: 0 to 3 go round the quad, 4, 5 and 0 round
    // the triangle, so edge 0 is shared and edge 6 belongs to no face.
    const int pairs[7][2] = {{1, 2}, {2, 3}, {3, 0}, {0, 1}, {1, 4}, {4, 2}, {3, 5}};
    for (const auto &p : pairs) {
      EditMeshEdge *eed = MEM_calloc_struct<EditMeshEdge>("test eed");
      eed->v1 = verts[size_t(p[0])];
      eed->v2 = verts[size_t(p[1])];
      QVI_list_push_back(&em.edges, eed);
      edges.push_back(eed);
    }
    // Each attribute sits on a different edge, so the flag and byte conversions can be checked one
    // by one.
    edges[0]->seam = 1;
    edges[1]->sharp = 1;
    edges[2]->crease = 1.0f;
    edges[3]->bweight = 0.2f;

    add_face({1, 2, 3, 0}, {0, 1, 2, 3}, 0);
    add_face({1, 4, 2, -1}, {4, 5, 0, -1}, 1);
    faces[1]->flag = ME_FACE_SMOOTH;
    faces[1]->mat_nr = 0;
  }

  // Adds a face from vertex and edge indices, where -1 leaves the fourth corner null and makes a
  // triangle. UVs are number * 10 + corner, so 12 is the third corner of face 1. The last colour
  // byte is 100 + corner, the same for both faces.
  void add_face(std::array<int, 4> v, std::array<int, 4> e, int number)
  {
    EditMeshFace *efa = MEM_calloc_struct<EditMeshFace>("test efa");
    EditMeshVert **fv[4] = {&efa->v1, &efa->v2, &efa->v3, &efa->v4};
    EditMeshEdge **fe[4] = {&efa->e1, &efa->e2, &efa->e3, &efa->e4};
    for (int j = 0; j < 4; j++) {
      *fv[j] = v[size_t(j)] >= 0 ? verts[size_t(v[size_t(j)])] : nullptr;
      *fe[j] = e[size_t(j)] >= 0 ? edges[size_t(e[size_t(j)])] : nullptr;
    }
    efa->n[2] = 1.0f;
    CustomData_block_set_defaults(&em.fdata, &efa->data);
    MTFace *tf =
        static_cast<MTFace *>(CustomData_block_active_element(&em.fdata, efa->data, CDMTFace));
    MCol *col = static_cast<MCol *>(CustomData_block_active_element(&em.fdata, efa->data, CDMCol));
    for (int j = 0; j < 4; j++) {
      tf->uv[j][0] = float(number * 10 + j);
      tf->uv[j][1] = 0.5f;
      col[j].a = 1;
      col[j].r = 2;
      col[j].g = 3;
      col[j].b = static_cast<unsigned char>(100 + j);
    }
    tf->transp = 0;
    QVI_list_push_back(&em.faces, efa);
    faces.push_back(efa);
  }

  void TearDown() override
  {
    // Blocks are released first, while the elements that hold them and the layer sets that
    // describe them still exist.
    for (EditMeshVert *eve : verts) {
      CustomData_block_release(&em.vdata, &eve->data);
    }
    for (EditMeshFace *efa : faces) {
      CustomData_block_release(&em.fdata, &efa->data);
    }
    QVI_list_free_links(&em.verts);
    QVI_list_free_links(&em.edges);
    QVI_list_free_links(&em.faces);
    CustomData_release_set(&em.vdata, 0);
    CustomData_release_set(&em.fdata, 0);
  }

  /* Deformed positions: every vertex lifted by 1 in z. */
  float (*lifted_positions())[3]
  {
    // The array is passed to QKE_editmesh_derived_create, and the tests that do so do not free it
    // themselves.
    float(*positions)[3] = MEM_calloc_array<float[3]>(verts.size(), "test positions");
    for (size_t i = 0; i < verts.size(); i++) {
      std::memcpy(positions[i], verts[i]->co, sizeof(float[3]));
      positions[i][2] += 1.0f;
    }
    return positions;
  }
};

struct MappedVert {
  int index;
  std::array<float, 3> co, no;
};

// Collects the callback's arguments by value, so the result can be used after the mesh is
// released. This kind of mesh must pass its normals as floats and leave the short pointer null.
std::vector<MappedVert> mapped_verts(DerivedMesh *dm)
{
  std::vector<MappedVert> seen;
  dm->forEachMappedVert(
      dm,
      [](void *user, int i, const float co[3], const float no[3], const short no_s[3]) {
        EXPECT_EQ(no_s, nullptr);
        static_cast<std::vector<MappedVert> *>(user)->push_back(
            {i, {co[0], co[1], co[2]}, {no[0], no[1], no[2]}});
      },
      &seen);
  return seen;
}

// Given deformed positions, the mesh calculates normals from them; given none, it falls back on
// those stored in the vertices. Lifting the flat faces by 1 leaves vertex 1 at +z, but moves
// vertex 5 from (0, 3, 4) to (0, 3, 5), of length sqrt(34).
TEST_F(EditMeshFixture, MappedVerticesUseDeformedPositionsAndTheirNormals)
{
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, lifted_positions());
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->kind, DM_KIND_EDITMESH);
  EXPECT_EQ(dm->vertCount(dm), 6);
  EXPECT_EQ(dm->edgeCount(dm), 7);
  EXPECT_EQ(dm->faceCount(dm), 2);
  const std::vector<MappedVert> seen = mapped_verts(dm);
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[4].index, 4);
  EXPECT_EQ(seen[4].co[2], 1.0f);
  EXPECT_FLOAT_EQ(seen[1].no[2], 1.0f);
  /* Vertex 5 is used by no face: its normal is its normalised position (0, 3, 5). */
  EXPECT_FLOAT_EQ(seen[5].no[1], 3.0f / std::sqrt(34.0f));
  EXPECT_FLOAT_EQ(seen[5].no[2], 5.0f / std::sqrt(34.0f));
  dm->release(dm);

  DerivedMesh *own = QKE_editmesh_derived_create(&em, nullptr);
  const std::vector<MappedVert> plain = mapped_verts(own);
  EXPECT_EQ(plain[5].co[2], 4.0f);
  EXPECT_EQ(plain[5].no[2], 1.0f) << "the vertex's own normal";
  own->release(own);
}

// The copy slots convert edit elements to their stored form: 1.0 becomes 32767 in a normal, while
// weights are scaled to a byte, with 0.5 * 255 = 127.5 cut to 127, 0.2 giving 51 and 1.0 giving
// 255.
TEST_F(EditMeshFixture, CopySlotsReadTheEditElements)
{
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, lifted_positions());
  MVert mv = {};
  // An arbitrary non-zero value, so that both clearing and overwriting the flag would be noticed.
  mv.flag = 7;
  dm->copyVert(dm, 1, &mv);
  EXPECT_EQ(mv.co[2], 0.0f) << "copies ignore the deformed positions";
  EXPECT_EQ(mv.no[2], 32767);
  EXPECT_EQ(mv.bweight, 127);
  EXPECT_EQ(mv.flag, 7) << "copyVert leaves flag as the caller had it";

  MEdge edges_out[7];
  dm->copyEdgeArray(dm, edges_out);
  // Both values contain 0x22; the seam adds 0x04 and the sharp mark adds 0x200.
  EXPECT_EQ(edges_out[0].flag, 0x26) << "seam";
  EXPECT_EQ(edges_out[1].flag, 0x222) << "sharp";
  EXPECT_EQ(edges_out[2].crease, 255);
  EXPECT_EQ(edges_out[3].bweight, 51);
  EXPECT_EQ(edges_out[6].v1, 3);
  EXPECT_EQ(edges_out[6].v2, 5);
  MEdge single = {};
  dm->copyEdge(dm, 6, &single);
  EXPECT_EQ(single.v2, 5);

  MFace face = {};
  dm->copyFace(dm, 0, &face);
  // A last corner of 0 would read as a triangle, so the quad (1, 2, 3, 0) is turned by two places
  // into (3, 0, 1, 2). This keeps the winding and leaves a non-zero index at the end.
  EXPECT_EQ(face.v1, 3) << "vertex 0 moved out of the last corner";
  EXPECT_EQ(face.v2, 0);
  EXPECT_EQ(face.v3, 1);
  EXPECT_EQ(face.v4, 2);
  MFace faces_out[2];
  dm->copyFaceArray(dm, faces_out);
  EXPECT_EQ(faces_out[1].v2, 4);
  EXPECT_EQ(faces_out[1].v4, 0);
  EXPECT_EQ(faces_out[1].flag, ME_FACE_SMOOTH);
  dm->release(dm);
}

// The edit mesh has no contiguous arrays, so vertArray and faceLayerArray build them as layers on
// demand and return the same ones on later calls. Release drops them even when the mesh itself is
// kept, so mverts and tf must not be used beyond that point.
TEST_F(EditMeshFixture, ElementArraysAreTemporaryLayersOfACachedMesh)
{
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, nullptr);
  dm->freeOnRelease = 0;
  MVert *mverts = dm->vertArray(dm);
  ASSERT_NE(mverts, nullptr);
  EXPECT_EQ(mverts[4].co[0], 2.0f);
  EXPECT_EQ(dm->vertArray(dm), mverts) << "built once";
  EXPECT_EQ(CustomData_count_layers_of_type(&dm->vertData, CDMVert), 1);

  const MTFace *tf = static_cast<const MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  ASSERT_NE(tf, nullptr);
  EXPECT_EQ(tf[1].uv[2][0], 12.0f);
  EXPECT_EQ(dm->faceLayerArray(dm, CDMTFace), tf) << "the same array until release";
  // A type that the edit mesh's faces do not have gives null, not an empty array.
  EXPECT_EQ(dm->faceLayerArray(dm, CDTangent), nullptr);

  EXPECT_EQ(dm->release(dm), 0);
  EXPECT_EQ(CustomData_has_layer_type(&dm->vertData, CDMVert), 0);
  EXPECT_EQ(CustomData_has_layer_type(&dm->faceData, CDMTFace), 0);
  EXPECT_EQ(CustomData_has_layer_type(&dm->vertData, CDMDeformVert), 1)
      << "the weights copied at creation stay";
  EXPECT_EQ(dm->vertCount(dm), 6);
  dm->freeOnRelease = 1;
  EXPECT_EQ(dm->release(dm), 1);
}

// The derived mesh and the vertex block each release their own weights. If both held the same dw
// pointer, TearDown would free it a second time.
TEST_F(EditMeshFixture, DeformWeightsAreCopiedNotShared)
{
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, nullptr);
  const MDeformVert *dv = static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
  ASSERT_NE(dv, nullptr);
  const MDeformVert *in_block = static_cast<const MDeformVert *>(
      CustomData_block_active_element(&em.vdata, verts[2]->data, CDMDeformVert));
  ASSERT_EQ(dv[2].totweight, 1);
  EXPECT_NE(dv[2].dw, in_block->dw);
  EXPECT_EQ(dv[2].dw[0].def_nr, 3);
  dm->release(dm);
}

// Same rule as for a custom-data mesh: with nothing to measure, the inverted start values are
// replaced by zeros.
TEST(EditMeshDerived, EmptyEditMeshBoundsAreTheOrigin)
{
  EditMesh em = {};
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, nullptr);
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  dm->minMax(dm, min, max);
  EXPECT_EQ(min[0], 0.0f);
  EXPECT_EQ(max[1], 0.0f);
  dm->release(dm);
}

// The snapshot has real arrays from the start, and its index layer points back to the edit mesh's
// element order. Since it matches that order exactly, topologyUnchanged is set.
TEST_F(EditMeshFixture, SnapshotAsCustomDataMesh)
{
  DerivedMesh *dm = CDDM_from_editmesh(&em, nullptr);
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->topologyUnchanged, 1);
  ASSERT_EQ(dm->vertCount(dm), 6);
  ASSERT_EQ(dm->edgeCount(dm), 7);
  ASSERT_EQ(dm->faceCount(dm), 2);
  EXPECT_EQ(CDDM_vert_at(dm, 5)->co[2], 4.0f);
  EXPECT_EQ(CDDM_vert_at(dm, 5)->bweight, 127);
  // Belonging to no face adds 0x80 to the common 0x22.
  EXPECT_EQ(CDDM_edge_at(dm, 6)->flag, 0xa2) << "the loose edge";
  EXPECT_EQ(CDDM_edge_at(dm, 0)->flag, 0x26);
  EXPECT_EQ(CDDM_edge_at(dm, 1)->flag, 0x222);
  const int *index = static_cast<const int *>(dm->faceLayerArray(dm, CDOrigIndex));
  EXPECT_EQ(index[1], 1);

  /* The quad (1, 2, 3, 0) becomes (3, 0, 1, 2) and its UV corners follow. */
  const MFace *quad = CDDM_face_at(dm, 0);
  EXPECT_EQ(quad->v1, 3);
  EXPECT_EQ(quad->v4, 2);
  const MTFace *tf = static_cast<const MTFace *>(dm->faceLayerArray(dm, CDMTFace));
  ASSERT_NE(tf, nullptr);
  // The corner data has to turn with the vertices: corners 0, 1 and 2 now hold the UVs of the
  // former corners 2, 3 and 0. The triangle has no vertex 0, so its corners stay in place and
  // uv[1] is still 11.
  EXPECT_EQ(tf[0].uv[0][0], 2.0f);
  EXPECT_EQ(tf[0].uv[1][0], 3.0f);
  EXPECT_EQ(tf[0].uv[2][0], 0.0f);
  EXPECT_EQ(tf[1].uv[1][0], 11.0f);

  const MDeformVert *dv = static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
  ASSERT_NE(dv, nullptr);
  EXPECT_EQ(dv[2].dw[0].weight, 0.25f);
  dm->release(dm);
}

/* ---- Drawing through recording GL hooks ---- */

std::vector<std::string> gl_log;
// The most recent stipple mask, copied because the hook receives only a pointer.
std::vector<unsigned char> gl_last_stipple;

// The attribute lets the compiler check the arguments against the format. It sits on a separate
// declaration because GCC does not accept it in this position on a definition.
void log_line(const char *format, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char *format, ...)
{
  // Longer lines would be cut at 127 characters; the formats used here stay far below that.
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  gl_log.push_back(buffer);
}

// Returns a hook table in which every GL call used by the drawing code becomes a log line. Hooks
// that are not assigned stay null. %g prints whole numbers without decimals, which keeps expected
// lines such as "vertex 1 0 0" short.
QKE_DerivedMeshHooks recording_hooks()
{
  QKE_DerivedMeshHooks h = {};
  h.gl_begin = [](int mode) { log_line("begin %d", mode); };
  h.gl_end = [] { log_line("end"); };
  h.gl_vertex3fv = [](const float v[3]) { log_line("vertex %g %g %g", v[0], v[1], v[2]); };
  h.gl_vertex2fv = [](const float v[2]) { log_line("vertex2 %g %g", v[0], v[1]); };
  h.gl_normal3fv = [](const float n[3]) { log_line("normal %g %g %g", n[0], n[1], n[2]); };
  h.gl_texcoord2fv = [](const float uv[2]) { log_line("texcoord %g %g", uv[0], uv[1]); };
  h.gl_color3ub = [](unsigned char r, unsigned char g, unsigned char b) {
    log_line("colour %d %d %d", r, g, b);
  };
  h.gl_shade_model = [](int mode) {
    log_line("shade %s", mode == QKE_GL_SMOOTH ? "smooth" : "flat");
  };
  h.gl_enable = [](int cap) { log_line("enable %#x", cap); };
  h.gl_disable = [](int cap) { log_line("disable %#x", cap); };
  h.gl_polygon_stipple = [](const unsigned char mask[128]) {
    gl_last_stipple.assign(mask, mask + 128);
    log_line("stipple");
  };
  h.gl_vertex_attrib2fv = [](int index, const float v[2]) {
    log_line("attrib %d %g %g", index, v[0], v[1]);
  };
  h.gl_vertex_attrib4ubv = [](int index, const unsigned char v[4]) {
    log_line("attrib %d %d %d %d %d", index, v[0], v[1], v[2], v[3]);
  };
  return h;
}

// Installs the recording hooks for the length of one test. The saved table is put back in
// TearDown, since other tests depend on the hooks as they were.
class EditMeshDrawTest : public EditMeshFixture
{
protected:
  QKE_DerivedMeshHooks saved = {};
  void SetUp() override
  {
    EditMeshFixture::SetUp();
    saved = QKE_derivedmesh_hooks;
    QKE_derivedmesh_hooks = recording_hooks();
    gl_log.clear();
    gl_last_stipple.clear();
  }
  void TearDown() override
  {
    QKE_derivedmesh_hooks = saved;
    EditMeshFixture::TearDown();
  }
};

// Counts exact matches of a whole line, so "begin 4" does not also match a longer line.
int count_of(const std::string &line)
{
  int n = 0;
  for (const std::string &l : gl_log) {
    n += l == line;
  }
  return n;
}

// The callback's answer selects the drawing mode per face: 2 draws with a stipple pattern, 1 draws
// plainly. Stippling must be switched off again before the triangle, or the plain face would be
// patterned too.
TEST_F(EditMeshDrawTest, AnswerTwoStipplesOnlyThatFace)
{
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, nullptr);
  dm->drawMappedSolid(
      dm, [](void *, int index, int *) { return index == 0 ? 2 : 1; }, nullptr, 0);
  // The flat quad sends one normal for the face, the smooth triangle one before each vertex. A new
  // begin is needed between them because the primitive changes from quads (7) to triangles (4).
  // The quad keeps the edit mesh's corner order here, with vertex 0 last.
  const std::vector<std::string> expected = {
      "enable 0xb42",  "stipple",      "shade flat",   "begin 7",      "normal 0 0 1",
      "vertex 1 0 0",  "vertex 1 1 0", "vertex 0 1 0", "vertex 0 0 0", "end",
      "disable 0xb42", "shade smooth", "begin 4",      "normal 0 0 1", "vertex 1 0 0",
      "normal 0 0 1",  "vertex 2 0 0", "normal 0 0 1", "vertex 1 1 0", "end"};
  EXPECT_EQ(gl_log, expected);
  ASSERT_EQ(gl_last_stipple.size(), 128u);
  // The mask has 32 rows of 4 bytes. 0x88 sets every fourth pixel, 0x22 does the same two pixels
  // further on, and odd rows are empty, so one pixel in eight is drawn.
  for (int row = 0; row < 32; row++) {
    const unsigned char want = row % 4 == 0 ? 0x88 : (row % 4 == 2 ? 0x22 : 0);
    for (int b = 0; b < 4; b++) {
      EXPECT_EQ(gl_last_stipple[size_t(row * 4 + b)], want) << "row " << row;
    }
  }
  dm->release(dm);
}

// An answer of 0 leaves the quad out entirely. The callback may also override smoothing through
// its pointer: the triangle is flagged smooth but is drawn flat.
TEST_F(EditMeshDrawTest, SkippedFacesAndDeformedPositions)
{
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, lifted_positions());
  dm->drawMappedSolid(
      dm,
      [](void *, int index, int *smooth) {
        *smooth = 0;
        return index == 1 ? 1 : 0;
      },
      nullptr, 0);
  EXPECT_EQ(count_of("begin 7"), 0);
  EXPECT_EQ(count_of("vertex 2 0 1"), 1) << "deformed position of vertex 4";
  EXPECT_EQ(count_of("shade flat"), 1);
  dm->release(dm);
}

// The interpolation callback runs before each end of an edge, with t = 0 for v1 and t = 1 for v2,
// so that it can set a colour for the vertex that follows. Edge 6 runs from vertex 3 to vertex 5,
// and the edges not chosen leave no trace in the log.
TEST_F(EditMeshDrawTest, GradientWireCallsInterpolationAroundEachEnd)
{
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, nullptr);
  dm->drawMappedWireGradient(
      dm, [](void *, int index) { return index == 6 ? 1 : 0; },
      [](void *, int index, float t) { log_line("interp %d %g", index, t); }, nullptr);
  const std::vector<std::string> expected = {"begin 1",    "interp 6 0",   "vertex 0 1 0",
                                             "interp 6 1", "vertex 0 3 4", "end"};
  EXPECT_EQ(gl_log, expected);
  dm->release(dm);
}

TEST_F(EditMeshDrawTest, TexturedFacesSendUvsAndColoursRedFromByteThree)
{
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, nullptr);
  dm->drawTextured(dm, [](MTFace *, MCol *, int) { return 1; });
  EXPECT_EQ(gl_log[0], "shade smooth");
  EXPECT_EQ(count_of("texcoord 11 0.5"), 1);
  // Corner 2 stores a = 1, r = 2, g = 3, b = 102, and the bytes are sent from the last one
  // backwards, which gives 102 3 2.
  EXPECT_EQ(count_of("colour 102 3 2"), 2) << "third corner of both faces";
  EXPECT_EQ(count_of("shade flat"), 0) << "with colours the shading stays";
  // Cleared so that the counts below cover the second draw alone.
  gl_log.clear();

  dm->drawMappedTextured(
      dm, [](void *, int index) { return index == 0 ? 2 : 0; }, nullptr);
  EXPECT_EQ(count_of("colour 100 3 2"), 0) << "an answer other than 1 drops the colours";
  EXPECT_EQ(count_of("texcoord 0 0.5"), 1);
  dm->release(dm);
}

// Both faces use mat_nr 0, which reaches the callback as material 1, because the numbers passed on
// start at 1. The request is resolved once and then reused while the material stays the same.
TEST_F(EditMeshDrawTest, ShadedFacesResolveTheMaterialRequestOncePerMaterial)
{
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, nullptr);
  dm->drawShaded(dm, [](int matnr, GPUAttributeRequest *request) {
    log_line("material %d", matnr);
    // Empty names select the active layers. The numbers 5 and 6 come back as the attribute indices
    // in the log, which ties each logged value to its request.
    request->layer[0] = {CDMTFace, 5, ""};
    request->layer[1] = {CDMCol, 6, ""};
    request->totlayer = 2;
    return 1;
  });
  EXPECT_EQ(count_of("material 1"), 1);
  EXPECT_EQ(count_of("attrib 5 12 0.5"), 1) << "UV of the triangle's third corner";
  EXPECT_EQ(count_of("attrib 6 101 3 2 1"), 2) << "colour bytes 3, 2, 1, 0";
  EXPECT_EQ(count_of("begin 4"), 1);
  dm->release(dm);
}

// Uses the plain fixture, so the recording hooks are not installed. The draw functions must then
// return before asking the callbacks about any element, which the counter passed as the user
// pointer confirms.
TEST_F(EditMeshFixture, DrawingWithoutTheGpuLayerCallsNothing)
{
  DerivedMesh *dm = QKE_editmesh_derived_create(&em, nullptr);
  int calls = 0;
  dm->drawMappedSolid(
      dm,
      [](void *user, int, int *) {
        ++*static_cast<int *>(user);
        return 1;
      },
      &calls, 0);
  dm->drawMappedWire(
      dm,
      [](void *user, int) {
        ++*static_cast<int *>(user);
        return 1;
      },
      &calls);
  EXPECT_EQ(calls, 0);
  dm->release(dm);
}

} // namespace
