/* Direct image painting and the texture-paint operators: dabs (tiling, smear, clone, soften,
 * outside the image), segments of a stroke across faces, the painting operator in the image
 * editor and the 3D view, the mode toggle and the re-projection errors. */
#include "ED_sculpt.h"
#include "paint_image.h"
#include "paint_image_undo.h"
#include "paint_stroke.h"

#include "ED_mesh.h"
#include "IMB_imbuf.h"
#include "IMB_rect.h"
#include "MEM_guardedalloc.h"
#include "QKE_anim.h"
#include "QKE_brush.h"
#include "QKE_brush_painter.h"
#include "QKE_customdata.h"
#include "QKE_idprop.h"
#include "QKE_image.h"
#include "QKE_mesh.h"
#include "QKE_paint.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_radial_control_api.h"
#include "edit_context_fixture.h"
#include "paint_view3d_rig.h"
#include "sculpt_fixture.h"

#include "IMB_imbuf_types.h"
#include "brush_types.h"
#include "event_codes.h"
#include "image_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// Starting fill of the images made through image(). Its red is about 128 as a byte, well under the
// 200 that painted() asks for, so an untouched image does not count as painted.
const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// Fixture for two ways of painting. Direct tests fill in state, call paint_canvas_set(), and put
// their dabs between undo_image_step_begin() and undo_image_step_end(). Operator tests first call
// image_editor() or view3d_direct() to place an editor in the context, then invoke an operator or
// replay a recorded stroke through it. Both ways share the brush from SetUp(), and both are judged
// by reading the image's pixels.
class PaintImageTest : public EditContextFixture
{
protected:
  // The base class comes first because it supplies the context and the scene used below. The size
  // of 8 and alpha of 1 set here are values that later tests compare against after an operator has
  // run.
  void SetUp() override
  {
    EditContextFixture::SetUp();
    QVI_threads_api_init(); /* textures are freed at once on the main thread */
    QKE_anim_hooks_install(); /* the falloff curve's table */
    CTX_set_main(C, QKE_globals.main);
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
    ED_paint_texture_register_operators();
    paint_image_partial_redraw_clear();
    brush = QKE_brush_create("Brush");
    ASSERT_NE(brush, nullptr);
    // Pure red at full strength lifts the red byte from about 128 to 255, which is the change
    // painted() looks for.
    brush->rgb[0] = 1.0f;
    brush->rgb[1] = brush->rgb[2] = 0.0f;
    brush->alpha = 1.0f;
    brush->size = 8;
    // Spacing is off by default here; PaintImageSegmentTest turns it on again for its strokes.
    brush->flag &= ~BRUSH_SPACE;
    QKE_paint_select_brush(&scene->toolsettings->imapaint.paint, brush);
    state.brush = brush;
    state.scene = scene;
    // No face at all, since 0 would already name the first face of the mesh.
    state.face_index = -1;
  }
  // Undoes what outlives a test. The canvas and the painter are released while the brush and the
  // images still exist, so this happens before the base class tears down its data. The undo steps
  // are freed too, because the tile list is reached without a context and would otherwise carry
  // over into the next test's tile_count().
  void TearDown() override
  {
    // This global may still point to a picker on the stack of the test that has just ended.
    paint_canvas_default_picker = nullptr;
    paint_canvas_release(&state);
    // Still null in tests that never call painter_begin().
    QKE_stroke_painter_release(painter);
    QVI_list_free_links(&win.modalhandlers);
    QVI_list_free_links(&wm.timers);
    QVI_list_free_links(&wm.paintcursors);
    wm_notifier_queue_free(&wm);
    ED_paint_undo_free_all();
    QKE_paint_release_slots(&scene->toolsettings->imapaint.paint);
    // The area and region are members of this fixture, so the context must not keep pointers to
    // them.
    CTX_set_area(C, nullptr);
    CTX_set_region(C, nullptr);
    EditContextFixture::TearDown();
  }

  static Image *image(const char *name, int w, int h, int use_float = 0)
  {
    return QKE_image_add_generated(name, w, h, use_float, 0, grey);
  }
  static ImBuf *buffer(Image *ima) { return QKE_image_get_buffer(ima, nullptr); }
  // The offset is added before the cast, so it counts whole pixels: (2, 1) in an image 64 wide is
  // pixel 66, which starts at byte 264. The result points to four channels, with red at 0 and
  // alpha at 3. It needs a byte buffer, which a float image may lack after painting.
  static unsigned char *byte_at(Image *ima, int x, int y)
  {
    ImBuf *ibuf = buffer(ima);
    return reinterpret_cast<unsigned char *>(ibuf->byte_pixels + y * ibuf->width + x);
  }
  /* Red paint near (x, y): an even-sized dab centres half a pixel off its position. */
  static bool painted(Image *ima, int x, int y)
  {
    const ImBuf *ibuf = buffer(ima);
    // Searches the 3 x 3 block around the point, cut off at the image border, so (0, 0) looks at 2
    // x 2 pixels. One strongly red pixel is enough. A test that expects no paint must therefore
    // choose a point at least two pixels away from the nearest painted one.
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, ibuf->height - 1); ny++) {
      for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, ibuf->width - 1); nx++) {
        if (byte_at(ima, nx, ny)[0] > 200) {
          return true;
        }
      }
    }
    return false;
  }
  /* A brush image of w x h fully opaque pixels of the brush colour. */
  static ImBuf *stamp(int w, int h, const float rgba[4])
  {
    // The caller owns the result and releases it after the dab. Some tools write into it, so a
    // test that compares tools or settings needs a fresh one each time.
    ImBuf *ibuf = IMB_imbuf_create(w, h, 32, IMBUF_BYTE_PIXELS);
    IMB_rect_fill(ibuf, rgba);
    return ibuf;
  }
  // Counts the tiles saved in the open undo step. Having no list also gives 0, so a test that must
  // tell an empty step from no step checks the list pointer itself.
  int tile_count()
  {
    ListBase *tiles = ED_paint_undo_tile_list(IMAPAINT_UNDO_KIND);
    return tiles ? QVI_list_count(tiles) : 0;
  }
  // Call it at most once in a test: a second call would overwrite the pointer that TearDown()
  // releases. The callers finish setting up the brush first.
  void painter_begin() { painter = QKE_stroke_painter_create(brush); }

  /* The image editor showing ima through a 100 x 100 region, one region pixel per image pixel
   * of a 100 x 100 image. */
  void image_editor(Image *ima)
  {
    area.spacetype = SPACE_IMAGE;
    sima.spacetype = SPACE_IMAGE;
    sima.image = ima;
    sima.iuser.ok = 1;
    // With this bit cleared, paint_image_poll() refuses the editor, as the poll test checks.
    sima.flag = 0x8;
    QVI_list_push_back(&area.spacedata, &sima);
    region.regiontype = RGN_TYPE_WINDOW;
    // The bounds are inclusive, so 0 to 99 is 100 pixels. The region starts at the window's
    // origin, which makes the window coordinates of an event equal to its region coordinates.
    region.winrct = {0, 99, 0, 99};
    region.winx = region.winy = 100;
    region.v2d.mask = {0, 100, 0, 100};
    // The view spans the whole image in units of 0 to 1, whatever its size in pixels. An image 100
    // wide is therefore shown at zoom 1, and one 50 wide at zoom 2.
    region.v2d.cur = {0.0f, 1.0f, 0.0f, 1.0f};
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  /* A 3D view main region painting directly (projection off). */
  void view3d_direct()
  {
    area.spacetype = SPACE_VIEW3D;
    v3d.spacetype = SPACE_VIEW3D;
    v3d.lay = 1;
    QVI_list_push_back(&area.spacedata, &v3d);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winrct = {0, 99, 0, 99};
    region.winx = region.winy = 100;
    // No view matrices are set here, so a test that paints on faces through this view supplies its
    // own picker.
    region.regiondata = &rv3d;
    // This bit turns projection off. It belongs to the paint settings and is unrelated to the bit
    // of the same value in the image editor's flag.
    scene->toolsettings->imapaint.flag |= 0x8;
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  // Sets only the kind and the position, so a press and a release look alike and differ only in
  // being handed to on_invoke or on_modal. The tablet data is referenced, not copied: it must
  // outlive the event, and a later change to it shows through.
  static wmEvent event(int kind, int x, int y, wmTabletData *tablet = nullptr)
  {
    wmEvent e{};
    e.kind = short(kind);
    e.win_x = short(x);
    e.win_y = short(y);
    if (tablet) {
      e.data_kind = WM_EVENT_DATA_TABLET;
      e.data = tablet;
    }
    return e;
  }
  static int stroke_length(wmOperator *o)
  {
    return RNA_property_collection_count(o->ptr, RNA_struct_lookup_property(o->ptr, "stroke"));
  }
  // Appends one recorded point at full pressure, in region coordinates. exec() then replays the
  // collection as a stroke, without any events.
  static void stroke_add(wmOperator *o, float x, float y)
  {
    PointerRNA item;
    RNA_collection_add(o->ptr, "stroke", &item);
    const float mouse[2] = {x, y};
    RNA_float_set_array(&item, "mouse", mouse);
    RNA_float_set(&item, "pressure", 1.0f);
  }
  // Compares the whole message, so the channel warning with an image name at its end does not
  // match the one without. Reports pile up during a test, so a loop over several cases needs a
  // different text for each.
  bool has_report(const char *text)
  {
    for (Report *r = static_cast<Report *>(reports.list.first); r; r = r->next) {
      if (std::strcmp(r->message, text) == 0) {
        return true;
      }
    }
    return false;
  }

  Brush *brush = nullptr;
  BrushPainter *painter = nullptr;
  PaintCanvasState state{};
  ScrArea area{};
  ARegion region{};
  SpaceImage sima{};
  View3D v3d{};
  RegionView3D rv3d{};
};

/* ---- Dabs ---- */

TEST_F(PaintImageTest, TilingDabAtTheCornerPaintsFourPieces)
{
  Image *ima = image("Tiles", 256, 256);
  ASSERT_TRUE(paint_canvas_set(&state, ima));
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  ImBuf *dab = stamp(64, 64, red);

  PaintDabRegion pieces[4];
  // A 64 pixel dab centred on the corner starts at -32. Wrapped in a 256 pixel image, -32 becomes
  // 224, so each axis splits into a part at 224 and a part at 0, both 32 long. That gives four
  // pieces of 32 x 32, which add up to the 4096 pixels checked below.
  const PaintDabRegion whole = {-32, -32, 0, 0, 64, 64};
  ASSERT_EQ(paint_canvas_wrap_split(pieces, state.canvas, dab, whole), 4);
  int area_sum = 0;
  for (const PaintDabRegion &r : pieces) {
    EXPECT_TRUE(r.destx == 0 || r.destx == 224) << r.destx;
    EXPECT_TRUE(r.desty == 0 || r.desty == 224) << r.desty;
    area_sum += r.width * r.height;
  }
  EXPECT_EQ(area_sum, 64 * 64);

  // The split was called directly above; this flag makes the dab itself wrap.
  brush->flag |= BRUSH_TORUS;
  undo_image_step_begin();
  const float corner[2] = {0.0f, 0.0f};
  EXPECT_EQ(paint_canvas_dab(&state, dab, corner, corner), 1);
  // 0 and 31 are the ends of the low part, 224 and 255 those of the high part, so the sixteen
  // points are the corners of the four pieces.
  for (int x : {0, 31, 224, 255}) {
    for (int y : {0, 31, 224, 255}) {
      EXPECT_TRUE(painted(ima, x, y)) << x << "," << y;
    }
  }
  EXPECT_FALSE(painted(ima, 128, 128));
  // The low part ends at 31, so this point is clear of it even with the one pixel margin of
  // painted().
  EXPECT_FALSE(painted(ima, 40, 0));
  EXPECT_EQ(tile_count(), 4); /* one tile in each corner */
  undo_image_step_end();
  IMB_imbuf_release(dab);
}

TEST_F(PaintImageTest, DabOutsideTheImageChangesNothingAndSavesNoTile)
{
  Image *ima = image("Outside", 64, 64);
  ASSERT_TRUE(paint_canvas_set(&state, ima));
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  ImBuf *dab = stamp(8, 8, red);
  // Cleared after the image is set up, so that the check below sees only what the dab does.
  buffer(ima)->owner_flags &= ~QKE_IMAGE_BUFFER_CHANGED;
  undo_image_step_begin();
  // Only x lies outside: the dab covers about 196 to 203 on an image 64 wide, while its rows would
  // fit.
  const float far[2] = {200.0f, 10.0f};
  paint_canvas_dab(&state, dab, far, far);
  EXPECT_EQ(tile_count(), 0);
  EXPECT_EQ(paint_image_partial_redraw.enabled, 0);
  EXPECT_EQ(buffer(ima)->owner_flags & QKE_IMAGE_BUFFER_CHANGED, 0);
  undo_image_step_end();
  IMB_imbuf_release(dab);
}

TEST_F(PaintImageTest, SmearMovesTheColourUnderTheLastDabAndStandsStillWhenUnmoved)
{
  Image *ima = image("Smear", 64, 64);
  ASSERT_TRUE(paint_canvas_set(&state, ima));
  for (int y = 0; y < 64; y++) {
    for (int x = 0; x < 8; x++) {
      byte_at(ima, x, y)[1] = 255; /* a green band on the left */
    }
  }
  state.tool = PAINT_TOOL_SMEAR;
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  ImBuf *dab = stamp(8, 8, white);
  undo_image_step_begin();
  const float still[2] = {30.0f, 30.0f};
  const unsigned int before = *reinterpret_cast<unsigned int *>(byte_at(ima, 30, 30));
  // With equal positions there is nothing to drag along, so the dab reports 0 and must not save an
  // undo tile either.
  EXPECT_EQ(paint_canvas_dab(&state, dab, still, still), 0);
  EXPECT_EQ(*reinterpret_cast<unsigned int *>(byte_at(ima, 30, 30)), before);
  EXPECT_EQ(tile_count(), 0);

  // The 8 pixel dab at x = 4 covers columns 0 to 7, exactly the green band. Moved to x = 30, it
  // brings green 255 to a pixel that held about 128.
  const float from[2] = {4.0f, 30.0f}, to[2] = {30.0f, 30.0f};
  EXPECT_EQ(paint_canvas_dab(&state, dab, from, to), 1);
  EXPECT_EQ(byte_at(ima, 30, 30)[1], 255);
  undo_image_step_end();
  IMB_imbuf_release(dab);
}

TEST_F(PaintImageTest, CloneCopiesTheCloneImageAtTheOffset)
{
  Image *ima = image("Target", 64, 64);
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  Image *source = QKE_image_add_generated("Source", 64, 64, 0, 0, blue);
  // The tool has to be chosen before paint_canvas_set(), because that call checks whether the
  // tool's clone image is there.
  state.tool = PAINT_TOOL_CLONE;
  EXPECT_FALSE(paint_canvas_set(&state, ima)); /* no clone image yet */
  EXPECT_EQ(state.image, nullptr);             /* a refused canvas leaves the image */
  // The source is one flat blue, so the colour checks hold for any source pixel that the offset
  // picks.
  brush->clone.image = source;
  ASSERT_TRUE(paint_canvas_set(&state, ima));
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  ImBuf *dab = stamp(8, 8, white);
  undo_image_step_begin();
  const float pos[2] = {20.0f, 20.0f};
  paint_canvas_dab(&state, dab, pos, pos);
  // The grey canvas had about 128 in both channels. Blue at 255 with red at 0 can come only from
  // the source, since the white stamp would have left red at 255.
  EXPECT_EQ(byte_at(ima, 20, 20)[2], 255);
  EXPECT_EQ(byte_at(ima, 20, 20)[0], 0);
  undo_image_step_end();
  IMB_imbuf_release(dab);
}

TEST_F(PaintImageTest, SoftenAtTheBorderAveragesOnlyTheNeighboursInside)
{
  Image *ima = image("Soft", 16, 16);
  ASSERT_TRUE(paint_canvas_set(&state, ima));
  /* Column 0 white, the rest black: pixel (0, y) has 6 neighbours inside, 2 of them white
   * besides itself: mean 3/6. A wrapping brush also sees column 15 (black): 3/9. */
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 16; x++) {
      unsigned char *p = byte_at(ima, x, y);
      p[0] = p[1] = p[2] = x == 0 ? 255 : 0;
    }
  }
  state.tool = PAINT_TOOL_SOFTEN;
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  struct Case {
    bool tiling;
    int expected;
  };
  // The means are taken of 255: 3/6 gives 127.5 and 3/9 gives 85. The tolerance of 1 absorbs the
  // rounding.
  for (const Case &c : {Case{false, 128}, Case{true, 85}}) {
    SCOPED_TRACE(c.tiling);
    brush->flag = c.tiling ? (brush->flag | BRUSH_TORUS) : (brush->flag & ~BRUSH_TORUS);
    // Softening writes its averages into the brush image, so each case needs an unused one.
    ImBuf *dab = stamp(2, 2, white);
    const float pos[2] = {1.0f, 8.0f}; /* covers columns 0 and 1 */
    undo_image_step_begin();
    /* Only the brush image is read back: combining would change the canvas for the next case. */
    state.mix_mode = IMB_BLEND_COPY_ALPHA;
    paint_canvas_dab(&state, dab, pos, pos);
    const auto *b = reinterpret_cast<unsigned char *>(dab->byte_pixels);
    // The first pixel of the stamp lies over column 0 of the image, the white column whose mean is
    // worked out above.
    EXPECT_NEAR(b[0], c.expected, 1);
    undo_image_step_end();
    IMB_imbuf_release(dab);
  }
}

/* ---- Segments across faces ---- */

TEST_F(PaintImageTest, UVJumpRule)
{
  // Read each row as two moves in UV space, u0 to p and f to n. In the first row they are the
  // same. In the second the other move lies 0.5 higher. In the third it runs from 0.8 back to 0.6,
  // against the direction of the first move.
  struct Case {
    float u0[2], p[2], f[2], n[2];
    int jump;
  };
  const Case cases[] = {
      {{0.4f, 0.1f}, {0.6f, 0.1f}, {0.4f, 0.1f}, {0.6f, 0.1f}, 0}, /* one UV island */
      {{0.4f, 0.1f}, {0.6f, 0.1f}, {0.4f, 0.6f}, {0.6f, 0.6f}, 1}, /* far part of the image */
      {{0.4f, 0.1f}, {0.6f, 0.1f}, {0.8f, 0.1f}, {0.6f, 0.1f}, 1}, /* backwards */
  };
  for (const Case &c : cases) {
    EXPECT_EQ(paint_canvas_uv_jump(c.u0, c.p, c.f, c.n), c.jump);
  }
}

/* Two faces split at region x = 50; face 0 maps a region pixel to UV (x, y) / 100, face 1 the
 * same shifted by uv_shift. */
struct TwoFacePicker {
  // Added for face 1 only, so a test can place the second face elsewhere in the image.
  float uv_shift[2] = {0.0f, 0.0f};
  // Always reports a hit, so these tests do not cover a mouse position that misses the mesh.
  static int face(void *, const int mval[2], int *r_face)
  {
    *r_face = mval[0] < 50 ? 0 : 1;
    return 1;
  }
  // The mapping of a face goes on beyond its own half of the region: face 0 asked at x = 60 still
  // gives 0.6. This lets an old segment be finished at the new mouse position, even though the
  // mouse is already over the other face.
  static void uv(void *data, int face, const int mval[2], float r_uv[2])
  {
    auto *p = static_cast<TwoFacePicker *>(data);
    r_uv[0] = float(mval[0]) / 100.0f + (face ? p->uv_shift[0] : 0.0f);
    r_uv[1] = float(mval[1]) / 100.0f + (face ? p->uv_shift[1] : 0.0f);
  }
};

// Gives the canvas state a mesh of two faces and feeds mouse moves straight to
// paint_canvas_sub_stroke(), with a picker in place of a view and no context.
class PaintImageSegmentTest : public PaintImageTest
{
protected:
  void SetUp() override
  {
    PaintImageTest::SetUp();
    Mesh *me = QKE_mesh_create("Two");
    me->totface = 2;
    me->mface = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 2));
    // Zeroed layers mean that neither face has an image or is selected until a test says so.
    me->mtface = static_cast<MTFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, 2));
    state.mesh = me;
    // A narrow brush keeps the paint close to the line, so a point ten pixels beyond its end must
    // stay clear.
    brush->size = 4;
    brush->spacing = 10.0f;
    brush->flag |= BRUSH_SPACE;
    // Comes last, so that the painter is created from the finished brush settings.
    painter_begin();
  }
  // One mouse event moving from (x0, y0) to (x1, y1). A stroke opens with an event whose two
  // positions are equal. The result is true if the event painted. The picker takes a plain
  // pointer, hence the const_cast; its functions only read the layout.
  int event_at(int x0, int y0, int x1, int y1, const TwoFacePicker &layout)
  {
    const PaintCanvasPicker pick = {TwoFacePicker::face, TwoFacePicker::uv,
                                    const_cast<TwoFacePicker *>(&layout)};
    const int prev[2] = {x0, y0}, now[2] = {x1, y1};
    return paint_canvas_sub_stroke(nullptr, &state, painter, 1, prev, now, 0.0, 1.0f, &pick);
  }
};

TEST_F(PaintImageSegmentTest, CrossingOntoAnotherImageEndsAndRestartsTheSegment)
{
  Image *a = image("A", 100, 100), *b = image("B", 100, 100);
  state.mesh->mtface[0].tpage = a;
  state.mesh->mtface[1].tpage = b;
  // Without a shift, region pixel (x, y) is pixel (x, y) of both images, so the same line can be
  // looked for in each.
  TwoFacePicker layout;
  undo_image_step_begin();
  EXPECT_TRUE(event_at(40, 20, 40, 20, layout));
  EXPECT_EQ(state.image, a);
  EXPECT_TRUE(painted(a, 40, 20));
  EXPECT_TRUE(event_at(40, 20, 60, 20, layout));
  EXPECT_EQ(state.image, b);
  EXPECT_EQ(state.face_index, 1);
  /* The old image's segment reaches the new mouse position ... */
  EXPECT_TRUE(painted(a, 60, 20));
  /* ... and the new one starts at the old mouse position. */
  EXPECT_TRUE(painted(b, 40, 20));
  EXPECT_TRUE(painted(b, 60, 20));
  // The new segment begins at x = 40, not at some earlier point of the stroke.
  EXPECT_FALSE(painted(b, 30, 20));
  undo_image_step_end();
}

TEST_F(PaintImageSegmentTest, AJumpAcrossTheImageBreaksTheStroke)
{
  Image *a = image("A", 100, 100);
  state.mesh->mtface[0].tpage = a;
  // Both faces share one image, so only the distance in UV space can break the stroke here.
  state.mesh->mtface[1].tpage = a;
  TwoFacePicker layout;
  // Face 1 maps y to y / 100 + 0.5, so the mouse at (60, 10) lands on image pixel (60, 60), while
  // on face 0 it would be (60, 10).
  layout.uv_shift[1] = 0.5f;
  undo_image_step_begin();
  event_at(40, 10, 40, 10, layout);
  event_at(40, 10, 60, 10, layout);
  EXPECT_TRUE(painted(a, 60, 10)); /* the old segment, finished */
  EXPECT_TRUE(painted(a, 40, 60)); /* the new one, from the old mouse position */
  EXPECT_TRUE(painted(a, 60, 60));
  // Halfway between (40, 10) and (60, 60), where an unbroken stroke would have passed.
  EXPECT_FALSE(painted(a, 50, 35)); /* no line across */
  undo_image_step_end();
}

TEST_F(PaintImageSegmentTest, MaskedFacesAndImagesThatCannotBePaintedPaintNothing)
{
  Image *a = image("A", 100, 100), *rgb = image("RGB", 100, 100);
  buffer(rgb)->channel_count = 3;
  state.mesh->mtface[0].tpage = a;
  state.mesh->mtface[1].tpage = rgb;
  state.mesh->editflag |= ME_EDIT_PAINT_MASK;
  // Only face 1 is selected, so each face fails for one reason: face 0 has a paintable image but
  // is masked, while face 1 passes the mask but has an image of three channels.
  state.mesh->mface[1].flag |= ME_FACE_SEL;
  TwoFacePicker layout;
  undo_image_step_begin();
  EXPECT_FALSE(event_at(40, 20, 40, 20, layout)); /* face 0 is not selected */
  EXPECT_EQ(state.image, nullptr);
  EXPECT_FALSE(painted(a, 40, 20));
  EXPECT_FALSE(event_at(60, 20, 60, 20, layout)); /* three channels */
  EXPECT_EQ(state.image, nullptr);
  // The name is kept in the state; the 3D view test below expects it in the operator's report.
  EXPECT_STREQ(state.warn_channels_name, "RGB");
  EXPECT_EQ(tile_count(), 0);
  undo_image_step_end();
}

/* ---- The painting operator ---- */

TEST_F(PaintImageTest, ReplayedStrokePaintsTheImageEditorsImageInOneUndoStep)
{
  Image *ima = image("Canvas", 100, 100);
  image_editor(ima);
  wmOperator *o = op("PAINT_OT_image_paint");
  ASSERT_TRUE(o->type->on_poll(C));
  // The image is as large as the region, so these region points are also the image pixels checked
  // below.
  stroke_add(o, 20.0f, 20.0f);
  stroke_add(o, 80.0f, 20.0f);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_TRUE(painted(ima, 20, 20));
  EXPECT_TRUE(painted(ima, 80, 20));
  EXPECT_FALSE(painted(ima, 50, 80));
  EXPECT_EQ(scene->toolsettings->imapaint.flag & 0x1, 0); /* drawing flag cleared */
  // The brush keeps its own size after the stroke.
  EXPECT_EQ(brush->size, 8);
}

/* A script's stroke may hold points far outside the window: they paint nothing, take no time
 * and leave the points on the image painted. */
TEST_F(PaintImageTest, ReplayedStrokeWithPointsFarOutsidePaintsOnlyThePointsOnTheImage)
{
  Image *ima = image("Canvas", 100, 100);
  image_editor(ima);
  wmOperator *o = op("PAINT_OT_image_paint");
  stroke_add(o, 20.0f, 20.0f);
  // This is close to the largest float and does not fit in an int. The next point does fit, but
  // lies about a billion pixels away, so walking the line to it step by step would take far too
  // long. The good point after both shows that the stroke carries on.
  stroke_add(o, 3.0e38f, -3.0e38f);
  stroke_add(o, -1.0e9f, 1.0e9f);
  stroke_add(o, 80.0f, 20.0f);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_TRUE(painted(ima, 20, 20));
  EXPECT_TRUE(painted(ima, 80, 20));
  EXPECT_FALSE(painted(ima, 50, 80));
}

TEST_F(PaintImageTest, TabletStrokeStartingAtFullPressureIgnoresItsFirstEvent)
{
  Image *ima = image("Canvas", 100, 100);
  image_editor(ima);
  // The eraser test below also starts at full pressure, but without this flag, and its first event
  // does paint.
  brush->flag |= BRUSH_SIZE_PRESSURE;
  wmOperator *o = op("PAINT_OT_image_paint");
  // The first value tells the two ends of the stylus apart: 1 here, 2 for the eraser.
  wmTabletData pen{1, 1.0f, 0.0f, 0.0f};
  wmEvent press = event(LEFTMOUSE, 20, 20, &pen);
  ASSERT_EQ(o->type->on_invoke(C, o, &press), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(stroke_length(o), 0);
  EXPECT_FALSE(painted(ima, 21, 21));
  // The move event below points to this same data, so it carries the new pressure.
  pen.pressure = 0.5f;
  wmEvent move = event(MOUSEMOVE, 30, 20, &pen);
  o->type->on_modal(C, o, &move);
  // The press was not recorded, so this move is the first point of the stroke, with its own
  // pressure of 0.5.
  EXPECT_EQ(stroke_length(o), 1);
  PointerRNA item;
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      o->ptr, RNA_struct_lookup_property(o->ptr, "stroke"), 0, &item));
  EXPECT_FLOAT_EQ(RNA_float_get(&item, "pressure"), 0.5f);
  EXPECT_TRUE(painted(ima, 31, 21));
  wmEvent release = event(LEFTMOUSE, 30, 20);
  EXPECT_EQ(o->type->on_modal(C, o, &release), OPERATOR_FINISHED);
  // Finishing must free the stroke data and clear the pointer.
  EXPECT_EQ(o->customdata, nullptr);
}

TEST_F(PaintImageTest, EraserEndPaintsWithEraseAlpha)
{
  Image *ima = image("Canvas", 100, 100);
  image_editor(ima);
  wmOperator *o = op("PAINT_OT_image_paint");
  wmTabletData eraser{2, 1.0f, 0.0f, 0.0f};
  wmEvent press = event(LEFTMOUSE, 20, 20, &eraser);
  // Read before the press, since the operator paints its first dab during on_invoke.
  const unsigned char red_before = byte_at(ima, 21, 21)[0];
  ASSERT_EQ(o->type->on_invoke(C, o, &press), OPERATOR_RUNNING_MODAL);
  const unsigned char *p = byte_at(ima, 21, 21);
  EXPECT_LT(p[3], 255);
  EXPECT_EQ(p[0], red_before); /* the colour stays */
  wmEvent release = event(LEFTMOUSE, 20, 20);
  EXPECT_EQ(o->type->on_modal(C, o, &release), OPERATOR_FINISHED);
}

TEST_F(PaintImageTest, ImageEditorRefusesAnImageWithoutFourChannels)
{
  Image *ima = image("Three", 100, 100);
  // Changed on the existing buffer, because the generated image has four channels.
  buffer(ima)->channel_count = 3;
  image_editor(ima);
  wmOperator *o = op("PAINT_OT_image_paint");
  stroke_add(o, 20.0f, 20.0f);
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_TRUE(has_report("Image requires 4 color channels to paint"));
  // The drawing flag must be cleared on a cancelled stroke as well, not only on a finished one.
  EXPECT_EQ(scene->toolsettings->imapaint.flag & 0x1, 0);
  EXPECT_EQ(ED_paint_undo_tile_list(IMAPAINT_UNDO_KIND), nullptr); /* no step left open */
}

TEST_F(PaintImageTest, DirectPaintingInTheViewWarnsOfImagesWithoutFourChannelsByName)
{
  Object *ob = active(OB_MESH);
  auto *me = static_cast<Mesh *>(ob->data);
  me->totface = 2;
  me->mface = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 2));
  me->mtface = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, 2));
  Image *a = image("Paintable", 100, 100), *rgb = image("Flat", 100, 100);
  buffer(rgb)->channel_count = 3;
  me->mtface[0].tpage = a;
  me->mtface[1].tpage = rgb;
  ob->mode |= OB_MODE_TEXTURE_PAINT;
  // No clone image is set. In the image canvas tests paint_canvas_set() refuses that, but here the
  // stroke must still leave the red of the brush.
  brush->imagepaint_tool = PAINT_TOOL_CLONE; /* paints as draw here */
  view3d_direct();
  TwoFacePicker layout;
  const PaintCanvasPicker pick = {TwoFacePicker::face, TwoFacePicker::uv, &layout};
  // The operator creates its own state and takes no picker argument, so the test passes one in
  // through this global. TearDown() resets it before the local goes stale.
  paint_canvas_default_picker = &pick;
  wmOperator *o = op("PAINT_OT_image_paint");
  ASSERT_TRUE(o->type->on_poll(C));
  // x = 20 falls on face 0 with the paintable image, and x = 70 on face 1 with the three channel
  // one.
  stroke_add(o, 20.0f, 20.0f);
  stroke_add(o, 70.0f, 20.0f);
  // In the view an unpaintable image only adds a warning at the end, whereas in the image editor
  // it cancels the operator.
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_TRUE(painted(a, 20, 20));
  EXPECT_TRUE(has_report("Image requires 4 color channels to paint: Flat"));
}

/* ---- Mode toggle ---- */

TEST_F(PaintImageTest, TogglingTexturePaintAddsUVsAndRefusesOtherObjects)
{
  Object *ob = active(OB_MESH);
  auto *me = static_cast<Mesh *>(ob->data);
  me->totface = 1;
  me->mface = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, 1));
  // Makes sure that the UV layer found after the toggle was added by it.
  ASSERT_EQ(me->mtface, nullptr);
  EXPECT_EQ(exec(op("PAINT_OT_texture_paint_toggle")), OPERATOR_FINISHED);
  EXPECT_TRUE(ob->mode & OB_MODE_TEXTURE_PAINT);
  EXPECT_NE(me->mtface, nullptr);
  EXPECT_EQ(QKE_paint_active_brush(&scene->toolsettings->imapaint.paint), brush);
  // Cast to unsigned because a signed char holds 128 as -128.
  EXPECT_EQ((unsigned char)(scene->toolsettings->imapaint.paint.paint_cursor_col[3]), 128);
  EXPECT_NE(scene->toolsettings->imapaint.paintcursor, nullptr);
  // The same operator leaves the mode again and must take its cursor away.
  EXPECT_EQ(exec(op("PAINT_OT_texture_paint_toggle")), OPERATOR_FINISHED);
  EXPECT_FALSE(ob->mode & OB_MODE_TEXTURE_PAINT);
  EXPECT_EQ(scene->toolsettings->imapaint.paintcursor, nullptr);

  // The lamp becomes the active object, so the next toggle acts on it instead of the mesh.
  Object *lamp = active(OB_LAMP);
  EXPECT_EQ(exec(op("PAINT_OT_texture_paint_toggle")), OPERATOR_CANCELLED);
  EXPECT_FALSE(lamp->mode & OB_MODE_TEXTURE_PAINT);
  EXPECT_TRUE(has_report("Can only enter texture paint mode for mesh objects."));
}

/* ---- Polls, radial controls and the clone tools ---- */

TEST_F(PaintImageTest, PollsFollowTheEditorTheModeAndTheBrush)
{
  Image *ima = image("Canvas", 100, 100);
  image_editor(ima);
  EXPECT_TRUE(paint_image_poll(C));
  EXPECT_TRUE(paint_texture_keymap_poll(C));
  // This poll asks for an object in texture paint mode, which the image editor alone does not
  // give.
  EXPECT_FALSE(paint_texture_mode_poll(C));
  // From here on one condition at a time is broken and then restored, so each refusal has a single
  // cause.
  sima.flag = 0; /* not painting */
  EXPECT_FALSE(paint_image_poll(C));
  sima.flag = 0x8;
  region.regiontype = RGN_TYPE_HEADER;
  EXPECT_FALSE(paint_image_poll(C));
  region.regiontype = RGN_TYPE_WINDOW;

  wmOperatorType *grab = WM_operatortype_lookup_silent("PAINT_OT_grab_clone");
  EXPECT_FALSE(grab->on_poll(C));
  // Grabbing the clone needs both the clone tool and a clone image; with the default brush the
  // poll has just refused.
  brush->imagepaint_tool = PAINT_TOOL_CLONE;
  brush->clone.image = ima;
  EXPECT_TRUE(grab->on_poll(C));

  QKE_paint_select_brush(&scene->toolsettings->imapaint.paint, nullptr);
  EXPECT_FALSE(paint_image_poll(C));
}

TEST_F(PaintImageTest, RadialControlsScaleTheSizeByZoomOrByTwo)
{
  wm_operator_hooks_install(); /* the operators' values for the kernel */
  Image *ima = image("Half", 50, 50);
  image_editor(ima); /* 100 region pixels over 50 image pixels: zoom 2 */
  struct Case {
    const char *idname;
    int mode;
    float value;
    int size;
    float strength;
  };
  // The value is a radius in region pixels, while the brush stores a diameter. In the image editor
  // 30 becomes 2 * 30 / 2 = 30 at zoom 2, and in the view 2 * 30 = 60. Strength is stored
  // unchanged. The cases share one brush, so the last row still expects the size of 60 set by the
  // row before.
  const Case cases[] = {
      {"PAINT_OT_image_paint_radial_control", WM_RADIALCONTROL_SIZE, 30.0f, 30, 1.0f},
      {"PAINT_OT_texture_paint_radial_control", WM_RADIALCONTROL_SIZE, 30.0f, 60, 1.0f},
      {"PAINT_OT_texture_paint_radial_control", WM_RADIALCONTROL_STRENGTH, 0.25f, 60, 0.25f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idname);
    wmOperator *o = op(c.idname);
    RNA_enum_set(o->ptr, "mode", c.mode);
    RNA_float_set(o->ptr, "new_value", c.value);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
    EXPECT_EQ(brush->size, c.size);
    EXPECT_FLOAT_EQ(brush->alpha, c.strength);
  }
}

TEST_F(PaintImageTest, GrabCloneMovesTheOffsetByTheDragInImageUnits)
{
  Image *ima = image("Canvas", 100, 100);
  image_editor(ima);
  brush->clone.offset[0] = 0.5f;
  wmOperator *o = op("PAINT_OT_grab_clone");
  wmEvent press = event(LEFTMOUSE, 20, 20);
  ASSERT_EQ(o->type->on_invoke(C, o, &press), OPERATOR_RUNNING_MODAL);
  // The drag ends 10 right of and 20 above the press, which is 0.1 and 0.2 of a 100 pixel image.
  // If the moves added up instead, the result would be 0.65 and 0.4.
  for (int x : {25, 30}) {
    wmEvent move = event(MOUSEMOVE, x, 40);
    EXPECT_EQ(o->type->on_modal(C, o, &move), OPERATOR_RUNNING_MODAL);
  }
  /* Each move restarts from the offset at the press. */
  EXPECT_NEAR(brush->clone.offset[0], 0.6f, 1e-5);
  EXPECT_NEAR(brush->clone.offset[1], 0.2f, 1e-5);
  wmEvent release = event(LEFTMOUSE, 30, 40);
  EXPECT_EQ(o->type->on_modal(C, o, &release), OPERATOR_FINISHED);
  // The drag's own data must be gone once the button is released.
  EXPECT_EQ(o->customdata, nullptr);
}

TEST_F(PaintImageTest, CloneCursorSetMovesTheScenesCursor)
{
  view3d_direct();
  // The location comes from the property, so this run needs no mouse position.
  wmOperator *o = op("PAINT_OT_clone_cursor_set");
  const float location[3] = {1.0f, 2.0f, 3.0f};
  RNA_float_set_array(o->ptr, "location", location);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(scene->cursor[0], 1.0f);
  EXPECT_FLOAT_EQ(scene->cursor[2], 3.0f);
}

TEST_F(PaintImageTest, FloatCanvasPaintsFloatsAndLetsGoOfTheCloneFloatsItMade)
{
  // The last argument asks for float pixels, while the clone source below has bytes only.
  Image *ima = image("Floats", 64, 64, 1);
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  Image *source = QKE_image_add_generated("Bytes", 64, 64, 0, 0, blue);
  ImBuf *cbuf = buffer(source);
  ASSERT_EQ(cbuf->float_pixels, nullptr);
  brush->imagepaint_tool = PAINT_TOOL_CLONE;
  brush->clone.image = source;
  // The state is filled by hand here, so the tool has to be set on it as well as on the brush.
  state.tool = PAINT_TOOL_CLONE;
  ASSERT_TRUE(paint_canvas_set(&state, ima));
  // Setting the canvas gives the source float pixels to match, and this flag remembers that they
  // were made for the stroke and have to go again.
  EXPECT_TRUE(state.clone_float_made);
  ASSERT_NE(cbuf->float_pixels, nullptr);
  painter_begin();
  undo_image_step_begin();
  const float uv[2] = {0.5f, 0.5f};
  EXPECT_TRUE(paint_canvas_stroke(uv, &state, painter, ima, 1, 0.0, 1, 1.0f));
  undo_image_step_end();
  // The UV centre is pixel 32 and the dab is 8 wide, so (31, 31) lies inside it. With four floats
  // a pixel it starts at 4 * (31 * 64 + 31) = 8060.
  const float *px = buffer(ima)->float_pixels + 4 * (31 * 64 + 31);
  EXPECT_NEAR(px[2], 1.0f, 1e-3);
  EXPECT_NEAR(px[0], 0.0f, 1e-3);
  EXPECT_EQ(buffer(ima)->byte_pixels, nullptr); /* rebuilt from the floats for display */
  // TearDown() releases the same state once more, so releasing must work on a state that is
  // already empty.
  paint_canvas_release(&state);
  EXPECT_EQ(cbuf->float_pixels, nullptr);
}

TEST_F(PaintImageTest, TexturePaintToggleRefusesLibraryData)
{
  Object *ob = active(OB_MESH);
  // An empty library on the stack is enough, as the object only has to point to one.
  Library lib{};
  ob->id.lib = &lib;
  EXPECT_EQ(exec(op("PAINT_OT_texture_paint_toggle")), OPERATOR_CANCELLED);
  EXPECT_TRUE(has_report("Can't edit external libdata."));
  EXPECT_FALSE(ob->mode & OB_MODE_TEXTURE_PAINT);
  // Reset before lib goes out of scope, so that the teardown does not meet a dangling pointer. The
  // checks above do not stop the test on failure, so this line is reached in any case.
  ob->id.lib = nullptr;
}

/* ---- Projection through the operators ---- */

struct GridMesh : SculptFixture {
  using SculptFixture::grid_fill;
};

/* A 4 x 4 quad grid (-2 .. 2) UV-mapped onto a 64 x 64 image, seen orthographically from above
 * on a 128 x 128 3D-view region: two region pixels per image pixel. */
class PaintImageProjectTest : public PaintImageTest
{
protected:
  void SetUp() override
  {
    PaintImageTest::SetUp();
    ob = active(OB_MESH);
    me = static_cast<Mesh *>(ob->data);
    GridMesh::grid_fill(me, 4);
    // Comes after the grid is filled, because the layer needs the final number of faces.
    auto *tf = static_cast<MTFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
    // The layer was added to the face data only, so the mesh's direct pointers have to be brought
    // up to date.
    QKE_mesh_refresh_layer_pointers(me);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    target = QKE_image_add_generated("Target", 64, 64, 0, 0, black);
    for (int f = 0; f < me->totface; f++) {
      const int vi[4] = {me->mface[f].v1, me->mface[f].v2, me->mface[f].v3,
                                  me->mface[f].v4};
      for (int c = 0; c < 4; c++) {
        // Maps -2 to 0 and 2 to 1, so the middle of the grid is UV 0.5, or image pixel 32.
        tf[f].uv[c][0] = (me->mvert[vi[c]].co[0] + 2.0f) / 4.0f;
        tf[f].uv[c][1] = (me->mvert[vi[c]].co[1] + 2.0f) / 4.0f;
      }
      tf[f].tpage = target;
    }
  }
  // The numbers 0.5, 0.1 and 100 appear again in the stored view of render_with_view() and must
  // stay in step with it.
  void view3d_project() { view.setup(C, 128, 0.5f, 0.1f, 100.0f); }
  /* A render of the whole grid in red with the stored view that sees it like the 3D view. */
  Image *render_with_view(int values)
  {
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    Image *source = QKE_image_add_generated("Render", 64, 64, 0, 0, red);
    IDPropertyTemplate value{};
    value.array.type = IDP_FLOAT;
    value.array.len = short(values);
    IDProperty *prop = IDP_create(IDP_ARRAY, value, "view_data");
    auto *v = static_cast<float *>(prop->data.pointer);
    // With any other count the array is left unfilled, which serves the test of invalid data.
    if (values == PROJ_VIEW_DATA_SIZE) {
      // Two 4 x 4 matrices lie one after the other, and k * 5 walks the diagonal of each. The
      // first scales by 0.5, which brings the grid's -2 to 2 into -1 to 1; the second is the
      // identity.
      for (int k = 0; k < 4; k++) {
        v[k * 5] = k < 3 ? 0.5f : 1.0f;
        v[16 + k * 5] = 1.0f;
      }
      v[32] = 0.1f, v[33] = 100.0f, v[34] = 1.0f;
    }
    IDP_group_add(IDP_id_properties_get(&source->id, 1), prop);
    return source;
  }
  // The project operator names its image by its position in the main list, not by a pointer.
  int image_index(Image *ima)
  {
    return QVI_list_index_of(&QKE_globals.main->images, ima);
  }

  Object *ob = nullptr;
  Mesh *me = nullptr;
  Image *target = nullptr;
  PaintView3DRig view;
};

TEST_F(PaintImageProjectTest, StrokeInTheViewPaintsByProjection)
{
  ob->mode |= OB_MODE_TEXTURE_PAINT;
  // At two region pixels to one image pixel, 16 covers about 8 image pixels. A dab at region (64,
  // 64) is therefore centred on image pixel 32 and stays well away from column 50.
  brush->size = 16;
  view3d_project();
  wmOperator *o = op("PAINT_OT_image_paint");
  ASSERT_TRUE(o->type->on_poll(C));
  stroke_add(o, 64.0f, 64.0f);
  // The preferences are global to the program, so the old flags are kept and put back right after
  // the run.
  const int undo_flags = QKE_userdef.uiflag;
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  QKE_userdef.uiflag = undo_flags;
  EXPECT_GT(byte_at(target, 32, 32)[0], 250);
  EXPECT_EQ(byte_at(target, 50, 32)[0], 0);
  EXPECT_EQ(brush->size, 16);
  /* The stroke is one undo step holding the tiles it changed. */
  ED_paint_undo_step(C, IMAPAINT_UNDO_KIND, 1);
  // The undo must bring back the black from before the stroke.
  EXPECT_EQ(byte_at(target, 32, 32)[0], 0);
}

TEST_F(PaintImageProjectTest, ProjectImagePaintsTheRenderAndRestoresTheBrushSize)
{
  // No 3D view is set up in this test: the stored view data alone tells the operator where to
  // project from.
  Image *source = render_with_view(PROJ_VIEW_DATA_SIZE);
  wmOperator *o = op("PAINT_OT_project_image");
  RNA_enum_set(o->ptr, "image", image_index(source));
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(byte_at(target, 20, 20)[0], 255);
  EXPECT_EQ(byte_at(target, 20, 20)[1], 0);
  EXPECT_EQ(brush->size, 8);
  EXPECT_EQ(scene->toolsettings->imapaint.flag & 0x1, 0);
}

TEST_F(PaintImageProjectTest, ProjectImageErrors)
{
  // One of the wrong lengths, so the data is present but has to be refused.
  Image *invalid = render_with_view(34);
  const float white[4] = {1, 1, 1, 1};
  // This image has no view data at all, so the operator turns to the scene's camera, and none is
  // set.
  Image *plain = QKE_image_add_generated("Plain", 8, 8, 0, 0, white);
  struct Case {
    int image;
    const char *report;
  };
  const Case cases[] = {
      {image_index(invalid), "Image project data invalid."},
      {image_index(plain), "No active camera set."},
      {999, "Image could not be found."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.report);
    wmOperator *o = op("PAINT_OT_project_image");
    RNA_enum_set(o->ptr, "image", c.image);
    EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
    EXPECT_TRUE(has_report(c.report));
  }
  // None of the failed runs may have touched the target.
  EXPECT_EQ(byte_at(target, 20, 20)[0], 0);
  // Puts a lamp in place of the active mesh. The same plain image was refused above for want of a
  // camera, so the report expected now also shows that the mesh is checked first.
  Object *lamp = active(OB_LAMP);
  (void)lamp;
  wmOperator *o = op("PAINT_OT_project_image");
  RNA_enum_set(o->ptr, "image", image_index(plain));
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_TRUE(has_report("No active mesh object."));
  EXPECT_EQ(brush->size, 8);
}

} // namespace
