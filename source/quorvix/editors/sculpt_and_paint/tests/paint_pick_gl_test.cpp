/* Picking helpers under a real GL context: triangle weights from the GL matrices, the UV under
 * the pointer on a quad and the faces in a brush square of the index buffer. */
#include "ED_sculpt.h"
#include "paint_image_proj.h"
#include "paint_pick.h"
#include "paint_view3d_rig.h"
#include "paint_vertex_weight.h"

#include "ED_view3d.h"
#include "QKE_customdata.h"
#include "QKE_image.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "QKE_mesh.h"
#include "gpu_offscreen_fixture.h"
#include "sculpt_fixture.h"

#include "GPU_extensions.h"
#include "QKE_brush.h"
#include "QKE_paint.h"
#include "brush_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "IMB_imbuf_types.h"
#include "image_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "WM_cursors.h"
#include "WM_draw_api.h"
#include "WM_event_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace
{

// The using-declaration makes grid_fill public here, so tests built on another fixture can call it
// without an object.
struct GridMesh : SculptFixture {
  using SculptFixture::grid_fill;
};

/* The buffer's viewport is 100 x 100 under identity matrices. */
using PaintPickGLTest = GPUOffscreenFixture<EditContextFixture, 100>;

TEST_F(PaintPickGLTest, TriangleWeightsOfScreenPoint)
{
  Object *ob = active(OB_MESH);
  // Under identity matrices p, q and r fall on pixels (0, 0), (100, 0) and (0, 100). The centre
  // pixel (50, 50) is the midpoint of the edge from q to r, so p weighs 0 and the other two 0.5
  // each.
  const float p[3] = {-1, -1, 0}, q[3] = {1, -1, 0}, r[3] = {-1, 1, 0};
  const int centre[2] = {50, 50};
  float w[3];
  // Mind the argument order: the output array and the object stand between the second and third
  // corners.
  paint_tri_weights(p, r, w, ob, q, centre);
  EXPECT_NEAR(w[0], 0.0f, 1e-5);
  EXPECT_NEAR(w[1], 0.5f, 1e-5);
  EXPECT_NEAR(w[2], 0.5f, 1e-5);
  // Pixel (0, 0) coincides with p, which therefore takes the whole weight.
  const int corner[2] = {0, 0};
  paint_tri_weights(p, r, w, ob, q, corner);
  EXPECT_NEAR(w[0], 1.0f, 1e-5);
}

TEST_F(PaintPickGLTest, UVOfQuadHalves)
{
  Object *ob = active(OB_MESH);
  Mesh *me = static_cast<Mesh *>(ob->data);
  GridMesh::grid_fill(me, 1); /* one quad -0.5 .. 0.5 */
  auto *tf = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
  const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  memcpy(tf[0].uv, uvs, sizeof(uvs));
  // The layer was added directly to the face data, so the mesh's cached layer pointers must be
  // refreshed before picking can see the UVs.
  QKE_mesh_refresh_layer_pointers(me);

  // Pixel (55, 60) lies at (0.1, 0.2); the quad is one unit wide and centred, so adding 0.5 gives
  // the UV (0.6, 0.7). Its sum 1.3 is above 1, past the diagonal from Q to S. Pixel (40, 30) gives
  // (0.3, 0.1) with the sum 0.4, in the first half.
  struct Case {
    int mval[2];
    float uv[2];
  };
  /* identity matrices: pixel m is at 2m/100 - 1, uv = position / 2 ... + 0.5 */
  const Case cases[] = {
      {{50, 50}, {0.5f, 0.5f}},   /* on the shared diagonal */
      {{55, 60}, {0.6f, 0.7f}},   /* second half (Q, R, S) */
      {{40, 30}, {0.3f, 0.1f}},   /* first half (P, Q, S) */
  };
  for (const Case &c : cases) {
    float uv[2];
    paint_pick_uv(scene, ob, 0, c.mval, uv);
    EXPECT_NEAR(uv[0], c.uv[0], 1e-4) << c.mval[0] << "," << c.mval[1];
    EXPECT_NEAR(uv[1], c.uv[1], 1e-4) << c.mval[0] << "," << c.mval[1];
  }
  // Starts at 9 so that the zeros expected below prove that the call wrote its output for a face
  // index that does not exist.
  float uv[2] = {9, 9};
  const int mval[2] = {50, 50};
  paint_pick_uv(scene, ob, 3, mval, uv); /* no such face */
  EXPECT_EQ(uv[0], 0.0f);
  EXPECT_EQ(uv[1], 0.0f);
}

TEST_F(PaintPickGLTest, ScreenColourIsClampedToTheRegion)
{
  Brush *brush = QKE_brush_create("Brush");
  ASSERT_NE(brush, nullptr);
  // The picked colour is written to the scene's image-paint brush, so a brush must be selected
  // before the pick.
  QKE_paint_select_brush(&scene->toolsettings->imapaint.paint, brush);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear respects the scissor box, so the second clear colours one column and leaves the blue
  // elsewhere.
  glEnable(GL_SCISSOR_TEST);
  glScissor(79, 0, 1, 100); /* the region's last column */
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glFinish();

  ARegion region{};
  region.winx = 80;
  region.winy = 100;
  // With a width of 80, x = 500 is limited to column 79, the red one. The buffer itself is wider,
  // so a limit taken from it would read blue.
  paint_pick_screen_color(scene, &region, 500, 20);
  EXPECT_FLOAT_EQ(brush->rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(brush->rgb[2], 0.0f);
  paint_pick_screen_color(scene, &region, 10, 20);
  EXPECT_FLOAT_EQ(brush->rgb[0], 0.0f);
  EXPECT_FLOAT_EQ(brush->rgb[2], 1.0f);
  QKE_paint_release_slots(&scene->toolsettings->imapaint.paint);
}

/* Vertex and weight painting of all faces under the brush: face 2 fills the region's left half
 * in the index buffer, face 3 the right. A brush may be as wide as the int range. */
TEST_F(PaintPickGLTest, FacesInTheBrushSquare)
{
  // Index 0 stands for no face, so the background is cleared to zero.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  for (int face = 2; face <= 3; face++) {
    const float left = face == 2 ? -1.0f : 0.0f;
    // The index is drawn as a colour that the pick decodes again, so the quads need flat, exact
    // colours.
    WM_backbuf_index_color_set(unsigned(face));
    glBegin(GL_QUADS);
    glVertex2f(left, -1.0f);
    glVertex2f(left + 1.0f, -1.0f);
    glVertex2f(left + 1.0f, 1.0f);
    glVertex2f(left, 1.0f);
    glEnd();
  }
  glFinish();
  ARegion region{};
  // The rectangle's bounds are inclusive: 0 to 99 makes the width of 100 set on the next line.
  region.winrct = {0, 99, 0, 99};
  region.winx = region.winy = 100;
  View3D v3d{}; /* its index buffer is the one drawn above */
  ViewContext3D vc{};
  vc.region = &region;
  vc.view3d = &v3d;
  // The size reaches out from x to both sides. At 45 with 10 the square passes column 50, where
  // face 3 begins. INT_MIN + 1 plus INT_MAX is 0, so that square just touches the left edge. At 25
  // with INT_MAX the sum does not fit an int, yet both faces must be found.
  struct Row {
    const char *name;
    int x, size;
    std::vector<int> faces;
  } rows[] = {
      {"inside the left half", 25, 5, {2}},
      {"across the middle", 45, 10, {2, 3}},
      {"beside the region", -500, 10, {}},
      {"as wide as the int range", 25, INT_MAX, {2, 3}},
      {"from far left of the region, reaching its first two columns", INT_MIN + 1, INT_MAX, {2}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int indices[5] = {};
    const int count = paint_backbuf_faces_in_square(indices, &vc, 4, row.x, 50, row.size);
    // Comparing whole vectors checks the count and the ascending order, and that a face covering
    // many pixels is reported once.
    EXPECT_EQ(std::vector<int>(indices, indices + count), row.faces);
  }
}

TEST_F(PaintPickGLTest, SampleColorTakesThePixelUnderThePointerInTheRegion)
{
  Brush *brush = QKE_brush_create("Brush");
  ASSERT_NE(brush, nullptr);
  QKE_paint_select_brush(&scene->toolsettings->imapaint.paint, brush);
  // Registration has to come first, because the operator is looked up by its name below.
  ED_paint_texture_register_operators();
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(40, 60, 1, 1); /* window pixel (40, 60) */
  glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glFinish();

  /* The region starts at window pixel (10, 20): window (40, 60) is region (30, 40). */
  ARegion region{};
  // The bounds are inclusive again: 10 to 89 and 20 to 99 give 80 pixels each way.
  region.winrct = {10, 89, 20, 99};
  region.winx = region.winy = 80;
  CTX_set_region(C, &region);
  wmOperator *o = op("PAINT_OT_sample_color");
  wmEvent e{};
  e.win_x = 40;
  e.win_y = 60;
  // Invoke turns the event's window position into region coordinates, 40 - 10 = 30 and 60 - 20 =
  // 40, stores them in the location property and samples at once.
  EXPECT_EQ(o->type->on_invoke(C, o, &e), OPERATOR_FINISHED);
  int location[2];
  RNA_int_get_array(o->ptr, "location", location);
  EXPECT_EQ(location[0], 30);
  EXPECT_EQ(location[1], 40);
  EXPECT_FLOAT_EQ(brush->rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(brush->rgb[1], 0.0f);
  /* Above the region: its last row, window row 99. */
  const int above[2] = {20, 500};
  // Row 500 is limited to region row 79, which is window row 79 + 20 = 99; column 20 becomes
  // window column 30. That pixel is still green at this point.
  RNA_int_set_array(o->ptr, "location", above);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(brush->rgb[0], 0.0f);
  EXPECT_FLOAT_EQ(brush->rgb[1], 1.0f);
  glEnable(GL_SCISSOR_TEST);
  // Recolours exactly the pixel that the limited location should hit, so the repeated exec proves
  // which one is read.
  glScissor(30, 99, 1, 1);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glFinish();
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(brush->rgb[2], 1.0f);
  // The region is a local variable, so the context must drop its pointer before the test returns.
  CTX_set_region(C, nullptr);
  QKE_paint_release_slots(&scene->toolsettings->imapaint.paint);
}

TEST_F(PaintPickGLTest, BrushCircleOfImagePaintingIsHalfTheSizeAcross)
{
  Brush *brush = QKE_brush_create("Brush");
  ASSERT_NE(brush, nullptr);
  brush->size = 40;
  QKE_paint_select_brush(&scene->toolsettings->imapaint.paint, brush);
  // The cursor is registered with the window manager, so both it and the window must be in the
  // context before the toggle.
  CTX_set_window_manager(C, &wm);
  CTX_set_window(C, &win);
  paint_image_cursor_toggle(1, C);
  auto *cursor = static_cast<wmPaintCursor *>(scene->toolsettings->imapaint.paintcursor);
  ASSERT_NE(cursor, nullptr);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Makes one drawing unit equal one pixel, so the circle's position and radius can be checked in
  // pixels.
  glOrtho(0.0, 100.0, 0.0, 100.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  cursor->draw(C, 50, 50, cursor->custom_data);
  glFinish();
  // Returns the strongest red value in a 5 x 5 block around the point, because the thin line may
  // fall a pixel beside the exact radius.
  auto brightest = [](int x0, int y0) {
    unsigned char px[5 * 5 * 4];
    glReadPixels(x0 - 2, y0 - 2, 5, 5, GL_RGBA, GL_UNSIGNED_BYTE, px);
    int best = 0;
    for (int i = 0; i < 25; i++) {
      best = std::max(best, int(px[i * 4]));
    }
    return best;
  };
  EXPECT_GT(brightest(70, 50), 40); /* radius 20: the circle passes here */
  EXPECT_GT(brightest(50, 30), 40);
  EXPECT_EQ(brightest(50, 50), 0);
  // A circle that took the size 40 as its radius would pass through 50 + 40 = 90.
  EXPECT_EQ(brightest(90, 50), 0);
  paint_image_cursor_toggle(0, C);
  EXPECT_EQ(scene->toolsettings->imapaint.paintcursor, nullptr);
  QKE_paint_release_slots(&scene->toolsettings->imapaint.paint);
}

TEST_F(PaintPickGLTest, ImageFromViewDrawsTheViewAndStoresIt)
{
  QVI_threads_api_init(); /* the image's textures are freed at once on the main thread */
  ED_paint_texture_register_operators();
  PaintView3DRig view;
  view.setup(C, 64, 1.0f, 0.5f, 10.5f);
  RegionView3D &rv3d = view.rv3d;
  View3D &v3d = view.v3d;
  // Unequal sides reveal a swap of width and height in the stored image.
  scene->toolsettings->imapaint.screen_grab_size[0] = 32;
  scene->toolsettings->imapaint.screen_grab_size[1] = 16;

  EXPECT_EQ(exec(op("PAINT_OT_image_from_view")), OPERATOR_FINISHED);
  // The operator does not hand back the image; the new one is taken from the end of the main list.
  Image *ima = static_cast<Image *>(QKE_globals.main->images.last);
  ASSERT_NE(ima, nullptr);
  EXPECT_STREQ(ima->id.name + 2, "image_view");
  ImBuf *ibuf = QKE_image_get_buffer(ima, nullptr);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 32);
  EXPECT_EQ(ibuf->height, 16);
  // The layout is 16 floats of window matrix, 16 of view matrix, then clip start at 32, clip end
  // at 33 and the orthographic flag at 34.
  float view_data[35];
  ASSERT_TRUE(proj_paint_view_data_get(ima, view_data));
  /* The matrices the view was drawn with. */
  EXPECT_EQ(std::memcmp(view_data, rv3d.winmat, sizeof(rv3d.winmat)), 0);
  EXPECT_EQ(std::memcmp(view_data + 16, rv3d.viewmat, sizeof(rv3d.viewmat)), 0);
  EXPECT_FLOAT_EQ(view_data[34], 1.0f);  /* orthographic */
  /* The clip range of an orthographic view, scaled by 2 / (end - start). */
  float clipsta = 0.0f, clipend = 0.0f;
  ED_view3d_clip_range_get(&v3d, &rv3d, &clipsta, &clipend);
  ASSERT_NE(clipend, clipsta);
  // Scaling both ends by 2 / (end - start) makes them exactly 2 apart whatever the range; a range
  // of -10 to 10 would become -1 to 1. The check above rules out a division by zero.
  EXPECT_FLOAT_EQ(view_data[33] - view_data[32], 2.0f);
  // The rig is local to this test, so the context must not keep its area and region.
  CTX_set_area(C, nullptr);
  CTX_set_region(C, nullptr);
}

} // namespace
