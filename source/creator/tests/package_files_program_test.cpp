/* Real files from Debian packages through the running program: a script loads them the way a
 * user's would and the test checks what comes out against the file itself. */

#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "qv_test_debian_package.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{

std::string package_file(const char *package, const char *path, std::string *why)
{
  const std::string root = qv_test::debian_package_root(QV_PROGRAM_TEST_CACHE, package, why);
  return root.empty() ? root : root + path;
}

size_t lines_holding(const std::string &text, const std::string &part)
{
  size_t count = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    count += text.substr(start, end - start).find(part) != std::string::npos;
    start = end + 1;
  }
  return count;
}

/* PngSuite's grey-and-alpha picture loads with 16 planes; saving it as PNG used to fail on
 * "unsupported bytes per pixel: 2" although its pixels are plain RGBA. */
TEST_F(ScriptFolderTest, AGreyAndAlphaPngSavesBackWithItsPixels)
{
  std::string why;
  const std::string png = package_file(
      "golang-1.19-src", "/usr/share/go-1.19/src/image/png/testdata/pngsuite/basn4a08.png", &why);
  if (png.empty()) {
    GTEST_SKIP() << why;
  }
  Outcome r;
  const std::string out = script({},
                                 "qpy.context.scene.render.file_format = 'PNG'\n"
                                 "img = qpy.data.images.load('" +
                                     png +
                                     "')\n"
                                     "say(tuple(img.size), img.depth)\n"
                                     "img.save_render('saved.png')\n"
                                     "say('saved')\n",
                                 &r);
  EXPECT_EQ(out, "(32, 32) 16\nsaved\n") << r.err;

  IMB_library_init();
  ImBuf *want = IMB_imbuf_load_file(png.c_str(), IMBUF_BYTE_PIXELS);
  ImBuf *got = IMB_imbuf_load_file((folder / "saved.png").c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(want, nullptr);
  ASSERT_NE(got, nullptr) << r.err;
  ASSERT_EQ(got->width, want->width);
  ASSERT_EQ(got->height, want->height);
  EXPECT_EQ(std::memcmp(got->byte_pixels, want->byte_pixels, size_t(want->width) * want->height * 4),
            0);
  IMB_imbuf_release(want);
  IMB_imbuf_release(got);
  IMB_library_exit();
}

/* A font metrics file beside the fonts (and a missing font) gives no font and one line on
 * standard error naming it; before, the first was silent and the second printed twice on
 * standard output without a line end. */
TEST_F(ScriptFolderTest, AFileThatIsNoReadableFontIsRefusedNamingIt)
{
  std::string why;
  const std::string afm = package_file(
      "fonts-urw-base35", "/usr/share/fonts/type1/urw-base35/NimbusMonoPS-Regular.afm", &why);
  if (afm.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string gone = (folder / "gone.ttf").string();
  Outcome r;
  const std::string out = script({},
                                 "say(qpy.data.fonts.load('" + afm +
                                     "'))\n"
                                     "say(qpy.data.fonts.load('" +
                                     gone +
                                     "'))\n"
                                     "say(len(qpy.data.fonts))\n",
                                 &r);
  EXPECT_EQ(out, "None\nNone\n0\n") << r.err;
  EXPECT_EQ(lines_holding(r.err, afm), 1u) << r.err;
  EXPECT_EQ(lines_holding(r.err, gone), 1u) << r.err;
  EXPECT_EQ(r.out.find(gone), std::string::npos) << r.out;
}

} // namespace
