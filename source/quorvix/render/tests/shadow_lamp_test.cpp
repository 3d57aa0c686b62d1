/* A converted spot lamp with buffer shadows over a hand-made database, looked up through the
 * lamp loop's slot: a blocker between the lamp and a floor shadows the floor under it only. */
#include "convert_fixture.h"

#include "material_shade.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "shadow_buffer.h"
#include "shadow_buffers.h"

#include "lamp_types.h"
#include "material_types.h"

#include <cstring>
#include <memory>

namespace
{

struct ShadowLampTest : ConvertFixture {
  Material ma;
  ObjectRen *obr = nullptr;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    re->settings.mode |= R_SHADOW;
    std::memset(&ma, 0, sizeof(ma));
    ma.mode = MA_SHADBUF;
    ma.shad_alpha = 1.0f;
    obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
    square(5.0f, -10.0f);
    square(1.0f, -5.0f);
    for (int i = 0; i < 3; i++) {
      obr->bbox[i] = -10.0f;
      obr->bbox[i + 3] = 10.0f;
    }
    rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
    rdb_pack_instances(re);
  }

  /* A square of half width h facing the lamp at depth z. */
  void square(float h, float z)
  {
    const float co[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    RenderVertex *v[4];
    for (int i = 0; i < 4; i++) {
      v[i] = findOrAddVert(obr, obr->totvert++);
      v[i]->co[0] = co[i][0];
      v[i]->co[1] = co[i][1];
      v[i]->co[2] = z;
    }
    RenderFace *f = findOrAddVlak(obr, obr->totface++);
    f->v1 = v[0];
    f->v2 = v[1];
    f->v3 = v[2];
    f->v4 = v[3];
    f->no[2] = 1.0f;
    f->mat = &ma;
  }

  float light_at(RenderLamp *lar, float x, float y, float z)
  {
    auto shi = std::make_unique<ShadingPoint>();
    std::memset(static_cast<void *>(shi.get()), 0, sizeof(ShadingPoint));
    shi->co[0] = x;
    shi->co[1] = y;
    shi->co[2] = z;
    shi->dco_dx[0] = 0.01f;
    shi->dco_dy[1] = 0.01f;
    shi->material = &ma;
    std::memcpy(static_cast<void *>(render_active), re, sizeof(*re));
    return lamp_shadow_buffer_test(lar, shi.get(), 1.0f);
  }
};

TEST_F(ShadowLampTest, BlockerShadowsTheFloorUnderIt)
{
  /* The lamp at the camera, looking down -z like it (the default spot: 45 degrees, halfway). */
  for (short buftype : {short(LA_SHADBUF_HALFWAY), short(LA_SHADBUF_REGULAR)}) {
    Object *ob = add_lamp(LA_SPOT, LA_SHAD_BUF);
    static_cast<Lamp *>(ob->data)->buftype = buftype;
    render_lamp_add(re, ob);
  }
  shadow_buffers_make_all(re);
  for (RenderLamp *lar = static_cast<RenderLamp *>(re->lamps.first); lar; lar = lar->next) {
    ASSERT_NE(lar->shadow_buffer, nullptr);
    ASSERT_NE(lar->shadow_buffer->buffers.first, nullptr) << lar->buftype;
    EXPECT_EQ(light_at(lar, 0.0f, 0.0f, -10.0f), 0.0f) << "under the blocker";
    EXPECT_EQ(light_at(lar, 1.5f, -0.5f, -10.0f), 0.0f) << "inside the widened shadow";
    EXPECT_EQ(light_at(lar, 3.0f, 0.0f, -10.0f), 1.0f) << "beside the shadow";
    EXPECT_EQ(light_at(lar, 0.3f, 0.2f, -5.0f), 1.0f) << "the blocker itself";
  }
}

}  // namespace
