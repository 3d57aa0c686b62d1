/*
 * Checks the pixel filter curves, the sample tables and jitter built from them, the window and
 * view matrices, and the projection of mesh vertices into sticky coordinates. The table tests work
 * on a bare zeroed session: they set the filter and the sample counts by hand, build the tables or
 * the jitter, and read the results straight from the session. The sticky tests need a whole scene
 * with camera, mesh and layers, which their fixture builds and takes apart again. Expected values
 * are mostly worked out from the filter formulas or the lens geometry.
 */
#include "RE_view.h"

#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "render_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "camera_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

TEST(FilterValue, Kinds)
{
  struct Row {
    const char *name;
    int kind;
    float x;
    float expected;
  };
  // The quadratic curve is evaluated at 1.6 times the distance, so 0.5 lands at 0.8, in its middle
  // piece.
  const float v = 1.6f * 0.5f;
  const Row rows[] = {
      {"box inside", R_FILTER_BOX, -1.0f, 1.0f},
      {"box outside", R_FILTER_BOX, 1.01f, 0.0f},
      {"tent", R_FILTER_TENT, 0.25f, 0.75f},
      {"quadratic centre", R_FILTER_QUAD, 0.0f, 0.75f},
      {"quadratic middle", R_FILTER_QUAD, 0.5f, 0.5f * (v - 1.5f) * (v - 1.5f)},
      {"cubic centre", R_FILTER_CUBIC, 0.0f, 2.0f / 3.0f},
      {"Catmull-Rom centre", R_FILTER_CATROM, 0.0f, 1.0f},
      {"Catmull-Rom end", R_FILTER_CATROM, 1.25f, 0.0f},
      {"Gaussian centre", R_FILTER_GAUSS, 0.0f, 1.0f - expf(-5.76f)},
      {"Gaussian at 1.5", R_FILTER_GAUSS, 1.5f, 0.0f},
      {"Mitchell centre", R_FILTER_MITCH, 0.0f, 8.0f / 9.0f},
      {"unknown", 9, 0.0f, 0.0f},
  };
  // The same factor of 1.6 explains the ends: Catmull-Rom reaches 2 at 1.25, and the Gaussian's
  // 5.76 is (1.5 · 1.6) squared, subtracted so that the curve meets zero at 1.5. An unknown kind
  // yields 0 instead of failing.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(RE_filter_value(row.kind, row.x), row.expected, 1e-6f);
  }
}

class SampleTablesTest : public testing::Test
{
protected:
  void SetUp() override { re = MEM_calloc_struct<RenderSession>("test session"); }
  void TearDown() override
  {
    // The tables hang off the session, so they go first. This also runs after the test that makes
    // no tables, with the pointer still null.
    sample_tables_free(re);
    MEM_free_block(re);
  }
  RenderSession *re = nullptr;
};

TEST_F(SampleTablesTest, NoAntiAliasingMeansBoxAndNoTables)
{
  re->settings.filtertype = R_FILTER_GAUSS;
  re->settings.osa = 8;
  // The sample count decides, not the osa setting: osa is 8 here and still no tables are made.
  re->sample_count = 0;
  sample_tables_make(re);
  EXPECT_EQ(re->settings.filtertype, R_FILTER_BOX);
  EXPECT_EQ(re->sample_tables, nullptr);
}

TEST_F(SampleTablesTest, BoxPutsAFullMaskOnTheCentre)
{
  re->settings.filtertype = R_FILTER_BOX;
  re->settings.osa = 8;
  re->sample_count = 8;
  sample_tables_make(re);
  const SampleTables *st = re->sample_tables;
  ASSERT_NE(st, nullptr);
  // The nine entries are the pixel's 3x3 neighbourhood, with 4 the pixel itself. The low table is
  // indexed by the first eight mask bits and the high one by the next eight, which eight samples
  // never fill.
  for (int p = 0; p < 9; p++) {
    SCOPED_TRACE(p);
    EXPECT_FLOAT_EQ(st->filter_low[p][255], p == 4 ? 1.0f : 0.0f);
    EXPECT_EQ(st->filter_high[p][255], 0.0f);
  }
  // One sample of eight carries 1 / 8 of the weight.
  EXPECT_FLOAT_EQ(st->filter_low[4][1], 0.125f);
  EXPECT_EQ(st->bit_count[255], 8);
  EXPECT_FLOAT_EQ(st->centre_lut[0], -0.45f);
  EXPECT_FLOAT_EQ(st->centre_lut[15], 15 * 0.0625f - 0.45f);
}

TEST_F(SampleTablesTest, FullMaskSpreadsExactlyOneOverTheNeighbourhood)
{
  for (int kind = R_FILTER_TENT; kind <= R_FILTER_MITCH; kind++) {
    SCOPED_TRACE(kind);
    re->settings.filtertype = short(kind);
    re->settings.gauss = 1.5f;
    // Sixteen samples use both halves of the mask, so the full mask is entry 255 of the low table
    // plus entry 255 of the high one.
    re->settings.osa = 16;
    re->sample_count = 16;
    sample_tables_make(re);
    float total = 0.0f;
    for (int p = 0; p < 9; p++) {
      total += re->sample_tables->filter_low[p][255] + re->sample_tables->filter_high[p][255];
    }
    // A sum other than 1 would brighten or darken an evenly coloured image.
    EXPECT_NEAR(total, 1.0f, 1e-5f);
  }
}

TEST_F(SampleTablesTest, GaussianWeights)
{
  re->settings.filtertype = R_FILTER_GAUSS;
  re->settings.gauss = 1.5f;
  re->settings.osa = 5;
  re->sample_count = 5;
  // The weights are taken at the jittered positions, so the jitter has to exist before they are
  // computed.
  jitter_init(re);
  float w[16];
  sample_weights(re, w, 1, 0);
  for (int a = 0; a < 5; a++) {
    const float x = re->jitter[a][0] + 1.0f, y = re->jitter[a][1];
    const float d2 = x * x + y * y;
    // The offset (1, 0) moves each sample one pixel along x. With gauss 1.5 the exponent is 2.25
    // times the squared distance, and the subtracted term is the value at distance 1.5, where 2.25
    // · 2.25 = 5.0625.
    EXPECT_NEAR(w[a], 1.0f / expf(d2 * 2.25f) - 1.0f / expf(5.0625f), 1e-6f);
  }
}

TEST_F(SampleTablesTest, CentroidIndices)
{
  SampleTables st = {};
  for (int m = 0; m < 256; m++) {
    // The centroid of a mask is an average over its samples, so the bit counts have to be filled
    // in before the call.
    st.bit_count[m] = (unsigned char)__builtin_popcount(unsigned(m));
  }
  unsigned char masks[4] = {};
  st.centre_mask = masks;
  const float jitter[2][2] = {{-0.5f, 0.49f}, {0.5f, -0.49f}};
  // The low four bits of an entry hold the x position and the high four the y position, each from
  // 0 to 15. Sample 0 at (-0.5, 0.49) gives 0 and 15; both samples together average to the middle,
  // 8 and 8.
  sample_centre_masks_fill(&st, jitter, 2);
  EXPECT_EQ(masks[1] & 15, 0);
  EXPECT_EQ(masks[1] >> 4, 15);
  EXPECT_EQ(masks[2] & 15, 15);
  EXPECT_EQ(masks[2] >> 4, 0);
  EXPECT_EQ(masks[3], 8 * 16 + 8);
}

TEST_F(SampleTablesTest, JitterIsTheSameForTheSameCount)
{
  re->settings.osa = 8;
  jitter_init(re);
  float first[32][2];
  memcpy(first, re->jitter, sizeof(first));
  // Going through another count in between shows that the pattern depends on the count alone and
  // not on what was generated before. The comparison spans all 32 entries, beyond the eight in
  // use.
  re->settings.osa = 5;
  jitter_init(re);
  re->settings.osa = 8;
  jitter_init(re);
  EXPECT_EQ(memcmp(first, re->jitter, sizeof(first)), 0);
  for (int a = 0; a < 8; a++) {
    EXPECT_GE(first[a][0], -0.5f);
    EXPECT_LT(first[a][0], 0.5f);
  }
}

TEST_F(SampleTablesTest, WindowIsAPerspectiveFrustum)
{
  re->settings.mode = R_ORTHO | R_OSA;
  const rctf plane = {-1.0f, 1.0f, -0.5f, 0.5f};
  RE_view_set_window(re, &plane, 1.0f, 11.0f);
  // Setting a window drops the orthographic flag and must leave the other mode bits alone.
  EXPECT_EQ(re->settings.mode, R_OSA);
  EXPECT_EQ(re->clip_start, 1.0f);
  EXPECT_EQ(re->clip_end, 11.0f);
  /* glFrustum: 2 near / width, 2 near / height, -(far + near) / (far - near). */
  EXPECT_FLOAT_EQ(re->win_mat[0][0], 1.0f);
  EXPECT_FLOAT_EQ(re->win_mat[1][1], 2.0f);
  EXPECT_FLOAT_EQ(re->win_mat[2][2], -1.2f);
  // This entry puts -z into the clip w, which makes the later division a perspective one.
  EXPECT_FLOAT_EQ(re->win_mat[2][3], -1.0f);

  const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 3, 4, 1}};
  RE_view_set_matrix(re, view);
  // Translation sits in row 3, and without rotation the inverse just negates it.
  EXPECT_FLOAT_EQ(re->view_inv[3][0], -2.0f);
  EXPECT_FLOAT_EQ(re->view_inv[3][2], -4.0f);
}

/* A scene in the main database with a camera at (0, 0, 10) looking down -z and one selected mesh
 * on layer 1. */
class StickyTest : public testing::Test
{
protected:
  void SetUp() override
  {
    QKE_globals_init();
    scene = MEM_calloc_struct<Scene>("test scene");
    scene->r.xsch = 200;
    scene->r.ysch = 100;
    scene->r.size = 100;
    scene->r.xasp = scene->r.yasp = 1.0f;
    scene->r.framelen = 1.0f;

    cam.lens = 35.0f;
    cam.clipsta = 0.1f;
    cam.clipend = 100.0f;
    camera = QKE_object_create_bare(OB_CAMERA, "Camera");
    camera->data = &cam;
    camera->obmat[3][2] = 10.0f;
    scene->camera = camera;

    mesh = MEM_calloc_struct<Mesh>("test mesh");
    // Vertex 0 stays at the origin, on the camera's axis; vertex 1 lies one unit to the right.
    mesh->totvert = 2;
    mesh->mvert = MEM_calloc_array<MVert>(2, "test verts");
    mesh->mvert[1].co[0] = 1.0f;
    ob = QKE_object_create_bare(OB_MESH, "Mesh");
    ob->data = mesh;
    Base *base = MEM_calloc_struct<Base>("test base");
    base->object = ob;
    base->lay = 1;
    base->flag = BA_SELECT;
    QVI_list_push_back(&scene->base, base);
    v3d.lay = 1;
  }
  void TearDown() override
  {
    // The camera data is a member of the fixture and the mesh is freed by hand below, so both are
    // detached before the main database is destroyed; otherwise it would still point at them.
    ob->data = nullptr;
    camera->data = nullptr;
    CustomData_release_set(&mesh->vdata, mesh->totvert);
    MEM_free_block(mesh->mvert);
    MEM_free_block(mesh);
    QVI_list_free_links(&scene->base);
    MEM_free_block(scene);
    RE_render_free_all();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
  Scene *scene = nullptr;
  Camera cam = {};
  Object *camera = nullptr;
  Object *ob = nullptr;
  Mesh *mesh = nullptr;
  View3D v3d = {};
};

TEST_F(StickyTest, LookAtPointOnTheImageCentreIsZero)
{
  RE_sticky_make(scene, &v3d);
  ASSERT_NE(mesh->msticky, nullptr);
  EXPECT_NEAR(mesh->msticky[0].co[0], 0.0f, 1e-6f);
  EXPECT_NEAR(mesh->msticky[0].co[1], 0.0f, 1e-6f);
  /* One unit right at distance 10 with a 35 mm lens over 32 mm: 35 / 16 / 10 of the half width. */
  EXPECT_NEAR(mesh->msticky[1].co[0], 35.0f / 16.0f / 10.0f, 1e-4f);
  EXPECT_NEAR(mesh->msticky[1].co[1], 0.0f, 1e-6f);
  // The session used for the projection stays registered under this name until the teardown frees
  // all sessions.
  EXPECT_NE(RE_render_by_name("_make sticky_"), nullptr);
}

TEST_F(StickyTest, CameraWindowOfAFrame)
{
  RenderSession *re = RE_render_acquire_named("camera window");
  re->settings = scene->r;
  re->win_width = 200;
  re->win_height = 100;
  float win[4][4];
  RE_camera_window_get(re, camera, 12, win);
  // The requested frame is written into the session's own settings.
  EXPECT_EQ(re->settings.cfra, 12);
  EXPECT_FLOAT_EQ(re->lens, 35.0f);
  EXPECT_FLOAT_EQ(re->clip_start, 0.1f);
  /* 2 near / view-plane width, the view plane being 32 mm of film over the lens at clip start. */
  EXPECT_NEAR(win[0][0], 35.0f / 16.0f, 1e-4f);
  EXPECT_EQ(memcmp(win, re->win_mat, sizeof(win)), 0);
}

TEST_F(StickyTest, RefusalsArePrinted)
{
  testing::internal::CaptureStdout();
  RE_sticky_make(scene, nullptr);
  scene->camera = nullptr;
  RE_sticky_make(scene, &v3d);
  // The camera is put back so that edit mode is the only reason left to refuse.
  scene->camera = camera;
  scene->obedit = ob;
  RE_sticky_make(scene, &v3d);
  scene->obedit = nullptr;
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Need a 3d view to make sticky\nNeed camera to make sticky\n"
            "Unable to make sticky in Edit Mode\n");
  EXPECT_EQ(mesh->msticky, nullptr);
}

TEST_F(StickyTest, UnselectedOrHiddenMeshesKeepTheirCoordinates)
{
  static_cast<Base *>(scene->base.first)->flag = 0;
  RE_sticky_make(scene, &v3d);
  EXPECT_EQ(mesh->msticky, nullptr);
  static_cast<Base *>(scene->base.first)->flag = BA_SELECT;
  // The base is on layer bit 1 and the view shows bit 2, so they share no layer although the mesh
  // is selected.
  v3d.lay = 2;
  RE_sticky_make(scene, &v3d);
  EXPECT_EQ(mesh->msticky, nullptr);
}

} // namespace
