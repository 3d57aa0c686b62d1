/*
 * Tests thumbnails from their names to their contents. A path becomes a file URI, the MD5 digest
 * of that URI names the PNG, and the size selects the folder under the user's home. The Thumbnails
 * fixture gives its tests a scratch home and a scratch folder for sources, and the tests then
 * compare the ImBuf returned with what was stored on disk. write_picture() and set_mtime() change
 * content and time separately, which is how a reused thumbnail is told from a new one. A source
 * that cannot be loaded leaves an empty marker in the fail folder, and that marker blocks later
 * attempts.
 */
#include "IMB_thumbs.h"

#include "IMB_avi.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "imbuf_test_util.h"

#include "MEM_guardedalloc.h"
#include "qv_test_scratch_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace imb_test;

/* The thumbnails land in the per-user folders of a scratch home each test makes. */
namespace
{
// Writes an opaque PNG of one colour. Tests later read the red byte of a thumbnail to learn which
// version of the source it was made from. Saving gives the file a new modification time, so
// set_mtime() must come after this call.
void write_picture(const std::string &path, int width, int height, unsigned char red)
{
  ImBuf *ibuf = IMB_imbuf_create(width, height, 32, IMBUF_BYTE_PIXELS);
  unsigned char *px = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (size_t i = 0; i < size_t(width) * height; i++) {
    px[4 * i] = red;
    px[4 * i + 1] = 0;
    px[4 * i + 2] = 0;
    px[4 * i + 3] = 255;
  }
  ibuf->file_type = IMBUF_FTYPE_PNG;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
  IMB_imbuf_release(ibuf);
}

void set_mtime(const std::string &path, time_t when)
{
  struct utimbuf times = {when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Works out where the thumbnail of a path would be stored, by the same two steps the library
// offers: path to URI, URI to digest name. It does not look whether the file exists, and gives an
// empty string if either step fails.
std::string thumb_file(const std::string &path, int size)
{
  char uri[IMB_THUMB_URI_LEN], thumb[IMB_THUMB_PATH_LEN];
  if (!IMB_thumb_uri_from_path(path.c_str(), uri) || !IMB_thumb_path(uri, thumb, size)) {
    return "";
  }
  return thumb;
}

// A missing key becomes a fixed text, so tests can compare presence and absence in the same way.
std::string meta(const ImBuf *ibuf, const char *key)
{
  char value[1024];
  return IMB_metadata_get(ibuf, key, value, sizeof(value)) ? value : "<none>";
}

// The members are constructed before SetUp() runs, so the folders are created when the scratch
// home already exists. Tests that call the thumbnail functions directly on names use plain TEST
// instead and set up their own home.
struct Thumbnails : ::testing::Test {
  QV_ScratchHome home;
  ScratchDir dir;

  void SetUp() override
  {
    ASSERT_FALSE(home.path().empty());
    IMB_thumb_dirs_create();
  }
  std::string file(const std::string &name) { return dir.file(name); }
};
} // namespace

TEST(ThumbNames, UriEscapesEverythingOutsideTheAcceptedSet)
{
  struct Row {
    const char *path, *uri;
  };
  // Bytes are escaped one by one as lower-case hex, without regard to encoding: 0xe9 becomes %e9.
  // The percent sign is escaped too (%25), so an escaped name cannot be confused with one that
  // holds such text itself.
  const Row rows[] = {
      {"/pics/a b.png", "file:///pics/a%20b.png"},
      {"/caf\xe9.png", "file:///caf%e9.png"},
      {"/x@!$&'()*+,-.:=_~y", "file:///x@!$&'()*+,-.:=_~y"},
      {"/\"#%;<>?[\\]^`{|}", "file:///%22%23%25%3b%3c%3e%3f%5b%5c%5d%5e%60%7b%7c%7d"},
      {"/tab\there\x7f", "file:///tab%09here%7f"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.uri);
    char uri[IMB_THUMB_URI_LEN];
    ASSERT_EQ(IMB_thumb_uri_from_path(row.path, uri), 1);
    EXPECT_STREQ(uri, row.uri);
  }
  char uri[IMB_THUMB_URI_LEN];
  // The root folder alone names no file and has no URI.
  EXPECT_EQ(IMB_thumb_uri_from_path("/", uri), 0);
  /* A 240-character path escaped all but its '/' still fits; one more and it has no URI, rather
   * than a cut one naming another file's thumbnail. */
  EXPECT_EQ(IMB_thumb_uri_from_path(("/" + std::string(239, ' ')).c_str(), uri), 1);
  EXPECT_EQ(std::strlen(uri), size_t(7 + 1 + 239 * 3));
  EXPECT_EQ(IMB_thumb_uri_from_path(("/" + std::string(240, ' ')).c_str(), uri), 0);

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  // A relative path is made absolute with the current folder first, so the thumbnail's name does
  // not depend on how the caller wrote the path.
  ASSERT_EQ(IMB_thumb_uri_from_path("rel.png", uri), 1);
  EXPECT_EQ(std::string(uri), "file://" + std::string(cwd) + "/rel.png");
}

TEST(ThumbNames, DigestNamesInTheUsersFolders)
{
  // The name is 32 hex digits, ".png" and the closing null, 37 characters.
  char name[40];
  /* The example name the freedesktop thumbnail layout documents. */
  IMB_thumb_name("file:///home/jens/photos/me.png", name);
  EXPECT_STREQ(name, "c6ee772d9e49320e97ec29a7eb5b1697.png");
  IMB_thumb_name("abc", name); /* RFC 1321, appendix A.5 */
  EXPECT_STREQ(name, "900150983cd24fb0d6963f7d28e17f72.png");

  /* The folders are below HOME; without a full path there, below the password entry's home. */
  const struct passwd *pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  const std::string user_home = pw->pw_dir;
  QV_ScratchHome scratch;
  ASSERT_FALSE(scratch.path().empty());
  const char *folders[] = {"/.thumbnails/normal/", "/.thumbnails/large/",
                           "/.thumbnails/fail/quorvix/"};
  // Three kinds of HOME: a full path, which is used, then a relative one and an empty one, which
  // both fall back to the password entry.
  for (const char *env_home : {scratch.path().c_str(), "relative", ""}) {
    SCOPED_TRACE(env_home);
    // The folder names start with a slash, so a home of "/" is reduced to nothing; the expected
    // path would otherwise start with two.
    const std::string home = env_home[0] == '/' ? env_home : user_home == "/" ? "" : user_home;
    setenv("HOME", env_home, 1);
    // The sizes index the folders in the order listed above, 0 for normal, 1 for large and 2 for
    // fail.
    for (int size = 0; size < 3; size++) {
      char dir[IMB_THUMB_PATH_LEN], path[IMB_THUMB_PATH_LEN];
      ASSERT_EQ(IMB_thumb_dir(dir, size), 1);
      EXPECT_EQ(std::string(dir), home + folders[size]);
      ASSERT_EQ(IMB_thumb_path("abc", path, size), 1);
      EXPECT_EQ(std::string(path), std::string(dir) + "900150983cd24fb0d6963f7d28e17f72.png");
    }
  }
  char dir[IMB_THUMB_PATH_LEN];
  // The values just outside 0 to 2 are refused by the folder lookup, and 3 also by the path and
  // create calls that take a size.
  EXPECT_EQ(IMB_thumb_dir(dir, 3), 0);
  EXPECT_EQ(IMB_thumb_dir(dir, -1), 0);
  EXPECT_EQ(IMB_thumb_path("abc", dir, 3), 0);
  EXPECT_EQ(IMB_thumb_create("/x.png", 3, THB_SOURCE_IMAGE), nullptr);
}

TEST_F(Thumbnails, LongerSideScaledToTheSize)
{
  struct Row {
    int width, height, size, thumb_width, thumb_height;
  };
  // The longer side is brought to 128 or 256 and the other follows in proportion: 400 x 200 at 128
  // is a factor of 0.32, giving 128 x 64. The tall picture shows that height can be the side that
  // counts.
  const Row rows[] = {
      {400, 200, THB_NORMAL, 128, 64},
      {400, 200, THB_LARGE, 256, 128},
      {200, 400, THB_NORMAL, 64, 128},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " size " +
                 std::to_string(row.size));
    const std::string path = file("p" + std::to_string(row.width) + ".png");
    write_picture(path, row.width, row.height, 200);
    ImBuf *thumb = IMB_thumb_create(path.c_str(), row.size, THB_SOURCE_IMAGE);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->width, row.thumb_width);
    EXPECT_EQ(thumb->height, row.thumb_height);
    // The metadata holds the size of the source, not that of the thumbnail.
    EXPECT_EQ(meta(thumb, "Thumb::Image::Width"), std::to_string(row.width));
    EXPECT_EQ(meta(thumb, "Thumb::Image::Height"), std::to_string(row.height));
    IMB_imbuf_release(thumb);
  }
}

TEST_F(Thumbnails, StoredWithMetadataAndKeptWhileTheFileIsUnchanged)
{
  const std::string path = file("kept.png");
  write_picture(path, 20, 10, 200);
  // A fixed time makes the stored Thumb::MTime predictable and lets the rewrite below pretend that
  // nothing changed.
  set_mtime(path, 1700000000);
  ImBuf *thumb = IMB_thumb_manage(path.c_str(), THB_NORMAL, THB_SOURCE_IMAGE);
  ASSERT_NE(thumb, nullptr);
  IMB_imbuf_release(thumb);

  const std::string stored = thumb_file(path, THB_NORMAL);
  struct stat st;
  ASSERT_EQ(stat(stored.c_str(), &st), 0) << stored;
  // The stored file can be read and written by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Reads the file back through the normal loader, with its text entries, to check what is on disk
  // rather than the ImBuf that was returned.
  ImBuf *loaded = IMB_imbuf_load_file(stored.c_str(), IMBUF_BYTE_PIXELS | IMBUF_METADATA);
  ASSERT_NE(loaded, nullptr);
  char uri[IMB_THUMB_URI_LEN];
  IMB_thumb_uri_from_path(path.c_str(), uri);
  EXPECT_EQ(meta(loaded, "Thumb::URI"), uri);
  EXPECT_EQ(meta(loaded, "Description"), std::string("Thumbnail for ") + uri);
  EXPECT_EQ(meta(loaded, "Software"), "Quorvix");
  EXPECT_EQ(meta(loaded, "Thumb::MTime"), "1700000000");
  EXPECT_EQ(meta(loaded, "Thumb::Image::Width"), "20");
  // A source smaller than the thumbnail size is enlarged: 20 x 10 is stored 128 wide.
  EXPECT_EQ(loaded->width, 128);
  IMB_imbuf_release(loaded);

  /* New content under the old time: the stored thumbnail is still valid. */
  write_picture(path, 20, 10, 50);
  set_mtime(path, 1700000000);
  thumb = IMB_thumb_manage(path.c_str(), THB_NORMAL, THB_SOURCE_IMAGE);
  ASSERT_NE(thumb, nullptr);
  // 200 is the red of the first picture, so the stored thumbnail was returned; 50 would mean that
  // it had been made again.
  EXPECT_EQ(reinterpret_cast<unsigned char *>(thumb->byte_pixels)[0], 200);
  IMB_imbuf_release(thumb);

  /* A touched file loses its thumbnails and gets a new one. */
  set_mtime(path, 1700000100);
  thumb = IMB_thumb_manage(path.c_str(), THB_NORMAL, THB_SOURCE_IMAGE);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(reinterpret_cast<unsigned char *>(thumb->byte_pixels)[0], 50);
  EXPECT_EQ(meta(thumb, "Thumb::MTime"), "1700000100");
  IMB_imbuf_release(thumb);
  // The name depends on the path and not on the content, so the new thumbnail sits where the old
  // one was.
  EXPECT_FALSE(read_file(stored).empty());
}

TEST_F(Thumbnails, UnloadableFilesGetAnEmptyMarkerOnce)
{
  const std::string path = file("broken.png");
  ASSERT_TRUE(write_file(path, Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'}));
  EXPECT_EQ(IMB_thumb_manage(path.c_str(), THB_NORMAL, THB_SOURCE_IMAGE), nullptr);
  const std::string marker = thumb_file(path, THB_FAIL);
  const Bytes png = read_file(marker);
  // 33 bytes are the 8-byte PNG signature and the 25-byte IHDR chunk, enough for the comparisons
  // below.
  ASSERT_GE(png.size(), size_t(33)) << marker;
  // Covers the signature, the chunk length of 13 and the chunk type. The length is given as a
  // number because the text holds null bytes, which would end a string comparison early.
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), 0);
  // These eight bytes are the width and height in IHDR.
  EXPECT_EQ(Bytes(png.begin() + 16, png.begin() + 24), Bytes(8, 0)) << "not 0 x 0";
  EXPECT_NE(marker.find("/.thumbnails/fail/quorvix/"), std::string::npos);

  /* Even once the file is a picture, the marker stops every attempt. */
  write_picture(path, 8, 8, 10);
  // The time is changed as well, to show that the marker, unlike a stored thumbnail, is not
  // dropped when the file's time differs.
  set_mtime(path, 1600000000);
  EXPECT_EQ(IMB_thumb_manage(path.c_str(), THB_NORMAL, THB_SOURCE_IMAGE), nullptr);
  EXPECT_EQ(IMB_thumb_manage(path.c_str(), THB_LARGE, THB_SOURCE_IMAGE), nullptr);
  // The refusals also left no thumbnail in the normal folder.
  EXPECT_TRUE(read_file(thumb_file(path, THB_NORMAL)).empty());
}

TEST_F(Thumbnails, FoldersOfEverySizeAreCreated)
{
  /* An empty folder is taken away first (one holding thumbnails stays), so its making shows. */
  for (int size : {THB_NORMAL, THB_LARGE, THB_FAIL}) {
    SCOPED_TRACE(size);
    char dir[IMB_THUMB_PATH_LEN];
    ASSERT_EQ(IMB_thumb_dir(dir, size), 1);
    // rmdir() removes an empty folder only, and its failure on a full one does not matter, as the
    // folder then still exists for the check below.
    rmdir(dir);
    IMB_thumb_dirs_create();
    struct stat st;
    ASSERT_EQ(stat(dir, &st), 0) << dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  }
}

TEST_F(Thumbnails, NoThumbnailOfAThumbnail)
{
  char dir[IMB_THUMB_PATH_LEN];
  ASSERT_EQ(IMB_thumb_dir(dir, THB_NORMAL), 1);
  const std::string inside = std::string(dir) + "qv_test_" + std::to_string(getpid()) + ".png";
  write_picture(inside, 8, 8, 10);
  EXPECT_EQ(IMB_thumb_create(inside.c_str(), THB_NORMAL, THB_SOURCE_IMAGE), nullptr);
  EXPECT_EQ(IMB_thumb_manage(inside.c_str(), THB_NORMAL, THB_SOURCE_IMAGE), nullptr);
  // Refusing a picture inside the thumbnail folder counts as a failure, so managing it leaves a
  // marker for it.
  EXPECT_FALSE(read_file(thumb_file(inside, THB_FAIL)).empty());
  std::remove(inside.c_str());
}

TEST_F(Thumbnails, MoviesShowTheirMiddleFrame)
{
  const std::string path = file("nine.avi");
  AviMovieHandle movie;
  ASSERT_EQ(avi_writer_open(path.c_str(), &movie, 1, int(AVI_FORMAT_AVI_RGB)), AVI_ERROR_NONE);
  int width = 8, height = 4;
  avi_writer_set_option(&movie, AVI_OPTION_TYPE_MAIN, 0, AVI_OPTION_WIDTH, &width);
  avi_writer_set_option(&movie, AVI_OPTION_TYPE_MAIN, 0, AVI_OPTION_HEIGHT, &height);
  // Frame f is filled with the grey 20 * f, so a pixel's value identifies its frame. Of frames 0
  // to 8 the middle one is 4, which gives the 80 expected below.
  for (int f = 0; f < 9; f++) {
    const size_t size = size_t(width) * height * 3;
    auto *rgb = static_cast<unsigned char *>(MEM_alloc_block(size, "test frame"));
    std::memset(rgb, 20 * f, size);
    ASSERT_EQ(avi_writer_write_frame(&movie, f, int(AVI_FORMAT_RGB24), rgb, size), AVI_ERROR_NONE);
  }
  ASSERT_EQ(avi_writer_close(&movie), AVI_ERROR_NONE);

  ImBuf *thumb = IMB_thumb_manage(path.c_str(), THB_NORMAL, THB_SOURCE_MOVIE);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->width, 128);
  EXPECT_EQ(thumb->height, 64);
  EXPECT_EQ(reinterpret_cast<unsigned char *>(thumb->byte_pixels)[0], 80);
  // The source size is recorded for pictures but not for movies.
  EXPECT_EQ(meta(thumb, "Thumb::Image::Width"), "<none>");
  IMB_imbuf_release(thumb);

  /* A picture is no movie. */
  const std::string still = file("still.png");
  write_picture(still, 8, 8, 10);
  testing::internal::CaptureStdout();
  // The refusal must be silent: a null result with nothing printed on stdout.
  EXPECT_EQ(IMB_thumb_create(still.c_str(), THB_NORMAL, 7), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
