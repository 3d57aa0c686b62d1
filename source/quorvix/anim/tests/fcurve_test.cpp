/* F-curves: key search, keyframe and sample evaluation, ranges, baking, copies. */

#include "anim_fixture.h"
#include "anim_intern.h"
#include "key_insert_sequences.h"

#include "QKE_colortools.h"
#include "QKE_geometry.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <random>

struct FCurveTest : AnimFixture {};

struct KeySearchCase {
  float time;
  int index;
  int replace;
};

TEST_F(FCurveTest, BinarySearchFindsInsertionIndexAndNearKeys)
{
  FCurve *fcu = make_fcurve("energy", 0, {{1, 0}, {5, 0}, {9, 0}});
  const KeySearchCase cases[] = {
      {5.005f, 1, 1}, {6.0f, 2, 0}, {20.0f, 3, 0}, {0.0f, 0, 0},
      {1.009f, 0, 1}, {8.995f, 2, 1}, {3.0f, 1, 0},
  };
  for (const KeySearchCase &c : cases) {
    int replace = -1;
    EXPECT_EQ(binarysearch_bezt_index(fcu->bezt, c.time, fcu->totvert, &replace), c.index)
        << "time " << c.time;
    EXPECT_EQ(replace, c.replace) << "time " << c.time;
  }
  QKE_fcurve_destroy(fcu);
}

TEST_F(FCurveTest, BinarySearchReportsAnEmptyArray)
{
  int replace = -1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(binarysearch_bezt_index(nullptr, 1.0f, 0, &replace), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: binarysearch_bezt_index() encountered invalid array \n");
  EXPECT_EQ(replace, 0);
}

TEST_F(FCurveTest, ExtrapolationAndInterpolation)
{
  struct Case {
    const char *what;
    std::vector<std::pair<float, float>> keys;
    short ipo;
    short extend;
    float time;
    float expected;
  };
  const Case cases[] = {
      {"one key, linear extrapolation", {{4, 3}}, 1, 1, -10.0f, 3.0f},
      {"one key, linear extrapolation after", {{4, 3}}, 1, 1, 50.0f, 3.0f},
      {"linear before the first key", {{0, 0}, {10, 5}}, 1, 1, -4.0f, -2.0f},
      {"linear after the last key", {{0, 0}, {10, 5}}, 1, 1, 14.0f, 7.0f},
      {"constant first key stays flat", {{0, 0}, {10, 5}}, 0, 1, -4.0f, 0.0f},
      {"constant extension", {{0, 0}, {10, 5}}, 1, 0, -4.0f, 0.0f},
      {"linear between keys", {{0, 0}, {10, 5}}, 1, 0, 4.0f, 2.0f},
      {"constant between keys", {{0, 2}, {10, 5}}, 0, 0, 9.0f, 2.0f},
      {"on an interior key", {{0, 0}, {5, 9}, {10, 0}}, 0, 0, 5.0f, 9.0f},
  };
  for (const Case &c : cases) {
    FCurve *fcu = make_fcurve("energy", 0, c.keys, c.ipo);
    fcu->extend = c.extend;
    EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, c.time), c.expected) << c.what;
    QKE_fcurve_destroy(fcu);
  }
}

TEST_F(FCurveTest, BezierFirstKeyExtrapolatesAlongItsLeftHandle)
{
  FCurve *fcu = make_fcurve("energy", 0, {{0, 0}, {10, 5}}, 2);
  fcu->extend = 1;
  fcu->bezt[0].vec[0][0] = -1.0f;
  fcu->bezt[0].vec[0][1] = -2.0f;
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, -3.0f), -6.0f);
  QKE_fcurve_destroy(fcu);
}

TEST_F(FCurveTest, BezierSegmentWithOverlongHandlesIsShortened)
{
  /* Handles reaching 20 frames past each key over a 10-frame segment are scaled down to fit;
   * the curve then stays monotonic and hits the midpoint half-way. */
  FCurve *fcu = make_fcurve("energy", 0, {{0, 0}, {10, 10}}, 2);
  fcu->bezt[0].vec[2][0] = 20.0f;
  fcu->bezt[0].vec[2][1] = 0.0f;
  fcu->bezt[1].vec[0][0] = -10.0f;
  fcu->bezt[1].vec[0][1] = 10.0f;
  EXPECT_NEAR(QKE_fcurve_value_at(fcu, 5.0f), 5.0f, 1e-4f);
  float previous = -1.0f;
  for (float t = 0.25f; t < 10.0f; t += 0.25f) {
    const float v = QKE_fcurve_value_at(fcu, t);
    EXPECT_GE(v, previous) << t;
    previous = v;
  }
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[2][0], 20.0f) << "the stored handle is not changed";
  QKE_fcurve_destroy(fcu);
}

/* The root of the x polynomial exactly as the cubic formula builds it (the same float roundings
 * in its coefficients), by bisection in long double: the reference both solves are held to. */
static long double bezier_time_reference(float x, const float q[4])
{
  const long double c0 = q[0] - x;
  const long double c1 = 3.0L * (q[1] - q[0]);
  const long double c2 = 3.0L * (double(q[0]) - 2.0 * double(q[1]) + double(q[2]));
  const long double c3 = (q[3] - q[0]) + 3.0L * (q[1] - q[2]);
  long double lo = 0.0L, hi = 1.0L;
  for (int i = 0; i < 100; i++) {
    const long double mid = 0.5L * (lo + hi);
    if (c0 + mid * (c1 + mid * (c2 + mid * c3)) < 0.0L) {
      lo = mid;
    }
    else {
      hi = mid;
    }
  }
  return 0.5L * (lo + hi);
}

/* Evaluation finds a Bezier segment's time parameter by Newton's method where the x polynomial
 * rises over the segment and by the cubic formula elsewhere. Over many corrected segments (handles
 * from zero to overlong, automatic-like, all but flat, pointing back) and times (ends, next to the
 * ends, frame grids, anywhere) the root must be the formula's first root. Where several roots lie
 * in range it is the formula's, to the bit. Elsewhere the two agree to the bit except where the
 * formula's own error (its cube roots through exp and log, its cancellation: up to about 1e-8
 * next to a nearly flat handle, noise of 1e-12 instead of 0 at a segment's start) crosses a float
 * rounding of the root: there the new root must be the correctly rounded one and nearer to the
 * reference than the formula's. */
TEST_F(FCurveTest, BezierTimeRootIsTheCubicFormulasFirstRoot)
{
  std::mt19937 rng(5102);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> start(-2000.0f, 20000.0f);
  const float widths[] = {0.001f, 0.25f, 1.0f, 10.0f, 37.5f, 480.0f};
  auto handle = [&](float w, int kind) {
    switch (kind) {
      case 0: return 0.0f;                          /* zero length */
      case 1: return w / 3.0f;                      /* automatic, even spacing */
      case 2: return unit(rng) * w;                 /* anything that fits */
      case 3: return (1.0f + 2.0f * unit(rng)) * w; /* overlong, corrected below */
      case 4: return 1e-6f * unit(rng) * w;         /* all but flat at its key */
      default: return -0.2f * unit(rng) * w;        /* pointing back (a free handle) */
    }
  };
  int multiple_roots = 0;
  for (int seg = 0; seg < 54000; seg++) {
    const float w = widths[size_t(seg) % std::size(widths)] * (0.5f + unit(rng));
    float v1[2] = {start(rng), unit(rng)};
    float v4[2] = {v1[0] + w, unit(rng)};
    if (v4[0] <= v1[0]) {
      continue;
    }
    const int kinds = seg % 36;
    float v2[2] = {v1[0] + handle(w, kinds % 6), unit(rng)};
    float v3[2] = {v4[0] - handle(w, kinds / 6), unit(rng)};
    QKE_bezier_correct_segment(v1, v2, v3, v4);
    const float q[4] = {v1[0], v2[0], v3[0], v4[0]};
    std::vector<float> times = {q[0], q[3], std::nextafter(q[0], q[3]),
                                std::nextafter(q[3], q[0]), std::floor(q[0]) + 0.5f};
    for (int i = 0; i < 12; i++) {
      times.push_back(q[0] + unit(rng) * w);
    }
    for (const float x : times) {
      if (x < q[0] || x > q[3]) {
        continue;
      }
      float roots[3];
      const int count = bezier_solve_time(x, q[0], q[1], q[2], q[3], roots);
      float root = -1.0f;
      const bool found = bezier_solve_time_first(x, q[0], q[1], q[2], q[3], &root);
      if (found && count == 0) {
        /* At the segment's start the formula's error can push its root below -1e-10 and lose
         * it; the root there is 0, whose value is the start key's, as the walk gives it then. */
        ASSERT_EQ(x, q[0]) << "segment " << seg;
        ASSERT_EQ(root, 0.0f) << "segment " << seg;
        continue;
      }
      ASSERT_EQ(found, count > 0) << "segment " << seg << " x " << x;
      if (count > 1) {
        /* Several roots in range: the formula's order decides, as it always has. */
        multiple_roots++;
        ASSERT_EQ(root, roots[0]) << "segment " << seg << " x " << x;
      }
      if (!found || root == roots[0]) {
        continue;
      }
      const long double exact = bezier_time_reference(x, q);
      const float formula = roots[0];
      SCOPED_TRACE(testing::Message() << "segment " << seg << " q " << q[0] << " " << q[1] << " "
                                      << q[2] << " " << q[3] << " x " << x << " root " << root
                                      << " formula " << formula);
      EXPECT_LE(std::fabs(root - exact), std::fabs(formula - exact));
      EXPECT_LE(std::fabs(root - exact), 0.5L * (std::nextafter(root, 2.0f) - root) + 1e-18L);
    }
  }
  EXPECT_GT(multiple_roots, 0) << "the table must reach segments with several roots in range";
}

TEST_F(FCurveTest, KeySearchEvaluationEqualsTheWalk)
{
  std::mt19937 rng(37);
  std::uniform_real_distribution<float> step(0.0f, 3.0f);
  std::uniform_real_distribution<float> value(-10.0f, 10.0f);
  std::uniform_int_distribution<int> ipo(0, 2);
  for (int round = 0; round < 200; round++) {
    std::vector<std::pair<float, float>> keys;
    float t = value(rng);
    const int n = 2 + round % 17;
    for (int i = 0; i < n; i++) {
      keys.push_back({t, value(rng)});
      t += (i % 5 == 3) ? 0.0f : step(rng); /* some keys share a time */
    }
    FCurve *fcu = make_fcurve("energy", 0, keys, 1);
    for (int i = 0; i < n; i++) {
      fcu->bezt[i].ipo = short(ipo(rng));
    }
    for (int s = 0; s < 50; s++) {
      const float at = keys.front().first - 1.0f +
                       (keys.back().first - keys.front().first + 2.0f) * float(s) / 49.0f;
      const float fast = QKE_fcurve_value_at(fcu, at);
      const float walk = fcurve_keys_value_at_walk(fcu, at);
      ASSERT_EQ(fast, walk) << "round " << round << " time " << at;
    }
    for (const auto &key : keys) {
      ASSERT_EQ(QKE_fcurve_value_at(fcu, key.first), fcurve_keys_value_at_walk(fcu, key.first));
    }
    QKE_fcurve_destroy(fcu);
  }
}

/* Each curve remembers the segment it was last evaluated in; whatever that hint holds (times
 * jumping back and forth, keys moved or removed since, curves sharing a hint), the value is the
 * walk's. */
TEST_F(FCurveTest, SegmentHintsNeverChangeTheValue)
{
  std::mt19937 rng(101);
  std::uniform_real_distribution<float> step(0.1f, 4.0f);
  std::uniform_real_distribution<float> value(-10.0f, 10.0f);
  std::vector<FCurve *> curves;
  for (int c = 0; c < 8; c++) {
    std::vector<std::pair<float, float>> keys;
    float t = value(rng);
    for (int i = 0; i < 3 + 4 * c; i++) {
      keys.push_back({t, value(rng)});
      t += step(rng);
    }
    FCurve *fcu = make_fcurve("energy", c, keys, short(c % 3));
    fcu->extend = short(c % 2);
    curves.push_back(fcu);
  }
  auto expect_walk = [&](FCurve *fcu, float at, const char *what) {
    ASSERT_EQ(QKE_fcurve_value_at(fcu, at), fcurve_keys_value_at_walk(fcu, at))
        << what << ", curve " << fcu->array_index << ", time " << at;
  };
  std::uniform_real_distribution<float> anywhere(-15.0f, 50.0f);
  for (int s = 0; s < 2000; s++) {
    FCurve *fcu = curves[size_t(s) % curves.size()];
    expect_walk(fcu, anywhere(rng), "random times");
  }
  for (FCurve *fcu : curves) {
    const float end = fcu->bezt[fcu->totvert - 1].vec[1][0];
    for (float at = end + 1.0f; at > fcu->bezt[0].vec[1][0] - 1.0f; at -= 0.3f) {
      expect_walk(fcu, at, "backwards");
    }
    /* Keys dropped and moved behind the curve's back. */
    expect_walk(fcu, end - 0.05f, "before the edit");
    fcu->totvert = (fcu->totvert + 1) / 2;
    expect_walk(fcu, end - 0.05f, "fewer keys");
    for (int i = 0; i < fcu->totvert; i++) {
      fcu->bezt[i].vec[1][0] += 100.0f;
    }
    expect_walk(fcu, end - 0.05f, "moved keys");
    expect_walk(fcu, fcu->bezt[fcu->totvert - 1].vec[1][0] - 0.05f, "moved keys");
  }
  for (FCurve *fcu : curves) {
    QKE_fcurve_destroy(fcu);
  }
}

TEST_F(FCurveTest, IntegerFlagTruncatesTowardZero)
{
  FCurve *fcu = make_fcurve("count", 0, {{0, -1.7f}});
  fcu->flag |= FCURVE_INT_VALUES;
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 0.0f), -1.0f);
  fcu->bezt[0].vec[1][1] = 1.7f;
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 0.0f), 1.0f);
  QKE_fcurve_destroy(fcu);
}

TEST_F(FCurveTest, SamplesInterpolateBetweenWholeFrames)
{
  FCurve *fcu = make_sampled_fcurve(0.0f, {0, 1, 4, 8, 16, 32, 64, 128, 256, 512, 1024});
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 2.25f), 0.75f * 4.0f + 0.25f * 8.0f);
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 2.0f), 4.0f);
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, -5.0f), 0.0f);
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 15.0f), 1024.0f);
  QKE_fcurve_destroy(fcu);
}

/* The sample index comes from the time: a time that is no number (a stepped modifier of infinite
 * step gives one) or samples a script moved further apart than one frame each must not read past
 * the array. */
TEST_F(FCurveTest, SampleReadStaysInsideTheSamples)
{
  FCurve *fcu = make_sampled_fcurve(0.0f, {1, 2, 3});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, nan), 1.0f) << "no number reads the first sample";

  fcu->fpt[2].vec[0] = 1e9f; /* moved through the sample's point */
  const float times[] = {1.5f, 2.0f, 1e6f, 1e9f - 1000.0f};
  const float expected[] = {2.5f, 3.0f, 3.0f, 3.0f};
  for (size_t i = 0; i < std::size(times); i++) {
    EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, times[i]), expected[i]) << "time " << times[i];
  }

  FModifier *step = QKE_fmodifier_append(&fcu->modifiers, FMODIFIER_TYPE_STEPPED);
  ASSERT_NE(step, nullptr);
  static_cast<FMod_Stepped *>(step->data)->step_size = std::numeric_limits<float>::infinity();
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 1.5f), 1.0f);
  QKE_fcurve_destroy(fcu);
}

TEST_F(FCurveTest, RangesAndBounds)
{
  FCurve *one = make_fcurve("energy", 0, {{4, 2}});
  float start, end;
  QKE_fcurve_key_range(one, &start, &end);
  EXPECT_FLOAT_EQ(start, 4.0f);
  EXPECT_FLOAT_EQ(end, 5.0f);
  float xmin, xmax, ymin, ymax;
  QKE_fcurve_bounds(one, &xmin, &xmax, &ymin, &ymax);
  EXPECT_FLOAT_EQ(xmin, 4.0f);
  EXPECT_FLOAT_EQ(xmax, 5.0f);
  EXPECT_FLOAT_EQ(ymin, 2.0f);
  EXPECT_FLOAT_EQ(ymax, 3.0f);

  FCurve *empty = make_fcurve("energy", 0, {});
  QKE_fcurve_key_range(empty, &start, &end);
  EXPECT_FLOAT_EQ(start, 0.0f);
  EXPECT_FLOAT_EQ(end, 1.0f);
  QKE_fcurve_bounds(empty, &xmin, nullptr, nullptr, &ymax);
  EXPECT_FLOAT_EQ(xmin, 0.0f);
  EXPECT_FLOAT_EQ(ymax, 1.0f);
  QKE_fcurve_destroy(one);
  QKE_fcurve_destroy(empty);
}

TEST_F(FCurveTest, CurveWithoutPointsKeepsItsValueUnlessGenerated)
{
  FCurve *fcu = make_fcurve("energy", 0, {});
  fcu->curval = 7.0f;
  QKE_fcurve_calculate(fcu, 3.0f);
  EXPECT_FLOAT_EQ(fcu->curval, 7.0f);
  ASSERT_NE(QKE_fmodifier_append(&fcu->modifiers, FMODIFIER_TYPE_GENERATOR), nullptr);
  QKE_fcurve_calculate(fcu, 3.0f);
  EXPECT_FLOAT_EQ(fcu->curval, 3.0f) << "the default generator is y = x";
  QKE_fcurve_destroy(fcu);
}

TEST_F(FCurveTest, SortSwapsKeysAndCrossedHandles)
{
  FCurve *fcu = make_fcurve("energy", 0, {{5, 1}, {1, 2}});
  EXPECT_EQ(QKE_fcurve_keys_unsorted(fcu), 1);
  BezTriple &crossed = fcu->bezt[0];
  crossed.vec[0][0] = 6.0f; /* left handle after the key, right handle before it */
  crossed.vec[2][0] = 4.0f;
  QKE_fcurve_sort_keys(fcu);
  EXPECT_EQ(QKE_fcurve_keys_unsorted(fcu), 0);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[1][0], 1.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 5.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[0][0], 4.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[1].vec[2][0], 6.0f);
  QKE_fcurve_destroy(fcu);
}

TEST_F(FCurveTest, BakeReplacesKeysBySamplesAndRefusesBadRanges)
{
  FCurve *fcu = make_fcurve("energy", 0, {{0, 0}, {10, 10}});
  testing::internal::CaptureStdout();
  QKE_fcurve_bake_samples(fcu, nullptr, 5, 5, fcurve_sample_value_cb);
  QKE_fcurve_bake_samples(nullptr, nullptr, 0, 5, fcurve_sample_value_cb);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: Frame range for Sampled F-Curve creation is inappropriate \n"
            "Error: No F-Curve with F-Curve Modifiers to Bake\n");
  ASSERT_NE(fcu->bezt, nullptr);
  QKE_fcurve_bake_samples(fcu, nullptr, 2, 6, fcurve_sample_value_cb);
  EXPECT_EQ(fcu->bezt, nullptr);
  ASSERT_EQ(fcu->totvert, 5);
  EXPECT_FLOAT_EQ(fcu->fpt[0].vec[0], 2.0f);
  EXPECT_FLOAT_EQ(fcu->fpt[4].vec[1], 6.0f);
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(fcu, 3.5f), 3.5f);
  QKE_fcurve_destroy(fcu);
}

TEST_F(FCurveTest, DuplicateOwnsEverything)
{
  FCurve *fcu = make_fcurve("location", 2, {{0, 1}, {3, 4}});
  fcu->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
  DriverVar *dvar = QKE_driver_append_variable(fcu->driver);
  dvar->targets[0].rna_path = QVI_str_dup("energy");
  QKE_fmodifier_append(&fcu->modifiers, FMODIFIER_TYPE_GENERATOR);
  FCurve *copy = QKE_fcurve_duplicate(fcu);
  EXPECT_NE(copy->bezt, fcu->bezt);
  EXPECT_NE(copy->rna_path, fcu->rna_path);
  EXPECT_STREQ(copy->rna_path, "location");
  EXPECT_NE(copy->driver, fcu->driver);
  const DriverVar *cvar = static_cast<const DriverVar *>(copy->driver->variables.first);
  EXPECT_NE(cvar->targets[0].rna_path, dvar->targets[0].rna_path);
  const FModifier *cmod = static_cast<const FModifier *>(copy->modifiers.first);
  const FModifier *omod = static_cast<const FModifier *>(fcu->modifiers.first);
  EXPECT_NE(static_cast<FMod_Generator *>(cmod->data)->coefficients,
            static_cast<FMod_Generator *>(omod->data)->coefficients);
  QKE_fcurve_destroy(fcu);
  /* The driver (no target) fails, so its 0 is the time the generator y = x reads. */
  testing::internal::CaptureStdout();
  EXPECT_FLOAT_EQ(QKE_fcurve_value_at(copy, 1.5f), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: driver has an invalid target to use \n");
  EXPECT_TRUE(copy->driver->flag & DRIVER_FLAG_INVALID);
  QKE_fcurve_destroy(copy);
}

TEST_F(FCurveTest, LookupByPathAndIndex)
{
  ListBase list = {nullptr, nullptr};
  QVI_list_push_back(&list, make_fcurve("location", 0, {}));
  QVI_list_push_back(&list, make_fcurve("location", 1, {}));
  QVI_list_push_back(&list, make_fcurve("energy", 0, {}));
  EXPECT_EQ(QKE_fcurve_lookup(&list, "location", 1), QVI_list_link_at(&list, 1));
  EXPECT_EQ(QKE_fcurve_lookup(&list, "location", -1), nullptr);
  EXPECT_EQ(QKE_fcurve_lookup(&list, nullptr, 0), nullptr);
  EXPECT_EQ(QKE_fcurve_next_with_path(static_cast<FCurve *>(list.first), "energy"), list.last);
  QKE_fcurve_list_destroy(&list);
  EXPECT_EQ(list.first, nullptr);
}

TEST_F(FCurveTest, HandleUpkeep)
{
  FCurve *fcu = make_fcurve("energy", 0, {{0, 0}, {10, 5}, {20, 0}});
  for (int i = 0; i < 3; i++) {
    fcu->bezt[i].h1 = fcu->bezt[i].h2 = 1; /* automatic */
  }
  fcu->bezt[0].vec[0][1] = -3.0f;
  fcu->bezt[0].vec[2][0] = -2.0f; /* a right handle before its key ends up after it */
  QKE_fcurve_recalc_handles(fcu);
  EXPECT_GT(fcu->bezt[0].vec[2][0], 0.0f);
  EXPECT_FLOAT_EQ(fcu->bezt[0].vec[0][1], 0.0f) << "flat ends with constant extrapolation";

  /* A partly selected key: automatic handles become aligned, a vector left handle free. */
  BezTriple &mid = fcu->bezt[1];
  mid.f1 = 0;
  mid.f2 = 1;
  mid.f3 = 0;
  mid.h1 = 2;
  QKE_fcurve_update_handle_types(fcu);
  EXPECT_EQ(mid.h1, 0);
  EXPECT_EQ(mid.h2, 3);
  EXPECT_EQ(fcu->bezt[0].h1, 1) << "unselected keys keep their types";
  QKE_fcurve_destroy(fcu);
}

/* Automatic handles come from the curve kernel's handle computation: on a curve with clamped
 * automatic handles (as keying makes them) a peak key gets level handles reaching towards both
 * neighbours, so the curve rises to it without overshooting. */
TEST_F(FCurveTest, AutomaticHandlesAreLevelAtAPeak)
{
  FCurve *fcu = make_fcurve("location", 0, {{1, 0}, {10, 10}, {20, 0}});
  fcu->flag |= FCURVE_AUTO_HANDLES;
  for (int i = 0; i < 3; i++) {
    fcu->bezt[i].h1 = fcu->bezt[i].h2 = 1; /* automatic */
  }
  QKE_fcurve_recalc_handles(fcu);
  const BezTriple &mid = fcu->bezt[1];
  EXPECT_FLOAT_EQ(mid.vec[0][1], 10.0f);
  EXPECT_FLOAT_EQ(mid.vec[2][1], 10.0f);
  EXPECT_LT(mid.vec[0][0], 10.0f);
  EXPECT_GT(mid.vec[2][0], 10.0f);
  EXPECT_NEAR(QKE_fcurve_value_at(fcu, 10.0f), 10.0f, 1e-4f);
  for (float frame : {2.0f, 5.0f, 9.0f, 12.0f, 19.0f}) {
    SCOPED_TRACE(frame);
    const float v = QKE_fcurve_value_at(fcu, frame);
    EXPECT_GT(v, 0.0f);
    EXPECT_LE(v, 10.0f);
  }
  QKE_fcurve_destroy(fcu);
}

/* The kernel's curve mappings sample their tables through the Bezier helpers these start-ups
 * install: without them every mapping evaluated to its input in the program. */
TEST_F(FCurveTest, StartUpLetsCurveMappingsBuildTheirTables)
{
  const QKE_CurveHooks saved = QKE_curve_hooks;
  QKE_geometry_init();
  ASSERT_NE(QKE_curve_hooks.bezier_forward_differences, nullptr);
  ASSERT_NE(QKE_curve_hooks.bezier_correct_segment, nullptr);

  CurveMapping *cumap = QKE_curvemapping_new(1, 0.0f, 0.0f, 1.0f, 1.0f);
  QKE_curvemap_insert(&cumap->cm[0], 0.5f, 0.8f);
  QKE_curvemapping_changed(cumap, 0);
  EXPECT_NEAR(QKE_curvemapping_evaluate(cumap, 0, 0.5f), 0.8f, 0.02f);
  EXPECT_NEAR(QKE_curvemapping_evaluate(cumap, 0, 0.0f), 0.0f, 1e-4f);
  QKE_curvemapping_destroy(cumap);
  QKE_curve_hooks = saved;
}

/* Keys inserted one at a time recalculate only the handles beside the new key once the rest are
 * known settled; the curve must come out bit for bit as when every insertion recalculated every
 * key's handles (twice, around taking the interpolation). */
TEST_F(FCurveTest, InsertedKeysGiveTheHandlesOfAFullRecalculation)
{
  using namespace key_insert_sequences;
  const Row rows[] = {
      {"auto, in frame order", HD_AUTO, 0, 0, run(40, up, ADD)},
      {"auto, backwards", HD_AUTO, 0, 0, run(40, down, ADD)},
      {"auto, scattered with repeats", HD_AUTO, 0, 0, run(60, scattered, ADD)},
      {"clamped auto, scattered", HD_AUTO, FCURVE_AUTO_HANDLES, 0, run(60, scattered, ADD)},
      {"auto, linear extrapolation", HD_AUTO, 0, FCURVE_EXTRAPOLATE_LINEAR, run(30, down, ADD)},
      {"vector", HD_VECT, FCURVE_AUTO_HANDLES, 0, run(60, scattered, ADD)},
      {"aligned", HD_ALIGN, FCURVE_AUTO_HANDLES, 0, run(60, scattered, ADD)},
      {"free", HD_FREE, 0, 0, run(30, scattered, ADD)},
      {"fast ones, then one recalculating",
       HD_AUTO, FCURVE_AUTO_HANDLES, 0, then(run(30, scattered, ADD_FAST), {{ADD, 12.5f, 3.0f}})},
      {"recalculating, fast ones, recalculating", HD_AUTO, 0, 0,
       then(then(run(20, up, ADD), run(5, down, ADD_FAST)), run(3, scattered, ADD))},
      {"replace-only at missing and present frames", HD_AUTO, 0, 0,
       then(run(20, up, ADD), {{REPLACE_ONLY, 3.5f, 1.0f}, {REPLACE_ONLY, 7.0f, 9.0f},
                               {ADD, 30.0f, 1.0f}})},
      {"a key moved by a script between insertions", HD_AUTO, 0, 0,
       then(then(run(20, up, ADD), {{MOVE_FIRST_KEY, 0.0f, 8.0f}}), run(3, down, ADD))},
  };
  const short saved_handles = QKE_userdef.keyhandles_new;
  bAction *act = QKE_action_create("Action");
  ASSERT_NE(act, nullptr);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QKE_userdef.keyhandles_new = row.handles;
    FCurve *fcu = make_fcurve("location", 0, {});
    FCurve *every = make_fcurve("location", 0, {});
    QVI_list_push_back(&act->curves, every); /* the one found first must not be the one moved */
    QVI_list_push_back(&act->curves, fcu);
    for (FCurve *c : {fcu, every}) {
      c->flag |= row.flag;
      c->extend = row.extend;
    }
    for (const Op &op : row.ops) {
      if (op.step == MOVE_FIRST_KEY) {
        for (FCurve *c : {fcu, every}) {
          c->bezt[0].vec[1][1] = op.value;
        }
        /* as the key's property update does, through the action holding the curve */
        QKE_fcurve_handles_unsettle_key(&act->id, &fcu->bezt[0]);
        continue;
      }
      const int options = op.step == ADD_FAST       ? FCURVE_INSERT_FAST :
                          op.step == REPLACE_ONLY ? FCURVE_INSERT_REPLACE :
                                                    0;
      const int index = QKE_fcurve_point_insert(fcu, op.frame, op.value, options);
      const int every_index = QKE_fcurve_point_insert(every, op.frame, op.value,
                                                      options | FCURVE_INSERT_FAST);
      ASSERT_EQ(index, every_index);
      if (op.step != ADD_FAST && index >= 0) {
        QKE_fcurve_recalc_handles(every);
        QKE_fcurve_recalc_handles(every);
      }
    }
    ASSERT_EQ(fcu->totvert, every->totvert);
    for (int i = 0; i < fcu->totvert; i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(std::memcmp(&fcu->bezt[i], &every->bezt[i], sizeof(BezTriple)), 0)
          << "key " << fcu->bezt[i].vec[1][0] << " handles " << fcu->bezt[i].vec[0][0] << ","
          << fcu->bezt[i].vec[0][1] << " / " << every->bezt[i].vec[0][0] << ","
          << every->bezt[i].vec[0][1];
    }
    QVI_list_unlink(&act->curves, fcu);
    QVI_list_unlink(&act->curves, every);
    QKE_fcurve_destroy(fcu);
    QKE_fcurve_destroy(every);
  }
  QKE_userdef.keyhandles_new = saved_handles;
}

/* Settled handles belong to the curve, not to its address: a curve freed without the kernel (as
 * the file reader's release frees them) and another made in the same blocks, with the same key
 * count and end keys but a middle key whose handles no recalculation left, is recalculated
 * whole by its first insertion. */
TEST_F(FCurveTest, CurveMadeWhereASettledOneWasIsNotTakenAsSettled)
{
  const short saved_handles = QKE_userdef.keyhandles_new;
  QKE_userdef.keyhandles_new = HD_AUTO;
  FCurve *fcu = make_fcurve("location", 0, {});
  for (float frame : {0.0f, 10.0f, 20.0f, 30.0f, 40.0f}) {
    QKE_fcurve_point_insert(fcu, frame, 0.0f, 0);
  }
  BezTriple *keys = fcu->bezt;
  const int count = fcu->totvert;
  MEM_free_block(fcu->rna_path);
  *fcu = FCurve{}; /* as a zeroed block at the same address */
  fcu->bezt = keys;
  fcu->totvert = count;
  keys[2].vec[1][1] = 5.0f; /* its handles stay flat at 0 */

  QKE_fcurve_point_insert(fcu, 50.0f, 0.0f, 0);
  FCurve every = *fcu;
  every.bezt = static_cast<BezTriple *>(MEM_duplicate_block(fcu->bezt));
  QKE_fcurve_recalc_handles(&every);
  for (int i = 0; i < fcu->totvert; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(&fcu->bezt[i], &every.bezt[i], sizeof(BezTriple)), 0);
  }
  MEM_free_block(every.bezt);
  QKE_fcurve_destroy(fcu);
  QKE_userdef.keyhandles_new = saved_handles;
}
