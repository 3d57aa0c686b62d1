/* The frame pipeline: one whole frame through a script engine, the sequencer or the 3D render
 * with its fields, motion-blur sub-frames and border; then compositing or the full-sample merge,
 * the statistics and the stamp. Runs on the thread driving the render. */

#include "RE_engine.h"
#include "IMB_exr.h"
#include "pixel_filter.h"
#include "halo.h"
#include "RE_hooks.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "RE_view.h"
#include "convert.h"
#include "render_intern.h"
#include "render_pipeline.h"
#include "speed_vectors.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_image.h"
#include "QKE_image_stamp.h"
#include "QKE_main.h"
#include "QKE_object_transform.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "RNA_script_types.h"
#include "QVI_path.h"
#include "QVI_rand.h"
#include "QVI_string.h"
#include "QVI_threads.h"

#include "node_types.h"
#include "object_types.h"
#include "image_types.h"
#include "scene_types.h"
#include "sequence_types.h"
#include "node_type_codes.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>

/* RenderData.mode bits of the pipeline. */
constexpr int R_FIELDSTILL = 0x80;
// Decides what a border render leaves behind: with this bit the small result stays at its own
// size, without it the border is pasted into a full-size frame.
constexpr int R_CROP = 0x800;
constexpr int R_MBLUR = 0x4000;
/* RenderData.bufflag: render over the background image. */
constexpr int R_BUFFLAG_BACKBUF = 0x1;
/* RenderData.stamp: the contents and the draw bit. */
constexpr int R_STAMP_ALL = 0x7bf;
// Not part of R_STAMP_ALL: 0x7bf & 0x40 is 0. The stamp test in render_frame_all_inner therefore
// checks both, some content to write and the wish to draw it.
constexpr int R_STAMP_DRAW = 0x40;
/* Scene tag of the scenes a compositing tree reads. */
constexpr int R_SCENE_TAG = 0x400;

// How many sequencer renders are nested at this moment. A scene strip can lead back into the
// pipeline, and just the outermost level may evaluate the scene and free the strip cache.
static int render_sequencer_depth = 0;

// Calls test_break without a null check, so a session needs that callback before it enters the
// pipeline. render_scene_for_composite copies it over for this reason.
static bool re_break(RenderSession *re)
{
  return re->test_break(re->test_break_handle) != 0;
}

static void re_display_update(RenderSession *re)
{
  if (re->on_display_update) {
    re->on_display_update(re->display_update_handle, re->result, nullptr);
  }
}

static void re_active_layer_shown(RenderSession *re)
{
  if (re->result) {
    re->result->shown_layer = render_active_layer(re, re->result);
  }
}

/* ---- Script engines ---- */

static ListBase re_engine_infos = {nullptr, nullptr};
/* The built-in kinds are static: registering them allocates nothing that must be freed. */
static RenderEngineInfo re_engine_builtin[2] = {
    {nullptr, nullptr, "QUORVIX_RENDER", "Quorvix Render", RE_INTERNAL, 0, nullptr, {}},
    {nullptr, nullptr, "QUORVIX_GAME", "Quorvix Game", RE_INTERNAL | RE_GAME, 0, nullptr, {}},
};

// Compares addresses, not names. The answer decides whether a kind may be handed to
// RNA_render_engine_kind_free, which must not happen to the static records.
static bool re_engine_is_builtin(const RenderEngineInfo *t)
{
  return t == &re_engine_builtin[0] || t == &re_engine_builtin[1];
}

// Fills the list on first use, so go through this function instead of reading re_engine_infos
// directly. A kind pushed onto the empty list by another way would keep the built-in kinds out.
ListBase *RE_engine_infos(void)
{
  if (!re_engine_infos.first) {
    QVI_list_push_back(&re_engine_infos, &re_engine_builtin[0]);
    QVI_list_push_back(&re_engine_infos, &re_engine_builtin[1]);
  }
  return &re_engine_infos;
}

void RE_engine_infos_free(void)
{
  RenderEngineInfo *t = static_cast<RenderEngineInfo *>(re_engine_infos.first);
  while (t) {
    // Read before the free, because t is gone afterwards. The built-in kinds stay linked, so the
    // list is not empty after this and RE_engine_infos does not push the same static records a
    // second time.
    RenderEngineInfo *next = t->next;
    if (!re_engine_is_builtin(t)) {
      QVI_list_unlink(&re_engine_infos, t);
      RNA_render_engine_kind_free(t);
    }
    t = next;
  }
}

// Swaps a result whose pixels were written to file for one held in memory. The order matters:
// outstanding tiles are saved while the handles are open, then the handles are closed, then the
// results are freed and sample 0 is read back.
static void re_result_from_temp_file(RenderSession *re)
{
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  render_result_empty_tiles_save(re);
  for (RenderResult *rr = re->result; rr; rr = rr->next) {
    if (rr->exr_handle) {
      IMB_exr_handle_free(rr->exr_handle);
    }
    // Cleared so that render_result_free below does not meet a handle that is already freed.
    rr->exr_handle = nullptr;
  }
  render_result_free(re->result);
  re->result = nullptr;
  QVI_rw_mutex_unlock(&re->result_lock);
  render_result_read_temp(re, 0);
}

/* Frees first and the results after it; a script may hold wrappers of them, their layers and
 * passes, which are marked first so that a later read raises instead of reading freed memory. */
static void engine_results_free(ListBase *results, RenderResult *first)
{
  for (RenderResult *rr = first; rr; rr = rr->next) {
    for (auto *rl = static_cast<RenderLayer *>(rr->layers.first); rl; rl = rl->next) {
      for (auto *rp = static_cast<RenderPass *>(rl->passes.first); rp; rp = rp->next) {
        QKE_id_data_block_freed(nullptr, rp);
      }
      QKE_id_data_block_freed(nullptr, rl);
    }
    QKE_id_data_block_freed(nullptr, rr);
  }
  render_result_list_free(results, first);
}

// Returns 1 when an engine has taken the frame and 0 when the caller must render it itself. It is
// tried at two points: render_frame_all_inner passes 1 before anything else, render_3d passes 0 in
// place of the built-in render.
int render_engine_run(RenderSession *re, int post_process)
{
  RenderEngineInfo *type = nullptr;
  for (RenderEngineInfo *t = static_cast<RenderEngineInfo *>(RE_engine_infos()->first); t;
       t = t->next) {
    if (std::strncmp(t->qv_idname, re->settings.engine, sizeof(re->settings.engine)) == 0) {
      type = t;
      break;
    }
  }
  // The built-in kinds have no render callback, so they end here and the caller goes on with its
  // own code.
  if (!type || !type->render) {
    return 0;
  }
  if ((re->settings.scemode & R_PREVIEWBUTS) && !(type->flag & RE_DO_PREVIEW)) {
    return 0;
  }
  // An engine answers at just one of the two points. With RE_DO_POSTPROCESS set the right side is
  // 1: it runs from render_frame_all_inner and is passed over in render_3d. Without the flag it is
  // the reverse, and its result can still be composited.
  if (post_process != ((type->flag & RE_DO_POSTPROCESS) ? 1 : 0)) {
    return 0;
  }
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  // A preview keeps the result it already has, so the old picture stays until new tiles are merged
  // over it. Other renders start with a fresh one.
  if (!((re->settings.scemode & R_PREVIEWBUTS) && re->result)) {
    render_result_free(re->result);
    re->result = render_result_new(re, &re->disp_rect, 0, 0);
  }
  QVI_rw_mutex_unlock(&re->result_lock);
  // Still 1: the frame was the engine's, and a missing result does not make the caller fall back
  // to the built-in render.
  if (!re->result) {
    return 1;
  }
  // Lives on the stack for this one render. The script gets its address, so it has to be
  // invalidated before the function returns.
  RenderEngine engine = {};
  engine.type = type;
  engine.session = re;
  type->render(&engine, re->scene);
  // Collects the results the script began but did not end. Their pixels are dropped without being
  // merged.
  engine_results_free(&engine.results, static_cast<RenderResult *>(engine.results.first));
  /* A script that kept the engine past its render (a render it started itself) reads a record
   * gone with this frame otherwise. */
  QKE_id_data_freed(nullptr, &engine, sizeof(engine));
  // An open handle means RE_engine_end_result saved the tiles to file instead of merging them, so
  // the pixels have to be loaded before later steps can use them.
  if (re->result && re->result->exr_handle) {
    re_result_from_temp_file(re);
  }
  return 1;
}

// Hands out a tile for the engine to fill. It stays owned by engine->results until
// RE_engine_end_result, or until render_engine_run cleans up. Returns null when no result could be
// made.
RenderResult *RE_engine_begin_result(RenderEngine *engine, int x, int y, int w, int h)
{
  RenderSession *re = engine->session;
  const int width = re->result ? re->result->resolution_x : re->width;
  const int height = re->result ? re->result->resolution_y : re->height;
  // Position and size are first limited one by one, then the size is cut to what remains. With a
  // width of 640, x = 600 and w = 100 give w = 40.
  x = std::clamp(x, 0, width);
  y = std::clamp(y, 0, height);
  w = std::clamp(w, 0, width);
  h = std::clamp(h, 0, height);
  if (x + w > width) {
    w = width - x;
  }
  if (y + h > height) {
    h = height - y;
  }
  /* Engines count from the result's corner; results are made in image pixels. */
  const int ox = re->disp_rect.xmin, oy = re->disp_rect.ymin;
  // With disp_rect starting at xmin = 100, the tile x = 600, w = 40 covers image columns 700 up to
  // 740.
  const rcti rect = {ox + x, ox + x + w, oy + y, oy + y + h};
  RenderResult *rr = render_result_new(re, &rect, 0, 0);
  if (rr) {
    QVI_list_push_back(&engine->results, rr);
  }
  return rr;
}

// Shows a tile in progress. Nothing is merged or freed here, so the engine can go on writing to
// it.
void RE_engine_update_result(RenderEngine *engine, RenderResult *result)
{
  RenderSession *re = engine->session;
  if (result && render_display_update_enabled(re) && re->on_display_update) {
    result->shown_layer = static_cast<RenderLayer *>(result->layers.first);
    re->on_display_update(re->display_update_handle, result, nullptr);
  }
}

// Takes a finished tile back: its pixels go to the file or into the session's result, it is shown,
// then freed. The engine must not touch result after this call.
void RE_engine_end_result(RenderEngine *engine, RenderResult *result)
{
  RenderSession *re = engine->session;
  if (!result) {
    return;
  }
  if (re->result && re->result->exr_handle) {
    RenderResult *file = re->result;
    // Walks both chains in step, so the nth result of the tile is saved to the nth result of the
    // file.
    for (RenderResult *rr = result; rr && file; rr = rr->next, file = file->next) {
      render_result_tile_save(file, rr);
    }
  }
  else if (re->result && render_display_update_enabled(re) &&
           !(re_break(re) && (re->settings.scemode & R_PREVIEWBUTS))) {
    // Skipped for a cancelled preview, which leaves the previous picture in place instead of
    // mixing in a half-done tile.
    render_result_merge(re->result, result);
  }
  if (!re_break(re) && render_display_update_enabled(re) && re->on_display_update) {
    result->shown_layer = static_cast<RenderLayer *>(result->layers.first);
    re->on_display_update(re->display_update_handle, result, nullptr);
  }
  engine_results_free(&engine->results, result);
}

// An engine record without a session reads as not cancelled.
int RE_engine_test_break(RenderEngine *engine)
{
  RenderSession *re = engine->session;
  return re ? re->test_break(re->test_break_handle) : 0;
}

void RE_engine_update_stats(RenderEngine *engine, const char *stats, const char *info)
{
  RenderSession *re = engine->session;
  re->stats.stats_text = stats;
  re->stats.info_text = info;
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
  // The two texts belong to the caller and are lent for the length of the callback. Cleared here
  // so that a later statistics call does not read strings that may be gone.
  re->stats.stats_text = nullptr;
  re->stats.info_text = nullptr;
}

/* ---- The 3D render and its variants ---- */

void render_3d(RenderSession *re)
{
  // An engine without RE_DO_POSTPROCESS replaces the whole built-in render, database included, so
  // there is nothing to build or free here.
  if (render_engine_run(re, 0)) {
    return;
  }
  if (render_scene_needs_vector(re)) {
    render_db_build_with_vectors(re, re->scene, unsigned(re->lay));
  } else {
    render_db_build_from_scene(re, re->scene, unsigned(re->lay), 1);
  }
  if (!re_break(re)) {
    RE_render_parts(re);
  }
  if ((re->flags & R_HALO) && !re_break(re)) {
    halo_flares_add(re);
  }
  // Reached after a cancel too: the break tests skip the rendering steps, not the cleanup of the
  // database built above.
  render_db_free(re);
}

/* acc = acc (1 - f) + new f per float; a row is copied when f is 1. */
static void blur_mix_floats(float *acc, const float *add, size_t n, float f)
{
  // The first blur sample arrives with f = 1 and simply overwrites the accumulator.
  if (f >= 1.0f) {
    std::memcpy(acc, add, n * sizeof(float));
    return;
  }
  const float mf = 1.0f - f;
  for (size_t i = 0; i < n; i++) {
    acc[i] = acc[i] * mf + add[i] * f;
  }
}

// Mix for colours not multiplied by their alpha. The colour of an almost transparent pixel means
// little, so it must not be averaged into a visible one; below an alpha of 0.01 just the alpha
// takes part.
static void blur_mix_straight(float *acc, const float *add, size_t pixels, float f)
{
  for (size_t i = 0; i < pixels; i++, acc += 4, add += 4) {
    if (add[3] < 0.01f) {
      // The new sample is empty here: the colour stays and the alpha fades. An alpha of 1 at f =
      // 0.5 becomes 0.5.
      acc[3] *= 1.0f - f;
    }
    else if (acc[3] < 0.01f) {
      // The accumulator is empty here, so the colour is taken whole and the alpha is weighted: an
      // opaque sample at f = 0.5 gives alpha 0.5 with its colour undimmed.
      std::memcpy(acc, add, 3 * sizeof(float));
      acc[3] = add[3] * f;
    }
    else {
      for (int c = 0; c < 4; c++) {
        acc[c] = acc[c] * (1.0f - f) + add[c] * f;
      }
    }
  }
}

// Pairs layers and passes by position, not by name, so both results must come from the same layer
// settings. The straight-alpha mix is for the layer's main rect; passes are mixed float by float.
static void blur_merge(RenderSession *re, RenderResult *acc, RenderResult *add, float f)
{
  RenderLayer *la = static_cast<RenderLayer *>(acc->layers.first);
  RenderLayer *lb = static_cast<RenderLayer *>(add->layers.first);
  for (; la && lb; la = la->next, lb = lb->next) {
    const size_t pixels = size_t(la->width) * size_t(la->height);
    if (la->rect && lb->rect && la->width == lb->width && la->height == lb->height) {
      if (re->settings.alphamode == 2) {
        blur_mix_straight(la->rect, lb->rect, pixels, f);
      }
      else {
        blur_mix_floats(la->rect, lb->rect, pixels * 4, f);
      }
    }
    RenderPass *pa = static_cast<RenderPass *>(la->passes.first);
    RenderPass *pb = static_cast<RenderPass *>(lb->passes.first);
    for (; pa && pb; pa = pa->next, pb = pb->next) {
      if (pa->rect && pb->rect && pa->channels == pb->channels) {
        blur_mix_floats(pa->rect, pb->rect, pixels * size_t(pa->channels), f);
      }
    }
  }
}

// Renders the frame at several times within the shutter and keeps a running mean. Weighting sample
// k by 1/k makes the shares equal: a, then a/2 + b/2, then (a/2 + b/2) * 2/3 + c/3, which is a
// third of each. Leaving the loop early therefore still gives an even mean of the samples merged
// so far.
static void render_blur_3d(RenderSession *re)
{
  RenderResult *acc = render_result_new(re, &re->disp_rect, 0, 0);
  // At least one sample, which also keeps the division by n below valid.
  const int n = std::max(int(re->settings.mblur_samples), 1);
  for (int k = 1; k <= n; k++) {
    // With blurfac 0.5 and 4 samples the offsets are 0.125, 0.25, 0.375 and 0.5 frames.
    QKE_time_set_blur_offset(re->settings.blurfac * float(k) / float(n));
    re->stats.current_blur = short(k);
    render_3d(re);
    if (acc && re->result) {
      blur_merge(re, acc, re->result, 1.0f / float(k));
    }
    if (re_break(re)) {
      break;
    }
  }
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  if (acc) {
    // The result held here is the last single sample. If the accumulator could not be made, that
    // sample stays as the picture.
    render_result_free(re->result);
    re->result = acc;
  }
  QVI_rw_mutex_unlock(&re->result_lock);
  // The offset is global time state. Left set, it would shift whatever is evaluated next.
  QKE_time_set_blur_offset(0.0f);
  re->stats.current_blur = 0;
  re_active_layer_shown(re);
  re_display_update(re);
}

// Output row y is taken from row y / 2 of one field. With odd false, rows 0 to 3 are first 0,
// second 0, first 1, second 1; with odd true they are second 0, first 0, second 1, first 1.
static void fields_interleave_rows(float *dst, const float *first, const float *second,
                                   int channels, int width, int height, bool odd)
{
  const size_t row = size_t(channels) * size_t(width);
  const float *even_src = odd ? second : first;
  const float *odd_src = odd ? first : second;
  for (int y = 0; y < height; y++) {
    const float *src = (y & 1) ? odd_src : even_src;
    std::memcpy(dst + size_t(y) * row, src + size_t(y / 2) * row, row * sizeof(float));
  }
}

static void fields_merge(RenderResult *whole, RenderResult *f1, RenderResult *f2, bool odd)
{
  RenderLayer *l = static_cast<RenderLayer *>(whole->layers.first);
  RenderLayer *l1 = static_cast<RenderLayer *>(f1->layers.first);
  RenderLayer *l2 = static_cast<RenderLayer *>(f2->layers.first);
  for (; l && l1 && l2; l = l->next, l1 = l1->next, l2 = l2->next) {
    // Limits the rows to what both fields can supply. Fields of 50 and 49 rows fill at most 98
    // rows, which keeps the copy from reading past the shorter one.
    const int rows = std::min(l->height, 2 * std::min(l1->height, l2->height));
    if (l->rect && l1->rect && l2->rect) {
      fields_interleave_rows(l->rect, l1->rect, l2->rect, 4, l->width, rows, odd);
    }
    RenderPass *p = static_cast<RenderPass *>(l->passes.first);
    RenderPass *p1 = static_cast<RenderPass *>(l1->passes.first);
    RenderPass *p2 = static_cast<RenderPass *>(l2->passes.first);
    for (; p && p1 && p2; p = p->next, p1 = p1->next, p2 = p2->next) {
      if (p->rect && p1->rect && p2->rect) {
        fields_interleave_rows(p->rect, p1->rect, p2->rect, p->channels, l->width, rows, odd);
      }
    }
  }
}

// Renders two half-height frames and weaves them into one. Heights and the vertical display limits
// are halved for both renders and restored before the whole result is made, since that result
// takes its size from disp_rect.
static void render_fields_3d(RenderSession *re)
{
  Object *camera = re->scene->camera;
  re->win_height /= 2;
  re->height /= 2;
  re->disp_rect.ymin /= 2;
  re->disp_rect.ymax /= 2;
  re->stats.current_field = 1;
  RE_camera_set(re, camera);

  const bool blur = (re->settings.mode & R_MBLUR) != 0;
  // Motion blur runs inside a field, so with both modes on each field is the mean of its own
  // samples.
  blur ? render_blur_3d(re) : render_3d(re);
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  RenderResult *first = re->result;
  // Detached from the session, because the second render would otherwise free or replace the first
  // field's pixels.
  re->result = nullptr;
  QVI_rw_mutex_unlock(&re->result_lock);

  RenderResult *second = nullptr;
  if (!re_break(re)) {
    re->flags |= R_SEC_FIELD;
    re->stats.current_field = 2;
    // Normally the second field is half a frame later. With R_FIELDSTILL both fields show the same
    // moment, so there is no combing on moving objects.
    if (!(re->settings.mode & R_FIELDSTILL)) {
      QKE_time_set_field_offset(0.5f);
    }
    RE_camera_set(re, camera);
    blur ? render_blur_3d(re) : render_3d(re);
    re->flags &= ~R_SEC_FIELD;
    QKE_time_set_field_offset(0.0f);
    second = re->result;
  }

  re->win_height *= 2;
  re->height *= 2;
  re->disp_rect.ymin *= 2;
  re->disp_rect.ymax *= 2;
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  re->result = render_result_new(re, &re->disp_rect, 0, 0);
  // After a cancel between the fields second is null, and the new frame stays as it was allocated.
  if (re->result && first && second) {
    fields_merge(re->result, first, second, (re->settings.mode & R_ODDFIELD) != 0);
  }
  render_result_free(first);
  render_result_free(second);
  re->stats.current_field = 0;
  re_active_layer_shown(re);
  QVI_rw_mutex_unlock(&re->result_lock);
  re_display_update(re);
}

/* The settings' background image for this frame as backbuf_image (only with the sky alpha
 * mode), de-interlaced for fields. */
static void render_background_image_load(RenderSession *re)
{
  if (re->settings.alphamode != 0) {
    return;
  }
  char name[QVI_PATH_MAX];
  QVI_str_copy_bounded(name, re->settings.backbuf, sizeof(name));
  // Relative paths are resolved against the name of the session's main, then the frame number goes
  // in, so an image sequence can serve as background.
  QVI_path_make_absolute(name, re->main ? re->main->name : nullptr);
  QVI_path_frame_number_insert(name, re->settings.cfra, 0);
  if (Image *old = re->backbuf_image) {
    old->id.us--;
    // This session's use of the previous image ends here, and the reload signal is sent once no
    // user is left.
    if (old->id.us < 1) {
      QKE_image_handle_signal(old, nullptr, QKE_IMAGE_SIGNAL_RELOAD);
    }
  }
  re->backbuf_image = QKE_image_load_or_reuse(name);
  ImBuf *ibuf = re->backbuf_image ? QKE_image_get_buffer(re->backbuf_image, nullptr) : nullptr;
  if (!ibuf) {
    // A missing background is reported and nothing more; the render continues.
    std::fprintf(stderr, "Error: No backbuf %s\n", name);
  }
  else if (re->settings.mode & R_FIELDS) {
    QKE_image_de_interlace(re->backbuf_image, (re->settings.mode & R_ODDFIELD) ? 1 : 0);
  }
}

// Picks the variant of the 3D render and then deals with the border. On return the session's
// result is the finished 3D picture, ready for compositing.
static void render_fields_blur_3d(RenderSession *re)
{
  Object *camera = re->scene ? re->scene->camera : nullptr;
  if (!camera) {
    std::fprintf(stderr, "ERROR: Cannot render, no camera\n");
    // The global break flag tells the code around this render to stop, as the function itself has
    // no return value.
    QKE_globals_break_flag_set(1);
    return;
  }
  if (re->settings.bufflag & R_BUFFLAG_BACKBUF) {
    render_background_image_load(re);
  }
  RE_camera_set(re, camera);
  // Fields are tested first because render_fields_3d handles motion blur itself. The other order
  // would lose the fields when both modes are on.
  if (re->settings.mode & R_FIELDS) {
    render_fields_3d(re);
  }
  else if (re->settings.mode & R_MBLUR) {
    render_blur_3d(re);
  }
  else {
    render_3d(re);
  }

  if (re->result && (re->settings.mode & R_BORDER)) {
    if (re->settings.mode & R_CROP) {
      re->result->offset_x = 0;
      re->result->offset_y = 0;
    }
    else {
      QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
      RenderResult *border = re->result;
      // Records where the border sits in the full image, so the merge below can place it. It must
      // be set before disp_rect is widened to the whole window on the next line.
      border->tile_rect = re->disp_rect;
      re->disp_rect = rcti{0, re->win_width, 0, re->win_height};
      re->width = re->win_width;
      re->height = re->win_height;
      re->result = render_result_new(re, &re->disp_rect, 0, 0);
      if (re->result) {
        render_result_merge(re->result, border);
      }
      render_result_free(border);
      re_active_layer_shown(re);
      QVI_rw_mutex_unlock(&re->result_lock);
      // The result now has the size of the full frame, so the display is set up again before it is
      // updated. A 400 x 300 border in a 1920 x 1080 window has just grown to 1920 x 1080.
      if (re->on_display_init) {
        re->on_display_init(re->display_init_handle, re->result);
      }
      re_display_update(re);
    }
  }
}

/* ---- Compositing ---- */

int composite_needs_render(Scene *scene)
{
  bNodeTree *tree = scene->nodetree;
  if (!tree || !scene->use_nodes || !(scene->r.scemode & R_DOCOMP)) {
    return 1;
  }
  for (bNode *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    // A node without a scene stands for the scene being rendered. A tree that reads just other
    // scenes, or images, gives 0, and the scene's own 3D render is skipped.
    if (node->type == CMP_NODE_R_LAYERS && (!node->id || node->id == &scene->id)) {
      return 1;
    }
  }
  return 0;
}

// Marks the scenes the tree reads. composite_scenes_render renders those still tagged, so old tags
// are cleared from the whole main first; a leftover one would cost an extra render.
void render_scenes_tag(RenderSession *re)
{
  if (re->main) {
    for (Scene *sce = static_cast<Scene *>(re->main->scenes.first); sce;
         sce = static_cast<Scene *>(sce->id.next)) {
      sce->id.flag &= ~R_SCENE_TAG;
    }
  }
  if (!re->scene) {
    return;
  }
  re->scene->id.flag |= R_SCENE_TAG;
  if (bNodeTree *tree = re->scene->nodetree) {
    for (bNode *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
      if (node->type == CMP_NODE_R_LAYERS && node->id && node->id != &re->scene->id) {
        node->id->flag |= R_SCENE_TAG;
      }
    }
  }
}

/* The sessions whose frame this thread is rendering, innermost last: a render nested inside
 * (a scene strip's, a composited scene's) must not start over in one of them, which would free
 * the result the outer frame is filling. Scene strips nest only as deep as there are scenes. */
static thread_local RenderSession *frames_rendering[64];
// Entries below this count are live. Like the array it is per thread, so frames rendered on
// another thread are not seen.
static thread_local int frames_rendering_count = 0;

static bool frame_is_rendering(const RenderSession *re)
{
  for (int i = 0; i < frames_rendering_count; i++) {
    if (frames_rendering[i] == re) {
      return true;
    }
  }
  return false;
}

// Renders another scene into a session of its own, found by the scene's name. It goes straight to
// render_fields_blur_3d, so that scene's own compositing tree and sequencer do not run.
void render_scene_for_composite(Scene *scene, RenderSession *re, int frame)
{
  // Looked up without creating it, and before the acquire and init below, which would disturb a
  // frame still being filled.
  RenderSession *busy = RE_render_by_name(scene->id.name + 2);
  if (busy && frame_is_rendering(busy)) {
    std::fprintf(stderr,
                 "%s: its frame is rendering around this one; its render layers stay empty\n",
                 scene->id.name + 2);
    return;
  }
  RenderSession *resc = RE_render_acquire_named(scene->id.name + 2);
  scene->r.cfra = frame;
  // The settings are the other scene's, but the size and display rectangle are the outer
  // session's, so the layers of both line up in the tree.
  RE_render_init_state(resc, re, &scene->r, nullptr, re->win_width, re->win_height,
                       &re->disp_rect);
  resc->scene = scene;
  resc->lay = scene->lay;
  QKE_scene_prepare_as_current(scene);
  resc->on_display_update = re->on_display_update;
  resc->display_update_handle = re->display_update_handle;
  // Needed before rendering starts, since re_break calls it unchecked. Sharing it also lets one
  // cancel stop the nested render.
  resc->test_break = re->test_break;
  resc->test_break_handle = re->test_break_handle;
  resc->on_stats = re->on_stats;
  resc->stats_handle = re->stats_handle;
  render_fields_blur_3d(resc);
}

void composite_scenes_render(RenderSession *re)
{
  bNodeTree *tree = re->scene ? re->scene->nodetree : nullptr;
  if (!tree) {
    return;
  }
  for (bNode *node = static_cast<bNode *>(tree->nodes.first); node; node = node->next) {
    if (node->type != CMP_NODE_R_LAYERS || !node->id || node->id == &re->scene->id) {
      continue;
    }
    Scene *scene = reinterpret_cast<Scene *>(node->id);
    if (scene->id.flag & R_SCENE_TAG) {
      render_scene_for_composite(scene, re, re->settings.cfra);
      // Two nodes can read the same scene. Clearing the tag makes the second one use the layers
      // just rendered.
      scene->id.flag &= ~R_SCENE_TAG;
    }
  }
}

static void full_sample_merge(RenderSession *re, bNodeTree *tree);

// Loads the stored sample 0 of one scene into its session. The size comes from scene and the other
// settings from scene_of_session, so scenes read for one tree share the tree's size.
void RE_result_read_back(Scene *scene, Scene *scene_of_session)
{
  int winx, winy;
  rcti disprect;
  render_scene_size(&scene->r, &winx, &winy, &disprect);
  Scene *own = scene_of_session ? scene_of_session : scene;
  RenderSession *re = RE_render_acquire_named(own->id.name + 2);
  RE_render_init_state(re, nullptr, &own->r, nullptr, winx, winy, &disprect);
  re->scene = own;
  render_result_read_temp(re, 0);
}

void RE_full_sample_merge(RenderSession *re, Scene *scene, bNodeTree *tree)
{
  if (re->main) {
    for (Scene *sc = static_cast<Scene *>(re->main->scenes.first); sc;
         sc = static_cast<Scene *>(sc->id.next)) {
      // Here the tag means not read yet. It starts on every scene of the main and is removed as a
      // scene is read, so a scene used by several nodes is loaded once.
      sc->id.flag |= R_SCENE_TAG;
    }
  }
  for (bNode *node = tree ? static_cast<bNode *>(tree->nodes.first) : nullptr; node;
       node = node->next) {
    if (node->type != CMP_NODE_R_LAYERS) {
      continue;
    }
    Scene *node_scene = node->id ? reinterpret_cast<Scene *>(node->id) : scene;
    if (node_scene->id.flag & R_SCENE_TAG) {
      /* Its session then builds sample tables. */
      node_scene->r.mode |= R_OSA;
      RE_result_read_back(scene, node_scene);
      node_scene->id.flag &= ~R_SCENE_TAG;
    }
  }
  // Covers the session's own scene when no node of the tree read it.
  if (re->scene && (re->scene->id.flag & R_SCENE_TAG)) {
    RE_result_read_back(scene, re->scene);
  }
  re->on_display_init(re->display_init_handle, re->result);
  re->on_display_clear(re->display_clear_handle, re->result);
  full_sample_merge(re, tree);
}

// Composites the samples one at a time and averages afterwards, so the tree works on unfiltered
// pixels and edges come out antialiased after effects that do not survive averaging.
static void full_sample_merge(RenderSession *re, bNodeTree *tree)
{
  render_session_activate(re);
  const size_t n = size_t(re->width) * size_t(re->height) * 4;
  // Zeroed because the samples are added up in it.
  float *acc = MEM_calloc_array<float>(n, "fullsample rgba");
  const int count = re->settings.osa;
  for (int s = 0; s < count; s++) {
    // Sample 0 is already in the sessions; the later ones are loaded from the temporary files.
    if (s > 0) {
      render_scenes_tag(re);
      render_result_read_temp(re, s);
    }
    if (tree && RE_node_hooks.composite_execute) {
      if (RE_node_hooks.tag_render_layers) {
        RE_node_hooks.tag_render_layers(re->scene);
      }
      RE_node_hooks.composite_execute(tree, &re->settings, QKE_globals.background ? 0 : 1);
    }
    RenderResult view;
    RE_result_image_acquire(re, &view);
    if (view.float_rgba) {
      // The sample is passed as a one-bit mask: s = 3 gives 8.
      full_sample_splat(re, acc, view.float_rgba, view.resolution_x,
                                  view.resolution_y, 1 << s);
    }
    RE_result_release(re);
    // The last sample is not shown by itself, as the merged picture takes its place straight after
    // the loop.
    if (s != re->sample_count - 1) {
      re_display_update(re);
    }
    if (re_break(re)) {
      break;
    }
  }
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  if (re->result) {
    if (re->result->float_rgba) {
      MEM_free_block(re->result->float_rgba);
    }
    // Ownership of the buffer moves to the result. acc is nulled so that the free below applies
    // just when there was no result to take it.
    re->result->float_rgba = acc;
    acc = nullptr;
  }
  QVI_rw_mutex_unlock(&re->result_lock);
  if (acc) {
    MEM_free_block(acc);
  }
}

/* The compositor's statistics text, shown through the rendering session's statistics. */
static void composite_stats_forward(void * /*handle*/, char *text)
{
  // Reads the session from render_active, not from the handle, so composite_callbacks_set must
  // have run first.
  RenderSession &ra = *render_active;
  if (!ra.on_stats) {
    return;
  }
  ra.stats.info_text = text;
  ra.on_stats(ra.stats_handle, &ra.stats);
  ra.stats.info_text = nullptr;
}

static void composite_callbacks_set(bNodeTree *tree, RenderSession *re)
{
  tree->stats_draw = composite_stats_forward;
  tree->sdh = re;
  tree->test_break = re->test_break;
  tree->tbh = re->test_break_handle;
  render_active = re;
}

// The tree belongs to the scene and outlives the render, so it must not keep pointers to the
// session and its callbacks.
static void composite_callbacks_clear(bNodeTree *tree)
{
  tree->stats_draw = nullptr;
  tree->sdh = nullptr;
  tree->test_break = nullptr;
  tree->tbh = nullptr;
}

static void render_composite_fields_blur_3d(RenderSession *re)
{
  Scene *scene = re->scene;
  bNodeTree *tree = scene->nodetree;
  bool rendered = false;
  // Seeding from the frame number gives a frame the same random sequence whether it is rendered
  // alone or within an animation.
  QVI_rand_global_seed(unsigned(re->settings.cfra));
  if (composite_needs_render(scene)) {
    render_fields_blur_3d(re);
    rendered = true;
  }
  if (re->settings.scemode & R_SINGLE_LAYER) {
    render_result_pop(re);
  }
  if (!re_break(re)) {
    if (tree && RE_node_hooks.tag_render_layers) {
      RE_node_hooks.tag_render_layers(scene);
    }
    if ((re->settings.scemode & R_DOCOMP) && tree) {
      if (!(re->settings.scemode & R_SINGLE_LAYER)) {
        composite_scenes_render(re);
      }
      if (!re_break(re)) {
        composite_callbacks_set(tree, re);
        // Without a 3D render of this scene, it is evaluated here so that the tree runs with the
        // values of the current frame.
        if (!rendered) {
          QKE_scene_evaluate_frame(scene, re->lay);
        }
        if (re->settings.scemode & R_FULL_SAMPLE) {
          full_sample_merge(re, tree);
        }
        else if (RE_node_hooks.composite_execute) {
          RE_node_hooks.composite_execute(tree, &re->settings, QKE_globals.background ? 0 : 1);
        }
        composite_callbacks_clear(tree);
      }
    }
    else if (re->settings.scemode & R_FULL_SAMPLE) {
      // Full-sample renders need the merge even without compositing, as the samples are still
      // separate. With a null tree they are just filtered together.
      full_sample_merge(re, nullptr);
    }
  }
  re_active_layer_shown(re);
  re_display_update(re);
}

/* ---- The sequencer ---- */

static bool sequencer_active(const RenderSession *re)
{
  // Needs the setting and at least one strip that is not sound. An edit with sound strips alone
  // still gets the normal 3D render.
  if (!(re->settings.scemode & R_DOSEQ) || !re->scene || !re->scene->ed) {
    return false;
  }
  for (Sequence *seq = static_cast<Sequence *>(re->scene->ed->seqbase.first); seq;
       seq = seq->next) {
    if (seq->type != SEQ_TYPE_SOUND) {
      return true;
    }
  }
  return false;
}

static void render_sequencer_output(RenderSession *re)
{
  if (render_sequencer_depth == 0) {
    QKE_scene_evaluate_frame(re->scene, re->lay);
  }
  render_sequencer_depth++;
  RenderResult *rr = re->result;
  ImBuf *ibuf = nullptr;
  // The strips are rendered without holding the result lock, since a scene strip can start a whole
  // render of its own; the lock is taken afterwards for the copy.
  if (rr && RE_sequencer_hooks.render_image) {
    ibuf = RE_sequencer_hooks.render_image(re->scene, rr->resolution_x, rr->resolution_y,
                                           re->settings.cfra, 0, 100);
  }
  render_sequencer_depth--;
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  if (rr) {
    const size_t pixels = size_t(rr->resolution_x) * size_t(rr->resolution_y);
    // An image of another size would be read or written out of bounds by the copies below, so it
    // is treated like no image and the frame goes blank.
    if (ibuf && ibuf->width == rr->resolution_x && ibuf->height == rr->resolution_y &&
        (ibuf->float_pixels || ibuf->byte_pixels)) {
      if (ibuf->float_pixels) {
        if (!rr->float_rgba) {
          rr->float_rgba = MEM_calloc_array<float>(pixels * 4, "render_seq rectf");
        }
        std::memcpy(rr->float_rgba, ibuf->float_pixels, pixels * 4 * sizeof(float));
        // The byte picture belongs to an earlier frame and would disagree with the new floats.
        if (rr->bytes_rgba) {
          MEM_free_block(rr->bytes_rgba);
          rr->bytes_rgba = nullptr;
        }
      }
      else {
        if (!rr->bytes_rgba) {
          rr->bytes_rgba = MEM_calloc_array<unsigned int>(pixels, "render_seq rect");
        }
        std::memcpy(rr->bytes_rgba, ibuf->byte_pixels, pixels * sizeof(unsigned int));
      }
      // Left alone in nested renders, where the outer one may still be using cached strip images.
      if (render_sequencer_depth == 0 && RE_sequencer_hooks.cache_free) {
        RE_sequencer_hooks.cache_free(re->scene, 1);
      }
    }
    else if (rr->float_rgba) {
      // Blanks the buffer so that the previous frame's picture does not pass for this one.
      std::memset(rr->float_rgba, 0, pixels * 4 * sizeof(float));
    }
    else if (rr->bytes_rgba) {
      std::memset(rr->bytes_rgba, 0, pixels * sizeof(unsigned int));
    }
    else {
      rr->bytes_rgba = MEM_calloc_array<unsigned int>(pixels, "render_seq rect");
    }
  }
  QVI_rw_mutex_unlock(&re->result_lock);
  if (ibuf) {
    IMB_imbuf_release(ibuf);
  }
}

/* ---- One frame ---- */

static void render_frame_all_inner(RenderSession *re);

void render_frame_all(RenderSession *re)
{
  // Beyond 64 nested frames a session is rendered without being recorded. The flag is kept so that
  // the pop below matches the push.
  const bool tracked = frames_rendering_count < int(std::size(frames_rendering));
  if (tracked) {
    frames_rendering[frames_rendering_count++] = re;
  }
  render_frame_all_inner(re);
  if (tracked) {
    frames_rendering_count--;
  }
}

static void render_frame_all_inner(RenderSession *re)
{
  if (re->scene) {
    // Comes first because the steps below read scene->camera, which a marker may change at this
    // frame.
    QKE_scene_switch_camera_by_markers(re->scene);
  }
  re->stats.start_time = QVI_time_now_seconds();
  QKE_image_free_all_anim_buffers(re->settings.cfra);

  // First match wins: a post-process engine, then the sequencer, then 3D with compositing.
  if (render_engine_run(re, 1)) {
    /* The engine took the whole frame. */
  }
  else if (sequencer_active(re)) {
    if (!re_break(re)) {
      render_sequencer_output(re);
    }
    if (re->on_stats) {
      re->on_stats(re->stats_handle, &re->stats);
    }
    re_display_update(re);
  }
  else {
    render_composite_fields_blur_3d(re);
  }

  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  if (re->result) {
    render_result_pass_names_set(re->result);
  }
  QVI_rw_mutex_unlock(&re->result_lock);

  // Taken before the stamp is drawn, so the stamp's own time is not counted.
  re->stats.last_frame_time = QVI_time_now_seconds() - re->stats.start_time;
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }

  if ((re->settings.stamp & R_STAMP_ALL) && (re->settings.stamp & R_STAMP_DRAW) && re->result) {
    RenderResult view;
    RE_result_image_acquire(re, &view);
    if (view.bytes_rgba || view.float_rgba) {
      QKE_stamp_draw_into_buffer(re->scene, reinterpret_cast<unsigned char *>(view.bytes_rgba),
                                 view.float_rgba, view.resolution_x, view.resolution_y, 4);
    }
    // Pairs with the acquire above and runs even when there were no pixels to stamp.
    RE_result_release(re);
    re_display_update(re);
  }
}

// Renders the plain 3D picture: no fields, blur, border, compositing, sequencer or stamp, whatever
// the scene's settings ask for.
void RE_render_3d_only(RenderSession *re, Main *main, Scene *scene)
{
  re->main = main;
  int winx, winy;
  rcti disprect;
  render_scene_size(&scene->r, &winx, &winy, &disprect);
  // Replaces the rectangle computed above by the full frame, so a border set in the scene has no
  // effect.
  disprect = rcti{0, winx, 0, winy};
  RE_render_init_state(re, nullptr, &scene->r, nullptr, winx, winy, &disprect);
  // Stops before the session's scene and layers are changed when the settings could not be used.
  if (!re->init_ok) {
    return;
  }
  re->scene = scene;
  re->lay = scene->lay;
  if (scene->camera) {
    RE_camera_set(re, scene->camera);
  }
  render_3d(re);
}
