/* Entries into the image-buffer library, which sits above this layer. The image library
 * fills them at start-up; while a slot is empty the layer does without (a dragged image
 * buffer is then not released, and the layer never makes one itself). */
#pragma once

struct WSYS_ImageHooks {
  /* IMB_imbuf_release: frees a dragged image buffer. */
  void (*imbuf_release)(void *ibuf);
};

extern WSYS_ImageHooks WSYS_image_hooks;
