/* Texture-paint undo: images are saved as 64 x 64 pixel tiles in the image-paint undo step
 * (paint stack 0) before their pixels first change within a stroke. */
#pragma once

#include <cstddef>

struct bContext;
struct Image;
struct ImBuf;
struct ListBase;

#define IMAPAINT_TILE_BITS 6
#define IMAPAINT_TILE_SIZE (1 << IMAPAINT_TILE_BITS)
#define IMAPAINT_TILE_NUMBER(size) (((size) + IMAPAINT_TILE_SIZE - 1) >> IMAPAINT_TILE_BITS)
/* The place of pixel (px, py) inside its tile. */
#define IMAPAINT_TILE_PLACE(px, py) \
  (((px) & (IMAPAINT_TILE_SIZE - 1)) + ((py) & (IMAPAINT_TILE_SIZE - 1)) * IMAPAINT_TILE_SIZE)

#define IMAPAINT_UNDO_KIND 0

/* One saved tile of an image-paint step, in the order of saving. */
struct UndoImageTile {
  UndoImageTile *next, *prev;
  char idname[24]; /* the image's full ID name */
  void *rect;      /* 64 x 64 x 4 floats for images with float pixels, else bytes */
  int x, y;        /* tile coordinates */
};

/* The tile (x, y) of ima in the current step, saved now unless the step has it already (then the
 * first saved state stays). *tmpibuf is the caller's 64 x 64 scratch buffer, made on the first
 * call; the caller releases it. Null without a step or pixels. */
void *undo_image_tile_push(Image *ima, ImBuf *ibuf, ImBuf **tmpibuf, int x_tile, int y_tile);
/* Exchanges every tile with the pixels its image holds now: the same call undoes and redoes. */
void undo_image_restore(bContext *C, ListBase *tiles);
void undo_image_free(ListBase *tiles);
/* Byte size of one tile of ibuf's kind. */
size_t undo_image_tile_size(const ImBuf *ibuf);

/* The step bracket of a painting operator. */
void undo_image_step_begin();
void undo_image_step_end();
