/* Image-paint undo tiles. A tile records the pixels of a 64 x 64 region; applying a step swaps
 * each recorded region with the image's current one, so the step's tiles then hold what was
 * undone and the next application redoes it. */
#include "paint_image_undo.h"

#include "ED_mesh.h"
#include "GPU_draw.h"
#include "IMB_imbuf.h"
#include "IMB_rect.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "image_types.h"

#include <cstddef>
#include <cstring>
#include <utility>

// Float pixels take precedence: an image holding both kinds is saved and restored through its
// floats.
static bool tile_is_float(const ImBuf *ibuf)
{
  return ibuf->float_pixels != nullptr;
}

// 64 x 64 pixels with 4 channels take 16384 bytes for a byte image and 65536 for a float one.
size_t undo_image_tile_size(const ImBuf *ibuf)
{
  const size_t pixels = size_t(IMAPAINT_TILE_SIZE) * IMAPAINT_TILE_SIZE;
  return tile_is_float(ibuf) ? pixels * 4 * sizeof(float) : pixels * 4;
}

// Both pixel kinds are requested so one scratch buffer can serve byte and float images in turn.
static ImBuf *tile_scratch_create()
{
  return IMB_imbuf_create(IMAPAINT_TILE_SIZE, IMAPAINT_TILE_SIZE, 32,
                          IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
}

/* Hands the scratch buffer's pixels of ibuf's kind to *rect and takes *rect in their place, so
 * the copied pixels change owner without a second copy. */
static void tile_swap_pixels(ImBuf *scratch, const ImBuf *ibuf, void **rect)
{
  if (tile_is_float(ibuf)) {
    float *pixels = scratch->float_pixels;
    scratch->float_pixels = static_cast<float *>(*rect);
    *rect = pixels;
  }
  else {
    unsigned int *pixels = scratch->byte_pixels;
    scratch->byte_pixels = static_cast<unsigned int *>(*rect);
    *rect = pixels;
  }
}

void *undo_image_tile_push(Image *ima, ImBuf *ibuf, ImBuf **tmpibuf, int x_tile, int y_tile)
{
  ListBase *tiles = ED_paint_undo_tile_list(IMAPAINT_UNDO_KIND);
  if (tiles == nullptr || ima == nullptr || ibuf == nullptr ||
      (ibuf->byte_pixels == nullptr && ibuf->float_pixels == nullptr))
  {
    return nullptr;
  }
  // A second save within the step would record pixels already painted on, so a match on tile
  // position and image name returns the block saved earlier.
  for (UndoImageTile *tile = static_cast<UndoImageTile *>(tiles->first); tile; tile = tile->next)
  {
    if (tile->x == x_tile && tile->y == y_tile && strcmp(tile->idname, ima->id.name) == 0) {
      return tile->rect;
    }
  }
  if (*tmpibuf == nullptr) {
    *tmpibuf = tile_scratch_create();
    if (*tmpibuf == nullptr) {
      return nullptr;
    }
  }
  const size_t size = undo_image_tile_size(ibuf);
  void *rect = MEM_alloc_block(size, "UndeImageTile.rect");
  if (rect == nullptr) {
    return nullptr;
  }
  UndoImageTile *tile = static_cast<UndoImageTile *>(
      MEM_alloc_block_zeroed(sizeof(UndoImageTile), "UndoImageTile"));
  QVI_str_copy_bounded(tile->idname, ima->id.name, sizeof(tile->idname));
  tile->x = x_tile;
  tile->y = y_tile;
  tile->rect = rect;

  IMB_rect_region_copy(*tmpibuf, ibuf, 0, 0, x_tile * IMAPAINT_TILE_SIZE,
                       y_tile * IMAPAINT_TILE_SIZE, IMAPAINT_TILE_SIZE, IMAPAINT_TILE_SIZE);
  // After the swap the tile owns the copied pixels and the scratch buffer owns the fresh block,
  // whose contents do not matter because the next copy overwrites them. The block must therefore
  // be as large as the scratch buffer's own pixels of that kind.
  tile_swap_pixels(*tmpibuf, ibuf, &tile->rect);

  ED_paint_undo_add_memory(IMAPAINT_UNDO_KIND, size);
  QVI_list_push_back(tiles, tile);
  return tile->rect;
}

void undo_image_restore(bContext *C, ListBase *tiles)
{
  Main *bmain = CTX_get_main(C);
  if (bmain == nullptr || tiles == nullptr) {
    return;
  }
  ImBuf *scratch = tile_scratch_create();
  if (scratch == nullptr) {
    return;
  }
  Image *ima = nullptr;
  for (UndoImageTile *tile = static_cast<UndoImageTile *>(tiles->first); tile; tile = tile->next)
  {
    // The lookup by name is repeated only when the name changes or the last one failed, so
    // consecutive tiles of one image share a single search.
    if (ima == nullptr || strcmp(tile->idname, ima->id.name) != 0) {
      ima = static_cast<Image *>(
          QVI_list_find_name_at(&bmain->images, tile->idname, offsetof(ID, name)));
    }
    ImBuf *ibuf = ima ? QKE_image_get_buffer(ima, nullptr) : nullptr;
    // A tile whose image is gone or has no pixels is skipped and keeps its saved content.
    if (ibuf == nullptr || (ibuf->byte_pixels == nullptr && ibuf->float_pixels == nullptr)) {
      continue;
    }
    const int x = tile->x * IMAPAINT_TILE_SIZE, y = tile->y * IMAPAINT_TILE_SIZE;
    // The order matters: the current pixels go to scratch, the swap parks them in the tile and
    // brings the saved ones out, and the last copy writes those to the image.
    IMB_rect_region_copy(scratch, ibuf, 0, 0, x, y, IMAPAINT_TILE_SIZE, IMAPAINT_TILE_SIZE);
    tile_swap_pixels(scratch, ibuf, &tile->rect);
    IMB_rect_region_copy(ibuf, scratch, x, y, 0, 0, IMAPAINT_TILE_SIZE, IMAPAINT_TILE_SIZE);

    // The textures were made from the pixels just replaced, so they are dropped.
    GPU_image_textures_free(ima);
    if (ibuf->float_pixels) {
      /* the display bytes are rebuilt from the restored floats */
      IMB_rect_free(ibuf);
    }
  }
  IMB_imbuf_release(scratch);
}

void undo_image_free(ListBase *tiles)
{
  // Frees the pixel blocks alone; the tile nodes stay linked, with rect cleared so that no stale
  // pointer is left in them.
  for (UndoImageTile *tile = static_cast<UndoImageTile *>(tiles->first); tile; tile = tile->next)
  {
    MEM_free_block(tile->rect);
    tile->rect = nullptr;
  }
}

void undo_image_step_begin()
{
  ED_paint_undo_begin(IMAPAINT_UNDO_KIND, "Image Paint", undo_image_restore, undo_image_free);
}

void undo_image_step_end()
{
  ED_paint_undo_end(IMAPAINT_UNDO_KIND);
}
