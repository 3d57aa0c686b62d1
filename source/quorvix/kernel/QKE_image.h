/* Image data blocks: creation and reuse by path, the per-image cache of decoded buffers keyed by
 * frame and pass, acquiring buffers for an image user (loading files, sequence frames, movie
 * frames, multilayer passes and render results on demand), the frame an image user shows,
 * signals, the time-out collection and memory statistics.
 *
 * Blocks are created in the current main database (QKE_globals.main). Creation, signals and
 * freeing run on the main thread. Acquiring may run on worker threads: loading takes the global
 * image lock, and render-result and compositor viewers hand out buffers under the render-result
 * image lock, which the caller keeps until QKE_image_release_buffer. Loading from files, movies
 * and render results goes through QKE_image_hooks.h and gives nothing while those are empty. */
#pragma once

#include "image_types.h"

#include <cstddef>

struct ImBuf;
struct RenderPass;
struct RenderResult;
struct ReportList;
struct Scene;

/* Cache key of the single buffer of a one-frame image; a lookup with it returns the first
 * cached buffer whatever its key. */
#define QKE_IMAGE_NO_INDEX 0x7FEFEFEF
/* Key of a buffer: frame * 1024 + index, index below 1024. */
#define QKE_IMAGE_KEY_FRAME(key) ((key) >> 10)
#define QKE_IMAGE_KEY_INDEX(key) ((key)&1023)

/* ImBuf.owner_flags of cached buffers. */
#define QKE_IMAGE_BUFFER_FONT 1    /* holds a bitmap-font table in owner_data */
#define QKE_IMAGE_BUFFER_CHANGED 2 /* changed since saved */

/* Signals of QKE_image_handle_signal; other values are ignored. */
#define QKE_IMAGE_SIGNAL_RELOAD 0
#define QKE_IMAGE_SIGNAL_FREE 1
#define QKE_IMAGE_SIGNAL_SOURCE_CHANGE 5
#define QKE_IMAGE_SIGNAL_USER_NEW_IMAGE 6

/* Installs the image type's free and copy and its file-path and source slots; call once at
 * start-up. */
void QKE_image_idtype_init(void);

/* Creation. Each returns null on no memory or without a current main database. */

/* A new image (one user, unique name) with ok 1, aspect 1, repeat 1, a 1024 x 1024 UV grid as
 * generated settings, and the given source and type. */
Image *QKE_image_alloc(const char *name, short source, short type);
/* The image already showing the file at path (one more user), else a new FILE or, for ".avi",
 * ".mov", ".mpg" and ".mp4", MOVIE image. Null for a path ending in a separator or a file that
 * does not open. */
Image *QKE_image_load_or_reuse(const char *path);
/* Whether a generated image of width x height can have its buffer: each side 1..32767 and the
 * pixels within the pixel budget (the Image Pixel Limit preference). Else false, with the reason
 * as an error in reports. */
bool QKE_image_generated_size_allowed(int width, int height, ReportList *reports);
/* A GENERATED image with its buffer made at once (ok 2); null for a size
 * QKE_image_generated_size_allowed refuses. color is used by the blank type. */
Image *QKE_image_add_generated(const char *name, int width, int height, int use_float,
                               short gen_type, const float color[4]);
/* A FILE image that takes over ibuf as its only buffer; null for a null ibuf. */
Image *QKE_image_add_from_buffer(ImBuf *ibuf);
/* The first VIEWER image of type, else a new one; an image without users is given one. */
Image *QKE_image_viewer_get_or_create(short type, const char *name);
/* A new image with ima's name, source, type, path and generated settings, no buffers. */
Image *QKE_image_copy(Image *ima);
/* Moves every buffer of source into dest under its own key, then frees source. Nothing for a
 * null image or source == dest. */
void QKE_image_merge(Image *dest, Image *source);

/* The buffer cache. Not locked: callers that share an image between threads hold the image
 * lock. */

/* The cached buffer of frame and index; index QKE_IMAGE_NO_INDEX gives the first buffer. */
ImBuf *QKE_image_buffer_find(Image *ima, int frame, int index);
/* Caches ibuf under frame and index (the key kept in ibuf->owner_index), freeing a buffer that
 * had the same key. The image takes ibuf over. */
void QKE_image_buffer_assign(Image *ima, ImBuf *ibuf, int frame, int index);

/* Buffers for users. */

/* The buffer iuser (may be null) should show, loading it when needed; null when there is none
 * or loading failed. lock_r (may be null) receives the lock to hand back; with a non-null
 * *lock_r the pixels are shared with a renderer. Thread-safe. */
ImBuf *QKE_image_acquire_buffer(Image *ima, ImageUser *iuser, void **lock_r);
/* Ends an acquire: hands back the lock it returned (null: nothing). */
void QKE_image_release_buffer(Image *ima, void *lock);
/* QKE_image_acquire_buffer without a lock: a compositor viewer gives only a buffer made before,
 * unlocked. */
ImBuf *QKE_image_get_buffer(Image *ima, ImageUser *iuser);
/* Sets framenr for the scene frame cfra and field fieldnr (0 or 1). */
void QKE_image_user_compute_frame(ImageUser *iuser, int cfra, int fieldnr);
/* RELOAD, FREE, SOURCE_CHANGE, USER_NEW_IMAGE; iuser may be null. Main thread. */
void QKE_image_handle_signal(Image *ima, ImageUser *iuser, int signal);

/* Freeing. Main thread. */

/* Frees every cached buffer, the movie reader, the multilayer result and the GPU textures;
 * ok becomes 1. */
void QKE_image_free_buffers(Image *ima);
/* The type's free: buffers, packed file, icon, preview and the render slots (not the record). */
void QKE_image_free(Image *ima);
/* Frees cached sequence and movie frames other than frame that are not changed. */
void QKE_image_free_anim_buffers(Image *ima, int frame);
/* QKE_image_free_anim_buffers for every SEQUENCE and MOVIE image of the current main database. */
void QKE_image_free_all_anim_buffers(int frame);
/* Frees the buffers of every image that a texture uses. */
void QKE_image_free_texture_buffers(void);
/* The time-out collection of unused buffers and GPU textures, timed by the preferences'
 * textimeout (0 off) and texcollectrate; cheap to call often. */
void QKE_image_free_old(void);
/* Marks ima as used now. */
void QKE_image_tag_time(Image *ima);

/* Statistics and tools. */

/* Bytes held by the cached buffers and their mipmaps; 0 for viewers. */
size_t QKE_image_memory_size(Image *ima);
/* Prints the memory of all images of the current main database. */
void QKE_image_print_memory(void);
/* Separates the fields of the image's buffer; odd selects the field order. */
void QKE_image_de_interlace(Image *ima, int odd);
/* Packs the first buffer as a PNG in memory; a generated image becomes a FILE image. */
void QKE_image_pack_as_png(Image *ima);

/* Render results. */

/* The pass iuser selects across all layers (setting its multi_index), else the first pass of
 * the first layer; null for a null result or one without passes. */
RenderPass *QKE_image_multilayer_pass_of_user(RenderResult *rr, ImageUser *iuser);
/* The result a viewer or multilayer image shows; release with QKE_image_render_result_release. */
RenderResult *QKE_image_render_result_acquire(Scene *scene, Image *ima);
void QKE_image_render_result_release(Scene *scene, Image *ima);
/* Before rendering into a viewer: keeps the previous render in the last slot. */
void QKE_image_backup_render(Scene *scene, Image *ima);
/* Whether a viewer shows the slot its render goes into. The render's threads ask while the
 * interface switches the slot shown, so both go through these. */
bool QKE_image_render_slot_is_live(Image *ima);
void QKE_image_render_slot_show(Image *ima, int slot);

/* Buffer helpers. */

/* A 24-plane buffer of float or byte pixels named "//Untitled", marked changed, filled by
 * gen_type (UV grid, colour grid, else color); null on no memory. */
ImBuf *QKE_image_buffer_generate(int width, int height, int use_float, short gen_type,
                                 const float color[4]);
/* Separate the two fields of a byte picture into its halves and halve the height; nothing for
 * null or an already separated buffer. */
void QKE_image_buffer_deinterlace_even(ImBuf *ibuf);
void QKE_image_buffer_deinterlace_odd(ImBuf *ibuf);
