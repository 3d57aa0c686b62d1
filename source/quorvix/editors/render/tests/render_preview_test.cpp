/* Previews: the preview database, putting data blocks into the preview scene, rendering them
 * into their named sessions and icons. */
#include "ED_render.h"
#include "render_intern.h"

#include "../../curve/tests/edit_context_fixture.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "QKE_image.h"
#include "QKE_lamp_camera.h"
#include "QKE_material.h"
#include "QKE_texture.h"
#include "QKE_world.h"
#include "QVO_datablocks.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"

#include "camera_types.h"
#include "id_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <cstdio>
#include <string>
#include <vector>

// Exercises previews from loading to pixels: the built-in preview database, a preview scene
// prepared for one data block, and jobs that render into named sessions or a caller's rect. The
// fixture loads the database before each test and tears everything down in reverse order, the
// preview database first. Tests fill a ShaderPreview, call preview_scene_prepare or
// preview_job_run, then inspect the scene, the rect or the session, which is found by a name built
// from the owner's address. The size comparison and the unreadable document run without the
// fixture, so the latter meets no loaded database.
class PreviewFixture : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    QVO_register_datablock_types();
    IMB_library_init();
    RE_pipeline_install();
    // Loading reports its problems on stderr, so an empty capture shows that the document was
    // read. A fatal failure here keeps the test body from running.
    testing::internal::CaptureStderr();
    preview_database_load();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(err, "");
    ASSERT_NE(preview_database_main(), nullptr);
  }
  void TearDown() override
  {
    preview_database_free();
    RE_render_free_all();
    IMB_library_exit();
    EditContextFixture::TearDown();
  }
  Lamp *lamp(short type, short sun_effect)
  {
    auto *la = QKE_lamp_create("Lamp");
    la->type = type;
    la->sun_effect_type = sun_effect;
    return la;
  }
};

TEST_F(PreviewFixture, LampsAndTheirWorldAndCamera)
{
  scene->world = QKE_world_create("UserWorld");
  struct Row {
    const char *name;
    short type, sun_effect;
    int lay;
    bool user_world;
    const char *camera;
  };
  // A sun with effect bit 1 gets layer 2048 (1 << 11), the user's world and its own camera. The
  // spot sets the same bit but expects the plain result, layer 64 (1 << 6) and no world, so the
  // effect must count for suns only.
  const Row rows[] = {
      {"sun with sky", LA_SUN, 1, 2048, true, "CameraAtmo"},
      {"sun without sky", LA_SUN, 0, 64, false, "Camera"},
      {"spot", LA_SPOT, 1, 64, false, "Camera"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Lamp *la = lamp(row.type, row.sun_effect);
    ShaderPreview sp{};
    sp.scene = scene;
    Scene *sce = preview_scene_prepare(scene, &la->id, ID_LA, &sp);
    ASSERT_NE(sce, nullptr);
    // Shadows are switched on between two prepares, so the last check fails if preparing leaves
    // the bit alone.
    sce->r.mode |= R_SHADOW;
    sce = preview_scene_prepare(scene, &la->id, ID_LA, &sp);
    EXPECT_EQ(sce->lay, row.lay);
    EXPECT_EQ(sce->world, row.user_world ? scene->world : nullptr);
    ASSERT_NE(sce->camera, nullptr);
    // The first two characters of an ID name are its type code; the readable name starts after
    // them.
    EXPECT_STREQ(sce->camera->id.name + 2, row.camera);
    EXPECT_EQ(sce->r.mode & R_SHADOW, 0) << "lamp previews have no shadows";
  }
}

TEST_F(PreviewFixture, TexturesSkipColourManagement)
{
  // The user's scene has the bit on, so finding it cleared for the texture is the work of the
  // prepare call. Finding it set again for the material shows that one texture preview does not
  // switch it off for later ones.
  scene->r.color_mgt_flag = R_COLOR_MANAGEMENT;
  Tex *tex = QKE_texture_add("Texture");
  ShaderPreview sp{};
  Scene *sce = preview_scene_prepare(scene, &tex->id, ID_TE, &sp);
  ASSERT_NE(sce, nullptr);
  EXPECT_EQ(sce->lay, 32);
  EXPECT_EQ(sce->r.color_mgt_flag & R_COLOR_MANAGEMENT, 0);
  Material *ma = QKE_material_add("Material");
  sce = preview_scene_prepare(scene, &ma->id, ID_MA, &sp);
  EXPECT_EQ(sce->r.color_mgt_flag & R_COLOR_MANAGEMENT, R_COLOR_MANAGEMENT);
  // The preview type is a bit index: a pr_type of 2 would give layer 4.
  EXPECT_EQ(sce->lay, 1 << ma->pr_type);
}

// Sizes fit when each axis differs by at most one pixel: 201 x 149 is off by one both ways and
// still fits 200 x 150, while a width of 202 or a height of 148 is off by two and does not.
TEST(PreviewSize, OnePixelKeepsTheOldPreview)
{
  EXPECT_TRUE(preview_size_fits(200, 150, 200, 150));
  EXPECT_TRUE(preview_size_fits(200, 150, 201, 149));
  EXPECT_FALSE(preview_size_fits(200, 150, 202, 150));
  EXPECT_FALSE(preview_size_fits(200, 150, 200, 148));
}

TEST_F(PreviewFixture, SplitPreviewRendersBothHalvesIntoNamedSessions)
{
  Material *ma = QKE_material_add("Material");
  Tex *tex = QKE_texture_add("Texture");
  // Only the address of owner matters: it is printed into both session names below.
  int owner = 0;
  ShaderPreview sp{};
  sp.owner = &owner;
  sp.scene = scene;
  sp.id = &tex->id;
  sp.parent = &ma->id;
  // The odd width shows where the spare pixel goes: 33 / 2 gives 16 for the first session, and the
  // remaining 17 go to the second.
  sp.size_x = 33;
  sp.size_y = 16;
  preview_job_run(&sp, nullptr, nullptr);
  char first[32], second[32];
  std::snprintf(first, sizeof(first), "Preview %p", static_cast<void *>(&owner));
  std::snprintf(second, sizeof(second), "SecondPreview %p", static_cast<void *>(&owner));
  RenderSession *left = RE_render_by_name(first);
  RenderSession *right = RE_render_by_name(second);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  RenderResult *rr = RE_result_acquire_read(left);
  ASSERT_NE(rr, nullptr);
  EXPECT_EQ(rr->resolution_x, 16);
  EXPECT_EQ(rr->resolution_y, 16);
  RE_result_release(left);
  rr = RE_result_acquire_read(right);
  ASSERT_NE(rr, nullptr);
  EXPECT_EQ(rr->resolution_x, 17);
  RE_result_release(right);
  /* The data blocks are taken out of the preview scene again. */
  Main *pmain = preview_database_main();
  for (auto *ob = static_cast<Object *>(pmain->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    // Only meshes whose readable name begins with p are checked. Their first material slot must be
    // null again, or the preview scene would keep pointing at the user's material after the job.
    if (ob->id.name[2] == 'p' && ob->type == OB_MESH) {
      Material ***matar = QKE_object_data_material_array(ob);
      EXPECT_EQ((*matar)[0], nullptr) << ob->id.name + 2;
    }
  }
}

TEST_F(PreviewFixture, IconsOfWorldsAreOpaqueAndOfUnloadableImagesEmpty)
{
  World *wo = QKE_world_create("World");
  // One packed 32-bit value per pixel, zero at first, so full alpha can only come from the job.
  std::vector<unsigned int> rect(16 * 16, 0);
  ShaderPreview sp{};
  sp.owner = &rect;
  sp.scene = scene;
  sp.id = &wo->id;
  sp.rect = rect.data();
  sp.size_x = sp.size_y = 16;
  sp.method = 1;
  preview_job_run(&sp, nullptr, nullptr);
  // Alpha is the top byte, so an opaque pixel shifts down to 255.
  EXPECT_EQ(rect[0] >> 24, 255u) << "world icons get full alpha";

  Image *ima = QKE_image_load_or_reuse("/nonexistent/qv_missing_picture.png");
  // If loading gives no data block for the missing file, one is made by hand with the same path,
  // so the job has an image to fail on either way.
  if (!ima) {
    ima = QKE_image_alloc("missing", 1, 0);
    std::strcpy(ima->name, "/nonexistent/qv_missing_picture.png");
  }
  // The rect still holds the world's icon, whose pixels would fail the check for an empty result.
  std::fill(rect.begin(), rect.end(), 0u);
  sp.id = &ima->id;
  preview_job_run(&sp, nullptr, nullptr);
  for (unsigned int pixel : rect) {
    ASSERT_EQ(pixel, 0u);
  }
}

TEST(PreviewDatabase, ADocumentThatDoesNotReadLeavesPreviewsEmpty)
{
  const char garbage[] = "QUORVIX-v252 this is no document";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(preview_database_load_from(garbage, sizeof(garbage)));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "the built-in preview document cannot be read (File incomplete): previews stay "
                 "empty\n");
  EXPECT_EQ(preview_database_main(), nullptr);
  Scene user{};
  // Without a database the answer is null, even with no data block and no preview record given.
  EXPECT_EQ(preview_scene_prepare(&user, nullptr, ID_MA, nullptr), nullptr);
}

/* The preview scene is rendered without an update, so it must hold its objects where they
 * stand: with their matrices left out the camera sat inside the sphere at the origin, a
 * material preview was all sphere and a lamp preview showed nothing at all. The rows run from
 * the bottom: the lit floor fills the bottom, the sky (or, without a world, nothing) the top. */
TEST_F(PreviewFixture, LampAndMaterialPreviewsShowTheFloorBelowAndTheSkyAbove)
{
  struct Case {
    const char *what;
    ID *id;
  };
  const Case cases[] = {{"point lamp", &lamp(LA_LOCAL, 0)->id},
                        {"sun lamp", &lamp(LA_SUN, 0)->id},
                        {"material", &QKE_material_add("Material")->id}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int owner = 0;
    ShaderPreview sp{};
    sp.owner = &owner;
    sp.scene = scene;
    sp.id = c.id;
    sp.size_x = sp.size_y = 64;
    preview_job_run(&sp, nullptr, nullptr);
    char name[32];
    std::snprintf(name, sizeof(name), "Preview %p", static_cast<void *>(&owner));
    RenderSession *re = RE_render_by_name(name);
    ASSERT_NE(re, nullptr);
    RenderResult view{};
    RE_result_image_acquire(re, &view);
    ASSERT_NE(view.float_rgba, nullptr);
    ASSERT_EQ(view.resolution_x, 64);
    // Four floats per pixel, rows from the bottom: row 4, column 32 is pixel 4 * 64 + 32 = 288, so
    // float 1152. The sky sample in row 60 is pixel 3872, float 15488.
    const float *floor = view.float_rgba + 4 * (4 * 64 + 32);
    const float *sky = view.float_rgba + 4 * (60 * 64 + 32);
    EXPECT_EQ(floor[3], 1.0f) << "the floor";
    EXPECT_GT(floor[0], 0.05f) << "lit";
    EXPECT_EQ(sky[3], 0.0f) << "no geometry above the horizon";
    RE_result_release(re);
  }
}
