/* Image-paint undo tiles: the tile grid, saving a tile once per step, undo and redo through the
 * paint stack, and tiles whose image is gone. */
#include "paint_image_undo.h"

#include "ED_mesh.h"
#include "IMB_imbuf.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QVI_linklist.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_threads.h"
#include "edit_context_fixture.h"

#include "IMB_imbuf_types.h"
#include "image_types.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// Shares one scratch buffer and an open undo stack between the helpers and the tests. Tests open a
// step, push tiles, change pixels, close the step and then walk the stack.
class ImagePaintUndoTest : public EditContextFixture
{
protected:
  // Starts null and goes by address into each push, so the callee can fill it in and later pushes
  // can reuse it. The fixture owns whatever it holds at the end.
  ImBuf *scratch = nullptr;

  void SetUp() override
  {
    EditContextFixture::SetUp();
    QVI_threads_api_init(); /* textures are freed at once on the main thread */
    CTX_set_main(C, QKE_globals.main);
  }
  void TearDown() override
  {
    // The scratch buffer and the undo steps go first, while the base fixture's data still exists.
    IMB_imbuf_release(scratch);
    ED_paint_undo_free_all();
    EditContextFixture::TearDown();
  }

  // The fill differs from the values that the tests paint, so a restored pixel cannot be mistaken
  // for a painted one.
  static Image *image(const char *name, int w, int h, int use_float)
  {
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    return QKE_image_add_generated(name, w, h, use_float, 0, colour);
  }
  static ImBuf *buffer(Image *ima) { return QKE_image_get_buffer(ima, nullptr); }
  // Copies the pixels, so the snapshot keeps its values when the buffer is painted or undone
  // later. It needs a byte buffer, with one unsigned int per pixel.
  static std::vector<unsigned int> bytes(ImBuf *ibuf)
  {
    return std::vector<unsigned int>(ibuf->byte_pixels,
                                     ibuf->byte_pixels + ibuf->width * ibuf->height);
  }
  // The float counterpart has four floats per pixel, so the range is four times as long as the
  // pixel count.
  static std::vector<float> floats(ImBuf *ibuf)
  {
    return std::vector<float>(ibuf->float_pixels,
                              ibuf->float_pixels + 4 * ibuf->width * ibuf->height);
  }
  /* Saves every tile under the rectangle, then paints it with value. */
  void paint_byte_rect(Image *ima, int x0, int y0, int x1, int y1, unsigned int value)
  {
    // Both corners are inclusive, and an undo step must be open, or the push returns null and the
    // assertion fails. A failed ASSERT leaves just this helper; the calling test runs on.
    ImBuf *ibuf = buffer(ima);
    // Tiles are pushed before the pixel loop because a push has to see the old pixels. Shifting a
    // pixel coordinate gives its tile: 0 to 63 is tile 0, 64 to 127 is tile 1.
    for (int ty = y0 >> IMAPAINT_TILE_BITS; ty <= (y1 >> IMAPAINT_TILE_BITS); ty++) {
      for (int tx = x0 >> IMAPAINT_TILE_BITS; tx <= (x1 >> IMAPAINT_TILE_BITS); tx++) {
        ASSERT_NE(undo_image_tile_push(ima, ibuf, &scratch, tx, ty), nullptr);
      }
    }
    for (int y = y0; y <= y1; y++) {
      for (int x = x0; x <= x1; x++) {
        ibuf->byte_pixels[x + y * ibuf->width] = value;
      }
    }
  }
  int tile_count() { return QVI_list_count(ED_paint_undo_tile_list(IMAPAINT_UNDO_KIND)); }
};

TEST_F(ImagePaintUndoTest, TileGridAndPlace)
{
  // The tile count rounds up: 100 and 70 pixels each need a second, partly filled tile, while
  // exactly 64 pixels fit in one.
  EXPECT_EQ(IMAPAINT_TILE_NUMBER(100), 2);
  EXPECT_EQ(IMAPAINT_TILE_NUMBER(70), 2);
  EXPECT_EQ(IMAPAINT_TILE_NUMBER(64), 1);
  EXPECT_EQ(99 >> IMAPAINT_TILE_BITS, 1);
  EXPECT_EQ(69 >> IMAPAINT_TILE_BITS, 1);
  // The place is the pixel's offset inside its own tile: 99 - 64 = 35 across and 69 - 64 = 5 down,
  // so 35 + 5 * 64 = 355. Rows are 64 apart even in a tile that the image edge clips.
  EXPECT_EQ(IMAPAINT_TILE_PLACE(99, 69), 35 + 5 * 64);
}

TEST_F(ImagePaintUndoTest, WithoutStepNothingIsSaved)
{
  Image *ima = image("Plain", 100, 70, 0);
  // No step has been opened, so there is no list to hold a tile and the push reports that with
  // null.
  EXPECT_EQ(undo_image_tile_push(ima, buffer(ima), &scratch, 0, 0), nullptr);
}

TEST_F(ImagePaintUndoTest, TileSavedOnceWithStateBeforeFirstChange)
{
  Image *ima = image("Once", 100, 70, 0);
  ImBuf *ibuf = buffer(ima);
  const unsigned int before = ibuf->byte_pixels[0];
  undo_image_step_begin();
  paint_byte_rect(ima, 0, 0, 3, 3, 0xff0000ffu);
  // The second pass pushes the same tile again. The push still returns non-null, but it must
  // neither add a second tile nor overwrite the first copy with the colour just painted.
  paint_byte_rect(ima, 0, 0, 3, 3, 0xff00ff00u);
  EXPECT_EQ(tile_count(), 1);
  UndoImageTile *tile =
      static_cast<UndoImageTile *>(ED_paint_undo_tile_list(IMAPAINT_UNDO_KIND)->first);
  // The tile records the image by its full ID name, prefix included, which is how undo finds the
  // image again.
  EXPECT_STREQ(tile->idname, ima->id.name);
  EXPECT_EQ(static_cast<unsigned int *>(tile->rect)[0], before);
  undo_image_step_end();
}

TEST_F(ImagePaintUndoTest, UndoRedoByteAndFloatImages)
{
  for (int use_float : {0, 1}) {
    SCOPED_TRACE(use_float);
    char name[16];
    std::snprintf(name, sizeof(name), "Img%d", use_float);
    Image *ima = image(name, 100, 70, use_float);
    ImBuf *ibuf = buffer(ima);
    ASSERT_NE(ibuf, nullptr);
    // Just the vector that matches the image's pixel type is filled; the other stays empty because
    // that buffer may not exist.
    const auto before_b = use_float ? std::vector<unsigned int>() : bytes(ibuf);
    const auto before_f = use_float ? floats(ibuf) : std::vector<float>();

    undo_image_step_begin();
    /* across all four tiles, up to the clipped corner (99, 69) */
    for (int ty = 0; ty < 2; ty++) {
      // In a 100 x 70 image the tile (1, 1) covers only 36 x 6 pixels, so saving and restoring
      // must both respect the image edge.
      for (int tx = 0; tx < 2; tx++) {
        ASSERT_NE(undo_image_tile_push(ima, ibuf, &scratch, tx, ty), nullptr);
      }
    }
    for (int i = 0; i < ibuf->width * ibuf->height; i++) {
      if (use_float) {
        // Changes the first channel alone; the comparisons below cover all four, so the untouched
        // ones must survive undo and redo too.
        ibuf->float_pixels[4 * i] = 2.0f;
      }
      else {
        ibuf->byte_pixels[i] = 0x12345678u;
      }
    }
    const auto after_b = use_float ? std::vector<unsigned int>() : bytes(ibuf);
    const auto after_f = use_float ? floats(ibuf) : std::vector<float>();
    undo_image_step_end();

    ED_paint_undo_step(C, IMAPAINT_UNDO_KIND, 1);
    // The buffer is fetched again after each undo or redo instead of trusting the earlier pointer.
    ibuf = buffer(ima);
    if (use_float) {
      EXPECT_EQ(floats(ibuf), before_f);
      EXPECT_EQ(ibuf->byte_pixels, nullptr); /* display bytes rebuilt later */
    }
    else {
      EXPECT_EQ(bytes(ibuf), before_b);
    }
    // A step of 1 undoes and -1 redoes. Redo can bring back the painted pixels only if undo kept
    // them when it put the old ones in place.
    ED_paint_undo_step(C, IMAPAINT_UNDO_KIND, -1);
    ibuf = buffer(ima);
    if (use_float) {
      EXPECT_EQ(floats(ibuf), after_f);
    }
    else {
      EXPECT_EQ(bytes(ibuf), after_b);
    }
    // Empties the stack so that the float pass does not start with the byte image's step on it.
    ED_paint_undo_free_all();
  }
}

TEST_F(ImagePaintUndoTest, TileOfRenamedImageIsSkippedRestIsRestored)
{
  Image *kept = image("Kept", 64, 64, 0);
  Image *renamed = image("Renamed", 64, 64, 0);
  const auto kept_before = bytes(buffer(kept));
  undo_image_step_begin();
  // One step holds tiles of both images. The tile whose image cannot be found must not stop the
  // other from being restored.
  paint_byte_rect(renamed, 0, 0, 63, 63, 0xffffffffu);
  paint_byte_rect(kept, 0, 0, 63, 63, 0xffffffffu);
  undo_image_step_end();
  const auto renamed_after = bytes(buffer(renamed));
  // Writes the name straight into the ID, keeping the two-letter prefix. The saved tile still
  // carries the old name, so the lookup during undo finds nothing.
  QVI_str_copy_bounded(renamed->id.name, "IMOther", sizeof(renamed->id.name));

  ED_paint_undo_step(C, IMAPAINT_UNDO_KIND, 1);
  EXPECT_EQ(bytes(buffer(kept)), kept_before);
  EXPECT_EQ(bytes(buffer(renamed)), renamed_after);
}

} // namespace

#include "QKE_global.h"
#include "QVI_memarena.h"
#include "paint_image_proj.h"
#include "userdef_types.h"

namespace
{

/* A projection stroke by hand: one bucket whose pixel records point into an image. */
class ProjPaintUndoTest : public ImagePaintUndoTest
{
protected:
  ProjectionPaintState ps{};
  ProjectionPaintImage image_rec{};
  // The preference flags are global, so they are put back for the tests that run afterwards.
  int saved_uiflag = 0;

  void SetUp() override
  {
    ImagePaintUndoTest::SetUp();
    saved_uiflag = QKE_userdef.uiflag;
    QKE_userdef.uiflag |= USER_GLOBALUNDO;
    // The bucket counts must be set before the grid is allocated; pixel() then relies on bucket 0
    // and arena 0.
    ps.bucket_cols = ps.bucket_rows = 1;
    proj_paint_grid_alloc(&ps);
  }
  void TearDown() override
  {
    // Tests that end the stroke themselves reach this as a second end, so proj_paint_end must
    // accept a state it has already ended.
    proj_paint_end(&ps);
    QKE_userdef.uiflag = saved_uiflag;
    ImagePaintUndoTest::TearDown();
  }
  void use_image(Image *ima)
  {
    image_rec.image = ima;
    image_rec.ibuf = buffer(ima);
    ps.images = &image_rec;
    ps.image_count = 1;
  }
  // The record points into the live image buffer and keeps a copy of the present colour as the
  // original. Call it before changing the pixel, or the change would be taken for the original.
  ProjectionPaintPixel *pixel(int x, int y)
  {
    auto *pp = static_cast<ProjectionPaintPixel *>(
        QVI_memarena_take(ps.arenas[0], sizeof(ProjectionPaintPixel)));
    *pp = ProjectionPaintPixel{};
    ImBuf *ibuf = image_rec.ibuf;
    pp->x = short(x);
    pp->y = short(y);
    if (ibuf->float_pixels) {
      pp->pixel.f = ibuf->float_pixels + 4 * (x + y * ibuf->width);
      memcpy(pp->orig_color.f, pp->pixel.f, sizeof(float[4]));
    }
    else {
      pp->pixel.uint = ibuf->byte_pixels + x + y * ibuf->width;
      pp->orig_color.uint = *pp->pixel.uint;
    }
    // The list node comes from the same arena as the record, so both have the same lifetime.
    QVI_linknode_prepend_arena(&ps.bucketRect[0], pp, ps.arenas[0]);
    return pp;
  }
};

TEST_F(ProjPaintUndoTest, ChangedPixelsSaveTheirTileWithPreStrokeValues)
{
  Image *ima = image("Proj", 100, 70, 0);
  use_image(ima);
  const auto before = bytes(buffer(ima));
  ProjectionPaintPixel *corner = pixel(99, 69);
  pixel(0, 0); /* unchanged: its tile is not saved */
  *corner->pixel.uint = 0xffffffffu;
  const unsigned int corner_before = corner->orig_color.uint; /* the records die with the end */
  undo_image_step_begin();
  // The image already holds the painted colour here. Ending the stroke compares records with their
  // originals, and the saved tile must get the original colours instead of a plain copy of the
  // image.
  proj_paint_end(&ps);
  ASSERT_EQ(tile_count(), 1);
  auto *tile = static_cast<UndoImageTile *>(ED_paint_undo_tile_list(IMAPAINT_UNDO_KIND)->first);
  EXPECT_EQ(tile->x, 1);
  EXPECT_EQ(tile->y, 1);
  EXPECT_EQ(static_cast<unsigned int *>(tile->rect)[35 + 5 * 64], corner_before);
  EXPECT_TRUE(buffer(ima)->owner_flags & QKE_IMAGE_BUFFER_CHANGED);
  undo_image_step_end();
  ED_paint_undo_step(C, IMAPAINT_UNDO_KIND, 1);
  EXPECT_EQ(bytes(buffer(ima)), before);
}

TEST_F(ProjPaintUndoTest, FloatImageComparesFloats)
{
  Image *ima = image("ProjF", 64, 64, 1);
  use_image(ima);
  ProjectionPaintPixel *pp = pixel(3, 4);
  const float green_before = pp->orig_color.f[1];
  pp->pixel.f[1] = 0.125f;
  undo_image_step_begin();
  proj_paint_end(&ps);
  ASSERT_EQ(tile_count(), 1);
  auto *tile = static_cast<UndoImageTile *>(ED_paint_undo_tile_list(IMAPAINT_UNDO_KIND)->first);
  // Pixel (3, 4) has place 3 + 4 * 64 = 259; with four floats per pixel its green channel is at 4
  // * 259 + 1 = 1037.
  EXPECT_FLOAT_EQ(static_cast<float *>(tile->rect)[4 * IMAPAINT_TILE_PLACE(3, 4) + 1],
                  green_before);
  undo_image_step_end();
}

TEST_F(ProjPaintUndoTest, NoTilesWithoutChangeOrWithGlobalUndoOff)
{
  for (bool global_undo : {true, false}) {
    SCOPED_TRACE(global_undo);
    ProjectionPaintState fresh{};
    // Ends the state left by SetUp or the previous pass before it is overwritten, since its
    // allocations would otherwise be lost.
    proj_paint_end(&ps);
    ps = fresh;
    ps.bucket_cols = ps.bucket_rows = 1;
    proj_paint_grid_alloc(&ps);
    Image *ima = image(global_undo ? "Same" : "Off", 64, 64, 0);
    use_image(ima);
    ProjectionPaintPixel *pp = pixel(1, 1);
    if (!global_undo) {
      *pp->pixel.uint = 0x01020304u;
      // This pass does change a pixel, so the missing tile can come only from the preference.
      // TearDown restores the flag.
      QKE_userdef.uiflag &= ~USER_GLOBALUNDO;
    }
    undo_image_step_begin();
    proj_paint_end(&ps);
    ASSERT_NE(ED_paint_undo_tile_list(IMAPAINT_UNDO_KIND), nullptr); /* the step still exists */
    EXPECT_EQ(tile_count(), 0);
    undo_image_step_end();
  }
}

} // namespace
