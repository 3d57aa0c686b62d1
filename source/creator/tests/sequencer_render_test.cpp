/* The sequencer's frames rendered end to end by the program in background mode: a document
 * whose scene shows its strips (an opaque PNG on channel 1, a half-transparent PNG laid over it
 * with ALPHA_OVER on channel 2, a strip whose file is missing on channel 3 ADDed on top) is
 * rendered to a PNG, which holds the composite of the two readable strips. */

#include "run_program.h"

#include "SEQ_effects.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_world.h"
#include "QVI_string.h"
#include "QVO_datablocks.h"
#include "QVO_writefile.h"

#include "object_types.h"
#include "scene_types.h"
#include "sequence_types.h"
#include "world_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr int W = 48, H = 32;

struct SequencerRender : ::testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QVO_register_datablock_types();
    IMB_library_init();
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_seq_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    IMB_library_exit();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::vector<unsigned char> write_png(const char *name, unsigned char r, unsigned char g,
                                       unsigned char b, unsigned char a)
  {
    ImBuf *ibuf = IMB_imbuf_create(W, H, 32, IMBUF_BYTE_PIXELS);
    unsigned char *p = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    for (int i = 0; i < W * H; i++) {
      p[4 * i] = r;
      p[4 * i + 1] = g;
      p[4 * i + 2] = b;
      p[4 * i + 3] = a;
    }
    std::vector<unsigned char> pixels(p, p + W * H * 4);
    const std::string path = (folder / name).string();
    ibuf->file_type = IMBUF_FTYPE_PNG;
    EXPECT_TRUE(IMB_imbuf_save_file(ibuf, path.c_str(), IMBUF_BYTE_PIXELS)) << path;
    IMB_imbuf_release(ibuf);
    return pixels;
  }

  static Scene *scene_of_size(const char *name)
  {
    Scene *scene = QKE_scene_add(name);
    scene->r.xsch = W;
    scene->r.ysch = H;
    scene->r.size = 100;
    scene->r.mode &= ~(R_OSA | R_ENVMAP);
    scene->r.sfra = scene->r.efra = 1;
    return scene;
  }

  /* Renders frame 1 of the named scene of the written document; the picture or null. */
  ImBuf *render_scene(const std::string &doc, const char *scene, const std::string &prefix,
                      std::string *r_err = nullptr)
  {
    const Outcome o = run_quorvix(
        {"-b", doc, "-S", scene, "-o", "//" + prefix + "_", "-F", "PNG", "-f", "1"}, folder);
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    if (r_err) {
      *r_err = o.err;
    }
    const std::string png = (folder / (prefix + "_0001.png")).string();
    ImBuf *frame = IMB_imbuf_load_file(png.c_str(), 0);
    EXPECT_NE(frame, nullptr) << o.out << o.err;
    if (frame) {
      EXPECT_EQ(frame->width, W);
      EXPECT_EQ(frame->height, H);
    }
    return frame;
  }

  Sequence *image_strip(Scene *scene, const char *file, int channel, int blend_mode)
  {
    Sequence *seq = seq_sequence_new(&scene->ed->seqbase, 1, channel);
    seq->type = SEQ_TYPE_IMAGE;
    seq->len = 1;
    seq->blend_mode = blend_mode;
    seq->strip = MEM_calloc_struct<Strip>("Strip");
    seq->strip->us = 1;
    seq->strip->len = 1;
    seq->strip->stripdata = MEM_calloc_array<StripElem>(1, "StripElem");
    QVI_str_copy_bounded(seq->strip->dir, (folder.string() + "/").c_str(),
                         sizeof(seq->strip->dir));
    QVI_str_copy_bounded(seq->strip->stripdata[0].name, file, sizeof(StripElem::name));
    seq_update_display_range(scene, seq);
    return seq;
  }

  /* A scene of the fixture's size filmed by a camera looking at world, its frames 1..last. */
  /* A world of one horizon colour, no sky blend. */
  static World *plain_world(float r, float g, float b)
  {
    World *world = QKE_world_create("World");
    world->horr = r;
    world->horg = g;
    world->horb = b;
    world->skytype = 0;
    return world;
  }
  static Scene *filmed_scene(const char *name, World *world, int last)
  {
    Scene *scene = scene_of_size(name);
    scene->r.efra = last;
    scene->world = world;
    Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
    camera->rot[0] = float(M_PI_2);
    scene->camera = camera;
    return scene;
  }

  /* Makes owner show its strips, the first of them shown's frames from 1 on for len frames. */
  static Sequence *scene_strip(Scene *owner, Scene *shown, int len)
  {
    owner->r.scemode |= R_DOSEQ;
    seq_editing_ensure(owner, 1);
    Sequence *strip = seq_sequence_new(&owner->ed->seqbase, 1, 1);
    strip->type = SEQ_TYPE_SCENE;
    strip->scene = shown;
    strip->len = len;
    strip->sfra = 1;
    strip->strip = MEM_calloc_struct<Strip>("Strip");
    strip->strip->us = 1;
    strip->strip->len = len;
    seq_update_display_range(owner, strip);
    return strip;
  }
};

TEST_F(SequencerRender, StripsCompositeIntoTheRenderedFrame)
{
  const std::vector<unsigned char> below = write_png("below.png", 200, 40, 10, 255);
  const std::vector<unsigned char> above = write_png("above.png", 10, 90, 250, 128);

  Scene *scene = scene_of_size("Edit");
  scene->r.scemode |= R_DOSEQ;
  seq_editing_ensure(scene, 1);
  image_strip(scene, "below.png", 1, SEQ_BLEND_REPLACE);
  image_strip(scene, "above.png", 2, SEQ_TYPE_ALPHAOVER);
  image_strip(scene, "missing.png", 3, SEQ_TYPE_ADD);

  const std::string doc = (folder / "strips.quorv").string();
  ASSERT_TRUE(QVO_write_file(QKE_globals.main, doc.c_str(), 0, nullptr));
  std::string err;
  ImBuf *frame = render_scene(doc, "Edit", "frame", &err);
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(err.find("missing.png: cannot read the image"), std::string::npos) << err;

  std::vector<unsigned char> expected(below.size());
  alpha_over_byte(1.0f, 1.0f, W, H, above.data(), below.data(), expected.data());
  const unsigned char *p = reinterpret_cast<const unsigned char *>(frame->byte_pixels);
  int worst = 0;
  for (int i = 0; i < W * H; i++) {
    for (int c = 0; c < 3; c++) {
      worst = std::max(worst, std::abs(int(p[4 * i + c]) - int(expected[4 * i + c])));
    }
  }
  EXPECT_LE(worst, 1) << "pixel 0: " << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
                      << " expected " << int(expected[0]) << " " << int(expected[1]) << " "
                      << int(expected[2]);
  IMB_imbuf_release(frame);
}

TEST_F(SequencerRender, SceneStripsShowTheirScenesRender)
{
  /* "Shot" renders its world; "Edit" shows Shot through a scene strip. */
  World *world = plain_world(0.1f, 0.5f, 0.3f);
  Scene *shot = filmed_scene("Shot", world, 1);
  scene_strip(scene_of_size("Edit"), shot, 1);

  const std::string doc = (folder / "scenes.quorv").string();
  ASSERT_TRUE(QVO_write_file(QKE_globals.main, doc.c_str(), 0, nullptr));
  ImBuf *direct = render_scene(doc, "Shot", "shot");
  ImBuf *through = render_scene(doc, "Edit", "edit");
  ASSERT_TRUE(direct && through);
  const unsigned char *a = reinterpret_cast<const unsigned char *>(direct->byte_pixels);
  const unsigned char *b = reinterpret_cast<const unsigned char *>(through->byte_pixels);
  ASSERT_GT(int(a[1]), int(a[0])) << "the world's green shows";
  int worst = 0;
  for (int i = 0; i < W * H; i++) {
    for (int c = 0; c < 3; c++) {
      worst = std::max(worst, std::abs(int(a[4 * i + c]) - int(b[4 * i + c])));
    }
  }
  EXPECT_LE(worst, 1) << "pixel 0 through the strip: " << int(b[0]) << " " << int(b[1]) << " "
                      << int(b[2]) << ", rendered: " << int(a[0]) << " " << int(a[1]) << " "
                      << int(a[2]);
  IMB_imbuf_release(direct);
  IMB_imbuf_release(through);
}

/* Two scenes whose strips show each other: rendering one shows the other's render, which shows
 * the first one's own picture, each level in a render of its own. Each strip halves its
 * picture, so a level whose render was replaced by the next one down leaves too bright a
 * world. */
TEST_F(SequencerRender, ScenesShowingEachOtherRenderEveryFrame)
{
  World *world = plain_world(0.2f, 0.8f, 0.4f);
  Scene *scenes[3];
  int i = 0;
  for (const char *name : {"Plain", "Edit", "Shot"}) {
    scenes[i] = filmed_scene(name, world, 2);
    /* halving stays halving in the saved bytes */
    scenes[i++]->r.color_mgt_flag &= ~R_COLOR_MANAGEMENT;
  }
  Scene *edit = scenes[1], *shot = scenes[2];
  scene_strip(edit, shot, 2)->mul = 0.5f;
  scene_strip(shot, edit, 2)->mul = 0.5f;
  const std::string doc = (folder / "mutual.quorv").string();
  ASSERT_TRUE(QVO_write_file(QKE_globals.main, doc.c_str(), 0, nullptr));
  ImBuf *plain = render_scene(doc, "Plain", "plain");
  ASSERT_NE(plain, nullptr);
  const int world_green = reinterpret_cast<const unsigned char *>(plain->byte_pixels)[1];
  IMB_imbuf_release(plain);
  ASSERT_GT(world_green, 100) << "the world's green shows";

  const Outcome o = run_quorvix({"-b", doc, "-S", "Edit", "-o", "//edit_", "-F", "PNG", "-a"},
                                folder);
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  for (const char *frame : {"edit_0001.png", "edit_0002.png"}) {
    SCOPED_TRACE(frame);
    ImBuf *picture = IMB_imbuf_load_file((folder / frame).c_str(), 0);
    ASSERT_NE(picture, nullptr) << o.out << o.err;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(picture->byte_pixels);
    EXPECT_NEAR(int(p[1]), world_green * 0.25f, 2.0f) << "the world halved twice";
    IMB_imbuf_release(picture);
  }
}

} // namespace
