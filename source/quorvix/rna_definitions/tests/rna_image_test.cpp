/* The "Image" and "ImageUser" types: clamped tile and frame settings, the tile animation range,
 * file formats that refuse movies, saving a generated image and its failures, and the GL
 * textures' release (the upload is rna_image_gl_test.cpp). */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_image_hooks.h"
#include "QVI_string.h"
#include "QVI_threads.h"

#include "image_types.h"
#include "scene_types.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

namespace {


}  // namespace

// Runs the image properties and methods against a generated 8 by 4 image that setup makes anew for
// each test. Writes go through the property setters, and where a rule belongs to the update step
// the test calls that update separately, since setting a value does not run it. Results are read
// from the image struct, its first buffer, the last report or the notifier record. The GPU hooks
// are global, so setup saves them and teardown puts them back.
class RNAImageTest : public RNADataTest
{
protected:
  Image *ima = nullptr;
  PointerRNA ptr = {};
  QKE_ImageGPUHooks saved_gpu = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    saved_gpu = QKE_image_gpu_hooks;
    const float color[4] = {0, 0, 0, 1};
    ima = QKE_image_add_generated("Untitled", 8, 4, 0, 0, color);
    ASSERT_NE(ima, nullptr);
    ptr = id_pointer(&ima->id);
  }
  void TearDown() override
  {
    // Restored before the base teardown, so that a hook replaced by a test is no longer in place
    // while the base cleans up.
    QKE_image_gpu_hooks = saved_gpu;
    RNADataTest::TearDown();
  }
  ImBuf *buffer()
  {
    // Gives null while the list is empty, so a caller that needs pixels has to check it first.
    return static_cast<ImBuf *>(ima->ibufs.first);
  }
  void call_plain(const char *method)
  {
    MethodParameterList list;
    call(&ptr, method, &list, [](MethodParameterList *) {});
    RNA_parameter_list_release(&list);
  }
};

TEST_F(RNAImageTest, TileAndFrameSettingsAreClamped)
{
  // Each row writes a value and names what must be read back: a value outside the range becomes
  // the nearest limit, as 40 tiles become 16, while one inside it, such as 3, is kept.
  const struct {
    const char *property;
    int written, stored;
  } cases[] = {
      {"tiles_x", 0, 1},           {"tiles_x", 40, 16},          {"tiles_y", 3, 3},
      {"animation_speed", 0, 1},   {"animation_speed", 500, 100}, {"generated_width", 0, 1},
      {"generated_height", 20000, 16384},
  };
  for (const auto &c : cases) {
    RNA_int_set(&ptr, c.property, c.written);
    EXPECT_EQ(RNA_int_get(&ptr, c.property), c.stored) << c.property << " " << c.written;
  }
  // The last value written to "tiles_x" was 40, so the struct field itself must hold the limit,
  // not just the value read through the property.
  EXPECT_EQ(ima->xrep, 16);

  // Both elements are clamped on their own, one at the lower limit and one at the upper.
  const float aspect[2] = {0.0f, 9000.0f};
  RNA_float_set_array(&ptr, "display_aspect", aspect);
  EXPECT_FLOAT_EQ(ima->aspx, 0.1f);
  EXPECT_FLOAT_EQ(ima->aspy, 5000.0f);
}

TEST_F(RNAImageTest, AnimationRangeStaysInsideTheTiles)
{
  // A grid of 2 by 3 has six tiles, numbered 0 to 5, so 5 is the largest valid end.
  ima->xrep = 2;
  ima->yrep = 3;
  ima->twend = 4;
  RNA_boolean_set(&ptr, "animated", true);
  RNA_int_set(&ptr, "animation_start", 20);
  // The setter accepts 20 although there are six tiles; bringing it into the range is the update's
  // work.
  EXPECT_EQ(ima->twsta, 20);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                RNA_struct_lookup_property(&ptr, "animation_start"));
  // A start beyond the tiles goes back to 1 and not to the last tile, unlike the end below, which
  // is pulled from 9 to 5.
  EXPECT_EQ(ima->twsta, 1);
  RNA_int_set(&ptr, "animation_end", 9);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                RNA_struct_lookup_property(&ptr, "animation_end"));
  EXPECT_EQ(ima->twend, 5);

  // With the animated bit cleared the same update must leave an out-of-range start alone.
  ima->tpageflag &= ~0x2;
  ima->twsta = 20;
  RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                RNA_struct_lookup_property(&ptr, "animation_start"));
  EXPECT_EQ(ima->twsta, 20) << "not animated";
}

TEST_F(RNAImageTest, MovieFormatsChangeNothing)
{
  ASSERT_NE(buffer(), nullptr);
  RNA_enum_set_identifier(&ptr, "file_format", "TARGA");
  // Remembered before the movie format is tried, so the test can tell that the refused write left
  // the buffer's type as it was.
  const int targa = buffer()->file_type;
  RNA_enum_set_identifier(&ptr, "file_format", "AVI_JPEG");
  EXPECT_EQ(buffer()->file_type, targa);
  EXPECT_EQ(RNA_enum_get(&ptr, "file_format"), 0) << "still TARGA";
  RNA_enum_set_identifier(&ptr, "file_format", "PNG");
  EXPECT_EQ(RNA_enum_get(&ptr, "file_format"), 17);

  int size[2];
  RNA_int_get_array(&ptr, "size", size);
  EXPECT_EQ(size[0], 8);
  EXPECT_EQ(size[1], 4);
  EXPECT_EQ(RNA_int_get(&ptr, "depth"), buffer()->planes);
  // One float for each of four channels in 8 * 4 pixels, matching the size of the generated image.
  buffer()->float_pixels = static_cast<float *>(MEM_alloc_block_zeroed(
      sizeof(float) * 4 * 8 * 4, "test float pixels"));
  // Marks the float pixels as the buffer's own, so that releasing the buffer also frees the block.
  buffer()->owned_flags |= IMBUF_FLOAT_PIXELS;
  // Float pixels take precedence over the plane count: four channels of 32 bits make 128.
  EXPECT_EQ(RNA_int_get(&ptr, "depth"), 128);
  EXPECT_TRUE(RNA_boolean_get(&ptr, "has_data"));
}

/* Into the document's folder: first while it does not exist, then once it does. */
TEST_F(RNAImageTest, SavingAGeneratedImageMakesItAFile)
{
  std::string top = (std::filesystem::temp_directory_path() / "qv_rna_image_XXXXXX").string();
  // mkdtemp replaces the trailing X characters in place, so it needs the string's writable
  // storage, and top holds the real folder name afterwards.
  ASSERT_NE(mkdtemp(top.data()), nullptr);
  const std::string doc_dir = top + "/doc";
  // The folder of this path is what "//" in an image name stands for, so "//out.png" means out.png
  // inside doc_dir.
  QVI_str_copy_bounded(QKE_globals.document_path, (doc_dir + "/scene.quorv").c_str(),
                       sizeof(QKE_globals.document_path));
  QVI_str_copy_bounded(ima->name, "//out.png", sizeof(ima->name));
  buffer()->file_type = IMBUF_FTYPE_PNG;
  // Marks the buffer as changed, which "dirty" reports until a save succeeds.
  buffer()->owner_flags |= QKE_IMAGE_BUFFER_CHANGED;
  EXPECT_TRUE(RNA_boolean_get(&ptr, "dirty"));

  call_plain("save");
  EXPECT_EQ(last_report(), "Image \"Untitled\" could not be saved to \"//out.png\"");
  // A failed save must not turn the image into a file image, or it would point at a file that was
  // never written.
  EXPECT_EQ(ima->source, IMA_SRC_GENERATED);

  ASSERT_TRUE(std::filesystem::create_directory(doc_dir));
  call_plain("save");
  // Loading the file again proves that an image of the right size was written, beyond the state
  // the method left in the struct.
  ImBuf *back = IMB_imbuf_load_file((doc_dir + "/out.png").c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width, 8);
  EXPECT_EQ(back->height, 4);
  IMB_imbuf_release(back);
  std::filesystem::remove_all(top);
  EXPECT_EQ(RNA_enum_get(&ptr, "source"), IMA_SRC_FILE);
  EXPECT_EQ(ima->type, IMA_TYPE_IMAGE);
  EXPECT_FALSE(RNA_boolean_get(&ptr, "dirty"));
}

TEST_F(RNAImageTest, ImagesWithoutDataAreReported)
{
  Image *empty = QKE_image_alloc("Missing", IMA_SRC_FILE, IMA_TYPE_IMAGE);
  // A file image with a path that does not exist, so no buffer can be loaded for it.
  QVI_str_copy_bounded(empty->name, "/nonexistent/quorvix/missing.png", sizeof(empty->name));
  PointerRNA eptr = id_pointer(&empty->id);
  // The three methods must refuse with the same report; the method name in the message tells which
  // one did not.
  for (const char *method : {"save", "update", "gl_load"}) {
    MethodParameterList list;
    call(&eptr, method, &list, [](MethodParameterList *) {});
    RNA_parameter_list_release(&list);
    EXPECT_EQ(last_report(), "Image \"Missing\" does not have any image data") << method;
  }
  EXPECT_EQ(RNA_int_get(&eptr, "depth"), 0);
  EXPECT_FALSE(RNA_boolean_get(&eptr, "has_data"));
}

TEST_F(RNAImageTest, GlFreeReleasesTheTexturesAndClearsTheMark)
{
  // A lambda without captures is needed to convert to a function pointer, so it reaches its result
  // through a static. The static outlives the test, hence the reset on the next line.
  static Image *freed;
  freed = nullptr;
  QKE_image_gpu_hooks.gpu_image_textures_free = [](Image *image) { freed = image; };
  // Sets an unrelated flag next to the mark, so that the final comparison catches a release that
  // clears too much.
  ima->flag |= 0x20 | IMA_FIELDS;
  call_plain("gl_free");
  EXPECT_EQ(freed, ima);
  EXPECT_EQ(ima->flag, IMA_FIELDS);
}

TEST_F(RNAImageTest, ViewerImagesOfferOnlyTheViewerSource)
{
  bContext *C = CTX_create();
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "source");
  const struct {
    int source;
    std::vector<std::string> offered;
  } cases[] = {
      {IMA_SRC_GENERATED, {"FILE", "SEQUENCE", "MOVIE", "GENERATED"}},
      {IMA_SRC_VIEWER, {"VIEWER"}},
  };
  for (const auto &c : cases) {
    ima->source = short(c.source);
    const EnumPropertyItem *items = nullptr;
    int total = 0, free = 0;
    // Fills in the list, its length and whether the caller has to free it.
    RNA_property_enum_item_list(C, &ptr, prop, &items, &total, &free);
    // The names are copied into strings first, because the item array may be freed before the next
    // round.
    std::vector<std::string> offered;
    for (int i = 0; i < total && items[i].identifier; i++) {
      offered.push_back(items[i].identifier);
    }
    EXPECT_EQ(offered, c.offered) << c.source;
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
  }
  CTX_free(C);
}

TEST_F(RNAImageTest, ImageUserFramesAreClampedAndRecomputed)
{
  ImageUser iuser = {};
  PointerRNA uptr;
  // The user data lives on the stack, and the pointer names the image as the owning id.
  RNA_pointer_make(&ima->id, RNA_struct_find("ImageUser"), &iuser, &uptr);
  ASSERT_NE(uptr.type, nullptr);
  const struct {
    const char *property;
    int written, stored;
  } cases[] = {
      {"frame_start", 0, 1},          {"frame_start", 400000, 300000},
      {"frames", -5, 0},              {"offset", -400000, -300000},
      {"fields_per_frame", 2, 2},     {"fields_per_frame", 40000, 32767}, {"fields_per_frame", -40000, -32768},
  };
  // The last two values stop at 32767 and -32768, the limits of a signed 16-bit number, while 2
  // passes unchanged.
  for (const auto &c : cases) {
    RNA_int_set(&uptr, c.property, c.written);
    EXPECT_EQ(RNA_int_get(&uptr, c.property), c.stored) << c.property << " " << c.written;
  }
  EXPECT_FALSE(RNA_property_is_editable(&uptr, RNA_struct_lookup_property(&uptr, "multilayer_pass")));
}

TEST_F(RNAImageTest, TogglingFieldsDropsTheBuffersOfEveryKind)
{
  const struct {
    const char *name;
    Image *image;
  } rows[] = {
      {"generated", ima},
      /* Without a buffer yet: the update's look at it makes one under the render-result lock. */
      {"viewer node", QKE_image_viewer_get_or_create(IMA_TYPE_COMPOSITE, "Viewer Node")},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.image, nullptr);
    PointerRNA iptr = id_pointer(&row.image->id);
    RNA_boolean_set(&iptr, "fields", true);
    /* On a thread of its own: a lock taken twice would hang the whole run. */
    auto done = std::make_shared<std::promise<void>>();
    // The shared promise is captured by value, so the detached thread keeps it alive by itself.
    // The pointer is captured by reference, which holds because this round either waits for the
    // thread or ends the process.
    std::thread([&iptr, done] {
      RNA_property_update_with_main(QKE_globals.main, nullptr, &iptr,
                                    RNA_struct_lookup_property(&iptr, "fields"));
      // Taking the lock once more after the update shows that the update gave it back; if it were
      // still held, the promise would not be fulfilled and the wait would time out.
      QVI_threads_lock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
      QVI_threads_unlock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
      done->set_value();
    }).detach();
    if (done->get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the fields update never returned";
      std::fflush(stdout);
      // The stuck thread still refers to this stack frame, so the process ends here without
      // unwinding or teardown. Standard output is flushed first, because _Exit need not do it and
      // the failure message could be lost.
      std::_Exit(1);
    }
    EXPECT_EQ(row.image->ibufs.first, nullptr);
  }
}

TEST_F(RNAImageTest, WritesQueueTheImageNotifier)
{
  const struct {
    const char *property;
    int notifiers;
  } cases[] = {
      {"tiles_x", 1}, {"fields", 1}, {"source", 1}, {"file_format", 0}, {"filename_raw", 0},
  };
  for (const auto &c : cases) {
    RNA_notifier_record_clear();
    // Runs the update alone, without writing a value, so the notifiers counted come from the
    // update.
    RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                  RNA_struct_lookup_property(&ptr, c.property));
    ASSERT_EQ(RNA_notifier_record_count(), c.notifiers) << c.property;
    // Rows that expect no notifier have no entry 0 to look at.
    if (c.notifiers) {
      EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x0A330000u) << c.property;
      EXPECT_EQ(RNA_notifier_record_at(0)->reference, ima) << c.property;
    }
  }
}
