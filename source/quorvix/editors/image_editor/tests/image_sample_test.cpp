/* The image editor's pixel tools and render-result controls on a shown buffer: sampling and its
 * information line, curve levels, the line sample, render slots, composite recording, the
 * layer and pass menus, the buffer description and the region toggles. */
#include "image_ops_fixture.h"

#include "ED_screen.h"
#include "QKE_colortools.h"
#include "QKE_node.h"
#include "QKE_render_result.h"
#include "QKE_screen.h"
#include "QKE_idprop.h"
#include "UI_icons.h"
#include "WM_dragdrop_api.h"
#include "WM_handler_api.h"
#include "WM_keymap_api.h"
#include "WM_window_api.h"

#include "colortools_types.h"
#include "event_codes.h"
#include "node_types.h"
#include "scene_types.h"

#include <climits>
#include <cstring>

namespace
{

// Sends mouse, key and timer events to the image tools and checks the values they pick up, the
// handlers, draw calls and timers they register, and the clean-up when they end. The fixture adds
// a window, a region and a scene to the base one. start runs invoke and returns the state kept in
// the operator's customdata, and event then feeds on_modal; the state may be read until the tool
// ends. The tests without a fixture check menu strings, layer and pass steps and the description
// text on data built by hand.
class ImageSampleTest : public ImageOpsTest
{
protected:
  wmWindow win{};
  ARegion region{};
  ARegionType region_type{};
  Scene scene{};

  void SetUp() override
  {
    ImageOpsTest::SetUp();
    region.type = &region_type;
    region.regiontype = RGN_TYPE_WINDOW;
    /* 100 x 100 region pixels show the image's 0..1. */
    region.v2d.mask = {0, 100, 0, 100};
    region.v2d.cur = {0.0f, 1.0f, 0.0f, 1.0f};
    // The recording test moves the current frame and expects to get this one back.
    scene.r.cfra = 5;
    place(&win, nullptr);
  }
  /* Setting a window or a screen clears the area, the region and the scene below it. */
  void place(wmWindow *window, bScreen *screen)
  {
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, window);
    if (screen) {
      CTX_set_screen(C, screen);
    }
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    CTX_set_scene(C, &scene);
  }
  void TearDown() override
  {
    /* The operators are the fixture's: only the handlers go. */
    while (auto *h = static_cast<wmHandlerEntry *>(win.modalhandlers.first)) {
      // Removing the handler takes it off the list, so reading the first entry again each time
      // ends the loop.
      WM_handler_remove(&win.modalhandlers, h);
    }
    // The queue and the draw calls hang on structs that are members of the fixture, so their links
    // are freed here.
    QVI_list_free_links(&wm.queue);
    QVI_list_free_links(&region_type.drawcalls);
    // Only the curves test makes a mapping; in the others the pointer stays null.
    if (sima.cumap) {
      QKE_curvemapping_destroy(sima.cumap);
    }
    ImageOpsTest::TearDown();
  }
  /* A w x h buffer shown in the space. */
  ImBuf *shown_buffer(int w, int h, unsigned int flags)
  {
    Image *ima = shown_image(IMA_SRC_FILE);
    ImBuf *ibuf = IMB_imbuf_create(w, h, 32, flags);
    QKE_image_buffer_assign(ima, ibuf, 0, QKE_IMAGE_NO_INDEX);
    return ibuf;
  }
  // Begins at region position 10, 10, which maps to 0.1, 0.1 and so lies on the image. The result
  // is the operator's own state and belongs to it.
  ImageSampleInfo *start(wmOperator *o)
  {
    wmEvent e{};
    e.region_x = 10;
    e.region_y = 10;
    EXPECT_EQ(o->type->on_invoke(C, o, &e), OPERATOR_RUNNING_MODAL);
    return static_cast<ImageSampleInfo *>(o->customdata);
  }
  // The positions default to 0, 0 because button and key events in these tests do not depend on
  // them. Negative values are allowed and stand for a place left of or below the region.
  int event(wmOperator *o, short kind, int x = 0, int y = 0)
  {
    wmEvent e{};
    e.kind = kind;
    e.region_x = short(x);
    e.region_y = short(y);
    return o->type->on_modal(C, o, &e);
  }
};

TEST_F(ImageSampleTest, SamplingOutsideHidesTheLineAndAButtonEndsTheTool)
{
  ImBuf *ibuf = shown_buffer(4, 4, IMBUF_BYTE_PIXELS);
  auto *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  const unsigned char pixel[4] = {255, 51, 0, 255};
  // Pixel 2, 3 of a buffer 4 wide with 4 bytes each starts at byte 4 * (3 * 4 + 2) = 56.
  std::memcpy(bytes + 4 * (3 * 4 + 2), pixel, 4);
  wmOperator *o = op("IMAGE_OT_sample");
  ImageSampleInfo *info = start(o);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(QVI_list_count(&region_type.drawcalls), 1) << "the line is drawn while it runs";
  EXPECT_EQ(QVI_list_count(&win.modalhandlers), 1);

  EXPECT_EQ(event(o, MOUSEMOVE, 60, 90), OPERATOR_RUNNING_MODAL);
  EXPECT_TRUE(info->draw);
  // Region position 60, 90 is 0.6, 0.9 in the view; times the 4 pixels of each side that is 2.4
  // and 3.6, rounded down to 2 and 3.
  EXPECT_EQ(info->x, 2);
  EXPECT_EQ(info->y, 3);
  ASSERT_NE(info->colp, nullptr);
  EXPECT_EQ(info->colp[1], 51);
  // The byte value is also given as a float: 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(info->colfp[1], 0.2f);
  EXPECT_EQ(info->colf[3], 1.0f);
  EXPECT_EQ(info->zp, nullptr);
  char text[256];
  ED_image_draw_info_text(text, sizeof(text), info->channels, info->x, info->y, info->colp,
                          info->colfp, info->zp, info->zfp);
  // The line shows both forms of the same pixel, the bytes as integers and the floats with three
  // decimals.
  EXPECT_NE(std::string(text).find("255"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("0.200"), std::string::npos) << text;

  // The image covers 0 up to but not including 1. Position 100 maps to exactly 1.0 and is already
  // outside, as -1 is on the other side, while 0, 0 below counts as inside.
  for (const auto &[x, y] : {std::pair{-1, 50}, {50, 100}, {100, 0}}) {
    EXPECT_EQ(event(o, MOUSEMOVE, x, y), OPERATOR_RUNNING_MODAL) << x << ", " << y;
    EXPECT_FALSE(info->draw) << x << ", " << y;
  }
  EXPECT_EQ(event(o, MOUSEMOVE, 0, 0), OPERATOR_RUNNING_MODAL);
  EXPECT_TRUE(info->draw) << "back inside shows it again";
  EXPECT_EQ(event(o, ESC), OPERATOR_RUNNING_MODAL) << "only a button ends it";

  // The state behind info ends with the tool, so info is not used from here on.
  EXPECT_EQ(event(o, RIGHTMOUSE), OPERATOR_CANCELLED);
  EXPECT_EQ(o->customdata, nullptr);
  EXPECT_EQ(QVI_list_count(&region_type.drawcalls), 0);

  /* Cancel cleans up the same way. */
  start(o);
  // This second run also shows that the same operator can be started again after it has ended.
  EXPECT_EQ(o->type->on_cancel(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(QVI_list_count(&region_type.drawcalls), 0);
}

TEST_F(ImageSampleTest, OneChannelFloatShowsItsValueAndDepthIsRead)
{
  ImBuf *ibuf = shown_buffer(2, 2, IMBUF_FLOAT_PIXELS | IMBUF_FLOAT_Z);
  // With one channel the float buffer is read as one value per pixel, so index 3 is pixel 1, 1 of
  // the 2 x 2 image: 1 * 2 + 1 = 3. The depth buffer uses the same index.
  ibuf->channel_count = 1;
  ibuf->float_pixels[3] = 0.25f;
  ibuf->z_float[3] = 7.5f;
  wmOperator *o = op("IMAGE_OT_sample");
  ImageSampleInfo *info = start(o);
  // 75 maps to 0.75, times 2 pixels is 1.5, so both coordinates come out as 1.
  event(o, MOUSEMOVE, 75, 75);
  ASSERT_TRUE(info->draw);
  EXPECT_EQ(info->channels, 1);
  // The buffer has no byte pixels, so there is no byte colour to point to.
  EXPECT_EQ(info->colp, nullptr);
  ASSERT_NE(info->zfp, nullptr);
  EXPECT_EQ(*info->zfp, 7.5f);
  char text[256];
  ED_image_draw_info_text(text, sizeof(text), info->channels, info->x, info->y, info->colp,
                          info->colfp, nullptr, nullptr);
  EXPECT_NE(std::string(text).find("| Val: 0.250 "), std::string::npos) << text;
  // Ends the tool so that it removes its draw call and frees its state before the fixture goes.
  event(o, LEFTMOUSE);
}

TEST_F(ImageSampleTest, WithoutABufferNothingStarts)
{
  // The image is there but no buffer was assigned and no file backs it.
  shown_image(IMA_SRC_FILE);
  for (const char *idname : {"IMAGE_OT_sample", "IMAGE_OT_curves_point_set"}) {
    wmOperator *o = op(idname);
    // There is no event to read, so the missing buffer has to be noticed before the mouse position
    // is needed.
    EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_CANCELLED) << idname;
    EXPECT_EQ(QVI_list_count(&region_type.drawcalls), 0);
  }
  wmOperator *line = op("IMAGE_OT_sample_line");
  EXPECT_EQ(line->type->on_exec(C, line), OPERATOR_CANCELLED);
}

TEST_F(ImageSampleTest, CurvesPointSetsTheWhiteOrBlackLevelFromThePixel)
{
  // The single pixel fills the whole view, so the position used by start is bound to hit it.
  ImBuf *ibuf = shown_buffer(1, 1, IMBUF_FLOAT_PIXELS | IMBUF_BYTE_PIXELS);
  const float colour[4] = {0.5f, 0.25f, 0.125f, 1.0f};
  std::memcpy(ibuf->float_pixels, colour, sizeof(colour));
  sima.cumap = QKE_curvemapping_new(4, 0.0f, 0.0f, 1.0f, 1.0f);
  wmOperator *o = op("IMAGE_OT_curves_point_set");
  RNA_enum_set(o->ptr, "point", 1);
  // Invoke already sets the level from the pixel under the mouse; no further event is needed.
  start(o);
  EXPECT_EQ(sima.cumap->white[0], 0.5f);
  EXPECT_EQ(sima.cumap->white[2], 0.125f);
  // Setting one end of the range leaves the other as it was.
  EXPECT_EQ(sima.cumap->black[0], 0.0f);
  auto *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  EXPECT_EQ(bytes[0], 255) << "the white level maps the pixel to white in the display bytes";
  event(o, LEFTMOUSE);

  // The property picks the end to set: 1 above changed the white level, 0 changes the black level.
  // The operator can be reused because the button ended the first run.
  RNA_enum_set(o->ptr, "point", 0);
  start(o);
  EXPECT_EQ(sima.cumap->black[1], 0.25f);
  event(o, LEFTMOUSE);
}

TEST_F(ImageSampleTest, LineSampleGivesZeroColoursOutsideTheImage)
{
  ImBuf *ibuf = shown_buffer(4, 4, IMBUF_BYTE_PIXELS);
  auto *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  std::memset(bytes, 255, size_t(4 * 4 * 4));
  Histogram &hist = sima.sample_line_hist;
  // A value the white image could not give, placed at a sample that will fall outside, to see
  // whether it is overwritten.
  hist.data_luma[255] = 0.75f;
  wmOperator *o = op("IMAGE_OT_sample_line");
  /* From the image's middle to twice its width. */
  RNA_int_set(o->ptr, "xstart", 50);
  RNA_int_set(o->ptr, "ystart", 50);
  RNA_int_set(o->ptr, "xend", 200);
  RNA_int_set(o->ptr, "yend", 50);
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  EXPECT_EQ(hist.channels, 3);
  EXPECT_EQ(hist.x_resolution, 256);
  EXPECT_EQ(hist.xmax, 1.0f);
  EXPECT_EQ(hist.data_r[0], 1.0f);
  // Luma is a weighted sum of the three channels, so white gives 1 up to rounding.
  EXPECT_NEAR(hist.data_luma[0], 1.0f, 1e-5f);
  // The line runs from 0.5 to 2.0 in image widths and leaves the image at 1.0, a third of the way
  // along. Samples from about 85 of 256 on are outside, which includes 200 and 255.
  EXPECT_EQ(hist.data_r[255], 0.0f);
  EXPECT_EQ(hist.data_g[200], 0.0f);
  EXPECT_EQ(hist.data_luma[255], 0.75f) << "luma keeps its value outside";

  ibuf->channel_count = 2;
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED) << "fewer than 3 channels";
}

/* A script may give the line any ends an int holds: far outside a wide image, the sampled
 * positions leave the int range, and only the samples on the image read it. */
TEST_F(ImageSampleTest, LineSampleWithEndsFarOutsideReadsOnlyTheImage)
{
  // The width scales the positions up: INT_MIN / 100 * 1024 is about -22 billion, well below what
  // an int holds. A conversion to int has to wait until the position is known to lie on the image.
  ImBuf *ibuf = shown_buffer(1024, 1, IMBUF_BYTE_PIXELS);
  std::memset(ibuf->byte_pixels, 255, size_t(1024 * 4));
  Histogram &hist = sima.sample_line_hist;
  wmOperator *o = op("IMAGE_OT_sample_line");
  RNA_int_set(o->ptr, "xstart", INT_MIN);
  RNA_int_set(o->ptr, "ystart", 0);
  RNA_int_set(o->ptr, "xend", 50); /* the image's middle */
  RNA_int_set(o->ptr, "yend", 0);
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  EXPECT_EQ(hist.data_r[0], 0.0f);
  EXPECT_EQ(hist.data_r[255], 1.0f) << "the end on the image";
  // Both ends are now at the limits of int, and their distance of 4294967295 does not fit one
  // either.
  RNA_int_set(o->ptr, "xend", INT_MAX);
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  for (int i = 0; i < 256; i++) {
    SCOPED_TRACE(i);
    // The image is white throughout, so a sample is 1 on it and 0 off it; another value would have
    // been read from outside the buffer.
    ASSERT_TRUE(hist.data_r[i] == 0.0f || hist.data_r[i] == 1.0f);
  }
  EXPECT_EQ(hist.data_r[255], 0.0f);
}

TEST_F(ImageSampleTest, CycleRenderSlotSkipsEmptySlots)
{
  struct Case {
    // A filled value of -1 means that no slot holds a result. last is the slot rendered into,
    // which counts as a target even when empty.
    int current, filled, last, expected;
  };
  // The search goes upwards and wraps after 7, taking the first slot that is filled or the last
  // rendered. From 7 that is 0, before the filled 2; from 3 it wraps round to 1; from 0 the filled
  // 5 comes before 7. When the current slot is itself the last rendered and nothing else is
  // filled, 6 goes to 1 and 1 goes to 0, so the key still switches.
  const Case cases[] = {
      {7, 2, 0, 0}, /* slot 0 is the one rendered into */
      {1, -1, 1, 0}, {3, -1, 1, 1}, {0, 5, 7, 5}, {6, -1, 6, 1},
  };
  RenderResult rr{};
  for (const Case &c : cases) {
    Image ima{};
    ima.type = IMA_TYPE_R_RESULT;
    ima.render_slot = short(c.current);
    ima.last_render_slot = short(c.last);
    if (c.filled >= 0) {
      ima.renders[c.filled] = &rr;
    }
    EXPECT_EQ(image_render_slot_next(&ima), c.expected) << "from " << c.current;
  }

  Image *shown = shown_image(IMA_SRC_VIEWER);
  wmOperator *o = op("IMAGE_OT_cycle_render_slot");
  EXPECT_FALSE(o->type->on_poll(C)) << "only render results have slots";
  shown->type = IMA_TYPE_R_RESULT;
  shown->render_slot = 7;
  shown->renders[2] = &rr;
  ASSERT_TRUE(o->type->on_poll(C));
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  // As in the first case, the search wraps from 7 and stops at slot 0 before it reaches the filled
  // slot 2.
  EXPECT_EQ(shown->render_slot, 0);
  // The result lives on the stack, so the slot is emptied before the image is freed with the main
  // database.
  shown->renders[2] = nullptr;
}

TEST_F(ImageSampleTest, RecordingNeedsTwoFramesAndACompositingTreeAndRestoresTheFrame)
{
  shown_buffer(2, 2, IMBUF_BYTE_PIXELS);
  wmOperator *o = op("IMAGE_OT_record_composite");
  // A single frame is no range to record, even with a compositing tree in place, so exec and
  // invoke both refuse and the scene frame stays at 5.
  sima.iuser.frames = 1;
  sima.iuser.sfra = 1;
  scene.nodetree = QKE_node_tree_add(NTREE_COMPOSIT);
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_CANCELLED);
  EXPECT_EQ(scene.r.cfra, 5);

  sima.iuser.frames = 3;
  bNodeTree *tree = scene.nodetree;
  // The tree is taken away for one check and put back, so the frame range cannot be the cause of
  // this refusal.
  scene.nodetree = nullptr;
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED) << "no compositing tree";
  scene.nodetree = tree;

  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  EXPECT_EQ(scene.r.cfra, 5);
  EXPECT_EQ(o->customdata, nullptr);

  /* Modal: a frame per timer event, ESC stops early; the frame comes back either way. */
  ASSERT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(scene.r.cfra, 2) << "the first frame is recorded at once";
  auto *timer = static_cast<wmTimer *>(wm.timers.first);
  ASSERT_NE(timer, nullptr);
  wmEvent tick{};
  tick.kind = TIMER;
  // The event carries no timer, so the tool passes over it and the frame does not advance.
  EXPECT_EQ(o->type->on_modal(C, o, &tick), OPERATOR_RUNNING_MODAL) << "another timer's event";
  tick.data = timer;
  EXPECT_EQ(o->type->on_modal(C, o, &tick), OPERATOR_RUNNING_MODAL);
  EXPECT_EQ(scene.r.cfra, 3);
  EXPECT_EQ(o->type->on_modal(C, o, &tick), OPERATOR_FINISHED) << "the end frame was recorded";
  EXPECT_EQ(scene.r.cfra, 5);
  EXPECT_EQ(wm.timers.first, nullptr);

  ASSERT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_RUNNING_MODAL);
  // Stopping early counts as finished and not as cancelled, since the frames recorded so far
  // remain.
  EXPECT_EQ(event(o, ESC), OPERATOR_FINISHED);
  EXPECT_EQ(scene.r.cfra, 5);
  EXPECT_EQ(o->customdata, nullptr);
  EXPECT_EQ(wm.timers.first, nullptr);
  // The first call frees what the tree contains and the second the block itself.
  QKE_node_tree_free(tree);
  MEM_free_block(tree);
}

RenderLayer *add_layer(RenderResult &rr, const char *name, int passes, bool combined)
{
  auto *rl = MEM_calloc_struct<RenderLayer>("test layer");
  std::snprintf(rl->name, sizeof(rl->name), "%s", name);
  // Static because the layer keeps pointing to it after the return. The menus and steps depend on
  // whether the pointer is set, which is how a layer has a Combined pass.
  static float pixel[4];
  rl->rect = combined ? pixel : nullptr;
  for (int i = 0; i < passes; i++) {
    auto *rp = MEM_calloc_struct<RenderPass>("test pass");
    std::snprintf(rp->name, sizeof(rp->name), "P%d", i);
    QVI_list_push_back(&rl->passes, rp);
  }
  QVI_list_push_back(&rr.layers, rl);
  return rl;
}

// The passes go first, since their lists can no longer be reached once the layers are freed. The
// pixel pointer is left alone, as it is not allocated.
void free_layers(RenderResult &rr)
{
  for (auto *rl = static_cast<RenderLayer *>(rr.layers.first); rl; rl = rl->next) {
    QVI_list_free_links(&rl->passes);
  }
  QVI_list_free_links(&rr.layers);
}

// The menu builders return an allocated string that the caller has to free; copying it first lets
// a test compare it in one expression.
std::string taken(char *menu)
{
  std::string text = menu;
  MEM_free_block(menu);
  return text;
}

TEST(ImageRenderMenus, LayersPassesAndSlotsAreNumberedFromTheCombinedBuffer)
{
  RenderResult rr{};
  float pixel[4];
  rr.float_rgba = pixel;
  RenderLayer *l1 = add_layer(rr, "Front", 2, true);
  RenderLayer *l2 = add_layer(rr, "Back", 1, false);
  // The combined buffer puts Composite at 0 and moves the layers up by one. Without it, below, the
  // same layers start at 0, so a stored layer number means something else.
  EXPECT_EQ(taken(image_layers_menu_string(&rr)), "Layer %t|Composite %x0|Front %x1|Back %x2");
  rr.float_rgba = nullptr;
  EXPECT_EQ(taken(image_layers_menu_string(&rr)), "Layer %t|Front %x0|Back %x1");

  // The highest pass of the first layer: Combined is 0 and the two passes are 1 and 2, so the
  // value is kept.
  short pass = 2;
  EXPECT_EQ(taken(image_passes_menu_string(l1, &pass)), "Pass %t|Combined %x0|P0 %x1|P1 %x2");
  EXPECT_EQ(pass, 2);
  EXPECT_EQ(taken(image_passes_menu_string(l2, &pass)), "Pass %t|P0 %x0");
  EXPECT_EQ(pass, 0) << "a pass left over from the richer layer is reset";
  // Without a layer the menu offers Combined alone, and the pass pointer may be null.
  EXPECT_EQ(taken(image_passes_menu_string(nullptr, nullptr)), "Pass %t|Combined %x0");

  const std::string slots = taken(image_slots_menu_string());
  // Searching backwards from position 0 finds the text only at the very start, so this is a prefix
  // check. Labels count from 1 and values from 0.
  EXPECT_EQ(slots.rfind("Slot %t|Slot 1 %x0|Slot 2 %x1", 0), 0u);
  EXPECT_NE(slots.find("|Slot 8 %x7"), std::string::npos);
  free_layers(rr);
}

TEST(ImageRenderMenus, ArrowsStopAtTheEnds)
{
  RenderResult rr{};
  float pixel[4];
  rr.float_rgba = pixel;
  add_layer(rr, "Front", 2, true);
  add_layer(rr, "Back", 1, false);
  ImageUser iuser{};
  // Layer 0 is the lowest, so a step down changes nothing and returns false.
  EXPECT_FALSE(image_user_layer_step(&iuser, &rr, -1));
  EXPECT_TRUE(image_user_layer_step(&iuser, &rr, 1));
  EXPECT_TRUE(image_user_layer_step(&iuser, &rr, 1));
  EXPECT_EQ(iuser.layer, 2) << "Composite, then both layers";
  EXPECT_FALSE(image_user_layer_step(&iuser, &rr, 1)) << "Next Layer stops at the last";
  rr.float_rgba = nullptr;
  // With Composite gone the two layers are numbered 0 and 1, which makes 1 the last.
  iuser.layer = 1;
  EXPECT_FALSE(image_user_layer_step(&iuser, &rr, 1)) << "without Composite one fewer";

  iuser.layer = 0;
  EXPECT_TRUE(image_user_pass_step(&iuser, &rr, 1));
  EXPECT_TRUE(image_user_pass_step(&iuser, &rr, 1));
  EXPECT_FALSE(image_user_pass_step(&iuser, &rr, 1)) << "Combined and two passes";
  iuser.layer = 1;
  iuser.pass = 0;
  EXPECT_FALSE(image_user_pass_step(&iuser, &rr, 1)) << "one pass, no Combined";
  EXPECT_FALSE(image_user_pass_step(&iuser, &rr, -1)) << "Previous Pass stops at 0";
  // Pass 2 does not exist in the layer "Back", yet a step down works from there and goes one at a
  // time.
  iuser.pass = 2;
  EXPECT_TRUE(image_user_pass_step(&iuser, &rr, -1));
  EXPECT_EQ(iuser.pass, 1);
  iuser.layer = 9;
  EXPECT_FALSE(image_user_pass_step(&iuser, &rr, 1)) << "no such layer";
  free_layers(rr);
}

TEST(ImageInfo, DescribesSourceSizeChannelsAndDepth)
{
  Image ima{};
  ima.source = IMA_SRC_FILE;
  char text[128];
  // No image gives an empty text, while an image without a buffer gives a message, so the two can
  // be told apart.
  image_info_string(text, sizeof(text), nullptr, nullptr);
  EXPECT_STREQ(text, "");
  image_info_string(text, sizeof(text), &ima, nullptr);
  EXPECT_STREQ(text, "Can not get an image");

  struct Case {
    unsigned int flags;
    unsigned char planes;
    int channels;
    short source;
    const char *expected;
  };
  // The planes decide between RGBA at 32 and RGB at 24. The first case has 32 planes but a single
  // channel, and for a float buffer the channel count then takes their place. The word in front
  // follows the source, and a depth buffer adds "+ Z".
  const Case cases[] = {
      {IMBUF_FLOAT_PIXELS, 32, 1, IMA_SRC_FILE, "Image: size 64 x 64,1 float channel(s)"},
      {IMBUF_FLOAT_PIXELS, 32, 4, IMA_SRC_FILE, "Image: size 64 x 64, RGBA float"},
      {IMBUF_FLOAT_PIXELS, 24, 4, IMA_SRC_FILE, "Image: size 64 x 64, RGB float"},
      {IMBUF_BYTE_PIXELS | IMBUF_INT_Z, 32, 4, IMA_SRC_FILE, "Image: size 64 x 64, RGBA byte + Z"},
      {IMBUF_BYTE_PIXELS, 24, 4, IMA_SRC_MOVIE, "Movie: size 64 x 64, RGB byte"},
  };
  for (const Case &c : cases) {
    ImBuf *ibuf = IMB_imbuf_create(64, 64, c.planes, c.flags);
    ibuf->channel_count = c.channels;
    ima.source = c.source;
    image_info_string(text, sizeof(text), &ima, ibuf);
    EXPECT_STREQ(text, c.expected);
    IMB_imbuf_release(ibuf);
  }
  image_info_string(text, 8, &ima, nullptr);
  // 8 bytes hold the 7 characters of "Can not" and the closing zero.
  EXPECT_STREQ(text, "Can not") << "a short buffer is cut, never overrun";
}

TEST_F(ImageSampleTest, PropertiesAndScopesToggleTheirRegions)
{
  bScreen screen{};
  win.screen = &screen;
  place(&win, &screen);
  // The new regions are placed behind the header, so the test can find them through header.next
  // and ui->next.
  ARegion header{};
  header.regiontype = RGN_TYPE_HEADER;
  QVI_list_push_back(&area.regionbase, &header);
  wmOperator *props = op("IMAGE_OT_properties");
  wmOperator *scopes = op("IMAGE_OT_scopes");
  EXPECT_TRUE(props->type->on_poll(C));
  // This takes the window and the screen out of the context, so exec has to manage with the area.
  place(nullptr, nullptr);
  EXPECT_EQ(props->type->on_exec(C, props), OPERATOR_FINISHED);
  ARegion *ui = header.next;
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->regiontype, RGN_TYPE_UI);
  EXPECT_FALSE(ui->flag & RGN_FLAG_HIDDEN) << "made hidden, then shown";
  EXPECT_EQ(props->type->on_exec(C, props), OPERATOR_FINISHED);
  // The second run finds the region made by the first one and hides it instead of adding another.
  EXPECT_TRUE(ui->flag & RGN_FLAG_HIDDEN);
  EXPECT_EQ(scopes->type->on_exec(C, scopes), OPERATOR_FINISHED);
  ARegion *preview = ui->next;
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->regiontype, RGN_TYPE_PREVIEW);
  EXPECT_FALSE(preview->flag & RGN_FLAG_HIDDEN);

  // The header is a local variable and is just unlinked. The two other regions were allocated by
  // the operators, so each has its data and then its block freed.
  QVI_list_unlink(&area.regionbase, &header);
  for (ARegion *r : {ui, preview}) {
    QVI_list_unlink(&area.regionbase, r);
    QKE_region_free_data(nullptr, r);
    MEM_free_block(r);
  }
  place(&win, &screen);
  // The area and its space are changed together so that they agree on the editor, and changed back
  // for the clean-up.
  area.spacetype = sima.spacetype = SPACE_VIEW3D;
  EXPECT_FALSE(props->type->on_poll(C)) << "another editor";
  area.spacetype = sima.spacetype = SPACE_IMAGE;
  // The window outlives this test but the screen does not, so the pointer is cleared before the
  // return.
  win.screen = nullptr;
  place(&win, nullptr);
}

TEST_F(ImageSampleTest, KeymapsPanelsAndDropBoxReachTheOperators)
{
  ED_spacetype_image();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_IMAGE);
  ASSERT_NE(st, nullptr);
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  st->keymap(keyconf);
  struct Row {
    // A row names the map, the operator, the key with its modifiers and the value of the "point"
    // property. A point of -1 means the property is not checked. Ctrl and a click set point 0, the
    // black level, and Shift and a click set 1, the white level.
    const char *keymap, *idname;
    int type, shift, ctrl, alt, point;
  };
  const Row rows[] = {
      {"Image Generic", "IMAGE_OT_new", N, 0, 0, 1, -1},
      {"Image Generic", "IMAGE_OT_open", O, 0, 0, 1, -1},
      {"Image Generic", "IMAGE_OT_reload", R, 0, 0, 1, -1},
      {"Image Generic", "IMAGE_OT_save", S, 0, 0, 1, -1},
      {"Image Generic", "IMAGE_OT_save_as", F3, 0, 0, 0, -1},
      {"Image Generic", "IMAGE_OT_properties", N, 0, 0, 0, -1},
      {"Image Generic", "IMAGE_OT_scopes", P, 0, 0, 0, -1},
      {"Image Generic", "IMAGE_OT_cycle_render_slot", J, 0, 0, 0, -1},
      {"Image", "IMAGE_OT_sample", ACTIONMOUSE, 0, 0, 0, -1},
      {"Image", "IMAGE_OT_curves_point_set", ACTIONMOUSE, 0, 1, 0, 0},
      {"Image", "IMAGE_OT_curves_point_set", ACTIONMOUSE, 1, 0, 0, 1},
      {"Image", "IMAGE_OT_toolbox", SPACE, 0, 0, 0, -1},
  };
  for (const Row &row : rows) {
    wmKeyMap *km = WM_keymap_ensure(keyconf, row.keymap, SPACE_IMAGE, 0);
    bool found = false;
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      // The same operator can have several entries, as the curves one has, so the key and all
      // three modifiers have to match before the entry is judged.
      if (std::strcmp(kmi->idname, row.idname) != 0 || kmi->type != row.type ||
          kmi->shift != row.shift || kmi->ctrl != row.ctrl || kmi->alt != row.alt) {
        continue;
      }
      found = kmi->val == WM_EVENT_PRESS;
      if (row.point >= 0) {
        // The property is stored with the keymap entry, so a missing one fails the row just as a
        // wrong value does.
        IDProperty *point = IDP_group_find_by_name(kmi->properties, "point");
        found = found && point && IDP_int_get(point) == row.point;
      }
    }
    EXPECT_TRUE(found) << row.keymap << " " << row.idname;
  }
  WM_keyconfig_delete(&wm, keyconf);

  ARegionType *ui = QKE_regiontype_find_by_id(st, RGN_TYPE_UI);
  ASSERT_NE(ui, nullptr);
  auto *curves = static_cast<PanelType *>(ui->paneltypes.first);
  ASSERT_NE(curves, nullptr);
  EXPECT_STREQ(curves->idname, "IMAGE_PT_curves");
  EXPECT_TRUE(curves->flag & PANEL_TYPE_CLOSED);
  // The space shows no image in this test, so the panel has no curves to offer.
  EXPECT_FALSE(curves->poll(C, curves)) << "no buffer shown";
  ASSERT_NE(curves->next, nullptr);
  EXPECT_STREQ(curves->next->idname, "IMAGE_PT_gpencil");
  EXPECT_STREQ(curves->next->label, "Grease Pencil");

  st->dropboxes();
  // Looks up the list by the same name, space and region that the registration used; a difference
  // in any of them would leave it without the box.
  ListBase *boxes = WM_dropbox_list_ensure("Image", SPACE_IMAGE, RGN_TYPE_WINDOW);
  auto *box = static_cast<wmDropBox *>(boxes->first);
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->ot->idname, "IMAGE_OT_open");
  wmDragData drag{};
  drag.type = WM_DRAG_PATH;
  // The casts give the pairs one common type, which the list needs. An icon of 0 or a blank file
  // is accepted like an image, while the refresh icon is turned down.
  for (const auto &[icon, accepted] :
       {std::pair{0, true}, {int(ICON_FILE_IMAGE), true}, {int(ICON_FILE_BLANK), true},
        {int(ICON_FILE_REFRESH), false}}) {
    drag.icon = icon;
    EXPECT_EQ(box->poll(C, &drag, nullptr), accepted) << icon;
  }
  drag.icon = 0;
  drag.type = WM_DRAG_ID;
  // Icon 0 passed above with a path, so it is the kind of drag that is refused now.
  EXPECT_FALSE(box->poll(C, &drag, nullptr));
  std::snprintf(drag.path, sizeof(drag.path), "/tmp/dropped.png");
  // Copying moves the dropped path into the properties the operator will be run with.
  box->copy(&drag, box);
  char path[64];
  RNA_string_get(box->ptr, "path", path);
  EXPECT_STREQ(path, "/tmp/dropped.png");
  // The drop boxes point to operator types, so they are freed before TearDown frees those types.
  WM_dropboxes_free_all();
  QKE_spacetypes_free();
}

} // namespace
