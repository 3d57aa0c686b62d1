/*
 * Checks the z-transparent pass end to end on a tiny part, from hand-built faces to the per-pixel
 * entry lists, and then the deep shadow buffer made from similar geometry. A test fills the
 * fixture's one object with vertices and faces, adds instances, packs them, runs the pass and
 * reads apixbuf. Packing has to come after the last instance is added and changed, and before the
 * pass. Depths are written as fractions of 2147483648, so a face at z 0.5 is expected near
 * 1073741824, and smaller values are nearer.
 */
#include "zbuf_transp.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "shadow_buffer.h"
#include "shadow_buffers.h"
#include "zbuf.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "lamp_types.h"
#include "material_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

/* An 8 x 8 part under an identity window, with z-transparent quads covering all of it. */
struct TransparentPassTest : testing::Test {
  // Builds the session, part, object and material from zeroed memory, so a field that a test
  // doesn't set reads as 0 or null.
  void SetUp() override
  {
    std::memset(static_cast<void *>(render_active), 0, sizeof(*render_active));
    re = render_active;
    re->win_width = re->win_height = size;
    re->clip_crop = 1.0f;
    // With ones on the diagonal, x and y from -1 to 1 span the 8 pixels of the part: x = 0.5 lands
    // on pixel edge (0.5 + 1) / 2 * 8 = 6.
    for (int i = 0; i < 4; i++) {
      winmat[i][i] = 1.0f;
    }
    std::memset(static_cast<void *>(&part), 0, sizeof(part));
    part.disp_rect = rcti{0, size, 0, size};
    part.width = part.height = size;
    obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    // The box runs from -1 to 1 on each axis, enough to hold the quads that the tests build.
    for (int i = 0; i < 6; i++) {
      obr->bbox[i] = i < 3 ? -1.0f : 1.0f;
    }
    std::memset(&ma, 0, sizeof(ma));
    ma.mode = MA_TRANSP | MA_ZTRANSP;
    // One head block per pixel, indexed y * size + x. Zeroed memory matters: p[0] == 0 is what
    // marks a pixel as empty.
    apixbuf = MEM_calloc_array<APixStr>(size * size, "APixbuf");
  }
  void TearDown() override
  {
    // Overflow blocks live in the pools and head blocks in apixbuf, so both have to be released.
    apixstr_pools_free(&pools);
    MEM_free_block(apixbuf);
    rdb_free(re);
  }
  // The post-increment of totvert picks the next unused index and grows the object, so each call
  // gives a new vertex.
  RenderVertex *vert(float x, float y, float z)
  {
    RenderVertex *v = findOrAddVert(obr, obr->totvert++);
    v->co[0] = x;
    v->co[1] = y;
    v->co[2] = z;
    return v;
  }
  // Covers the whole part at constant depth. Faces are numbered from 1 in the entries, so the
  // first quad of a test appears there as 1.
  RenderFace *quad(float z, Material *m)
  {
    RenderFace *f = findOrAddVlak(obr, obr->totface++);
    f->v1 = vert(-1, -1, z);
    f->v2 = vert(1, -1, z);
    f->v3 = vert(1, 1, z);
    f->v4 = vert(-1, 1, z);
    f->mat = m;
    return f;
  }
  // Adds its instances to those already there, so a second call in one test would draw the object
  // more often. Tests that need two passes over the same instances call zpass_transparent
  // themselves.
  int run(int samples, const float (*jitter)[2], int instances = 1)
  {
    for (int i = 0; i < instances; i++) {
      rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
    }
    rdb_pack_instances(re);
    return zpass_transparent(&part, re, apixbuf, &pools, 1, 0, winmat, size, size, samples,
                             jitter, 0);
  }
  /* Entries of pixel (x, y) in list order. */
  int entries(int x, int y, int *blocks = nullptr) const
  {
    // Slots of a block fill from 0 upwards, so the first zero p ends the count for that block. The
    // head block is counted even when empty: a bare pixel gives 0 entries and 1 block.
    int count = 0, nblocks = 0;
    for (const APixStr *ap = apixbuf + y * size + x; ap; ap = ap->next) {
      nblocks++;
      for (int k = 0; k < 4 && ap->p[k]; k++) {
        count++;
      }
    }
    if (blocks) {
      *blocks = nblocks;
    }
    return count;
  }

  static constexpr int size = 8;
  RenderSession *re = nullptr;
  float winmat[4][4] = {};
  RenderPart part;
  ObjectRen *obr = nullptr;
  Material ma;
  APixStr *apixbuf = nullptr;
  ListBase pools = {nullptr, nullptr};
};

// The triangle slopes from 0.2 at the left to 0.4 at the right, so the two jittered sub-samples
// meet it at different depths, yet must merge into one entry.
TEST_F(TransparentPassTest, SubSamplesOfOneFaceShareAnEntry)
{
  re->sample_count = 2;
  const float jitter[2][2] = {{0.1f, 0.1f}, {-0.1f, -0.1f}};
  RenderFace *f = findOrAddVlak(obr, obr->totface++);
  f->v1 = vert(-1, -1, 0.2f);
  f->v2 = vert(1, -1, 0.4f);
  f->v3 = vert(1, 1, 0.4f);
  f->mat = &ma;
  EXPECT_EQ(run(2, jitter), 1);
  const APixStr &ap = apixbuf[3 * size + 5];
  EXPECT_EQ(ap.p[0], 1);
  // Bits 0 and 1 stand for sub-samples 0 and 1; 0x3 means that both hit the face.
  EXPECT_EQ(ap.mask[0], 0x3);
  EXPECT_EQ(ap.p[1], 0);
  /* The depth is the first sub-sample's, before the second moved along the slope. */
  EXPECT_GT(ap.z[0], int(0.2 * 2147483648.0));
}

// Both entries carry the same face number, so the instance in obi is all that tells them apart.
TEST_F(TransparentPassTest, OneFaceFromTwoInstancesGivesTwoEntries)
{
  quad(0.5f, &ma);
  run(1, nullptr, 2);
  const APixStr &ap = apixbuf[0];
  EXPECT_EQ(entries(0, 0), 2);
  EXPECT_EQ(ap.p[0], ap.p[1]);
  EXPECT_NE(ap.obi[0], ap.obi[1]);
}

TEST_F(TransparentPassTest, EnvironmentMapTurnMovesTheInstance)
{
  /* A small quad on the left half, moved right by an environment map's turn of the database. */
  RenderFace *f = findOrAddVlak(obr, obr->totface++);
  f->v1 = vert(-1, -1, 0.5f);
  f->v2 = vert(-0.5f, -1, 0.5f);
  f->v3 = vert(-0.5f, 1, 0.5f);
  f->v4 = vert(-1, 1, 0.5f);
  f->mat = &ma;
  ObjectInstanceRen *obi = rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
  // Flag and matrix are set before packing, so the packed instance carries them.
  obi->flag |= R_INST_ENV_TRANSFORMED;
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      obi->mat[i][j] = i == j ? 1.0f : 0.0f;
    }
  }
  // Row 3 holds the translation. The quad's x range of -1 to -0.5 becomes 0.5 to 1, which moves it
  // from pixel columns 0 and 1 to columns 6 and 7.
  obi->mat[3][0] = 1.5f;
  rdb_pack_instances(re);
  zpass_transparent(&part, re, apixbuf, &pools, 1, 0, winmat, size, size, 1, nullptr, 0);
  EXPECT_EQ(entries(0, 4), 0) << "not where the quad stood";
  EXPECT_EQ(entries(6, 4), 1) << "where the turn put it";
}

// A block holds four entries. Five stacked quads therefore need the head block and one pooled
// block in each pixel.
TEST_F(TransparentPassTest, FifthFaceOpensABlockAndOverflowOpensPools)
{
  for (int i = 0; i < 5; i++) {
    quad(0.1f * float(i + 1), &ma);
  }
  run(1, nullptr);
  int blocks = 0;
  EXPECT_EQ(entries(2, 2, &blocks), 5);
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(QVI_list_count(&pools), 1);

  /* 64 pixels used 64 overflow blocks of the first pool; 4032 more fill it, one more opens a
   * second. */
  ZSpan zspan;
  std::memset(&zspan, 0, sizeof(zspan));
  zspan.pool_list = &pools;
  const APixStrPool *pool = static_cast<const APixStrPool *>(pools.first);
  // pool_block points at the block handed out last. With 64 used that is index 63, and the next
  // call gives index 64.
  zspan.pool_block = pool->blocks + 63;
  zspan.pool_free = APIX_POOL_SIZE - 64;
  for (int i = 0; i < APIX_POOL_SIZE - 64; i++) {
    apixstr_pool_next(&zspan);
  }
  EXPECT_EQ(QVI_list_count(&pools), 1);
  APixStr *fresh = apixstr_pool_next(&zspan);
  EXPECT_EQ(QVI_list_count(&pools), 2);
  // A full pool makes the next request start at the first block of a new pool, which leaves one
  // block fewer free there.
  EXPECT_EQ(fresh, static_cast<const APixStrPool *>(pools.last)->blocks);
  EXPECT_EQ(zspan.pool_free, APIX_POOL_SIZE - 1);
}

TEST_F(TransparentPassTest, OpaqueDepthPerSubSample)
{
  /* Without anti-aliasing and without solid depth nothing is opaque. */
  std::vector<int> arectz(size * size, 0);
  transparent_depth_init(&part, arectz.data(), nullptr, 0);
  EXPECT_EQ(arectz[0], 2147483646);

  /* With anti-aliasing each sub-sample starts from the first solid sample it hit. */
  re->sample_count = 2;
  std::vector<void *> lists(size * size, nullptr);
  // The near sample covers sub-sample 0 only (mask 0x1), the far one covers both (0x3). Asking for
  // sub-sample 1 must skip the near one and give 5000 with mask 9; sub-sample 0 gives 1000.
  PixStr near_one = {nullptr, 0, 1, 1000, 7, 0x1, 0};
  PixStr far_both = {nullptr, 0, 2, 5000, 9, 0x3, 0};
  near_one.next = &far_both;
  lists[0] = &near_one;
  part.rect_pixlists = lists.data();
  std::vector<int> mask(size * size, 0);
  transparent_depth_init(&part, arectz.data(), mask.data(), 1);
  EXPECT_EQ(arectz[0], 5000);
  EXPECT_EQ(mask[0], 9);
  // An empty sample list leaves the pixel at the farthest depth.
  EXPECT_EQ(arectz[1], 0x7FFFFFFF);
  transparent_depth_init(&part, arectz.data(), nullptr, 0);
  EXPECT_EQ(arectz[0], 1000);
  // The list vector is local to this test, so the part must not keep a pointer to it.
  part.rect_pixlists = nullptr;
}

// With solid depth at 0.3, the quad at 0.5 is hidden and the one at 0.2 lacks the transparent
// mode. Just the quad at 0.1 remains, added third and so numbered 3 once the mask has removed the
// other bits of p.
TEST_F(TransparentPassTest, FacesBehindTheOpaqueSurfaceAndOtherMaterialsStayOut)
{
  std::vector<int> rectz(size * size, int(0.3 * 2147483648.0));
  part.rectz = rectz.data();
  Material opaque;
  std::memset(&opaque, 0, sizeof(opaque));
  quad(0.5f, &ma);
  quad(0.2f, &opaque);
  quad(0.1f, &ma);
  run(1, nullptr);
  EXPECT_EQ(entries(4, 4), 1);
  EXPECT_EQ(apixbuf[4 * size + 4].p[0] & RE_FACE_NUMBER_MASK, 3);
  part.rectz = nullptr;
}

TEST_F(TransparentPassTest, DepthOffsetMovesEntriesButNotShadowCasters)
{
  ma.zoffs = 0.25f;
  ma.mode |= MA_SHADBUF;
  quad(0.5f, &ma);
  rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
  rdb_pack_instances(re);
  zpass_transparent(&part, re, apixbuf, &pools, 1, 0, winmat, size, size, 1, nullptr, 0);
  const int moved = apixbuf[0].z[0];
  // Without clearing, the second pass would find slot 0 taken and z[0] would still show the first
  // pass.
  std::memset(apixbuf, 0, sizeof(APixStr) * size * size);
  zpass_transparent(&part, re, apixbuf, &pools, 1, 0, winmat, size, size, 1, nullptr, 1);
  const int plain = apixbuf[0].z[0];
  // A float has 24 significant bits, so its steps near 2^30 are 64 to 128 wide; the tolerance of
  // 512 covers a few of them.
  EXPECT_NEAR(double(plain), 0.5 * 2147483648.0, 512.0);
  EXPECT_NEAR(double(plain - moved), 0.25 * 2147483648.0, 512.0);
}

/* A deep lamp buffer from real geometry: a half-transparent caster lets half the light pass. */
TEST_F(TransparentPassTest, DeepBufferFromTheLampPass)
{
  ma.mode = MA_SHADBUF;
  ma.shad_alpha = 0.5f;
  quad(-1.0f, &ma); /* the lamp looks down -z */
  rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
  rdb_pack_instances(re);
  RenderLamp lar;
  std::memset(&lar, 0, sizeof(lar));
  lar.buftype = LA_SHADBUF_DEEP;
  lar.buffers = 1;
  lar.samp = 1;
  // The quad's edges lie 1 off the axis at distance 1, which is 45 degrees, while 0.5 is the
  // cosine of 60 degrees. The view is therefore wider than the quad and its corner pixels stay
  // empty.
  lar.spot_cos = 0.5f;
  lar.shadow_buffer = MEM_calloc_struct<ShadowBuffer>("initshadbuf");
  ShadowBuffer *shb = lar.shadow_buffer;
  shb->size = 16;
  shb->samp = 1;
  shb->clipsta = 0.5f;
  shb->clipend = 2.0f;
  for (int i = 0; i < 4; i++) {
    shb->viewmat[i][i] = 1.0f;
  }
  shadow_buffer_make(re, &lar);
  const ShadowSampleBuffer *ssb = static_cast<const ShadowSampleBuffer *>(shb->buffers.first);
  // The two assertions stop the test before a null buffer is dereferenced below.
  ASSERT_NE(ssb, nullptr);
  ASSERT_NE(ssb->deep_samples, nullptr);
  int covered = 0;
  // 256 is the 16 x 16 pixels given by shb->size.
  for (int i = 0; i < 256; i++) {
    covered += ssb->deep_counts[i] > 0;
  }
  EXPECT_GT(covered, 0);
  EXPECT_EQ(ssb->deep_counts[0], 0) << "the corner lies outside the quad";
  /* The centre pixel: lit in front of the caster, half the light behind it. */
  const int centre = 8 * 16 + 8;
  float band;
  const DeepShadowSample *s = ssb->deep_samples[centre];
  const int count = ssb->deep_counts[centre];
  EXPECT_EQ(deep_visibility_read(s, count, -2000000000, 0, &band), 1.0f);
  EXPECT_EQ(deep_visibility_read(s, count, 2100000000, 0, &band), 0.5f);
  /* The same through the shading lookup, at a point behind the caster on the lamp axis. */
  const float behind[3] = {0.0f, 0.0f, -1.9f}, d[3] = {0, 0, 0};
  EXPECT_NEAR(shadow_buffer_test(re, shb, behind, d, d, 1.0f, 0.0f), 0.5f, 1e-4f);
  const float front[3] = {0.0f, 0.0f, -0.6f};
  EXPECT_EQ(shadow_buffer_test(re, shb, front, d, d, 1.0f, 0.0f), 1.0f);
  // The lamp is a local variable, so its shadow buffer is released here by hand.
  shadow_buffer_free(&lar);
}

}  // namespace
