/* One strip's image at a frame: read from its file or movie, taken from a proxy or a kept still,
 * the composite of a meta's children, an effect's result or a render of another scene, then
 * filtered to the output size. */

#include "SEQ_render.h"

#include "SEQ_cache.h"
#include "seq_intern.h"

#include "IMB_anim.h"
#include "IMB_cache.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_render_result.h"
#include "QKE_scene.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RE_pipeline.h"

#include "scene_types.h"

#include <cstdio>
#include <cstring>

// Fills a strip's cache slot with its image at one frame and at the wanted size, with
// do_build_seq_ibuf choosing the way by strip type. Images of the wrong size are dropped first;
// then an image already in the slot is preferred, then a proxy, then, for image, movie and scene
// strips, a kept still, and only then is the frame read, composited or rendered. Stills are stored
// before filtering, so one that is fetched later is filtered like a fresh frame. Scene strips
// change settings of both scenes during the render and put them back afterwards.
SeqView3DRenderFn seq_view3d_render_hook = nullptr;

/* RenderData.seq_flag: scene strips are previewed through the 3D view's drawing. */
#define SEQ_RENDER_GL_PREVIEW 0x1

static void seq_limiter_take(ImBuf *ibuf)
{
  // The image has to be known to the limiter before it can be held. The hold keeps it from being
  // dropped while it is in use and has to be matched by a release, as seq_build_meta does for a
  // composite it has copied.
  IMB_cachelimit_add(ibuf);
  IMB_cachelimit_hold(ibuf);
  IMB_cachelimit_touch(ibuf);
}

/* The media file of the frame made absolute against the document; false when there is none or
 * the path does not fit. */
static bool seq_media_path(Sequence *seq, const StripElem *elem, char *path)
{
  // The entry is null when the frame lies outside the strip or its file list is too short, so it
  // is tested before its name is read.
  if (!seq->strip || !elem || !QVI_path_join_dir_file(path, seq->strip->dir, elem->name)) {
    return false;
  }
  const Main *main = QKE_globals.main;
  QVI_path_make_absolute(path, main ? main->name : "");
  return true;
}

static void seq_frame_failed(TStripElem *slot, const char *path, const char *reason)
{
  // Image and movie strips are built only while ok is 1, so the file is not tried, nor the message
  // printed, again for each redraw. Clearing the slot sets ok back to 1.
  slot->ok = 0;
  std::fprintf(stderr, "%s: %s\n", path, reason);
}

static void seq_build_image(Sequence *seq, TStripElem *slot, int cfra, int render_size)
{
  if (slot->ok != 1 || slot->ibuf) {
    return;
  }
  char path[QVI_PATH_MAX];
  // An image strip needs a usable path even when a proxy could serve the frame, as this test comes
  // before the proxy is looked for.
  if (!seq_media_path(seq, seq_stripelem_get(seq, cfra), path)) {
    slot->ok = 0;
    return;
  }
  slot->ibuf = seq_proxy_load(seq, cfra, render_size);
  // Does nothing when the proxy has already filled the slot.
  seq_stills_fetch(seq, slot);
  if (!slot->ibuf) {
    slot->ibuf = IMB_imbuf_load_file(path, IMBUF_BYTE_PIXELS);
    if (slot->ibuf && slot->ibuf->float_pixels) {
      IMB_rect_free(slot->ibuf);
    }
    // The still is taken before do_build_seq_ibuf filters the slot's image. If the load failed,
    // the slot is empty and nothing is stored.
    seq_stills_store(seq, slot);
  }
  if (!slot->ibuf) {
    seq_frame_failed(slot, path, "cannot read the image");
  }
}

static void seq_build_movie(Sequence *seq, TStripElem *slot, int cfra, int render_size)
{
  if (slot->ok != 1 || slot->ibuf) {
    return;
  }
  slot->ibuf = seq_proxy_load(seq, cfra, render_size);
  seq_stills_fetch(seq, slot);
  if (slot->ibuf) {
    return;
  }
  char path[QVI_PATH_MAX];
  // A missing path is not yet a failure, because a movie that is already open can be read without
  // it.
  const bool have_path = seq->strip && seq->strip->stripdata &&
                         seq_media_path(seq, seq->strip->stripdata, path);
  if (!seq->anim && have_path) {
    // The handle may be gone although the strip is fine, since freeing the cached images also
    // closes movies. It is opened again when a frame is needed.
    seq->anim = seq_movie_reopen(path, seq->flag & SEQ_DEINTERLACE);
  }
  if (seq->anim) {
    IMB_anim_set_preseek(seq->anim, seq->anim_preseek);
    // The slot's number counts from the trimmed start: number 5 with a start offset of 10 reads
    // frame 15 of the file.
    slot->ibuf = IMB_anim_frame(seq->anim, slot->nr + seq->anim_startofs);
    if (slot->ibuf && slot->ibuf->float_pixels && slot->ibuf->byte_pixels) {
      IMB_rect_free(slot->ibuf);
    }
    seq_stills_store(seq, slot);
  }
  if (!slot->ibuf) {
    // Without have_path the buffer was not filled, so the message uses the strip's visible name.
    seq_frame_failed(slot, have_path ? path : seq->name + 2, "cannot read the movie frame");
  }
}

static bool seq_scene_has_strips_to_show(const Scene *scene)
{
  return (scene->r.scemode & R_DOSEQ) && scene->ed && scene->ed->seqbase.first;
}

/* How many scene-strip renders run inside one another on this thread (a render job's and the
 * preview's strips each count their own). */
static thread_local int scene_strip_depth = 0;

/* A render of the source scene at the strip's frame; nested renders skip the sequencer. */
static ImBuf *seq_render_scene_strip(Scene *scene, Sequence *seq, TStripElem *slot,
                                     int seqrectx, int seqrecty)
{
  Scene *source = seq->scene;
  // With sfra 1, a start offset of 10 and slot number 5, the source scene is rendered at frame 16.
  const int frame = seq->sfra + seq->anim_startofs + slot->nr;
  const bool rendering = QKE_globals_rendering();
  // The 3D view's drawing serves previews only, and not for another scene that has strips of its
  // own to show, which go through the full render.
  const bool use_gl = !rendering && (scene->r.seq_flag & SEQ_RENDER_GL_PREVIEW) &&
                      seq_view3d_render_hook &&
                      (source == scene || !seq_scene_has_strips_to_show(source));

  const int old_cfra = source->r.cfra;
  Object *old_camera = source->camera;
  // Only the list's head is copied. The markers themselves stay where they are, so emptying the
  // list below loses none of them.
  ListBase old_markers = source->markers;
  const int outer_doseq = scene->r.scemode & R_DOSEQ;
  // The bit is cleared on the scene that holds the strip. If that is also the source, its render
  // does not enter its own strips again; a different source keeps its bit and may show its strips.
  scene->r.scemode &= ~R_DOSEQ;

  source->r.cfra = frame;
  if (seq->scene_camera) {
    source->camera = seq->scene_camera;
  }
  else {
    // Needs both the new cfra and the markers, so it comes after the frame is set and before the
    // marker list is emptied.
    QKE_scene_switch_camera_by_markers(source);
  }
  source->markers.first = source->markers.last = nullptr;

  ImBuf *ibuf = nullptr;
  if (use_gl) {
    QKE_scene_evaluate_frame(source, source->lay);
    ibuf = seq_view3d_render_hook(source, seqrectx, seqrecty, scene->r.seq_prev_type);
  }
  else {
    /* A strip of a scene whose own strips show a scene again renders inside a render of this
     * kind: each level needs a session of its own, or the inner frame frees the result the
     * outer one is filling. */
    char name[32];
    // The outermost level uses a fixed name for a render job and the source scene's name for a
    // preview. A render one level further in gets " do_build_seq_ibuf 1".
    if (scene_strip_depth == 0) {
      QVI_str_copy_bounded(name, rendering ? " do_build_seq_ibuf" : source->id.name + 2,
                           sizeof(name));
    }
    else {
      std::snprintf(name, sizeof(name), " do_build_seq_ibuf %d", scene_strip_depth);
    }
    RenderSession *re = RE_render_acquire_named(name);
    // Raised only around the render, so scene strips met inside it see the greater depth and pick
    // another session name.
    scene_strip_depth++;
    RE_render_frame(re, QKE_globals.main, source, nullptr, unsigned(source->lay), frame);
    scene_strip_depth--;
    RenderResult rres = {};
    RE_result_image_acquire(re, &rres);
    const int w = rres.resolution_x, h = rres.resolution_y;
    // Float pixels are preferred and bytes are used only without them. The pixels are copied
    // because the result belongs to the session and is released below.
    if (rres.float_rgba && w > 0 && h > 0) {
      ibuf = IMB_imbuf_create(w, h, 32, IMBUF_FLOAT_PIXELS);
      if (ibuf) {
        std::memcpy(ibuf->float_pixels, rres.float_rgba, size_t(w) * size_t(h) * 4 * sizeof(float));
        if (rres.float_depth && addzbuffloatImBuf(ibuf)) {
          std::memcpy(ibuf->z_float, rres.float_depth, size_t(w) * size_t(h) * sizeof(float));
        }
      }
    }
    else if (rres.bytes_rgba && w > 0 && h > 0) {
      ibuf = IMB_imbuf_create(w, h, 32, IMBUF_BYTE_PIXELS);
      if (ibuf) {
        std::memcpy(ibuf->byte_pixels, rres.bytes_rgba, size_t(w) * size_t(h) * 4);
      }
    }
    RE_result_release(re);
  }

  // Only the saved bit is put back, so it stays off if it was off before, and other bits of
  // scemode are left alone.
  scene->r.scemode |= outer_doseq;
  source->r.cfra = old_cfra;
  source->camera = old_camera;
  source->markers = old_markers;
  return ibuf;
}

/* Returns whether the image is to be filtered. */
static bool seq_build_scene(Scene *scene, Sequence *seq, TStripElem *slot, int cfra,
                            int render_size, int seqrectx, int seqrecty)
{
  Scene *source = seq->scene;
  // Either is enough: a camera to render from, or strips the source scene shows in its place.
  const bool valid = source && (source->camera || seq_scene_has_strips_to_show(source));
  if (!valid) {
    /* Said once: the failed slot is not built again until the cache is reset. */
    if (slot->ok == 1) {
      if (source) {
        seq_frame_failed(slot, source->id.name + 2,
                         "the scene strip's scene has no camera and no strips to show");
      }
      else {
        seq_frame_failed(slot, seq->name + 2, "the scene strip has no scene");
      }
    }
    slot->ok = 0;
    return false;
  }
  if (!slot->ibuf) {
    slot->ibuf = seq_proxy_load(seq, cfra, render_size);
    seq_stills_fetch(seq, slot);
  }
  // Also true for an image the slot held on entry. The caller remembers that case and does not
  // filter such an image twice.
  if (slot->ibuf) {
    return true;
  }
  slot->ibuf = seq_render_scene_strip(scene, seq, slot, seqrectx, seqrecty);
  seq_stills_store(seq, slot);
  if (!slot->ibuf) {
    slot->ok = 0;
    std::fprintf(stderr, "%s: the scene strip rendered no image\n", source->id.name + 2);
    return false;
  }
  return true;
}

/* Returns whether the slot's image goes into the limiter. */
static bool seq_build_meta(Scene *scene, Sequence *seq, TStripElem *slot, int cfra,
                           int render_size, int seqrectx, int seqrecty)
{
  bool use_limiter = false, use_preprocess = false;
  if (!slot->ibuf) {
    slot->ibuf = seq_proxy_load(seq, cfra, render_size);
    use_limiter = use_preprocess = slot->ibuf != nullptr;
  }
  else {
    use_limiter = true;
  }
  TStripElem *composite = nullptr;
  // The slot number is already clamped to the content, so still frames show the first or last
  // content frame. A start of 100 and number 5 composite the children at 105.
  const int frame = seq->start + slot->nr;
  if (!slot->ibuf && seq->seqbase.first) {
    composite = do_build_seq_stack(scene, &seq->seqbase, frame, 0, render_size, seqrectx,
                                   seqrecty);
    if (composite) {
      seq_check_limiter_refcount_comp(composite, "do_build_seq_ibuf: for META");
    }
  }
  slot->ok = 1;
  if (!slot->ibuf && composite && composite->ibuf_comp) {
    ImBuf *comp = composite->ibuf_comp;
    // Set for the moment without a user of its own, so that the test below can look at the image.
    // Either branch then gives the slot an image it owns.
    slot->ibuf = comp;
    if (!seq_input_needs_preprocess(seq, slot, seqrectx, seqrecty)) {
      // The slot shares the composite and needs its own user, or discarding the children below
      // could free the image. use_limiter stays false, so no second hold is taken.
      IMB_imbuf_ref(comp);
    }
    else {
      slot->ibuf = IMB_imbuf_duplicate(comp);
      // The slot now holds a copy, so the hold on the composite is given up. The copy is filtered
      // and enters the limiter in its place.
      IMB_cachelimit_release(comp);
      use_limiter = use_preprocess = true;
    }
  }
  if (composite) {
    // Must come after the composite has been shared or copied, because this releases the images in
    // the children's slots.
    seq_meta_frame_discard(&seq->seqbase, frame);
  }
  if (use_preprocess) {
    seq_input_preprocess(seq, slot, scene, seqrectx, seqrecty);
  }
  return use_limiter;
}

static void seq_build_effect(Scene *scene, Sequence *seq, TStripElem *slot, int cfra,
                             int render_size, int seqrectx, int seqrecty)
{
  if (!slot->ibuf) {
    slot->ibuf = seq_proxy_load(seq, cfra, render_size);
    if (slot->ibuf) {
      seq_input_preprocess(seq, slot, scene, seqrectx, seqrecty);
      return;
    }
  }
  if (slot->ibuf) {
    return;
  }
  bool use_float = false;
  // One float input is enough to make the result float.
  for (const TStripElem *in : {slot->se1, slot->se2, slot->se3}) {
    use_float |= in && in->ibuf && in->ibuf->float_pixels;
  }
  slot->ibuf = seq_ibuf_new(seqrectx, seqrecty, use_float);
  if (!slot->ibuf) {
    return;
  }
  seq_effect_execute(scene, cfra, seq, slot, render_size);
  if (slot->ibuf && seq_input_needs_preprocess(seq, slot, seqrectx, seqrecty)) {
    /* An effect that passed an input through must not filter that input's image. */
    const bool shared = (slot->se1 && slot->ibuf == slot->se1->ibuf) ||
                        (slot->se2 && slot->ibuf == slot->se2->ibuf);
    if (shared) {
      ImBuf *copy = IMB_imbuf_duplicate(slot->ibuf);
      IMB_imbuf_release(slot->ibuf);
      slot->ibuf = copy;
    }
    seq_input_preprocess(seq, slot, scene, seqrectx, seqrecty);
  }
}

void do_build_seq_ibuf(Scene *scene, Sequence *seq, TStripElem *slot, int cfra, int render_size,
                       int seqrectx, int seqrecty)
{
  // Comes first, so that the branches below find either an image of the wanted size or none.
  seq_tstripelem_discard_stale(slot, seqrectx, seqrecty);
  if (seq->strip) {
    seq_stills_discard_empty(seq->strip);
  }
  bool use_limiter = true;

  if (seq->type == SEQ_TYPE_META) {
    use_limiter = seq_build_meta(scene, seq, slot, cfra, render_size, seqrectx, seqrecty);
  }
  else if (seq->type & SEQ_TYPE_EFFECT) {
    // Effects are recognised by a bit that several types can share, while the other types are
    // compared as whole values.
    seq_build_effect(scene, seq, slot, cfra, render_size, seqrectx, seqrecty);
  }
  else if (seq->type == SEQ_TYPE_IMAGE || seq->type == SEQ_TYPE_MOVIE) {
    if (slot->ok == 1 && !slot->ibuf) {
      if (seq->type == SEQ_TYPE_IMAGE) {
        seq_build_image(seq, slot, cfra, render_size);
      }
      else {
        seq_build_movie(seq, slot, cfra, render_size);
      }
      // Reached only when the image was built in this call. An image found in the slot was
      // filtered when it was made.
      seq_input_preprocess(seq, slot, scene, seqrectx, seqrecty);
    }
  }
  else if (seq->type == SEQ_TYPE_SCENE) {
    const bool had_image = slot->ibuf != nullptr;
    if (seq_build_scene(scene, seq, slot, cfra, render_size, seqrectx, seqrecty) && !had_image) {
      seq_input_preprocess(seq, slot, scene, seqrectx, seqrecty);
    }
  }

  // An image found in the slot is held again as well, so the holds follow the number of calls, not
  // the number of images made.
  if (slot->ibuf && use_limiter) {
    seq_limiter_take(slot->ibuf);
  }
}
