/* The image file operators run through exec and invoke on images in an image space, as the
 * window manager would. */
#include "image_ops_fixture.h"

#include "WM_handler_api.h"

#include <cstring>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// Drives saving, packing, unpacking, reloading, opening, replacing and creating images, and checks
// the returned status, the reports and the state left on disk and in the image. Tests on the plain
// fixture build images and buffers by hand, while those on ImageSaveTest start from a generated
// image whose buffer is held and marked as changed. The callbacks of the operator type are called
// directly, so a test sets the properties first and then runs exec or invoke. Several refusals are
// also checked for leaving the image's source, name or changed flag as they were.
TEST_F(ImageOpsTest, SaveSequenceRefusesOtherImagesAndUnchangedSequences)
{
  wmOperator *o = op("IMAGE_OT_save_sequence");
  // Neither the space nor a context store offers an image yet.
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
  Image *ima = shown_image(IMA_SRC_FILE);
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(last(RPT_ERROR), "Can only save sequence on image sequences.");

  // Each step from here removes the cause of the previous refusal, so that exec gets as far as the
  // next check: first the source, then the type, then a buffer with nothing to save.
  ima->source = IMA_SRC_SEQUENCE;
  ima->type = IMA_TYPE_MULTILAYER;
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(last(RPT_ERROR), "Can't save multilayer sequences.");

  ima->type = IMA_TYPE_IMAGE;
  add_buffer(ima, 1, (dir / "f1.png").string(), false);
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(last(RPT_WARNING), "No images have been changed.");
}

// Frame 1 is written, frame 2 fails and frame 3 is not tried. The operator still returns finished,
// so the failure shows in the error report and in the flags, not in the status.
TEST_F(ImageOpsTest, UnwritableSecondFrameStopsTheSequenceAndKeepsTheThirdDirty)
{
  Image *ima = shown_image(IMA_SRC_SEQUENCE);
  // A plain file where the second path needs a folder makes that write fail even for a user whom
  // permission bits would not stop.
  std::ofstream(dir / "not_a_folder") << "x";
  const std::string first = (dir / "f1.png").string();
  const std::string second = (dir / "not_a_folder" / "f2.png").string();
  ImBuf *b1 = add_buffer(ima, 1, first, true);
  ImBuf *b2 = add_buffer(ima, 2, second, true);
  ImBuf *b3 = add_buffer(ima, 3, (dir / "f3.png").string(), true);
  wmOperator *o = op("IMAGE_OT_save_sequence");
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);

  const std::vector<std::string> infos = messages(RPT_INFO);
  ASSERT_EQ(infos.size(), 2u);
  // The announcement counts the 3 changed buffers before anything is written, although just one
  // gets saved.
  EXPECT_EQ(infos[0], "3 Image(s) will be saved in " + dir.string() + "/");
  EXPECT_EQ(infos[1], "Saved: " + first + "\n");
  EXPECT_EQ(messages(RPT_ERROR), std::vector<std::string>{"Could not write image " + second + "."});
  EXPECT_TRUE(fs::exists(first));
  // The changed flag is cleared buffer by buffer after a successful write, so the two frames that
  // are not on disk can still be saved later.
  EXPECT_FALSE(b1->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
  EXPECT_TRUE(b2->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
  EXPECT_TRUE(b3->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
  EXPECT_FALSE(fs::exists(dir / "f3.png"));
}

// Both paths return cancelled, so the status cannot tell them apart. The number of error reports
// does: exec adds one, while invoke leaves the count as it was.
TEST_F(ImageOpsTest, PackingAPaintedImageOffersPNGByInvokeAndRefusesByExec)
{
  Image *ima = shown_image(IMA_SRC_FILE);
  add_buffer(ima, 0, (dir / "painted.png").string(), true);
  wmOperator *o = op("IMAGE_OT_pack");
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(last(RPT_ERROR),
            "Can't pack edited image from disk, only as internal PNG.");
  const size_t errors = messages(RPT_ERROR).size();
  EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_CANCELLED);
  EXPECT_EQ(messages(RPT_ERROR).size(), errors) << "invoke asks instead of refusing";
  EXPECT_EQ(ima->packedfile, nullptr);

  // The buffer is still marked as changed here, yet the reported reason is the movie source, so
  // that refusal wins over the one for edited images.
  ima->source = IMA_SRC_MOVIE;
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(last(RPT_ERROR), "Can't pack movie or image sequence.");
}

TEST_F(ImageOpsTest, UnpackMenuOffersLocalAndOwnPlaces)
{
  // The block is handed over to the pack and is not freed separately; freePackedFile at the end is
  // the one release in this test.
  auto *bytes = static_cast<char *>(MEM_alloc_block_zeroed(4, "bytes"));
  PackedFile *pf = QKE_packedfile_new_from_memory(bytes, 4);
  ImageUnpackEntry entries[5];
  /* Already at its local path: only the pack removal and its own file. */
  int n = image_unpack_menu_entries("//textures/a.png", "textures", pf, entries);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(entries[0].label, "Remove Pack");
  EXPECT_EQ(entries[0].method, PF_NOOP);
  EXPECT_EQ(entries[1].method, PF_WRITE_ORIGINAL);
  EXPECT_STREQ(entries[1].label, "Create //textures/a.png");

  const std::string own = (dir / "b.png").string();
  // The file has the same 4 bytes of length as the pack but other content, "abcd" against zeros.
  // The label "(differs)" therefore has to come from comparing the bytes, not the sizes.
  std::ofstream(own, std::ios::binary).write("abcd", 4);
  n = image_unpack_menu_entries(own.c_str(), "textures", pf, entries);
  // One entry removes the pack, one creates the local copy, and the existing file at the image's
  // own path adds two, use and overwrite: 1 + 1 + 2 = 4. In the first case the local path and the
  // own path were the same, which left a single entry for both.
  ASSERT_EQ(n, 4);
  EXPECT_STREQ(entries[1].label, "Create //textures/b.png");
  EXPECT_EQ(entries[1].method, PF_WRITE_LOCAL);
  EXPECT_EQ(std::string(entries[2].label), "Use " + own + " (differs)");
  EXPECT_EQ(entries[2].method, PF_USE_ORIGINAL);
  EXPECT_EQ(std::string(entries[3].label), "Overwrite " + own);
  EXPECT_EQ(entries[3].method, PF_WRITE_ORIGINAL);
  freePackedFile(pf);
}

TEST_F(ImageOpsTest, ReloadAndUnpackNeedAnEditImage)
{
  for (const char *idname : {"IMAGE_OT_reload", "IMAGE_OT_unpack"}) {
    SCOPED_TRACE(idname);
    wmOperator *o = op(idname);
    EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
  }
  Image *ima = shown_image(IMA_SRC_FILE);
  wmOperator *reload = op("IMAGE_OT_reload");
  // Reload finishes even though no buffer has been loaded for the image.
  EXPECT_EQ(reload->type->on_exec(C, reload), OPERATOR_FINISHED);
  wmOperator *unpack = op("IMAGE_OT_unpack");
  EXPECT_EQ(unpack->type->on_exec(C, unpack), OPERATOR_CANCELLED)
      << "not packed";
  ima->source = IMA_SRC_SEQUENCE;
  // A pack is added together with the sequence source, so the refusal just above for an unpacked
  // image cannot be what cancels; the message confirms which check answered.
  ima->packedfile = QKE_packedfile_new_from_memory(MEM_alloc_block_zeroed(4, "bytes"), 4);
  EXPECT_EQ(unpack->type->on_exec(C, unpack), OPERATOR_CANCELLED);
  EXPECT_EQ(last(RPT_ERROR), "Can't unpack movie or image sequence.");
}

// Starts each test from a generated 4 x 4 image in the space, with its buffer acquired for the
// whole test and marked as changed. Tests can therefore read the flags through ibuf after an
// operator has run.
class ImageSaveTest : public ImageOpsTest
{
protected:
  Image *ima = nullptr;
  ImBuf *ibuf = nullptr;
  // Filled when the buffer is acquired and needed again to release it.
  void *lock = nullptr;

  void SetUp() override
  {
    // The base comes first because it sets up the globals and the context that the image is made
    // in.
    ImageOpsTest::SetUp();
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    ima = QKE_image_add_generated("Painted", 4, 4, 0, 0, colour);
    // No "edit_image" store is set here, so the operators have to find the image through the
    // space.
    sima.image = ima;
    ibuf = ED_space_image_acquire_buffer(&sima, &lock);
    ASSERT_NE(ibuf, nullptr);
    ibuf->owner_flags |= QKE_IMAGE_BUFFER_CHANGED;
  }
  void TearDown() override
  {
    // The buffer is released before the base destroys the main database that holds the image.
    ED_space_image_release_buffer(&sima, lock);
    ImageOpsTest::TearDown();
  }
  // Makes a new operator on each call, so no property from an earlier save carries over, and runs
  // exec directly without the file browser.
  int save_as(const std::string &path, int file_type, bool copy)
  {
    wmOperator *o = op("IMAGE_OT_save_as");
    RNA_string_set(o->ptr, "path", path.c_str());
    RNA_enum_set(o->ptr, "file_type", file_type);
    RNA_boolean_set(o->ptr, "copy", copy);
    return o->type->on_exec(C, o);
  }
};

// The refusal has to come before the image takes on the new path: there is no file, and the name,
// source and changed flag are those from SetUp.
TEST_F(ImageSaveTest, MultilayerWithoutARenderResultWritesNothing)
{
  const std::string path = (dir / "layers.exr").string();
  EXPECT_EQ(save_as(path, 28, false), OPERATOR_CANCELLED);
  EXPECT_EQ(last(RPT_ERROR), "Did not write, no Multilayer Image");
  EXPECT_FALSE(fs::exists(path));
  // The first two characters of an ID name stand before the name proper, so the comparison skips
  // them.
  EXPECT_STREQ(ima->id.name + 2, "Painted");
  EXPECT_EQ(ima->source, IMA_SRC_GENERATED);
  EXPECT_TRUE(ibuf->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
}

TEST_F(ImageSaveTest, SaveAsCopyKeepsPathTypeAndDirtyState)
{
  const std::string before = ima->name;
  const std::string path = (dir / "copy.png").string();
  EXPECT_EQ(save_as(path, 17, true), OPERATOR_FINISHED);
  EXPECT_TRUE(fs::exists(path));
  // The data is written under this temporary name beside the target first; nothing may be left of
  // it after a successful save.
  EXPECT_FALSE(fs::exists(path + ".saving~"));
  EXPECT_EQ(ima->name, before);
  EXPECT_EQ(ima->source, IMA_SRC_GENERATED);
  EXPECT_TRUE(ibuf->owner_flags & QKE_IMAGE_BUFFER_CHANGED);

  /* Without copy the image becomes that file. */
  const std::string own = (dir / "own.png").string();
  EXPECT_EQ(save_as(own, 17, false), OPERATOR_FINISHED);
  EXPECT_EQ(std::string(ima->name), own);
  EXPECT_EQ(std::string(ibuf->file_name), own);
  EXPECT_EQ(ima->source, IMA_SRC_FILE);
  // The data-block is renamed after the last part of the path, so "Painted" gives way to
  // "own.png".
  EXPECT_STREQ(ima->id.name + 2, "own.png");
  EXPECT_FALSE(ibuf->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
}

/* A relative path only beside a saved document: relative to one never saved it would name
 * another file once the document is saved. */
TEST_F(ImageSaveTest, RelativePathOnlyBesideASavedDocument)
{
  const std::string own = (dir / "own.png").string();
  std::strcpy(QKE_globals.document_path, "<memory2>");
  // The document has a path text even while unsaved; the cleared flag marks that path as no base
  // for relative names.
  QKE_globals.relbase_valid = 0;
  wmOperator *o = op("IMAGE_OT_save_as");
  RNA_string_set(o->ptr, "path", own.c_str());
  RNA_enum_set(o->ptr, "file_type", 17);
  RNA_boolean_set(o->ptr, "relative_path", 1);
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  EXPECT_EQ(std::string(ima->name), own);

  std::strcpy(QKE_globals.document_path, (dir / "doc.quorv").string().c_str());
  QKE_globals.relbase_valid = 1;
  // The operator and its properties are unchanged, so the different result comes from the document
  // alone. Both own.png and doc.quorv lie in dir, which leaves "//own.png".
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  // The flag is global state outside the fixture, so it is cleared again before the check.
  QKE_globals.relbase_valid = 0;
  EXPECT_STREQ(ima->name, "//own.png");
}

TEST_F(ImageSaveTest, FailedSaveLeavesTheOldFileAlone)
{
  const fs::path target = dir / "old.png";
  std::ofstream(target) << "old";
  /* The temporary file cannot be made, so the write fails before touching the target. */
  fs::create_directories(dir / "old.png.saving~");
  EXPECT_EQ(save_as(target.string(), 17, false), OPERATOR_CANCELLED);
  EXPECT_EQ(last(RPT_ERROR), "Couldn't write image: " + target.string());
  std::ifstream in(target);
  std::string content;
  in >> content;
  // Writing straight into the target would have lost these three letters as soon as the file was
  // opened for writing.
  EXPECT_EQ(content, "old");
  EXPECT_EQ(ima->source, IMA_SRC_GENERATED);
}

/* A save through a link replaces the file it names and keeps the link; a pipe (or a device) at
 * the path is refused rather than replaced by a file. */
TEST_F(ImageSaveTest, SaveFollowsLinksAndRefusesWhatIsNoFile)
{
  const fs::path real = dir / "real.png";
  std::ofstream(real) << "old";
  const fs::path link = dir / "link.png";
  fs::create_symlink(real, link);
  // Saving as a copy keeps the image generated and changed, so the second save below starts from
  // the same state.
  EXPECT_EQ(save_as(link.string(), 17, true), OPERATOR_FINISHED);
  EXPECT_TRUE(fs::is_symlink(link));
  // The old content was 3 bytes long, so a larger file shows that the image reached real.png
  // through the link.
  EXPECT_GT(fs::file_size(real), 3u);

  const fs::path pipe = dir / "pipe.png";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The precise reason goes to stderr and the short one to the report list, so the capture has to
  // start before the save.
  testing::internal::CaptureStderr();
  // Opening a pipe for writing normally waits for a reader and there is none here, so the path has
  // to be looked at before it is opened.
  EXPECT_EQ(save_as(pipe.string(), 17, true), OPERATOR_CANCELLED);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(pipe.string() + ": not a regular file"), std::string::npos) << err;
  EXPECT_EQ(last(RPT_ERROR), "Couldn't write image: " + pipe.string());
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// Save takes its target from the buffer's file_name and not from an operator property, so the test
// steers it by overwriting that field.
TEST_F(ImageSaveTest, SaveNeedsAnExistingWritableFile)
{
  std::snprintf(ibuf->file_name, sizeof(ibuf->file_name), "%s",
                (dir / "missing" / "x.png").c_str());
  wmOperator *o = op("IMAGE_OT_save");
  // The folder "missing" does not exist, so neither does the file, and save will not create one
  // the way save as does.
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
  EXPECT_EQ(last(RPT_ERROR), "Can not save image.");

  const fs::path there = dir / "there.png";
  std::ofstream(there) << "old";
  std::snprintf(ibuf->file_name, sizeof(ibuf->file_name), "%s", there.c_str());
  ibuf->file_type = IMBUF_FTYPE_PNG;
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  EXPECT_GT(fs::file_size(there), 3u);
  EXPECT_FALSE(ibuf->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
}

// The path has 5 + 300 + 4 = 309 characters. It must be refused as a whole, since a shortened path
// would name a different file.
TEST_F(ImageSaveTest, PathsLongerThanTheImageKeepsAreRefused)
{
  const std::string path = "/tmp/" + std::string(300, 'a') + ".png";
  EXPECT_EQ(save_as(path, 17, false), OPERATOR_CANCELLED);
  EXPECT_NE(last(RPT_ERROR).find("path too long"), std::string::npos);
  EXPECT_EQ(ima->source, IMA_SRC_GENERATED);
}

TEST_F(ImageSaveTest, OpenShowsTheLoadedFileAndReplaceKeepsWholePathsOnly)
{
  const std::string path = (dir / "saved.png").string();
  // This leaves a real PNG on disk to open while the generated image stays the one shown, so a
  // change of the shown image can be told apart.
  ASSERT_EQ(save_as(path, 17, true), OPERATOR_FINISHED);

  wmOperator *open = op("IMAGE_OT_open");
  RNA_string_set(open->ptr, "path", (dir / "nothing.png").c_str());
  EXPECT_EQ(open->type->on_exec(C, open), OPERATOR_CANCELLED);
  // A failed open leaves the space showing what it showed before.
  EXPECT_EQ(sima.image, ima);
  RNA_string_set(open->ptr, "path", path.c_str());
  EXPECT_EQ(open->type->on_exec(C, open), OPERATOR_FINISHED);
  ASSERT_NE(sima.image, ima);
  EXPECT_EQ(std::string(sima.image->name), path);
  EXPECT_EQ(open->customdata, nullptr);

  wmOperator *replace = op("IMAGE_OT_replace");
  // This path has 5 + 250 + 4 = 259 characters, just a little too long, so a limit that is off by
  // more than a few characters would show.
  RNA_string_set(replace->ptr, "path", ("/tmp/" + std::string(250, 'b') + ".png").c_str());
  EXPECT_EQ(replace->type->on_exec(C, replace), OPERATOR_CANCELLED);
  EXPECT_EQ(std::string(sima.image->name), path) << "never cut";
  const std::string other = (dir / "other.png").string();
  RNA_string_set(replace->ptr, "path", other.c_str());
  // Nothing was ever written at other.png: replace accepts a path without a file, while open
  // refused one above.
  EXPECT_EQ(replace->type->on_exec(C, replace), OPERATOR_FINISHED);
  EXPECT_EQ(std::string(sima.image->name), other);
}

TEST_F(ImageSaveTest, FileInvokesAskTheFileBrowserOrCancelWithoutOne)
{
  wmWindow win{};
  CTX_set_window(C, &win);
  // Setting the window clears the area in the context, so the area is set again.
  CTX_set_area(C, &area);
  const WM_HandlerHooks saved = WM_handler_hooks;
  const char *idnames[] = {"IMAGE_OT_open", "IMAGE_OT_replace", "IMAGE_OT_save_as"};

  // Without a browser each invoke has to report the reason and undo what it began: no customdata
  // and no handler may remain.
  WM_handler_hooks.file_browser_call = nullptr;
  for (const char *idname : idnames) {
    wmOperator *o = op(idname);
    EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_CANCELLED) << idname;
    EXPECT_EQ(o->customdata, nullptr) << idname;
    EXPECT_EQ(last(RPT_ERROR), std::string(o->type->ui_name) +
                                   ": no file browser to choose a file with yet");
  }
  EXPECT_EQ(win.modalhandlers.first, nullptr);

  // The hook does nothing; its presence alone is what lets invoke add a handler and keep running.
  WM_handler_hooks.file_browser_call = [](wmHandlerEntry *, bContext *, ListBase *, wmEvent *) {
    return 0;
  };
  for (const char *idname : idnames) {
    wmOperator *o = op(idname);
    EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_RUNNING_MODAL) << idname;
    auto *h = static_cast<wmHandlerEntry *>(win.modalhandlers.first);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->run_operator, o) << "the browser answers this operator";
    char path[256];
    RNA_string_get(o->ptr, "path", path);
    EXPECT_STRNE(path, "") << idname << " starts the browser at the image's place";
    // on_cancel frees what invoke kept in customdata. An operator without one must not have kept
    // anything, which the check below covers as well.
    if (o->type->on_cancel) {
      o->type->on_cancel(C, o);
    }
    EXPECT_EQ(o->customdata, nullptr) << idname;
    // The loop reads the first handler of the window, so this one has to go before the next
    // operator adds its own.
    WM_handler_remove(&win.modalhandlers, h);
  }
  WM_handler_hooks = saved;
  // The window is local to this test, so the context must not keep pointing to it. Clearing it
  // drops the area too, which is then set again.
  CTX_set_window(C, nullptr);
  CTX_set_area(C, &area);
}

TEST_F(ImageOpsTest, NewMakesAGeneratedImageShownInTheSpace)
{
  wmOperator *o = op("IMAGE_OT_new");
  RNA_string_set(o->ptr, "name", "Canvas");
  RNA_int_set(o->ptr, "width", 8);
  RNA_int_set(o->ptr, "height", 6);
  RNA_boolean_set(o->ptr, "uv_test_grid", true);
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  ASSERT_NE(sima.image, nullptr);
  EXPECT_STREQ(sima.image->id.name + 2, "Canvas");
  EXPECT_EQ(sima.image->source, IMA_SRC_GENERATED);
  // The test grid option is stored as the generated type, beside the size, in the image itself.
  EXPECT_EQ(sima.image->gen_type, IMA_GENTYPE_GRID);
  EXPECT_EQ(sima.image->gen_x, 8);
  EXPECT_EQ(sima.image->gen_y, 6);
  EXPECT_EQ(o->customdata, nullptr);
}

/* A size no buffer can be made for is refused at once with its reason, not an image that never
 * shows; sizes within the budget are made as before. */
TEST_F(ImageOpsTest, NewRefusesASizeBeyondThePixelBudget)
{
  // The first size breaks the limit per side, 100000 against 32767. The second passes it, as 20000
  // is below 32767, but its 20000 x 20000 = 400000000 pixels exceed the budget of 134217728. The
  // two cases thus reach two different checks.
  const struct {
    int width, height;
    const char *reason;
  } cases[] = {
      {100000, 100000, "Image of 100000 x 100000 pixels: each side must be 1 to 32767 pixels"},
      {20000, 20000, "Image of 20000 x 20000 pixels is above the pixel budget of 134217728 pixels "
                     "(the Image Pixel Limit preference raises it)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    // Emptying the list lets the check below demand exactly one error, the one of this round.
    QKE_report_list_clear(&reports);
    sima.image = nullptr;
    wmOperator *o = op("IMAGE_OT_new");
    RNA_int_set(o->ptr, "width", c.width);
    RNA_int_set(o->ptr, "height", c.height);
    EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
    EXPECT_EQ(sima.image, nullptr);
    EXPECT_EQ(messages(RPT_ERROR), std::vector<std::string>{c.reason});
  }
}

} // namespace
