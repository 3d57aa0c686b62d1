#include "convert_fixture.h"
#include "material_shade.h"
#include "occlusion.h"
#include "shading_point.h"

#include "RE_bake.h"
#include "RE_hooks.h"
#include "RE_raytrace.h"

#include "IMB_imbuf_types.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_world.h"

#include "image_types.h"
#include "world_types.h"

#include "QVI_threads_platform.h"

#include <cmath>

namespace
{

TEST(BakeTexel, ChannelsToBytesAroundTheTopThreshold)
{
  struct Case {
    float c;
    int byte;
  };
  const Case cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.5f, 128}, {0.998f, 254}, {0.999f, 255},
                        {2.0f, 255}};
  for (const Case &c : cases) {
    EXPECT_EQ(int(bake_channel_to_byte(c.c)), c.byte) << c.c;
  }
}

std::string mask_text(const std::vector<char> &m, int w, int h)
{
  std::string s;
  for (int y = h - 1; y >= 0; y--) {
    for (int x = 0; x < w; x++) {
      s += char('0' + m[size_t(y * w + x)]);
    }
    s += '\n';
  }
  return s;
}

TEST(BakeMask, GrowthMarksNeighboursOfBakedTexels)
{
  struct Case {
    const char *before, *after; /* top row first */
    int w, h;
  };
  const Case cases[] = {
      /* Eight neighbours from the second column on. */
      {"00000\n00020\n00000\n", "00111\n00121\n00111\n", 5, 3},
      /* The first column sees two columns to its right, but not the texel beside it. */
      {"00000\n02000\n00000\n", "11100\n02100\n11100\n", 5, 3},
      {"00200\n00000\n", "11210\n11110\n", 5, 2},
      /* Rows are clamped at the edges; the last column has no right neighbour. */
      {"0002\n", "0012\n", 4, 1},
  };
  for (const Case &c : cases) {
    std::vector<char> m;
    std::string before = c.before;
    for (int y = c.h - 1; y >= 0; y--) {
      for (int x = 0; x < c.w; x++) {
        m.push_back(char(before[size_t(y * (c.w + 1) + x)] - '0'));
      }
    }
    bake_mask_extend(c.w, m.data(), c.h);
    EXPECT_EQ(mask_text(m, c.w, c.h), c.after) << c.before;
  }
}

/* UVs of a quad covering [u0, u1] x [0, 1], corners in face order. */
auto uv_rect(float u0, float u1)
{
  return [u0, u1](int, int c) -> std::array<float, 2> {
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {0, 0, 1, 1};
    return {us[c], vs[c]};
  };
}

struct BakeTest : ConvertFixture {
  Material *last_material = nullptr;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    drop_arena();
    scene->r.threads = 2;
    scene->r.bake_filter = 0;
    scene->r.bake_flag = 0;
    scene->r.mode = 0;
    scene->r.bake_normal_space = RE_BAKE_SPACE_CAMERA;
  }

  Image *add_image(int size, bool use_float, const float fill[4])
  {
    Image *ima = QKE_image_add_generated("Bake", size, size, use_float ? 1 : 0, 0, fill);
    ImBuf *ibuf = QKE_image_get_buffer(ima, nullptr);
    EXPECT_NE(ibuf, nullptr);
    return ima;
  }

  static ImBuf *buffer(Image *ima) { return QKE_image_get_buffer(ima, nullptr); }

  /* Every face of ob's mesh gets UVs uv(face, corner) in image ima. */
  template <typename Fn> static void map_uv(Object *ob, Image *ima, Fn uv)
  {
    Mesh *me = mesh_of(ob);
    add_uv_layer(me, uv);
    MTFace *tf = me->mtface;
    for (int f = 0; f < me->totface; f++) {
      tf[f].tpage = ima;
    }
  }

  int bake(int type, Object *actob = nullptr)
  {
    scene->r.bake_mode = short(type);
    render_db_free(re);
    re->flags = 0;
    render_db_build_for_bake(re, QKE_globals.main, scene, 1, type, actob);
    return RE_bake_shade_all_selected(re, type, actob, nullptr);
  }

  /* A square of side 2 at depth z whose render normal is +z (render normals point away from
   * the camera, so it is wound clockwise as the camera sees it), mapped onto [u0, u1] x [0, 1],
   * selected. */
  Object *add_front(const char *name, float z, Image *ima, float u0, float u1, float x = 0.0f,
                    float size = 1.0f)
  {
    Object *ob = add_mesh_object(name,
                                 {{x - size, -size, z}, {x + size, -size, z},
                                  {x + size, size, z}, {x - size, size, z}},
                                 {{0, 3, 2, 1}});
    last_material = add_material(ob, 1);
    ob->flag |= BA_SELECT;
    if (ima) {
      map_uv(ob, ima, uv_rect(u0, u1));
    }
    return ob;
  }

  static const float *texel(Image *ima, int x, int y)
  {
    ImBuf *ibuf = buffer(ima);
    return ibuf->float_pixels + 4 * (size_t(y) * size_t(ibuf->width) + size_t(x));
  }
};

TEST_F(BakeTest, CameraSpaceNormalsMapToColours)
{
  const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  Image *ima = add_image(8, true, grey);
  /* Render normals +z and +y. */
  add_front("Front", -5.0f, ima, 0.0f, 0.5f);
  Object *up = add_mesh_object("Up", {{-1, 2, -4}, {-1, 2, -6}, {1, 2, -6}, {1, 2, -4}},
                               {{0, 1, 2, 3}});
  add_material(up, 1);
  up->flag |= BA_SELECT;
  map_uv(up, ima, uv_rect(0.5f, 1.0f));
  EXPECT_EQ(bake(RE_BAKE_NORMALS), 2);
  struct Case {
    int x;
    float want[3];
  };
  const Case cases[] = {{1, {0.5f, 0.5f, 1.0f}}, {6, {0.5f, 0.0f, 0.5f}}};
  for (const Case &c : cases) {
    for (int y = 1; y < 7; y++) {
      const float *p = texel(ima, c.x, y);
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(p[k], c.want[k], 1e-5f) << c.x << "," << y << " channel " << k;
      }
      EXPECT_EQ(p[3], 1.0f);
    }
  }
  EXPECT_EQ(RE_bake_last_image(), ima);
  EXPECT_TRUE(buffer(ima)->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
  /* The float pixels were copied into bytes. */
  const unsigned char *b = reinterpret_cast<const unsigned char *>(buffer(ima)->byte_pixels);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(int(b[4 * (3 * 8 + 1) + 2]), 255);
}

/* Bake threads that cannot start leave their share to the caller, which would otherwise wait
 * for them for ever. */
TEST_F(BakeTest, ThreadsThatCannotStartLeaveTheirShareToTheCaller)
{
  const QVI_ThreadsPlatform saved = qvi_threads_platform;
  qvi_threads_platform.thread_create = [](pthread_t *, const pthread_attr_t *, void *(*)(void *),
                                          void *) { return EAGAIN; };
  const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  Image *ima = add_image(8, true, grey);
  add_front("Front", -5.0f, ima, 0.0f, 1.0f);
  testing::internal::CaptureStderr();
  EXPECT_EQ(bake(RE_BAKE_NORMALS), 1);
  testing::internal::GetCapturedStderr();
  qvi_threads_platform = saved;
  EXPECT_NEAR(texel(ima, 4, 4)[2], 1.0f, 1e-5f);
}

TEST_F(BakeTest, MarginOnlyWithAFilterAndAMask)
{
  const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  for (int filter : {0, 2}) {
    SCOPED_TRACE(filter);
    Image *ima = add_image(16, true, grey);
    Object *ob = add_front("Front", -5.0f, ima, 0.0f, 0.5f);
    scene->r.bake_filter = short(filter);
    bake(RE_BAKE_NORMALS);
    /* Texel columns 0..7 are baked blue; beyond them the margin, then the cleared ring. */
    for (int x = 6; x < 16; x++) {
      const float *p = texel(ima, x, 8);
      float want_b = 0.2f;
      if (x < 8 || (filter && x < 8 + filter)) {
        want_b = 1.0f;
      }
      else if (filter && x < 8 + filter + 2) {
        want_b = 0.0f;
      }
      EXPECT_NEAR(p[2], want_b, 1e-5f) << x;
    }
    Base *base = static_cast<Base *>(scene->base.last);
    QVI_list_unlink(&scene->base, base);
    MEM_free_block(base);
    ob->flag &= ~BA_SELECT;
  }
}

TEST_F(BakeTest, ClearedImagesGrowTheMarginIntoTransparentTexels)
{
  const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  Image *ima = add_image(16, true, grey);
  add_front("Front", -5.0f, ima, 0.0f, 0.5f);
  scene->r.bake_filter = 3;
  scene->r.bake_flag = RE_BAKE_CLEAR;
  bake(RE_BAKE_NORMALS);
  for (int x = 6; x < 16; x++) {
    const float *p = texel(ima, x, 8);
    EXPECT_NEAR(p[2], x < 11 ? 1.0f : 0.0f, 1e-5f) << x;
  }
}

struct DisplacementTest : BakeTest {
  Image *ima = nullptr;
  Object *low = nullptr, *high = nullptr;
  Material *high_material = nullptr;

  /* The active low square at depth -5 with render normal +z; the target, a larger square at x
   * offset x, is moved to depth -5 + offset by target_at. */
  void SetUp() override
  {
    BakeTest::SetUp();
    const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    ima = add_image(4, true, grey);
    low = add_front("Low", -5.0f, ima, 0.0f, 1.0f);
    high = add_front("High", -5.0f, nullptr, 0.0f, 0.0f, 0.0f, 3.0f);
    high_material = last_material;
    scene->r.mode |= R_RAYTRACE;
  }

  void target_at(float offset, float x = 0.0f)
  {
    Mesh *me = mesh_of(high);
    const float xs[4] = {-3, 3, 3, -3};
    for (int i = 0; i < 4; i++) {
      me->mvert[i].co[0] = x + xs[i];
      me->mvert[i].co[2] = -5.0f + offset;
    }
  }
};

TEST_F(DisplacementTest, NoHitWritesHalfNormalisedOrNot)
{
  /* The target lies beside the low square, out of every ray's way. */
  target_at(0.5f, 10.0f);
  for (short flag : {short(0), short(RE_BAKE_NORMALIZE)}) {
    scene->r.bake_flag = flag;
    scene->r.bake_maxdist = 2.0f;
    bake(RE_BAKE_DISPLACEMENT, low);
    EXPECT_EQ(texel(ima, 1, 1)[0], 0.5f) << flag;
    EXPECT_EQ(texel(ima, 1, 1)[3], 1.0f);
  }
}

TEST_F(DisplacementTest, ReachIsTheDistanceOrFarPlusTheBias)
{
  struct Case {
    float maxdist, bias, offset;
    bool hit;
  };
  /* Rays of reach 1e33 also find what lies a hair behind their start, so the sign of a far hit
   * is not checked. */
  const Case far_cases[] = {{0.0f, 0.0f, 1000.0f, true}, {0.0f, 0.0f, -1.0e6f, true}};
  for (const Case &c : far_cases) {
    SCOPED_TRACE(c.offset);
    target_at(c.offset);
    scene->r.bake_flag = 0;
    scene->r.bake_maxdist = c.maxdist;
    scene->r.bake_biasdist = c.bias;
    bake(RE_BAKE_DISPLACEMENT, low);
    EXPECT_NEAR(std::fabs(texel(ima, 1, 1)[0] - 0.5f), std::fabs(c.offset),
                std::fabs(c.offset) * 1e-5f);
  }
  const Case cases[] = {
      {10.0f, 1.0f, 9.5f, true},
      {10.0f, 1.0f, 10.5f, false},
      /* Behind the surface the ray starts one bias back and reaches one more. */
      {10.0f, 1.0f, -11.5f, true},
      {10.0f, 1.0f, -12.5f, false},
      {10.0f, 0.0f, -10.5f, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxdist << " " << c.bias << " " << c.offset);
    target_at(c.offset);
    scene->r.bake_flag = 0;
    scene->r.bake_maxdist = c.maxdist;
    scene->r.bake_biasdist = c.bias;
    bake(RE_BAKE_DISPLACEMENT, low);
    /* A hit along the normal counts negative. */
    const float want = c.hit ? -c.offset + 0.5f : 0.5f;
    EXPECT_NEAR(texel(ima, 1, 1)[0], want, std::fabs(c.offset) * 1e-5f + 1e-4f);
  }
  /* Normalised over [-maxdist, maxdist]. */
  target_at(5.0f);
  scene->r.bake_flag = RE_BAKE_NORMALIZE;
  scene->r.bake_maxdist = 10.0f;
  scene->r.bake_biasdist = 0.0f;
  bake(RE_BAKE_DISPLACEMENT, low);
  EXPECT_NEAR(texel(ima, 1, 1)[0], 0.25f, 1e-5f);
}

TEST_F(BakeTest, AmbientOcclusionOfACubeOnAFloor)
{
  World *wo = QKE_world_create("World");
  wo->mode |= 0x40;
  wo->ao_gather_method = 1;
  wo->ao_approx_error = 0.05f;
  scene->world = wo;
  wo->id.us--;
  scene->r.mode |= R_SHADOW;
  scene->r.bake_flag = RE_BAKE_NORMALIZE;
  scene->r.bake_filter = 1;

  const float black[4] = {0, 0, 0, 1};
  Image *ima = add_image(24, true, black);
  /* The unit cube from z -6 to -4, its six faces side by side in v strips: bottom, top, and
   * the four sides. */
  Object *cube = add_mesh_object("Cube",
                                 {{-1, -1, -6}, {1, -1, -6}, {1, 1, -6}, {-1, 1, -6},
                                  {-1, -1, -4}, {1, -1, -4}, {1, 1, -4}, {-1, 1, -4}},
                                 {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5},
                                  {2, 3, 7, 6}, {3, 0, 4, 7}});
  Material *ma = add_material(cube, 1);
  ma->shade_flag |= MA_SHADE_APPROX_OCCLUSION;
  cube->flag |= BA_SELECT;
  map_uv(cube, ima, [](int f, int c) -> std::array<float, 2> {
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    return {us[c], (float(f) + vs[c]) / 6.0f};
  });
  Object *floor = add_mesh_object("Floor",
                                  {{-20, -20, -6.01f}, {20, -20, -6.01f}, {20, 20, -6.01f},
                                   {-20, 20, -6.01f}},
                                  {{0, 1, 2, 3}});
  add_material(floor, 1)->shade_flag |= MA_SHADE_APPROX_OCCLUSION;

  EXPECT_EQ(bake(RE_BAKE_AO), 6);
  ASSERT_NE(re->occlusion_tree, nullptr);
  auto strip_ao = [&](int f) {
    /* The middle texel of the face's strip. */
    return texel(ima, 12, f * 4 + 2)[0];
  };
  EXPECT_LT(strip_ao(0), 0.2f);  /* the bottom lies on the floor */
  EXPECT_GT(strip_ao(1), 0.95f); /* the top sees the open sky */
  for (int f = 2; f < 6; f++) {
    EXPECT_GT(strip_ao(f), 0.3f) << f; /* the sides see half floor, half sky */
    EXPECT_LT(strip_ao(f), 0.8f) << f;
    EXPECT_NEAR(strip_ao(f), strip_ao(2), 0.05f) << f;
  }
  /* Down a side, nearer the floor is darker. */
  EXPECT_LT(texel(ima, 12, 2 * 4)[0], texel(ima, 12, 2 * 4 + 3)[0]);
}

TEST_F(BakeTest, EightBitImagesAndFacesWithoutImages)
{
  const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  Image *ima = add_image(8, false, grey);
  add_front("Front", -5.0f, ima, 0.0f, 0.5f);
  Object *bare = add_mesh_object("Bare", {{-1, -1, -7}, {1, -1, -7}, {1, 1, -7}}, {{0, 1, 2, 0}});
  add_material(bare, 1);
  bare->flag |= BA_SELECT;
  EXPECT_EQ(bake(RE_BAKE_NORMALS), 1);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(buffer(ima)->byte_pixels);
  const unsigned char *t = p + 4 * (3 * 8 + 1);
  EXPECT_EQ(int(t[0]), 128);
  EXPECT_EQ(int(t[1]), 128);
  EXPECT_EQ(int(t[2]), 255);
  EXPECT_EQ(int(t[3]), 255);
}

} // namespace

namespace
{

TEST_F(DisplacementTest, SelectedToActiveShadesTheNearestSurfaceHit)
{
  Material *near_ma = high_material;
  near_ma->r = 0.25f;
  near_ma->g = 0.5f;
  near_ma->b = 0.75f;
  near_ma->alpha = 1.0f;
  /* A farther red square on the other side must lose against the nearer one. */
  Object *far = add_front("Far", -5.0f - 3.0f, nullptr, 0.0f, 0.0f, 0.0f, 3.0f);
  (void)far;
  Material *far_ma = last_material;
  far_ma->r = 1.0f;
  far_ma->g = far_ma->b = 0.0f;
  target_at(1.0f);
  scene->r.bake_maxdist = 0.0f;
  scene->r.bake_biasdist = 0.0f;
  bake(RE_BAKE_TEXTURE, low);
  const float *p = texel(ima, 1, 1);
  EXPECT_NEAR(p[0], 0.25f, 1e-5f);
  EXPECT_NEAR(p[1], 0.5f, 1e-5f);
  EXPECT_NEAR(p[2], 0.75f, 1e-5f);
}

} // namespace

namespace
{

TEST_F(BakeTest, NormalSpaces)
{
  /* Render normal +y in the object, which is turned a quarter about z: -x in the view. */
  const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  Image *ima = add_image(8, true, grey);
  Object *ob = add_mesh_object("Up", {{-1, 2, -4}, {-1, 2, -6}, {1, 2, -6}, {1, 2, -4}},
                               {{0, 1, 2, 3}});
  add_material(ob, 1);
  ob->flag |= BA_SELECT;
  map_uv(ob, ima, uv_rect(0.0f, 1.0f));
  QVI_m4_identity(ob->obmat);
  ob->obmat[0][0] = 0.0f;
  ob->obmat[0][1] = 1.0f;
  ob->obmat[1][0] = -1.0f;
  ob->obmat[1][1] = 0.0f;
  struct Case {
    short space;
    float want[3];
  };
  const Case cases[] = {
      {RE_BAKE_SPACE_CAMERA, {0.0f, 0.5f, 0.5f}},
      {RE_BAKE_SPACE_WORLD, {0.0f, 0.5f, 0.5f}}, /* no camera: the view is the world */
      {RE_BAKE_SPACE_OBJECT, {0.5f, 0.0f, 0.5f}},
      {RE_BAKE_SPACE_TANGENT, {0.5f, 0.5f, 1.0f}},
  };
  for (const Case &c : cases) {
    scene->r.bake_normal_space = c.space;
    bake(RE_BAKE_NORMALS);
    const float *p = texel(ima, 4, 4);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(p[k], c.want[k], 1e-4f) << "space " << c.space << " channel " << k;
    }
  }
}

int break_after_first(void *handle)
{
  return ++*static_cast<int *>(handle) > 1;
}

TEST_F(BakeTest, BreakStopsBeforeTheRemainingFacesButFinishesTheImage)
{
  const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  Image *ima = add_image(8, true, grey);
  add_front("Front", -5.0f, ima, 0.0f, 0.5f);
  add_front("Second", -6.0f, ima, 0.5f, 1.0f);
  scene->r.threads = 1;
  scene->r.mode |= 0x80000; /* the thread count as set */
  int calls = 0;
  re->test_break = break_after_first;
  re->test_break_handle = &calls;
  scene->r.bake_mode = RE_BAKE_NORMALS;
  render_db_build_for_bake(re, QKE_globals.main, scene, 1, RE_BAKE_NORMALS, nullptr);
  calls = 0;
  EXPECT_EQ(RE_bake_shade_all_selected(re, RE_BAKE_NORMALS, nullptr, nullptr), 1);
  re->test_break = nullptr;
  /* The break came after the first texel: the second face is not baked, yet the image is
   * finished. */
  EXPECT_NEAR(texel(ima, 6, 4)[2], 0.2f, 1e-6f);
  EXPECT_TRUE(buffer(ima)->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
}

TEST_F(BakeTest, FullBakeInEightBitsKeepsAlphaAndManagesColour)
{
  const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  Image *ima = add_image(8, false, grey);
  add_front("Front", -5.0f, ima, 0.0f, 1.0f);
  last_material->r = last_material->g = last_material->b = 0.5f;
  last_material->emit = 1.0f;
  last_material->mode |= 0x4; /* shadeless: the colour itself */
  for (short cm : {short(0), short(1)}) {
    scene->r.color_mgt_flag = cm;
    bake(RE_BAKE_ALL);
    const unsigned char *t =
        reinterpret_cast<const unsigned char *>(buffer(ima)->byte_pixels) + 4 * (4 * 8 + 4);
    /* 0.5 linear is 188 in sRGB. */
    EXPECT_EQ(int(t[0]), cm ? 188 : 128) << cm;
    EXPECT_EQ(int(t[3]), 255);
  }
}

} // namespace
