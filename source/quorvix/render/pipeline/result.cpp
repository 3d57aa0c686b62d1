/* Render results in memory: the pass table, creating a result for a rectangle, freeing, merging
 * a part into the whole, the single-layer pop and building a result from a read multilayer
 * file. Files are in result_files.cpp. */

#include "RE_pipeline.h"

#include "IMB_exr.h"
#include "RE_hooks.h"
#include "render_intern.h"
#include "result_buffers.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "scene_types.h"

#include <cstdio>
#include <cstring>
#include <mutex>

/* ---- Pass table ---- */

struct RE_PassKind {
  // A single RE_PASS_* bit, tested against a layer's passflag when its passes are made.
  int type;
  const char *name;
  int channels;
  // Entries from index channels onward are null, so readers must stay below channels.
  const char *channel_names[4];
  // The value a new buffer of this pass is filled with, so that pixels never shaded still read as
  // empty.
  float initial;
};

/* In the order passes are made for a layer. The Rayhits pass's fourth channel is "A". */
static const RE_PassKind re_pass_kinds[] = {
    {RE_PASS_Z, "Depth", 1, {"Depth.Z"}, RE_PASS_Z_EMPTY},
    {RE_PASS_VECTOR,
     "Vector",
     4,
     {"Vector.X", "Vector.Y", "Vector.Z", "Vector.W"},
     RE_PASS_VECTOR_EMPTY},
    {RE_PASS_NORMAL, "Normal", 3, {"Normal.X", "Normal.Y", "Normal.Z"}, 0.0f},
    {RE_PASS_UV, "UV", 3, {"UV.U", "UV.V", "UV.A"}, 0.0f},
    {RE_PASS_RGBA, "Color", 4, {"Color.R", "Color.G", "Color.B", "Color.A"}, 0.0f},
    {RE_PASS_EMIT, "Emit", 3, {"Emit.R", "Emit.G", "Emit.B"}, 0.0f},
    {RE_PASS_DIFFUSE, "Diffuse", 3, {"Diffuse.R", "Diffuse.G", "Diffuse.B"}, 0.0f},
    {RE_PASS_SPEC, "Spec", 3, {"Spec.R", "Spec.G", "Spec.B"}, 0.0f},
    {RE_PASS_AO, "AO", 3, {"AO.R", "AO.G", "AO.B"}, 0.0f},
    {RE_PASS_ENVIRONMENT, "Env", 3, {"Env.R", "Env.G", "Env.B"}, 0.0f},
    {RE_PASS_INDIRECT, "Indirect", 3, {"Indirect.R", "Indirect.G", "Indirect.B"}, 0.0f},
    {RE_PASS_SHADOW, "Shadow", 3, {"Shadow.R", "Shadow.G", "Shadow.B"}, 0.0f},
    {RE_PASS_REFLECT, "Reflect", 3, {"Reflect.R", "Reflect.G", "Reflect.B"}, 0.0f},
    {RE_PASS_REFRACT, "Refract", 3, {"Refract.R", "Refract.G", "Refract.B"}, 0.0f},
    {RE_PASS_INDEXOB, "IndexOB", 1, {"IndexOB.X"}, 0.0f},
    {RE_PASS_MIST, "Mist", 1, {"Mist.Z"}, 0.0f},
    {RE_PASS_RAYHITS, "Rayhits", 4, {"Rayhits.R", "Rayhits.G", "Rayhits.B", "Rayhits.A"}, 0.0f},
};

// Kept out of re_pass_kinds because the combined image lives in the layer's own rect: the loop
// over the table in render_result_new must not create it a second time as a pass.
static const RE_PassKind re_pass_combined = {
    RE_PASS_COMBINED, "Combined", 4, {"Combined.R", "Combined.G", "Combined.B", "Combined.A"}, 0};

// Matches one exact type, so a union of several pass bits finds nothing. The result is null for an
// unknown type, which both callers turn into a fallback value.
static const RE_PassKind *re_pass_kind(int passtype)
{
  if (passtype == RE_PASS_COMBINED) {
    return &re_pass_combined;
  }
  for (const RE_PassKind &kind : re_pass_kinds) {
    if (kind.type == passtype) {
      return &kind;
    }
  }
  return nullptr;
}

// A negative channel asks for the name of the pass itself. A channel past the end is clamped to
// the last one: channel 3 of RE_PASS_NORMAL gives "Normal.Z". The strings are static and must not
// be freed.
const char *render_pass_channel_name(int channel, int passtype)
{
  const RE_PassKind *kind = re_pass_kind(passtype);
  if (!kind) {
    return "Unknown";
  }
  if (channel < 0) {
    return kind->name;
  }
  return kind->channel_names[channel < kind->channels ? channel : kind->channels - 1];
}

// The inverse of asking render_pass_channel_name for channel -1. An unknown name gives 0, which
// sets no bit when it is merged into a layer's pass_flags.
int render_pass_type_from_name(const char *name)
{
  if (strcmp(name, re_pass_combined.name) == 0) {
    return RE_PASS_COMBINED;
  }
  for (const RE_PassKind &kind : re_pass_kinds) {
    if (strcmp(name, kind.name) == 0) {
      return kind.type;
    }
  }
  return 0;
}

int render_pass_channel_count(int passtype)
{
  const RE_PassKind *kind = re_pass_kind(passtype);
  return kind ? kind->channels : 0;
}

/* ---- Creating and freeing ---- */

static void *re_list_pop_front(ListBase *lb)
{
  // Null on an empty list, which is what ends the freeing loops that call this.
  void *link = lb->first;
  if (link) {
    QVI_list_unlink(lb, link);
  }
  return link;
}

static void re_free_if(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

// Frees the result with everything it owns, from the pass buffers outwards to the result block,
// and accepts null. It does not follow rr->next; render_result_list_free does that.
void render_result_free(RenderResult *rr)
{
  if (!rr) {
    return;
  }
  while (RenderLayer *rl = static_cast<RenderLayer *>(re_list_pop_front(&rr->layers))) {
    render_buffer_free(rl->rect);
    render_buffer_free(rl->rect_saved);
    while (RenderPass *rp = static_cast<RenderPass *>(re_list_pop_front(&rl->passes))) {
      render_buffer_free(rp->rect);
      MEM_free_block(rp);
    }
    MEM_free_block(rl);
  }
  re_free_if(rr->bytes_rgba);
  re_free_if(rr->float_depth);
  re_free_if(rr->float_rgba);
  re_free_if(rr->info_text);
  if (rr->exr_handle) {
    IMB_exr_handle_free(rr->exr_handle);
  }
  MEM_free_block(rr);
}

// Frees rr and everything after it, but nothing before it in the list. lb may be null for a chain
// that belongs to no list.
void render_result_list_free(ListBase *lb, RenderResult *rr)
{
  while (rr) {
    // Read before rr is freed, since the link is stored inside it.
    RenderResult *next = rr->next;
    if (lb && lb->first) {
      QVI_list_unlink(lb, rr);
    }
    render_result_free(rr);
    rr = next;
  }
}

// With a file handle the four channels are only registered, with no memory behind them, and
// rl->rect stays null. Code that reads rect has to allow for both cases.
static void re_layer_combined_add(RenderResult *rr, RenderLayer *rl)
{
  if (rr->exr_handle) {
    for (int c = 0; c < 4; c++) {
      IMB_exr_channel_add(rr->exr_handle, rl->name, render_pass_channel_name(c, RE_PASS_COMBINED),
                          0, 0, nullptr);
    }
    return;
  }
  rl->rect = render_buffer_new(size_t(rl->width) * size_t(rl->height) * 4, "Combined rgba", 0.0f);
}

static void re_layer_pass_add(RenderResult *rr, RenderLayer *rl, const RE_PassKind &kind,
                              int threads)
{
  RenderPass *rpass = MEM_calloc_struct<RenderPass>(kind.channel_names[0]);
  rpass->type = kind.type;
  rpass->channels = kind.channels;
  rpass->width = rl->width;
  rpass->height = rl->height;
  // The pass is listed in both modes, so the layer describes its passes even when their pixels are
  // not held in memory.
  QVI_list_push_back(&rl->passes, rpass);
  if (rr->exr_handle) {
    for (int c = 0; c < kind.channels; c++) {
      IMB_exr_channel_add(rr->exr_handle, rl->name, kind.channel_names[c], 0, 0, nullptr);
    }
    return;
  }
  rpass->rect = render_buffer_new(size_t(rl->width) * size_t(rl->height) * size_t(kind.channels),
                              kind.channel_names[0], kind.initial, threads);
}

/* A buffer the allocator could not give is null: a result missing one would be shaded and
 * saved with the pass left out, or crash the shading that writes into it. */
static bool re_result_buffers_made(const RenderResult *rr)
{
  // Null buffers are normal in this mode and say nothing about a failed allocation.
  if (rr->exr_handle) {
    return true;
  }
  for (const RenderLayer *rl = static_cast<const RenderLayer *>(rr->layers.first); rl;
       rl = rl->next) {
    if (!rl->rect) {
      return false;
    }
    for (const RenderPass *rp = static_cast<const RenderPass *>(rl->passes.first); rp;
         rp = rp->next) {
      if (!rp->rect) {
        return false;
      }
    }
  }
  return true;
}

/* Part threads make results too: the error callback (a report list in the window manager)
 * is called from one thread at a time. */
static void re_result_memory_report(RenderSession *re, const RenderResult *rr)
{
  // Counts floats per pixel over all layers: 4 for each combined image plus the channels of each
  // pass. One layer with Depth makes 5, so at 1920 x 1080 the message says 40 MB.
  size_t floats = 0;
  for (const RenderLayer *rl = static_cast<const RenderLayer *>(rr->layers.first); rl;
       rl = rl->next) {
    floats += 4;
    for (const RenderPass *rp = static_cast<const RenderPass *>(rl->passes.first); rp;
         rp = rp->next) {
      floats += size_t(rp->channels);
    }
  }
  // Calculated in double, because the product of the two sizes could overflow an int for a large
  // image.
  const double megabytes = double(floats) * double(sizeof(float)) * double(rr->resolution_x) *
                           double(rr->resolution_y) / (1024.0 * 1024.0);
  char message[160];
  std::snprintf(message, sizeof(message),
                "Not enough memory for a %d x %d render result with its passes (%.0f MB)",
                rr->resolution_x, rr->resolution_y, megabytes);
  // Static, so a single lock covers the reports of all sessions, not just those of this one.
  static std::mutex report_lock;
  std::lock_guard<std::mutex> guard(report_lock);
  if (re->on_error) {
    re->on_error(re->error_handle, message);
  }
}

// Builds an empty result for rect with one layer per enabled render layer of the settings. Returns
// null for an empty rectangle or when a buffer could not be allocated, so callers must check. The
// caller owns the result and releases it with render_result_free.
RenderResult *render_result_new(RenderSession *re, const rcti *rect, int crop, int save_buffers)
{
  const int width = rect->xmax - rect->xmin;
  const int height = rect->ymax - rect->ymin;
  if (width <= 0 || height <= 0) {
    return nullptr;
  }

  RenderResult *rr = MEM_calloc_struct<RenderResult>("new render result");
  rr->resolution_x = width;
  rr->resolution_y = height;
  rr->crop = short(crop);
  rr->drawn_rect.xmin = 0;
  // The crop border on both sides is left out of the drawn width. The y range stays 0 to 0 from
  // the zeroed allocation, meaning that no rows have been drawn yet.
  rr->drawn_rect.xmax = width - 2 * crop;
  // xmin and ymin are the part's corner measured from the corner of disp_rect, crop border
  // included. re_rect_merge uses them to place the part in the whole image.
  rr->tile_rect.xmin = rect->xmin - re->disp_rect.xmin;
  rr->tile_rect.xmax = rect->xmax - re->disp_rect.xmax;
  rr->tile_rect.ymin = rect->ymin - re->disp_rect.ymin;
  rr->tile_rect.ymax = rect->ymax - re->disp_rect.ymax;

  if (save_buffers) {
    // Has to exist before any layer is added, because re_layer_combined_add and re_layer_pass_add
    // look at it to choose between registering channels and allocating buffers.
    rr->exr_handle = IMB_exr_handle_new();
  }

  const RenderData &settings = re->settings;
  int index = 0;
  for (const SceneRenderLayer *srl = static_cast<const SceneRenderLayer *>(settings.layers.first);
       srl; srl = srl->next, index++) {
    // index counts disabled layers as well, so actlay is a position in the full settings list and
    // not among the layers that get rendered.
    if ((settings.scemode & R_SINGLE_LAYER) && index != settings.actlay) {
      continue;
    }
    if (srl->layflag & RE_LAYER_DISABLE) {
      continue;
    }
    RenderLayer *rl = MEM_calloc_struct<RenderLayer>("new render layer");
    QVI_list_push_back(&rr->layers, rl);
    memcpy(rl->name, srl->name, sizeof(rl->name));
    rl->visible_layers = srl->lay;
    rl->zmask_layers = srl->lay_zmask;
    rl->layer_flags = srl->layflag;
    rl->pass_flags = srl->passflag;
    rl->pass_exclude = srl->pass_xor;
    rl->material_override = srl->mat_override;
    rl->light_override = srl->light_override;
    rl->width = width;
    rl->height = height;
    re_layer_combined_add(rr, rl);
    // Walking the table gives each result the same pass order for the same flags.
    // render_result_merge depends on this, as it pairs passes by position.
    for (const RE_PassKind &kind : re_pass_kinds) {
      if (srl->passflag & kind.type) {
        re_layer_pass_add(rr, rl, kind, re->settings.threads);
      }
    }
  }

  if (!rr->layers.first) {
    RenderLayer *rl = MEM_calloc_struct<RenderLayer>("new render layer");
    QVI_list_push_back(&rr->layers, rl);
    rl->width = width;
    rl->height = height;
    rl->visible_layers = 0xfffff;
    rl->layer_flags = 0x7fff;
    rl->pass_flags = RE_PASS_COMBINED;
    re_layer_combined_add(rr, rl);
    /* Part threads make such results while others read the setting: the whole frame's result,
     * made first, has already set it. */
    if (re->settings.actlay != 0) {
      re->settings.actlay = 0;
    }
  }

  // A single check after everything is built covers all allocations. The report comes before the
  // free because it counts the layers and passes of the incomplete result.
  if (!re_result_buffers_made(rr)) {
    re_result_memory_report(re, rr);
    render_result_free(rr);
    return nullptr;
  }

  const rcti &disp = re->disp_rect;
  // The distance from the window's centre to the centre of the rendered rectangle. With a 1920
  // wide window, a border from 0 to 960 gives 0 + 480 - 960 = -480, and the full width gives 0.
  rr->offset_x = disp.xmin + (disp.xmax - disp.xmin) / 2 - re->win_width / 2;
  rr->offset_y = disp.ymin + (disp.ymax - disp.ymin) / 2 - re->win_height / 2;
  return rr;
}

/* ---- Lookup ---- */

float *RE_layer_pass_rect(RenderLayer *rl, int passtype)
{
  // Null means either that the layer lacks the pass or that the pass has no buffer in memory. For
  // results from render_result_new the combined image is not in this list but in rl->rect.
  for (RenderPass *rpass = static_cast<RenderPass *>(rl->passes.first); rpass;
       rpass = rpass->next) {
    if (rpass->type == passtype) {
      return rpass->rect;
    }
  }
  return nullptr;
}

// Accepts a null result. When several layers share a name the first one wins. The comparison stops
// at the size of the name field, so a name that fills it without a terminator is still handled.
RenderLayer *RE_result_layer_by_name(RenderResult *rr, const char *name)
{
  if (!rr) {
    return nullptr;
  }
  for (RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first); rl; rl = rl->next) {
    if (strncmp(rl->name, name, sizeof(rl->name)) == 0) {
      return rl;
    }
  }
  return nullptr;
}

// render_result_new leaves rpass->name empty, so this must run before anything looks passes up by
// name. Channel -1 selects the name of the pass.
void render_result_pass_names_set(RenderResult *rr)
{
  for (RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first); rl; rl = rl->next) {
    for (RenderPass *rpass = static_cast<RenderPass *>(rl->passes.first); rpass;
         rpass = rpass->next) {
      QVI_str_copy_bounded(rpass->name, render_pass_channel_name(-1, rpass->type),
                           sizeof(rpass->name));
    }
  }
}

// Looks at the scene's own layers, not the session's settings, and ignores disabled ones. Without
// a scene the answer is 0.
int render_scene_needs_vector(const RenderSession *re)
{
  if (!re->scene) {
    return 0;
  }
  for (const SceneRenderLayer *srl =
           static_cast<const SceneRenderLayer *>(re->scene->r.layers.first);
       srl; srl = srl->next) {
    if (!(srl->layflag & RE_LAYER_DISABLE) && (srl->passflag & RE_PASS_VECTOR)) {
      return 1;
    }
  }
  return 0;
}

/* ---- Merging ---- */

/* Copies the part's pixels without its crop border into the whole at the part's position. */
static void re_rect_merge(float *target, const float *source, const RenderResult *whole,
                          const RenderResult *part, int channels)
{
  // tile_rect and the part's resolution both include the crop border, so it is removed on every
  // side: a 66 x 66 part with crop 1 copies 64 x 64 pixels, starting one pixel in from its corner.
  // The bounds of the whole image are not tested here, so the part must lie inside it.
  const int crop = part->crop;
  const int width = part->resolution_x - 2 * crop;
  const int height = part->resolution_y - 2 * crop;
  if (width <= 0 || height <= 0) {
    return;
  }
  const size_t target_row = size_t(whole->resolution_x) * size_t(channels);
  const size_t source_row = size_t(part->resolution_x) * size_t(channels);
  target += (size_t(part->tile_rect.ymin + crop) * size_t(whole->resolution_x) +
             size_t(part->tile_rect.xmin + crop)) *
            size_t(channels);
  source += (size_t(crop) * size_t(part->resolution_x) + size_t(crop)) * size_t(channels);
  for (int y = 0; y < height; y++) {
    memcpy(target, source, sizeof(float) * size_t(width) * size_t(channels));
    target += target_row;
    source += source_row;
  }
}

// Layers and passes are paired by position, without comparing names or types, so both results must
// come from the same layer settings. Where either side has no buffer, as with results backed by a
// file handle, that image is skipped.
void render_result_merge(RenderResult *whole, const RenderResult *part)
{
  const RenderLayer *rlp = static_cast<const RenderLayer *>(part->layers.first);
  for (RenderLayer *rl = static_cast<RenderLayer *>(whole->layers.first); rl && rlp;
       rl = rl->next, rlp = rlp->next) {
    if (rl->rect && rlp->rect) {
      re_rect_merge(rl->rect, rlp->rect, whole, part, 4);
    }
    const RenderPass *rpassp = static_cast<const RenderPass *>(rlp->passes.first);
    for (RenderPass *rpass = static_cast<RenderPass *>(rl->passes.first); rpass && rpassp;
         rpass = rpass->next, rpassp = rpassp->next) {
      if (rpass->rect && rpassp->rect) {
        re_rect_merge(rpass->rect, rpassp->rect, whole, part, rpass->channels);
      }
    }
  }
}

/* ---- Single-layer pop ---- */

void render_result_pop(RenderSession *re)
{
  if (!re->result) {
    printf("pop render result error; no current result!\n");
    return;
  }
  // Nothing was set aside, so the current result already stands as it is.
  if (!re->pushed_result) {
    return;
  }
  // Held until the pushed result is freed, so that other holders of the lock never see layers
  // halfway between the two lists.
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  RenderResult *rr = re->result;
  RenderResult *pushed = re->pushed_result;
  // Layers of another size cannot be mixed in; in that case the current result is kept unchanged
  // and the pushed one is simply dropped.
  if (rr->resolution_x == pushed->resolution_x && rr->resolution_y == pushed->resolution_y) {
    // The first layer is taken to be the one just rendered on its own.
    RenderLayer *current = static_cast<RenderLayer *>(re_list_pop_front(&rr->layers));
    /* Anything else in the current result goes with the pushed one. */
    QVI_list_move_all_to_tail(&pushed->layers, &rr->layers);
    // Rebuilds the list in scene order. With layers A, B, C and actlay 1, A comes from the pushed
    // result, B is the fresh layer and C is pushed again; the old B stays behind and is freed with
    // the pushed result.
    int index = 0;
    const ListBase *layers = re->scene ? &re->scene->r.layers : &re->settings.layers;
    for (const SceneRenderLayer *srl = static_cast<const SceneRenderLayer *>(layers->first); srl;
         srl = srl->next, index++) {
      if (index == re->settings.actlay) {
        if (current) {
          QVI_list_push_back(&rr->layers, current);
          current = nullptr;
        }
        continue;
      }
      if (RenderLayer *rl = RE_result_layer_by_name(pushed, srl->name)) {
        // Unlinking hands the layer over to rr; left in the pushed list, it would be destroyed by
        // the free below.
        QVI_list_unlink(&pushed->layers, rl);
        QVI_list_push_back(&rr->layers, rl);
      }
    }
    // Only when actlay matched no entry of the list: the fresh layer then goes last instead of
    // being leaked.
    if (current) {
      QVI_list_push_back(&rr->layers, current);
    }
  }
  render_result_free(pushed);
  // Cleared so that a second call returns early instead of touching freed memory.
  re->pushed_result = nullptr;
  QVI_rw_mutex_unlock(&re->result_lock);
}

/* ---- Results from read multilayer files ---- */

static void *re_multilayer_layer_add(void *base, const char *name)
{
  // base is the result that RE_result_from_multilayer hands to the reader. The returned layer
  // comes back as the layer argument of re_multilayer_pass_add.
  RenderResult *rr = static_cast<RenderResult *>(base);
  RenderLayer *rl = MEM_calloc_struct<RenderLayer>("new render layer");
  QVI_list_push_back(&rr->layers, rl);
  QVI_str_copy_bounded(rl->name, name, 19);
  return rl;
}

static void re_multilayer_pass_add(void *, void *layer, const char *name, float *rect, int channels,
                                   const char *letters)
{
  RenderLayer *rl = static_cast<RenderLayer *>(layer);
  RenderPass *rpass = MEM_calloc_struct<RenderPass>("loaded pass");
  QVI_list_push_back(&rl->passes, rpass);
  rpass->channels = channels;
  rpass->type = render_pass_type_from_name(name);
  // An unknown pass is still kept with its name and pixels, but with type 0, so a lookup by a real
  // pass type will not find it.
  if (rpass->type == 0) {
    printf("unknown pass %s\n", name);
  }
  rl->pass_flags |= rpass->type;
  QVI_str_copy_bounded(rpass->name, name, 11);
  QVI_str_copy_bounded(rpass->channel_id, letters, sizeof(rpass->channel_id));
  // The buffer is taken over, not copied: from here render_result_free releases it along with the
  // pass.
  rpass->rect = rect;
}

// Builds a result around the images of a read file. The handle is not stored in the result, so
// freeing the result leaves it alone. Pixels are attached to passes, and the layers' own rect is
// not filled in here.
RenderResult *RE_result_from_multilayer(void *exr_handle, int width, int height)
{
  RenderResult *rr = MEM_calloc_struct<RenderResult>("loaded render result");
  rr->resolution_x = width;
  rr->resolution_y = height;
  IMB_exr_multilayer_to_layers(exr_handle, rr, re_multilayer_layer_add, re_multilayer_pass_add);
  // The callbacks are not told the image size, so it is filled in once all layers and passes
  // exist.
  for (RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first); rl; rl = rl->next) {
    rl->width = width;
    rl->height = height;
    for (RenderPass *rpass = static_cast<RenderPass *>(rl->passes.first); rpass;
         rpass = rpass->next) {
      rpass->width = width;
      rpass->height = height;
    }
  }
  return rr;
}
