/*
 * Checks irregular shadow buffers, in which the lamp's shadow is worked out for the exact points
 * seen by a render part. The fixture sets up the part's face and instance maps with a receiver
 * plane; a test adds caster quads in front of it, calls build() once, and reads the light per
 * pixel with light(). Casters must be added before build(), since that packs the instances and
 * creates the shadow data. A last test drives the sample tree directly to its depth limit.
 */
#include "shadow_irregular.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "shadow_buffer.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_memarena.h"

#include "group_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

/* An orthographic 8 x 8 image of a receiver plane at z 0.5 under an irregular spot lamp whose
 * projection is the identity, so that view x, y in -1..1 cover the lamp buffer. */
struct IrregularTest : testing::Test {
  void SetUp() override
  {
    std::memset(static_cast<void *>(render_active), 0, sizeof(*render_active));
    re = render_active;
    re->win_width = re->win_height = size;
    re->clip_crop = 1.0f;
    re->settings.mode = R_ORTHO;
    for (int i = 0; i < 4; i++) {
      re->win_mat[i][i] = 1.0f;
    }
    obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    for (int i = 0; i < 6; i++) {
      obr->bbox[i] = i < 3 ? -1.0f : 1.0f;
    }
    std::memset(&receiver, 0, sizeof(receiver));
    receiver.mode = MA_SHADBUF;
    receiver.shad_alpha = 1.0f;
    std::memset(&half, 0, sizeof(half));
    half.mode = MA_SHADBUF;
    half.shad_alpha = 0.5f;
    // The receiver has to be the first quad: rectp below is filled with face number 1, which is
    // one-based and means this face.
    quad(-1, 1, 0.5f, &receiver);

    std::memset(&lar, 0, sizeof(lar));
    lar.type = LA_SPOT;
    lar.buftype = LA_SHADBUF_IRREGULAR;
    lar.shadow_buffer = MEM_calloc_struct<ShadowBuffer>("initshadbuf");
    lar.shadow_buffer->size = 1024;
    for (int i = 0; i < 4; i++) {
      lar.shadow_buffer->persmat[i][i] = 1.0f;
    }
    std::memset(&go, 0, sizeof(go));
    go.lampren = &lar;
    QVI_list_push_back(&re->lights, &go);

    std::memset(static_cast<void *>(&part), 0, sizeof(part));
    part.disp_rect = rcti{0, size, 0, size};
    part.width = part.height = size;
    rectp.assign(size * size, 1);
    // Instance index 0 for each pixel, matching the single instance that build() adds.
    recto.assign(size * size, 0);
    part.rectp = rectp.data();
    part.recto = recto.data();
  }
  void TearDown() override
  {
    // Runs while the lamp still has its shadow buffer and is still in the light list, because the
    // results to free hang on that buffer. Only then can the buffer, the list and the database go.
    isb_free(&part);
    MEM_free_block(lar.shadow_buffer);
    re->lights = {nullptr, nullptr};
    rdb_free(re);
  }
  // Gives the quad four vertices of its own and raises the object's counts, so faces are numbered
  // in the order of the calls. z is the same at all corners and must stay within the object's box
  // of -1..1.
  void quad(float x0, float x1, float z, Material *ma)
  {
    RenderFace *f = findOrAddVlak(obr, obr->totface++);
    RenderVertex *v[4];
    const float co[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
    for (int i = 0; i < 4; i++) {
      v[i] = findOrAddVert(obr, obr->totvert++);
      v[i]->co[0] = co[i][0];
      v[i]->co[1] = co[i][1];
      v[i]->co[2] = z;
    }
    f->v1 = v[0];
    f->v2 = v[1];
    f->v3 = v[2];
    f->v4 = v[3];
    f->no[2] = 1.0f;
    f->mat = ma;
  }
  void build()
  {
    rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
    rdb_pack_instances(re);
    isb_create(&part, nullptr);
  }
  float light(int x, int y, int depth = 0)
  {
    // The lookup goes by pixel and depth, so a zeroed point with just these set is enough. No
    // position or normal is needed.
    auto shi = std::make_unique<ShadingPoint>();
    std::memset(static_cast<void *>(shi.get()), 0, sizeof(ShadingPoint));
    shi->pixel_x = x;
    shi->pixel_y = y;
    shi->depth = depth;
    return isb_lookup(shi.get(), lar.shadow_buffer);
  }
  const IrregularShadowResult *result() const
  {
    return static_cast<const IrregularShadowResult *>(lar.shadow_buffer->irregular_results[0]);
  }

  static constexpr int size = 8;
  RenderSession *re = nullptr;
  ObjectRen *obr = nullptr;
  Material receiver, half;
  RenderLamp lar;
  GroupObject go;
  RenderPart part;
  std::vector<int> rectp, recto;
};

TEST_F(IrregularTest, TwoHalfCastersShadowFullyAndNoFaceShadowsItself)
{
  quad(-1, 0, -0.5f, &half);
  quad(-1, 0, -0.2f, &half);
  build();
  ASSERT_NE(result(), nullptr);
  ASSERT_NE(result()->shadow_counts, nullptr);
  // Column 2 looks at x around -0.5, under the casters that cover -1..0. Column 6 is at x around
  // 0.5, where only the receiver lies. The outermost rows are left out.
  for (int y = 1; y < size - 1; y++) {
    // 4096 is the count for full shadow: two casters of alpha 0.5 add up to it, and the light
    // becomes 0.
    EXPECT_EQ(result()->shadow_counts[y * size + 2], 4096) << y;
    EXPECT_EQ(light(2, y), 0.0f) << y;
    /* The receiver casts too, but never onto its own samples. */
    EXPECT_EQ(light(6, y), 1.0f) << y;
  }
  EXPECT_EQ(light(2, 3, 1), 1.0f) << "ray bounces are not irregularly shadowed";
}

TEST_F(IrregularTest, OneHalfCasterShadowsHalf)
{
  quad(-1, 0, -0.5f, &half);
  build();
  EXPECT_FLOAT_EQ(light(2, 3), 0.5f);
}

TEST_F(IrregularTest, PartWithoutMappedPixelsReadsLit)
{
  quad(-1, 0, -0.5f, &half);
  // Face number 0 means that no face is seen, so there are no samples to shadow. A result is still
  // made, but without counts, and the lookup must take that as lit.
  std::fill(rectp.begin(), rectp.end(), 0);
  build();
  ASSERT_NE(result(), nullptr);
  EXPECT_EQ(result()->shadow_counts, nullptr);
  EXPECT_EQ(light(2, 3), 1.0f);
}

TEST(IrregularTree, LeafAtTheDepthLimitFails)
{
  MemoryArena *arena = QVI_memarena_create(1 << 20, "isb arena");
  // Nodes are expected to start zeroed: a null left child is what marks a leaf, both here and in
  // the walk below.
  QVI_memarena_zeroed_on(arena);
  IrregularBranch *root = static_cast<IrregularBranch *>(
      QVI_memarena_take(arena, sizeof(IrregularBranch)));
  root->box = {0, 1024, 0, 1024, 0, 0};
  isb_split_regular(arena, root, 8);
  /* Samples at one point split the same leaf again and again. */
  std::vector<IrregularSample> samples(20000);
  int inserted = 0;
  bool failed = false;
  for (IrregularSample &s : samples) {
    // Splitting cannot separate equal points. Each split sends all samples of a full leaf to the
    // same child, until the depth limit allows no further split and the insert fails.
    s.zco[0] = s.zco[1] = 100.0f;
    s.facenr = 1;
    if (!isb_insert(arena, root, &s)) {
      failed = true;
      break;
    }
    inserted++;
  }
  ASSERT_TRUE(failed);
  int depth = 0;
  const IrregularBranch *node = root;
  while (node->left) {
    // Has to follow the tree's own rule for ties, with a value equal to the divider going left, to
    // end in the leaf that overflowed.
    node = 100.0f <= node->divider[node->axis] ? node->left : node->right;
    depth++;
  }
  // The depth includes the levels made by the regular split at the start.
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(node->totsamp, 127);
  EXPECT_GT(inserted, 1000);
  QVI_memarena_delete(arena);
}

}  // namespace
