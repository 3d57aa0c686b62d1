/* The index back-buffer of an edited mesh under a real GL context: a square face of four
 * vertices and four edges is drawn through the edit-mesh derived mesh into a main region that
 * sits inside a larger off-screen buffer, and read back through the sampling functions. */
#include "ED_mesh.h"
#include "ED_editmesh_index.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "view3d_intern.h"
#include "view3d_object_flags.h"
#include "view3d_select_area.h"

#include "gpu_test_context.h"

#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "GPU_vertex_buffers.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"

#include "UI_resources.h"

#include "WM_draw_api.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace
{

// The region covers buffer pixels 50 to 199 on both axes, so it touches the right and top borders
// of the 200 pixel buffer and leaves a margin of 50 pixels on the left and below. Region
// coordinates start at 0, so region pixel x is buffer pixel 50 + x, and a read that forgets the
// offset lands on other pixels.
constexpr int kBuffer = 200, kOffset = 50, kRegion = 150;

/* A square face of corners (+-half, +-half, z) facing +z, appended with its vertices and edges. */
EditMeshFace *add_square(EditMesh *em, float half, float z, EditMeshVert *v[4], EditMeshEdge *e[4])
{
  // The corners run counter-clockwise as seen from +z, in agreement with the normals set by hand
  // below. Edge i starts at corner i, so edge 0 is the bottom, 1 the right, 2 the top and 3 the
  // left side. The tests rely on this numbering.
  const float cos[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  for (int i = 0; i < 4; i++) {
    v[i] = MEM_calloc_struct<EditMeshVert>("test edit vertex");
    v[i]->co[0] = cos[i][0];
    v[i]->co[1] = cos[i][1];
    v[i]->co[2] = z;
    v[i]->no[2] = 1.0f;
    QVI_list_push_back(&em->verts, v[i]);
  }
  // The vertices are linked in directly, so their total is raised by hand. It is added to, not
  // set, because one test appends a second square to the same mesh.
  em->totvert += 4;
  for (int i = 0; i < 4; i++) {
    e[i] = MEM_calloc_struct<EditMeshEdge>("test edit edge");
    e[i]->v1 = v[i];
    // The modulo closes the outline: edge 3 joins corner 3 to corner 0.
    e[i]->v2 = v[(i + 1) % 4];
    QVI_list_push_back(&em->edges, e[i]);
  }
  EditMeshFace *face = MEM_calloc_struct<EditMeshFace>("test edit face");
  face->v1 = v[0];
  face->v2 = v[1];
  face->v3 = v[2];
  face->v4 = v[3];
  face->e1 = e[0];
  face->e2 = e[1];
  face->e3 = e[2];
  face->e4 = e[3];
  face->n[2] = 1.0f;
  QVI_list_push_back(&em->faces, face);
  return face;
}

// Holds one scene whose mesh object is in edit mode, plus the region, view and context the
// sampling functions take. A test changes element flags first, then calls draw() to fill the
// back-buffer, then reads with near() or the sampling functions at pixels found by at().
class BackbufGLTest : public GPUContextTest
{
protected:
  GPUOffScreen *ofs = nullptr;
  Scene *scene = nullptr;
  Object *ob = nullptr;
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};
  EditMesh *em = nullptr;
  EditMeshVert *v[4] = {};
  EditMeshEdge *e[4] = {};
  EditMeshFace *face = nullptr;
  ViewContext3D vc{};

  void SetUp() override
  {
    GPUContextTest::SetUp();
    ED_mesh_hooks_install();
    // Returning here keeps the GL calls below from running when the base fixture has skipped the
    // test. TearDown makes the same check, since nothing it frees has been made in that case.
    if (IsSkipped()) {
      return;
    }
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    GPU_hooks_install();
    UI_theme_default_init();
    UI_theme_set(1, 0);
    ofs = gpu_test_offscreen_begin(kBuffer);
    ASSERT_NE(ofs, nullptr);
    /* Everything outside the region reads as a large index. */
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The viewport does not limit a clear, so the margin around the region turns white as well.
    glClear(GL_COLOR_BUFFER_BIT);

    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    ob = QKE_object_add_of_type(scene, OB_MESH);
    ASSERT_NE(ob, nullptr);
    scene->basact = QKE_scene_find_base(ob, scene);

    region.winx = region.winy = kRegion;
    // The rectangle's limits are inclusive, so its maximum is 50 + 150 - 1 = 199 for a width of
    // 150.
    region.winrct = {kOffset, kOffset + kRegion - 1, kOffset, kOffset + kRegion - 1};
    region.regiondata = &rv3d;
    v3d.lay = 1;
    v3d.near = 0.01f;
    v3d.far = 500.0f;
    v3d.lens = 35.0f;
    v3d.drawtype = OB_SOLID;
    v3d.flag = V3D_ZBUF_SELECT | V3D_FLAG_BACKBUF_DIRTY;
    rv3d.persp = RV3D_ORTHO;
    // This is the identity rotation. Together with the orthographic view it makes x and y on
    // screen independent of depth, so one square lying behind another keeps its place and scale.
    rv3d.viewquat[0] = 1.0f;
    rv3d.dist = 10.0f;
    glViewport(kOffset, kOffset, kRegion, kRegion);
    // Needs the region size, the lens and the view rotation set above. It must come before the
    // tests, because draw() loads viewmat and at() projects through the region.
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);

    make_edit_mesh();
    vc.scene = scene;
    vc.active_object = ob;
    vc.edit_object = ob;
    vc.region = &region;
    vc.view3d = &v3d;
    vc.region_view = &rv3d;
    vc.edit_mesh = em;
  }

  void make_edit_mesh()
  {
    // The mesh data, the scene's edited object and the object's mode are all set here, so that the
    // object counts as being edited for code that looks at any one of them.
    em = MEM_calloc_struct<EditMesh>("test edit mesh");
    face = add_square(em, 2.0f, 0.0f, v, e);
    Mesh *me = static_cast<Mesh *>(ob->data);
    me->edit_mesh = em;
    scene->obedit = ob;
    ob->mode = 1;
  }

  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    view3d_em_backbuf_free();
    if (em) {
      for (DerivedMesh *dm :
           {em->derived_cage, em->derived_final == em->derived_cage ? nullptr : em->derived_final}) {
        if (dm) {
          dm->freeOnRelease = 1;
          dm->release(dm);
        }
      }
      QVI_list_free_links(&em->verts);
      QVI_list_free_links(&em->edges);
      QVI_list_free_links(&em->faces);
      // The pointer is cleared before the block is freed, so the mesh no longer refers to freed
      // memory when the main database is destroyed below.
      static_cast<Mesh *>(ob->data)->edit_mesh = nullptr;
      MEM_free_block(em);
    }
    scene->obedit = nullptr;
    if (ofs) {
      // The off-screen buffer is unbound before it is freed, and both happen while the GL context
      // of the base fixture is still there.
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    QVI_list_free_links(&QKE_userdef.themes);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    GPU_buffer_pool_free(nullptr);
  }

  void draw(short selectmode)
  {
    scene->toolsettings->selectmode = selectmode;
    // The select mode decides which elements get an index, so the old drawing has to be marked
    // stale, or validation could keep the indices of the previous mode.
    v3d.flag |= V3D_FLAG_BACKBUF_DIRTY;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&rv3d.viewmat[0][0]);
    ED_view3d_backbuf_validate(&vc);
  }

  std::array<int, 2> at(float x, float y)
  {
    const float world[3] = {x, y, 0.0f};
    float out[2];
    ED_view3d_project_float_noclip(&region, world, out);
    // The cast drops the fraction, so a projected x of 74.9 gives pixel 74. Tests therefore read a
    // small area around thin edges and vertices instead of one exact pixel.
    return {int(out[0]), int(out[1])};
  }

  /* The indices read within radius pixels of p. */
  std::set<unsigned int> near(std::array<int, 2> p, int radius = 2)
  {
    // Both corners of the read are inclusive, so a radius of 2 covers 5 by 5 pixels. Zeros are
    // dropped, which means that an empty set stands for background or for a face drawn without an
    // index. A refused read also returns an empty set, but records a failure first.
    std::set<unsigned int> found;
    ImBuf *buf =
        ED_view3d_backbuf_read(&vc, p[0] - radius, p[1] - radius, p[0] + radius, p[1] + radius);
    if (!buf) {
      ADD_FAILURE() << "no read at " << p[0] << ", " << p[1];
      return found;
    }
    for (int i = 0; i < buf->width * buf->height; i++) {
      if (buf->byte_pixels[i]) {
        found.insert(buf->byte_pixels[i]);
      }
    }
    IMB_imbuf_release(buf);
    return found;
  }
};

TEST_F(BackbufGLTest, VertexModeDrawsFacesAsZeroAndNumbersEdgesFromOne)
{
  draw(SCE_SELECT_VERTEX);
  EXPECT_FALSE(v3d.flag & V3D_FLAG_BACKBUF_DIRTY);
  // Index 0 is kept for no element. The four edges take 1 to 4, the four vertices 5 to 8, and the
  // end offset is one past the last index: 1 + 4 = 5 and 5 + 4 = 9.
  EXPECT_EQ(backbuf_edge_offset, 1u);
  EXPECT_EQ(backbuf_vert_offset, 5u);
  EXPECT_EQ(backbuf_end_offset, 9u);
  const auto centre = at(0, 0);
  EXPECT_EQ(ED_view3d_backbuf_sample(&vc, centre[0], centre[1]), 0u)
      << "the face hides what lies behind it without an index of its own";
  // Middles of the bottom, right, top and left side, in the order of the edge numbers.
  const float mids[4][2] = {{0, -2}, {2, 0}, {0, 2}, {-2, 0}};
  for (unsigned int i = 0; i < 4; i++) {
    // The whole set is compared here because no other element comes near the middle of a side. At
    // a corner two edges meet the vertex, so the next check only asks that the vertex is among the
    // indices found. For i = 2 these are edge index 3 and vertex index 7.
    EXPECT_EQ(near(at(mids[i][0], mids[i][1])), std::set<unsigned int>{1 + i}) << "edge " << i;
    EXPECT_TRUE(near(at(v[i]->co[0], v[i]->co[1]), 1).count(5 + i)) << "vertex " << i;
  }
  EXPECT_EQ(QKE_globals.flags & GLOBAL_FLAG_BACKBUF_SELECT, 0);
  /* The window manager keeps the first answer; asked inside glBegin, GL gives 0 bits and the
   * indices would wrap at 2^18. */
  GLint r = 0, g = 0, b = 0;
  glGetIntegerv(GL_RED_BITS, &r);
  glGetIntegerv(GL_GREEN_BITS, &g);
  glGetIntegerv(GL_BLUE_BITS, &b);
  EXPECT_EQ(wm_framebuffer_color_bits(), int(r + g + b));
}

TEST_F(BackbufGLTest, FaceModeNumbersFacesFirstAndEdgesAfterThem)
{
  draw(SCE_SELECT_FACE);
  // The single face takes index 1, the edges 2 to 5. The end equals the vertex offset, so the
  // range of vertex indices is empty.
  EXPECT_EQ(backbuf_edge_offset, 2u) << "face count + 1";
  EXPECT_EQ(backbuf_vert_offset, 6u);
  EXPECT_EQ(backbuf_end_offset, 6u) << "vertices are not drawn";
  const auto centre = at(0, 0);
  EXPECT_EQ(ED_view3d_backbuf_sample(&vc, centre[0], centre[1]), 1u);
  EXPECT_TRUE(near(at(0, -2)).count(2));
  // Vertex 0 lies at this corner. Had vertices been drawn, an index of 6 or more would turn up in
  // these 7 by 7 pixels.
  for (unsigned int index : near(at(-2, -2), 3)) {
    EXPECT_LT(index, backbuf_vert_offset);
  }
}

TEST_F(BackbufGLTest, HiddenElementsGetNoIndex)
{
  // Edge 2 is the top side and vertex 1 the bottom right corner, so the two checks look at places
  // that do not disturb each other.
  e[2]->hide = 1;
  v[1]->hide = 1;
  draw(SCE_SELECT_VERTEX);
  EXPECT_TRUE(near(at(0, 2)).empty()) << "the hidden edge leaves the face's 0";
  const auto corner = near(at(2, -2), 3);
  EXPECT_FALSE(corner.count(5 + 1)) << "the hidden vertex";
  // Index 1 is edge 0, the bottom side, which ends at the hidden vertex and stays visible itself.
  EXPECT_TRUE(corner.count(1)) << "its visible edges";

  // A visible face would read 1 at the centre in face mode, so the 0 shows that the hidden one was
  // left out.
  face->hide = 1;
  draw(SCE_SELECT_FACE);
  const auto centre = at(0, 0);
  EXPECT_EQ(ED_view3d_backbuf_sample(&vc, centre[0], centre[1]), 0u);
}

TEST_F(BackbufGLTest, SamplesOutsideTheRegionGiveZeroOnEverySide)
{
  draw(SCE_SELECT_FACE);
  const auto centre = at(0, 0);
  // Makes sure that the buffer holds indices at all. Without this an empty drawing would pass the
  // checks for zero below.
  ASSERT_EQ(ED_view3d_backbuf_sample(&vc, centre[0], centre[1]), 1u);
  struct Case {
    int x, y;
  };
  // Left, below, both, right and above, each one pixel out. Region x = -1 is buffer column 49 in
  // the white margin, while x = 150 would be column 200, just past the buffer.
  for (const Case &c : {Case{-1, 10}, Case{10, -1}, Case{-1, -1}, Case{kRegion, 10},
                        Case{10, kRegion}}) {
    EXPECT_EQ(ED_view3d_backbuf_sample(&vc, c.x, c.y), 0u) << c.x << ", " << c.y;
  }
}

TEST_F(BackbufGLTest, ReadsAreClampedToTheRegionAndPaddedWithZero)
{
  draw(SCE_SELECT_FACE);
  /* Five pixels out of the region on the left and below, where the buffer is not black. */
  ImBuf *buf = ED_view3d_backbuf_read(&vc, -5, -5, 4, 4);
  ASSERT_NE(buf, nullptr);
  // The limits are inclusive, so -5 to 4 makes ten pixels. The size stays as asked for, although
  // only 5 by 5 of them lie in the region.
  EXPECT_EQ(buf->width, 10);
  EXPECT_EQ(buf->height, 10);
  for (int y = 0; y < 10; y++) {
    for (int x = 0; x < 10; x++) {
      // Rows and columns 0 to 4 are the padding. The pixels from 5 on are region pixels 0 to 4,
      // which the square does not reach, so they are 0 as well.
      EXPECT_EQ(buf->byte_pixels[y * 10 + x], 0u) << x << ", " << y;
    }
  }
  IMB_imbuf_release(buf);

  const auto c = at(0, 0);
  buf = ED_view3d_backbuf_read(&vc, c[0] - 2, c[1] - 2, c[0] + 2, c[1] + 2);
  ASSERT_NE(buf, nullptr);
  // Pixel 12 is row 2, column 2 of a 5 by 5 image (2 * 5 + 2), which is the centre.
  EXPECT_EQ(buf->byte_pixels[12], 1u);
  IMB_imbuf_release(buf);

  // Three rectangles without a pixel to read: one wholly to the right, one wholly below and to the
  // left, and one whose right limit 9 is less than its left limit 10. They give null, not an image
  // of zeros.
  EXPECT_EQ(ED_view3d_backbuf_read(&vc, kRegion, 0, kRegion + 10, 10), nullptr);
  EXPECT_EQ(ED_view3d_backbuf_read(&vc, -20, -20, -1, -1), nullptr);
  EXPECT_EQ(ED_view3d_backbuf_read(&vc, 10, 10, 9, 20), nullptr);
}

TEST_F(BackbufGLTest, TheSpiralFindsTheNearestAcceptedIndex)
{
  draw(SCE_SELECT_FACE);
  const auto c = at(0, 0);
  const short centre[2] = {short(c[0] + 1), short(c[1] + 1)};
  int distance = -1;
  EXPECT_EQ(ED_view3d_backbuf_sample_rect(&vc, centre, 9, 1, 2, &distance, 0, nullptr, nullptr),
            1u);
  EXPECT_EQ(distance, 0) << "a hit in the centre cell";

  // Set to a value that no hit can give, so that a write by the call would show.
  distance = -1;
  auto refuse = [](void *, unsigned int) { return 0; };
  EXPECT_EQ(ED_view3d_backbuf_sample_rect(&vc, centre, 9, 1, 2, &distance, 1, nullptr, refuse),
            0u);
  EXPECT_EQ(distance, -1) << "untouched without a result";

  /* Three pixels inside the bottom edge: the face is refused, the edge is found further out. */
  const auto edge = at(0, -2);
  // Starts three pixels above the bottom edge, where the face covers the starting point. The wider
  // size of 15 leaves room for the search to get to the edge.
  const short inside[2] = {short(edge[0] + 1), short(edge[1] + 1 + 3)};
  // The face has index 1 and the edges start at 2, so this test lets only edges through within the
  // range that ends at the vertex offset.
  auto only_edges = [](void *, unsigned int index) { return index > 1 ? 1 : 0; };
  const unsigned int got = ED_view3d_backbuf_sample_rect(&vc, inside, 15, 1, backbuf_vert_offset,
                                                         &distance, 1, nullptr, only_edges);
  EXPECT_EQ(got, backbuf_edge_offset) << "edge 0, relative to the minimum";
  EXPECT_GT(distance, 0);
}

TEST_F(BackbufGLTest, HitSetsComeFromTheBufferAndOnlyWithOccludedSolidDrawing)
{
  draw(SCE_SELECT_VERTEX);
  const auto lo = at(-2, -2), hi = at(0, 0);
  // The rectangle runs from three pixels outside vertex 0 to the centre of the square. It takes in
  // one corner and parts of the bottom and left sides.
  ASSERT_EQ(view3d_em_backbuf_init_border(&vc, lo[0] - 3, lo[1] - 3, hi[0], hi[1]), 1);
  EXPECT_EQ(view3d_em_backbuf_check(5), 1) << "vertex 0 lies in the rectangle";
  EXPECT_EQ(view3d_em_backbuf_check(7), 0) << "vertex 2 does not";
  EXPECT_EQ(view3d_em_backbuf_check(1), 1) << "edge 0 crosses it";
  // Takes its hits from the set built above, so it has to run before that set is freed.
  ED_view3d_backbuf_select_verts(em, 1);
  EXPECT_EQ(v[0]->select & 1, 1);
  EXPECT_EQ(v[2]->select & 1, 0);
  view3d_em_backbuf_free();
  // Without a hit set the check answers 1 for an index that was refused a moment ago. Callers can
  // thus ask it in the same way whether or not a set was built.
  EXPECT_EQ(view3d_em_backbuf_check(7), 1);

  const auto corner = at(2, 2);
  ASSERT_EQ(view3d_em_backbuf_init_circle(&vc, corner[0], corner[1], 4), 1);
  EXPECT_EQ(view3d_em_backbuf_check(7), 1);
  EXPECT_EQ(view3d_em_backbuf_check(5), 0);
  view3d_em_backbuf_free();

  /* A triangle around vertex 0 that leaves out the pixels of edge 0 to its right. */
  const short lasso[3][2] = {{short(lo[0] - 6), short(lo[1] - 6)},
                             {short(lo[0] + 3), short(lo[1] - 6)},
                             {short(lo[0] - 6), short(lo[1] + 12)}};
  rcti bounds;
  // The lasso set needs the bounding rectangle as well as the points, so the bounds are worked out
  // first.
  ED_view3d_lasso_bounds(&bounds, lasso, 3);
  ASSERT_EQ(view3d_em_backbuf_init_lasso(&vc, lasso, 3, &bounds), 1);
  EXPECT_EQ(view3d_em_backbuf_check(5), 1);
  EXPECT_EQ(view3d_em_backbuf_check(6), 0) << "vertex 1";
  EXPECT_EQ(view3d_em_backbuf_check(4), 1) << "edge 3 runs up through it";
  view3d_em_backbuf_free();

  // Either condition alone turns the hit set off: first the occlusion flag is cleared under solid
  // drawing, then it is set again and the draw type is changed. A return of 0 means that no set
  // was built, so the last check answers 1 again.
  v3d.flag &= ~V3D_ZBUF_SELECT;
  EXPECT_EQ(view3d_em_backbuf_init_border(&vc, 0, 0, kRegion - 1, kRegion - 1), 0);
  v3d.flag |= V3D_ZBUF_SELECT;
  v3d.drawtype = 2;
  EXPECT_EQ(view3d_em_backbuf_init_border(&vc, 0, 0, kRegion - 1, kRegion - 1), 0);
  EXPECT_EQ(view3d_em_backbuf_check(7), 1);
}

TEST_F(BackbufGLTest, PaintedFacesAreNumberedFromOneAndMaskedFacesHideWhenHidden)
{
  Object *painted = QKE_object_add_of_type(scene, OB_MESH);
  ASSERT_NE(painted, nullptr);
  Mesh *me = static_cast<Mesh *>(painted->data);
  // Two separate squares, two units wide, with centres at (-2, 0) and (2, 0). The gap between them
  // keeps each sample on one face.
  const float cos[8][2] = {{-3, -1}, {-1, -1}, {-1, 1}, {-3, 1}, {1, -1}, {3, -1}, {3, 1}, {1, 1}};
  me->totvert = 8;
  me->totedge = 0;
  me->totface = 2;
  auto *mv = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
  for (int i = 0; i < 8; i++) {
    mv[i].co[0] = cos[i][0];
    mv[i].co[1] = cos[i][1];
  }
  CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, 0);
  auto *mf = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
  // The first four values are corner indices into the vertex layer. The hide flag is set
  // afterwards because this assignment overwrites the whole record.
  mf[0] = {0, 1, 2, 3, 0, 0, 0};
  mf[1] = {4, 5, 6, 7, 0, 0, 0};
  mf[1].flag = ME_FACE_HIDE;
  // Has to follow the adding of the layers, so that the mesh's own pointers match the arrays just
  // filled.
  QKE_mesh_refresh_layer_pointers(me);
  v3d.customdata_mask = int(CD_MASK_BAREMESH);

  // The painted object becomes the active one both in the scene and in the view context, and no
  // object is left in edit mode, so the indices come from stored faces instead of the edit mesh.
  scene->obedit = nullptr;
  scene->basact = QKE_scene_find_base(painted, scene);
  painted->mode = 0x8; /* weight paint: the back-buffer is needed in any draw type */
  vc.edit_object = nullptr;
  vc.active_object = painted;
  const auto left = at(-2, 0), right = at(2, 0);
  struct Case {
    const char *what;
    short editflag, flag;
    unsigned int right_index;
  };
  for (const Case &c : {Case{"without the paint mask every face", 0, 0, 2},
                        Case{"the same bit of the other flag word is no mask", 0, 0x8, 2},
                        Case{"with the paint mask only visible faces", 0x8, 0, 0}}) {
    me->editflag = c.editflag;
    me->flag = c.flag;
    // Marking the drawing stale is enough here: the first sample brings it up to date without a
    // call to draw(), and the second one reads the same drawing.
    v3d.flag |= V3D_FLAG_BACKBUF_DIRTY;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&rv3d.viewmat[0][0]);
    EXPECT_EQ(ED_view3d_backbuf_sample(&vc, left[0], left[1]), 1u) << c.what;
    EXPECT_EQ(ED_view3d_backbuf_sample(&vc, right[0], right[1]), c.right_index) << c.what;
    // The end stays at 2 + 1 = 3 even when the right face is hidden, since the range follows the
    // number of stored faces and not the number drawn.
    EXPECT_EQ(backbuf_end_offset, 3u) << "hit sets of painted faces cover 1..face count";
  }

  /* Out of paint mode no back-buffer is needed: it is not drawn and no longer counts as stale. */
  painted->mode = 0;
  v3d.flag |= V3D_FLAG_BACKBUF_DIRTY;
  // The old indices are wiped so that a 0 proves that nothing was drawn. A new drawing would put 1
  // on the left face.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(ED_view3d_backbuf_sample(&vc, left[0], left[1]), 0u);
  EXPECT_FALSE(v3d.flag & V3D_FLAG_BACKBUF_DIRTY);
}

TEST_F(BackbufGLTest, AreaSelectionLeavesOutWhatTheFrontFaceHides)
{
  /* A smaller square one unit behind the first (the view looks down -z). */
  EditMeshVert *back_v[4];
  EditMeshEdge *back_e[4];
  // The smaller square spans -1 to 1 inside the front one's -2 to 2, so in an orthographic view
  // the front face covers it completely.
  EditMeshFace *back = add_square(em, 1.0f, -1.0f, back_v, back_e);

  struct Case {
    const char *what;
    short selectmode;
    bool occlude;
    bool back_selected;
  };
  const Case cases[] = {
      {"vertices, occluded", SCE_SELECT_VERTEX, true, false},
      {"vertices, seen through", SCE_SELECT_VERTEX, false, true},
      {"faces, occluded", SCE_SELECT_FACE, true, false},
      {"faces, seen through", SCE_SELECT_FACE, false, true},
  };
  // The whole region with inclusive limits, so that only occlusion can keep an element out.
  const rcti all = {0, kRegion - 1, 0, kRegion - 1};
  for (const Case &c : cases) {
    scene->toolsettings->selectmode = c.selectmode;
    v3d.flag = short(c.occlude ? (v3d.flag | V3D_ZBUF_SELECT) : (v3d.flag & ~V3D_ZBUF_SELECT));
    /* The drawing is stale: area selection brings it up to date itself. */
    v3d.flag |= V3D_FLAG_BACKBUF_DIRTY;
    em->selectmode = short(c.selectmode);
    // Each case starts with nothing selected; otherwise a hit of an earlier case would still
    // count.
    view3d_em_deselect_all(em);
    view3d_border_select_mesh(&vc, &all, 1, 0);
    EXPECT_TRUE(v[0]->select & 1) << c.what;
    // Both the corner and the face are checked in both modes: selecting all corners selects the
    // face, and selecting the face selects its corners.
    EXPECT_TRUE(face->select & 1) << c.what;
    EXPECT_EQ((back_v[0]->select & 1) != 0, c.back_selected) << c.what;
    EXPECT_EQ((back->select & 1) != 0, c.back_selected) << c.what;
  }
}

} // namespace
