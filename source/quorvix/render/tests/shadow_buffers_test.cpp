/*
 * Checks lamp shadow buffers from the choice of size through compression and lookup to the build
 * of several lamps. Most tests write depths into a flat image, have compress() turn it into a
 * sample buffer on the lamp's list, and ask test_at() how much light reaches a point, with 1 for
 * lit and 0 for dark. Deep buffer tests share that fixture but feed caster lists to the deep
 * compressor. The session used is the global render_active, so settings must be made after
 * clean_session() has zeroed it.
 */
#include "shadow_buffers.h"

#include "RE_render_types.h"
#include "convert.h"
#include "render_lamp.h"
#include "shadow_buffer.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"

#include "lamp_types.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace
{

// One below the largest int, so other depths compare as nearer. The fixture fills the image with
// it to mean that nothing was rendered there.
const int empty_depth = 2147483646;

// Clears the shared global session in place. Pointers it held are dropped without being freed, so
// a test has to clean up its own allocations.
RenderSession &clean_session()
{
  std::memset(static_cast<void *>(render_active), 0, sizeof(*render_active));
  return *render_active;
}

TEST(ShadowBufferSize, FromTheResolutionPercentage)
{
  struct Case {
    short bufsize, percent;
    int size;
  };
  // 2048 at 50% is 1024. 300 at 100% and 512 at 25% (128) are both raised to the minimum of 512.
  // 1000 is rounded down to 992, a multiple of 16.
  const Case cases[] = {{2048, 50, 1024}, {300, 100, 512}, {1000, 100, 992}, {512, 25, 512}};
  for (const Case &c : cases) {
    RenderSession &re = clean_session();
    for (int i = 0; i < 4; i++) {
      re.view_mat[i][i] = 1.0f;
    }
    re.settings.size = c.percent;
    RenderLamp lar;
    std::memset(&lar, 0, sizeof(lar));
    lar.bufsize = c.bufsize;
    float mat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    render_shadow_buffer_init(&re, &lar, mat);
    ASSERT_NE(lar.shadow_buffer, nullptr);
    EXPECT_EQ(lar.shadow_buffer->size, c.size) << c.bufsize << " at " << c.percent << "%";
    shadow_buffer_free(&lar);
    EXPECT_EQ(lar.shadow_buffer, nullptr);
  }
}

TEST(ShadowWeights, SumToOneForEveryFilter)
{
  RenderSession &re = clean_session();
  for (int filter = 0; filter < 3; filter++) {
    ShadowBuffer shb;
    std::memset(&shb, 0, sizeof(shb));
    shb.samp = 3;
    // The jitter table is fetched under the general lock, as in the other test that needs one.
    QVI_threads_lock_global(QVI_LOCK_GENERAL);
    shb.jitter = shadow_jitter_table_get(shb.samp);
    QVI_threads_unlock_global(QVI_LOCK_GENERAL);
    shadow_weight_table_make(&re, &shb, filter);
    float sum = 0.0f;
    // samp is the number of taps along one side, so samp 3 needs 3 * 3 = 9 weights. Their sum must
    // be 1, or a fully lit point would come out too dark or too bright.
    for (int i = 0; i < 9; i++) {
      sum += shb.weights[i];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << "filter " << filter;
    // The weights are allocated per buffer and freed here; the jitter table is only looked up and
    // is left alone.
    MEM_free_block(shb.weights);
  }
  /* Simplification limits the taps. */
  re.settings.mode = 0x1000000;
  re.settings.simplify_shadowsamples = 2;
  ShadowBuffer shb;
  std::memset(&shb, 0, sizeof(shb));
  shb.samp = 5;
  // The lower number wins: 5 taps asked for against a limit of 2.
  EXPECT_EQ(shadow_buffer_samples(&re, &shb), 2);
}

/* A lamp owning a shadow buffer of size x size with an identity projection: view x, y in -1..1
 * map to the buffer, z is the projected depth. */
struct ShadowBufferFixture : testing::Test {
  void SetUp() override
  {
    re = &clean_session();
    std::memset(&lar, 0, sizeof(lar));
    // The lamp owns this allocation and TearDown frees it through lar. shb is only a second
    // pointer to it, so a test that replaces lar.shadow_buffer must also update shb.
    lar.shadow_buffer = MEM_calloc_struct<ShadowBuffer>("initshadbuf");
    shb = lar.shadow_buffer;
    shb->size = size;
    shb->totbuf = 1;
    shb->samp = 1;
    shb->soft = 1.0f;
    for (int i = 0; i < 4; i++) {
      shb->persmat[i][i] = 1.0f;
      shb->winmat[i][i] = 1.0f;
    }
    image.assign(size_t(size * size), empty_depth);
  }
  void TearDown() override { shadow_buffer_free(&lar); }
  void set(int x, int y, int z) { image[size_t(y * size + x)] = z; }
  // Each call appends another sample buffer to shb->buffers and leaves earlier ones in place,
  // which is why tests that compress repeatedly look at the last entry or at next.
  void compress(int drop = 0) { shadow_buffer_compress(shb, image.data(), drop); }
  const ShadowSampleBuffer *first() const
  {
    return static_cast<const ShadowSampleBuffer *>(shb->buffers.first);
  }
  /* The view point at buffer pixel (x, y) (its lower-left corner) and depth d. */
  float test_at(float px, float py, float d, float inp = 1.0f)
  {
    // Undoes the lookup's mapping of -1..1 to 0..size: with size 32, px = 10.5 becomes 10.5 / 16 -
    // 1 = -0.34375. dx and dy then span exactly one buffer pixel.
    const float co[3] = {px / (0.5f * float(size)) - 1.0f, py / (0.5f * float(size)) - 1.0f, d};
    const float dx[3] = {2.0f / float(size), 0, 0};
    const float dy[3] = {0, 2.0f / float(size), 0};
    return shadow_buffer_test(re, shb, co, dx, dy, inp, 0.0f);
  }

  static constexpr int size = 32;
  RenderSession *re = nullptr;
  RenderLamp lar;
  ShadowBuffer *shb = nullptr;
  std::vector<int> image;
};

// A tile's kind is the number of low bytes above the lowest that have to be stored per pixel,
// decided by the highest byte in which its depths differ. Kind 0 stores one value for the whole
// tile.
TEST_F(ShadowBufferFixture, TileKindsKeepTheTopThreeBytes)
{
  struct Case {
    int base, varied; /* pixel 5 of tile 0 gets varied */
    int kind;
  };
  const Case cases[] = {
      {0x12345678, 0x12345601, 0}, /* only the lowest byte differs */
      {0x12345678, 0x12340078, 1},
      {0x12345678, 0x12005678, 2},
      {0x12345678, 0x02345678, 3},
      {-5000000, -5000256, 1},
  };
  for (const Case &c : cases) {
    std::fill(image.begin(), image.end(), c.base);
    set(5, 0, c.varied);
    compress();
    // The list grows by one buffer per case, so the newest is the last.
    const ShadowSampleBuffer *ssb = static_cast<const ShadowSampleBuffer *>(shb->buffers.last);
    EXPECT_EQ(ssb->tilekinds[0], c.kind) << std::hex << c.varied;
    EXPECT_EQ(ssb->tilekinds[1], 0);
    if (c.kind) {
      /* The lowest byte is the tile header's for every pixel. */
      EXPECT_EQ(shadow_tile_read(ssb, size, 5, 0) >> 8, c.varied >> 8);
      EXPECT_EQ(shadow_tile_read(ssb, size, 6, 0) >> 8, c.base >> 8);
    }
    else {
      EXPECT_EQ(shadow_tile_read(ssb, size, 6, 0) >> 8, c.base >> 8);
    }
  }
}

TEST_F(ShadowBufferFixture, TilesOutsideTheSpotCircleAreDroppedUnlessSquare)
{
  // The test changes the buffer's size but not the fixture's constant of 32, so set() and
  // test_at() would address the wrong pixels here. It works on image directly instead.
  shb->size = 512;
  image.assign(size_t(512 * 512), 1000000);
  image[0] = 2000000; /* a corner tile that would need data: bytes 2 and 1 differ */
  compress(1);
  compress(0);
  const ShadowSampleBuffer *dropped = first();
  const ShadowSampleBuffer *kept = dropped->next;
  EXPECT_EQ(dropped->tilekinds[0], 0);
  EXPECT_EQ(dropped->ztiles[0], 0);
  EXPECT_EQ(kept->tilekinds[0], 2);
  // The middle of the buffer lies inside the circle, so its depth is kept even with dropping on.
  EXPECT_EQ(shadow_tile_read(dropped, 512, 256, 256) >> 8, 1000000 >> 8);
}

TEST_F(ShadowBufferFixture, LookupEdges)
{
  // Depth 1.0 corresponds to 2^31, so the casters in column 0 sit at depth 0.5. The other columns
  // stay empty.
  const int z_half = int(0.5 * 2147483648.0);
  for (int y = 0; y < size; y++) {
    set(0, y, z_half);
  }
  compress();
  EXPECT_EQ(test_at(10.5f, 10.5f, 1.5f), 0.0f) << "beyond the far clip";
  EXPECT_EQ(test_at(0.5f, 0.5f, -1.5f), 1.0f) << "in front of the near clip";
  EXPECT_EQ(test_at(10.5f, 10.5f, 0.9f, 0.0f), 0.0f) << "facing away";
  EXPECT_EQ(test_at(10.5f, 10.5f, 0.9f), 1.0f);
  // The x position is clamped to the buffer, so the point at depth 0.9 is compared with the caster
  // at 0.5.
  EXPECT_EQ(test_at(-6.5f, 10.5f, 0.9f), 0.0f) << "left of the buffer reads column 0";
  EXPECT_EQ(test_at(0.5f, 10.5f, 0.25f), 1.0f) << "in front of the caster";
}

TEST_F(ShadowBufferFixture, BiasBandFadesQuadratically)
{
  const int zs = int(0.5 * 2147483648.0);
  std::fill(image.begin(), image.end(), zs);
  compress();
  shb->bias = 1 << 24;
  /* With n.l = 1 the band is half the bias wide. */
  const float mid = float(double(zs + (1 << 22)) / 2147483648.0);
  EXPECT_NEAR(test_at(5.5f, 5.5f, mid), 0.75f, 0.01f);
  // Depth 0.6 is about 2^27.7 behind the caster, far past the band, so the light is gone
  // completely.
  EXPECT_EQ(test_at(5.5f, 5.5f, 0.6f), 0.0f);
}

TEST_F(ShadowBufferFixture, FilterResolutionIsAtLeastOnePixel)
{
  /* Column 4 casts, column 5 is empty: a point on their border with a tiny soft still filters
   * over one whole pixel, so it reads some of both. */
  for (int y = 0; y < size; y++) {
    set(4, y, 0);
  }
  compress();
  shb->samp = 2;
  // Without the one pixel minimum, the four taps would fall almost on one spot and read a single
  // column, giving exactly 0 or 1.
  shb->soft = 1e-4f;
  QVI_threads_lock_global(QVI_LOCK_GENERAL);
  shb->jitter = shadow_jitter_table_get(2);
  QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  shadow_weight_table_make(re, shb, 0);
  const float v = test_at(5.0f, 10.5f, 0.5f);
  EXPECT_GT(v, 0.0f);
  EXPECT_LT(v, 1.0f);
}

TEST_F(ShadowBufferFixture, DeepPixelWithoutSamplesIsLit)
{
  // Counts are all 0 and sample pointers all null, so the lookup must test the count before it
  // reads a sample. Once on the list, the buffer is freed with the lamp in TearDown.
  ShadowSampleBuffer *ssb = MEM_calloc_struct<ShadowSampleBuffer>("shad sample buf");
  ssb->deep_counts = MEM_calloc_array<int>(size_t(size * size), "deeptotbuf");
  ssb->deep_samples = MEM_calloc_array<DeepShadowSample *>(size_t(size * size), "deepbuf");
  QVI_list_push_back(&shb->buffers, ssb);
  EXPECT_EQ(test_at(3.5f, 3.5f, 0.9f), 1.0f);
}

TEST_F(ShadowBufferFixture, HaloSegmentInsideOnePixelCountsNothing)
{
  compress();
  shb->shadhalostep = 1;
  lar.halo_z_factor = 1.0f;
  // Both ends fall in pixel 16 (16.16 and 16.32), so the walk has no pixel step to count and
  // returns 0. The second segment runs from pixel 8 to 24 and gets a real average.
  const float p1[3] = {0.01f, 0.01f, 0.1f}, p2[3] = {0.02f, 0.02f, 0.2f};
  EXPECT_EQ(shadow_buffer_halo(&lar, p1, p2), 0.0f);
  const float q1[3] = {-0.5f, 0.01f, 0.1f}, q2[3] = {0.5f, 0.01f, 0.2f};
  EXPECT_EQ(shadow_buffer_halo(&lar, q1, q2), 1.0f) << "nothing rendered: all light passes";
}

/* ---- Deep buffers ---- */

std::atomic<int> break_calls_off_main{0};
// Serves as the session's break callback. Returning 0 lets the build run to its end, and the
// counter is atomic because worker threads could call it at the same time.
int never_break(void *)
{
  if (!QVI_thread_is_main()) {
    break_calls_off_main++;
  }
  return 0;
}

struct DeepBufferTest : ShadowBufferFixture {
  void SetUp() override
  {
    ShadowBufferFixture::SetUp();
    lar.buftype = LA_SHADBUF_DEEP;
    lar.spot_cos = 0.5f;
    lar.samp = 1;
    shb->clipsta = 0.1f;
    shb->clipend = 10.0f;
    break_calls_off_main = 0;
  }
  /* The transparent pass's answer with casters all in pixel 0, compressed into the buffer. */
  void compress_casters(std::vector<DeepCaster> casters, int totbuf)
  {
    const int n = shb->size * shb->size;
    // first[p] to first[p + 1] is the range of casters of pixel p, which takes n + 1 entries. With
    // first[0] = 0 and the rest at the end, pixel 0 owns all casters and the others have empty
    // ranges.
    std::vector<int> first(size_t(n + 1), int(casters.size()));
    first[0] = 0;
    const DeepCasterList list = {casters.data(), first.data()};
    deep_buffer_compress(shb, &list, totbuf);
  }
  const DeepShadowSample *pixel0(int *count) const
  {
    *count = first()->deep_counts[0];
    return first()->deep_samples[0];
  }
};

TEST_F(DeepBufferTest, OpaqueCasterMovesHalfwayToTheFarEnd)
{
  const int z = 400000000;
  compress_casters({{z, 1u, 1.0f}}, 1);
  ASSERT_NE(first(), nullptr);
  int count;
  const DeepShadowSample *s = pixel0(&count);
  // The step lies midway between the caster and the largest int: 200000000 + 1073741823 =
  // 1273741823. One unit nearer is still lit and one farther is dark.
  const int edge = (z >> 1) + 1073741823;
  float band;
  EXPECT_EQ(deep_visibility_read(s, count, edge - 1, 0, &band), 1.0f);
  EXPECT_EQ(deep_visibility_read(s, count, edge + 1, 0, &band), 0.0f);
  EXPECT_EQ(first()->deep_counts[1], 0);
}

TEST_F(DeepBufferTest, FourSampleBuffersMergeIntoOne)
{
  /* Seen by two of the four sample buffers: half the light passes behind it. */
  compress_casters({{100000, 0x3u, 1.0f}}, 4);
  EXPECT_EQ(QVI_list_count(&shb->buffers), 1);
  int count;
  const DeepShadowSample *s = pixel0(&count);
  float band;
  EXPECT_EQ(deep_visibility_read(s, count, 2000000000, 0, &band), 0.5f);
}

TEST(DeepSamples, CompressionKeepsTheLineWithinEpsilon)
{
  /* A straight ramp compresses to its ends; a bend survives. */
  DeepShadowSample ramp[5] = {{0, 1.0f}, {100, 0.9f}, {200, 0.8f}, {300, 0.7f}, {400, 0.6f}};
  // Compression works in place and returns the new count. The middle samples lie on the line from
  // 1.0 to 0.6, so the last sample moves up to index 1.
  const int kept = deep_samples_compress(ramp, 5, 0.01f);
  ASSERT_EQ(kept, 2);
  EXPECT_EQ(ramp[1].z, 400);
  EXPECT_FLOAT_EQ(ramp[1].visibility, 0.6f);

  DeepShadowSample bend[4] = {{0, 1.0f}, {100, 1.0f}, {200, 0.0f}, {300, 0.0f}};
  const int kept_bend = deep_samples_compress(bend, 4, 0.01f);
  // No single line stays within 0.01 of the drop between 100 and 200, so at least one sample
  // between the ends is needed.
  EXPECT_GE(kept_bend, 3);
  float band;
  EXPECT_NEAR(deep_visibility_read(bend, kept_bend, 100, 0, &band), 1.0f, 0.02f);
  EXPECT_NEAR(deep_visibility_read(bend, kept_bend, 250, 0, &band), 0.0f, 0.02f);
}

TEST_F(DeepBufferTest, ThreadsOnlyForSeveralLamps)
{
  lar.buffers = 1;
  QVI_threads_api_init();
  QKE_globals.rendering = 1;
  re->settings.threads = 4;
  re->test_break = never_break;
  QVI_list_push_back(&re->lamps, &lar);
  shadow_buffers_make_all(re);
  EXPECT_EQ(break_calls_off_main.load(), 0) << "one lamp is built on the calling thread";
  EXPECT_EQ(re->test_break, never_break);

  RenderLamp second;
  std::memset(&second, 0, sizeof(second));
  second = lar;
  // The struct copy took over lar's list links and buffer pointer. Links are cleared here and a
  // buffer of its own is allocated next, or both lamps would share them.
  second.next = second.prev = nullptr;
  second.shadow_buffer = MEM_calloc_struct<ShadowBuffer>("initshadbuf");
  *second.shadow_buffer = *shb;
  // Copying the buffer struct also copied its list and weights, which still belong to the first
  // lamp. They must be emptied, or both lamps would free the same memory.
  second.shadow_buffer->buffers = {nullptr, nullptr};
  second.shadow_buffer->weights = nullptr;
  shadow_buffer_free(&lar);
  // The first lamp starts again from an empty buffer with the same settings, so the second run
  // builds both lamps from scratch.
  lar.shadow_buffer = MEM_calloc_struct<ShadowBuffer>("initshadbuf");
  *lar.shadow_buffer = *second.shadow_buffer;
  QVI_list_push_back(&re->lamps, &second);
  shadow_buffers_make_all(re);
  EXPECT_EQ(break_calls_off_main.load(), 0) << "threads poll the shared break flag";
  EXPECT_EQ(re->test_break, never_break) << "the callback is restored";
  shadow_buffer_free(&second);
  QKE_globals.rendering = 0;
  // The lamps are locals or fixture members, so the global list is emptied before they go away.
  // shb is then pointed at the replaced buffer, as the old one has been freed.
  re->lamps = {nullptr, nullptr};
  shb = lar.shadow_buffer;
}

}  // namespace
