/*
 * Tests transparent shading at three levels: the depth sort of one pixel's entries, the merging of
 * a shaded sample into per-sample accumulators, and the full pixel loop over one quad. The last
 * two work on the global render_active, which they wipe and refill before use. In the full loop
 * the shaded colours go into rect, while the coverage mask is the return value.
 */
#include "transp_shade.h"

#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "shading_point.h"
#include "zbuf_transp.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"

#include "material_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

TEST(TranspRowSort, FarthestFirst)
{
  // The second value is the depth and the third, p, identifies the entry after sorting; a larger
  // depth is farther away.
  TranspRowEntry two[2] = {{0, 10, 1, 1, -1, 0, 0}, {0, 20, 2, 1, -1, 0, 0}};
  transp_row_sort(two, 2);
  EXPECT_EQ(two[0].p, 2);
  EXPECT_EQ(two[1].p, 1);
  TranspRowEntry three[3] = {
      {0, 5, 1, 1, -1, 0, 0}, {0, 30, 2, 1, -1, 0, 0}, {0, 10, 3, 1, -1, 0, 0}};
  transp_row_sort(three, 3);
  EXPECT_EQ(three[0].p, 2);
  EXPECT_EQ(three[1].p, 3);
  EXPECT_EQ(three[2].p, 1);
}

TEST(TranspAccumulate, OpaqueSampleLeavesNothingTransparent)
{
  std::memset(static_cast<void *>(render_active), 0, sizeof(*render_active));
  render_active->sample_count = 4;
  auto ssamp = std::make_unique<ShadingSampleSet>();
  std::memset(static_cast<void *>(ssamp.get()), 0, sizeof(ShadingSampleSet));
  std::unique_ptr<ShadingOutput[]> acc(new ShadingOutput[RE_MAX_OSA]());
  for (int s = 0; s < 4; s++) {
    acc[s].z = 1e11f;
  }
  ssamp->count = 1;
  // Covers samples 0 and 1 at half alpha. All four samples still let something through, so the
  // call returns 4, and sample 2 keeps its far depth.
  ssamp->points[0].mask = 0x3;
  ssamp->outputs[0].combined[3] = 0.5f;
  ssamp->outputs[0].z = 7.0f;
  EXPECT_EQ(transp_accumulate(0, acc.get(), ssamp.get()), 4);
  EXPECT_EQ(acc[0].z, 7.0f);
  EXPECT_EQ(acc[2].z, 1e11f);
  // The accumulators carry on from the first call: samples 0 and 1 go from 0.5 to 0.5 + 0.5 * 1 =
  // 1, so no sample stays transparent.
  ssamp->points[0].mask = 0xF;
  ssamp->outputs[0].combined[3] = 1.0f;
  EXPECT_EQ(transp_accumulate(0, acc.get(), ssamp.get()), 0);
}

/* ---- The whole pixel loop on an 8 x 8 part ---- */

struct TranspShadeTest : testing::Test {
  void SetUp() override
  {
    std::memset(static_cast<void *>(render_active), 0, sizeof(*render_active));
    re = render_active;
    re->win_width = re->win_height = size;
    re->clip_crop = 1.0f;
    // With identity matrices the quad's corners at -1 and 1 span the whole window.
    for (int i = 0; i < 4; i++) {
      re->win_mat[i][i] = 1.0f;
      re->view_inv[i][i] = 1.0f;
    }
    std::memset(static_cast<void *>(&part), 0, sizeof(part));
    part.disp_rect = rcti{0, size, 0, size};
    part.width = part.height = size;
    std::memset(static_cast<void *>(&rl), 0, sizeof(rl));
    rl.visible_layers = 1;
    // No solid layer here, so no mask comes back until a test adds one.
    rl.layer_flags = RE_LAYER_ZTRANSP | RE_LAYER_STRAND;
    rl.pass_flags = RE_PASS_COMBINED | RE_PASS_Z;
    obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    for (int i = 0; i < 6; i++) {
      obr->bbox[i] = i < 3 ? -1.0f : 1.0f;
    }
    std::memset(&ma, 0, sizeof(ma));
    // Shadeless, so the result depends on the material's colour and alpha and needs no lamps.
    ma.mode = MA_TRANSP | MA_ZTRANSP | MA_SHLESS;
    ma.r = ma.g = ma.b = 1.0f;
    ma.alpha = 1.0f;
    RenderFace *f = findOrAddVlak(obr, obr->totface++);
    const float co[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    RenderVertex *v[4];
    for (int i = 0; i < 4; i++) {
      v[i] = findOrAddVert(obr, obr->totvert++);
      v[i]->co[0] = co[i][0];
      v[i]->co[1] = co[i][1];
      v[i]->co[2] = 0.25f;
    }
    f->v1 = v[0];
    f->v2 = v[1];
    f->v3 = v[2];
    f->v4 = v[3];
    f->no[2] = -1.0f;
    f->mat = &ma;
    rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
    rdb_pack_instances(re);
    rect.assign(size * size * 4, 0.0f);
  }
  // Frees what the database built; the session itself is the global and stays.
  void TearDown() override { rdb_free(re); }
  static constexpr int size = 8;
  RenderSession *re = nullptr;
  RenderPart part;
  RenderLayer rl;
  ObjectRen *obr = nullptr;
  Material ma;
  std::vector<float> rect;
};

TEST_F(TranspShadeTest, OpaqueNearestSampleShadesAlone)
{
  unsigned short *mask = zbuffer_transp_shade(&part, &rl, rect.data(), nullptr);
  EXPECT_EQ(mask, nullptr) << "no mask without anti-aliasing";
  // Pixel 27 is column 3 of row 3, well inside the quad, and + 3 selects its alpha.
  EXPECT_FLOAT_EQ(rect[4 * 27 + 3], 1.0f);

  /* A half-transparent face over nothing leaves half coverage. */
  ma.alpha = 0.5f;
  // Cleared so that the alpha read back comes from this pass alone.
  std::fill(rect.begin(), rect.end(), 0.0f);
  zbuffer_transp_shade(&part, &rl, rect.data(), nullptr);
  EXPECT_FLOAT_EQ(rect[4 * 27 + 3], 0.5f);
}

TEST_F(TranspShadeTest, SixteenSamplesWorkSeventeenBreak)
{
  re->sample_count = 16;
  // Without jitter the sixteen samples share one position, so a pixel is covered by all of them or
  // none.
  for (int s = 0; s < 16; s++) {
    re->jitter[s][0] = re->jitter[s][1] = 0.0f;
  }
  QKE_globals.break_flag = 0;
  testing::internal::CaptureStdout();
  unsigned short *mask = zbuffer_transp_shade(&part, &rl, rect.data(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(mask, nullptr) << "no solid layer asks for a mask";
  EXPECT_EQ(QKE_globals.break_flag, 0);

  rl.layer_flags |= RE_LAYER_SOLID;
  mask = zbuffer_transp_shade(&part, &rl, rect.data(), nullptr);
  ASSERT_NE(mask, nullptr);
  // One bit per sample fills the 16-bit mask, which is why a seventeenth sample has no place.
  EXPECT_EQ(mask[27], 0xFFFF);
  // The returned mask belongs to the caller.
  MEM_free_block(mask);

  re->sample_count = 17;
  testing::internal::CaptureStdout();
  mask = zbuffer_transp_shade(&part, &rl, rect.data(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "zbuffer_transp_shade: osa too large\n");
  EXPECT_EQ(mask, nullptr);
  EXPECT_EQ(QKE_globals.break_flag, 1);
  // The flag is global, so it is put back before other tests run.
  QKE_globals.break_flag = 0;
}

}  // namespace
