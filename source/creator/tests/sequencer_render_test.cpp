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
#include "QKE_scene.h"
#include "QVI_string.h"
#include "QVO_datablocks.h"
#include "QVO_writefile.h"

#include "scene_types.h"
#include "sequence_types.h"

#include <gtest/gtest.h>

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
};

TEST_F(SequencerRender, StripsCompositeIntoTheRenderedFrame)
{
  const std::vector<unsigned char> below = write_png("below.png", 200, 40, 10, 255);
  const std::vector<unsigned char> above = write_png("above.png", 10, 90, 250, 128);

  Scene *scene = QKE_scene_add("Edit");
  scene->r.xsch = W;
  scene->r.ysch = H;
  scene->r.size = 100;
  scene->r.mode &= ~R_OSA;
  scene->r.scemode |= R_DOSEQ;
  scene->r.sfra = scene->r.efra = 1;
  seq_editing_ensure(scene, 1);
  image_strip(scene, "below.png", 1, SEQ_BLEND_REPLACE);
  image_strip(scene, "above.png", 2, SEQ_TYPE_ALPHAOVER);
  image_strip(scene, "missing.png", 3, SEQ_TYPE_ADD);

  const std::string doc = (folder / "strips.quorv").string();
  ASSERT_TRUE(QVO_write_file(QKE_globals.main, doc.c_str(), 0, nullptr));
  const Outcome o = run_quorvix({"-b", doc, "-o", "//frame_", "-F", "PNG", "-f", "1"}, folder);
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_NE(o.err.find("missing.png: cannot read the image"), std::string::npos) << o.err;
  const std::string png = (folder / "frame_0001.png").string();
  ImBuf *frame = IMB_imbuf_load_file(png.c_str(), 0);
  ASSERT_NE(frame, nullptr) << o.out << o.err;
  ASSERT_EQ(frame->width, W);
  ASSERT_EQ(frame->height, H);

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

} // namespace
