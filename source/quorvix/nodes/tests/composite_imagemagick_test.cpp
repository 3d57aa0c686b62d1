/* AlphaOver's convert-premultiplied variant beside ImageMagick's `-compose Over` on the same
 * PNG files: a straight-alpha foreground over an opaque background. ImageMagick comes from the
 * Debian packages unpacked at test time (never installed). */
#include <gtest/gtest.h>

#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_image.h"
#include "QKE_image_format.h"
#include "QKE_node.h"
#include "composite_image_fixture.h"
#include "image_types.h"
#include "node_compbuf.h"
#include "node_composite_exec.h"
#include "node_types.h"
#include "qv_test_debian_package.h"
#include "scene_types.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The pixel formulas in the test fit a byte only at about this size: at x = 31 the foreground
// green is 255 - 248 = 7, and at x = 32 it would drop below zero and wrap. Check every formula
// before enlarging either number.
constexpr int W = 32, H = 4;

/* The unpacked convert program with the environment its libraries, coders and settings need;
 * "" with *why when a package cannot be had. */
std::string imagemagick_command(std::string *why)
{
  const char *packages[] = {"imagemagick-6.q16", "libmagickcore-6.q16-6", "libmagickwand-6.q16-6",
                            "imagemagick-6-common"};
  std::string roots[4];
  for (int a = 0; a < 4; a++) {
    // The index carries meaning below: 0 holds the program, 1 the core library with its modules, 2
    // the wand library and 3 the shared settings. Reordering the package names means renumbering
    // the returned command too.
    roots[a] = qv_test::debian_package_root(QV_NODES_TEST_CACHE, packages[a], why);
    if (roots[a].empty()) {
      return "";
    }
  }
  const std::string libdir = "/usr/lib/x86_64-linux-gnu";
  std::string version_dir;
  // With an error_code a folder that cannot be opened gives an empty iteration instead of an
  // exception, so the failure ends in the message below.
  std::error_code ec;
  for (const auto &entry :
       std::filesystem::directory_iterator(roots[1] + libdir, ec)) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test,
    // and the rest of the folder name may vary.
    if (entry.path().filename().string().rfind("ImageMagick-6", 0) == 0) {
      version_dir = entry.path().string();
    }
  }
  if (version_dir.empty()) {
    *why = "no ImageMagick-6 module folder in " + roots[1] + libdir;
    return "";
  }
  // The result is the start of a shell command: the assignments apply to this one program run, and
  // the caller appends the arguments.
  return "LD_LIBRARY_PATH='" + roots[1] + libdir + ":" + roots[2] + libdir +
         "' MAGICK_CODER_MODULE_PATH='" + version_dir + "/modules-Q16/coders" +
         "' MAGICK_CONFIGURE_PATH='" + roots[3] + "/etc/ImageMagick-6:" + version_dir +
         "/config-Q16' '" + roots[0] + "/usr/bin/convert-im6.q16'";
}

}  // namespace

// Puts both programs on the same input: png() writes a file that ImageMagick opens by path, and
// image_buffer() turns the reloaded image into the CompBuf that AlphaOver takes.
struct ImageMagickTest : CompositeImageTest {
  /* A PNG of px(x, y) bytes, loaded back as an image. */
  template <typename F> Image *png(const std::string &name, F px)
  {
    ImBuf *ibuf = IMB_imbuf_create(W, H, 32, IMBUF_BYTE_PIXELS);
    unsigned char *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        px(x, y, bytes + 4 * (size_t(y) * W + x));
      }
    }
    const std::string path = dir.path + "/" + name;
    const int written = QKE_image_buffer_write(nullptr, ibuf, path.c_str(), 17, 0, 90);
    IMB_imbuf_release(ibuf);
    // The drawn buffer is already released here, so the image returned holds what was read from
    // the file. A failed write gives nullptr, which the test must check.
    return written ? QKE_image_load_or_reuse(path.c_str()) : nullptr;
  }

  /* The Image node's buffer of ima. */
  CompBuf *image_buffer(bNodeTree *t, Image *ima)
  {
    bNode *node = QKE_node_add(t, CMP_NODE_IMAGE, nullptr, nullptr);
    node->id = &ima->id;
    RenderData rd = {};
    rd.cfra = 1;
    bNodeStack outs[18] = {};
    // One entry more than there are stacks: the last stays null and ends the list, as in the other
    // stack arrays.
    bNodeStack *out[19] = {};
    for (int a = 0; a < 18; a++) {
      out[a] = &outs[a];
    }
    node->typeinfo->execfunc(&rd, node, nullptr, out);
    // The caller owns this buffer and releases it with compbuf_release.
    return static_cast<CompBuf *>(outs[0].data);
  }
};

TEST_F(ImageMagickTest, ConvertPremulOverAnOpaqueImageMatchesComposeOver)
{
  std::string why;
  const std::string convert = imagemagick_command(&why);
  if (convert.empty()) {
    GTEST_SKIP() << why;
  }
  /* alpha sweeps 0..255 along x (both ends included), colours differ per row */
  Image *fg = png("fg.png", [](int x, int y, unsigned char *p) {
    p[0] = (unsigned char)(40 + 60 * y);
    p[1] = (unsigned char)(255 - 8 * x);
    p[2] = (unsigned char)(x * 5 + y * 20);
    // Integer division: x = 0 gives 0, x = 1 gives 255 / 31 = 8 and x = 31 gives exactly 255.
    p[3] = (unsigned char)(x * 255 / (W - 1));
  });
  Image *bg = png("bg.png", [](int x, int y, unsigned char *p) {
    p[0] = (unsigned char)(200 - 6 * x);
    p[1] = (unsigned char)(30 + 50 * y);
    p[2] = (unsigned char)(128 + 3 * x);
    p[3] = 255;
  });
  ASSERT_TRUE(fg && bg);
  const std::string raw = dir.path + "/over.rgba";
  // The background comes first because -composite takes the first image as the destination and the
  // second as the source laid over it. The RGBA: output has no header, just four bytes per pixel.
  const std::string cmd = convert + " '" + dir.path + "/bg.png' '" + dir.path +
                          "/fg.png' -compose Over -composite -depth 8 'RGBA:" + raw +
                          "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream file(raw, std::ios::binary);
  const std::vector<unsigned char> reference((std::istreambuf_iterator<char>(file)),
                                             std::istreambuf_iterator<char>());
  // 32 x 4 x 4 = 512 bytes. The check must stop the test, as the comparison below indexes the dump
  // without looking at its size.
  ASSERT_EQ(reference.size(), size_t(W) * H * 4);

  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  CompBuf *back = image_buffer(t, bg), *front = image_buffer(t, fg);
  ASSERT_TRUE(back && front);
  bNode *over = QKE_node_add(t, CMP_NODE_ALPHAOVER, nullptr, nullptr);
  over->custom1 = 1; /* convert premultiplied */
  bNodeStack fac = {}, s_bg = {}, s_fg = {}, result = {};
  fac.vec[0] = 1.0f;
  s_bg.data = back;
  s_fg.data = front;
  result.hasoutput = 1;
  bNodeStack *ins[] = {&fac, &s_bg, &s_fg, nullptr};
  bNodeStack *outs[] = {&result, nullptr};
  over->typeinfo->execfunc(nullptr, over, ins, outs);
  CompBuf *mixed = static_cast<CompBuf *>(result.data);
  ASSERT_NE(mixed, nullptr);
  float worst = 0.0f;
  /* the raw dump runs from the top row down, image buffers from the bottom row up */
  for (int y = 0; y < H; y++) {
    for (size_t a = 0; a < size_t(W) * 4; a++) {
      const float ours = mixed->rect[size_t(y) * W * 4 + a];
      // Row 0 here is compared with dump row 3, and bytes are scaled to 0..1 to match the float
      // buffer.
      const float theirs = float(reference[size_t(H - 1 - y) * W * 4 + a]) / 255.0f;
      worst = std::max(worst, std::abs(ours - theirs));
    }
  }
  // One byte step of tolerance, since the reference was rounded to bytes and the node's floats
  // were not; the small extra absorbs float error at exactly one step.
  EXPECT_LE(worst, 1.0f / 255.0f + 1e-6f);
  compbuf_release(mixed);
  compbuf_release(back);
  compbuf_release(front);
  // Frees what the tree holds; the tree's own block is still allocated and goes in the next call,
  // so the order matters.
  QKE_node_tree_free(t);
  MEM_free_block(t);
}
