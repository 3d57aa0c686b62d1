/* Render sessions: the registry of named sessions, their callbacks and result lock, the
 * initialisation for one frame with the checks that may refuse a render, the thread count, the
 * console statistics line and the display-side access to the result. */

#include "RE_pipeline.h"

#include "RE_database.h"
#include "RE_hooks.h"
#include "RE_render_types.h"
#include "render_intern.h"
#include "parallel_ranges.h"
#include "render_parts.h"
#include "render_pipeline.h"
#include "zbuf_bins.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_image_format.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_color.h"
#include "QVI_string.h"
#include "node_types.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include <unistd.h>

// Keeps the named sessions in one list and prepares a session for a frame. RE_render_acquire_named
// finds or creates one and resets its callbacks, the setters then replace them, and
// render_init_from_scene computes the size, copies the settings, builds the sample tables and
// result, and checks whether the render may start. Refusals go through the session's error
// callback and come back as 0. The display side reads the result between an acquire and
// RE_result_release, which pair up on the session's result lock.
ListBase render_sessions = {nullptr, nullptr};
// Stands in as the active session while no real one is. It is not in the list, so
// RE_render_free_all does not reach it.
static RenderSession render_idle;
RenderSession *render_active = &render_idle;
std::atomic<int> render_thread_break{0};
// 0 means no override; a positive count wins over the thread settings of the document.
int render_threads_override = 0;

/* ---- Default callbacks ---- */

static void re_result_nothing(void *, RenderResult *) {}
static void re_update_nothing(void *, RenderResult *, rcti *) {}
static void re_stats_nothing(void *, RenderStatsInfo *) {}
static void re_progress_nothing(void *, float) {}

static int re_test_break_default(void *)
{
  return QKE_globals_break_flag() == 1;
}

static void re_error_print(void *, const char *message)
{
  printf("ERROR: %s\n", message);
}

void render_stats_line_format(const RenderStatsInfo *rs, char *out, int out_size)
{
  // MEM_bytes_in_use includes the mapped blocks, so these are subtracted to show the two amounts
  // side by side.
  const double megabyte = 1024.0 * 1024.0;
  const size_t mapped = MEM_mapped_bytes_in_use();
  const size_t in_use = MEM_bytes_in_use();
  int len = QVI_str_format_bounded(out, size_t(out_size),
                                   "Fra:%d Mem:%.2fM (%.2fM, combined peak %.2fM) ", rs->frame,
                                   double(in_use - mapped) / megabyte, double(mapped) / megabyte,
                                   double(MEM_peak_bytes()) / megabyte);
  const auto append = [&](const char *format, auto... args) {
    // Once the line is full or a format has failed, further parts are dropped; without this test
    // out + len could point past the buffer and the remaining size would wrap around.
    if (len >= 0 && len < out_size) {
      len += QVI_str_format_bounded(out + len, size_t(out_size - len), format, args...);
    }
  };
  if (rs->current_field) {
    append("Field %d ", int(rs->current_field));
  }
  if (rs->current_blur) {
    append("Blur %d ", int(rs->current_blur));
  }
  // A stage text takes the place of the scene counts, and halos are listed only when there are
  // some.
  if (rs->info_text) {
    append("| %s", rs->info_text);
  } else if (rs->halo_count) {
    append("Sce: %s Ve:%d Fa:%d Ha:%d La:%d", rs->scene_name, rs->vertex_count, rs->face_count,
           rs->halo_count, rs->lamp_count);
  } else {
    append("Sce: %s Ve:%d Fa:%d La:%d", rs->scene_name, rs->vertex_count, rs->face_count,
           rs->lamp_count);
  }
}

static void re_stats_print(void *, RenderStatsInfo *rs)
{
  char line[512];
  render_stats_line_format(rs, line, int(sizeof(line)));
  printf("%s\n", line);
  // Flushed so that progress shows at once when the output goes to a pipe or a log.
  fflush(stdout);
}

/* ---- Registry ---- */

RenderSession *RE_render_by_name(const char *name)
{
  for (RenderSession *re = static_cast<RenderSession *>(render_sessions.first); re; re = re->next) {
    // Only the bytes that fit in re->name count: two names that differ after them find the same
    // session.
    if (strncmp(re->name, name, sizeof(re->name)) == 0) {
      return re;
    }
  }
  return nullptr;
}

// An existing session keeps its result and settings, but its callbacks and handles go back to the
// defaults on each call. Callers therefore have to set their own callbacks after acquiring, not
// before.
RenderSession *RE_render_acquire_named(const char *name)
{
  RenderSession *re = RE_render_by_name(name);
  if (!re) {
    re = MEM_calloc_struct<RenderSession>("new render");
    /* The key keeps 32 bytes, as the search compares them. */
    memcpy(re->name, name, strnlen(name, sizeof(re->name)));
    QVI_rw_mutex_init(&re->result_lock);
    QVI_list_push_back(&render_sessions, re);
  }
  re->on_display_init = re_result_nothing;
  re->on_display_clear = re_result_nothing;
  re->on_display_update = re_update_nothing;
  re->on_progress = re_progress_nothing;
  re->on_stats = QKE_globals.background ? re_stats_print : re_stats_nothing;
  re->test_break = re_test_break_default;
  re->on_error = re_error_print;
  re->display_init_handle = re->display_clear_handle = re->display_update_handle = nullptr;
  re->progress_handle = re->stats_handle = re->test_break_handle = re->error_handle = nullptr;
  re->y_aspect = 1.0f;
  return re;
}

// Frees the session and all it owns; null is accepted. Nobody may hold or wait for the result
// lock, which ends first, and earlier pointers to the session, its statistics or its results
// become invalid.
void RE_render_free(RenderSession *re)
{
  if (!re) {
    return;
  }
  QVI_rw_mutex_end(&re->result_lock);
  rdb_free(re);
  sample_tables_free(re);
  render_parts_free(re);
  zbuf_bins_free(re);
  render_result_free(re->result);
  render_result_free(re->pushed_result);
  render_result_list_free(&re->full_results, static_cast<RenderResult *>(re->full_results.first));
  QVI_list_unlink(&render_sessions, re);
  // render_active would otherwise point at freed memory.
  if (render_active == re) {
    render_active = &render_idle;
  }
  MEM_free_block(re);
}

void render_session_activate(RenderSession *re)
{
  render_active = re;
  /* Each stage numbers its shadow samples from the start of the session's database, as it did
   * when it worked on a copy of the session. */
  for (RenderThreadSlot<int> &counter : re->shadow_sample_counters) {
    counter.value = 0;
  }
}

void RE_render_free_all(void)
{
  // RE_render_free unlinks the session, so the head of the list moves on each time and the loop
  // ends.
  while (render_sessions.first) {
    RE_render_free(static_cast<RenderSession *>(render_sessions.first));
  }
  /* No render is left to use the kept threads: they end here rather than with the process. */
  render_parallel_ranges_stop();
}

void RE_display_update_callback_set(RenderSession *re, void *handle, RE_UpdateCallback f)
{
  re->on_display_update = f;
  re->display_update_handle = handle;
}

void RE_stats_callback_set(RenderSession *re, void *handle, RE_StatsCallback f)
{
  re->on_stats = f;
  re->stats_handle = handle;
}

void RE_test_break_callback_set(RenderSession *re, void *handle, RE_TestBreakCallback f)
{
  re->test_break = f;
  re->test_break_handle = handle;
}

// The callback is called without a null test when a render is refused, so f has to be a real
// function, if only one that does nothing.
void RE_error_callback_set(RenderSession *re, void *handle, RE_ErrorCallback f)
{
  re->on_error = f;
  re->error_handle = handle;
}

// Points into the session, so it lives only as long as that does.
RenderStatsInfo *RE_render_stats_get(RenderSession *re)
{
  return &re->stats;
}

/* ---- Result access ---- */

RenderResult *RE_result_acquire_read(RenderSession *re)
{
  if (!re) {
    return nullptr;
  }
  // The lock is held on return even when there is no result, so each call with a session needs its
  // RE_result_release, also after a null return. A null session takes no lock.
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_READ);
  return re->result;
}

RenderResult *RE_result_acquire_write(RenderSession *re)
{
  if (!re) {
    return nullptr;
  }
  // Waits until the readers have released; a thread that still holds the read lock must release it
  // first.
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  return re->result;
}

void RE_result_release(RenderSession *re)
{
  if (re) {
    QVI_rw_mutex_unlock(&re->result_lock);
  }
}

// Exchanges ownership: the session takes *rr and the caller gets the old result to free. No lock
// is taken here, so the caller has to keep others from using the result meanwhile.
void RE_result_swap(RenderSession *re, RenderResult **rr)
{
  RenderResult *old = re->result;
  re->result = *rr;
  *rr = old;
}

RenderLayer *render_active_layer(const RenderSession *re, RenderResult *rr)
{
  if (!rr) {
    return nullptr;
  }
  RenderLayer *rl = static_cast<RenderLayer *>(QVI_list_link_at(&rr->layers, re->settings.actlay));
  // An actlay outside the list falls back to the first layer; the return is null only when there
  // is no layer at all.
  return rl ? rl : static_cast<RenderLayer *>(rr->layers.first);
}

// Fills out with pointers borrowed from the session's result, valid until RE_result_release and
// not to be freed through out. The read lock stays held on return, also when there is no result
// and out is all zero; only a null session takes none.
void RE_result_image_acquire(RenderSession *re, RenderResult *out)
{
  memset(out, 0, sizeof(*out));
  if (!re) {
    return;
  }
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_READ);
  RenderResult *rr = re->result;
  if (!rr) {
    return;
  }
  out->resolution_x = rr->resolution_x;
  out->resolution_y = rr->resolution_y;
  out->float_rgba = rr->float_rgba;
  out->float_depth = rr->float_depth;
  out->bytes_rgba = rr->bytes_rgba;
  if (RenderLayer *rl = render_active_layer(re, rr)) {
    // The composited image comes first; the active layer's pixels are used only where the result
    // has none of its own.
    if (!out->float_rgba) {
      out->float_rgba = rl->rect;
    }
    if (!out->float_depth) {
      out->float_depth = RE_layer_pass_rect(rl, RE_PASS_Z);
    }
  }
  out->has_combined = out->float_rgba != nullptr;
  // Copies just the list head, so the layers are the same links as in the result.
  out->layers = rr->layers;
}

static unsigned char re_float_to_byte(float v)
{
  if (!(v > 0.0f)) { /* NaN too */
    return 0;
  }
  // Values from about 0.998 on give 255 before the cast, since converting a huge or infinite float
  // to int is undefined. Below that it rounds to nearest: 0.5 gives int(128.0) = 128.
  if (v > 1.0f - 0.5f / 255.0f) {
    return 255;
  }
  return (unsigned char)(int(v * 255.0f + 0.5f));
}

// rect needs room for every pixel of the current result. With no result the size is 0 and rect is
// left as it was; a result without pixels gives zeros.
void RE_result_get_rgba32(RenderSession *re, unsigned int *rect)
{
  if (!re) {
    return;
  }
  RenderResult view;
  RE_result_image_acquire(re, &view);
  const size_t pixels = size_t(view.resolution_x) * size_t(view.resolution_y);
  if (view.bytes_rgba) {
    // Byte pixels are copied as they are; the colour conversion applies only to float pixels.
    memcpy(rect, view.bytes_rgba, pixels * sizeof(unsigned int));
  } else if (view.float_rgba) {
    const bool colour_managed = re->settings.color_mgt_flag & R_COLOR_MANAGEMENT;
    unsigned char *bytes = reinterpret_cast<unsigned char *>(rect);
    for (size_t i = 0; i < pixels; i++) {
      const float *pixel = view.float_rgba + i * 4;
      for (int c = 0; c < 4; c++) {
        // Alpha is coverage and not a colour, so it stays linear.
        const float v = (colour_managed && c < 3) ? QVI_color_linear_to_srgb(pixel[c]) : pixel[c];
        bytes[i * 4 + size_t(c)] = re_float_to_byte(v);
      }
    }
  } else {
    memset(rect, 0, pixels * sizeof(unsigned int));
  }
  RE_result_release(re);
}

/* ---- Frame initialisation ---- */

static int re_layer_index(const RenderData *rd, const SceneRenderLayer *srl)
{
  // Compares addresses, not names, so srl has to be a link of this very list; a copy of a layer
  // gives -1.
  int index = 0;
  for (const SceneRenderLayer *it = static_cast<const SceneRenderLayer *>(rd->layers.first); it;
       it = it->next, index++) {
    if (it == srl) {
      return index;
    }
  }
  return -1;
}

// Sets up size, flags, sample count, tables, result and threads from rd. The outcome is in
// init_ok, not in a return value. source, when given, supplies the database and sample count to
// share; a null disprect means the whole image.
void RE_render_init_state(RenderSession *re, RenderSession *source, RenderData *rd,
                          SceneRenderLayer *srl, int winx, int winy, const rcti *disprect)
{
  re->init_ok = 1;
  re->stats.start_time = QVI_time_now_seconds();
  if (source) {
    re->main = source->main;
  }

  // The flags changed below are those of this copy, so the scene's own settings stay as the user
  // left them.
  re->settings = *rd;
  re->win_width = winx;
  re->win_height = winy;
  if (disprect) {
    re->disp_rect = *disprect;
  } else {
    re->disp_rect = rcti{0, winx, 0, winy};
  }
  re->width = re->disp_rect.xmax - re->disp_rect.xmin;
  re->height = re->disp_rect.ymax - re->disp_rect.ymin;

  const bool movie = QKE_imtype_is_movie(re->settings.imtype);
  if (re->width < 2 || re->height < 2 || (movie && (re->width < 16 || re->height < 16))) {
    re->on_error(re->error_handle, "Image too small");
    re->init_ok = 0;
    // Leaves before the tables and result are touched, so those of an earlier render are still in
    // the session.
    return;
  }

  RenderData &settings = re->settings;
  // Full sample needs the tile files, so it switches them on. The border test comes after it and
  // wins: a border render uses neither.
  if (settings.scemode & R_FULL_SAMPLE) {
    settings.scemode |= R_EXR_TILE_FILE;
  }
  if (settings.mode & R_BORDER) {
    settings.scemode &= ~(R_EXR_TILE_FILE | R_FULL_SAMPLE);
  }

  if (source && (settings.scemode & R_FULL_SAMPLE)) {
    if (source->settings.scemode & R_FULL_SAMPLE) {
      // Both sessions have to use the same samples. osa is set too, because jitter_init takes its
      // count from there and not from sample_count.
      re->sample_count = source->sample_count;
      settings.osa = source->sample_count;
    } else {
      settings.scemode &= ~R_FULL_SAMPLE;
    }
  } else if (settings.mode & R_OSA) {
    /* A document may hold any osa; a negative one counts as none. */
    const int osa = settings.osa < 0 ? 0 : settings.osa;
    re->sample_count = short(osa < RE_MAX_OSA ? osa : RE_MAX_OSA);
  } else {
    re->sample_count = 0;
  }

  if (srl) {
    const int index = re_layer_index(&settings, srl);
    // A layer that is not in the list is ignored and the flags stay as they are.
    if (index != -1) {
      settings.scemode |= R_SINGLE_LAYER;
      settings.actlay = short(index);
    }
  }

  // Has to follow the choice of sample_count, which sets the size of the tables, and may change
  // the filter type when there are no samples.
  sample_tables_make(re);

  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  // A preview keeps a result of the right size, so the old pixels stay visible, and drops one of
  // another size, which leaves the result null. Other renders start from an empty result that has
  // a size but no pixels.
  if (settings.scemode & R_PREVIEWBUTS) {
    RenderResult *rr = re->result;
    if (rr && !(rr->resolution_x == re->width && rr->resolution_y == re->height)) {
      render_result_free(rr);
      re->result = nullptr;
    }
  } else {
    render_result_free(re->result);
    re->result = MEM_calloc_struct<RenderResult>("new render result");
    re->result->resolution_x = re->width;
    re->result->resolution_y = re->height;
  }
  QVI_rw_mutex_unlock(&re->result_lock);

  const int smallest = winx < winy ? winx : winy;
  // Slightly above 1, by two pixels' share of the shorter side: 1920 x 1080 gives 2 / 1080 + 1,
  // about 1.00185.
  re->clip_crop = 2.0f / float(smallest) + 1.0f;

  render_thread_count_init(re);
}

// Size is a percentage and the division truncates: 1921 at 50 gives 960. The border holds
// fractions of that scaled size, so xmin 0.25 of 960 becomes 240.
void render_scene_size(const RenderData *r, int *winx, int *winy, rcti *disprect)
{
  *winx = (r->size * r->xsch) / 100;
  *winy = (r->size * r->ysch) / 100;
  if (r->mode & R_BORDER) {
    disprect->xmin = int(r->border.xmin * float(*winx));
    disprect->xmax = int(r->border.xmax * float(*winx));
    disprect->ymin = int(r->border.ymin * float(*winy));
    disprect->ymax = int(r->border.ymax * float(*winy));
  } else {
    *disprect = rcti{0, *winx, 0, *winy};
  }
}

int render_init_from_scene(RenderSession *re, Scene *scene, SceneRenderLayer *srl, unsigned int lay,
                           int anim_step)
{
  const RenderData &r = scene->r;
  int winx, winy;
  rcti disprect;
  render_scene_size(&r, &winx, &winy, &disprect);

  re->scene = scene;
  re->lay = int(lay);
  // A further step of an animation updates only scene, layers and area; the result, tables and
  // settings of the earlier call stay in use.
  if (anim_step) {
    re->disp_rect = disprect;
    return 1;
  }

  render_scenes_tag(re);

  // A render of a single layer sets the previous result aside in pushed_result, because
  // RE_render_init_state frees whatever is in re->result. An older pushed result is freed first.
  if (srl || (r.scemode & R_SINGLE_LAYER)) {
    QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
    render_result_free(re->pushed_result);
    re->pushed_result = re->result;
    re->result = nullptr;
    QVI_rw_mutex_unlock(&re->result_lock);
  }

  RE_render_init_state(re, nullptr, &scene->r, srl, winx, winy, &disprect);
  if (!re->init_ok) {
    return 0;
  }

  if (RE_node_hooks.tag_render_layers) {
    RE_node_hooks.tag_render_layers(scene);
  }

  // Comes after the initialisation because it tests the session's copied settings and sample
  // count.
  if (!render_settings_check(re)) {
    return 0;
  }

  // Called only once nothing can refuse the render any more, so a display is not cleared for a
  // render that does not start.
  re->on_display_init(re->display_init_handle, re->result);
  re->on_display_clear(re->display_clear_handle, re->result);
  return 1;
}

/* ---- Settings check ---- */

/* Composite output node. */
constexpr int RE_NODE_COMPOSITE = 222;
/* Results are borrowed into image buffers, whose sizes must fit. */
constexpr int RE_MAX_IMAGE_SIDE = 32767;

// Looks only at the nodes of this tree itself, not inside groups.
static bool re_tree_has_composite(const bNodeTree *tree)
{
  for (const bNode *node = static_cast<const bNode *>(tree->nodes.first); node; node = node->next) {
    if (node->type == RE_NODE_COMPOSITE) {
      return true;
    }
  }
  return false;
}

// An empty layer list also counts as all disabled.
static bool re_all_layers_disabled(const Scene *scene)
{
  for (const SceneRenderLayer *srl = static_cast<const SceneRenderLayer *>(scene->r.layers.first);
       srl; srl = srl->next) {
    if (!(srl->layflag & RE_LAYER_DISABLE)) {
      return false;
    }
  }
  return true;
}

static int re_refuse(RenderSession *re, const char *message)
{
  re->on_error(re->error_handle, message);
  return 0;
}

// Returns 1 when the render may start, else 0 after one error message; the first failing test ends
// it. It is more than a test: it can drop flags of the session, set the scene's camera and enable
// a layer in the scene.
int render_settings_check(RenderSession *re)
{
  RenderData &settings = re->settings;
  Scene *scene = re->scene;

  if (re->win_width > RE_MAX_IMAGE_SIDE || re->win_height > RE_MAX_IMAGE_SIDE) {
    return re_refuse(re, "Image too large, at most 32767 pixels a side");
  }
  if (settings.mode & R_PANORAMA) {
    if (settings.mode & R_BORDER) {
      return re_refuse(re, "No border supported for Panorama");
    }
    if (settings.mode & R_ORTHO) {
      return re_refuse(re, "No Ortho render possible for Panorama");
    }
  }
  if (settings.mode & R_BORDER) {
    // Also catches a border turned inside out, with its minimum above its maximum.
    if (settings.border.xmin >= settings.border.xmax ||
        settings.border.ymin >= settings.border.ymax) {
      return re_refuse(re, "No border area selected.");
    }
  }

  if (settings.scemode & (R_EXR_TILE_FILE | R_FULL_SAMPLE)) {
    char path[1024];
    if (!render_result_temp_name(re, path, int(sizeof(path)), 0, nullptr)) {
      return re_refuse(re, "Can not save render buffers, check the temp default path");
    }
    // Creates the real file name once as a trial, so an unwritable folder is found before
    // rendering instead of at the first tile. The trial file is closed and removed again.
    const int fd = render_temp_file_create(path);
    if (fd == -1) {
      return re_refuse(re, "Can not save render buffers, check the temp default path");
    }
    close(fd);
    unlink(path);

    // Full sample without oversampling has nothing to store apart, so the flag goes while the tile
    // file stays. Done before the two refusals below, which then no longer apply.
    if (re->sample_count == 0) {
      settings.scemode &= ~R_FULL_SAMPLE;
    }
    if ((settings.scemode & R_FULL_SAMPLE) && (settings.mode & R_EDGE)) {
      return re_refuse(re, "Full Sample doesn't support Edge Enhance");
    }
    /* Each field would write its half-height samples over the other's files, and the merge
     * then refused every file for its size. */
    if ((settings.scemode & R_FULL_SAMPLE) && (settings.mode & R_FIELDS)) {
      return re_refuse(re, "Full Sample doesn't support Fields");
    }
  } else {
    settings.scemode &= ~R_FULL_SAMPLE;
  }

  if (scene && (settings.scemode & R_DOCOMP) && scene->use_nodes) {
    if (!scene->nodetree) {
      return re_refuse(re, "No Nodetree in Scene");
    }
    if (!re_tree_has_composite(scene->nodetree)) {
      return re_refuse(re, "No Render Output Node in Scene");
    }
  }

  // Sequencer and compositing renders may do without a camera. A camera found here is stored in
  // the scene and stays after the render.
  if (scene && !(settings.scemode & (R_DOSEQ | R_DOCOMP))) {
    if (!scene->camera) {
      scene->camera = QKE_scene_find_any_camera(scene);
    }
    if (!scene->camera) {
      return re_refuse(re, "No camera");
    }
  }

  if (scene) {
    if (settings.scemode & R_SINGLE_LAYER) {
      if (SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(
              QVI_list_link_at(&scene->r.layers, settings.actlay))) {
        // Asking for one layer overrides its disabled state. This has to precede the test below,
        // or a scene with only that layer, disabled, would be refused.
        srl->layflag &= ~RE_LAYER_DISABLE;
      }
    }
    if (re_all_layers_disabled(scene)) {
      return re_refuse(re, "All RenderLayers are disabled");
    }
  }

  if (settings.renderer != 0 && settings.renderer != 1) {
    return re_refuse(re, "Unknown render engine set");
  }
  return 1;
}

/* ---- Threads ---- */

void render_thread_count_init(RenderSession *re)
{
  // The override comes first, even before a fixed count of the document, and is limited to
  // RE_MAX_THREADS. Without it, a fixed count is left as the document has it, and otherwise the
  // processor count is used.
  if (render_threads_override > 0) {
    const int n = render_threads_override;
    re->settings.threads = short(n < RE_MAX_THREADS ? n : RE_MAX_THREADS);
  } else if (!(re->settings.mode & R_FIXED_THREADS)) {
    re->settings.threads = short(QVI_threads_cpu_count());
  }
}

// 0 stands for one thread per processor. A value out of range prints an error and leaves the
// previous override in force.
void RE_threads_option_set(int threads)
{
  if (threads == 0) {
    render_threads_override = QVI_threads_cpu_count();
    return;
  }
  if (threads < 1 || threads > RE_MAX_THREADS) {
    printf("Error, threads has to be in range 0-%d\n", RE_MAX_THREADS);
    return;
  }
  render_threads_override = threads;
}

// Off only for a preview while sss_points is set; both conditions have to hold.
int render_display_update_enabled(const RenderSession *re)
{
  return (re->sss_points && (re->settings.scemode & R_PREVIEWBUTS)) ? 0 : 1;
}
