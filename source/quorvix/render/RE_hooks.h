/* Calls the renderer makes into subsystems built separately: the image library's multilayer
 * OpenEXR handles, the node library's compositing and the ray tracer's acceleration structures.
 *
 * A null slot means that subsystem is not there yet: temporary and multilayer files are refused
 * with "OpenEXR multilayer files are not built", compositing does nothing, and ray structures are
 * never made (so none is freed); the frame pipeline's slots are filled by its own files. Each
 * subsystem fills its slots once at start-up. */
#pragma once

struct RayAccelObject;
struct ImBuf;
struct RenderData;
struct RenderPart;
struct ReportList;
struct RenderSession;
struct Scene;
struct bNodeTree;

/* The message of a refused temporary or multilayer file. */
#define RE_EXR_NOT_BUILT "OpenEXR multilayer files are not built"

/* Multilayer OpenEXR channel handles. Channels point into the caller's float buffers with x and
 * y strides counted in floats. */
struct RE_ExrHooks {
  void *(*handle_new)(void);
  /* Channel "%s.%s" of layer (cut to 18 characters; null for none) and pass text (cut to 10). */
  void (*channel_add)(void *handle, const char *layer, const char *pass, int xstride, int ystride,
                      float *rect);
  void (*tile_channel_set)(void *handle, const char *layer, const char *pass, int xstride,
                           int ystride, float *rect);
  void (*channels_clear)(void *handle);
  /* A scanline file at path with the compression code; 0 when it cannot be created. */
  int (*write_open)(void *handle, const char *path, int width, int height, int compression);
  /* A tiled file written to the open descriptor fd, which the handle takes over (closed when the
   * handle is freed, also on failure); 0 when it cannot be started. */
  int (*tile_write_open_fd)(void *handle, int fd, int mipmap, int width, int height, int tile_width,
                            int tile_height);
  void (*write_pixels)(void *handle);
  void (*tile_write)(void *handle, int x, int y, int level);
  /* 1 when path is an OpenEXR file of more than 32 bytes and was opened. */
  int (*read_open)(void *handle, const char *path, int *width, int *height);
  void (*read_pixels)(void *handle);
  /* Calls add_layer per layer of a read multilayer file and add_pass per pass; the pass buffers
   * are handed over to the caller (guarded blocks). */
  void (*multilayer_to_layers)(void *handle, void *base,
                               void *(*add_layer)(void *base, const char *name),
                               void (*add_pass)(void *base, void *layer, const char *name,
                                                float *rect, int channels, const char *letters));
  void (*handle_free)(void *handle);
};

/* The node library's compositing. */
struct RE_NodeHooks {
  /* Flags the render-layer nodes reading scene in every compositing tree for re-execution. */
  void (*tag_render_layers)(Scene *scene);
  /* Runs a compositing tree; its composite node writes the result's float_rgba. */
  void (*composite_execute)(bNodeTree *tree, RenderData *rd, int interactive);
};

/* The frame pipeline's compositing set-up. */
struct RE_FrameHooks {
  /* Tags the session's scene and the scenes its compositing tree's render-layer nodes read. */
  void (*scenes_tag)(RenderSession *re);
  /* The database build with speed vectors of the neighbouring frames; null: the plain build. */
  void (*db_build_with_vectors)(RenderSession *re, Scene *scene, unsigned int lay);
};

/* The video sequencer: the image of a frame (float pixels, null when it has nothing there) and
 * the release of its cached strip images. While null the sequencer has nothing. */
struct RE_SequencerHooks {
  ImBuf *(*render_image)(Scene *scene, int width, int height, int frame, int channel,
                         int render_size);
  void (*cache_free)(Scene *scene, int check_memory);
};

/* A movie writer: start, append, end and, for the frame server only, next frame. */
struct RE_MovieWriter {
  int (*start)(Scene *scene, RenderData *rd, int width, int height, ReportList *reports);
  int (*append)(RenderData *rd, int frame, const unsigned int *pixels, int width, int height,
                ReportList *reports);
  void (*end)(void);
  int (*next_frame)(RenderData *rd, ReportList *reports);
};

/* The movie handles of the image library: the writer of a movie output type, null when that
 * format is not built. */
struct RE_MovieHooks {
  const RE_MovieWriter *(*writer_get)(int imtype);
};

/* The ray tracer. */
struct RE_RayHooks {
  void (*accel_free)(RayAccelObject *tree);
};

extern RE_ExrHooks RE_exr_hooks;
extern RE_NodeHooks RE_node_hooks;
extern RE_FrameHooks RE_frame_hooks;
extern RE_RayHooks RE_ray_hooks;
extern RE_SequencerHooks RE_sequencer_hooks;
extern RE_MovieHooks RE_movie_hooks;
