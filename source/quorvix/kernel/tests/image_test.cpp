/*
 * Exercises the image kernel on a fixture that gives access to the main lists and cache keys. Many
 * tests allocate an Image, acquire its buffer and then check the returned ImBuf together with the
 * image's ok state and the key the buffer is cached under. That state moves from IMA_OK to
 * IMA_OK_LOADED or IMA_OK_FAILED, and a signal or a fresh request for the same file brings it back
 * to IMA_OK. Buffers hang in ima->ibufs under frame * 1024 + index, or under QKE_IMAGE_NO_INDEX
 * when they belong to no frame. Two tests run a second thread beside the main one to check the
 * locking of render results.
 */
#include "image_fixture.h"
#include "qv_test_wait.h"

#include "QKE_global.h"
#include "QKE_icons.h"
#include "QKE_packedfile.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"

#include "packedfile_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using ImageTest = ImageFixture;

TEST_F(ImageTest, AllocGivesDefaults)
{
  Image *ima = QKE_image_alloc("Pic", IMA_SRC_FILE, IMA_TYPE_IMAGE);
  ASSERT_NE(ima, nullptr);
  // The ID name starts with the two-letter type code, so tests that want the bare name read it
  // from id.name + 2.
  EXPECT_STREQ(ima->id.name, "IMPic");
  EXPECT_EQ(ima->id.us, 1);
  EXPECT_EQ(ima->ok, IMA_OK);
  EXPECT_EQ(ima->aspx, 1.0f);
  EXPECT_EQ(ima->aspy, 1.0f);
  EXPECT_EQ(ima->xrep, 1);
  EXPECT_EQ(ima->yrep, 1);
  EXPECT_EQ(ima->gen_x, 1024);
  EXPECT_EQ(ima->gen_y, 1024);
  EXPECT_EQ(ima->gen_type, IMA_GENTYPE_GRID);
  EXPECT_EQ(ima->source, IMA_SRC_FILE);
  EXPECT_EQ(image_count(), 1);
}

TEST_F(ImageTest, GeneratedImageOfZeroSizeBecomes1024)
{
  Image *ima = QKE_image_alloc("Gen", IMA_SRC_GENERATED, IMA_TYPE_UV_TEST);
  // The allocator has already filled in 1024, so the size is zeroed by hand to reach the fallback.
  ima->gen_x = 0;
  ima->gen_y = 0;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, nullptr, nullptr);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 1024);
  EXPECT_EQ(ibuf->height, 1024);
  // The fallback is written back to the image as well, so its settings agree with the buffer that
  // was made.
  EXPECT_EQ(ima->gen_x, 1024);
  EXPECT_EQ(ima->gen_y, 1024);
  EXPECT_EQ(ima->ok, IMA_OK_LOADED);
  EXPECT_EQ(ibuf->owner_index, QKE_IMAGE_NO_INDEX);
  EXPECT_EQ(QKE_image_acquire_buffer(ima, nullptr, nullptr), ibuf)
      << "the second acquire is cached";
  QKE_image_release_buffer(ima, nullptr);
}

TEST_F(ImageTest, AddGeneratedMakesItsBufferAtOnce)
{
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  Image *ima = QKE_image_add_generated("Blank", 64, 32, 1, IMA_GENTYPE_BLANK, red);
  ASSERT_NE(ima, nullptr);
  EXPECT_EQ(ima->source, IMA_SRC_GENERATED);
  EXPECT_EQ(ima->type, IMA_TYPE_UV_TEST);
  EXPECT_STREQ(ima->name, "Blank");
  EXPECT_EQ(ima->ok, IMA_OK_LOADED);
  ASSERT_EQ(cache_keys(ima), std::vector<int>{QKE_IMAGE_NO_INDEX});
  const ImBuf *ibuf = static_cast<const ImBuf *>(ima->ibufs.first);
  EXPECT_EQ(ibuf->width, 64);
  EXPECT_EQ(ibuf->height, 32);
  EXPECT_EQ(ibuf->planes, 24);
  EXPECT_STREQ(ibuf->file_name, "//Untitled");
  EXPECT_TRUE(ibuf->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
  // The fourth argument of 1 asks for float pixels, and such a buffer carries no byte pixels
  // beside them.
  ASSERT_NE(ibuf->float_pixels, nullptr);
  EXPECT_EQ(ibuf->byte_pixels, nullptr);
  // Four floats make a pixel. At a width of 64, pixel 100 lies in the second row (64 + 36), so the
  // fill is checked beyond the first row.
  EXPECT_EQ(ibuf->float_pixels[4 * 100 + 0], 1.0f);
  EXPECT_EQ(ibuf->float_pixels[4 * 100 + 1], 0.0f);
}

TEST_F(ImageTest, LoadOrReuseSharesOneImagePerFile)
{
  ImageTempDir dir;
  const std::string wood = dir.touch("wood.png");
  // A leading "//" stands for the folder of the document, so this path must be set before
  // "//wood.png" further down can name the same file as the absolute path.
  std::snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s/doc.quorv",
                dir.path.c_str());

  EXPECT_EQ(QKE_image_load_or_reuse((dir.path + "/").c_str()), nullptr);
  /* A file that gives no image says which and why, as the opening operator reports nothing. */
  const struct {
    std::string path, message;
  } unreadable[] = {
      {dir.path + "/missing.png", dir.path + "/missing.png: No such file or directory\n"},
      {dir.path, dir.path + ": Is a directory\n"},
  };
  for (const auto &row : unreadable) {
    // Capturing around each call lets the message be compared whole, down to its newline, with
    // nothing left over from the previous row.
    testing::internal::CaptureStderr();
    EXPECT_EQ(QKE_image_load_or_reuse(row.path.c_str()), nullptr) << row.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.message);
  }
  /* Nor a pipe, which is refused without waiting for a writer. */
  const std::string pipe = dir.path + "/pipe.png";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The helper's own result tells whether the call returned in time, so the image comes out
  // through this captured variable. A plain open of a pipe for reading would block until something
  // opens it for writing.
  Image *from_pipe = nullptr;
  EXPECT_TRUE(QV_returns_without_pipe_writer(pipe, [&] {
    from_pipe = QKE_image_load_or_reuse(pipe.c_str());
  }));
  EXPECT_EQ(from_pipe, nullptr);
  unlink(pipe.c_str());
  // None of the refused paths may leave a half-made image behind in the list.
  EXPECT_EQ(image_count(), 0);

  Image *first = QKE_image_load_or_reuse(wood.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->id.name + 2, "wood.png");
  EXPECT_EQ(first->source, IMA_SRC_FILE);
  EXPECT_EQ(first->id.us, 1);

  // The failed state is set by hand to show that reuse clears it. If it stayed, the shared image
  // would go on refusing to load although it was just asked for again.
  first->ok = IMA_OK_FAILED;
  Image *again = QKE_image_load_or_reuse("//wood.png");
  EXPECT_EQ(again, first) << "a relative path naming the same file";
  EXPECT_EQ(first->id.us, 2);
  EXPECT_EQ(first->ok, IMA_OK);
  EXPECT_STREQ(first->name, "//wood.png") << "the path as given";
  EXPECT_EQ(image_count(), 1);
}

TEST_F(ImageTest, MoviesInUseAreNotShared)
{
  ImageTempDir dir;
  // The extension is in upper case and must still give a movie source.
  const std::string clip = dir.touch("clip.MOV");
  Image *movie = QKE_image_load_or_reuse(clip.c_str());
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->source, IMA_SRC_MOVIE);

  int reader = 0;
  // A non-null pointer is enough to mark the movie as in use, so the address of a local int serves
  // as the reader.
  movie->anim = reinterpret_cast<anim *>(&reader); /* an open reader */
  Image *second = QKE_image_load_or_reuse(clip.c_str());
  EXPECT_NE(second, movie);
  EXPECT_EQ(movie->id.us, 1);
  // Taken back before teardown, because the pointer names a local variable and not a reader that
  // could be closed.
  movie->anim = nullptr;
}

TEST_F(ImageTest, CacheStaysSortedWithOneBufferPerKey)
{
  Image *ima = QKE_image_alloc("Seq", IMA_SRC_SEQUENCE, IMA_TYPE_IMAGE);
  ImBuf *b3 = IMB_imbuf_create(1, 1, 32, 0);
  ImBuf *b1 = IMB_imbuf_create(1, 1, 32, 0);
  ImBuf *b2 = IMB_imbuf_create(1, 1, 32, 0);
  ImBuf *bneg = IMB_imbuf_create(1, 1, 32, 0);
  // The order 3, 1, 2, -1 tries each kind of insertion: into the empty list, in front (1029 before
  // 3072), in the middle (2048) and in front again with a negative key (-1024).
  QKE_image_buffer_assign(ima, b3, 3, 0);
  QKE_image_buffer_assign(ima, b1, 1, 5);
  QKE_image_buffer_assign(ima, b2, 2, 0);
  QKE_image_buffer_assign(ima, bneg, -1, 0);
  EXPECT_EQ(cache_keys(ima), (std::vector<int>{-1024, 1 * 1024 + 5, 2 * 1024, 3 * 1024}));
  // The macros undo the key: 1029 splits into frame 1 and index 5.
  EXPECT_EQ(QKE_IMAGE_KEY_FRAME(1 * 1024 + 5), 1);
  EXPECT_EQ(QKE_IMAGE_KEY_INDEX(1 * 1024 + 5), 5);

  EXPECT_EQ(QKE_image_buffer_find(ima, 2, 0), b2);
  // A lookup needs the exact key. Frame 1 with index 0 is 1024, and the cache holds only 1029 for
  // that frame.
  EXPECT_EQ(QKE_image_buffer_find(ima, 1, 0), nullptr);
  // With QKE_IMAGE_NO_INDEX the frame plays no part, so 99 still finds the head of the list, here
  // the buffer at -1024.
  EXPECT_EQ(QKE_image_buffer_find(ima, 99, QKE_IMAGE_NO_INDEX), bneg) << "the first buffer";

  // Counted before the replacement is created: the new buffer adds its blocks and the freed one
  // takes the same number away, so the totals match only if the old buffer really went.
  const size_t blocks = MEM_blocks_in_use();
  ImBuf *b2_new = IMB_imbuf_create(1, 1, 32, 0);
  QKE_image_buffer_assign(ima, b2_new, 2, 0);
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "the older buffer of the key is freed";
  EXPECT_EQ(QKE_image_buffer_find(ima, 2, 0), b2_new);
  EXPECT_EQ(cache_keys(ima).size(), 4u);

  // The buffer found under the key is the very one being assigned. Treating it as an older one
  // would free it and leave a dangling pointer in the cache.
  QKE_image_buffer_assign(ima, b2_new, 2, 0);
  EXPECT_EQ(QKE_image_buffer_find(ima, 2, 0), b2_new) << "assigning a cached buffer again";
}

TEST_F(ImageTest, MergeKeepsFrameAndIndex)
{
  Image *dest = QKE_image_alloc("Dest", IMA_SRC_SEQUENCE, IMA_TYPE_IMAGE);
  Image *source = QKE_image_alloc("Source", IMA_SRC_SEQUENCE, IMA_TYPE_IMAGE);
  QKE_image_buffer_assign(dest, IMB_imbuf_create(1, 1, 32, 0), 4, 0);
  QKE_image_buffer_assign(source, IMB_imbuf_create(1, 1, 32, 0), 2, 7);
  // This buffer belongs to no frame: its key is the constant itself, not a product with 1024, and
  // it sorts behind the frame keys in the merged list.
  QKE_image_buffer_assign(source, IMB_imbuf_create(1, 1, 32, 0), 0, QKE_IMAGE_NO_INDEX);

  // Merging an image into itself must do nothing, as a merge ends by freeing its source. A null
  // source is ignored in the same way.
  QKE_image_merge(dest, dest);
  QKE_image_merge(dest, nullptr);
  EXPECT_EQ(image_count(), 2);

  // The buffers move over with their keys and the source image is freed, so the source pointer
  // must not be used after this call.
  QKE_image_merge(dest, source);
  EXPECT_EQ(cache_keys(dest), (std::vector<int>{2 * 1024 + 7, 4 * 1024, QKE_IMAGE_NO_INDEX}));
  EXPECT_EQ(image_count(), 1);
  EXPECT_EQ(list_names(list(ID_IM)), std::vector<std::string>{"Dest"});
}

/* Loading from real PNG files in a temporary folder that holds the document. */
struct ImageLoadTest : ImageFixture {
  ImageTempDir dir;

  // Places the document in the temporary folder, so that "//" paths in these tests resolve there.
  // Only the path is set; no document file is written here.
  void SetUp() override
  {
    ImageFixture::SetUp();
    std::snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s/doc.quorv",
                  dir.path.c_str());
  }
};

// Returns the text stored under "Note", or "(none)" when the buffer has no such entry, so that a
// missing note can be compared like any other value.
static std::string note_of(const ImBuf *ibuf)
{
  char value[64] = "";
  return IMB_metadata_get(ibuf, "Note", value, sizeof(value)) ? value : "(none)";
}

// Byte pixels are stored as one integer per pixel. Seen as bytes, the four channels of the first
// pixel can be read one by one.
static const unsigned char *first_pixel(const ImBuf *ibuf)
{
  return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
}

TEST_F(ImageLoadTest, SingleFileFrameRunAndFlags)
{
  ASSERT_EQ(mkdir((dir.path + "/tex").c_str(), 0700), 0);
  ASSERT_FALSE(dir.write_png("tex/wood_00.png").empty());
  // With this flag set, loading the file also stores a packed copy of it in the image.
  QKE_globals.file_flags |= QKE_FILE_AUTOPACK;
  Image *ima = QKE_image_alloc("Wood", IMA_SRC_FILE, IMA_TYPE_IMAGE);
  // The run of "#" is replaced by the frame number padded to its length. The user's frame is 0, so
  // "##" becomes "00" and wood_00.png is read.
  std::strcpy(ima->name, "//tex/wood_##.png");
  ima->flag |= IMA_DO_PREMUL;
  ImageUser iuser = {};
  iuser.ok = 1;

  ImBuf *ibuf = QKE_image_acquire_buffer(ima, &iuser, nullptr);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 4);
  EXPECT_EQ(ibuf->height, 2);
  const unsigned char *px = first_pixel(ibuf);
  ASSERT_NE(px, nullptr);
  // The stored red is 200, as the sequence test reads it without premultiplying. Here it is scaled
  // by alpha: 200 * 128 / 255 gives 100, while alpha itself stays 128.
  EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{100, 50, 25, 128}))
      << "premultiplied as the image asks";
  EXPECT_EQ(note_of(ibuf), "written by the test") << "a single file is read with its metadata";
  // The packed copy has to equal the encoded file byte for byte; it is not made from the decoded
  // and premultiplied pixels.
  const std::vector<unsigned char> file = dir.bytes_of("tex/wood_00.png");
  ASSERT_NE(ima->packedfile, nullptr) << "packed automatically";
  ASSERT_EQ(size_t(ima->packedfile->size), file.size());
  EXPECT_EQ(std::memcmp(ima->packedfile->data, file.data(), file.size()), 0);
  // The buffer keeps the path as the image has it, with the "##" still in place, not the name of
  // the file that was opened.
  EXPECT_STREQ(ibuf->file_name, "//tex/wood_##.png");
  EXPECT_EQ(ibuf->owner_index, QKE_IMAGE_NO_INDEX);
  EXPECT_EQ(ima->ok, IMA_OK_LOADED);
  EXPECT_EQ(iuser.ok, IMA_OK_LOADED);
}

/* A zeroed image user (never given an image, or made by a script) is no failed one: it loads
 * and finds cached buffers; only after the image failed does its 0 stop loading. The file is
 * there unless a buffer was cached, so a failed image that gives none did not try. */
TEST_F(ImageLoadTest, ZeroedUserLoadsUntilTheImageFailed)
{
  struct Row {
    const char *name;
    short image_ok;
    bool cached;
    bool gives_buffer;
  };
  const Row rows[] = {
      {"never loaded", IMA_OK, false, true},
      {"loaded already", IMA_OK_LOADED, true, true},
      {"failed", IMA_OK_FAILED, false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Written again for each row, because the cached row deletes it.
    ASSERT_FALSE(dir.write_png("wood.png").empty());
    Image *ima = QKE_image_alloc("Wood", IMA_SRC_FILE, IMA_TYPE_IMAGE);
    std::strcpy(ima->name, "//wood.png");
    ImBuf *cached = nullptr;
    if (row.cached) {
      ImageUser first = {};
      first.ok = 1;
      cached = QKE_image_acquire_buffer(ima, &first, nullptr);
      ASSERT_NE(cached, nullptr);
      // With the file gone, a buffer can come only from the cache.
      ASSERT_EQ(unlink((dir.path + "/wood.png").c_str()), 0);
    }
    // Set after the caching step, which leaves its own state on the image.
    ima->ok = row.image_ok;
    // Its ok of 0 equals IMA_OK_FAILED, so the user alone cannot tell "not yet tried" from
    // "failed"; the image's state has to decide.
    ImageUser zeroed = {};
    ImBuf *ibuf = QKE_image_acquire_buffer(ima, &zeroed, nullptr);
    EXPECT_EQ(ibuf != nullptr, row.gives_buffer);
    if (row.cached) {
      EXPECT_EQ(ibuf, cached);
    }
  }
}

/* An image without a path has no file to read (made absolute, "" named the root folder, whose
 * read failed with a line on standard error). */
TEST_F(ImageLoadTest, EmptyPathLoadsNothing)
{
  for (short source : {IMA_SRC_FILE, IMA_SRC_SEQUENCE}) {
    SCOPED_TRACE(source);
    Image *ima = QKE_image_alloc("Nothing", source, IMA_TYPE_IMAGE);
    ima->name[0] = '\0';
    ImageUser iuser = {};
    iuser.ok = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(QKE_image_acquire_buffer(ima, &iuser, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no file was read";
    // Having no path still counts as a failed load and is recorded in the image and in the user.
    EXPECT_EQ(ima->ok, IMA_OK_FAILED);
    EXPECT_EQ(iuser.ok, IMA_OK_FAILED);
  }
}

/* The packed copy is decoded, not the file its path names (there is none); bytes that are no
 * picture are reported under the image's path. */
TEST_F(ImageLoadTest, PackedCopyIsDecodedUnderTheImagePath)
{
  // The picture is written to the top folder while the images below name "//tex/wood.png", so
  // falling back to the disk would find nothing.
  ASSERT_FALSE(dir.write_png("wood.png").empty());
  const std::vector<unsigned char> png = dir.bytes_of("wood.png");
  const std::string garbage = "pixels";
  struct Row {
    const char *name;
    std::vector<unsigned char> bytes;
    bool decodes;
  };
  const Row rows[] = {
      {"a picture", png, true},
      {"no picture", std::vector<unsigned char>(garbage.begin(), garbage.end()), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Image *ima = QKE_image_alloc("Wood", IMA_SRC_FILE, IMA_TYPE_IMAGE);
    std::strcpy(ima->name, "//tex/wood.png");
    // The test does not free this block: it goes to the packed file and through that to the image.
    void *bytes = MEM_alloc_block(row.bytes.size(), "packed pixels");
    std::memcpy(bytes, row.bytes.data(), row.bytes.size());
    ima->packedfile = QKE_packedfile_new_from_memory(bytes, int(row.bytes.size()));
    ImageUser iuser = {};
    iuser.ok = 1;
    testing::internal::CaptureStderr();
    ImBuf *ibuf = QKE_image_acquire_buffer(ima, &iuser, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ibuf != nullptr, row.decodes);
    if (ibuf) {
      EXPECT_EQ(ibuf->width, 4);
      EXPECT_EQ(ima->ok, IMA_OK_LOADED);
    }
    else {
      // The packed copy has no file of its own, so the message names the image's path and adds
      // "(packed)".
      EXPECT_NE(err.find("//tex/wood.png (packed): no image format recognises its contents"),
                std::string::npos)
          << err;
      EXPECT_EQ(ima->ok, IMA_OK_FAILED);
    }
  }
}

/* Each frame is its own file (told apart by their widths), read without metadata. */
TEST_F(ImageLoadTest, SequenceFramesAreRenumberedAndCachedPerFrame)
{
  ASSERT_EQ(mkdir((dir.path + "/seq").c_str(), 0700), 0);
  ASSERT_FALSE(dir.write_png("seq/img_0005.png", 5).empty());
  ASSERT_FALSE(dir.write_png("seq/img_0012.png", 12).empty());
  Image *ima = QKE_image_alloc("Seq", IMA_SRC_SEQUENCE, IMA_TYPE_IMAGE);
  // No file exists for frame 1. The digits in the name show where the number goes and how wide it
  // is: frame 5 turns 0001 into 0005.
  std::strcpy(ima->name, "//seq/img_0001.png");
  // Starts below the requested frame, so that loading frame 5 has to raise it.
  ima->lastframe = 1;
  ImageUser iuser = {};
  iuser.ok = 1;
  iuser.framenr = 5;

  ImBuf *ibuf = QKE_image_acquire_buffer(ima, &iuser, nullptr);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 5);
  EXPECT_EQ(note_of(ibuf), "(none)");
  EXPECT_EQ(first_pixel(ibuf)[0], 200) << "not premultiplied";
  EXPECT_STREQ(ima->name, "//seq/img_0005.png");
  EXPECT_EQ(ibuf->owner_index, 5 * 1024);
  EXPECT_TRUE(ima->tpageflag & IMA_TPAGE_REFRESH);
  EXPECT_EQ(ima->lastframe, 5);

  // Once the file is deleted, a second read of frame 5 would fail, so getting the same pointer
  // back proves that the cache was used.
  ASSERT_EQ(unlink((dir.path + "/seq/img_0005.png").c_str()), 0);
  EXPECT_EQ(QKE_image_acquire_buffer(ima, &iuser, nullptr), ibuf)
      << "scrubbing back to a cached frame loads nothing";

  iuser.framenr = 12;
  ImBuf *other = QKE_image_acquire_buffer(ima, &iuser, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, ibuf);
  EXPECT_EQ(other->width, 12);
  EXPECT_EQ(cache_keys(ima), (std::vector<int>{5 * 1024, 12 * 1024}));
  // The frame passed is the one to keep: key 5120 is freed and key 12288 stays. ibuf points to
  // freed memory from here on.
  QKE_image_free_anim_buffers(ima, 12);
  EXPECT_EQ(cache_keys(ima), (std::vector<int>{12 * 1024}));
}

/* The file appears after the failure: it is read only once a signal asks again. */
TEST_F(ImageLoadTest, FailedLoadStopsLoadingUntilASignal)
{
  Image *ima = QKE_image_alloc("Gone", IMA_SRC_FILE, IMA_TYPE_IMAGE);
  std::strcpy(ima->name, "//gone.png");
  ImageUser iuser = {};
  iuser.ok = 1;

  EXPECT_EQ(QKE_image_acquire_buffer(ima, &iuser, nullptr), nullptr);
  EXPECT_EQ(ima->ok, IMA_OK_FAILED);
  EXPECT_EQ(iuser.ok, 0);
  ASSERT_FALSE(dir.write_png("gone.png").empty());
  // The file exists by now, yet neither call reads it. The first has a failed user; the second has
  // no user at all, so the image's own state must be enough to stop it.
  EXPECT_EQ(QKE_image_acquire_buffer(ima, &iuser, nullptr), nullptr);
  EXPECT_EQ(QKE_image_acquire_buffer(ima, nullptr, nullptr), nullptr);

  // The reload resets both the image and the user. Resetting one alone would leave the other still
  // marked as failed.
  QKE_image_handle_signal(ima, &iuser, QKE_IMAGE_SIGNAL_RELOAD);
  EXPECT_EQ(ima->ok, IMA_OK);
  EXPECT_EQ(iuser.ok, 1);
  EXPECT_NE(QKE_image_acquire_buffer(ima, &iuser, nullptr), nullptr);
}

TEST_F(ImageTest, AFileOrMovieThatCannotBeReadGivesNoBuffer)
{
  Image *ima = QKE_image_alloc("File", IMA_SRC_FILE, IMA_TYPE_IMAGE);
  std::strcpy(ima->name, "/nowhere/file.png");
  EXPECT_EQ(QKE_image_acquire_buffer(ima, nullptr, nullptr), nullptr);
  EXPECT_EQ(ima->ok, IMA_OK_FAILED);
  Image *movie = QKE_image_alloc("Movie", IMA_SRC_MOVIE, IMA_TYPE_IMAGE);
  EXPECT_EQ(QKE_image_acquire_buffer(movie, nullptr, nullptr), nullptr);
  EXPECT_EQ(movie->ok, IMA_OK_FAILED);
}

TEST_F(ImageTest, SignalsResetStateAndSettings)
{
  // A file source with a generated type is what remains after the source is switched; the signal
  // has to bring the type into line.
  Image *file = QKE_image_alloc("Was generated", IMA_SRC_FILE, IMA_TYPE_UV_TEST);
  file->ok = IMA_OK_FAILED;
  QKE_image_handle_signal(file, nullptr, QKE_IMAGE_SIGNAL_SOURCE_CHANGE);
  EXPECT_EQ(file->type, IMA_TYPE_IMAGE);
  EXPECT_EQ(file->ok, IMA_OK);

  Image *gen = QKE_image_add_generated("Gen", 48, 16, 0, IMA_GENTYPE_BLANK, nullptr);
  // With the width zeroed here, 48 survives only in the cached buffer. The signal must therefore
  // take the size from the buffer before freeing it, or the next one would fall back to 1024.
  gen->gen_x = 0;
  QKE_image_handle_signal(gen, nullptr, QKE_IMAGE_SIGNAL_SOURCE_CHANGE);
  EXPECT_EQ(gen->gen_x, 48);
  EXPECT_EQ(gen->gen_y, 16);
  EXPECT_EQ(gen->ibufs.first, nullptr);

  Image *multi = QKE_image_alloc("Multi", IMA_SRC_FILE, IMA_TYPE_MULTILAYER);
  // The layer, pass and multi index were chosen for another image and may not exist in the new
  // one, so they go back to 0, and ok becomes 1 to allow loading.
  ImageUser iuser = {};
  iuser.multi_index = 3;
  iuser.layer = 1;
  iuser.pass = 2;
  QKE_image_handle_signal(multi, &iuser, QKE_IMAGE_SIGNAL_USER_NEW_IMAGE);
  EXPECT_EQ(iuser.ok, 1);
  EXPECT_EQ(iuser.multi_index, 0);
  EXPECT_EQ(iuser.layer, 0);
  EXPECT_EQ(iuser.pass, 0);

  Image *kept = QKE_image_add_generated("Kept", 8, 8, 0, IMA_GENTYPE_GRID, nullptr);
  for (int signal : {2, 3, 4, 7}) {
    QKE_image_handle_signal(kept, nullptr, signal);
  }
  EXPECT_NE(kept->ibufs.first, nullptr) << "other signals are ignored";
}

TEST_F(ImageTest, AnimBufferPurgeKeepsCurrentChangedAndSingleBuffers)
{
  Image *ima = QKE_image_alloc("Seq", IMA_SRC_SEQUENCE, IMA_TYPE_IMAGE);
  ImBuf *changed = IMB_imbuf_create(1, 1, 32, 0);
  changed->owner_flags |= QKE_IMAGE_BUFFER_CHANGED;
  QKE_image_buffer_assign(ima, IMB_imbuf_create(1, 1, 32, 0), 1, 0);
  QKE_image_buffer_assign(ima, changed, 2, 0);
  QKE_image_buffer_assign(ima, IMB_imbuf_create(1, 1, 32, 0), 3, 4);
  QKE_image_buffer_assign(ima, IMB_imbuf_create(1, 1, 32, 0), 5, 0);
  QKE_image_buffer_assign(ima, IMB_imbuf_create(1, 1, 32, 0), 0, QKE_IMAGE_NO_INDEX);
  Image *file = QKE_image_alloc("File", IMA_SRC_FILE, IMA_TYPE_IMAGE);
  // This buffer has a frame key that would be purged in a sequence; the source of the image is
  // what spares it.
  QKE_image_buffer_assign(file, IMB_imbuf_create(1, 1, 32, 0), 1, 0);

  // Frame 3 is the current one. Keys 1024 and 5120 go, while 2048 is kept as changed, 3076 as
  // frame 3 whatever its index, and the last because it belongs to no frame.
  QKE_image_free_all_anim_buffers(3);
  EXPECT_EQ(cache_keys(ima), (std::vector<int>{2 * 1024, 3 * 1024 + 4, QKE_IMAGE_NO_INDEX}));
  EXPECT_EQ(cache_keys(file), std::vector<int>{1024}) << "only sequences and movies";
}

TEST_F(ImageTest, MemorySizeCountsOwnedPixelsAndMipmaps)
{
  Image *ima = QKE_image_add_generated("Gen", 16, 16, 0, IMA_GENTYPE_BLANK, nullptr);
  ImBuf *ibuf = static_cast<ImBuf *>(ima->ibufs.first);
  const size_t base = QKE_image_memory_size(ima);
  // A lower bound, since the size may include more than the 16 * 16 * 4 bytes of pixels.
  EXPECT_GE(base, size_t(16 * 16 * 4));
  ibuf->mip_levels[0] = IMB_imbuf_create(8, 8, 32, IMBUF_BYTE_PIXELS);
  // The count includes the full-size level, so 2 means the buffer itself and mip_levels[0]. The
  // smaller level must add at least 8 * 8 * 4 = 256 bytes.
  ibuf->mip_count = 2;
  EXPECT_GE(QKE_image_memory_size(ima), base + 8 * 8 * 4);

  Image *viewer = QKE_image_viewer_get_or_create(IMA_TYPE_COMPOSITE, "Viewer Node");
  // The viewer does hold 1024 bytes of pixels, but they are not counted as the image's own.
  QKE_image_buffer_assign(viewer, IMB_imbuf_create(16, 16, 32, IMBUF_BYTE_PIXELS), 0, 0);
  EXPECT_EQ(QKE_image_memory_size(viewer), 0u);
}

TEST_F(ImageTest, CompositeViewerHandsOutItsBufferUnderALock)
{
  Image *viewer = QKE_image_viewer_get_or_create(IMA_TYPE_COMPOSITE, "Viewer Node");
  ASSERT_NE(viewer, nullptr);
  // The viewer is looked up by its type. The other name is ignored, and asking again adds no user.
  EXPECT_EQ(QKE_image_viewer_get_or_create(IMA_TYPE_COMPOSITE, "Other"), viewer);
  EXPECT_EQ(viewer->id.us, 1);
  EXPECT_EQ(QKE_image_get_buffer(viewer, nullptr), nullptr) << "no lock: no compositor pixels";

  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(viewer, nullptr, &lock);
  ASSERT_NE(ibuf, nullptr);
  // The image itself serves as the lock token. It must be handed back to the release call, which
  // otherwise could not tell that a lock is held.
  EXPECT_EQ(lock, viewer);
  // A viewer without a buffer gets an empty one of 256 by 256, so the caller has something to draw
  // on.
  EXPECT_EQ(ibuf->width, 256);
  EXPECT_EQ(ibuf->height, 256);
  EXPECT_EQ(ibuf->planes, 32);
  QKE_image_release_buffer(viewer, lock);

  /* The compositor may be replacing the pixels of the cached one too. */
  lock = nullptr;
  EXPECT_EQ(QKE_image_acquire_buffer(viewer, nullptr, &lock), ibuf);
  EXPECT_EQ(lock, viewer) << "a cached buffer comes under the lock as well";
  QKE_image_release_buffer(viewer, lock);

  /* Released: taking the lock again does not block. */
  QVI_threads_lock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
  QVI_threads_unlock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
}

/* A render writes its partial results into the render result's buffer holding the render
 * result image lock; reloading or replacing the image from the image editor meanwhile frees
 * that buffer. Freeing waits for the writer. */
TEST_F(ImageTest, FreeingTheRenderResultWaitsForTheRenderWritingIntoIt)
{
  Image *viewer = QKE_image_viewer_get_or_create(IMA_TYPE_R_RESULT, "Render Result");
  ASSERT_NE(viewer, nullptr);
  ImBuf *ibuf = IMB_imbuf_create(16, 16, 32, IMBUF_BYTE_PIXELS);
  QKE_image_buffer_assign(viewer, ibuf, 0, QKE_IMAGE_NO_INDEX);
  std::atomic<bool> writing{false};
  std::thread render([&] {
    QVI_threads_lock_global(QVI_LOCK_RENDER_RESULT_IMAGE); /* as the display update holds it */
    writing = true;
    // Holds the lock long enough for the main thread to reach the signal while the write is still
    // to come.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::memset(ibuf->byte_pixels, 255, size_t(16 * 16 * 4));
    QVI_threads_unlock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
  });
  // Waits until the other thread owns the lock. Without this the signal could win the race and
  // free the buffer before the write begins.
  while (!writing.load()) {
    std::this_thread::yield();
  }
  // This call has to block until the render thread unlocks. If it freed at once, the memset above
  // would write into released memory.
  QKE_image_handle_signal(viewer, nullptr, QKE_IMAGE_SIGNAL_RELOAD);
  render.join();
  EXPECT_EQ(viewer->ibufs.first, nullptr);
}

TEST_F(ImageTest, RenderSlotsSwitchWhileTheRenderAsksWhichOneIsShown)
{
  /* The render's thread asks before each partial display whether the viewer shows the live
   * slot; the interface cycles the slot shown meanwhile. Slot 1 holds a stored result. */
  Image *viewer = QKE_image_viewer_get_or_create(IMA_TYPE_R_RESULT, "Render Result");
  ASSERT_NE(viewer, nullptr);
  RenderResult *stored = reinterpret_cast<RenderResult *>(&viewer->renders[7]);
  viewer->renders[1] = stored;
  Scene scene = {};
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread render([&] {
    while (!done.load()) {
      // The answer changes while the slots are being cycled, so it is not checked; the call is
      // made for the concurrent access itself.
      QKE_image_render_slot_is_live(viewer);
      RenderResult *rr = QKE_image_render_result_acquire(&scene, viewer);
      // Null is fine, as the live slot may have no result. Any other pointer than the stored one
      // means that a slot was read halfway through a switch.
      wrong += rr != nullptr && rr != stored;
      // Each acquire is paired with a release even when it gave null, or the next switch of slot
      // could wait forever.
      QKE_image_render_result_release(&scene, viewer);
    }
  });
  for (int i = 0; i < 2000; i++) {
    QKE_image_render_slot_show(viewer, i % 2);
  }
  done = true;
  render.join();
  EXPECT_EQ(wrong.load(), 0);
  // The loop ends on slot 1 (1999 % 2), so the live slot is shown again before it is checked.
  QKE_image_render_slot_show(viewer, 0);
  EXPECT_TRUE(QKE_image_render_slot_is_live(viewer));
  // Cleared before teardown, so that the made-up pointer is not freed as a render result.
  viewer->renders[1] = nullptr;
}

TEST_F(ImageTest, TextureBuffersAreFreedForTexturedImagesOnly)
{
  Image *used = QKE_image_add_generated("Used", 4, 4, 0, IMA_GENTYPE_BLANK, nullptr);
  Image *unused = QKE_image_add_generated("Unused", 4, 4, 0, IMA_GENTYPE_BLANK, nullptr);
  // The purge reaches images through the textures that use them, so a texture in the main list is
  // needed to mark one as used.
  Tex *tex = reinterpret_cast<Tex *>(add_bare_block(list(ID_TE), ID_TE, "Tex"));
  tex->ima = used;

  QKE_image_free_texture_buffers();
  EXPECT_EQ(used->ibufs.first, nullptr);
  EXPECT_NE(unused->ibufs.first, nullptr);
  // The link was made without adding a user to the image, so it is taken out by hand before
  // teardown.
  tex->ima = nullptr;
}

// The GPU hook is a plain function pointer with no room for test data, so the count lives in a
// static that the test resets.
static int textures_freed = 0;
static void count_texture_free(Image *)
{
  textures_freed++;
}

TEST_F(ImageTest, TimeOutCollectionFreesTexturesFirstThenBuffers)
{
  // The user settings are global; they are saved here and put back at the end so that the short
  // time-out does not reach other tests.
  const UserDef saved_userdef = QKE_userdef;
  QKE_userdef.textimeout = 10;
  QKE_userdef.texcollectrate = 1;
  QKE_image_gpu_hooks.gpu_image_textures_free = count_texture_free;
  textures_freed = 0;
  const int now = int(QVI_time_now_seconds());
  Image *old = QKE_image_add_generated("Old", 4, 4, 0, IMA_GENTYPE_BLANK, nullptr);
  Image *gpu = QKE_image_add_generated("Gpu", 4, 4, 0, IMA_GENTYPE_BLANK, nullptr);
  Image *pinned = QKE_image_add_generated("Pinned", 4, 4, 0, IMA_GENTYPE_BLANK, nullptr);
  Image *fresh = QKE_image_add_generated("Fresh", 4, 4, 0, IMA_GENTYPE_BLANK, nullptr);
  // 100 seconds without use is well past the time-out of 10.
  old->lastused = gpu->lastused = pinned->lastused = now - 100;
  // A time in the future keeps this image fresh however slowly the test runs.
  fresh->lastused = now + 100;
  // A non-zero bindcode marks the image as having a texture on the GPU.
  gpu->bindcode = 7;
  pinned->flag |= IMA_NOCOLLECT;

  QKE_image_free_old();
  EXPECT_EQ(old->ibufs.first, nullptr);
  EXPECT_NE(gpu->ibufs.first, nullptr) << "a second chance after its textures go";
  // Freeing the textures renews the time of last use, so the buffer goes only if the image stays
  // unused for another full time-out. The clock may have moved on, hence no exact value.
  EXPECT_GE(gpu->lastused, now);
  EXPECT_GE(textures_freed, 1);
  EXPECT_NE(pinned->ibufs.first, nullptr);
  EXPECT_NE(fresh->ibufs.first, nullptr);
  QKE_userdef = saved_userdef;
}

TEST_F(ImageTest, DeinterlaceStacksTheFields)
{
  struct Row {
    const char *name;
    bool odd;
    std::vector<unsigned int> rows; /* first pixel of each row, bottom up */
  };
  // Rows start as 10, 11, 12, 13. The even variant puts rows 0 and 2 first and then 1 and 3,
  // giving 10, 12, 11, 13; the odd one swaps the two halves.
  const Row rows[] = {{"even", false, {10, 12, 11, 13}}, {"odd", true, {11, 13, 10, 12}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImBuf *ibuf = IMB_imbuf_create(2, 4, 32, IMBUF_BYTE_PIXELS);
    for (int y = 0; y < 4; y++) {
      ibuf->byte_pixels[2 * y] = ibuf->byte_pixels[2 * y + 1] = 10u + unsigned(y);
    }
    if (row.odd) {
      QKE_image_buffer_deinterlace_odd(ibuf);
    } else {
      QKE_image_buffer_deinterlace_even(ibuf);
    }
    // The height now describes one field, but the pixels of both remain in memory, which is why
    // four rows are still read below.
    EXPECT_EQ(ibuf->height, 2);
    EXPECT_TRUE(ibuf->kind_flags & IMBUF_FIELDS);
    for (int y = 0; y < 4; y++) {
      EXPECT_EQ(ibuf->byte_pixels[2 * y], row.rows[y]) << "row " << y;
      EXPECT_EQ(ibuf->byte_pixels[2 * y + 1], row.rows[y]) << "row " << y;
    }
    // The fields flag stops a second separation, which would otherwise halve the height again to 1
    // and shuffle the rows.
    QKE_image_buffer_deinterlace_even(ibuf);
    EXPECT_EQ(ibuf->height, 2) << "a separated buffer stays as it is";
    // No image owns this buffer, so the test has to release it.
    IMB_imbuf_release(ibuf);
  }
}

TEST_F(ImageTest, FreeDropsBuffersPreviewAndIcon)
{
  const short saved_background = QKE_globals.background;
  QKE_globals.background = 0;
  QKE_icons_init(100);
  Image *ima = QKE_image_add_generated("Gen", 4, 4, 0, IMA_GENTYPE_BLANK, nullptr);
  ima->preview = QKE_previewimg_create();
  // Icon ids are handed out from the number given to the init call, so the first one is 100.
  ASSERT_EQ(QKE_icon_getid(&ima->id), 100);
  QKE_id_free_from_list(list(ID_IM), &ima->id); /* a kept preview would fail the leak check */
  EXPECT_EQ(image_count(), 0);
  // Looking up a missing icon prints to standard output; the capture keeps that out of the test
  // log.
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_icon_get(100), nullptr) << "the icon went with the image";
  testing::internal::GetCapturedStdout();
  QKE_icons_free();
  QKE_globals.background = saved_background;
}

TEST_F(ImageTest, CopyAndAddFromBuffer)
{
  Image *ima = QKE_image_add_generated("Gen", 20, 10, 0, IMA_GENTYPE_GRID_COLOR, nullptr);
  Image *copy = QKE_image_copy(ima);
  ASSERT_NE(copy, nullptr);
  // "Gen" is taken by the original, so the copy gets a numbered name.
  EXPECT_STREQ(copy->id.name, "IMGen.001");
  EXPECT_EQ(copy->source, IMA_SRC_GENERATED);
  EXPECT_EQ(copy->gen_x, 20);
  EXPECT_EQ(copy->gen_y, 10);
  EXPECT_EQ(copy->gen_type, IMA_GENTYPE_GRID_COLOR);
  EXPECT_STREQ(copy->name, "Gen");
  // The copy takes over the settings but no pixels; those can be generated again when they are
  // asked for.
  EXPECT_EQ(copy->ibufs.first, nullptr);
  ID *out = nullptr;
  EXPECT_EQ(QKE_id_copy(&ima->id, &out, 1), 0) << "images are not copied through the dispatch";

  ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  std::strcpy(ibuf->file_name, "/renders/shot_0001.png");
  // The image takes over the buffer itself, as the pointer check below shows, so the test must not
  // release it.
  Image *from = QKE_image_add_from_buffer(ibuf);
  ASSERT_NE(from, nullptr);
  // The ID is named after the last part of the path, while the image's name keeps the path in
  // full.
  EXPECT_STREQ(from->id.name + 2, "shot_0001.png");
  EXPECT_STREQ(from->name, "/renders/shot_0001.png");
  EXPECT_EQ(from->ok, IMA_OK_LOADED);
  EXPECT_EQ(QKE_image_get_buffer(from, nullptr), ibuf);
  EXPECT_EQ(QKE_image_add_from_buffer(nullptr), nullptr);
}

TEST_F(ImageTest, ImageTypeSlotsExposePathAndSource)
{
  Image *ima = QKE_image_alloc("Viewer", IMA_SRC_VIEWER, IMA_TYPE_R_RESULT);
  const QKE_IDTypeOps *ops = QKE_idtype_ops(ID_IM);
  ASSERT_NE(ops->file_path, nullptr);
  // Compares pointers, not text: the slot hands out the image's own storage, so writing through it
  // changes the image's path.
  EXPECT_EQ(ops->file_path(&ima->id), ima->name);
  EXPECT_EQ(ops->image_source(&ima->id), IMA_SRC_VIEWER);
}
