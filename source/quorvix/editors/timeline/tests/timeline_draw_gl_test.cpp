/* The timeline's range dimming drawn into an off-screen buffer and read back: the outside of the
 * playable range (the preview range when it is on) is dimmed, an empty range dims everything. */
#include "ED_timeline.h"
#include "anim_draw_fixture.h"

#include "scene_types.h"
#include "screen_types.h"

#include <string>
#include <vector>

namespace
{

class TimelineDrawGL : public AnimDrawFixture
{
protected:
  /* For each frame column 0..63: whether it was left white (not dimmed). */
  std::vector<bool> draw_range()
  {
    View2D v2d = {};
    v2d.cur = {0.0f, float(kSize), 0.0f, 50.0f};
    draw_read_back([&] { timeline_draw_range(C, &v2d); }, 50);
    std::vector<bool> white(kSize);
    for (int x = 0; x < kSize; x++) {
      const unsigned char *p = pixel(x, kSize / 2);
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
