/*
 * Exercises grease pencil data from the block down to the strokes: layer creation and the active
 * layer, ordered frames with unique numbers, the lookup of the frame to show at a scene frame, and
 * deletion. Each test starts from a block with one empty layer built by the fixture. The lookup
 * also moves the layer's active frame, so its result depends on which frame was active before.
 * What the tests leave in the block is freed with the main database, under the fixture's leak
 * check.
 */
#include "QKE_gpencil.h"

#include "QKE_kernel.h"
#include "main_fixture.h"

namespace
{

struct GpencilTest : MainFixture {
  bGPdata *gpd = nullptr;
  bGPDlayer *layer = nullptr;

  void SetUp() override
  {
    MainFixture::SetUp();
    QKE_kernel_init();
    gpd = QKE_gpencil_data_create("GPencil");
    ASSERT_NE(gpd, nullptr);
    layer = QKE_gpencil_layer_create(gpd);
    ASSERT_NE(layer, nullptr);
  }

  // Walks the list from its head without sorting, so comparing the result also checks the order in
  // which the frames are linked.
  std::vector<int> frame_numbers() const
  {
    std::vector<int> out;
    for (const bGPDframe *frame = static_cast<bGPDframe *>(layer->frames.first); frame; frame = frame->next) {
      out.push_back(frame->framenum);
    }
    return out;
  }

  // A failed ASSERT returns only from this helper; the calling test goes on.
  void add_frames(std::initializer_list<int> numbers)
  {
    for (int n : numbers) {
      ASSERT_NE(QKE_gpencil_frame_create(layer, n), nullptr);
    }
  }

  // Points are a separate allocation owned by the stroke, so deleting a frame has to free two
  // levels below it.
  static void add_stroke(bGPDframe *frame, int points)
  {
    bGPDstroke *stroke = MEM_calloc_struct<bGPDstroke>("bGPDstroke");
    stroke->points = MEM_calloc_array<bGPDspoint>(size_t(points), "bGPDspoint");
    stroke->totpoints = points;
    QVI_list_push_back(&frame->strokes, stroke);
  }
};

TEST_F(GpencilTest, NewBlockAndLayerDefaults)
{
  EXPECT_EQ(gpd->flag, 22);
  EXPECT_STREQ(layer->info, "GP_Layer");
  EXPECT_FLOAT_EQ(layer->color[3], 0.9f);
  EXPECT_EQ(layer->thickness, 3);
  EXPECT_EQ(QKE_gpencil_layer_active_get(gpd), layer);

  bGPDlayer *second = QKE_gpencil_layer_create(gpd);
  EXPECT_STREQ(second->info, "GP_Layer.001");
  EXPECT_EQ(layer->flag & GP_LAYER_ACTIVE, 0);
  EXPECT_EQ(QKE_gpencil_layer_active_get(gpd), second);

  // Activating one layer must clear the flag on the others, as the active layer is found by that
  // flag.
  QKE_gpencil_layer_active_set(gpd, layer);
  EXPECT_EQ(QKE_gpencil_layer_active_get(gpd), layer);
  EXPECT_EQ(second->flag & GP_LAYER_ACTIVE, 0);
  EXPECT_EQ(QKE_gpencil_layer_create(nullptr), nullptr);
  EXPECT_EQ(QKE_gpencil_layer_active_get(nullptr), nullptr);
}

TEST_F(GpencilTest, FramesAreKeptInOrderAndNumbersAreUnique)
{
  add_frames({5, 1, 3});
  EXPECT_EQ(frame_numbers(), (std::vector<int>{1, 3, 5}));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_gpencil_frame_create(layer, 3), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: frame (3) existed already for this layer \n");
  // Frame numbers start at 1, so 0 is refused just like a number already in use.
  EXPECT_EQ(QKE_gpencil_frame_create(layer, 0), nullptr);
  EXPECT_EQ(QKE_gpencil_frame_create(nullptr, 2), nullptr);
  EXPECT_EQ(frame_numbers(), (std::vector<int>{1, 3, 5}));
}

TEST_F(GpencilTest, FrameForASceneFrame)
{
  struct Row {
    const char *name;
    int active; /* framenum of the active frame before, 0: none */
    int asked, add_new;
    int result;                /* framenum returned, 0: none */
    std::vector<int> frames;   /* afterwards */
  };
  // The layer holds 1, 3 and 20 before each row. Without adding, the result is the last frame at
  // or before the number asked, not the nearest: 19 gives 3, although 20 is closer. With adding, a
  // missing number gets its own frame in order, so 10 yields 1, 3, 10, 20.
  const Row rows[] = {
      {"none active, between frames", 0, 4, 0, 3, {1, 3, 20}},
      {"none active, frame 0 is frame 1", 0, 0, 0, 1, {1, 3, 20}},
      {"none active, near the last", 0, 19, 0, 3, {1, 3, 20}},
      {"none active, past the last", 0, 30, 0, 20, {1, 3, 20}},
      {"none active, adding", 0, 4, 1, 4, {1, 3, 4, 20}},
      {"none active, adding an existing number", 0, 3, 1, 3, {1, 3, 20}},
      {"forward from the active", 1, 10, 0, 3, {1, 3, 20}},
      {"forward off the end", 3, 25, 0, 20, {1, 3, 20}},
      {"forward adding", 1, 10, 1, 10, {1, 3, 10, 20}},
      {"backward from the active", 20, 5, 0, 3, {1, 3, 20}},
      {"backward, same frame", 3, 3, 0, 3, {1, 3, 20}},
      {"backward adding", 20, 2, 1, 2, {1, 2, 3, 20}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Rows that add would otherwise leave their frame behind, and refilling with 1, 3 and 20 would
    // fail on the duplicates.
    QKE_gpencil_layer_free_frames(layer);
    add_frames({1, 3, 20});
    layer->actframe = nullptr;
    for (bGPDframe *frame = static_cast<bGPDframe *>(layer->frames.first); frame; frame = frame->next) {
      // An active value of 0 matches no frame, so the active pointer stays null.
      if (frame->framenum == row.active) {
        layer->actframe = frame;
      }
    }
    bGPDframe *got = QKE_gpencil_frame_at(layer, row.asked, row.add_new);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->framenum, row.result);
    EXPECT_EQ(layer->actframe, got);
    EXPECT_EQ(frame_numbers(), row.frames);
  }
}

TEST_F(GpencilTest, LockedLayersAndPaintedFramesKeepTheirActiveFrame)
{
  add_frames({1, 3, 20});
  bGPDframe *third = static_cast<bGPDframe *>(layer->frames.last);
  for (int flag : {GP_LAYER_LOCKED, GP_LAYER_FRAMELOCK}) {
    layer->flag |= flag;
    layer->actframe = third;
    // Frame 2 does not exist and adding is asked for, yet the locked layer returns its active
    // frame 20 and gains no new one.
    EXPECT_EQ(QKE_gpencil_frame_at(layer, 2, 1), third);
    layer->flag &= ~flag;
  }
  // While a frame is being painted the lookup must not move away from it; otherwise asking for 2
  // would give frame 1.
  third->flag |= GP_FRAME_PAINT;
  EXPECT_EQ(QKE_gpencil_frame_at(layer, 2, 0), third);
  EXPECT_EQ(frame_numbers(), (std::vector<int>{1, 3, 20}));
}

TEST_F(GpencilTest, EmptyLayers)
{
  EXPECT_EQ(QKE_gpencil_frame_at(layer, 7, 0), nullptr);
  bGPDframe *made = QKE_gpencil_frame_at(layer, 7, 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->framenum, 7);
  /* No active frame and none at or before the number. */
  layer->actframe = nullptr;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_gpencil_frame_at(layer, 2, 0), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: cannot find appropriate gp-frame \n");
  EXPECT_EQ(QKE_gpencil_frame_at(nullptr, 2, 1), nullptr);
}

TEST_F(GpencilTest, DeletingFreesEverythingHeld)
{
  add_frames({1, 2});
  bGPDframe *first = static_cast<bGPDframe *>(layer->frames.first);
  add_stroke(first, 4);
  add_stroke(first, 2);
  // The frame about to be deleted is made active, so the delete also has to clear the pointer that
  // would be left dangling.
  layer->actframe = first;
  QKE_gpencil_frame_delete(layer, first);
  EXPECT_EQ(frame_numbers(), (std::vector<int>{2}));
  EXPECT_EQ(layer->actframe, nullptr);

  add_stroke(static_cast<bGPDframe *>(layer->frames.first), 3);
  bGPDlayer *second = QKE_gpencil_layer_create(gpd);
  // Creating the second layer made it active, so the first has to be activated again before it can
  // be the one deleted.
  QKE_gpencil_layer_active_set(gpd, layer);
  QKE_gpencil_layer_active_delete(gpd);
  EXPECT_EQ(gpd->layers.first, second);
  // The remaining layer is not activated in its place, so the next delete finds nothing to do.
  EXPECT_EQ(QKE_gpencil_layer_active_get(gpd), nullptr);
  QKE_gpencil_layer_active_delete(gpd); /* none active: nothing */
  EXPECT_EQ(QVI_list_count(&gpd->layers), 1);
  /* The rest goes with the block (the fixture's leak check covers it). */
  add_stroke(QKE_gpencil_frame_at(second, 4, 1), 5);
}

} // namespace
