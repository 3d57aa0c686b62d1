/* A hand-filled particle path cache rendered as strands into a frame through the whole
 * pipeline: conversion, the strand pass of the parts and strand shading. */
#include "QKE_global.h"
#include "particle_fixture.h"

#include "RE_pipeline.h"

#include "IMB_formats.h"

#include <tuple>

namespace {

struct StrandPipelineTest : ParticleFixture {
  RenderSession *rs = nullptr;
  Object *camera = nullptr;
  static constexpr int size = 32;

  void SetUp() override
  {
    ParticleFixture::SetUp();
    IMB_library_init();
    RE_pipeline_install();
    QKE_globals.background = 1;
    QKE_globals.break_flag = 0;
    scene->r.xsch = scene->r.ysch = size;
    scene->r.size = 100;
    scene->r.xparts = scene->r.yparts = 1;
    scene->r.engine[0] = '\0';
    camera = add_object(OB_CAMERA, "Camera");
    camera->data = QKE_camera_create("Camera");
    scene->camera = camera;
    /* One hair through the middle of the view, 5 units in front of the camera. */
    QVI_list_push_back(&ob->particlesystem, psys);
    ma->mode |= MA_SHLESS;
    ma->r = 1.0f;
    ma->g = ma->b = 0.0f;
    ma->alpha = 1.0f;
    ma->strand_sta = ma->strand_end = 4.0f;
    add_parents(1, [](int) { return 0; });
    paths = {make_path({{0.0f, -1.0f, -5.0f}, {0.0f, -0.5f, -5.0f}, {0.0f, 0.0f, -5.0f},
                        {0.0f, 0.5f, -5.0f}, {0.0f, 1.0f, -5.0f}})};
    link_paths();
    emitter_ready();
    rs = RE_render_acquire_named("Scene");
  }

  void TearDown() override
  {
    RE_render_free_all();
    QVI_list_unlink(&ob->particlesystem, psys);
    IMB_library_exit();
    ParticleFixture::TearDown();
  }

  /* The combined RGBA of the frame's first layer at (x, y). */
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

TEST_F(StrandPipelineTest, HandFilledPathCacheRendersAStrandIntoTheFrame)
{
  for (short osa : {short(0), short(8)}) {
    scene->r.osa = osa;
    if (osa) {
      scene->r.mode |= 0x1;
    }
    else {
      scene->r.mode &= ~0x1;
    }
    RE_render_frame(rs, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 1);
    const RenderStatsInfo *stats = RE_render_stats_get(rs);
    EXPECT_EQ(stats->strand_count, 1) << osa;
    const auto centre = pixel(size / 2, size / 2);
    EXPECT_GT(centre[3], 0.5f) << osa;
    EXPECT_GT(centre[0], 0.5f) << osa;
    EXPECT_LT(centre[1], 0.01f) << osa;
    /* Beside the hair and beyond its tip the frame stays empty. */
    EXPECT_EQ(pixel(2, size / 2)[3], 0.0f) << osa;
    EXPECT_EQ(pixel(size / 2, size - 2)[3], 0.0f) << osa;
  }
}

/* Samples behind the nearest opaque face are not shaded; a half-transparent face lets the
 * strand behind it through. */
TEST_F(StrandPipelineTest, AFaceInFrontHidesTheStrandUnlessItIsTransparent)
{
  Object *front = add_mesh_object("Front", {{-1, -1, -3}, {1, -1, -3}, {1, 1, -3}, {-1, 1, -3}},
                                  {{0, 1, 2, 3}});
  Material *fm = add_material(front, 1, "Front");
  fm->mode |= MA_SHLESS | MA_TRANSP | MA_ZTRANSP;
  fm->r = fm->b = 0.0f;
  fm->g = 1.0f;
  struct Case {
    float alpha;
    bool strand_shows;
  };
  for (const Case &c : {Case{1.0f, false}, Case{0.5f, true}}) {
    fm->alpha = c.alpha;
    RE_render_frame(rs, QKE_globals.main, scene, nullptr, unsigned(scene->lay), 1);
    const auto centre = pixel(size / 2, size / 2);
    EXPECT_GT(centre[1], 0.2f) << c.alpha;
    if (c.strand_shows) {
      EXPECT_GT(centre[0], 0.1f) << c.alpha;
    }
    else {
      EXPECT_LT(centre[0], 0.01f) << c.alpha;
    }
  }
}

} // namespace
