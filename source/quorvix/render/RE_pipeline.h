/* Making, merging and freeing render results (the records are in QKE_render_result.h, shared
 * with the layers below the renderer), pass names and the pipeline's entries.
 *
 * The records are shared by every stage of the renderer; results are freed by
 * render_result_free (tags as below). */
#pragma once

#include "QKE_render_result.h"
#include "RE_render_types.h"

#include "listbase_types.h"
#include "rect_types.h"

struct Group;
struct Material;
struct RenderData;
struct ReportList;
struct Main;
struct Scene;
struct SceneRenderLayer;

/* A result for rect of the session's image with the given crop; null for an empty rectangle.
 * With save_buffers the layers get channels of a temporary file handle instead of buffers. */
RenderResult *render_result_new(RenderSession *re, const rcti *rect, int crop, int save_buffers);
/* Frees a result with every layer and pass; null is allowed. */
void render_result_free(RenderResult *rr);
/* Frees rr and every result after it, unlinking each from lb when lb is given and not empty. */
void render_result_list_free(ListBase *lb, RenderResult *rr);

/* The channel name of a pass kind ("Depth.Z"); index -1 the base name, an index beyond the
 * named channels the last one, "Unknown" for a kind not in the table. Static text. */
const char *render_pass_channel_name(int channel, int passtype);
/* The pass bit whose base name equals name exactly; 0 for any other. */
int render_pass_type_from_name(const char *name);
/* The channel count of a pass kind (0 for unknown). */
int render_pass_channel_count(int passtype);

/* The buffer of the first pass of type, or null. */
float *RE_layer_pass_rect(RenderLayer *rl, int passtype);
/* The layer named name (compared over 32 bytes); null for none or a null result. */
RenderLayer *RE_result_layer_by_name(RenderResult *rr, const char *name);

/* Copies a part result into the whole (layers and passes paired by position); the crop border
 * is left out. */
void render_result_merge(RenderResult *whole, const RenderResult *part);

/* Writes every pass's base name by its type. */
void render_result_pass_names_set(RenderResult *rr);
/* Brings back the layers of the pushed result around the current single layer. */
void render_result_pop(RenderSession *re);
/* 1 when an enabled render layer of the session's settings asks for the vector pass. */
int render_scene_needs_vector(const RenderSession *re);

/* Temporary files of save-buffers and full-sample renders, in a private folder of the user
 * inside the temporary folder. The name of sample's file into out; 0 (reported) when the
 * document name is longer than 79 characters, the folder cannot be made private or out is too
 * short. */
int render_result_temp_name(const RenderSession *re, char *out, int out_size, int sample,
                            ReportList *reports);
/* Creates rr's temporary file (its sample's name) and opens its handle for tiles of the
 * session's part size; 0 with a message when it cannot, or while the OpenEXR handles are not
 * built. */
int render_result_exr_file_begin(RenderSession *re, RenderResult *rr);
void render_result_tile_save(RenderResult *whole, RenderResult *part);
void render_result_empty_tiles_save(RenderSession *re);
void render_result_read_temp(RenderSession *re, int sample);
int render_result_read_file(const char *path, RenderResult *rr);

/* Multilayer files: writing returns 1 on success; reading makes a new result, null when the
 * handle has no layers. Both report when the OpenEXR handles are not built. */
int RE_result_write_multilayer(RenderResult *rr, const char *path, int compression,
                               ReportList *reports);
RenderResult *RE_result_from_multilayer(void *exr_handle, int width, int height);

/* Load an image file into an existing layer, or a temporary-format file into a result; errors
 * go to reports. */
void RE_result_rect_from_file(RenderLayer *rl, ReportList *reports, const char *path);
void RE_result_read_exr_layers(RenderResult *rr, ReportList *reports, const char *path);

/* The image size of the settings and the rectangle rendered: the border when it is on, else
 * the whole image. */
void render_scene_size(const RenderData *r, int *winx, int *winy, rcti *disprect);

/* ---- Sessions ----
 * Sessions are used from the main thread, except where a line says otherwise. */

/* The session whose name equals name over 32 bytes, or null. */
RenderSession *RE_render_by_name(const char *name);
/* The session of that name, made when missing; either way with every callback reset to its
 * default (console printers in background mode). Never null. */
RenderSession *RE_render_acquire_named(const char *name);
/* Frees a session with its database, tables and results; null is allowed. */
void RE_render_free(RenderSession *re);
/* Frees every session (at program exit). */
void RE_render_free_all(void);

/* Replace one callback and the handle passed back to it. */
void RE_display_update_callback_set(RenderSession *re, void *handle, RE_UpdateCallback f);
void RE_stats_callback_set(RenderSession *re, void *handle, RE_StatsCallback f);
void RE_test_break_callback_set(RenderSession *re, void *handle, RE_TestBreakCallback f);
void RE_error_callback_set(RenderSession *re, void *handle, RE_ErrorCallback f);

RenderStatsInfo *RE_render_stats_get(RenderSession *re);

/* The current result with the result lock held for reading or writing (null for a null
 * session, then without locking); every acquire is ended by exactly one RE_result_release. Any
 * thread. */
RenderResult *RE_result_acquire_read(RenderSession *re);
RenderResult *RE_result_acquire_write(RenderSession *re);
void RE_result_release(RenderSession *re);
/* Exchanges the current result with *rr, without locking. */
void RE_result_swap(RenderSession *re, RenderResult **rr);
/* Fills out (a view sharing the buffers: the result's own or the active layer's combined and
 * depth) and leaves the read lock held until RE_result_release. */
void RE_result_image_acquire(RenderSession *re, RenderResult *out);
/* The result as 8-bit RGBA into rect (resolution_x x resolution_y words); black without
 * buffers. Takes and releases the read lock. */
void RE_result_get_rgba32(RenderSession *re, unsigned int *rect);

/* Prepares the session for a frame of winx x winy pixels (disprect, or the whole image when
 * null). source is the session whose sub-sample count a full-sample render shares, or null.
 * init_ok tells whether it may render. */
void RE_render_init_state(RenderSession *re, RenderSession *source, RenderData *rd,
                          SceneRenderLayer *srl, int winx, int winy, const rcti *disprect);

/* Render threads from the command line: 0 the processor count, 1..64, else a message and no
 * change. */
void RE_threads_option_set(int threads);

/* The part loop: renders the session's parts in threads into a new result. Also used by the
 * environment-map renders and the scattering gathering pass, which prepare the session first. */
void RE_render_parts(RenderSession *re);

/* One still frame of scene (not saved); main is the database scene belongs to, the one the
 * session renders from then on. */
void RE_render_frame(RenderSession *re, Main *main, Scene *scene, SceneRenderLayer *srl,
                     unsigned int lay, int frame);
/* Renders and saves frames sfra..efra by tfra (image files, multilayer files or movie frames;
 * the frame server asks for its frames itself). Errors go to reports; a break, a refused start
 * or a failed save ends the loop. */
void RE_render_animation(RenderSession *re, Main *main, Scene *scene, unsigned int lay, int sfra,
                         int efra, int tfra, ReportList *reports);
/* Fills the renderer's own slots (scene tagging, projections, texture preparation, vertex
 * displacement). Call once at start-up. */
void RE_pipeline_install(void);

/* Fills the kernel's render hooks so that images show results. Call once at start-up. */
void RE_image_hooks_install(void);
