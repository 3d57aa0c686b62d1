/* Strand evaluation, the strand pass of a part, the per-pixel strand samples and strand shading
 * from cached vertex results, on hand-made strand buffers. */
#include "convert_fixture.h"

#include "RE_pipeline.h"
#include "shading_point.h"
#include "strand.h"
#include "zbuf.h"
#include "zbuf_transp.h"

#include "QKE_cdderivedmesh.h"
#include "QKE_DerivedMesh.h"
#include "QVI_ghash.h"
#include "QVI_memarena.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Tests call add_strand() for their strands, then finish() once, then zbuffer(), and read the
// samples back from apixbuf. The order matters because finish() computes the bound, the boxes and
// the strand total from the strands present at that moment; a strand added later is not covered
// until those are refreshed.
struct StrandTest : ConvertFixture {
  static constexpr int size = 16;
  static constexpr int max_verts = 64;
  Object *ob = nullptr;
  Material *ma = nullptr;
  ObjectRen *obr = nullptr;
  StrandBuffer *sb = nullptr;
  int used_verts = 0;
  RenderPart part;
  std::vector<APixStrStrand> apixbuf = std::vector<APixStrStrand>(size * size);
  ListBase pools = {nullptr, nullptr};

  void SetUp() override
  {
    ConvertFixture::SetUp();
    ob = add_object(OB_MESH, "Hair");
    ma = QKE_material_add("Hair");
    ma->strand_sta = ma->strand_end = 1.0f;
    ma->strand_ease = 0.0f;
    obr = rdb_new_object(re, ob, nullptr, 0, 1, 1);
    sb = rdb_new_strand_buffer(obr, max_verts);
    sb->ma = ma;
    sb->lay = 1;
    sb->subdiv_depth = 2;
    sb->adapt_cos = std::cos(0.1f);
    sb->window_width = sb->window_height = size;
    /* A 90 degree camera: x and y of -1..1 at depth 1 fill the window. */
    float winmat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.002f, -1}, {0, 0, -0.2002f, 0}};
    // The camera is stored twice because the evaluation tests measure with the buffer's matrix
    // while zbuffer() passes re->win_mat, so the copies must agree. Entry [2][3] of -1 makes w =
    // -z: strands at z = -5 have w = 5.
    std::memcpy(sb->window_matrix, winmat, sizeof(winmat));
    std::memcpy(re->win_mat, winmat, sizeof(winmat));
    re->win_width = re->win_height = size;
    std::memset(static_cast<void *>(&part), 0, sizeof(part));
    part.width = part.height = size;
    part.disp_rect = rcti{0, size, 0, size};
  }

  void TearDown() override
  {
    apixstr_pools_free(&pools);
    ConvertFixture::TearDown();
  }

  // Takes the next run of vertices from the shared buffer and places param evenly from -1 at the
  // first point to 1 at the last: four points get -1, -1/3, 1/3 and 1. A single point gets 0,
  // which avoids dividing by size - 1 = 0.
  RenderStrand *add_strand(const std::vector<std::array<float, 3>> &pts)
  {
    RenderStrand *strand = findOrAddStrand(obr, obr->totstrand++);
    strand->buffer = sb;
    strand->verts = sb->verts + used_verts;
    strand->totvert = int(pts.size());
    for (size_t k = 0; k < pts.size(); k++) {
      StrandVert &v = sb->verts[used_verts++];
      QVI_v3_copy(v.co, pts[k].data());
      v.param = pts.size() > 1 ? -1.0f + 2.0f * float(k) / float(pts.size() - 1) : 0.0f;
    }
    return strand;
  }

  /* One bound over every strand, the boxes and one plain instance. */
  void finish()
  {
    if (!sb->bounds) {
      sb->totbounds = 1;
      sb->bounds = MEM_calloc_array<StrandBound>(1, "StrandBound");
    }
    sb->bounds[0].start = 0;
    sb->bounds[0].end = obr->totstrand;
    strand_bound_box(sb, &sb->bounds[0], sb->bounds[0].bbox);
    std::memcpy(obr->bbox, sb->bounds[0].bbox, sizeof(obr->bbox));
    rdb_new_instance(re, obr, ob, nullptr, 0, 1, nullptr, 1);
    rdb_pack_instances(re);
    re->totstrand = obr->totstrand;
  }

  // Returns the number of segments collected, not the samples drawn: a strand of two points in
  // view gives 1, one of three points gives 2. The defaults ask for one sample without jitter and
  // no shading cache.
  int zbuffer(int samples = 1, const float (*jitter)[2] = nullptr,
              StrandShadeCache *cache = nullptr)
  {
    return strand_zbuffer(re, &part, apixbuf.data(), &pools, 1, 0, re->win_mat, size, size,
                          samples, jitter, 1.0f, 0, cache);
  }

  // Follows the chain of blocks behind the pixel's head. A slot is taken when p is not 0; stored
  // values are the strand index plus 1, so strand 0 is told apart from an empty slot.
  int entries(int x, int y) const
  {
    int n = 0;
    for (const APixStrStrand *ap = &apixbuf[size_t(y * size + x)]; ap; ap = ap->next) {
      for (int k = 0; k < 4; k++) {
        n += ap->p[k] != 0;
      }
    }
    return n;
  }

  int row_entries(int y) const
  {
    int n = 0;
    for (int x = 0; x < size; x++) {
      n += entries(x, y);
    }
    return n;
  }

  int all_entries() const
  {
    int n = 0;
    for (int y = 0; y < size; y++) {
      for (int x = 0; x < size; x++) {
        n += entries(x, y);
      }
    }
    return n;
  }
};

TEST_F(StrandTest, WidthEasesFromStartToEnd)
{
  ma->strand_sta = 4.0f;
  ma->strand_end = 0.0f;
  struct Case {
    float ease, co, width;
  };
  // co runs from -1 to 1, so -0.5 lies a quarter of the way along. Ease 0.5 expects that quarter
  // squared, 0.0625, and a width of 4 * 0.9375 = 3.75; ease -0.5 expects its square root, 0.5, and
  // a width of 2. Ease 0 is linear.
  for (const Case &c : {Case{0.0f, -1.0f, 4.0f}, Case{0.0f, 0.0f, 2.0f}, Case{0.0f, 1.0f, 0.0f},
                        Case{0.5f, -0.5f, 4.0f * (1.0f - 0.0625f)},
                        Case{-0.5f, -0.5f, 4.0f * 0.5f}}) {
    ma->strand_ease = c.ease;
    EXPECT_NEAR(strand_width(ma, c.co), c.width, 1e-5f) << c.ease << " " << c.co;
  }
}

TEST_F(StrandTest, TwoVertexStrandHasOneSegmentWhoseNeighboursRepeatItsEnds)
{
  RenderStrand *strand = add_strand({{0, -1, -5}, {0, 1, -5}});
  finish();
  StrandRenderSegment sseg;
  // vert[1] and vert[2] are the ends of the segment, vert[0] and vert[3] the vertices before and
  // after it. This strand has neither neighbour, so the ends stand in and there are still four
  // points to evaluate.
  strand_segment_set(&sseg, re->instances, strand, 0);
  EXPECT_EQ(sseg.vert[0], sseg.vert[1]);
  EXPECT_EQ(sseg.vert[3], sseg.vert[2]);
  EXPECT_EQ(sseg.vert[2], strand->verts + 1);
  EXPECT_EQ(zbuffer(), 1);
  EXPECT_GT(all_entries(), 0);
}

TEST_F(StrandTest, EvaluatedEndsTakeTheVertexPositionsAndHalfDifferencesInside)
{
  RenderStrand *strand = add_strand({{0, -2, -5}, {0, -1, -5}, {0, 0, -5}, {0, 1, -5}});
  finish();
  struct Case {
    int segment;
    float t, co_y, dstrand;
  };
  // The strand coordinate grows by 2/3 per segment. At an inner vertex half the difference across
  // two segments is (1/3 + 1) / 2 = 2/3; at the strand's first and last vertex the whole
  // difference over the one segment there is also 2/3. Halving it at the ends, where the neighbour
  // is repeated, would give 1/3 and fail.
  const float step = 2.0f / 3.0f;
  for (const Case &c : {Case{0, 0.0f, -2.0f, step}, Case{1, 0.0f, -1.0f, step},
                        Case{1, 1.0f, 0.0f, step}, Case{2, 1.0f, 1.0f, step}}) {
    StrandRenderSegment sseg;
    strand_segment_set(&sseg, re->instances, strand, c.segment);
    StrandEvalPoint p = {};
    p.t = c.t;
    strand_point_evaluate(&sseg, &p);
    EXPECT_FLOAT_EQ(p.co[1], c.co_y) << c.segment << " " << c.t;
    EXPECT_NEAR(p.dstrand_co_dt, c.dstrand, 1e-6f) << c.segment << " " << c.t;
    EXPECT_NEAR(p.tangent[1], 1.0f, 1e-5f);
    EXPECT_NEAR(p.normal[2], 1.0f, 0.1f);
    /* The ribbon is the width wide in the window measure (W x normalised units). */
    float d[3];
    QVI_v3_sub(d, p.co2, p.co1);
    const float w = sb->window_matrix[2][3] * p.co[2] + sb->window_matrix[3][3];
    // Normalised x spans two units over 16 pixels, so the strand width of 1 pixel is 0.125 units
    // and measures 16 * 0.125 = 2. In world units at w = 5 that is 0.625.
    EXPECT_NEAR(std::fabs(float(size) * d[0] / w), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(p.alpha, 1.0f);
  }
}

TEST_F(StrandTest, WorldUnitStrandBelowMinimumWidthIsWidenedWithLessAlpha)
{
  sb->flag = R_STRAND_WORLD_UNITS;
  sb->min_width = 2.0f;
  ma->strand_sta = ma->strand_end = 0.01f;
  RenderStrand *strand = add_strand({{0, -1, -5}, {0, 1, -5}});
  finish();
  StrandRenderSegment sseg;
  strand_segment_set(&sseg, re->instances, strand, 0);
  StrandEvalPoint p = {};
  strand_point_evaluate(&sseg, &p);
  /* The world width that measures 2 x min_width in the window measure: at depth 5 a world
   * unit measures 16 / 5. */
  const float min_world = 2.0f * 2.0f * 5.0f / 16.0f;
  // min_world comes to 1.25, far above the material's 0.01. Alpha falls by the same ratio, 0.01 /
  // 1.25 = 0.008, so width times alpha still equals the material's width.
  EXPECT_NEAR(p.width, min_world, 1e-4f);
  EXPECT_NEAR(p.alpha, 0.01f / min_world, 1e-4f);
  EXPECT_NEAR(QVI_v3_dist(p.co1, p.co2), min_world, 1e-4f);
}

TEST_F(StrandTest, SegmentsWhollyBeyondOneSideOfThePartAreNotCollected)
{
  add_strand({{20, -1, -5}, {20, 1, -5}, {21, 2, -5}});
  finish();
  EXPECT_EQ(zbuffer(), 0);
  // Both ends are outside, but on opposite sides, so the segment may cross the part and has to be
  // kept. The count of 1 is this segment alone; the first strand still adds none.
  add_strand({{-20, 0.1f, -5}, {20, 0.1f, -5}});
  // The bound is refreshed by hand because a second finish() would add another instance of the
  // same object.
  sb->bounds[0].end = obr->totstrand;
  strand_bound_box(sb, &sb->bounds[0], sb->bounds[0].bbox);
  std::memcpy(obr->bbox, sb->bounds[0].bbox, sizeof(obr->bbox));
  re->totstrand = obr->totstrand;
  EXPECT_EQ(zbuffer(), 1);
  EXPECT_GT(all_entries(), 0);
}

TEST_F(StrandTest, BreakWhileCollectingSkipsDrawingAndReturnsTheCount)
{
  add_strand({{0, -1, -5}, {0, 0, -5}, {0, 1, -5}});
  finish();
  static int calls;
  calls = 0;
  // The first poll lets the work start and each later one asks to stop. Both segments are still
  // counted in the result, while the pixels stay empty.
  re->test_break = [](void *) { return calls++ > 0 ? 1 : 0; };
  EXPECT_EQ(zbuffer(), 2);
  EXPECT_EQ(all_entries(), 0);
  re->test_break = nullptr;
}

TEST_F(StrandTest, NearerSolidSurfaceHidesStrandSamples)
{
  add_strand({{0, -1, -5}, {0, 1, -5}});
  finish();
  // The largest int is the farthest depth, so the rows start open; row 8 then gets 1000, nearer
  // than the strand. The strand covers window y 8 - 1.6 to 8 + 1.6, which takes in both rows
  // compared below.
  std::vector<int> rectz(size * size, 0x7FFFFFFF);
  part.rectz = rectz.data();
  for (int x = 0; x < size; x++) {
    rectz[size_t(size / 2 * size + x)] = 1000;
  }
  EXPECT_EQ(zbuffer(), 1);
  EXPECT_EQ(row_entries(size / 2), 0);
  EXPECT_GT(row_entries(size / 2 + 1), 0);
}

/* Samples of one pixel filled directly, as the scan conversion hands them over. */
struct StrandPixelTest : StrandTest {
  ZSpan zspan;
  StrandRasterPart spart;
  std::vector<int> counts = std::vector<int>(size * size, 0);
  std::vector<RenderStrand> strands;
  StrandVert verts[2] = {};
  std::vector<StrandRenderSegment> segments;

  void SetUp() override
  {
    StrandTest::SetUp();
    add_strand({{0, -1, -5}, {0, 1, -5}});
    finish();
    std::memset(&zspan, 0, sizeof(zspan));
    zspan.pool_list = &pools;
    std::memset(static_cast<void *>(&spart), 0, sizeof(spart));
    spart.session = re;
    spart.zspan = &zspan;
    spart.apixbuf = apixbuf.data();
    spart.sample_counts = counts.data();
    spart.width = spart.height = size;
    // Equal values at the three corners make the interpolated t and s the same anywhere in the
    // triangle, so the weights passed by fill() do not matter.
    spart.t[0] = spart.t[1] = spart.t[2] = 0.5f;
    spart.s[0] = spart.s[1] = spart.s[2] = -0.25f;
  }

  /* Segments of n distinct strands with their own vertices. */
  void make_strands(int n)
  {
    // The arrays get their full size before addresses are taken, because segments point into
    // strands and vert_store and a later growth would move the elements.
    strands.assign(size_t(n), RenderStrand{});
    segments.assign(size_t(n), StrandRenderSegment{});
    vert_store.assign(size_t(2 * n), StrandVert{});
    for (int i = 0; i < n; i++) {
      strands[size_t(i)].index = i;
      strands[size_t(i)].verts = &vert_store[size_t(2 * i)];
      strands[size_t(i)].totvert = 2;
      strands[size_t(i)].buffer = sb;
      segments[size_t(i)].instance = re->instances;
      segments[size_t(i)].strand = &strands[size_t(i)];
      segments[size_t(i)].vert[1] = &vert_store[size_t(2 * i)];
      segments[size_t(i)].vert[2] = &vert_store[size_t(2 * i + 1)];
    }
  }
  std::vector<StrandVert> vert_store;

  void fill(int strand, int sample, int x = 3, int y = 2)
  {
    spart.segment = &segments[size_t(strand)];
    spart.sample = sample;
    strand_pixel_fill(&spart, x, y, 0.2f, 0.3f, 5000.0f);
  }
};

TEST_F(StrandPixelTest, PixelIgnoresSamplesBeyondTwoThousand)
{
  make_strands(2100);
  StrandShadeCache *cache = strand_shade_cache_create();
  spart.cache = cache;
  // A different strand each time keeps the samples from merging into an existing entry, so 2100
  // fills reach the limit and the last 100 are dropped.
  for (int i = 0; i < 2100; i++) {
    fill(i, 0);
  }
  EXPECT_EQ(entries(3, 2), 2000);
  EXPECT_EQ(counts[size_t(2 * size + 3)], 2000);
  /* The ignored samples hold no reference to their vertices. */
  EXPECT_EQ(QVI_ghash_size(cache->refcounts), size_t(2 * 2000));
  EXPECT_EQ(QVI_ghash_lookup(cache->refcounts, segments[2050].vert[1]), nullptr);
  strand_shade_cache_free(cache);
}

TEST_F(StrandPixelTest, RepeatedHitsOfOneSegmentAddOnlyNewSubSamples)
{
  make_strands(1);
  fill(0, 0);
  fill(0, 1);
  fill(0, 1);
  const APixStrStrand &ap = apixbuf[size_t(2 * size + 3)];
  EXPECT_EQ(entries(3, 2), 1);
  // Sample n sets bit n, so samples 0 and 1 give 0x3. The repeated sample 1 must not add again: t
  // and |s| summed three times would give 1.5 and 0.75 instead of 1 and 0.5.
  EXPECT_EQ(ap.mask[0], 0x3);
  /* t' = 0.5 and s' = |-0.25| per sub-sample. */
  EXPECT_FLOAT_EQ(ap.v[0], 1.0f);
  EXPECT_FLOAT_EQ(ap.u[0], 0.5f);
  EXPECT_EQ(ap.p[0], 1);
  EXPECT_EQ(ap.seg[0], 0);
  EXPECT_EQ(ap.z[0], 5000);
}

TEST_F(StrandPixelTest, FullBlockMovesBackAndTheNewestEntryLeads)
{
  make_strands(6);
  for (int i = 0; i < 6; i++) {
    fill(i, 0);
  }
  // A block has four slots. The fifth fill finds the head full, so strands 0 to 3 move to a
  // chained block as p 1 to 4 and the head starts over with p 5 and 6. The array element itself
  // stays the entry point.
  const APixStrStrand &head = apixbuf[size_t(2 * size + 3)];
  ASSERT_NE(head.next, nullptr);
  EXPECT_EQ(head.p[0], 5);
  EXPECT_EQ(head.p[1], 6);
  EXPECT_EQ(head.next->p[0], 1);
  EXPECT_EQ(head.next->p[3], 4);
  EXPECT_EQ(entries(3, 2), 6);
}

/* Strand shading from vertex results already in the cache: no material is run. */
struct StrandShadeTest : StrandTest {
  StrandShadeCache *cache = nullptr;
  ShadingSampleSet ssamp;
  StrandRenderSegment sseg;
  ShadingOutput *a = nullptr, *b = nullptr;

  void SetUp() override
  {
    StrandTest::SetUp();
    RenderStrand *strand = add_strand({{0, -1, -5}, {0, 1, -5}});
    finish();
    strand_segment_set(&sseg, re->instances, strand, 0);
    cache = strand_shade_cache_create();
    std::memset(static_cast<void *>(&ssamp), 0, sizeof(ssamp));
    a = store(sseg.vert[1], 0.2f, 0.8f);
    b = store(sseg.vert[2], 0.6f, 0.4f);
  }
  void TearDown() override
  {
    strand_shade_cache_free(cache);
    StrandTest::TearDown();
  }
  ShadingOutput *store(StrandVert *v, float red, float alpha)
  {
    ShadingOutput *shr = MEM_calloc_struct<ShadingOutput>("HashShadeResult");
    shr->combined[0] = red;
    shr->combined[3] = alpha;
    shr->alpha = alpha;
    QVI_ghash_insert(cache->results, v, shr);
    return shr;
  }
  void refs(StrandVert *v, int n)
  {
    int *count = static_cast<int *>(QVI_memarena_take(cache->arena, sizeof(int)));
    *count = n;
    QVI_ghash_insert(cache->refcounts, v, count);
  }
};

TEST_F(StrandShadeTest, WidthFadeZeroKeepsAlphaOtherwiseEdgesFadeOut)
{
  struct Case {
    float fade, t, s, factor;
  };
  // The factor is 1 - |s|^fade: fade 2 at s 0.5 gives 1 - 0.25 = 0.75, and at t 0.25 alpha 0.7
  // becomes 0.525. Fade 0 is a case of its own, since s^0 = 1 would blank the whole strand.
  for (const Case &c : {Case{0.0f, 0.5f, 1.0f, 1.0f}, Case{0.0f, 0.25f, 0.9f, 1.0f},
                        Case{1.0f, 0.5f, 1.0f, 0.0f}, Case{2.0f, 0.25f, 0.5f, 0.75f}}) {
    sb->width_fade = c.fade;
    strand_shade_segment(re, cache, &sseg, &ssamp, c.t, c.s, RE_PASS_COMBINED);
    const float alpha = (1.0f - c.t) * 0.8f + c.t * 0.4f;
    const float red = (1.0f - c.t) * 0.2f + c.t * 0.6f;
    EXPECT_NEAR(ssamp.outputs[0].combined[3], alpha * c.factor, 1e-6f) << c.fade << " " << c.s;
    EXPECT_NEAR(ssamp.outputs[0].combined[0], red * c.factor, 1e-6f) << c.fade << " " << c.s;
  }
}

TEST_F(StrandShadeTest, VertexResultStaysWhileReferencedAndGoesWithItsLastReference)
{
  refs(sseg.vert[1], 2);
  refs(sseg.vert[2], 1);
  // Shading uses up one reference of each end: vert[1] drops from 2 to 1 and stays, vert[2] drops
  // from 1 to 0 and leaves both tables.
  strand_shade_segment(re, cache, &sseg, &ssamp, 0.5f, 0.0f, RE_PASS_COMBINED);
  EXPECT_EQ(QVI_ghash_lookup(cache->results, sseg.vert[1]), a);
  EXPECT_EQ(QVI_ghash_lookup(cache->results, sseg.vert[2]), nullptr);
  EXPECT_EQ(QVI_ghash_lookup(cache->refcounts, sseg.vert[2]), nullptr);
  strand_shade_unref(cache, sseg.vert[1]);
  EXPECT_EQ(QVI_ghash_lookup(cache->results, sseg.vert[1]), nullptr);
  EXPECT_EQ(QVI_ghash_size(cache->refcounts), 0u);
}

TEST_F(StrandShadeTest, OutputInterpolationFollowsThePasses)
{
  ShadingOutput x = {}, y = {}, out = {};
  x.combined[1] = 1.0f;
  x.speed[0] = 2.0f;
  x.z = 4.0f;
  x.normal[0] = 1.0f;
  y.normal[1] = 1.0f;
  x.mist = 1.0f;
  x.diffuse[2] = 1.0f;
  struct Case {
    int flags;
    float speed, z, normal_x, mist, diffuse;
  };
  // Halfway between (1, 0, 0) and (0, 1, 0) lies (0.5, 0.5, 0) of length 0.707; scaled back to
  // unit length its x is 0.707, not 0.5.
  const float half = std::sqrt(0.5f);
  for (const Case &c : {Case{0, 0, 0, 0, 0, 0}, Case{RE_PASS_VECTOR, 1, 0, 0, 0, 0},
                        Case{RE_PASS_Z | RE_PASS_NORMAL, 0, 2, half, 0, 0},
                        Case{RE_PASS_MIST | RE_PASS_DIFFUSE, 0, 0, 0, 0.5f, 0.5f}}) {
    out = ShadingOutput{};
    shading_output_interpolate(&x, &y, 0.5f, &out, c.flags);
    EXPECT_FLOAT_EQ(out.combined[1], 0.5f) << c.flags;
    EXPECT_FLOAT_EQ(out.speed[0], c.speed) << c.flags;
    EXPECT_FLOAT_EQ(out.z, c.z) << c.flags;
    EXPECT_NEAR(out.normal[0], c.normal_x, 1e-6f) << c.flags;
    EXPECT_FLOAT_EQ(out.mist, c.mist) << c.flags;
    EXPECT_FLOAT_EQ(out.diffuse[2], c.diffuse) << c.flags;
  }
  ShadingOutput faded = x;
  shading_output_apply_alpha(&faded, 1.0f);
  EXPECT_FLOAT_EQ(faded.combined[1], 1.0f);
  shading_output_apply_alpha(&faded, 0.5f);
  EXPECT_FLOAT_EQ(faded.combined[1], 0.5f);
}

TEST_F(StrandShadeTest, StrandUvsComeFromItsLayersTheOverrideAndTheStrandCoordinate)
{
  ma->texco = RE_NEED_UV | TEXCO_UV | TEXCO_STRAND;
  ShadingPoint shi;
  std::memset(static_cast<void *>(&shi), 0, sizeof(shi));
  shi.material = ma;
  shi.object = obr;
  shi.instance = re->instances;
  StrandEvalPoint p = {};
  p.strand_co = 0.25f;
  // -1 names no override layer. Without a table either, layer 0 still receives (0, strand
  // coordinate) while uv_count stays 0.
  sb->uv_override = -1;
  shading_point_set_strand_texco(&shi, sseg.strand, sseg.vert[1], &p);
  EXPECT_EQ(shi.uv_count, 0);
  EXPECT_FLOAT_EQ(shi.uv_layers[0].uv[0], 0.0f);
  EXPECT_FLOAT_EQ(shi.uv_layers[0].uv[1], 0.25f);
  EXPECT_FLOAT_EQ(shi.strand_co, 0.25f);

  float *uv = rdb_strand_uv(obr, sseg.strand, 0, nullptr, 1);
  uv[0] = 0.75f;
  uv[1] = 0.5f;
  /* The override layer comes after the last layer with a table. */
  sb->uv_override = 1;
  shading_point_set_strand_texco(&shi, sseg.strand, sseg.vert[1], &p);
  EXPECT_EQ(shi.uv_count, 2);
  // Stored coordinates of 0..1 are mapped to -1..1: 2 * 0.75 - 1 = 0.5 and 2 * 0.5 - 1 = 0. The
  // override layer has u -1 and takes the strand coordinate 0.25 unmapped as v.
  EXPECT_FLOAT_EQ(shi.uv_layers[0].uv[0], 0.5f);
  EXPECT_FLOAT_EQ(shi.uv_layers[0].uv[1], 0.0f);
  EXPECT_FLOAT_EQ(shi.uv_layers[1].uv[0], -1.0f);
  EXPECT_FLOAT_EQ(shi.uv_layers[1].uv[1], 0.25f);
}

TEST_F(StrandTest, SurfaceOfAnEmitterIsMadeOnceAndKeepsEachFramesPositions)
{
  Mesh *me = make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}});
  DerivedMesh *dm = CDDM_from_mesh(me, ob);
  float mat[4][4];
  QVI_m4_identity(mat);
  mat[3][2] = -5.0f;
  StrandSurface *now = strand_surface_cache(re, obr, dm, mat, 0);
  mat[3][2] = -6.0f;
  StrandSurface *before = strand_surface_cache(re, obr, dm, mat, -1);
  // mat still holds -6 here, yet co is expected to stay at -5: positions already present for a
  // frame are not computed again.
  StrandSurface *again = strand_surface_cache(re, obr, dm, mat, 0);
  EXPECT_EQ(now, before);
  EXPECT_EQ(now, again);
  EXPECT_FLOAT_EQ(now->co[1][2], -5.0f);
  EXPECT_FLOAT_EQ(now->prev_co[1][2], -6.0f);
  EXPECT_EQ(now->next_co, nullptr);
  EXPECT_EQ(now->faces[0][2], 2);
  EXPECT_EQ(now->vertex_count, 3);
  EXPECT_EQ(QVI_list_count(&re->strand_surfaces), 1);
  dm->release(dm);
  strand_surfaces_free(re);
  EXPECT_EQ(re->strand_surfaces.first, nullptr);
}

} // namespace
