/* Preview images of lamps, materials, textures, images and worlds: the pictures the interface
 * draws as icons and in the preview panels.
 *
 * Fields are in stored order with explicit pads, so the record has no implicit padding. */
#pragma once

/* Index of PreviewImage.w, h, changed and rect. */
#define PREVIEW_SIZE_ICON 0    /* 32 x 32 pixels */
#define PREVIEW_SIZE_PREVIEW 1 /* 96 x 96 pixels */
#define PREVIEW_SIZE_COUNT 2

struct PreviewImage {
  int w[2], h[2];   /* pixels of each size; 0 while it has no picture */
  short changed[2]; /* 1: the size must be rendered again */
  int pad;
  int *rect[2]; /* w * h 32-bit RGBA pixels of each size (premultiplied), owned; may be null */
};

static_assert(sizeof(PreviewImage) == 40, "PreviewImage has no implicit padding");
