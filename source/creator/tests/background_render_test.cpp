/* A document with a halo, a filled curve under a subdivision modifier and a cube mirroring its
 * environment map, rendered by the program in background mode: each shows where it stands; a box
 * under a Mirror modifier shows its mirrored half. A
 * document with ray shadows, ambient occlusion and 8 sub-samples gives the same picture on any
 * number of render threads. */

#include "mesh_fixture.h"
#include "render_document.h"
#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_curve.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_lamp_camera.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "MOD_modifiertypes.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_texture.h"
#include "QKE_world.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_writefile.h"

#include "camera_types.h"
#include "curve_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int image_width = 160, image_height = 120;
/* The camera stands at (0, -10, 0) looking along +y with a 35 mm lens: a point (x, 0, z) lands
 * at the centre plus (x, z) times this many pixels. */
constexpr float pixels_per_unit = 0.5f * image_width * 35.0f / 16.0f / 10.0f;

void place(Object *ob, float x, float y, float z, float rx = 0.0f)
{
  ob->loc[0] = x;
  ob->loc[1] = y;
  ob->loc[2] = z;
  ob->rot[0] = rx;
}

Material *material_for(Object *ob, const char *name, float r, float g, float b)
{
  Material *ma = QKE_material_add(name);
  ma->r = r;
  ma->g = g;
  ma->b = b;
  QKE_object_material_assign(ob, ma, 1);
  ma->id.us--;
  return ma;
}

struct BackgroundRender : MeshTest {
  std::filesystem::path folder;

  void SetUp() override
  {
    MeshTest::SetUp();
    QKE_geometry_init();
    QVO_register_datablock_types();
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_bgrender_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  void TearDown() override
  {
    MeshTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  static void fill(Object *ob, const std::vector<std::array<float, 3>> &cos,
                   const std::vector<std::array<int, 4>> &faces)
  {
    Mesh *me = make_mesh(cos, faces);
    QKE_object_mesh_assign(ob, me);
    me->id.us--;
  }

  /* A new main holding a scene with the blue world, the camera and the lamp of these pictures. */
  static Scene *stage_build()
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    Scene *scene = QKE_scene_add("Scene");
    scene->r.xsch = image_width;
    scene->r.ysch = image_height;
    scene->r.size = 100;
    scene->r.mode &= ~(R_OSA | R_ENVMAP);
    World *world = QKE_world_create("World");
    world->horr = 0.2f;
    world->horg = 0.3f;
    world->horb = 0.8f;
    world->skytype = 0;
    scene->world = world;

    Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
    place(camera, 0.0f, -10.0f, 0.0f, float(M_PI_2));
    static_cast<Camera *>(camera->data)->lens = 35.0f;
    scene->camera = camera;
    Object *lamp = QKE_object_add_of_type(scene, OB_LAMP);
    place(lamp, 0.0f, -8.0f, 1.0f);
    return scene;
  }

  /* The stage and the three objects; environment maps on when asked. */
  static void scene_build(bool envmaps)
  {
    Scene *scene = stage_build();
    if (envmaps) {
      scene->r.mode |= R_ENVMAP;
    }

    /* A yellow halo up on the left. */
    Object *halo = QKE_object_add_of_type(scene, OB_MESH);
    place(halo, -2.5f, 0.0f, 1.0f);
    fill(halo, {{0.0f, 0.0f, 0.0f}}, {});
    Material *halo_ma = material_for(halo, "Halo", 1.0f, 1.0f, 0.0f);
    halo_ma->material_type = MA_TYPE_HALO;
    halo_ma->hasize = 0.6f;
    halo_ma->alpha = 1.0f;

    /* A red filled square up on the right, facing the camera and the lamp. */
    Object *curve = QKE_object_add_of_type(scene, OB_CURVE);
    place(curve, 2.5f, 0.0f, 1.0f, float(M_PI_2));
    Curve *cu = static_cast<Curve *>(curve->data);
    cu->flag = CU_FRONT | CU_BACK;
    Nurb *nu = static_cast<Nurb *>(MEM_alloc_block_zeroed(sizeof(Nurb), "Nurb"));
    nu->type = CU_POLY;
    nu->flagu = CU_NURB_CYCLIC;
    nu->pntsu = 4;
    nu->pntsv = 1;
    nu->orderu = nu->orderv = 2;
    nu->resolu = nu->resolv = 1;
    nu->bp = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint) * 4, "BPoint"));
    const float square[4][2] = {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}};
    for (int a = 0; a < 4; a++) {
      nu->bp[a].vec[0] = square[a][0];
      nu->bp[a].vec[1] = square[a][1];
      nu->bp[a].vec[3] = 1.0f;
      nu->bp[a].radius = nu->bp[a].weight = 1.0f;
    }
    QVI_list_push_back(&cu->nurb, nu);
    SubsurfModifierData *smd =
        static_cast<SubsurfModifierData *>(MEM_alloc_block_zeroed(sizeof(*smd), "Subsurf"));
    smd->modifier.type = MODIFIER_TYPE_SUBSURF;
    smd->modifier.mode = MOD_MODE_REALTIME | MOD_MODE_RENDER;
    std::strcpy(smd->modifier.name, "Subsurf");
    smd->levels = smd->renderLevels = 1;
    QVI_list_push_back(&curve->modifiers, smd);
    material_for(curve, "Red", 1.0f, 0.1f, 0.1f);

    /* A black shadeless cube below the centre that shows only what its map reflects. */
    Object *cube = QKE_object_add_of_type(scene, OB_MESH);
    place(cube, 0.0f, 0.0f, -1.2f);
    fill(cube,
              {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
               {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}},
              {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
    Material *mirror = material_for(cube, "Mirror", 0.0f, 0.0f, 0.0f);
    mirror->mode |= MA_SHLESS;
    Tex *tex = QKE_texture_add("Env");
    tex->type = TEX_ENVMAP;
    if (!tex->env) {
      tex->env = QKE_envmap_create();
    }
    tex->env->object = cube;
    tex->env->stype = ENV_ANIM;
    tex->env->cuberes = 64;
    MTex *slot = add_mtex();
    slot->tex = tex;
    slot->texco = TEXCO_REFL;
    slot->mapto = MAP_COL;
    slot->colfac = 1.0f;
    mirror->mtex[0] = slot;
  }

  ImBuf *render(bool envmaps, const std::string &name)
  {
    scene_build(envmaps);
    return render_main(name);
  }

  /* Writes the current main as a document, renders frame 1 with the program and loads the
   * picture. */
  ImBuf *render_main(const std::string &name)
  {
    return render_document(QKE_globals.main, folder, name);
  }
};

/* World.mode: ambient occlusion. */
constexpr short world_ambient_occlusion = 0x40;

struct ThreadedRender : BackgroundRender {
  /* A 24 x 24 ground of quads under a cube seen from above and aside, the lamp casting ray
   * shadows, occlusion on, 8 sub-samples, at 320 x 240 (several parts a side). */
  static void scene_build()
  {
    Scene *scene = QKE_scene_add("Scene");
    scene->r.xsch = 320;
    scene->r.ysch = 240;
    scene->r.size = 100;
    scene->r.mode = (scene->r.mode & ~R_ENVMAP) | R_OSA | R_SHADOW | R_RAYTRACE;
    scene->r.osa = 8;
    World *world = QKE_world_create("World");
    world->mode |= world_ambient_occlusion;
    scene->world = world;
    Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
    place(camera, 0.0f, -9.0f, 5.0f, 1.1f);
    scene->camera = camera;
    Object *lamp = QKE_object_add_of_type(scene, OB_LAMP);
    place(lamp, 3.0f, -2.0f, 6.0f);
    static_cast<Lamp *>(lamp->data)->mode |= LA_SHAD_RAY;

    std::vector<std::array<float, 3>> cos;
    std::vector<std::array<int, 4>> quads;
    const int n = 24;
    for (int y = 0; y <= n; y++) {
      for (int x = 0; x <= n; x++) {
        cos.push_back({float(x) / n * 8.0f - 4.0f, float(y) / n * 8.0f - 4.0f, 0.0f});
      }
    }
    for (int y = 0; y < n; y++) {
      for (int x = 0; x < n; x++) {
        const int v = y * (n + 1) + x;
        quads.push_back({v, v + 1, v + n + 2, v + n + 1});
      }
    }
    Object *ground = QKE_object_add_of_type(scene, OB_MESH);
    fill(ground, cos, quads);
    material_for(ground, "Ground", 0.8f, 0.8f, 0.8f);
    Object *cube = QKE_object_add_of_type(scene, OB_MESH);
    place(cube, 0.0f, 0.0f, 1.0f);
    fill(cube,
         {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},
          {-1, 1, 1}},
         {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
    material_for(cube, "Cube", 0.9f, 0.4f, 0.2f);
  }
};

TEST_F(ThreadedRender, AnyThreadCountGivesTheSamePicture)
{
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = MEM_calloc_struct<Main>("test main");
  scene_build();
  const std::string doc = (folder / "threads.quorv").string();
  ASSERT_TRUE(QVO_write_file(QKE_globals.main, doc.c_str(), 0, nullptr)) << doc;
  IMB_library_init();
  std::vector<unsigned char> first;
  for (int threads : {1, 2, 4, 8, 15}) {
    const std::string name = "t" + std::to_string(threads) + "_";
    const Outcome o = run_quorvix(
        {"-b", doc, "-o", "//" + name, "-F", "PNG", "-t", std::to_string(threads), "-f", "1"},
        folder);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    ImBuf *ibuf = IMB_imbuf_load_file((folder / (name + "0001.png")).c_str(), 0);
    ASSERT_NE(ibuf, nullptr) << threads;
    ASSERT_EQ(ibuf->width, 320);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
    const std::vector<unsigned char> pixels(p, p + size_t(ibuf->width) * ibuf->height * 4);
    IMB_imbuf_release(ibuf);
    if (first.empty()) {
      first = pixels;
      /* Not a blank picture: the lit cube, the ground and its shadow differ. */
      size_t distinct = 0;
      for (size_t i = 4; i < pixels.size(); i += 4) {
        distinct += std::memcmp(&pixels[i], &pixels[i - 4], 3) != 0;
      }
      EXPECT_GT(distinct, pixels.size() / 4 / 10);
    }
    else {
      EXPECT_TRUE(pixels == first) << threads << " threads give another picture than 1";
    }
  }
  IMB_library_exit();
}

/* R, G, B at world point (x, 0, z) of the picture. */
std::array<int, 3> pixel_at(const ImBuf *ibuf, float x, float z)
{
  const int px = int(std::lround(0.5f * image_width + x * pixels_per_unit));
  const int py = int(std::lround(0.5f * image_height + z * pixels_per_unit));
  const unsigned char *p =
      reinterpret_cast<const unsigned char *>(ibuf->byte_pixels + size_t(py) * ibuf->width + px);
  return {p[0], p[1], p[2]};
}

TEST_F(BackgroundRender, HaloCurveAndMirrorShowWhereTheyStand)
{
  IMB_library_init();
  ImBuf *on = render(true, "on");
  ImBuf *off = render(false, "off");
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  ASSERT_EQ(on->width, image_width);
  ASSERT_EQ(on->height, image_height);

  const std::array<int, 3> sky = pixel_at(on, -4.0f, -2.5f);
  EXPECT_GT(sky[2], sky[0] + 40) << "the blue world in a corner";

  const std::array<int, 3> halo = pixel_at(on, -2.5f, 1.0f);
  EXPECT_GT(halo[0], sky[0] + 60) << "the yellow halo adds to the world";
  EXPECT_GT(halo[1], sky[1] + 40);

  const std::array<int, 3> curve = pixel_at(on, 2.5f, 1.0f);
  EXPECT_GT(curve[0], curve[2] + 40) << "the red square, lit";

  /* The black cube mirrors the uniform world through its map, and stays black without maps. */
  const std::array<int, 3> mirrored = pixel_at(on, 0.0f, -1.2f);
  const std::array<int, 3> unmapped = pixel_at(off, 0.0f, -1.2f);
  for (int c = 0; c < 3; c++) {
    EXPECT_NEAR(mirrored[c], sky[c], 3) << "channel " << c;
    EXPECT_LT(unmapped[c], 10) << "channel " << c;
  }
  IMB_imbuf_release(on);
  IMB_imbuf_release(off);
  IMB_library_exit();
}

/* The program's own modifier types at work: a box at x 1 to 2 of its object's frame under a
 * Mirror modifier also shows at x -2 to -1. */
TEST_F(BackgroundRender, MirrorModifierShowsTheMirroredHalf)
{
  /* The writer stores only modifiers of registered types. */
  QKE_modifier_types_fill();
  IMB_library_init();
  ImBuf *pictures[2] = {};
  for (int mirrored = 0; mirrored < 2; mirrored++) {
    Scene *scene = stage_build();
    Object *box = QKE_object_add_of_type(scene, OB_MESH);
    fill(box,
         {{1, -0.5f, -0.5f}, {2, -0.5f, -0.5f}, {2, 0.5f, -0.5f}, {1, 0.5f, -0.5f},
          {1, -0.5f, 0.5f}, {2, -0.5f, 0.5f}, {2, 0.5f, 0.5f}, {1, 0.5f, 0.5f}},
         {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
    material_for(box, "Orange", 0.9f, 0.4f, 0.1f);
    if (mirrored) {
      QVI_list_push_back(&box->modifiers, QKE_modifier_create(MODIFIER_TYPE_MIRROR));
    }
    pictures[mirrored] = render_main(mirrored ? "mirrored" : "plain");
    ASSERT_NE(pictures[mirrored], nullptr);
  }
  auto orange = [](const std::array<int, 3> &c) { return c[0] > c[2] + 40; };
  EXPECT_TRUE(orange(pixel_at(pictures[0], 1.5f, 0.0f)));
  EXPECT_FALSE(orange(pixel_at(pictures[0], -1.5f, 0.0f))) << "the world where no box is";
  EXPECT_TRUE(orange(pixel_at(pictures[1], 1.5f, 0.0f)));
  EXPECT_TRUE(orange(pixel_at(pictures[1], -1.5f, 0.0f))) << "the mirrored half";
  IMB_imbuf_release(pictures[0]);
  IMB_imbuf_release(pictures[1]);
  IMB_library_exit();
}

} // namespace
