/* A strip's body drawn into an off-screen buffer and read back: the hold bands beside it and the
 * repeat lines across it. */
#include "ED_nla.h"
#include "anim_draw_fixture.h"

#include "QVI_listbase.h"

#include "anim_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{

class NlaDrawGL : public AnimDrawFixture
{
protected:
  /* The red, green and blue of each column of the middle row after drawing the strip. */
  std::vector<std::array<int, 3>> draw_strip(NlaStrip *strip)
  {
    View2D v2d = {};
    v2d.cur = {0.0f, float(kSize), 0.0f, float(kSize)};
    SpaceNla snla = {};
    snla.flag = SNLA_NOSTRIPCURVES;
    AnimData adt = {};
    draw_read_back([&] { nla_strip_draw_body(&adt, strip, &snla, &v2d, 16.0f, 48.0f); });
    std::vector<std::array<int, 3>> row(kSize);
    for (int x = 0; x < kSize; x++) {
      const unsigned char *p = pixel(x, kSize / 2);
      row[size_t(x)] = {p[0], p[1], p[2]};
    }
    return row;
  }
};

TEST_F(NlaDrawGL, HoldBandsBesideTheStripAndRepeatLinesAcrossIt)
{
  NlaTrack track = {};
  NlaStrip strip = {}, next = {};
  strip.type = NLASTRIP_TYPE_CLIP;
  strip.flag = NLASTRIP_FLAG_TWEAKUSER; /* a fixed body colour */
  strip.extendmode = NLASTRIP_EXTEND_HOLD;
  strip.start = 16.0f;
  strip.end = 40.0f;
  strip.actstart = 0.0f;
  strip.actend = 8.0f;
  strip.scale = 1.0f;
  strip.repeat = 2.5f; /* lines at 24 and 32 */
  next = strip;
  next.start = 56.0f;
  next.end = 60.0f;
  next.repeat = 1.0f;
  QVI_list_push_back(&track.strips, &strip);
  QVI_list_push_back(&track.strips, &next);

  const auto row = draw_strip(&strip);
  const int before = 255 - row[8][1], after = 255 - row[48][1];
  EXPECT_GT(before, 0) << "a faint band before the first strip";
  EXPECT_GT(after, before) << "a stronger band up to the next strip";
  EXPECT_EQ(row[58][1], 255) << "the next strip itself is not drawn";
  for (int x : {24, 32}) {
    /* A line on a pixel boundary lights one of the two pixels beside it. */
    EXPECT_LT(std::min(row[size_t(x) - 1][0], row[size_t(x)][0]), 60) << "repeat line at " << x;
  }
  EXPECT_GT(row[28][0], 150) << "the body between the lines";
  EXPECT_GT(row[36][0], 150) << "no third line: repeat 2.5 gives two";

  /* A stored length of zero must not hang the drawing. */
  strip.actend = strip.actstart;
  strip.repeat = 1e9f;
  const auto empty = draw_strip(&strip);
  EXPECT_GT(std::min(empty[23][0], empty[24][0]), 150) << "no repeat lines";
}

} // namespace
