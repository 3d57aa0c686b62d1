/*
 * Checks the lamp's depth map and the pass that hands out a scattering material's pixels, on a few
 * flat quads under an identity window, so that the expected depths and pixels can be worked out by
 * hand. The map tests add quads to one object and then call render() once, which makes the
 * instance, packs it and fills map. The scattering test makes its own instance and part and
 * gathers the calls of a callback in a log.
 */
#include "zbuf_shadow.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "render_lamp.h"
#include "zbuf.h"

#include "MEM_guardedalloc.h"

#include "lamp_types.h"
#include "material_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>
#include <vector>

namespace
{

// One below the largest int. A face's depth in these tests is its z times 2^31, so 0.5 is
// 1073741824, and this value marks a texel that no face reached.
const int empty_depth = 2147483646;

/* A session with one object under an identity lamp window, and a 16 x 16 shadow map. */
struct ShadowMapTest : testing::Test {
  void SetUp() override
  {
    std::memset(static_cast<void *>(render_active), 0, sizeof(*render_active));
    re = render_active;
    std::memset(&lar, 0, sizeof(lar));
    std::memset(winmat, 0, sizeof(winmat));
    for (int i = 0; i < 4; i++) {
      winmat[i][i] = 1.0f;
    }
    obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    for (int i = 0; i < 6; i++) {
      obr->bbox[i] = i < 3 ? -1.0f : 1.0f;
    }
    std::memset(&caster, 0, sizeof(caster));
    caster.mode = MA_SHADBUF;
    std::memset(&plain, 0, sizeof(plain));
    // Zero is not the empty depth, so all_empty() holds only if the pass has written each texel
    // itself.
    map.assign(size * size, 0);
  }
  void TearDown() override { rdb_free(re); }
  RenderVertex *vert(float x, float y, float z)
  {
    RenderVertex *v = findOrAddVert(obr, obr->totvert++);
    v->co[0] = x;
    v->co[1] = y;
    v->co[2] = z;
    return v;
  }
  RenderFace *quad(float z, Material *ma, float half = 1.0f)
  {
    RenderFace *f = findOrAddVlak(obr, obr->totface++);
    f->v1 = vert(-half, -half, z);
    f->v2 = vert(half, -half, z);
    f->v3 = vert(half, half, z);
    f->v4 = vert(-half, half, z);
    f->mat = ma;
    f->edcode = R_EDGE_V1V2 | R_EDGE_V2V3 | R_EDGE_V3V4 | R_EDGE_V4V1;
    return f;
  }
  void render(Object *ob = nullptr)
  {
    rdb_new_instance(re, obr, ob, nullptr, 0, 0, nullptr, 1);
    rdb_pack_instances(re);
    zpass_shadow_map(re, winmat, &lar, map.data(), size, 0.0f, 0.0f);
  }
  int at(int x, int y) const { return map[size_t(y * size + x)]; }
  bool all_empty() const
  {
    for (int z : map) {
      if (z != empty_depth) {
        return false;
      }
    }
    return true;
  }

  static constexpr int size = 16;
  RenderSession *re = nullptr;
  RenderLamp lar;
  float winmat[4][4];
  ObjectRen *obr = nullptr;
  Material caster, plain;
  std::vector<int> map;
};

const int z_quarter = int(0.25 * 2147483648.0);

TEST_F(ShadowMapTest, OnlyCastingMaterialsWriteDepth)
{
  quad(0.5f, &plain);
  render();
  EXPECT_TRUE(all_empty());
}

TEST_F(ShadowMapTest, NearestCasterWins)
{
  quad(0.5f, &caster);
  quad(0.25f, &caster);
  // Nearer than both casters, so it would win if its material counted.
  quad(0.1f, &plain);
  render();
  EXPECT_EQ(at(8, 8), z_quarter);
  EXPECT_EQ(at(0, 15), z_quarter);
}

TEST_F(ShadowMapTest, HalfwayStoresTheMeanOfTheTwoNearest)
{
  lar.buftype = LA_SHADBUF_HALFWAY;
  quad(0.25f, &caster, 1.0f);
  quad(0.5f, &caster, 0.5f);
  quad(0.75f, &caster, 0.5f);
  render();
  const int z_half = int(0.5 * 2147483648.0);
  /* One face alone lies halfway between it and the empty depth. */
  EXPECT_EQ(at(0, 0), (empty_depth >> 1) + (z_quarter >> 1));
  // 536870912 + 268435456 = 805306368. Halving before adding keeps the sum within an int. The
  // third quad at 0.75 must not enter.
  EXPECT_EQ(at(8, 8), (z_half >> 1) + (z_quarter >> 1));
}

TEST_F(ShadowMapTest, ExcludedObjectCastsNothing)
{
  // The test needs just an address that equals exclude_object and is not null, and plain supplies
  // one.
  Object *ob = reinterpret_cast<Object *>(&plain);
  re->exclude_object = ob;
  quad(0.25f, &caster);
  render(ob);
  EXPECT_TRUE(all_empty());
}

TEST_F(ShadowMapTest, LampLayersLimitTheCasters)
{
  // The lamp's mask 2 and the instance's layer 1 share no bit. Other tests cast with lay at 0, so
  // it is this flag that makes the layers count.
  lar.mode = RE_LA_LAYER_SHADOW;
  lar.lay = 2;
  quad(0.25f, &caster);
  render();
  EXPECT_TRUE(all_empty());
}

TEST_F(ShadowMapTest, StrandFaceCastsItsEdgesOnly)
{
  RenderFace *f = quad(0.25f, &caster, 0.5f);
  f->flag |= R_FACE_STRAND;
  render();
  /* The edge x = -0.5 lands on raster x 3.5, row y = -0.5 on raster y 3.5. */
  EXPECT_EQ(at(8, 8), empty_depth);
  EXPECT_EQ(at(3, 8), z_quarter);
  EXPECT_EQ(at(8, 3), z_quarter);
  // This pixel lies on the diagonal v1-v3, which splits the quad but is not one of its edges.
  EXPECT_EQ(at(5, 5), empty_depth);
}

/* ---- The scattering pass ---- */

struct ScatterPixel {
  int obi, face, x, y;
  // face keeps its ZB_QUAD_SECOND bit here, so the halves of a quad stay apart and only a pixel
  // repeated within one triangle makes the set smaller than the list.
  bool operator<(const ScatterPixel &o) const
  {
    return std::tie(obi, face, x, y) < std::tie(o.obi, o.face, o.x, o.y);
  }
};
struct ScatterLog {
  std::vector<ScatterPixel> pixels;
  std::vector<int> depths;
};
void collect(void *handle, int obi, int face, int x, int y, int z)
{
  ScatterLog *log = static_cast<ScatterLog *>(handle);
  log->pixels.push_back({obi, face, x, y});
  log->depths.push_back(z);
}

TEST_F(ShadowMapTest, ScatterPassHandsEveryPixelOfTheMaterialsFaces)
{
  re->win_width = re->win_height = 8;
  re->clip_crop = 1.0f;
  std::memcpy(re->win_mat, winmat, sizeof(winmat));
  Material sss;
  std::memset(&sss, 0, sizeof(sss));
  re->sss_material = &sss;
  quad(0.25f, &sss);
  quad(0.5f, &sss);
  // The nearest quad, yet it must neither be handed on nor hide the other two.
  quad(0.1f, &plain);
  rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
  rdb_pack_instances(re);
  RenderPart part;
  std::memset(static_cast<void *>(&part), 0, sizeof(part));
  part.disp_rect = rcti{0, 8, 0, 8};
  part.width = part.height = 8;

  ScatterLog log;
  zpass_scatter(&part, 1, &log, collect);
  std::set<ScatterPixel> seen(log.pixels.begin(), log.pixels.end());
  EXPECT_EQ(seen.size(), log.pixels.size()) << "a pixel of one triangle came twice";
  /* Both faces, both triangles of each quad: 64 pixels per face, split along the diagonal. */
  int per_face[3] = {0, 0, 0};
  for (const ScatterPixel &p : log.pixels) {
    EXPECT_EQ(p.obi, 0);
    const int face = p.face & ~ZB_QUAD_SECOND;
    ASSERT_TRUE(face == 1 || face == 2) << face;
    per_face[face]++;
  }
  EXPECT_EQ(per_face[1], 64);
  EXPECT_EQ(per_face[2], 64);
  /* Face order: every pixel of the first face comes before the second's. */
  EXPECT_EQ(log.pixels.front().face & ~ZB_QUAD_SECOND, 1);
  EXPECT_EQ(log.pixels.back().face & ~ZB_QUAD_SECOND, 2);
  EXPECT_NEAR(double(log.depths.front()), double(z_quarter), 256.0);
}

}  // namespace
