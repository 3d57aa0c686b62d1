/* The timeline drawn into an off-screen buffer: labels only for strips wider than 32 pixels
 * between their handles, and the whole region with a strip over the channel bands. */
#include "ED_sequencer.h"
#include "edit_context_fixture.h"
#include "sequencer_intern.h"

#include "GPU_extensions.h"
#include "gpu_offscreen_fixture.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"
#include "UI_resources.h"
#include "UI_view2d.h"

#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>

#include <array>
#include <string>

namespace
{

// Side of the square buffer in pixels. The view below also spans kSize frames, which is what makes
// one frame one pixel.
constexpr int kSize = 64;

// The area, region and space are plain members linked into the context by pointer, so they must
// stay linked only while the fixture lives.
class SequencerTimelineGL : public GPUOffscreenFixture<EditContextFixture, kSize>
{
protected:
  ScrArea area = {};
  ARegion region = {};
  SpaceSeq space = {};
  Editing *ed = nullptr;

  void SetUp() override
  {
    GPUOffscreenFixture<EditContextFixture, kSize>::SetUp();
    // A skipped or failed base set-up may leave no usable scene or GL, so nothing below may run.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    scene->r.efra = 60;
    ed = seq_editing_ensure(scene, 1);
    space.spacetype = SPACE_SEQ;
    area.spacetype = SPACE_SEQ;
    QVI_list_push_back(&area.spacedata, &space);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = region.winy = kSize;
    region.winrct = {0, kSize, 0, kSize};
    /* One pixel per frame, eight pixels per channel. */
    region.v2d.cur = {0, float(kSize), 0, 8};
    region.v2d.mask = {0, kSize, 0, kSize};
    region.v2d.winx = region.v2d.winy = kSize;
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    glViewport(0, 0, kSize, kSize);
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    UI_view2d_deferred_text_flush(nullptr);
    // The context must drop its pointers to these members before the fixture is destroyed.
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    seq_editing_free(scene);
    // Cleared by hand so that the base teardown cannot follow a pointer to the freed editing.
    scene->ed = nullptr;
    GPUOffscreenFixture<EditContextFixture, kSize>::TearDown();
  }
  // Adds an unselected, empty meta strip over start to end, end exclusive: strip(10, 50, 2) is 40
  // frames long. The display range is derived from len, so it is updated last.
  Sequence *strip(int start, int end, int channel)
  {
    Sequence *seq = seq_sequence_new(ed->seqbasep, start, channel);
    seq->type = SEQ_TYPE_META;
    seq->len = end - start;
    seq->flag = 0;
    seq_update_display_range(scene, seq);
    return seq;
  }
};

} // namespace

TEST_F(SequencerTimelineGL, LabelsNeedMoreThan32PixelsBetweenHandles)
{
  // The strip is drawn directly here, without seqed_timeline_draw, so the test sets the projection
  // itself, matching v2d.cur.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kSize, 0, 8, -1, 1);
  const float pixelx = 1.0f;
  // With handles of 10, a strip of 50 frames leaves 30 pixels and gets no label; one of 53 leaves
  // 33 and does.
  for (auto [between, labelled] : {std::pair{30, false}, std::pair{33, true}}) {
    /* Handles of 10 frames on each side. */
    Sequence *seq = strip(0, between + 20, 2);
    ASSERT_FLOAT_EQ(seq->handsize, 10.0f);
    // Counted after the strip is made, so only the queued label can raise it.
    const size_t blocks = MEM_blocks_in_use();
    EXPECT_EQ(seqed_strip_draw(seq, scene, &region.v2d, 0, pixelx), labelled) << between;
    EXPECT_EQ(MEM_blocks_in_use(), blocks + (labelled ? 1 : 0)) << "queued texts, " << between;
    UI_view2d_deferred_text_flush(nullptr);
    QVI_list_unlink(ed->seqbasep, seq);
    seq_sequence_free(scene, seq);
  }
}

TEST_F(SequencerTimelineGL, TheRegionShowsStripsOverChannelBands)
{
  UI_theme_set(SPACE_SEQ, RGN_TYPE_WINDOW);
  seqed_timeline_draw(C, &region);
  unsigned char empty[4] = {};
  // GL counts rows from the bottom: at 8 pixels per channel, y 20 is 2.5, the middle of channel 2.
  glReadPixels(40, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, empty);
  Sequence *seq = strip(10, 50, 2);
  seq->flag = SEQ_SELECT;
  seqed_timeline_draw(C, &region);
  unsigned char body[4] = {};
  glReadPixels(40, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, body);
  EXPECT_NE((std::array<int, 3>{empty[0], empty[1], empty[2]}),
            (std::array<int, 3>{body[0], body[1], body[2]}))
      << "channel 2 at frame 40 shows the strip";
  // The scene's end frame, 60, plus 1.
  EXPECT_GE(region.v2d.tot.xmax, 61.0f);
}
