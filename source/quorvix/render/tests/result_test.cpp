/*
 * Checks the life of a render result: making its layers and pass buffers, merging parts into a
 * whole, putting back a pushed result, and moving pixels through OpenEXR files. The base fixture
 * owns one zeroed session; layers are added to its settings first, because a new result takes its
 * layers and passes from there. File tests write into a folder of their own and compare what comes
 * back with what went in. The tile test follows the longest path: begin the temporary file, save
 * the rendered part, fill in the others, then read the whole image back.
 */
#include "RE_pipeline.h"

#include "RE_hooks.h"
#include "RE_render_types.h"
#include "render_intern.h"

#include "IMB_exr.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_sysdirs.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A result stored in the session is freed by TearDown, while one a test keeps in a local must be
// freed by that test.
class ResultTest : public testing::Test
{
protected:
  void SetUp() override
  {
    re = MEM_calloc_struct<RenderSession>("test session");
    QVI_rw_mutex_init(&re->result_lock);
    re->win_width = re->win_height = 100;
    re->disp_rect = rcti{0, 100, 0, 100};
  }
  void TearDown() override
  {
    render_result_free(re->result);
    render_result_free(re->pushed_result);
    QVI_rw_mutex_end(&re->result_lock);
    QVI_list_free_links(&re->settings.layers);
    MEM_free_block(re);
  }
  // The list owns the new layer; the pointer goes back only so that a test can set further fields,
  // such as layflag. Add layers before making a result, which is built from this list.
  SceneRenderLayer *add_layer(const char *name, int passflag)
  {
    SceneRenderLayer *srl = MEM_calloc_struct<SceneRenderLayer>("test layer");
    strcpy(srl->name, name);
    srl->passflag = passflag;
    QVI_list_push_back(&re->settings.layers, srl);
    return srl;
  }
  // The upper bounds are exclusive, so 0 to 4 is four pixels wide. The final 0 keeps the buffers
  // in memory; the tile test passes 1 to have a file receive them instead.
  RenderResult *new_result(int xmin, int xmax, int ymin, int ymax, int crop = 0)
  {
    const rcti rect = {xmin, xmax, ymin, ymax};
    return render_result_new(re, &rect, crop, 0);
  }

  RenderSession *re = nullptr;
};

TEST_F(ResultTest, EmptyRectangleGivesNoResult)
{
  EXPECT_EQ(new_result(0, 0, 0, 10), nullptr);
  EXPECT_EQ(new_result(5, 4, 0, 10), nullptr);
}

TEST_F(ResultTest, NewPassesHoldTheirInitialValues)
{
  add_layer("Layer", RE_PASS_COMBINED | RE_PASS_Z | RE_PASS_VECTOR | RE_PASS_NORMAL);
  RenderResult *rr = new_result(0, 4, 0, 3);
  ASSERT_NE(rr, nullptr);
  RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first);
  ASSERT_NE(rl, nullptr);
  EXPECT_STREQ(rl->name, "Layer");
  const float *z = RE_layer_pass_rect(rl, RE_PASS_Z);
  const float *vector = RE_layer_pass_rect(rl, RE_PASS_VECTOR);
  const float *normal = RE_layer_pass_rect(rl, RE_PASS_NORMAL);
  ASSERT_TRUE(z && vector && normal);
  // The area is 4 x 3 = 12 pixels. Normals have three channels, hence the step of 3, and the
  // vector pass has four, hence 48 values in the next loop.
  for (int i = 0; i < 12; i++) {
    EXPECT_EQ(z[i], 99999997952.0f);
    EXPECT_EQ(normal[i * 3], 0.0f);
  }
  for (int i = 0; i < 48; i++) {
    EXPECT_EQ(vector[i], 10000.0f);
  }
  /* Passes come in the fixed order Z, Vector, Normal. */
  std::vector<int> types;
  for (RenderPass *rp = static_cast<RenderPass *>(rl->passes.first); rp; rp = rp->next) {
    types.push_back(rp->type);
    EXPECT_EQ(rp->width, 4);
  }
  // Combined was requested but does not appear here, because a new layer keeps it in rect and not
  // in its pass list.
  EXPECT_EQ(types, (std::vector<int>{RE_PASS_Z, RE_PASS_VECTOR, RE_PASS_NORMAL}));
  render_result_free(rr);
}

/* A pass the allocator cannot give refuses the whole result with one message: a result missing
 * a pass was shaded (a crash once small blocks failed too) or saved without it. The address
 * space is capped for the test so the allocation really fails. */
TEST_F(ResultTest, BuffersThatCannotBeHadGiveNoResultAndOneMessage)
{
#if defined(QV_WITH_SANITIZER) || defined(QV_WITH_THREAD_SANITIZER)
  GTEST_SKIP() << "the sanitizers reserve more address space than the cap allows";
#else
  // Static because the handler below captures nothing and could not reach an ordinary local. It
  // also outlives the test, so it is cleared before use.
  static std::vector<std::string> errors;
  errors.clear();
  re->on_error = [](void *, const char *message) { errors.emplace_back(message); };
  add_layer("Layer", RE_PASS_COMBINED | RE_PASS_Z | RE_PASS_NORMAL);
  const size_t before = MEM_blocks_in_use();
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
  rlimit capped = old_limit;
  capped.rlim_cur = rlim_t(8) << 30; /* 8 GB: 30000 x 30000 with 8 channels needs 28.8 */
  ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
  // Combined, Z and normal make 4 + 1 + 3 = 8 channels. 30000 x 30000 x 8 x 4 bytes is 28.8e9
  // bytes, or 27466 in units of 1048576, the number in the message.
  RenderResult *rr = new_result(0, 30000, 0, 30000);
  // The cap is lifted before any result is examined, since the checks themselves need memory.
  ASSERT_EQ(setrlimit(RLIMIT_AS, &old_limit), 0);
  EXPECT_EQ(rr, nullptr);
  render_result_free(rr);
  EXPECT_EQ(MEM_blocks_in_use(), before);
  EXPECT_EQ(errors, std::vector<std::string>{"Not enough memory for a 30000 x 30000 render "
                                             "result with its passes (27466 MB)"});
  re->on_error = nullptr;
#endif
}

TEST_F(ResultTest, AllLayersDisabledStillGivesOneUnnamedLayer)
{
  add_layer("Off", RE_PASS_COMBINED)->layflag = RE_LAYER_DISABLE;
  // An index past the only layer; the fallback has to bring it back to 0.
  re->settings.actlay = 3;
  RenderResult *rr = new_result(0, 8, 0, 8);
  ASSERT_EQ(QVI_list_count(&rr->layers), 1);
  RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first);
  EXPECT_STREQ(rl->name, "");
  EXPECT_NE(rl->rect, nullptr);
  EXPECT_EQ(rl->visible_layers, 0xfffff);
  EXPECT_EQ(rl->layer_flags, 0x7fff);
  EXPECT_EQ(rl->pass_flags, RE_PASS_COMBINED);
  EXPECT_EQ(re->settings.actlay, 0);
  render_result_free(rr);
}

TEST_F(ResultTest, SingleLayerModeMakesOnlyTheActiveLayer)
{
  add_layer("First", RE_PASS_COMBINED);
  add_layer("Second", RE_PASS_COMBINED);
  re->settings.scemode = R_SINGLE_LAYER;
  re->settings.actlay = 1;
  RenderResult *rr = new_result(0, 8, 0, 8);
  ASSERT_EQ(QVI_list_count(&rr->layers), 1);
  EXPECT_STREQ(static_cast<RenderLayer *>(rr->layers.first)->name, "Second");
  render_result_free(rr);
}

TEST_F(ResultTest, PartPositionAndOffsets)
{
  re->disp_rect = rcti{10, 90, 20, 80};
  RenderResult *rr = new_result(30, 50, 40, 60, 2);
  // The minimum is measured from the near edge of disp_rect, 30 - 10 = 20, and the maximum from
  // its far edge, 50 - 90 = -40, so the upper values are zero or negative for a part that lies
  // inside.
  EXPECT_EQ(rr->tile_rect.xmin, 20);
  EXPECT_EQ(rr->tile_rect.xmax, -40);
  EXPECT_EQ(rr->tile_rect.ymin, 20);
  EXPECT_EQ(rr->tile_rect.ymax, -20);
  EXPECT_EQ(rr->drawn_rect.xmax, 16);
  // Start of disp_rect plus half its width minus half the window: this compares the centre of the
  // displayed area with the centre of the window, both 50 here, so the offset is 0.
  EXPECT_EQ(rr->offset_x, 10 + 40 - 50);
  EXPECT_EQ(rr->offset_y, 20 + 30 - 50);
  render_result_free(rr);
}

TEST_F(ResultTest, CroppedPartMergesItsInsideAtItsTilePosition)
{
  add_layer("Layer", RE_PASS_COMBINED | RE_PASS_Z);
  RenderResult *whole = new_result(0, 100, 0, 100);
  /* A part at (10, 20)-(78, 88): 68 x 68 with a crop of 2. */
  RenderResult *part = new_result(10, 78, 20, 88, 2);
  RenderLayer *pl = static_cast<RenderLayer *>(part->layers.first);
  float *pz = RE_layer_pass_rect(pl, RE_PASS_Z);
  for (int y = 0; y < 68; y++) {
    for (int x = 0; x < 68; x++) {
      // The value names its own pixel: 5012 is row 5, column 12. The largest, 67067, is below
      // 2^24, so a float holds each exactly and the checks can demand equality.
      pl->rect[(y * 68 + x) * 4] = float(y * 1000 + x);
      pz[y * 68 + x] = float(x + y);
    }
  }
  render_result_merge(whole, part);

  RenderLayer *wl = static_cast<RenderLayer *>(whole->layers.first);
  const float *wz = RE_layer_pass_rect(wl, RE_PASS_Z);
  int copied = 0;
  for (int y = 0; y < 100; y++) {
    for (int x = 0; x < 100; x++) {
      const float value = wl->rect[(y * 100 + x) * 4];
      // The part covers 10 to 78 and 20 to 88; taking 2 off each side leaves 12 to 76 and 22 to
      // 86.
      const bool inside = x >= 12 && x < 76 && y >= 22 && y < 86;
      if (inside) {
        copied++;
        // Part pixels are counted from its uncropped corner, so the first one copied, (12, 22), is
        // pixel (2, 2) of the part.
        const int px = x - 10, py = y - 20;
        ASSERT_EQ(value, float(py * 1000 + px)) << x << "," << y;
        ASSERT_EQ(wz[y * 100 + x], float(px + py));
      } else {
        // Everything beyond the cropped inside, the margin of the part included, keeps the values
        // a new result starts with.
        ASSERT_EQ(value, 0.0f) << x << "," << y;
        ASSERT_EQ(wz[y * 100 + x], 1e11f);
      }
    }
  }
  EXPECT_EQ(copied, 64 * 64);
  render_result_free(part);
  render_result_free(whole);
}

TEST_F(ResultTest, PassNames)
{
  EXPECT_STREQ(render_pass_channel_name(-1, RE_PASS_SPEC), "Spec");
  EXPECT_STREQ(render_pass_channel_name(0, RE_PASS_Z), "Depth.Z");
  // Depth has one channel, so a higher index still gives its letter Z.
  EXPECT_STREQ(render_pass_channel_name(3, RE_PASS_Z), "Depth.Z");
  EXPECT_STREQ(render_pass_channel_name(2, RE_PASS_UV), "UV.A");
  EXPECT_STREQ(render_pass_channel_name(3, RE_PASS_RAYHITS), "Rayhits.A");
  EXPECT_STREQ(render_pass_channel_name(1, 0x40000), "Unknown");
  EXPECT_EQ(render_pass_type_from_name("Rayhits"), RE_PASS_RAYHITS);
  EXPECT_EQ(render_pass_type_from_name("IndexOB"), RE_PASS_INDEXOB);
  EXPECT_EQ(render_pass_type_from_name("Combined"), RE_PASS_COMBINED);
  // The whole name has to match: a trailing space gives 0, the answer for no known pass.
  EXPECT_EQ(render_pass_type_from_name("Spec "), 0);
}

TEST_F(ResultTest, PopWithADifferentSizeKeepsOnlyTheCurrentLayer)
{
  add_layer("A", RE_PASS_COMBINED);
  add_layer("B", RE_PASS_COMBINED);
  re->pushed_result = new_result(0, 10, 0, 10);
  re->settings.scemode = R_SINGLE_LAYER;
  re->settings.actlay = 1;
  re->result = new_result(0, 20, 0, 20);
  render_result_pop(re);
  // The 10 x 10 result cannot be combined with a 20 x 20 one, so it is dropped. The pointer must
  // be null afterwards, or TearDown would free it a second time.
  EXPECT_EQ(re->pushed_result, nullptr);
  ASSERT_EQ(QVI_list_count(&re->result->layers), 1);
  EXPECT_STREQ(static_cast<RenderLayer *>(re->result->layers.first)->name, "B");
}

TEST_F(ResultTest, PopBringsBackTheOtherLayersInOrder)
{
  add_layer("A", RE_PASS_COMBINED);
  add_layer("B", RE_PASS_COMBINED);
  add_layer("C", RE_PASS_COMBINED);
  re->pushed_result = new_result(0, 10, 0, 10);
  re->settings.scemode = R_SINGLE_LAYER;
  re->settings.actlay = 1;
  re->result = new_result(0, 10, 0, 10);
  RenderLayer *rendered = static_cast<RenderLayer *>(re->result->layers.first);
  render_result_pop(re);
  std::vector<std::string> names;
  for (RenderLayer *rl = static_cast<RenderLayer *>(re->result->layers.first); rl; rl = rl->next) {
    names.push_back(rl->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
  // The pointer is the same, so the rendered layer itself stands between A and C, not a copy and
  // not the B of the pushed result.
  EXPECT_EQ(QVI_list_link_at(&re->result->layers, 1), rendered);
}

TEST_F(ResultTest, PopWithoutResultPrints)
{
  testing::internal::CaptureStdout();
  render_result_pop(re);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "pop render result error; no current result!\n");
}

/* ---- Files through a stand-in for the image library's channel handles ----
 * The stand-in keeps "files" in memory: one value array per channel name, written and read
 * through the strides the renderer gives, and split into layers and passes at the last two dots
 * the way multilayer files are. */

/* Multilayer files written to and read from a folder of the test's own. */
class ResultFileTest : public ResultTest
{
protected:
  void SetUp() override
  {
    ResultTest::SetUp();
    // mkdtemp writes the chosen name over the last six characters, so this has to be a writable
    // array.
    char pattern[] = "/tmp/qrender_exr_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    ResultTest::TearDown();
  }
  std::string file(const char *name) const { return folder + "/" + name; }
  /* The file's multilayer handle as the image library loads it (null when it cannot). */
  static void *load_handle(const std::string &path, int *width, int *height)
  {
    ImBuf *ibuf = IMB_imbuf_load_file(path.c_str(), IMBUF_MULTILAYER);
    EXPECT_NE(ibuf, nullptr) << path;
    if (!ibuf) {
      return nullptr;
    }
    void *handle = ibuf->owner_data;
    *width = ibuf->width;
    *height = ibuf->height;
    // The handle is taken out of the image first; with owner_data null, releasing the image cannot
    // free it too. The caller now owns the handle and closes it with IMB_exr_handle_free.
    ibuf->owner_data = nullptr;
    IMB_imbuf_release(ibuf);
    return handle;
  }
  RenderResult *read_back(const std::string &path)
  {
    int width = 0, height = 0;
    void *handle = load_handle(path, &width, &height);
    RenderResult *rr = handle ? RE_result_from_multilayer(handle, width, height) : nullptr;
    // Runs for a null handle as well. Callers use the result after this, so it may not refer to
    // anything the handle holds.
    IMB_exr_handle_free(handle);
    return rr;
  }
  /* "layer.pass.letter" of every channel in the file, sorted. */
  static std::vector<std::string> channel_names(const std::string &path)
  {
    struct Names {
      // A list and not a vector: the first callback returns the address of its newest element and
      // the second gets that address back later, and a list never moves elements as it grows.
      std::list<std::string> layers;
      std::vector<std::string> list;
    } names;
    int width = 0, height = 0;
    void *handle = load_handle(path, &width, &height);
    IMB_exr_multilayer_to_layers(
        handle, &names,
        [](void *base, const char *name) -> void * {
          Names *n = static_cast<Names *>(base);
          n->layers.emplace_back(name);
          return &n->layers.back();
        },
        [](void *base, void *layer, const char *name, float *rect, int, const char *letters) {
          for (const char *c = letters; *c; c++) {
            static_cast<Names *>(base)->list.push_back(*static_cast<std::string *>(layer) + "." +
                                                       name + "." + *c);
          }
          // The pixel array is handed over to this callback, which has to free it even though only
          // the names are wanted.
          MEM_free_block(rect);
        });
    IMB_exr_handle_free(handle);
    std::sort(names.list.begin(), names.list.end());
    names.list.erase(std::unique(names.list.begin(), names.list.end()), names.list.end());
    return names.list;
  }
  std::string folder;
};

TEST_F(ResultFileTest, MultilayerFileReadsBackWithLayersPassesAndPixels)
{
  add_layer("Solid", RE_PASS_COMBINED | RE_PASS_Z | RE_PASS_NORMAL);
  add_layer("Halo", RE_PASS_COMBINED);
  RenderResult *rr = new_result(0, 3, 0, 2);
  rr->float_rgba = MEM_calloc_array<float>(3 * 2 * 4, "test composite");
  // One running count across all layers and passes, so no two values agree and a mix-up between
  // them is seen. Solid uses 24 + 6 + 18 = 48 values, and Halo begins at 49.
  float value = 1.0f;
  for (RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first); rl; rl = rl->next) {
    for (int i = 0; i < 24; i++) {
      rl->rect[i] = value++;
    }
    for (RenderPass *rp = static_cast<RenderPass *>(rl->passes.first); rp; rp = rp->next) {
      for (int i = 0; i < 6 * rp->channels; i++) {
        rp->rect[i] = value++;
      }
    }
  }
  for (int i = 0; i < 24; i++) {
    rr->float_rgba[i] = -float(i);
  }
  ASSERT_EQ(RE_result_write_multilayer(rr, file("out.exr").c_str(), 4, nullptr), 1);

  RenderResult *back = read_back(file("out.exr"));
  ASSERT_NE(back, nullptr);
  std::vector<std::string> layers;
  for (RenderLayer *rl = static_cast<RenderLayer *>(back->layers.first); rl; rl = rl->next) {
    layers.push_back(rl->name);
    EXPECT_EQ(rl->width, 3);
  }
  /* The file keeps its channels sorted by name, so layers come back in name order. */
  EXPECT_EQ(layers, (std::vector<std::string>{"Composite", "Halo", "Solid"}));

  RenderLayer *composite = static_cast<RenderLayer *>(back->layers.first);
  // In a layer read from a file the combined colour is a pass like the others, while the layers of
  // rr hold it in rect.
  const float *combined = RE_layer_pass_rect(composite, RE_PASS_COMBINED);
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(combined[5], -5.0f);

  RenderLayer *solid = RE_result_layer_by_name(back, "Solid");
  RenderLayer *original = RE_result_layer_by_name(rr, "Solid");
  EXPECT_EQ(solid->pass_flags, RE_PASS_COMBINED | RE_PASS_Z | RE_PASS_NORMAL);
  // Compares raw bytes, 24 floats of 4 bytes, so the file has to keep the full 32 bits of each
  // value.
  EXPECT_EQ(memcmp(RE_layer_pass_rect(solid, RE_PASS_COMBINED), original->rect, 24 * 4), 0);
  EXPECT_EQ(
      memcmp(RE_layer_pass_rect(solid, RE_PASS_Z), RE_layer_pass_rect(original, RE_PASS_Z), 6 * 4),
      0);
  EXPECT_EQ(memcmp(RE_layer_pass_rect(solid, RE_PASS_NORMAL),
                   RE_layer_pass_rect(original, RE_PASS_NORMAL), 18 * 4),
            0);
  // Index 2 follows from the name order Combined, Depth, Normal.
  RenderPass *normal = static_cast<RenderPass *>(QVI_list_link_at(&solid->passes, 2));
  EXPECT_STREQ(normal->name, "Normal");
  EXPECT_STREQ(normal->channel_id, "XYZ");
  render_result_free(back);
  render_result_free(rr);
}

TEST_F(ResultFileTest, NoCompositeLayerWithoutFloatRgba)
{
  add_layer("Layer", RE_PASS_COMBINED | RE_PASS_RAYHITS);
  RenderResult *rr = new_result(0, 2, 0, 2);
  ASSERT_EQ(RE_result_write_multilayer(rr, file("plain.exr").c_str(), 0, nullptr), 1);
  const std::vector<std::string> expected = {
      "Layer.Combined.A", "Layer.Combined.B", "Layer.Combined.G", "Layer.Combined.R",
      "Layer.Rayhits.A",  "Layer.Rayhits.B",  "Layer.Rayhits.G",  "Layer.Rayhits.R"};
  // Channel letters are sorted as well, which turns RGBA into A, B, G, R.
  EXPECT_EQ(channel_names(file("plain.exr")), expected);
  render_result_free(rr);
}

TEST_F(ResultFileTest, FilePassTypesComeFromTheirNames)
{
  add_layer("L", RE_PASS_COMBINED);
  RenderResult *rr = new_result(0, 2, 2, 4);
  /* A pass read earlier from a file under a name of its own is written back under it. */
  RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first);
  for (const char *name : {"Rayhits", "Glossy"}) {
    // The struct is zeroed, so type stays 0 and the name alone identifies the pass.
    RenderPass *rp = MEM_calloc_struct<RenderPass>("test pass");
    strcpy(rp->name, name);
    strcpy(rp->channel_id, "RGBA");
    rp->channels = 4;
    rp->rect = MEM_calloc_array<float>(16, "test pass rect");
    QVI_list_push_back(&rl->passes, rp);
  }
  ASSERT_EQ(RE_result_write_multilayer(rr, file("named.exr").c_str(), 0, nullptr), 1);
  testing::internal::CaptureStdout();
  RenderResult *back = read_back(file("named.exr"));
  // The unknown pass is reported but still read; its type is 0, so it adds no bit to pass_flags.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "unknown pass Glossy\n");
  RenderLayer *bl = static_cast<RenderLayer *>(back->layers.first);
  std::vector<int> types;
  for (RenderPass *rp = static_cast<RenderPass *>(bl->passes.first); rp; rp = rp->next) {
    types.push_back(rp->type);
  }
  /* In the file's name order: Combined, Glossy, Rayhits. */
  EXPECT_EQ(types, (std::vector<int>{RE_PASS_COMBINED, 0, RE_PASS_RAYHITS}));
  EXPECT_EQ(bl->pass_flags, RE_PASS_COMBINED | RE_PASS_RAYHITS);
  render_result_free(back);
  render_result_free(rr);
}

TEST_F(ResultFileTest, ReadingAFileOfAnotherSizeKeepsTheFreshResult)
{
  add_layer("L", RE_PASS_COMBINED | RE_PASS_Z);
  RenderResult *small = new_result(0, 2, 0, 2);
  ASSERT_EQ(RE_result_write_multilayer(small, file("small.exr").c_str(), 0, nullptr), 1);
  RenderResult *large = new_result(0, 4, 0, 4);
  // Three refusals in turn: a size that differs, no result to fill and a file that does not exist.
  // Each returns 0 and prints one line.
  testing::internal::CaptureStdout();
  EXPECT_EQ(render_result_read_file(file("small.exr").c_str(), large), 0);
  EXPECT_EQ(render_result_read_file(file("small.exr").c_str(), nullptr), 0);
  EXPECT_EQ(render_result_read_file(file("none.exr").c_str(), large), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "error in reading render result: dimensions don't match\n"
            "error in reading render result: NULL result pointer\n"
            "failed being read " + file("none.exr") + "\n");
  EXPECT_EQ(RE_layer_pass_rect(static_cast<RenderLayer *>(large->layers.first), RE_PASS_Z)[0],
            1e11f);

  RenderResult *same = new_result(0, 2, 0, 2);
  // Pixel 3 now differs from the starting value, so finding 4 in the other result proves that it
  // came from the file.
  RE_layer_pass_rect(static_cast<RenderLayer *>(small->layers.first), RE_PASS_Z)[3] = 4.0f;
  ASSERT_EQ(RE_result_write_multilayer(small, file("small.exr").c_str(), 0, nullptr), 1);
  ASSERT_EQ(render_result_read_file(file("small.exr").c_str(), same), 1);
  RenderLayer *rl = static_cast<RenderLayer *>(same->layers.first);
  EXPECT_EQ(RE_layer_pass_rect(rl, RE_PASS_Z)[3], 4.0f);
  EXPECT_STREQ(static_cast<RenderPass *>(rl->passes.first)->name, "Depth");
  render_result_free(same);
  render_result_free(large);
  render_result_free(small);
}

/* The render's own files read back whatever the load budget: the result holds their pixels
 * already. A file of another size stays held to the budget. */
TEST_F(ResultFileTest, ARenderLargerThanTheLoadBudgetReadsBack)
{
  // A budget of 1,000,000 pixels against a picture of 1100 x 1000 = 1,100,000.
  int megapixels = 1;
  IMB_userdef_pixel_limit = &megapixels;
  re->win_width = 1100;
  re->win_height = 1000;
  re->disp_rect = rcti{0, 1100, 0, 1000};
  add_layer("L", RE_PASS_COMBINED);
  RenderResult *wide = new_result(0, 1100, 0, 1000);
  static_cast<RenderLayer *>(wide->layers.first)->rect[5] = 0.25f;
  ASSERT_EQ(RE_result_write_multilayer(wide, file("wide.exr").c_str(), 2, nullptr), 1);

  RenderResult *same = new_result(0, 1100, 0, 1000);
  EXPECT_EQ(render_result_read_file(file("wide.exr").c_str(), same), 1);
  EXPECT_EQ(static_cast<RenderLayer *>(same->layers.first)->rect[5], 0.25f);

  // Holds 16 pixels, so the picture does not match it and the budget applies.
  RenderResult *other = new_result(0, 4, 0, 4);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(render_result_read_file(file("wide.exr").c_str(), other), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, file("wide.exr") + ": OpenEXR multilayer picture of 1100 x 1000 pixels is above "
                                    "the load budget of 1000000 pixels (the Image Pixel Limit "
                                    "preference raises it)\n");
  // The global points at a local of this test, so it has to be cleared before the test returns.
  IMB_userdef_pixel_limit = nullptr;
  render_result_free(other);
  render_result_free(same);
  render_result_free(wide);
}

TEST_F(ResultFileTest, AFileWhoseFolderCannotBeMadeIsRefusedWithAReport)
{
  add_layer("L", RE_PASS_COMBINED);
  RenderResult *rr = new_result(0, 2, 0, 2);
  /* A plain file where the folder would go. */
  FILE *blocker = fopen(file("blocker").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  // What remains is a plain file, so making a folder of that name fails and the system's message
  // is "Not a directory".
  fclose(blocker);
  const std::string path = file("blocker") + "/x.exr";
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RE_result_write_multilayer(rr, path.c_str(), 0, &reports), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Not a directory"), std::string::npos);
  ASSERT_EQ(QVI_list_count(&reports.list), 1);
  EXPECT_NE(std::string(static_cast<Report *>(reports.list.first)->message).find(path),
            std::string::npos);
  QKE_report_list_clear(&reports);
  render_result_free(rr);
}

TEST_F(ResultTest, AnImageFileThatCannotBeReadIsReported)
{
  add_layer("L", RE_PASS_COMBINED);
  RenderResult *rr = new_result(0, 2, 0, 2);
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  RE_result_rect_from_file(static_cast<RenderLayer *>(rr->layers.first), &reports, "/x.png");
  ASSERT_EQ(QVI_list_count(&reports.list), 1);
  EXPECT_STREQ(static_cast<Report *>(reports.list.first)->message,
               "RE_result_rect_from_file: failed to load '/x.png'\n");
  QKE_report_list_clear(&reports);
  render_result_free(rr);
}

/* A size x size float OpenEXR file whose red is the pixel index; false when not written. */
bool write_index_picture(const std::string &path, int size)
{
  ImBuf *ibuf = IMB_imbuf_create(size, size, 32, IMBUF_FLOAT_PIXELS);
  if (!ibuf) {
    return false;
  }
  for (int i = 0; i < size * size; i++) {
    ibuf->float_pixels[i * 4] = float(i);
    ibuf->float_pixels[i * 4 + 3] = 1.0f;
  }
  ibuf->file_type = IMBUF_FTYPE_OPENEXR;
  const int ok = IMB_imbuf_save_file(ibuf, path.c_str(), IMBUF_FLOAT_PIXELS);
  IMB_imbuf_release(ibuf);
  return ok != 0;
}

TEST_F(ResultFileTest, ImageFilesIntoLayersCopyTheirLowerLeftCorner)
{
  ASSERT_TRUE(write_index_picture(file("picture.exr"), 3));
  ASSERT_TRUE(write_index_picture(file("small.exr"), 1));
  add_layer("L", RE_PASS_COMBINED);
  RenderResult *rr = new_result(0, 2, 0, 2);
  RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first);
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  // The 3 x 3 picture counts 0 1 2, then 3 4 5 in its next row. The 2 x 2 layer takes the first
  // two of each, 0 1 3 4, so rows have to be stepped by the width of the picture and not of the
  // layer.
  RE_result_rect_from_file(rl, &reports, file("picture.exr").c_str());
  EXPECT_EQ(QVI_list_count(&reports.list), 0);
  const float red[4] = {rl->rect[0], rl->rect[4], rl->rect[8], rl->rect[12]};
  EXPECT_EQ(red[0], 0.0f);
  EXPECT_EQ(red[1], 1.0f);
  EXPECT_EQ(red[2], 3.0f);
  EXPECT_EQ(red[3], 4.0f);

  // One pixel cannot fill a 2 x 2 layer. The first load left no report, so the single one counted
  // is from this call.
  RE_result_rect_from_file(rl, &reports, file("small.exr").c_str());
  ASSERT_EQ(QVI_list_count(&reports.list), 1);
  EXPECT_EQ(std::string(static_cast<Report *>(reports.list.first)->message),
            "RE_result_rect_from_file: incorrect dimensions for partial copy '" +
                file("small.exr") + "'\n");
  QKE_report_list_clear(&reports);
  render_result_free(rr);
}

/* ---- Temporary files ---- */

class TempFileTest : public ResultTest
{
protected:
  void SetUp() override
  {
    ResultTest::SetUp();
    char pattern[] = "/tmp/qrender_temp_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    const char *old = getenv("TEMP");
    had_temp = old != nullptr;
    // Copied at once, because setenv may invalidate the pointer getenv returned. had_temp tells an
    // unset variable from one set to nothing.
    old_temp = old ? old : "";
    setenv("TEMP", folder.c_str(), 1);
    // With no preference in force the folder comes from TEMP, as the names tested below confirm.
    QVI_sysdirs_set_temp_preference(nullptr);
    scene = MEM_calloc_struct<Scene>("test scene");
    strcpy(scene->id.name, "SCShot");
    re->scene = scene;
    saved_path = QKE_globals.document_path;
  }
  void TearDown() override
  {
    // document_path and the environment belong to the whole process, so later tests would see
    // changes left here.
    strcpy(QKE_globals.document_path, saved_path.c_str());
    if (had_temp) {
      setenv("TEMP", old_temp.c_str(), 1);
    } else {
      unsetenv("TEMP");
    }
    MEM_free_block(scene);
    std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(system(command.c_str()), 0);
    ResultTest::TearDown();
  }
  // The number of the effective user is part of the name, so users sharing one temporary folder
  // get separate ones.
  std::string private_folder() const { return folder + "/quorvix-" + std::to_string(geteuid()); }

  std::string folder, old_temp, saved_path;
  bool had_temp = false;
  Scene *scene = nullptr;
};

TEST_F(TempFileTest, NamesLieInAPrivateFolder)
{
  strcpy(QKE_globals.document_path, "/work/shots/film.quorv");
  char path[1024];
  ASSERT_EQ(render_result_temp_name(re, path, int(sizeof(path)), 0, nullptr), 1);
  EXPECT_EQ(std::string(path), private_folder() + "/film.quorv_Shot.exr");
  ASSERT_EQ(render_result_temp_name(re, path, int(sizeof(path)), 3, nullptr), 1);
  EXPECT_EQ(std::string(path), private_folder() + "/film.quorv_Shot3.exr");

  struct stat st;
  ASSERT_EQ(stat(private_folder().c_str(), &st), 0);
  // Only the owner may enter; the mask 0777 strips the file type bits from st_mode before
  // comparing.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const int fd = render_temp_file_create(path);
  ASSERT_NE(fd, -1);
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  close(fd);
  /* An earlier file of the name is replaced, not opened. */
  const int again = render_temp_file_create(path);
  EXPECT_NE(again, -1);
  close(again);
}

TEST_F(TempFileTest, FolderOpenToOthersIsRefused)
{
  strcpy(QKE_globals.document_path, "/a.quorv");
  ASSERT_EQ(mkdir(private_folder().c_str(), 0777), 0);
  // mkdir lets the umask take bits away, so the mode is set again to be exactly 0777.
  ASSERT_EQ(chmod(private_folder().c_str(), 0777), 0);
  char path[1024];
  testing::internal::CaptureStderr();
  EXPECT_EQ(render_result_temp_name(re, path, int(sizeof(path)), 0, nullptr), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not a private folder"), std::string::npos);
}

TEST_F(TempFileTest, DocumentNamesLongerThan79CharactersFail)
{
  // Only the part after the last slash counts: 79 characters pass, and 80 fail and are not cut
  // short.
  const std::string fits = "/d/" + std::string(79, 'f');
  const std::string cut = "/d/" + std::string(80, 'f');
  char path[1024];
  strcpy(QKE_globals.document_path, fits.c_str());
  EXPECT_EQ(render_result_temp_name(re, path, int(sizeof(path)), 0, nullptr), 1);

  strcpy(QKE_globals.document_path, cut.c_str());
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  testing::internal::CaptureStderr();
  EXPECT_EQ(render_result_temp_name(re, path, int(sizeof(path)), 0, &reports), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("longer than 79 characters"),
            std::string::npos);
  EXPECT_EQ(QVI_list_count(&reports.list), 1);
  QKE_report_list_clear(&reports);
}

/* Save buffers: a whole result receiving tiles of 50 x 50 parts in a temporary file. */
class TileFileTest : public TempFileTest
{
protected:
  void SetUp() override
  {
    TempFileTest::SetUp();
    strcpy(QKE_globals.document_path, "/work/tiles.quorv");
    re->part_width = re->part_height = 50;
  }
  void TearDown() override
  {
    // Frees the part structs alone, so a result hung on a part has to be freed by the test before.
    QVI_list_free_links(&re->parts);
    TempFileTest::TearDown();
  }
  RenderPart *add_part(int xmin, int ymin, int ready)
  {
    RenderPart *pa = MEM_calloc_struct<RenderPart>("test part");
    // A tile of 50 with a margin of 2 on each side makes 54. For xmin = 50 that is 48 to 102, so
    // the margin reaches past the image, which ends at 100.
    pa->disp_rect = rcti{xmin - 2, xmin + 52, ymin - 2, ymin + 52};
    pa->width = pa->height = 54;
    pa->crop = 2;
    pa->ready = short(ready);
    QVI_list_push_back(&re->parts, pa);
    return pa;
  }
};

TEST_F(TileFileTest, TilesReadBackAtTheirPositionsAndUnrenderedOnesAsZero)
{
  add_layer("L", RE_PASS_COMBINED | RE_PASS_Z);
  // The last argument asks for a file: the result gets a handle, and its layer has no pixels of
  // its own until the file is read.
  re->result = render_result_new(re, &re->disp_rect, 0, 1);
  ASSERT_NE(re->result->exr_handle, nullptr);
  EXPECT_EQ(static_cast<RenderLayer *>(re->result->layers.first)->rect, nullptr);
  testing::internal::CaptureStdout();
  // Has to come before any tile is saved, since it creates the file the tiles go into.
  ASSERT_EQ(render_result_exr_file_begin(re, re->result), 1);
  const std::string path = private_folder() + "/tiles.quorv_Shot.exr";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "write exr tmp file, 100x100, " + path + "\n");

  /* The part right of the origin is rendered, the others are not. */
  RenderPart *done = add_part(50, 0, 1);
  add_part(0, 0, 0);
  add_part(0, 50, 0);
  add_part(50, 50, 0);
  done->result = render_result_new(re, &done->disp_rect, 2, 0);
  RenderLayer *pl = static_cast<RenderLayer *>(done->result->layers.first);
  float *pz = RE_layer_pass_rect(pl, RE_PASS_Z);
  for (int y = 0; y < 54; y++) {
    for (int x = 0; x < 54; x++) {
      // Index 1 is green. The leading 1 keeps every rendered value above 0, the value expected of
      // tiles never rendered.
      pl->rect[(y * 54 + x) * 4 + 1] = float(1 + x + 100 * y);
      pz[y * 54 + x] = float(x);
    }
  }
  render_result_tile_save(re->result, done->result);
  // Covers the session's parts that are not marked ready by writing zeros for them, which is why
  // the list of parts had to be filled first.
  render_result_empty_tiles_save(re);
  // Freed before reading, so what comes back can only be from the file.
  render_result_free(done->result);
  done->result = nullptr;

  testing::internal::CaptureStdout();
  render_result_read_temp(re, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "read exr tmp file: " + path + "\n");
  RenderLayer *rl = static_cast<RenderLayer *>(re->result->layers.first);
  ASSERT_NE(rl->rect, nullptr);
  const float *z = RE_layer_pass_rect(rl, RE_PASS_Z);
  for (int y = 0; y < 100; y++) {
    for (int x = 0; x < 100; x++) {
      const bool rendered = x >= 50 && y < 50;
      /* Pixel (x, y) of the image is pixel (x - 48, y + 2) of the part. */
      const float green = rendered ? float(1 + (x - 48) + 100 * (y + 2)) : 0.0f;
      // Image pixel (50, 0) is part pixel (2, 2), so its green is 1 + 2 + 200 = 203.
      ASSERT_EQ(rl->rect[(y * 100 + x) * 4 + 1], green) << x << "," << y;
      // Unrendered depth is 0 here and not the 1e11 of a new result, because the empty tiles were
      // written as zeros.
      ASSERT_EQ(z[y * 100 + x], rendered ? float(x - 48) : 0.0f) << x << "," << y;
    }
  }
}

} // namespace
