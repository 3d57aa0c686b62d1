/*
 * Covers curve mappings from creation through evaluation, editing, levels and tables, and the
 * conversion of float pixels to bytes. The curve code reaches its Bezier math through the global
 * QKE_curve_hooks, so CurveTest installs the two helpers below for each test and restores the
 * saved hooks afterwards. A curve is edited as a list of points; a lookup table is built from them
 * on initializing, changing or evaluating, and a reset to a preset drops it. Every mapping that a
 * test creates or duplicates is destroyed by that same test.
 */
#include "QKE_colortools.h"
#include "QKE_image_hooks.h"
#include "QKE_object_hooks.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

/* Stand-ins for the Bezier helpers of the geometry and animation kernels, written from their
 * textbook definitions: forward differencing of a cubic (Foley et al., 11.2) and the handle
 * correction that keeps a segment a function of x. */
void forward_differences(float q0, float q1, float q2, float q3, float *out, int n, int stride)
{
  // Turns the four control values into polynomial coefficients scaled to a step of 1 / n, after
  // which each sample costs three additions. Control values 0, 1/3, 2/3, 1 with n = 4 give rt1 =
  // 0.25 and rt2 = rt3 = 0, so the output is 0, 0.25, 0.5, 0.75, 1.
  const float f = float(n);
  const float rt0 = q0;
  const float rt1 = 3.0f * (q1 - q0) / f;
  const float rt2 = 3.0f * (q0 - 2.0f * q1 + q2) / (f * f);
  const float rt3 = (q3 - q0 + 3.0f * (q1 - q2)) / (f * f * f);
  float a0 = rt0, a1 = rt1 + rt2 + rt3, a2 = 2.0f * rt2 + 6.0f * rt3;
  const float a3 = 6.0f * rt3;
  // Writes n + 1 values, both ends included, so out needs room for that many.
  for (int i = 0; i <= n; i++) {
    *out = a0;
    // stride counts bytes, not floats, hence the detour through char.
    out = reinterpret_cast<float *>(reinterpret_cast<char *>(out) + stride);
    // The order matters: each sum takes the difference of the current step before that difference
    // is itself advanced.
    a0 += a1;
    a1 += a2;
    a2 += a3;
  }
}

void correct_segment(float p1[2], float h1[2], float h2[2], float p2[2])
{
  // Offsets point from the handle back to its point, which is why they are subtracted again below.
  const float d1[2] = {p1[0] - h1[0], p1[1] - h1[1]};
  const float d2[2] = {p2[0] - h2[0], p2[1] - h2[1]};
  const float len = p2[0] - p1[0];
  const float len1 = std::fabs(d1[0]), len2 = std::fabs(d2[0]);
  // Handles standing on their points would make the divisor zero; handles whose x lengths fit into
  // the segment together cannot overlap in x.
  if (len1 + len2 == 0.0f || len1 + len2 <= len) {
    return;
  }
  // One factor for both handles, in x and y alike, keeps their directions. With a segment of
  // length 1 and x lengths 0.75 and 1.25 it is 0.5; the handles shrink to 0.375 and 0.625 and just
  // meet.
  const float fac = len / (len1 + len2);
  h1[0] = p1[0] - fac * d1[0];
  h1[1] = p1[1] - fac * d1[1];
  h2[0] = p2[0] - fac * d2[0];
  h2[1] = p2[1] - fac * d2[1];
}

struct CurveTest : testing::Test {
  QKE_CurveHooks saved_curve = {};
  QKE_ImageGPUHooks saved_gpu = {};
  QKE_ObjectHooks saved_object = {};
  void SetUp() override
  {
    // Saved before the helpers are installed; the other way round, TearDown would leave the
    // helpers in place.
    saved_curve = QKE_curve_hooks;
    saved_gpu = QKE_image_gpu_hooks;
    saved_object = QKE_object_hooks;
    QKE_curve_hooks.bezier_forward_differences = forward_differences;
    QKE_curve_hooks.bezier_correct_segment = correct_segment;
  }
  void TearDown() override
  {
    QKE_curve_hooks = saved_curve;
    QKE_image_gpu_hooks = saved_gpu;
    QKE_object_hooks = saved_object;
  }
};

std::vector<float> xs(const CurveMap &cuma)
{
  std::vector<float> out;
  for (int a = 0; a < cuma.totpoint; a++) {
    out.push_back(cuma.curve[a].x);
  }
  return out;
}

} // namespace

TEST_F(CurveTest, NewMappingOrdersItsRanges)
{
  CurveMapping *cumap = QKE_curvemapping_new(4, 0.0f, 1.0f, 1.0f, 0.0f);
  ASSERT_NE(cumap, nullptr);
  EXPECT_EQ(cumap->flag, CUMA_DO_CLIP);
  EXPECT_EQ(cumap->cur, 3);
  // The y range was given as 1 down to 0. The rectangles store it with the smaller value first,
  // while the points keep its direction.
  EXPECT_EQ(cumap->clipr.ymin, 0.0f);
  EXPECT_EQ(cumap->clipr.ymax, 1.0f);
  EXPECT_EQ(cumap->curr.ymax, 1.0f);
  for (int a = 0; a < 4; a++) {
    SCOPED_TRACE(a);
    EXPECT_EQ(cumap->cm[a].totpoint, 2);
    EXPECT_EQ(cumap->cm[a].flag, CUMA_EXTEND_EXTRAPOLATE);
    EXPECT_EQ(cumap->cm[a].curve[0].y, 1.0f) << "the points as given";
    EXPECT_EQ(cumap->cm[a].curve[1].y, 0.0f);
  }
  EXPECT_EQ(cumap->white[2], 1.0f);
  EXPECT_EQ(cumap->bwmul[0], 1.0f);
  QKE_curvemapping_destroy(cumap);

  CurveMapping *single = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(single->cur, 0);
  // Slots beyond the requested number of curves stay without points.
  EXPECT_EQ(single->cm[1].totpoint, 0);
  QKE_curvemapping_destroy(single);
}

TEST_F(CurveTest, StraightCurveEvaluatesToItsInput)
{
  CurveMapping *cumap = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
  struct Row {
    const char *name;
    float x;
    int extrapolate;
    float expected;
  };
  const Row rows[] = {
      {"start", 0.0f, 1, 0.0f},
      {"quarter", 0.25f, 1, 0.25f},
      {"middle", 0.5f, 1, 0.5f},
      {"odd spot", 0.613f, 1, 0.613f},
      {"end", 1.0f, 1, 1.0f},
      {"below, extrapolated", -1.0f, 1, -1.0f},
      {"above, extrapolated", 2.0f, 1, 2.0f},
      {"below, horizontal", -1.0f, 0, 0.0f},
      {"above, horizontal", 2.0f, 0, 1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Nothing rebuilds the curve between rows, so a change of this flag has to take effect during
    // evaluation.
    cumap->cm[0].flag = short(row.extrapolate ? CUMA_EXTEND_EXTRAPOLATE : 0);
    EXPECT_NEAR(QKE_curvemapping_evaluate(cumap, 0, row.x), row.expected, 1e-4f);
  }
  ASSERT_NE(cumap->cm[0].table, nullptr);
  // Table steps per unit of x: 256 steps spread over a curve from 0 to 1.
  EXPECT_NEAR(cumap->cm[0].range, 256.0f, 1e-3f);
  EXPECT_EQ(QKE_curvemapping_evaluate(cumap, 7, 0.3f), 0.3f) << "no such curve";
  QKE_curvemapping_destroy(cumap);
}

TEST_F(CurveTest, WithoutTheBezierHelpersEvaluationPassesThrough)
{
  // Removes the helpers that SetUp installed. The falling curve would turn 0.3 into 0.7, so
  // getting 0.3 back means that no curve was applied.
  QKE_curve_hooks = {};
  CurveMapping *cumap = QKE_curvemapping_new(1, 0.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(QKE_curvemapping_evaluate(cumap, 0, 0.3f), 0.3f);
  EXPECT_EQ(cumap->cm[0].table, nullptr);
  QKE_curvemapping_destroy(cumap);
}

TEST_F(CurveTest, InvertingCurveAndCombinedCurve)
{
  CurveMapping *cumap = QKE_curvemapping_new(4, 0.0f, 0.0f, 1.0f, 1.0f);
  const rctf unit = {0.0f, 1.0f, 0.0f, 1.0f};
  QKE_curvemap_reset(&cumap->cm[3], &unit, 3); /* constant 1 */
  QKE_curvemapping_initialize(cumap);
  const float in[3] = {0.2f, 0.5f, 0.9f};
  float out[3];
  // Uses only the curve of each channel, so the input comes back. The rgb variant below goes
  // through cm[3] first, whose constant 1 then reaches the other curves.
  QKE_curvemapping_evaluate_3(cumap, out, in);
  EXPECT_NEAR(out[0], 0.2f, 1e-4f);
  EXPECT_NEAR(out[2], 0.9f, 1e-4f);
  QKE_curvemapping_evaluate_rgb(cumap, out, in);
  EXPECT_NEAR(out[0], 1.0f, 1e-4f) << "through the combined curve first";
  EXPECT_NEAR(out[1], 1.0f, 1e-4f);

  // No new initialize is needed: the reset drops the old table, and the next evaluation builds one
  // from the new points.
  QKE_curvemap_reset(&cumap->cm[0], &unit, 1); /* (0, 1), (0.33, 0.33), (1, 0) */
  EXPECT_NEAR(QKE_curvemapping_evaluate(cumap, 0, 0.0f), 1.0f, 1e-4f);
  EXPECT_NEAR(QKE_curvemapping_evaluate(cumap, 0, 0.33f), 0.33f, 1e-3f);
  EXPECT_NEAR(QKE_curvemapping_evaluate(cumap, 0, 1.0f), 0.0f, 1e-4f);
  QKE_curvemapping_destroy(cumap);
}

TEST_F(CurveTest, PresetsReplaceThePoints)
{
  struct Row {
    int preset;
    std::vector<float> x;
  };
  const Row rows[] = {
      {0, {-1.0f, 2.0f}},
      {1, {0.0f, 0.33f, 1.0f}},
      {2, {0.0f, 0.25f, 0.75f, 1.0f}},
      {3, {0.0f, 1.0f}},
      {4, {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f}},
      {9, {0.0f, 0.0f}},
  };
  // A rectangle other than 0..1 shows which presets follow it: in x only preset 0 does, the others
  // stay within 0..1. The unknown number 9 leaves two points at x = 0.
  const rctf clip = {-1.0f, 2.0f, -3.0f, 4.0f};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.preset);
    CurveMapping *cumap = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
    // Builds a table first; otherwise the null check below would say nothing about the reset.
    QKE_curvemapping_initialize(cumap);
    QKE_curvemap_reset(&cumap->cm[0], &clip, row.preset);
    EXPECT_EQ(xs(cumap->cm[0]), row.x);
    EXPECT_EQ(cumap->cm[0].table, nullptr);
    if (row.preset == 0) {
      EXPECT_EQ(cumap->cm[0].curve[1].y, 4.0f);
    }
    QKE_curvemapping_destroy(cumap);
  }
}

TEST_F(CurveTest, InsertRemoveAndHandleTypes)
{
  CurveMapping *cumap = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
  CurveMap *cuma = &cumap->cm[0];
  QKE_curvemap_insert(cuma, 0.5f, 0.2f);
  QKE_curvemap_insert(cuma, 1.5f, 0.2f);
  EXPECT_EQ(xs(*cuma), (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f})) << "right of all: last";
  EXPECT_EQ(cuma->curve[3].flag, CUMA_SELECT);
  EXPECT_EQ(cuma->curve[1].flag, 0) << "older points are deselected";

  // Applies to selected points only, here the one inserted last.
  QKE_curvemap_set_handle_type(cuma, 1);
  EXPECT_EQ(cuma->curve[3].flag, CUMA_SELECT | CUMA_VECTOR);
  EXPECT_EQ(cuma->curve[1].flag, 0);
  QKE_curvemap_set_handle_type(cuma, 0);
  EXPECT_EQ(cuma->curve[3].flag, CUMA_SELECT);

  // Selects the end points too, so that the removal has to spare them in spite of their flag.
  for (int a = 0; a < cuma->totpoint; a++) {
    cuma->curve[a].flag = CUMA_SELECT;
  }
  QKE_curvemap_remove_flagged(cuma, CUMA_SELECT);
  EXPECT_EQ(xs(*cuma), (std::vector<float>{0.0f, 1.5f})) << "never the end points";
  QKE_curvemapping_destroy(cumap);
}

TEST_F(CurveTest, ChangedRemovesOneDoubleAndKeepsVectorPoints)
{
  struct Row {
    const char *name;
    std::vector<CurveMapPoint> points;
    std::vector<float> expected;
  };
  // A gap of 0.005 counts as a double, one of 0.02 does not. Inside the curve the left point of
  // the pair goes, 0.5 before 0.505; in the first pair the right one goes, so that the curve keeps
  // its start.
  const Row rows[] = {
      {"0.5% apart in the middle",
       {{0.0f, 0.0f, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.505f, 0.5f, 0, 0}, {1.0f, 1.0f, 0, 0}},
       {0.0f, 0.505f, 1.0f}},
      {"first pair keeps the first point",
       {{0.0f, 0.0f, 0, 0}, {0.004f, 0.0f, 0, 0}, {1.0f, 1.0f, 0, 0}},
       {0.0f, 1.0f}},
      {"two points stay", {{0.0f, 0.0f, 0, 0}, {0.005f, 0.0f, 0, 0}}, {0.0f, 0.005f}},
      {"a vector point elsewhere survives",
       {{0.0f, 0.0f, 0, 0},
        {0.3f, 0.6f, CUMA_VECTOR, 0},
        {0.7f, 0.5f, 0, 0},
        {0.702f, 0.5f, 0, 0},
        {1.0f, 1.0f, 0, 0}},
       {0.0f, 0.3f, 0.702f, 1.0f}},
      {"apart enough",
       {{0.0f, 0.0f, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.52f, 0.5f, 0, 0}, {1.0f, 1.0f, 0, 0}},
       {0.0f, 0.5f, 0.52f, 1.0f}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CurveMapping *cumap = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
    CurveMap *cuma = &cumap->cm[0];
    // The new mapping already owns two points. They are freed before the pointer is replaced, and
    // the new array comes from the same allocator because the mapping takes ownership of it.
    MEM_free_block(cuma->curve);
    cuma->curve = MEM_calloc_array<CurveMapPoint>(row.points.size(), "curve points");
    std::copy(row.points.begin(), row.points.end(), cuma->curve);
    // Has to match the new array, since the curve functions walk the points by this count.
    cuma->totpoint = short(row.points.size());
    QKE_curvemapping_changed(cumap, 1);
    EXPECT_EQ(xs(*cuma), row.expected);
    for (int a = 0; a < cuma->totpoint; a++) {
      EXPECT_EQ(cuma->curve[a].flag & ~(CUMA_SELECT | CUMA_VECTOR), 0) << "no marks remain";
    }
    EXPECT_NE(cuma->table, nullptr);
    QKE_curvemapping_destroy(cumap);
  }
}

TEST_F(CurveTest, ChangedMovesTheSelectionBackInsideAndSorts)
{
  CurveMapping *cumap = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
  CurveMap *cuma = &cumap->cm[0];
  QKE_curvemap_insert(cuma, 0.5f, 0.5f);
  cuma->curve[1].x = 1.25f; /* dragged out to the right, past the last point */
  cuma->curve[1].y = 1.5f;
  // Point 1 is still selected from its insertion. It sticks out by 0.25 in x and 0.5 in y, so both
  // selected points move back by that much: (0, 0) becomes (-0.25, -0.5) and (1.25, 1.5) becomes
  // (1, 1).
  cuma->curve[0].flag |= CUMA_SELECT;
  // With 0 doubles are kept, so the two points now at x = 1 both remain.
  QKE_curvemapping_changed(cumap, 0);
  EXPECT_EQ(xs(*cuma), (std::vector<float>{-0.25f, 1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(cuma->curve[0].y, -0.5f) << "the selection moves as a group";
  EXPECT_FLOAT_EQ(cuma->curve[1].y, 1.0f);
  QKE_curvemapping_destroy(cumap);
}

TEST_F(CurveTest, LevelsAndPremultipliedTables)
{
  CurveMapping *cumap = QKE_curvemapping_new(4, 0.0f, 0.0f, 1.0f, 1.0f);
  const float black[3] = {0.0f, 0.2f, 0.5f};
  const float white[3] = {1.0f, 0.7f, 0.5f};
  QKE_curvemapping_set_levels(cumap, black, white);
  EXPECT_FLOAT_EQ(cumap->bwmul[0], 1.0f);
  // The factor is 1 / (white - black), here 1 / (0.7 - 0.2) = 2. Equal levels get 0 in place of a
  // division by zero.
  EXPECT_FLOAT_EQ(cumap->bwmul[1], 2.0f);
  EXPECT_EQ(cumap->bwmul[2], 0.0f) << "equal levels";
  // Null levels keep those set before.
  QKE_curvemapping_set_levels(cumap, nullptr, nullptr);
  EXPECT_FLOAT_EQ(cumap->bwmul[1], 2.0f);

  const rctf unit = {0.0f, 1.0f, 0.0f, 1.0f};
  QKE_curvemap_reset(&cumap->cm[3], &unit, 3);
  // Folds the combined curve cm[3] into the tables of the others, so curve 0 now yields the
  // constant 1; its own table is kept in premultable.
  QKE_curvemapping_premultiply(cumap, 0);
  EXPECT_TRUE(cumap->flag & CUMA_PREMULLED);
  EXPECT_NEAR(QKE_curvemap_evaluate(&cumap->cm[0], 0.3f), 1.0f, 1e-4f);
  // If this call saved the combined tables over the originals, the restore below could not bring
  // back 0.3.
  QKE_curvemapping_premultiply(cumap, 0);
  EXPECT_NE(cumap->cm[0].premultable, nullptr) << "a second call keeps the saved tables";
  QKE_curvemapping_premultiply(cumap, 1);
  EXPECT_FALSE(cumap->flag & CUMA_PREMULLED);
  EXPECT_EQ(cumap->cm[0].premultable, nullptr);
  EXPECT_NEAR(QKE_curvemap_evaluate(&cumap->cm[0], 0.3f), 0.3f, 1e-4f);
  QKE_curvemapping_destroy(cumap);
}

TEST_F(CurveTest, TableArrayAndDuplicate)
{
  CurveMapping *cumap = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
  QKE_curvemapping_initialize(cumap);
  float *array = nullptr;
  int size = 0;
  QKE_curvemapping_table_rgba(cumap, &array, &size);
  ASSERT_EQ(size, 257);
  // Entry 128 samples x = 128 / 256 = 0.5, and each entry holds four floats, one per curve.
  EXPECT_NEAR(array[128 * 4 + 0], 0.5f, 1e-4f);
  EXPECT_EQ(array[128 * 4 + 1], 0.0f) << "curves without a table";
  EXPECT_EQ(array[256 * 4 + 3], 0.0f);
  MEM_free_block(array);

  CurveMapping *copy = QKE_curvemapping_duplicate(cumap);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->cm[0].curve, cumap->cm[0].curve);
  EXPECT_NE(copy->cm[0].table, cumap->cm[0].table);
  EXPECT_EQ(copy->cm[0].curve[1].x, 1.0f);
  // Destroyed before the copy is evaluated, which therefore cannot lean on shared points or
  // tables.
  QKE_curvemapping_destroy(cumap);
  EXPECT_NEAR(QKE_curvemapping_evaluate(copy, 0, 0.75f), 0.75f, 1e-4f);
  QKE_curvemapping_destroy(copy);
  QKE_curvemapping_destroy(nullptr);
}

TEST(FloatToBytes, RoundsAndClamps)
{
  struct Row {
    float value;
    unsigned char expected;
  };
  // Rounds to the nearest byte: 0.998 * 255 = 254.49 stays 254, while 0.999 * 255 = 254.745
  // becomes 255. NaN fails every range comparison and is still expected to give 0.
  const Row rows[] = {{-0.1f, 0},    {0.0f, 0},   {0.5f, 128}, {0.998f, 254},
                      {0.999f, 255}, {1.5f, 255}, {NAN, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.value);
    const float rectf[4] = {row.value, row.value, row.value, row.value};
    unsigned char rect[4] = {1, 1, 1, 1};
    QKE_float_rect_to_bytes(rectf, rect, 0, 1, 0, 1);
    EXPECT_EQ(rect[0], row.expected);
    EXPECT_EQ(rect[3], row.expected);
  }
}

TEST(FloatToBytes, SrgbEncodesColourButNotAlpha)
{
  /* Two rows of two pixels, converted as one run of four. */
  std::vector<float> rectf(4 * 4, 0.5f);
  std::vector<unsigned char> rect(4 * 4, 0);
  // The bounds only give the size, 5 - 3 by 12 - 10 pixels; both buffers start at the first pixel,
  // not at an offset of (3, 10).
  QKE_float_rect_to_bytes_srgb(rectf.data(), rect.data(), 3, 5, 10, 12);
  for (int p = 0; p < 4; p++) {
    SCOPED_TRACE(p);
    /* 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354 (IEC 61966-2-1). */
    EXPECT_EQ(rect[4 * p + 0], 188);
    // Alpha stays linear: 0.5 * 255 = 127.5 rounds to 128, where the encoded colour reaches 187.5
    // and becomes 188.
    EXPECT_EQ(rect[4 * p + 3], 128);
  }
}

TEST_F(CurveTest, ApplyToBufferShowsTheMappingInTheBytes)
{
  CurveMapping *cumap = QKE_curvemapping_new(3, 0.0f, 1.0f, 1.0f, 0.0f); /* inverting */
  ImBuf *ibuf = IMB_imbuf_create(2, 1, 32, IMBUF_FLOAT_PIXELS);
  const float pixels[8] = {0.25f, 0.5f, 1.0f, 0.4f, 0.0f, 0.75f, 0.1f, 1.0f};
  std::copy(pixels, pixels + 8, ibuf->float_pixels);

  QKE_curvemapping_apply_to_buffer(cumap, ibuf);
  ASSERT_NE(ibuf->byte_pixels, nullptr);
  // The call made this buffer, and the flag marks it as the image's own, to be freed with it.
  EXPECT_TRUE(ibuf->owned_flags & IMBUF_BYTE_PIXELS);
  const auto *bytes = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  // Colours are inverted, alpha is not: 0.25 gives 0.75 * 255 = 191, and alpha 0.4 gives 102. The
  // check allows a difference of one for the table lookup.
  const unsigned char expected[8] = {191, 128, 0, 102, 255, 64, 230, 255};
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(bytes[i], expected[i], 1);
    EXPECT_EQ(ibuf->float_pixels[i], pixels[i]) << "floats stay";
  }
  EXPECT_FALSE(cumap->flag & CUMA_PREMULLED) << "restored after use";
  IMB_imbuf_release(ibuf);

  QKE_curvemapping_apply_to_buffer(cumap, nullptr);
  ImBuf *bytes_only = IMB_imbuf_create(2, 1, 32, IMBUF_BYTE_PIXELS);
  QKE_curvemapping_apply_to_buffer(cumap, bytes_only);
  EXPECT_NE(bytes_only->float_pixels, nullptr) << "bytes are mapped through floats made of them";
  const auto *mapped = reinterpret_cast<const unsigned char *>(bytes_only->byte_pixels);
  // The new image is all zero: colour 0 inverts to 255, alpha 0 passes through.
  const unsigned char black_inverted[4] = {255, 255, 255, 0};
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mapped[i], black_inverted[i % 4]);
  }
  IMB_imbuf_release(bytes_only);
  QKE_curvemapping_destroy(cumap);
}

