/* The program's own modifier types at work: a document whose mesh carries a Mirror modifier,
 * rendered in background mode, shows the mirrored half where the mesh itself is not. */

#include "mesh_fixture.h"
#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "MOD_modifiertypes.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_world.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_writefile.h"

#include "camera_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <array>
#include <cmath>
#include <string>

namespace
{

// Builds the same small scene twice, without and with a Mirror modifier on its box, and has the
// program itself render each to a PNG that is then read back. Every render starts from a fresh
// global Main, is saved as a document in the temporary folder and goes through a separate
// background process, so the modifier has to survive writing and reading before it can show. The
// checks turn world positions into pixels and tell the box from the sky by colour alone, which
// ties them to the camera, picture size and colours set in the scene.
constexpr int image_width = 160, image_height = 120;
/* Camera at (0, -10, 0) looking along +y with a 35 mm lens: world (x, 0, z) lands at the centre
 * plus (x, z) times this many pixels. */
constexpr float pixels_per_unit = 0.5f * image_width * 35.0f / 16.0f / 10.0f;

struct ModifierRender : MeshTest {
  std::filesystem::path folder;

  // The registrations must come before any render call, which creates the modifier and writes the
  // document.
  void SetUp() override
  {
    MeshTest::SetUp();
    QKE_geometry_init();
    QVO_register_datablock_types();
    /* The writer stores only modifiers of registered types. */
    QKE_modifier_types_fill();
    // mkdtemp replaces the trailing X's in this buffer, hence a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_modrender_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  void TearDown() override
  {
    MeshTest::TearDown();
    std::error_code ec;
    // With an error code passed, a failed removal is ignored instead of throwing out of the
    // teardown.
    std::filesystem::remove_all(folder, ec);
  }

  /* World, camera, lamp and a box at x 1 to 2 in its object's frame, mirrored across x = 0 when
   * asked. */
  static void scene_build(bool mirrored)
  {
    Scene *scene = QKE_scene_add("Scene");
    scene->r.xsch = image_width;
    scene->r.ysch = image_height;
    scene->r.size = 100;
    scene->r.mode &= ~(R_OSA | R_ENVMAP);
    // The horizon has far less red than blue, so the sky cannot pass for the box in orange().
    World *world = QKE_world_create("World");
    world->horr = 0.2f;
    world->horg = 0.3f;
    world->horb = 0.8f;
    world->skytype = 0;
    scene->world = world;
    Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
    camera->loc[1] = -10.0f;
    camera->rot[0] = float(M_PI_2);
    static_cast<Camera *>(camera->data)->lens = 35.0f;
    scene->camera = camera;
    Object *lamp = QKE_object_add_of_type(scene, OB_LAMP);
    lamp->loc[1] = -8.0f;
    lamp->loc[2] = 1.0f;

    Object *box = QKE_object_add_of_type(scene, OB_MESH);
    Mesh *me = make_mesh({{1.0f, -0.5f, -0.5f}, {2.0f, -0.5f, -0.5f}, {2.0f, 0.5f, -0.5f},
                          {1.0f, 0.5f, -0.5f}, {1.0f, -0.5f, 0.5f}, {2.0f, -0.5f, 0.5f},
                          {2.0f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f}},
                         {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                          {3, 0, 4, 7}});
    QKE_object_mesh_assign(box, me);
    me->id.us--;
    Material *ma = QKE_material_add("Orange");
    ma->r = 0.9f;
    ma->g = 0.4f;
    ma->b = 0.1f;
    QKE_object_material_assign(box, ma, 1);
    ma->id.us--;
    if (mirrored) {
      // The modifier keeps its creation settings; the test relies on these mirroring across x.
      QVI_list_push_back(&box->modifiers, QKE_modifier_create(MODIFIER_TYPE_MIRROR));
    }
  }

  // Returns the picture of frame 1, or null when it could not be loaded; the caller releases it.
  // For "plain" the output prefix "//plain_" gives plain_0001.png in the folder.
  ImBuf *render(bool mirrored, const std::string &name)
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    scene_build(mirrored);
    const std::string doc = (folder / (name + ".quorv")).string();
    EXPECT_TRUE(QVO_write_file(QKE_globals.main, doc.c_str(), 0, nullptr)) << doc;
    const Outcome o = run_quorvix({"-b", doc, "-o", "//" + name + "_", "-F", "PNG", "-f", "1"},
                                  folder);
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    return IMB_imbuf_load_file((folder / (name + "_0001.png")).c_str(), 0);
  }
};

// At 17.5 pixels per unit, x = 1.5 lands on column 106 and x = -1.5 on column 54, both on row 60
// for z = 0. The point must fall inside the picture, as nothing is clamped.
std::array<int, 3> pixel_at(const ImBuf *ibuf, float x, float z)
{
  const int px = int(std::lround(0.5f * image_width + x * pixels_per_unit));
  const int py = int(std::lround(0.5f * image_height + z * pixels_per_unit));
  const unsigned char *p =
      reinterpret_cast<const unsigned char *>(ibuf->byte_pixels + size_t(py) * ibuf->width + px);
  return {p[0], p[1], p[2]};
}

// Red must lead blue by more than 40 of 255, so a very dark box face would fail too.
bool orange(const std::array<int, 3> &c)
{
  return c[0] > c[2] + 40;
}

TEST_F(ModifierRender, MirroredHalfShowsOnTheOtherSide)
{
  IMB_library_init();
  ImBuf *plain = render(false, "plain");
  ImBuf *mirror = render(true, "mirror");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(mirror, nullptr);
  EXPECT_TRUE(orange(pixel_at(plain, 1.5f, 0.0f)));
  // Without the modifier this spot must be sky; otherwise orange there in the mirrored picture
  // would prove nothing.
  EXPECT_FALSE(orange(pixel_at(plain, -1.5f, 0.0f))) << "the sky where no box is";
  EXPECT_TRUE(orange(pixel_at(mirror, 1.5f, 0.0f)));
  const std::array<int, 3> half = pixel_at(mirror, -1.5f, 0.0f);
  EXPECT_TRUE(orange(half)) << "the mirrored half: " << half[0] << " " << half[1] << " "
                            << half[2];
  IMB_imbuf_release(plain);
  IMB_imbuf_release(mirror);
  IMB_library_exit();
}

} // namespace
