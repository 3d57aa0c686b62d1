/* The timeline's range dimming drawn into an off-screen buffer and read back: the outside of the
 * playable range (the preview range when it is on) is dimmed, an empty range dims everything. */
#include "ED_timeline.h"
#include "anim_fixture.h"

#include "GPU_extensions.h"
#include "gpu_test_context.h"

#include "scene_types.h"
#include "screen_types.h"

#include <GL/gl.h>

#include <string>
#include <vector>

namespace
{

constexpr int kSize = 64;

class TimelineDrawGL : public AnimFixture
{
protected:
  GPUOffScreen *ofs = nullptr;

  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
    AnimFixture::SetUp();
    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    AnimFixture::TearDown();
  }
  /* For each frame column 0..63: whether it was left white (not dimmed). */
  std::vector<bool> draw_range()
  {
    View2D v2d = {};
    v2d.cur = {0.0f, float(kSize), 0.0f, 50.0f};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, 50, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    timeline_draw_range(C, &v2d);
    std::vector<unsigned char> pixels(size_t(kSize) * kSize * 4, 0);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<bool> white(kSize);
    const size_t row = kSize / 2;
    for (int x = 0; x < kSize; x++) {
      const unsigned char *p = &pixels[(row * kSize + size_t(x)) * 4];
      white[size_t(x)] = p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
    return white;
  }
};

TEST_F(TimelineDrawGL, OutsideThePlayableRangeIsDimmed)
{
  struct Case {
    const char *what;
    bool preview;
    int start, end;
  };
  const Case cases[] = {
      {"scene range", false, 20, 40},
      {"preview range", true, 10, 30},
  };
  for (const Case &c : cases) {
    scene->r.flag = c.preview ? R_PREVIEWRANGE : 0;
    scene->r.sfra = c.preview ? 1 : c.start;
    scene->r.efra = c.preview ? 60 : c.end;
    scene->r.psfra = c.preview ? c.start : 5;
    scene->r.pefra = c.preview ? c.end : 50;
    const std::vector<bool> white = draw_range();
    EXPECT_FALSE(white[size_t(c.start - 3)]) << c.what << ": left of the start";
    EXPECT_TRUE(white[size_t(c.start + 3)]) << c.what << ": inside";
    EXPECT_TRUE(white[size_t(c.end - 3)]) << c.what << ": inside";
    EXPECT_FALSE(white[size_t(c.end + 3)]) << c.what << ": right of the end";
  }
}

TEST_F(TimelineDrawGL, AnEmptyRangeDimsTheWholeView)
{
  scene->r.flag = 0;
  scene->r.sfra = scene->r.efra = 30;
  const std::vector<bool> white = draw_range();
  for (int x : {1, 20, 29, 31, 45, 62}) {
    EXPECT_FALSE(white[size_t(x)]) << "frame " << x;
  }
}

} // namespace
