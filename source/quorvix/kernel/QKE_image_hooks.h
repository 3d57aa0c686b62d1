/* Calls that the image, stamp and bitmap-font code makes into the subsystems above the kernel:
 * the GPU layer's textures, the render pipeline's results and the interface toolkit's buffer
 * fonts.
 *
 * Each subsystem fills its slots once at start-up. While a slot is empty, render viewers show
 * nothing, stamps draw no text and no texture is freed. Every slot
 * may be called from worker threads holding the image lock, unless its line says otherwise. */
#pragma once

struct ID;
struct Image;
struct RenderSession;
struct RenderLayer;
struct RenderPass;
struct RenderResult;
struct ReportList;

/* The GPU layer. */
struct QKE_ImageGPUHooks {
  /* Frees an image's OpenGL textures; off the main thread it queues them for the main loop. */
  void (*gpu_image_textures_free)(Image *ima);
};

/* What the image code reads of a render result. */
struct QKE_RenderResultView {
  int width, height;
  int framenr;
  int has_composite; /* a compositing or sequencer output is present */
  unsigned int *rect32;
  float *rectf; /* combined */
  float *rectz;
  RenderResult *result; /* whose layers the view shows, or null */
};

struct QKE_RenderPassView {
  int type; /* 2: z */
  int channels;
  float *rect;
};

/* The render pipeline. */
struct QKE_ImageRenderHooks {
  /* The render named name (32 characters), or null. */
  RenderSession *(*render_by_name)(const char *name);
  /* Read-locks the render's result and fills view for display (an empty view for none);
   * result_release ends it. */
  void (*result_image_acquire)(RenderSession *re, QKE_RenderResultView *view);
  void (*result_release)(RenderSession *re);
  /* Read-locks and returns the render's result (null for none); result_release ends it. */
  RenderResult *(*result_acquire_read)(RenderSession *re);
  /* Fills view from a result held by the caller. */
  void (*result_view)(RenderResult *rr, QKE_RenderResultView *view);
  /* Layer number index (from 0) of a result and pass number index (from 0) of a layer, null
   * beyond the last; a pass's description. */
  RenderLayer *(*result_layer_at)(RenderResult *rr, int index);
  RenderPass *(*layer_pass_at)(RenderLayer *rl, int index);
  void (*pass_view)(RenderPass *rp, QKE_RenderPassView *view);
  /* Frees a result with its layers and passes. */
  void (*result_free)(RenderResult *rr);
  /* Exchanges the render's result with *slot. */
  void (*result_swap)(RenderSession *re, RenderResult **slot);
  /* A result holding the channels of an open multilayer file. */
  RenderResult *(*multilayer_convert)(void *handle, int width, int height);
  /* The render's last frame time in seconds. Main thread. */
  double (*last_frame_time)(RenderSession *re);
};

/* The interface toolkit's fonts drawing into pixel buffers. Main thread. */
struct QKE_ImageFontHooks {
  /* A font slot 0..15, or -1. */
  int (*load_from_memory)(const char *name, const unsigned char *data, int size);
  void (*aspect_set)(int slot, float aspect);
  void (*size_set)(int slot, int points, int dpi);
  float (*text_width)(int slot, const char *text);
  void (*text_width_and_height)(int slot, const char *text, float *width, float *height);
  void (*pen_position_set)(int slot, float x, float y, float z);
  /* Directs drawing into the pixels; all zero detaches. */
  void (*buffer_set)(int slot, float *rectf, unsigned int *rect, int width, int height,
                     int channels);
  void (*buffer_color_set)(int slot, float r, float g, float b, float a);
  void (*draw_into_buffer)(int slot, const char *text);
  /* The built-in monospace font file. */
  const unsigned char *monospace_data;
  int monospace_size;
};

extern QKE_ImageGPUHooks QKE_image_gpu_hooks;
extern QKE_ImageRenderHooks QKE_image_render_hooks;
extern QKE_ImageFontHooks QKE_image_font_hooks;
