/* Image.save_render in the running program: an image made by the script is written with the
 * scene's file settings and reads back with its pixels; a path under a file cannot be written and is an
 * error naming it. */

#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

TEST_F(ScriptFolderTest, SaveRenderWritesTheImageWithTheSceneSettings)
{
  Outcome r;
  const std::string out =
      script({},
             "qpy.context.scene.render.file_format = 'PNG'\n"
             "img = qpy.data.images.new('Saved', 8, 4)\n"
             "img.save_render('saved.png')\n"
             "say('saved')\n"
             "fails(lambda: img.save_render('saved.png/inner.png'))\n",
             &r);
  EXPECT_EQ(out,
            "saved\n"
            "SystemError: Error: Couldn't write image: saved.png/inner.png\n\n")
      << r.out << r.err;

  IMB_library_init();
  ImBuf *ibuf = IMB_imbuf_load_file((folder / "saved.png").c_str(), 0);
  ASSERT_NE(ibuf, nullptr) << r.out << r.err;
  EXPECT_EQ(ibuf->width, 8);
  EXPECT_EQ(ibuf->height, 4);
  ASSERT_NE(ibuf->byte_pixels, nullptr);
  /* The new image's opaque black. */
  const auto *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  EXPECT_EQ(p[0] + p[1] + p[2], 0);
  IMB_imbuf_release(ibuf);
  IMB_library_exit();
}

/* The program's image library has TIFF, so its output is TIFF and not the JPEG fallback. */
TEST_F(ScriptFolderTest, TiffOutputIsWrittenAsTiff)
{
  Outcome r;
  const std::string out =
      script({},
             "rd = qpy.context.scene.render\n"
             "rd.file_format = 'TIFF'\n"
             "rd.output_path = '//shot_'\n"
             "rd.use_file_extension = True\n"
             "say(rd.frame_path(frame=3)[-13:])\n"
             "img = qpy.data.images.new('Saved', 8, 4)\n"
             "img.save_render('saved.tif')\n",
             &r);
  EXPECT_EQ(out, "shot_0003.tif\n") << r.out << r.err;
  IMB_library_init();
  ImBuf *ibuf = IMB_imbuf_load_file((folder / "saved.tif").c_str(), 0);
  ASSERT_NE(ibuf, nullptr) << r.out << r.err;
  EXPECT_NE(ibuf->file_type & IMBUF_FTYPE_TIFF, 0) << std::hex << ibuf->file_type;
  EXPECT_EQ(ibuf->width, 8);
  IMB_imbuf_release(ibuf);
  IMB_library_exit();
}

} // namespace
