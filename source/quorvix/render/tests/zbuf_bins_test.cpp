/* The solid pass with the frame's bins against every part walking every face: the same face,
 * instance and depth buffers on a database that crosses parts, the eye plane and the layers; and
 * each part's bin holding only the faces near it. The strand pass likewise against every part
 * walking every strand. */
#include "zbuf.h"
#include "zbuf_bins.h"
#include "zbuf_solid.h"
#include "zbuf_transp.h"

#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "RE_view.h"
#include "render_parts.h"
#include "strand.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "material_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// The image splits into 4 x 3 parts of 50 x 50 when parts() asks for one part each way.
// TwoTrianglesTest builds its expected bins and costs on that split, so another size here changes
// those numbers too.
constexpr int W = 200, H = 150;

// SetUp leaves a zeroed session with a perspective window, scatter() and hair() add objects, and
// the helpers ending in _all flatten what a pass left in the parts into one vector. The comparison
// tests add instances, pack them, make parts and run such a helper twice, once with the bins
// invalid and once with them built. Equal vectors mean that binning neither lost nor reordered
// anything the pass shows.
struct BinsTest : testing::Test {
  void SetUp() override
  {
    // render_active is one session shared by the tests, so what an earlier test set has to be
    // wiped first.
    std::memset(static_cast<void *>(render_active), 0, sizeof(*render_active));
    re = render_active;
    re->win_width = re->width = W;
    re->win_height = re->height = H;
    re->disp_rect = rcti{0, W, 0, H};
    re->clip_crop = 1.0f;
    re->sample_count = 8;
    // As 5 and 8 share no factor, each y step is used once: sample 3 gets x = -0.125 and, from 15
    // % 8 = 7, y = 0.375.
    for (int i = 0; i < 8; i++) {
      re->jitter[i][0] = float(i) / 8.0f - 0.5f;
      re->jitter[i][1] = float((i * 5) % 8) / 8.0f - 0.5f;
    }
    /* A perspective window: the eye at the origin looking down -z, near 0.1, far 100. */
    const float n = 0.1f, f = 100.0f;
    std::memset(re->win_mat, 0, sizeof(re->win_mat));
    re->win_mat[0][0] = 1.5f;
    re->win_mat[1][1] = 2.0f;
    // Vectors are rows, so w' = -z and the depth is z * [2][2] + [3][2]. At z = -0.1 that gives
    // -0.1 over w' 0.1, which is -1; at z = -100 it gives 100 over 100, which is 1.
    re->win_mat[2][2] = (f + n) / (n - f);
    re->win_mat[2][3] = -1.0f;
    re->win_mat[3][2] = 2.0f * f * n / (n - f);
    rl.visible_layers = 1;
    for (Material *m : {&plain, &zinv, &sky, &wire, &only_cast, &transp, &strand_mat}) {
      std::memset(m, 0, sizeof(*m));
    }
    strand_mat.strand_sta = 3.0f;
    strand_mat.strand_end = 1.0f;
    zinv.mode = ZB_MA_ZINV;
    sky.mode = ZB_MA_ENV;
    wire.material_type = MA_TYPE_WIRE;
    only_cast.mode = ZB_MA_ONLYCAST;
  }
  // Freeing the parts also marks the bins invalid, so the bins are freed after them. Tests that
  // have already freed their parts free them a second time here.
  void TearDown() override
  {
    render_parts_free(re);
    zbuf_bins_free(re);
    rdb_free(re);
  }

  // A linear congruential generator that wraps modulo 2^32. The low bits of such a sequence repeat
  // quickly, so the lowest eight are dropped. The seed is fixed and each test gets a new fixture,
  // so a scene depends only on the order of the calls that draw numbers.
  unsigned next()
  {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
  float unit() { return float(next() & 0xFFFF) / 65535.0f; }

  /* An object of count faces scattered in front of the eye at depths -2..-12 (a few reaching
   * behind it); small triangles and quads, some large, every fifth material another kind. */
  ObjectRen *scatter(int count, unsigned lay)
  {
    ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    obr->lay = lay;
    Material *mats[] = {&plain, &zinv, &sky, &wire, &only_cast};
    for (int i = 0; i < count; i++) {
      const float cx = unit() * 16.0f - 8.0f, cy = unit() * 12.0f - 6.0f;
      const float cz = -2.0f - unit() * 10.0f;
      const float size = (i % 17 == 0) ? 6.0f : 0.4f;
      const bool behind = i % 23 == 0;
      const bool quad = i % 3 == 0;
      RenderVertex *v[4] = {};
      for (int k = 0; k < (quad ? 4 : 3); k++) {
        v[k] = findOrAddVert(obr, obr->totvert);
        v[k]->index = obr->totvert++;
        v[k]->co[0] = cx + (unit() - 0.5f) * size;
        v[k]->co[1] = cy + (unit() - 0.5f) * size;
        // A first corner at z = 3 has w' = -3 while the others are in front, so the face crosses
        // the eye plane and its box can't be found by just dividing by w'.
        v[k]->co[2] = (behind && k == 0) ? 3.0f : cz + (unit() - 0.5f) * size * 0.2f;
      }
      RenderFace *face = findOrAddVlak(obr, obr->totface++);
      face->v1 = v[0];
      face->v2 = v[1];
      face->v3 = v[2];
      face->v4 = v[3];
      // Face 4 gets mats[0], which is plain again, then 9 is zinv, 14 sky, 19 wire and 24
      // only_cast, and face 29 starts the round anew; each special kind is one face in 25.
      face->mat = (i % 5 == 4) ? mats[(i / 5) % 5] : &plain;
      face->edcode = 15;
      face->flag = (i % 29 == 0) ? R_FACE_HIDDEN : 0;
    }
    for (int a = 0; a < 3; a++) {
      obr->bbox[a] = -100.0f;
      obr->bbox[a + 3] = 100.0f;
    }
    return obr;
  }

  /* Every part drawn, sample groups 0 and 4; their buffers in part order. */
  std::vector<int> draw_all()
  {
    std::vector<int> out;
    for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
      // zpass_solid draws up to four samples from sample_group on, so 0 and 4 take in all eight.
      // The buffers are copied at once because the next group draws into the same part. The loop
      // leaves sample_group at 8, which is why the other helpers set it before their solid pass.
      for (pa->sample_group = 0; pa->sample_group < 8; pa->sample_group += 4) {
        zpass_solid(pa, &rl, nullptr, nullptr);
        const size_t n = size_t(pa->width) * size_t(pa->height);
        out.insert(out.end(), pa->rectz, pa->rectz + n);
        out.insert(out.end(), pa->rectp, pa->rectp + n);
        out.insert(out.end(), pa->recto, pa->recto + n);
      }
    }
    return out;
  }

  /* Every part's transparent entries (face, instance, depth, mask per pixel in list order) after
   * its solid pass, in part order. */
  std::vector<int> transparent_all()
  {
    std::vector<int> out;
    float winmat[4][4];
    pass_window_matrix(re, winmat);
    for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
      pa->sample_group = 4;
      zpass_solid(pa, &rl, nullptr, nullptr);
      const size_t n = size_t(pa->width) * size_t(pa->height);
      // Zeroed memory matters: the loop below takes the first zero p as the end of a pixel's
      // entries, so a pixel no face touches adds nothing.
      APixStr *apixbuf = MEM_calloc_array<APixStr>(n, "test apixbuf");
      ListBase pools = {nullptr, nullptr};
      out.push_back(zpass_transparent(pa, re, apixbuf, &pools, 1, 0, winmat, W, H, 8,
                                      re->jitter, 0));
      for (size_t i = 0; i < n; i++) {
        for (const APixStr *ap = apixbuf + i; ap; ap = ap->next) {
          for (int k = 0; k < 4 && ap->p[k]; k++) {
            out.insert(out.end(), {int(i), ap->p[k], ap->obi[k], ap->z[k], int(ap->mask[k])});
          }
        }
      }
      // The linked structures belong to the pools and the first one of each pixel to apixbuf, so
      // both are freed, after the entries have been copied.
      apixstr_pools_free(&pools);
      MEM_free_block(apixbuf);
    }
    return out;
  }

  /* count strands of 2..6 vertices scattered as the faces are, a few reaching behind the eye or
   * across the whole window, in bounds of 25 strands; lay is the buffer's layer. */
  ObjectRen *hair(int count, unsigned lay)
  {
    ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    // Strands have at most six vertices, so count * 6 covers the worst case while used moves
    // through verts.
    StrandBuffer *sb = rdb_new_strand_buffer(obr, count * 6);
    sb->ma = &strand_mat;
    sb->lay = lay;
    sb->subdiv_depth = 1;
    sb->adapt_cos = std::cos(0.1f);
    sb->window_width = W;
    sb->window_height = H;
    std::memcpy(sb->window_matrix, re->win_mat, sizeof(re->win_mat));
    int used = 0;
    for (int i = 0; i < count; i++) {
      RenderStrand *strand = findOrAddStrand(obr, obr->totstrand++);
      strand->buffer = sb;
      strand->verts = sb->verts + used;
      strand->totvert = 2 + int(next() % 5);
      const float x = unit() * 16.0f - 8.0f, y = unit() * 12.0f - 6.0f;
      const float z = -2.0f - unit() * 10.0f;
      const float reach = (i % 19 == 0) ? 20.0f : 0.5f;
      for (int k = 0; k < strand->totvert; k++) {
        StrandVert &v = sb->verts[used++];
        // k = 0 adds nothing, so the root stays at x, y and later vertices can stray further. In
        // every 19th strand vertex 5 can be off by 20 * 5 * 0.5 = 50, far outside the window; in
        // the others by 1.25.
        v.co[0] = x + reach * float(k) * (unit() - 0.5f);
        v.co[1] = y + reach * float(k) * (unit() - 0.5f);
        v.co[2] = (i % 31 == 0 && k == strand->totvert - 1) ? 2.0f : z;
        v.param = -1.0f + 2.0f * float(k) / float(strand->totvert - 1);
      }
    }
    // Rounded up so that a short last group still gets a bound: 1500 strands make 60, and 30 would
    // make 2, the second ending at strand 30.
    sb->totbounds = (count + 24) / 25;
    sb->bounds = MEM_calloc_array<StrandBound>(size_t(sb->totbounds), "test strand bounds");
    for (int k = 0; k < sb->totbounds; k++) {
      sb->bounds[k].start = k * 25;
      sb->bounds[k].end = std::min(count, k * 25 + 25);
      strand_bound_box(sb, &sb->bounds[k], sb->bounds[k].bbox);
    }
    for (int a = 0; a < 3; a++) {
      obr->bbox[a] = -100.0f;
      obr->bbox[a + 3] = 100.0f;
    }
    re->totstrand += obr->totstrand;
    return obr;
  }

  /* Every part's strand pass on layer lay: its segment count and its entries (pixel, strand,
   * instance, segment, depth, mask), in part order. */
  std::vector<int> strands_all(unsigned lay)
  {
    std::vector<int> out;
    float winmat[4][4];
    pass_window_matrix(re, winmat);
    for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
      pa->sample_group = 0;
      zpass_solid(pa, &rl, nullptr, nullptr);
      const size_t n = size_t(pa->width) * size_t(pa->height);
      // The vector value-initialises its elements, which gives the zero p that ends a pixel's
      // entries, and frees them itself; only the pools are left to free.
      std::vector<APixStrStrand> apixbuf(n);
      ListBase pools = {nullptr, nullptr};
      out.push_back(strand_zbuffer(re, pa, apixbuf.data(), &pools, lay, 0, winmat, W, H, 8,
                                   re->jitter, re->clip_crop, 0, nullptr));
      for (size_t i = 0; i < n; i++) {
        for (const APixStrStrand *ap = &apixbuf[i]; ap; ap = ap->next) {
          for (int k = 0; k < 4 && ap->p[k]; k++) {
            out.insert(out.end(),
                       {int(i), ap->p[k], ap->obi[k], ap->seg[k], ap->z[k], int(ap->mask[k])});
          }
        }
      }
      apixstr_pools_free(&pools);
    }
    return out;
  }

  // Makes the parts for the given filter. The bins are tied to the parts, so zbuf_bins_build has
  // to come after this call.
  void parts(int filter)
  {
    re->settings.filtertype = short(filter);
    re->settings.xparts = re->settings.yparts = 1;
    render_parts_init(re);
  }

  RenderSession *re = nullptr;
  RenderLayer rl = {};
  Material plain, zinv, sky, wire, only_cast, transp, strand_mat;
  unsigned seed = 12345;
};

TEST_F(BinsTest, BinnedPartsDrawWhatEveryPartWalkingEveryFaceDraws)
{
  scatter(3000, 1);
  ObjectRen *moved = scatter(500, 1);
  // The last row is the shift: (5, 0, -5) goes to (0.8 * 5 + 1, 0.2 * 5 + 0.5, -5 - 1) = (5, 1.5,
  // -6). Bins must therefore follow the instance's moved points, not the object's own.
  float mat[4][4] = {{0.8f, 0.2f, 0, 0}, {-0.2f, 0.8f, 0, 0}, {0, 0, 1, 0}, {1.0f, 0.5f, -1, 1}};
  rdb_new_instance(re, static_cast<ObjectRen *>(re->objects.first), nullptr, nullptr, 0, 0,
                   nullptr, 1);
  rdb_new_instance(re, moved, nullptr, nullptr, 0, 0, mat, 1);
  /* Only in a z-mask layer: drawn as sky where the layer flags ask for it. */
  ObjectRen *masked = scatter(300, 2);
  rdb_new_instance(re, masked, nullptr, nullptr, 0, 0, nullptr, 2);
  rdb_pack_instances(re);
  // Checks on the scene itself: without a transformed instance the comparison could pass and leave
  // that path untried.
  ASSERT_EQ(re->instance_count, 3);
  ASSERT_TRUE(re->instances[1].flag & R_INST_TRANSFORMED);

  const struct {
    int filter, layer_flags;
    unsigned zmask_layers;
  } cases[] = {
      {R_FILTER_BOX, 0, 0},
      {R_FILTER_GAUSS, 0, 0},
      {R_FILTER_GAUSS, RE_LAYER_ALL_Z, 0},
      {R_FILTER_BOX, RE_LAYER_ZMASK, 2},
      {R_FILTER_BOX, RE_LAYER_ZMASK | RE_LAYER_NEG_ZMASK, 2},
  };
  for (const auto &c : cases) {
    rl.layer_flags = c.layer_flags;
    rl.zmask_layers = int(c.zmask_layers);
    parts(c.filter);
    // With the bins invalid the pass walks the faces itself and gives the reference. The parts
    // stay the same for both runs, so only the bins can make a difference.
    zbuf_bins_invalidate(re);
    const std::vector<int> every_face = draw_all();
    zbuf_bins_build(re);
    ASSERT_TRUE(re->zbuf_bins && re->zbuf_bins->valid);
    EXPECT_EQ(draw_all(), every_face) << "filter " << c.filter << " flags " << c.layer_flags;
    render_parts_free(re);
  }
}

TEST_F(BinsTest, BinnedTransparentPassMeetsWhatTheFullWalkMeets)
{
  transp.mode = MA_TRANSP | MA_ZTRANSP;
  ObjectRen *obr = scatter(2000, 1);
  /* Every other face z-transparent, the rest opaque in front of or behind them. */
  for (int v = 0; v < obr->totface; v += 2) {
    findOrAddVlak(obr, v)->mat = &transp;
  }
  float mat[4][4] = {{0.9f, 0.1f, 0, 0}, {-0.1f, 0.9f, 0, 0}, {0, 0, 1, 0}, {-0.5f, 0.2f, -0.5f, 1}};
  rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
  rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, mat, 1);
  rdb_pack_instances(re);
  parts(R_FILTER_GAUSS);
  zbuf_bins_invalidate(re);
  const std::vector<int> every_face = transparent_all();
  zbuf_bins_build(re);
  ASSERT_TRUE(re->zbuf_bins->valid);
  const std::vector<int> binned = transparent_all();
  // A part without entries still adds one number, its return value, so more than ten per part on
  // average shows that there was something to compare. Two empty results would be equal as well.
  EXPECT_GT(every_face.size(), size_t(re->stats.part_count) * 10) << "entries were made";
  EXPECT_EQ(binned, every_face);
}

TEST_F(BinsTest, BinnedStrandPassMeetsWhatTheFullWalkMeets)
{
  scatter(400, 1);
  rdb_new_instance(re, static_cast<ObjectRen *>(re->objects.first), nullptr, nullptr, 0, 0,
                   nullptr, 1);
  ObjectRen *obr = hair(1500, 1);
  ObjectRen *other_layer = hair(300, 2);
  float mat[4][4] = {{0.9f, 0.1f, 0, 0}, {-0.1f, 0.9f, 0, 0}, {0, 0, 1, 0}, {-0.5f, 0.2f, -0.5f, 1}};
  rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
  rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, mat, 1);
  rdb_new_instance(re, other_layer, nullptr, nullptr, 0, 0, nullptr, 2);
  rdb_pack_instances(re);
  for (int filter : {R_FILTER_BOX, R_FILTER_GAUSS}) {
    parts(filter);
    // Mask 1 leaves out the 300 strands of other_layer and 3 takes them in. zbuf_bins_build is
    // given no mask, so the same bins have to serve both.
    for (unsigned lay : {1u, 3u}) {
      zbuf_bins_invalidate(re);
      const std::vector<int> every_strand = strands_all(lay);
      zbuf_bins_build(re);
      ASSERT_TRUE(re->zbuf_bins->valid && re->zbuf_bins->strands_valid);
      EXPECT_GT(every_strand.size(), size_t(re->stats.part_count) * 10) << "entries were made";
      EXPECT_EQ(strands_all(lay), every_strand) << "filter " << filter << " layers " << lay;
    }
    /* Each strand is dealt only to the parts near it, not to all of them. */
    const ZBufBins *bins = re->zbuf_bins;
    // The last element of strand_part_first is the total of dealt strands. The instances hold 1500
    // * 2 + 300 = 3300, so with 12 parts dealing each to all would make 39600, and the limit is a
    // quarter of that, 9900.
    EXPECT_LT(bins->strand_part_first[bins->part_count], (1500 * 2 + 300) * bins->part_count / 4);
    render_parts_free(re);
  }
}

TEST_F(BinsTest, TheBinsAreTheSameAtAnyThreadCount)
{
  /* Enough faces and strands for the staging and the dealing to be shared out; hidden faces
   * among them. */
  ObjectRen *faces = scatter(30000, 1);
  ObjectRen *strands = hair(20000, 1);
  rdb_new_instance(re, faces, nullptr, nullptr, 0, 0, nullptr, 1);
  rdb_new_instance(re, strands, nullptr, nullptr, 0, 0, nullptr, 1);
  rdb_pack_instances(re);
  parts(R_FILTER_GAUSS);
  std::vector<int> first;
  std::vector<float> first_costs;
  for (int threads : {1, 2, 8, 15}) {
    re->settings.threads = short(threads);
    zbuf_bins_build(re);
    const ZBufBins *b = re->zbuf_bins;
    ASSERT_TRUE(b && b->valid && b->strands_valid);
    std::vector<int> bins(b->part_first, b->part_first + b->part_count + 1);
    for (int i = 0; i < b->part_first[b->part_count]; i++) {
      const ZBinFace &e = b->faces[i];
      bins.insert(bins.end(), {e.instance, e.face, e.vert[0], e.vert[1], e.vert[2], e.vert[3],
                               int(e.flag), int(e.edcode), int(e.projected)});
    }
    bins.insert(bins.end(), b->strand_part_first, b->strand_part_first + b->part_count + 1);
    for (int i = 0; i < b->strand_part_first[b->part_count]; i++) {
      const ZBinStrand &e = b->strands[i];
      bins.insert(bins.end(), {e.instance, e.bound, e.strand, e.ho});
    }
    std::vector<float> costs;
    for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next) {
      costs.push_back(pa->cost);
    }
    // One thread gives the reference. The order within a part has to be the same as well, since
    // the fill keeps the first of two faces at equal depth.
    if (threads == 1) {
      first = bins;
      first_costs = costs;
      continue;
    }
    EXPECT_TRUE(bins == first) << threads << " threads";
    // The floats are compared exactly. Adding the same areas in another order can change the last
    // bits, so the sums must not depend on how the threads shared the work.
    EXPECT_EQ(costs, first_costs) << threads << " threads";
  }
}

/* An orthographic window (x, y in -1..1 fill the image) over one small triangle at the image's
 * lower left corner (pixels 1..5 x 0.75..3.75) and one over the whole image, binned into 12
 * parts of 50 x 50. */
struct TwoTrianglesTest : BinsTest {
  // BinsTest::SetUp has to run first, because it wipes the session and sets the perspective window
  // that is changed below.
  void SetUp() override
  {
    BinsTest::SetUp();
    // With [2][3] at 0 and [3][3] at 1, w' is 1 everywhere, so x = -0.95 lands on 0.05 * 100 = 5
    // and y = -0.95 on 0.05 * 75 = 3.75. The triangles' z of -1 becomes depth 0.01.
    re->win_mat[2][3] = 0.0f;
    re->win_mat[0][0] = re->win_mat[1][1] = 1.0f;
    re->win_mat[2][2] = -0.01f;
    re->win_mat[3][2] = 0.0f;
    re->win_mat[3][3] = 1.0f;
    ObjectRen *obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    // The long side of the second triangle is the line x + y = 2, which just touches the image's
    // corner (1, 1), so the triangle covers the image.
    const float tris[2][3][2] = {{{-0.99f, -0.99f}, {-0.95f, -0.99f}, {-0.99f, -0.95f}},
                                 {{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}}};
    for (const auto &t : tris) {
      RenderFace *face = findOrAddVlak(obr, obr->totface++);
      RenderVertex **corners[3] = {&face->v1, &face->v2, &face->v3};
      for (int k = 0; k < 3; k++) {
        RenderVertex *v = findOrAddVert(obr, obr->totvert);
        v->index = obr->totvert++;
        v->co[0] = t[k][0];
        v->co[1] = t[k][1];
        v->co[2] = -1.0f;
        *corners[k] = v;
      }
      face->mat = &plain;
    }
    for (int a = 0; a < 3; a++) {
      obr->bbox[a] = -10.0f;
      obr->bbox[a + 3] = 10.0f;
    }
    rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
    rdb_pack_instances(re);
    parts(R_FILTER_BOX);
    ASSERT_EQ(re->parts_x * re->parts_y, 12) << "parts of at most 64 pixels";
    zbuf_bins_build(re);
    ASSERT_TRUE(re->zbuf_bins && re->zbuf_bins->valid);
  }
};

TEST_F(TwoTrianglesTest, APartsBinHoldsOnlyTheFacesNearIt)
{
  const ZBufBins *bins = re->zbuf_bins;
  for (int p = 0; p < bins->part_count; p++) {
    std::vector<int> faces;
    for (int i = bins->part_first[p]; i < bins->part_first[p + 1]; i++) {
      faces.push_back(bins->faces[i].face);
    }
    // Part 0 is the lower left one, so it alone meets the small triangle. Faces keep the object's
    // order within a bin, hence 0 before 1.
    const std::vector<int> expected = p == 0 ? std::vector<int>{0, 1} : std::vector<int>{1};
    EXPECT_EQ(faces, expected) << "part " << p;
  }
}

TEST_F(TwoTrianglesTest, APartsCostIsTheAreaOfTheFaceBoxesWithinIt)
{
  /* The large triangle's box fills every part (2500 pixels and one for the face); the small
   * one's 4 x 3 box lies in the first part only. */
  int p = 0;
  for (RenderPart *pa = static_cast<RenderPart *>(re->parts.first); pa; pa = pa->next, p++) {
    EXPECT_NEAR(pa->cost, p == 0 ? 2501.0f + 13.0f : 2501.0f, 0.01f) << "part " << p;
  }
  render_parts_free(re);
  parts(R_FILTER_BOX);
  EXPECT_EQ(static_cast<RenderPart *>(re->parts.first)->cost, 0.0f) << "unbinned parts";
}

TEST_F(BinsTest, PanoramaAndForeignPartsAreNotBinned)
{
  scatter(50, 1);
  rdb_new_instance(re, static_cast<ObjectRen *>(re->objects.first), nullptr, nullptr, 0, 0,
                   nullptr, 1);
  rdb_pack_instances(re);
  re->settings.mode = R_PANORAMA;
  parts(R_FILTER_BOX);
  zbuf_bins_build(re);
  EXPECT_FALSE(re->zbuf_bins && re->zbuf_bins->valid);
  render_parts_free(re);

  re->settings.mode = 0;
  parts(R_FILTER_BOX);
  zbuf_bins_build(re);
  EXPECT_TRUE(re->zbuf_bins->valid);
  render_parts_free(re);
  EXPECT_FALSE(re->zbuf_bins->valid) << "freeing the parts leaves no bins for later parts";
}

}  // namespace
