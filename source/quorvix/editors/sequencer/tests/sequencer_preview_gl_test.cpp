/* The preview region drawn into an off-screen buffer and read back: the composited frame fills
 * the view, a scope replaces it, and the display size NONE draws nothing at all. */
#include "ED_sequencer.h"
#include "edit_context_fixture.h"

#include "GPU_extensions.h"
#include "gpu_offscreen_fixture.h"

#include "IMB_imbuf.h"
#include "SEQ_cache.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"

#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>

#include <array>
#include <string>

namespace
{

// One side length serves the buffer, the region and the viewport, so the pixel at kSize / 2 = 32
// is the middle of all three.
constexpr int kSize = 64;

class SequencerPreviewGL : public GPUOffscreenFixture<EditContextFixture, kSize>
{
protected:
  ARegion region = {};
  SpaceSeq space = {};

  void SetUp() override
  {
    GPUOffscreenFixture<EditContextFixture, kSize>::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone. Without this
    // check the code below would go on with a fixture that isn't ready.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    // 16 x 16 at 100% with square pixels gives the view width of 16 that the first test expects.
    scene->r.xsch = 16;
    scene->r.ysch = 16;
    scene->r.size = 100;
    scene->r.xasp = scene->r.yasp = 1.0f;
    scene->r.cfra = 1;
    Editing *ed = seq_editing_ensure(scene, 1);
    ed->seqbasep = &ed->seqbase;
    Sequence *seq = seq_sequence_new(&ed->seqbase, 1, 1);
    seq->type = SEQ_TYPE_IMAGE;
    seq->len = 1;
    seq->strip = MEM_calloc_struct<Strip>("strip");
    seq->strip->us = 1;
    seq->strip->len = 1;
    seq->strip->stripdata = MEM_calloc_array<StripElem>(1, "stripelem");
    // The display range is worked out from the strip's length, so len is set before this call.
    seq_update_display_range(scene, seq);
    ImBuf *frame = IMB_imbuf_create(16, 16, 32, IMBUF_BYTE_PIXELS);
    auto *p = reinterpret_cast<unsigned char *>(frame->byte_pixels);
    for (int i = 0; i < 16 * 16; i++, p += 4) {
      p[0] = 30;
      p[1] = 160;
      p[2] = 90;
      p[3] = 255;
    }
    // Putting the frame straight into the strip element lets the drawing find its pixels at frame
    // 1, the scene's current frame, without an image file.
    seq_tstripelem_get(seq, 1)->ibuf = frame;

    space.spacetype = SPACE_SEQ;
    space.mainb = SEQ_DRAW_IMG_IMBUF;
    space.render_size = 100;
    region.regiontype = RGN_TYPE_PREVIEW;
    region.winx = region.winy = kSize;
    // The rectangle's bounds are inclusive: 0 to 63 is 64 pixels.
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    region.v2d.mask = {0, kSize - 1, 0, kSize - 1};
    region.v2d.winx = region.v2d.winy = kSize;
    // These limits are far wider than the tests need. Sixteen units across 64 pixels is a zoom of
    // 4, so they don't hold back the view that draw_centre sets.
    region.v2d.max[0] = region.v2d.max[1] = 12000.0f;
    region.v2d.minzoom = 0.00001f;
    region.v2d.maxzoom = 100000.0f;
  }
  void TearDown() override
  {
    // GoogleTest calls TearDown even after a skip. SetUp then returned before it made any editing
    // data, so there is nothing to free.
    if (IsSkipped()) {
      return;
    }
    // The editing data goes while the scene still exists, and ed is cleared so that the base
    // TearDown doesn't meet a dangling pointer.
    seq_editing_free(scene);
    scene->ed = nullptr;
    GPUOffscreenFixture<EditContextFixture, kSize>::TearDown();
  }
  /* Draws twice (the first sets the view's total rectangle) with the view on the whole image. */
  std::array<int, 4> draw_centre()
  {
    glViewport(0, 0, kSize, kSize);
    seqed_preview_draw(C, scene, &region, &space);
    region.v2d.cur = region.v2d.tot;
    seqed_preview_draw(C, scene, &region, &space);
    unsigned char p[4] = {};
    // Reads the one pixel at (32, 32). The bytes are returned as ints, so a failed comparison
    // prints numbers and not characters.
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
  }
};

} // namespace

TEST_F(SequencerPreviewGL, TheFrameOrItsScopeFillsTheView)
{
  std::array<int, 4> centre = draw_centre();
  EXPECT_EQ(centre[0], 30);
  EXPECT_EQ(centre[1], 160);
  EXPECT_EQ(centre[2], 90);
  EXPECT_FLOAT_EQ(region.v2d.tot.xmax - region.v2d.tot.xmin, 16.0f);

  /* The histogram of one colour is black but for three bars and the border. */
  space.mainb = SEQ_DRAW_IMG_HISTOGRAM;
  centre = draw_centre();
  EXPECT_EQ(centre[0], 0);
  EXPECT_EQ(centre[1], 0);
  EXPECT_EQ(centre[2], 0);
}

TEST_F(SequencerPreviewGL, DisplaySizeNoneDrawsNothing)
{
  // White is neither the frame's colour nor the black of a scope's background, so a centre that is
  // still white shows that both draws left the buffer alone.
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  space.render_size = -1;
  const std::array<int, 4> centre = draw_centre();
  EXPECT_EQ(centre, (std::array<int, 4>{255, 255, 255, 255}));
}
