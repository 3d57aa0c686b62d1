/* A volume cube in front of a white wall rendered through the whole pipeline: the pixels behind
 * the cube are darkened by its density, the ones beside it keep the wall. */
#include "QKE_global.h"
#include "convert_fixture.h"

#include "RE_pipeline.h"
#include "volumetric.h"

#include "IMB_formats.h"

#include <cmath>

namespace
{

struct VolumeRenderTest : ConvertFixture {
  RenderSession *rs = nullptr;
  Material *wall_ma = nullptr, *cube_ma = nullptr;
  static constexpr int size = 32;

  /* The closed box between lo and hi, quads wound outwards. */
  Object *box(const char *name, const float lo[3], const float hi[3])
  {
    Cos cos;
    for (int i = 0; i < 8; i++) {
      cos.push_back({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
    }
    /* Vertex 0 never comes last: a fourth index 0 would make a triangle. */
    const Faces faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return add_mesh_object(name, cos, faces);
  }

  void SetUp() override
  {
    ConvertFixture::SetUp();
    drop_arena();
    IMB_library_init();
    RE_pipeline_install();
    QKE_globals.background = 1;
    QKE_globals.break_flag = 0;
    scene->r.xsch = scene->r.ysch = size;
    scene->r.size = 100;
    scene->r.xparts = scene->r.yparts = 1;
    scene->r.engine[0] = '\0';
    scene->r.mode |= R_RAYTRACE;
    scene->r.threads = 2;
    scene->r.mode |= R_FIXED_THREADS;
    Object *camera = add_object(OB_CAMERA, "Camera");
    camera->data = QKE_camera_create("Camera");
    scene->camera = camera;

    const float wall_lo[3] = {-30.0f, -30.0f, -21.0f}, wall_hi[3] = {30.0f, 30.0f, -20.0f};
    Object *wall = box("Wall", wall_lo, wall_hi);
    wall_ma = add_material(wall, 1, "Wall");
    wall_ma->mode |= MA_SHLESS;
    wall_ma->r = wall_ma->g = wall_ma->b = 1.0f;
    wall_ma->alpha = 1.0f;

    /* The right half of the view, two units deep. */
    const float lo[3] = {0.3f, -1.0f, -6.0f}, hi[3] = {3.0f, 1.0f, -4.0f};
    Object *cube = box("Cube", lo, hi);
    cube_ma = add_material(cube, 1, "Smoke");
    cube_ma->material_type = MA_TYPE_VOLUME;
    VolumeSettings &vol = cube_ma->vol;
    vol.shade_type = RE_VOL_SHADE_SHADELESS;
    vol.stepsize_type = RE_VOL_STEP_CONSTANT;
    vol.stepsize = 0.1f;
    vol.scattering = 0.0f;
    vol.density = 1.0f;
    vol.density_scale = 1.0f;
    vol.depth_cutoff = 0.0f;
    for (int c = 0; c < 3; c++) {
      vol.transmission_col[c] = 0.0f;
    }
    rs = RE_render_acquire_named("Scene");
  }

  void TearDown() override
  {
    RE_render_free_all();
    IMB_library_exit();
    ConvertFixture::TearDown();
  }

  std::array<float, 4> pixel(int x, int y)
  {
    std::array<float, 4> out = {-1.0f, -1.0f, -1.0f, -1.0f};
    RenderResult *rr = RE_result_acquire_read(rs);
    const RenderLayer *rl = rr ? static_cast<const RenderLayer *>(rr->layers.first) : nullptr;
    if (rl && rl->rect) {
      const float *p = rl->rect + 4 * (y * rr->resolution_x + x);
      out = {p[0], p[1], p[2], p[3]};
    }
    RE_result_release(rs);
    return out;
  }
};

TEST_F(VolumeRenderTest, DensityDarkensWhatLiesBehindTheCube)
{
  /* The pixel's ray crosses the two units of the cube at a slant: 21 samples of 0.1. */
  const struct {
    float density;
    float expect; /* of the white wall seen through the cube */
  } cases[] = {{1.0f, std::exp(-2.1f)}, {0.5f, std::exp(-1.05f)}, {0.0f, 1.0f}};
  for (const auto &c : cases) {
    cube_ma->vol.density = c.density;
    RE_render_frame(rs, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 1);
    const auto behind = pixel(size * 3 / 4, size / 2);
    const auto beside = pixel(size / 4, size / 2);
    EXPECT_NEAR(beside[0], 1.0f, 1e-3f) << c.density;
    EXPECT_NEAR(beside[3], 1.0f, 1e-3f) << c.density;
    EXPECT_NEAR(behind[0], c.expect, 0.01f) << c.density;
    EXPECT_NEAR(behind[2], c.expect, 0.01f) << c.density;
    EXPECT_NEAR(behind[3], 1.0f, 1e-3f) << c.density;
    if (c.density > 0.0f) {
      EXPECT_LT(behind[1], beside[1]) << c.density;
    }
  }
}

TEST_F(VolumeRenderTest, LightCacheGivesAboutTheLightOfDirectScattering)
{
  Object *lamp = add_lamp(LA_SUN, 0);
  static_cast<Lamp *>(lamp->data)->energy = 1.0f;
  VolumeSettings &vol = cube_ma->vol;
  vol.shade_type = RE_VOL_SHADE_SHADED;
  vol.scattering = 1.0f;
  vol.density = 0.5f;
  vol.precache_resolution = 30;
  /* The cube lit by the sun over a black wall, once traced directly and once from the cache. */
  wall_ma->r = wall_ma->g = wall_ma->b = 0.0f;
  std::array<float, 4> lit[2];
  for (int cached = 0; cached < 2; cached++) {
    vol.shadeflag = cached ? MA_VOL_PRECACHESHADING : 0;
    RE_render_frame(rs, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 1);
    lit[cached] = pixel(size * 3 / 4, size / 2);
    EXPECT_EQ(pixel(size / 4, size / 2)[0], 0.0f) << cached;
  }
  EXPECT_GT(lit[0][0], 0.01f);
  EXPECT_NEAR(lit[1][0], lit[0][0], 0.1f * lit[0][0]);
  EXPECT_NEAR(lit[1][2], lit[0][2], 0.1f * lit[0][2]);
}

TEST_F(VolumeRenderTest, WithoutRayTracingTheCubeIsNotShadedAndNothingIsKept)
{
  scene->r.mode &= ~R_RAYTRACE;
  /* The camera inside a second volume: the inside test still runs while the scene converts. */
  const float lo[3] = {-1.0f, -1.0f, -1.0f}, hi[3] = {1.0f, 1.0f, 1.0f};
  Object *around = box("Around", lo, hi);
  Material *ma = add_material(around, 1, "Fog");
  ma->material_type = MA_TYPE_VOLUME;
  RE_render_frame(rs, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 1);
  EXPECT_NEAR(pixel(size / 4, size / 2)[0], 1.0f, 1e-3f);
  /* The guarded allocator's leak check at exit covers the inside test's ray structures. */
}

} // namespace
