/*
 * Tests how a stroke painter turns pointer events into dabs: spacing along the move, pressure,
 * airbrush timing, jitter and cached stamp images. A test sets up the brush, creates a painter
 * with start() and feeds it events through step(), which returns the number of dabs painted. The
 * painter changes the brush's settings for the length of an event, so record_dab copies size and
 * alpha while the dab is being painted. Distance and time left over pass from one event to the
 * next until the stroke is restarted.
 */
#include "QKE_brush_painter.h"

#include "brush_fixture.h"

#include "IMB_imbuf.h"

#include <limits>
#include <vector>

namespace
{

/* What the dab function saw. */
struct Dab {
  float from[2], to[2];
  int size;
  float alpha;
  // Borrowed from the painter and null when the cache is off. Look inside it only until the
  // painter rebuilds its image or is released.
  ImBuf *image;
};

struct Recorder {
  // Read inside the callback, when the brush holds its pressure-scaled values.
  Brush *brush;
  std::vector<Dab> dabs;
};

int record_dab(void *user_data, ImBuf *image, const float from[2], const float to[2])
{
  Recorder *recorder = static_cast<Recorder *>(user_data);
  recorder->dabs.push_back(
      {{from[0], from[1]}, {to[0], to[1]}, recorder->brush->size, recorder->brush->alpha, image});
  return 1;
}

struct BrushPainterTest : BrushFixture {
  Brush *brush = nullptr;
  BrushPainter *painter = nullptr;
  Recorder recorder;

  void SetUp() override
  {
    BrushFixture::SetUp();
    brush = QKE_brush_create("Brush");
    recorder.brush = brush;
  }
  void TearDown() override
  {
    // Comes before the base tear-down because releasing writes settings back to the brush. Tests
    // that released their painter themselves leave null here.
    QKE_stroke_painter_release(painter);
    BrushFixture::TearDown();
  }
  // The painter notes the brush's size and spacing at this point. A painter still held must be
  // released first, or the pointer to it is lost.
  void start() { painter = QKE_stroke_painter_create(brush); }
  int step(float x, float y, double time = 0.0, float pressure = 1.0f)
  {
    const float pos[2] = {x, y};
    return QKE_stroke_painter_step(painter, record_dab, pos, time, pressure, &recorder);
  }
};

TEST_F(BrushPainterTest, NewPainterStartsAStroke)
{
  start();
  ASSERT_NE(painter, nullptr);
  EXPECT_EQ(painter->brush, brush);
  EXPECT_EQ(painter->is_first, 1);
  // The value -1 means that no stamp has been built; changing the image options sets it again.
  EXPECT_EQ(painter->built_size, -1);
  EXPECT_EQ(painter->base_size, 25.0f);
  EXPECT_EQ(painter->base_spacing, 3.5f);
  EXPECT_EQ(painter->cache_on, 0);
}

/* Spacing is a percentage of the size: 3.5 % of 25 pixels is a dab every 0.875 pixels. */
TEST_F(BrushPainterTest, DabsFallEverySpacingAlongTheMove)
{
  struct Row {
    const char *name;
    int size;
    float spacing;
    float move;
    int expected;
  };
  // Expected counts are whole spacings in the move: 10 / 0.875 = 11.4 gives 11, 10 / 4 gives 2, 10
  // / 12.5 gives 0, and size 0 taken as 1 gives 3.5 / 1, so 3.
  const Row rows[] = {
      {"3.5 % of 25 over 10 pixels", 25, 3.5f, 10.0f, 11},
      {"100 % of 4 over 10 pixels", 4, 100.0f, 10.0f, 2},
      {"a move shorter than the spacing", 25, 50.0f, 10.0f, 0},
      {"sizes below 1 count as 1", 0, 100.0f, 3.5f, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    brush->size = row.size;
    brush->spacing = row.spacing;
    start();
    EXPECT_EQ(step(0.0f, 0.0f), 1) << "the first touch paints once";
    EXPECT_EQ(step(row.move, 0.0f), row.expected);
    // A new painter for each row keeps distance walked in one row out of the next.
    QKE_stroke_painter_release(painter);
    painter = nullptr;
  }
}

TEST_F(BrushPainterTest, DabPositionsAndTheWalkCarriedOver)
{
  start();
  step(0.0f, 0.0f);
  step(0.0f, 2.0f); /* dabs at 0.875 and 1.75 */
  ASSERT_EQ(recorder.dabs.size(), 3u);
  EXPECT_FLOAT_EQ(recorder.dabs[1].to[1], 0.875f);
  EXPECT_FLOAT_EQ(recorder.dabs[2].from[1], 0.875f) << "each dab starts at the last one";
  EXPECT_FLOAT_EQ(recorder.dabs[2].to[1], 1.75f);
  EXPECT_FLOAT_EQ(recorder.dabs[2].to[0], 0.0f);
  /* 0.25 walked since: the next dab comes 0.625 further on. */
  step(0.0f, 3.0f);
  ASSERT_EQ(recorder.dabs.size(), 4u);
  // The dab lands at 1.75 + 0.875 = 2.625. The tolerance allows for rounding in the carried
  // distance.
  EXPECT_NEAR(recorder.dabs[3].to[1], 2.625f, 1e-5f);
}

TEST_F(BrushPainterTest, PressureScalesTheMarkedSettings)
{
  brush->flag |= BRUSH_SIZE_PRESSURE | BRUSH_ALPHA_PRESSURE;
  start();
  step(0.0f, 0.0f, 0.0, 0.0f);
  ASSERT_EQ(recorder.dabs.size(), 1u);
  EXPECT_EQ(recorder.dabs[0].size, 25) << "zero pressure on the first event means pressure 1";
  EXPECT_FLOAT_EQ(recorder.dabs[0].alpha, 0.2f);

  // After a restart the next event is a first touch again and paints a single dab, here at index
  // 1.
  QKE_stroke_painter_restart(painter);
  step(5.0f, 0.0f, 0.0, 0.5f);
  // 25 x 0.5 = 12.5 is cut to the whole number 12.
  EXPECT_EQ(recorder.dabs[1].size, 12);
  EXPECT_FLOAT_EQ(recorder.dabs[1].alpha, 0.1f);
  EXPECT_EQ(brush->size, 25) << "the brush gets its values back after each event";
  EXPECT_EQ(brush->alpha, 0.2f);

  /* Zero pressure later keeps the last pressure. */
  brush->flag &= ~BRUSH_SIZE_PRESSURE;
  // Only alpha still follows pressure; the kept value 0.5 gives 0.2 x 0.5 = 0.1.
  step(10.0f, 0.0f, 0.0, 0.0f);
  EXPECT_FLOAT_EQ(recorder.dabs.back().alpha, 0.1f);
}

TEST_F(BrushPainterTest, SpacingPressureKeepsAtLeastOnePercent)
{
  brush->flag |= BRUSH_SPACING_PRESSURE;
  brush->spacing = 2.0f;
  start();
  step(0.0f, 0.0f, 0.0, 1.5f);
  // Pressure 1.5 takes the scaled spacing down to 0 percent and the floor lifts it to 1, so a move
  // of one pixel holds four dabs.
  EXPECT_EQ(step(1.0f, 0.0f, 0.0, 1.5f), 4) << "spacing max(1, 0) % of 25 = 0.25 pixels";
  EXPECT_EQ(brush->spacing, 2.0f);
}

TEST_F(BrushPainterTest, ReleasePutsTheBrushBack)
{
  brush->flag |= BRUSH_SIZE_PRESSURE;
  start();
  brush->size = 3; /* changed behind the painter's back */
  // Release restores the size noted at creation, 25, and not the 3 set since.
  QKE_stroke_painter_release(painter);
  painter = nullptr;
  EXPECT_EQ(brush->size, 25);
}

TEST_F(BrushPainterTest, AirbrushPaintsPerInterval)
{
  brush->flag |= BRUSH_AIRBRUSH;
  brush->rate = 0.1f;
  start();
  step(0.0f, 0.0f, 1.0);
  // 0.35 seconds at a rate of 0.1 hold three intervals and leave 0.05 for the next event.
  EXPECT_EQ(step(0.0f, 0.0f, 1.35), 3) << "three whole intervals while standing still";
  EXPECT_EQ(step(0.0f, 0.0f, 1.40), 0) << "0.05 left over plus 0.05";
  EXPECT_EQ(step(0.0f, 0.0f, 1.41), 1);
  /* Spaced dabs use up their share of the time. */
  EXPECT_EQ(step(2.0f, 0.0f, 1.61), 2);
}

TEST_F(BrushPainterTest, DegenerateRatesAndSpacingsEnd)
{
  brush->flag |= BRUSH_AIRBRUSH;
  brush->rate = 0.0f;
  brush->spacing = 0.0f;
  start();
  step(0.0f, 0.0f, 0.0);
  // A rate or spacing of zero paints nothing more, however far or long the move is.
  EXPECT_EQ(step(5.0f, 0.0f, 10.0), 0);
  brush->rate = 1e-12f;
  brush->spacing = 1e-12f;
  QKE_stroke_painter_restart(painter);
  step(0.0f, 0.0f, 20.0);
  // The spacing is about 2.5e-13 pixels, and 1000 minus that is still 1000 in a float. The bound
  // only proves that the loop stops.
  EXPECT_LT(step(1000.0f, 0.0f, 1e9), 100000000) << "ends although no step shortens the rest";
}

/* Moves a float cannot walk in spacings, and points that are not finite: the stroke stays
 * able to paint the points after them. */
TEST_F(BrushPainterTest, FarJumpsPaintOnceWhereTheyLandAndTheStrokeGoesOn)
{
  start();
  step(0.0f, 0.0f);
  // Neighbouring floats near 1e30 lie about 7.6e22 apart, so adding 0.875 would never move the
  // position.
  EXPECT_EQ(step(1.0e30f, 0.0f), 1) << "one dab for the jump";
  EXPECT_EQ(recorder.dabs.back().to[0], 1.0e30f);
  EXPECT_EQ(step(0.0f, 0.0f), 1) << "and one for the jump back";
  // Points that are not finite paint nothing and are not remembered, so the stroke continues from
  // (0, 0) with dabs at 0.875 and 1.75.
  EXPECT_EQ(step(std::numeric_limits<float>::infinity(), 0.0f), 0);
  EXPECT_EQ(step(std::numeric_limits<float>::quiet_NaN(), 0.0f), 0);
  const size_t before = recorder.dabs.size();
  EXPECT_EQ(step(2.0f, 0.0f), 2) << "spaced dabs again from the last point painted";
  EXPECT_FLOAT_EQ(recorder.dabs[before].to[0], 0.875f);
}

TEST_F(BrushPainterTest, JitterScattersAroundThePath)
{
  brush->jitter = 0.5f;
  brush->spacing = 100.0f;
  start();
  step(0.0f, 0.0f);
  step(50.0f, 0.0f);
  ASSERT_EQ(recorder.dabs.size(), 3u);
  for (size_t i = 1; i < recorder.dabs.size(); i++) {
    SCOPED_TRACE(i);
    // A spacing of 100 percent is 25 pixels, so the unscattered dabs lie at 25 and 50. The offsets
    // are random, which is why only bounds are checked.
    const float along = 25.0f * float(i);
    /* (r - 0.5) * size * jitter * 2 lies within half the size of the path. */
    EXPECT_LE(std::fabs(recorder.dabs[i].to[0] - along), 12.5f);
    EXPECT_LE(std::fabs(recorder.dabs[i].to[1]), 12.5f);
  }
  EXPECT_FLOAT_EQ(recorder.dabs[2].from[0], 25.0f) << "the next dab starts on the path";
}

TEST_F(BrushPainterTest, ImageCacheIsBuiltOncePerSetting)
{
  start();
  QKE_stroke_painter_use_image(painter, 0, 0, 0);
  step(0.0f, 0.0f);
  ASSERT_EQ(recorder.dabs.size(), 1u);
  ImBuf *image = recorder.dabs[0].image;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 25);
  EXPECT_EQ(painter->built_size, 25);
  step(3.0f, 0.0f);
  EXPECT_EQ(recorder.dabs.back().image, image) << "nothing changed: the same image";

  brush->flag |= BRUSH_SIZE_PRESSURE;
  QKE_stroke_painter_restart(painter);
  step(6.0f, 0.0f, 0.0, 0.5f);
  EXPECT_EQ(recorder.dabs.back().image->width, 12) << "rebuilt for the pressed size";

  // New options drop the old stamp at once, so the image recorded earlier must not be read after
  // this.
  QKE_stroke_painter_use_image(painter, 1, 0, 16);
  EXPECT_EQ(painter->stamp_image, nullptr);
  EXPECT_EQ(painter->built_size, -1);
  step(9.0f, 0.0f);
  ASSERT_NE(recorder.dabs.back().image, nullptr);
  EXPECT_EQ(recorder.dabs.back().image->width, 16) << "the cache size wins";
  EXPECT_NE(recorder.dabs.back().image->float_pixels, nullptr);
}

TEST_F(BrushPainterTest, WithoutTheCacheDabsGetNoImage)
{
  start();
  step(0.0f, 0.0f);
  EXPECT_EQ(recorder.dabs[0].image, nullptr);
}

/* Fixed texture: what is stamped is texture x mask; when the brush moves, the kept part of the
 * texture shifts with it and only the uncovered bands are sampled again. */
TEST_F(BrushPainterTest, FixedTextureFollowsTheMove)
{
  for (int use_float : {0, 1}) {
    SCOPED_TRACE(use_float ? "float" : "byte");
    brush->mtex.tex = QKE_texture_add("Tex");
    brush->flag |= BRUSH_FIXED_TEX;
    // Full alpha leaves the mask at 1 in the centre, so the stamp there shows the texture's own
    // values.
    brush->alpha = 1.0f;
    fake_texture() = {1, 0.0f, 1.0f, 0.5f, 0.25f, 1.0f, {}, 0};
    start();
    QKE_stroke_painter_use_image(painter, use_float, 1, 0);
    step(10.0f, 10.0f);
    ASSERT_NE(painter->texture_image, nullptr);
    ASSERT_NE(painter->mask_image, nullptr);
    ImBuf *stamp = recorder.dabs.back().image;
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(fake_texture().calls, 25 * 25) << "every pixel sampled once";
    const size_t centre = (12 * 25 + 12) * 4;
    if (use_float) {
      EXPECT_FLOAT_EQ(stamp->float_pixels[centre + 1], 0.5f);
      EXPECT_FLOAT_EQ(stamp->float_pixels[centre + 3], 1.0f);
    } else {
      const unsigned char *px = reinterpret_cast<const unsigned char *>(stamp->byte_pixels);
      // 0.5 becomes byte 128, and the mask's 255 leaves it unchanged.
      EXPECT_EQ(px[centre + 1], 128 * 255 / 255);
      EXPECT_EQ(px[centre + 3], 255);
    }

    fake_texture().calls = 0;
    brush->spacing = 400.0f; /* a dab per 100 pixels, and 97 walked: one dab 3 pixels on */
    // 97 + 3 = 100 pixels is exactly one spacing, so the single dab falls at the end of the move,
    // at x = 13.
    painter->walked = 97.0f;
    step(13.0f, 10.0f);
    ASSERT_EQ(recorder.dabs.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.dabs[1].to[0], 13.0f);
    // The shift uncovers 3 columns of 25 rows, 75 samples instead of 625.
    EXPECT_EQ(fake_texture().calls, 3 * 25) << "a three-pixel band is new";

    QKE_stroke_painter_release(painter);
    painter = nullptr;
    recorder.dabs.clear();
    brush->flag &= ~BRUSH_FIXED_TEX;
    // The brush is shared by both rounds, so flag and spacing go back to what the next one
    // expects.
    brush->spacing = 3.5f;
  }
}

TEST_F(BrushPainterTest, FixedTextureWithAnotherCacheSizeStaysInsideItsImages)
{
  brush->mtex.tex = QKE_texture_add("Tex");
  brush->flag |= BRUSH_FIXED_TEX;
  fake_texture() = {0, 0.5f, 0, 0, 0, 0, {}, 0};
  start();
  QKE_stroke_painter_use_image(painter, 0, 1, 40); /* a mask larger than the brush */
  step(0.0f, 0.0f);
  step(7.0f, 3.0f);
  QKE_stroke_painter_use_image(painter, 0, 1, 9); /* and smaller */
  step(20.0f, -4.0f);
  EXPECT_EQ(painter->mask_image->width, 9);
  // The cache size governs the mask alone here, while the stamp stays at the brush's 25 pixels.
  // Moves are made with both mismatches so that the copying runs with unequal sizes.
  EXPECT_EQ(painter->stamp_image->width, 25);
}

} // namespace
