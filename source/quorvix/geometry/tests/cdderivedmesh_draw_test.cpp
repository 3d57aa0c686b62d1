/* Drawing of the custom-data derived mesh in immediate mode and from vertex buffers, both
 * through recording stand-ins: the GL hooks and the GPU layer's buffer hooks. The faces are
 * apart in space (face i at x = 10 i), so every drawn point names its face. */
#include "QKE_cdderivedmesh.h"

#include "gl_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <cstring>
#include <set>
#include <vector>

namespace
{

/* The GPU layer as far as the drawing sees it: a triangle list sorted by material, then face. */
struct BufferRecorder {
  // Picks the path: the drawing reads this through gpu_buffer_legacy, nonzero meaning immediate
  // mode. The drawing can also set it itself through gpu_mark_legacy, so a test that wants buffers
  // again has to clear it.
  bool legacy = false;
  // One entry per triangle, not per face, so a quad stands here twice in a row. Corner e of the
  // triangle buffer belongs to triFaces[e / 3].
  std::vector<int> triFaces;
  std::vector<QKE_GPUMaterialRange> ranges;
  std::vector<std::array<int, 3>> draws; /* mode, first, count */
  std::vector<std::pair<int, int>> edgeDraws;
  std::vector<int> culls;
  int uploads = 0;
  bool failAlloc = false;
  std::deque<std::vector<char>> buffers; /* stable addresses */
  int attribSetups = 0;

  // The hooks are plain function pointers and their lambdas capture nothing, so they find the
  // recorder through this one slot. Only one recorder can be installed at a time, and it must
  // outlive its installation.
  static BufferRecorder *&current()
  {
    static BufferRecorder *r = nullptr;
    return r;
  }

  // Appends to triFaces and ranges, so it expects both empty, and it reads mat_nr and v4, so the
  // faces must be filled in first.
  void build(DerivedMesh *dm)
  {
    MFace *mf = CDDM_face_array(dm);
    std::vector<int> order(size_t(dm->numFaces));
    for (int i = 0; i < dm->numFaces; i++) {
      order[size_t(i)] = i;
    }
    // Stability keeps faces of one material in index order: materials 0, 1, 0, 1 give the order 0,
    // 2, 1, 3, which the expected draw offsets below rely on.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return mf[a].mat_nr < mf[b].mat_nr; });
    for (int f : order) {
      if (ranges.empty() || ranges.back().mat_nr != mf[f].mat_nr) {
        // Start and end count corners, three per triangle. A range opens empty and its end moves
        // on after each face: the fixture's mesh gives [0, 9) for material 0 (faces 0 and 2) and
        // [9, 21) for material 1 (faces 1 and 3).
        ranges.push_back({int(triFaces.size()) * 3, int(triFaces.size()) * 3, mf[f].mat_nr});
      }
      for (int t = 0; t < (mf[f].v4 ? 2 : 1); t++) {
        triFaces.push_back(f);
      }
      ranges.back().end = int(triFaces.size()) * 3;
    }
  }

  void install()
  {
    current() = this;
    QKE_DerivedMeshHooks &h = QKE_derivedmesh_hooks;
    h.gpu_buffer_legacy = [](DerivedMesh *) { return current()->legacy ? 1 : 0; };
    auto nop = [](DerivedMesh *) {};
    h.gpu_vertex_setup = h.gpu_normal_setup = h.gpu_uv_setup = h.gpu_color_setup = nop;
    h.gpu_edge_setup = h.gpu_uvedge_setup = nop;
    h.gpu_color3_upload = [](DerivedMesh *, const unsigned char *, int) { current()->uploads++; };
    h.gpu_color_switch = [](int) {};
    h.gpu_buffer_unbind = []() {};
    h.gl_draw_arrays = [](int mode, int first, int count) {
      current()->draws.push_back({mode, first, count});
    };
    h.gl_cull_face = [](int mode) { current()->culls.push_back(mode); };
    h.gpu_draw_edges = [](DerivedMesh *, int start, int count) {
      current()->edgeDraws.push_back({start, count});
    };
    // Hands out a pointer into the recorder's own vector, which stays valid only while triFaces is
    // not grown; the material ranges below work the same way.
    h.gpu_triangle_faces = [](DerivedMesh *, const int **r) {
      *r = current()->triFaces.data();
      return int(current()->triFaces.size());
    };
    h.gpu_material_ranges = [](DerivedMesh *, const QKE_GPUMaterialRange **r) {
      *r = current()->ranges.data();
      return int(current()->ranges.size());
    };
    h.gpu_mark_legacy = [](DerivedMesh *) { current()->legacy = true; };
    h.gpu_attrib_buffer_alloc = [](int size) -> void * {
      if (current()->failAlloc) {
        return nullptr;
      }
      current()->buffers.emplace_back(size_t(size));
      // The handle is the address of the vector itself, which the lock hook casts back. Appending
      // to a deque leaves references to earlier elements valid, so older handles survive later
      // allocations.
      return &current()->buffers.back();
    };
    h.gpu_attrib_buffer_lock = [](void *b) -> void * {
      return ((std::vector<char> *)b)->data();
    };
    h.gpu_attrib_buffer_unlock = [](void *) {};
    h.gpu_attrib_buffer_setup = [](void *, const QKE_GPUAttrib *, int) {
      current()->attribSetups++;
    };
    // Frees nothing, so that a test can still read what was written to a buffer after the drawing
    // has returned. The deque releases the memory with the recorder.
    h.gpu_attrib_buffer_free = [](void *) {};
  }

  // Clears each hook that install sets; one added there needs its line here, or it would later run
  // with current() null.
  static void uninstall()
  {
    QKE_DerivedMeshHooks &h = QKE_derivedmesh_hooks;
    h.gpu_buffer_legacy = nullptr;
    h.gpu_vertex_setup = h.gpu_normal_setup = h.gpu_uv_setup = h.gpu_color_setup = nullptr;
    h.gpu_edge_setup = h.gpu_uvedge_setup = nullptr;
    h.gpu_color3_upload = nullptr;
    h.gpu_color_switch = nullptr;
    h.gpu_buffer_unbind = nullptr;
    h.gl_draw_arrays = nullptr;
    h.gl_cull_face = nullptr;
    h.gpu_draw_edges = nullptr;
    h.gpu_triangle_faces = nullptr;
    h.gpu_material_ranges = nullptr;
    h.gpu_mark_legacy = nullptr;
    h.gpu_attrib_buffer_alloc = nullptr;
    h.gpu_attrib_buffer_lock = nullptr;
    h.gpu_attrib_buffer_unlock = nullptr;
    h.gpu_attrib_buffer_setup = nullptr;
    h.gpu_attrib_buffer_free = nullptr;
    current() = nullptr;
  }

  /* The faces of the triangles drawn, from the recorded triangle draws. */
  std::set<int> drawn_faces() const
  {
    std::set<int> out;
    for (const auto &d : draws) {
      // Line draws are left out because their offsets count edge points and do not index triFaces.
      if (d[0] == QKE_GL_TRIANGLES) {
        // A draw of 6 corners from 9 visits e = 9 and 12, thus triangles 3 and 4, both of face 1.
        for (int e = d[1]; e < d[1] + d[2]; e += 3) {
          out.insert(triFaces[size_t(e / 3)]);
        }
      }
    }
    return out;
  }
};

/* Four faces apart in space: quads 0, 1, 3 and triangle 2; materials 0, 1, 0, 1; face 1 hidden;
 * face 3 has no original (-1). */
class CDDrawTest : public ::testing::Test
{
protected:
  DerivedMesh *dm = nullptr;
  GLRecorder gl;
  BufferRecorder gpu;

  void SetUp() override
  {
    // 15 vertices are 4 + 4 + 3 + 4: no two faces share one, so a position belongs to a single
    // face.
    dm = CDDM_new(15, 0, 4);
    MVert *mv = CDDM_vert_array(dm);
    MFace *mf = CDDM_face_array(dm);
    MTFace *tf = (MTFace *)DM_face_layer_add(dm, CDMTFace, CD_ZEROED, nullptr);
    int *orig = (int *)CustomData_active_layer_data(&dm->faceData, CDOrigIndex);
    int v = 0;
    for (int f = 0; f < 4; f++) {
      const int n = f == 2 ? 3 : 4;
      const float quad[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      int idx[4] = {0, 0, 0, 0};
      for (int k = 0; k < n; k++) {
        mv[v].co[0] = float(f * 10) + quad[k][0];
        mv[v].co[1] = quad[k][1];
        mv[v].no[2] = 32767;
        // The UVs repeat the position, so a wire drawn in UV space also tells its face by x / 10.
        tf[f].uv[k][0] = float(f * 10) + quad[k][0];
        tf[f].uv[k][1] = quad[k][1];
        idx[k] = v++;
      }
      /* vertex 0 never stands last */
      mf[f].v1 = idx[0], mf[f].v2 = idx[1], mf[f].v3 = idx[2], mf[f].v4 = n == 4 ? idx[3] : 0;
      mf[f].mat_nr = short(f % 2);
      mf[f].flag = f == 1 ? 0x10 : 0x1;
      orig[f] = f == 3 ? -1 : f;
    }
    gpu.build(dm);
    gl.install();
    gpu.install();
  }

  void TearDown() override
  {
    // The hooks come off first, so the mesh is released with the GPU hooks null and the recorder
    // out of reach.
    BufferRecorder::uninstall();
    GLRecorder::uninstall();
    dm->release(dm);
  }

  std::set<int> immediate_faces() const
  {
    std::set<int> out;
    for (const GLVertexEvent &e : gl.verts) {
      // Truncation maps both x values of a face to its index: 30 and 31 give 3.0 and 3.1, thus 3.
      out.insert(int(e.co[0] / 10.0f));
    }
    return out;
  }

  /* The faces one drawing draws in each mode. */
  std::pair<std::set<int>, std::set<int>> both_modes(void (*draw)(DerivedMesh *))
  {
    gpu.legacy = true;
    gl.verts.clear();
    draw(dm);
    const std::set<int> immediate = immediate_faces();
    // Set again after the first drawing, and the records emptied, so that the second result holds
    // nothing of the first.
    gpu.legacy = false;
    gpu.draws.clear();
    gl.verts.clear();
    draw(dm);
    std::set<int> buffered = gpu.drawn_faces();
    // Buffered mode may still send some faces through immediate calls; they count as drawn, since
    // the comparison is about which faces appear and not by which route.
    const std::set<int> extra = immediate_faces(); /* anything drawn immediately anyway */
    buffered.insert(extra.begin(), extra.end());
    return {immediate, buffered};
  }
};

}  // namespace

TEST_F(CDDrawTest, BothModesDrawTheSameFaces)
{
  struct Row {
    const char *name;
    void (*draw)(DerivedMesh *);
    std::set<int> expected;
  } rows[] = {
      {"solid refusing material 2",
       [](DerivedMesh *d) {
         // The solid and shaded callbacks get the material counted from 1, so refusing 2 drops
         // mat_nr 1, which faces 1 and 3 carry.
         d->drawSolid(d, nullptr, 0, [](int m, GPUAttributeRequest *) -> int { return m != 2; });
       },
       {0, 2}},
      {"mapped solid hiding face 2",
       [](DerivedMesh *d) {
         // The mapped callbacks get the original index. Face 3 has none and is not drawn, while
         // face 1 appears despite its hidden flag.
         d->drawMappedSolid(d, [](void *, int i, int *) -> int { return i != 2; }, nullptr, 0);
       },
       {0, 1}},
      {"textured hiding material 1",
       [](DerivedMesh *d) {
         // Here the material arrives counted from 0, unlike in the solid and shaded rows.
         d->drawTextured(d, [](MTFace *, MCol *, int m) -> int { return m == 0 ? 1 : 0; });
       },
       {0, 2}},
      {"mapped textured",
       [](DerivedMesh *d) { d->drawMappedTextured(d, [](void *, int) { return 1; }, nullptr); },
       {0, 1, 2}},
      {"shaded refusing material 2",
       [](DerivedMesh *d) {
         d->drawShaded(d, [](int m, GPUAttributeRequest *) -> int { return m != 2; });
       },
       {0, 2}},
      {"shaded with UVs refusing material 2",
       [](DerivedMesh *d) {
         d->drawShaded(d, [](int m, GPUAttributeRequest *request) -> int {
           // Asking for a UV layer sends the buffered drawing through the attribute buffers, which
           // the row above leaves unused.
           request->layer[0].type = CDMTFace;
           request->layer[0].glindex = 1;
           request->totlayer = 1;
           return m != 2;
         });
       },
       {0, 2}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto [immediate, buffered] = both_modes(row.draw);
    EXPECT_EQ(immediate, row.expected);
    EXPECT_EQ(buffered, row.expected);
  }
}

TEST_F(CDDrawTest, UVWireSkipsHiddenFacesInBothModes)
{
  gpu.legacy = true;
  dm->drawUVWire(dm);
  EXPECT_EQ(immediate_faces(), (std::set<int>{0, 2, 3}));
  // Each edge gives two points: 8 for a quad and 6 for the triangle, with hidden face 1 adding
  // none.
  EXPECT_EQ(gl.verts.size(), size_t(8 + 6 + 8));
  gpu.legacy = false;
  gl.verts.clear();
  dm->drawUVWire(dm);
  /* Points 8 per quad, 6 per triangle: face 0 [0, 8), hidden 1 [8, 16), 2 and 3 [16, 30). */
  ASSERT_EQ(gpu.draws.size(), 2u);
  EXPECT_EQ(gpu.draws[0], (std::array<int, 3>{QKE_GL_LINES, 0, 8}));
  // Faces 2 and 3 are neighbours in the buffer and go out as one run of 6 + 8 = 14 points; only
  // the hidden face splits the draws.
  EXPECT_EQ(gpu.draws[1], (std::array<int, 3>{QKE_GL_LINES, 16, 14}));
}

TEST_F(CDDrawTest, TwoSidedColoursDrawEachFaceTwice)
{
  // 16 bytes per face, four for each of four corners; the triangle's block has the same size.
  std::vector<unsigned char> col1(4 * 16, 10), col2(4 * 16, 200);
  gpu.legacy = true;
  dm->drawVertexColours(dm, 1, col1.data(), col2.data());
  // Both passes cover all 15 corners, hidden face 1 included, which makes 30.
  EXPECT_EQ(gl.verts.size(), size_t(2 * (4 + 4 + 3 + 4)));
  /* The second pass of face 0 runs v3, v2, v1, v4 with the second colours. */
  EXPECT_EQ(gl.verts[4].co[0], 1.0f);
  EXPECT_EQ(gl.verts[4].co[1], 1.0f);
  EXPECT_EQ(gl.verts[4].colour[0], 200);
  EXPECT_TRUE(gl.verts[4].culled);
  // Culling is on during the second pass and must be off again once the drawing returns.
  EXPECT_FALSE(gl.culled);
  gpu.legacy = false;
  dm->drawVertexColours(dm, 1, col1.data(), col2.data());
  ASSERT_EQ(gpu.draws.size(), 2u);
  // One upload and one draw per colour array, the first with front faces culled.
  EXPECT_EQ(gpu.uploads, 2);
  EXPECT_EQ(gpu.culls.front(), QKE_GL_FRONT);
}

TEST_F(CDDrawTest, ShadedTriangleRepeatsItsThirdCorner)
{
  gpu.legacy = true;
  dm->drawMappedShaded(
      dm, [](int, GPUAttributeRequest *) { return 1; }, [](void *, int i) { return i == 2 ? 1 : 0; },
      nullptr);
  // The callback lets only face 2 through. It is drawn as a quad, so its three corners need a
  // fourth point, the third one again.
  ASSERT_EQ(gl.verts.size(), 4u);
  EXPECT_EQ(gl.verts[3].co, gl.verts[2].co);
  EXPECT_EQ(gl.verts[0].primitive, QKE_GL_QUADS);
}

TEST_F(CDDrawTest, MappedSolidBuffersNeverDrawHiddenFacesBetweenVisibleOnes)
{
  /* Triangles by material: faces 0, 2 (material 0) then 1, 3. Hide face 2: two runs remain. */
  dm->drawMappedSolid(dm, [](void *, int i, int *) -> int { return i != 2; }, nullptr, 0);
  ASSERT_EQ(gpu.draws.size(), 2u);
  // The triangles run 0, 0, 2, 1, 1, 3, 3 by face. Face 0 holds corners 0 to 5, hidden face 2
  // holds 6 to 8 and face 1 holds 9 to 14; face 3 is left out for want of an original.
  EXPECT_EQ(gpu.draws[0], (std::array<int, 3>{QKE_GL_TRIANGLES, 0, 6}));
  EXPECT_EQ(gpu.draws[1], (std::array<int, 3>{QKE_GL_TRIANGLES, 9, 6}));
  EXPECT_EQ(gpu.drawn_faces(), (std::set<int>{0, 1}));
}

TEST_F(CDDrawTest, ShadedBuffersWriteAttributesAndFallBackWhenNoneCanBeHad)
{
  auto withUVs = [](int, GPUAttributeRequest *request) -> int {
    request->layer[0].type = CDMTFace;
    request->layer[0].glindex = 1;
    request->totlayer = 1;
    return 1;
  };
  dm->drawShaded(dm, withUVs);
  /* Material 1 then 2: one interleaved buffer each, 8 bytes of UV a corner. */
  ASSERT_EQ(gpu.buffers.size(), 2u);
  EXPECT_EQ(gpu.attribSetups, 2);
  // Two floats per corner, so corner k of the buffer starts at uv[2 * k]: uv[6] and uv[7] open the
  // second triangle with the face's corner 3 at (1, 1), and uv[8] and uv[9] are its corner 4 at
  // (0, 1).
  const float *uv = (const float *)gpu.buffers[0].data();
  /* Triangle 0 is face 0's corners 1, 2, 3; triangle 1 its corners 3, 4, 1. */
  EXPECT_FLOAT_EQ(uv[0], 0.0f);
  EXPECT_FLOAT_EQ(uv[2], 1.0f);
  EXPECT_FLOAT_EQ(uv[6], 1.0f);
  EXPECT_FLOAT_EQ(uv[7], 1.0f);
  EXPECT_FLOAT_EQ(uv[8], 0.0f);
  EXPECT_FLOAT_EQ(uv[9], 1.0f);
  // With no buffer to be had, the drawing must mark the mesh legacy, which moves later drawings to
  // immediate mode.
  gpu.failAlloc = true;
  dm->drawShaded(dm, withUVs);
  EXPECT_TRUE(gpu.legacy);
}
