#include "IMB_formats.h"

#include "IMB_imbuf.h"
#include "imbuf_test_util.h"
#include "qv_test_file_size_limit.h"
#include "qv_test_wait.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace imb_test;

namespace
{
/* A 2 x 1 PNG (RGBA (200, 100, 50, 128) and (1, 2, 3, 255)) made by the saver. */
Bytes small_png()
{
  ImBuf *ibuf = IMB_imbuf_create(2, 1, 32, IMBUF_BYTE_PIXELS);
  const unsigned char px[8] = {200, 100, 50, 128, 1, 2, 3, 255};
  std::memcpy(ibuf->byte_pixels, px, 8);
  ibuf->file_type = IMBUF_FTYPE_PNG;
  IMB_imbuf_save_file(ibuf, nullptr, IMBUF_ENCODED);
  Bytes bytes(ibuf->encoded_data, ibuf->encoded_data + ibuf->encoded_size);
  IMB_imbuf_release(ibuf);
  return bytes;
}

void set_mtime(const std::string &path, time_t when)
{
  struct utimbuf times = {when, when};
  utime(path.c_str(), &times);
}

/* A picture of noise, which no format squeezes below a few kilobytes. */
ImBuf *noise_picture()
{
  ImBuf *ibuf = IMB_imbuf_create(96, 96, 32, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  unsigned state = 12345;
  auto *bytes = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (int i = 0; i < 96 * 96 * 4; i++) {
    state = state * 1103515245u + 12345u;
    bytes[i] = (unsigned char)(state >> 16);
    ibuf->float_pixels[i] = float(bytes[i]) / 255.0f;
  }
  return ibuf;
}

std::vector<std::string> folder_names(const std::string &dir)
{
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
} // namespace


TEST(PictureFile, RecognisedByTheFirst32Bytes)
{
  ScratchDir dir;
  Bytes jpeg(32, 0);
  jpeg[0] = 0xFF;
  jpeg[1] = 0xD8;
  jpeg[2] = 0xFF;
  jpeg[3] = 0xE1;
  Bytes png = small_png();
  Bytes short_png(png.begin(), png.begin() + 31);
  Bytes targa(32, 0);
  targa[2] = 2;
  targa[12] = 4;
  targa[14] = 4;
  targa[16] = 24;
  struct Row {
    const char *name;
    Bytes bytes;
    int expected;
  } rows[] = {
      {"FF D8 FF E1 is JPEG whatever follows", jpeg, IMBUF_FTYPE_JPG},
      {"a PNG", png, IMBUF_FTYPE_PNG},
      {"a 31-byte file is no picture", short_png, 0},
      {"a Targa header", targa, IMBUF_FTYPE_TGA},
      {"zeros", Bytes(64, 0), 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir.file("file");
    ASSERT_TRUE(write_file(path, row.bytes));
    EXPECT_EQ(IMB_is_picture_file(path.c_str()), row.expected);
  }
  EXPECT_EQ(IMB_is_picture_file(dir.path.c_str()), 0) << "a folder";
  EXPECT_EQ(IMB_is_picture_file(dir.file("missing").c_str()), 0);
}

TEST(PictureName, ExtensionFilterFromThePreferences)
{
  ScratchDir dir;
  const Bytes png = small_png();
  for (const char *name : {"a.JPG", "a.exr", ".png", "a.png"}) {
    ASSERT_TRUE(write_file(dir.file(name), png));
  }
  int uiflag = 1 << 8;
  IMB_userdef_uiflag = &uiflag;
  EXPECT_EQ(IMB_is_picture_name(dir.file("a.JPG").c_str()), IMBUF_FTYPE_PNG) << "tested by content";
  EXPECT_EQ(IMB_is_picture_name(dir.file("a.exr").c_str()), 0);
  EXPECT_EQ(IMB_is_picture_name(".png"), 0) << "no character before the extension";
  uiflag = 0;
  EXPECT_EQ(IMB_is_picture_name(dir.file("a.exr").c_str()), IMBUF_FTYPE_PNG);
  IMB_userdef_uiflag = nullptr;
  EXPECT_EQ(IMB_is_picture_name(dir.file("a.exr").c_str()), IMBUF_FTYPE_PNG);
}

TEST(LoadMemory, NoLoaderAcceptsUnknownBytes)
{
  const unsigned char junk[40] = {1, 2, 3};
  testing::internal::CaptureStderr();
  EXPECT_EQ(ibImageFromMemory(junk, sizeof(junk), IMBUF_BYTE_PIXELS), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown fileformat\n");

  testing::internal::CaptureStderr();
  EXPECT_EQ(ibImageFromMemory(nullptr, 10, 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in ibImageFromMemory: NULL pointer\n");
}

TEST(LoadFile, UnreadableContentsNameThePathAndWhy)
{
  ScratchDir dir;
  const Bytes png = small_png();
  struct Row {
    const char *name;
    Bytes bytes;
    const char *reason;
  } rows[] = {
      {"empty", {}, "the file is empty"},
      {"junk", Bytes(40, 7), "no image format recognises its contents"},
      /* The signature and header of a PNG, cut before its pixels. */
      {"cut.png", Bytes(png.begin(), png.begin() + 40), "its image data could not be decoded"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir.file(row.name);
    ASSERT_TRUE(write_file(path, row.bytes));
    testing::internal::CaptureStderr();
    EXPECT_EQ(IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.ends_with("Unknown fileformat: " + path + ": " + row.reason + "\n")) << err;
  }
}

TEST(LoadFile, PipesAndFoldersAreRefusedWithoutWaiting)
{
  ScratchDir dir;
  const std::string pipe = dir.file("pipe.png");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string &path : {pipe, dir.file("")}) {
    SCOPED_TRACE(path);
    ImBuf *ibuf = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(QV_returns_without_pipe_writer(
        pipe, [&] { ibuf = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS); }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ibuf, nullptr);
    EXPECT_NE(err.find(path + ": not a regular file\n"), std::string::npos) << err;
  }
}

TEST(LoadMemory, PremultiplyFlagUsesTheDivisor256)
{
  const Bytes png = small_png();
  ImBuf *ibuf = ibImageFromMemory(png.data(), png.size(), IMBUF_BYTE_PIXELS | IMBUF_PREMULTIPLY);
  ASSERT_NE(ibuf, nullptr);
  const unsigned char *px = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  EXPECT_EQ(px[0], (200 * 128) >> 8);
  EXPECT_EQ(px[1], (100 * 128) >> 8);
  EXPECT_EQ(px[4], (1 * 255) >> 8);
  EXPECT_TRUE(ibuf->kind_flags & IMBUF_PREMULTIPLY);
  IMB_imbuf_release(ibuf);
}

TEST(LoadFile, NamesFieldsAndDescriptors)
{
  ScratchDir dir;
  const std::string path = dir.file("pic.png");
  ASSERT_TRUE(write_file(path, small_png()));
  ImBuf *ibuf = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS | IMBUF_FIELDS);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_STREQ(ibuf->file_name, path.c_str());
  EXPECT_STREQ(ibuf->source_path, path.c_str());
  EXPECT_TRUE(ibuf->kind_flags & IMBUF_FIELDS);
  EXPECT_EQ(ibuf->height, 0); /* one row: the first field is empty */
  IMB_imbuf_release(ibuf);

  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ibuf = IMB_imbuf_load_fd(fd, IMBUF_BYTE_PIXELS);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 2);
  IMB_imbuf_release(ibuf);
  /* The descriptor is read from its start again. */
  ibuf = IMB_imbuf_load_fd(fd, IMBUF_BYTE_PIXELS);
  EXPECT_NE(ibuf, nullptr);
  IMB_imbuf_release(ibuf);
  close(fd);
  EXPECT_EQ(IMB_imbuf_load_fd(-1, 0), nullptr);

  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_load_file(dir.file("missing.png").c_str(), IMBUF_BYTE_PIXELS), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("missing.png: No such file or directory"), std::string::npos) << err;
}

TEST(LoadFile, PreferTxReadsANewerSibling)
{
  ScratchDir dir;
  const std::string png = dir.file("a.png"), tx = dir.file("a.tx");
  ASSERT_TRUE(write_file(png, small_png()));
  ImBuf *big = IMB_imbuf_create(3, 3, 24, IMBUF_BYTE_PIXELS);
  std::memset(big->byte_pixels, 0, 36);
  big->file_type = IMBUF_FTYPE_PNG;
  ASSERT_TRUE(IMB_imbuf_save_file(big, tx.c_str(), 0));
  IMB_imbuf_release(big);

  set_mtime(png, 1000);
  set_mtime(tx, 2000);
  ImBuf *ibuf = IMB_imbuf_load_file(png.c_str(), IMBUF_BYTE_PIXELS | IMBUF_PREFER_TX);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 3);
  EXPECT_STREQ(ibuf->file_name, png.c_str());
  EXPECT_STREQ(ibuf->source_path, tx.c_str());
  IMB_imbuf_release(ibuf);

  set_mtime(tx, 500);
  ibuf = IMB_imbuf_load_file(png.c_str(), IMBUF_BYTE_PIXELS | IMBUF_PREFER_TX);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 2);
  EXPECT_STREQ(ibuf->source_path, png.c_str());
  IMB_imbuf_release(ibuf);

  ibuf = IMB_imbuf_load_file(png.c_str(), IMBUF_BYTE_PIXELS);
  EXPECT_EQ(ibuf->width, 2);
  IMB_imbuf_release(ibuf);
}

TEST(SaveFile, DispatchByFileType)
{
  ScratchDir dir;
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  std::memset(ibuf->byte_pixels, 7, 16);

  ibuf->file_type = IMBUF_FTYPE_DDS;
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, dir.file("x.dds").c_str(), 0x1234), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Couldn't save picture: " + dir.file("x.dds") +
                ": no image format writes its file type.\n");
  EXPECT_EQ(ibuf->kind_flags, 0x1234u) << "the save flags land in kind_flags";

  /* Iris needs the whole word: with the PNG bit added the word is a PNG. */
  ibuf->file_type = IMBUF_FTYPE_IRIS | IMBUF_FTYPE_PNG;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, dir.file("x.png").c_str(), 0), 1);
  EXPECT_EQ(IMB_is_picture_file(dir.file("x.png").c_str()), IMBUF_FTYPE_PNG);

  ibuf->file_type = IMBUF_FTYPE_RAWTGA;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, dir.file("x.tga").c_str(), 0), 1);
  EXPECT_EQ(read_file(dir.file("x.tga"))[2], 2) << "raw Targa passes the shared type test";
  IMB_imbuf_release(ibuf);
}

TEST(SaveFile, FloatOnlyPictureGainsBytesForAByteSaver)
{
  ScratchDir dir;
  ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, IMBUF_FLOAT_PIXELS);
  const float px[4] = {0.5f, 0.0f, 1.0f, 1.0f};
  std::memcpy(ibuf->float_pixels, px, sizeof(px));
  ibuf->colour_profile = 1;
  ibuf->file_type = IMBUF_FTYPE_PNG;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, dir.file("f.png").c_str(), 0), 1);
  ASSERT_NE(ibuf->byte_pixels, nullptr);
  EXPECT_EQ(reinterpret_cast<unsigned char *>(ibuf->byte_pixels)[0], 188);
  IMB_imbuf_release(ibuf);
}

/* A save that fails midway (here at a file size limit, as on a full disk) leaves the old picture
 * whole and no partial file beside it, in every format that writes files. */
TEST(SaveFile, FailedSaveKeepsTheOldPicture)
{
  const struct {
    const char *name;
    int file_type;
  } rows[] = {
      {"PNG", IMBUF_FTYPE_PNG},          {"Targa", IMBUF_FTYPE_TGA},
      {"raw Targa", IMBUF_FTYPE_RAWTGA}, {"BMP", IMBUF_FTYPE_BMP},
      {"JPEG", IMBUF_FTYPE_JPG | 90},    {"Iris", IMBUF_FTYPE_IRIS},
      {"Radiance", IMBUF_FTYPE_RADHDR},  {"Cineon", IMBUF_FTYPE_CINEON},
      {"DPX", IMBUF_FTYPE_DPX},          {"OpenEXR", IMBUF_FTYPE_OPENEXR},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string target = dir.file("picture");
    const Bytes old_bytes = {'o', 'l', 'd'};
    ASSERT_TRUE(write_file(target, old_bytes));
    ImBuf *ibuf = noise_picture();
    ibuf->file_type = row.file_type;
    testing::internal::CaptureStderr();
    int saved = 0;
    {
      QV_FileSizeLimit limit(2048);
      saved = IMB_imbuf_save_file(ibuf, target.c_str(), IMBUF_BYTE_PIXELS);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(read_file(target), old_bytes);
    EXPECT_EQ(folder_names(dir.path), std::vector<std::string>{"picture"});
    IMB_imbuf_release(ibuf);
  }
}

/* A save that succeeds replaces the file with the picture, keeping what stands at the name: its
 * mode, a link (which goes on naming the new picture), and a pipe, written to as it is. */
TEST(SaveFile, ReplacingKeepsModeLinksAndPipes)
{
  ScratchDir dir;
  ImBuf *ibuf = noise_picture();
  ibuf->file_type = IMBUF_FTYPE_PNG;

  const std::string plain = dir.file("plain.png");
  ASSERT_TRUE(write_file(plain, {'o', 'l', 'd'}));
  ASSERT_EQ(chmod(plain.c_str(), 0640), 0);
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, plain.c_str(), IMBUF_BYTE_PIXELS), 1);
  EXPECT_EQ(IMB_is_picture_file(plain.c_str()), IMBUF_FTYPE_PNG);
  struct stat st;
  ASSERT_EQ(stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const std::string link = dir.file("link.png");
  ASSERT_EQ(symlink("plain.png", link.c_str()), 0);
  ASSERT_TRUE(write_file(plain, {'o', 'l', 'd'}));
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, link.c_str(), IMBUF_BYTE_PIXELS), 1);
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(IMB_is_picture_file(plain.c_str()), IMBUF_FTYPE_PNG);

  const std::string outside = dir.file("outside");
  ASSERT_TRUE(write_file(outside, {'k', 'e', 'e', 'p'}));
  ASSERT_EQ(symlink(outside.c_str(), (plain + ".saving~").c_str()), 0);
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, plain.c_str(), IMBUF_BYTE_PIXELS), 1);
  EXPECT_EQ(read_file(outside), (Bytes{'k', 'e', 'e', 'p'}))
      << "a link left under the temporary name is not written through";

  /* Links that lead nowhere stay links: the writer meets them as it did. */
  for (const char *leads_to : {"loop.png", "missing-folder/x.png"}) {
    SCOPED_TRACE(leads_to);
    const std::string loose = dir.file("loop.png");
    ASSERT_EQ(symlink(leads_to, loose.c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(IMB_imbuf_save_file(ibuf, loose.c_str(), IMBUF_BYTE_PIXELS), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(loose), std::string::npos);
    ASSERT_EQ(lstat(loose.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    unlink(loose.c_str());
  }

  const std::string pipe = dir.file("pipe.png");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Bytes through_pipe;
  std::thread reader([&] { through_pipe = read_file(pipe); });
  EXPECT_EQ(IMB_imbuf_save_file(ibuf, pipe.c_str(), IMBUF_BYTE_PIXELS), 1);
  reader.join();
  EXPECT_EQ(through_pipe, read_file(plain)) << "the picture went down the pipe";
  ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is not replaced by a file";

  EXPECT_EQ(folder_names(dir.path),
            (std::vector<std::string>{"link.png", "outside", "pipe.png", "plain.png"}));
  IMB_imbuf_release(ibuf);
}
