/* Frame cache slots of strips and the kept first and last frames that fill their stills. */

#include "SEQ_cache.h"

#include "SEQ_speed.h"
#include "SEQ_time.h"

#include "IMB_anim.h"
#include "IMB_cache.h"
#include "IMB_imbuf.h"
#include "MEM_CacheLimiter.h"
#include "MEM_guardedalloc.h"

#include "scene_types.h"

#include <cmath>

// Maps timeline frames to a strip's content frames and keeps the images made for them. Each strip
// has one slot array for its content and two for the still frames before and after it, plus copies
// of the first and last content frame that fill new slots without reading the media again.
// Builders get a slot from seq_tstripelem_get, try seq_stills_fetch and pass a fresh frame to
// seq_stills_store. The length stored in the Strip is also the size of the content array, so the
// two have to change together. The remaining functions drop images when strips change or memory
// runs short.
int seq_frame_index(int cfra, const Sequence *seq)
{
  if (seq->len == 0 || cfra < seq->startdisp || cfra >= seq->enddisp) {
    return -1;
  }
  const int last = seq->start + seq->len - 1;
  int index;
  if (seq->flag & SEQ_REVERSE_FRAMES) {
    // Frames outside the content are clamped, then counted from the end. With start 10 and length
    // 5, frame 10 gives 4, frame 11 gives 3 and frame 14 gives 0.
    index = cfra <= seq->start ? seq->len - 1 : cfra >= last ? 0 : last - cfra;
  }
  else {
    // With start 10 and length 5, frame 8 gives 0, frame 12 gives 2 and frame 20 gives 4.
    index = cfra <= seq->start ? 0 : cfra >= last ? seq->len - 1 : cfra - seq->start;
  }
  /* The stored strobe is not changed here: the strip is read-only to the frame lookup. */
  const float strobe = seq->strobe < 1.0f ? 1.0f : seq->strobe;
  if (strobe > 1.0f) {
    // Rounds down to a multiple of the strobe, so an image is repeated: with strobe 3 the indices
    // 6, 7 and 8 all give 6.
    index -= int(std::fmod(float(index), strobe));
  }
  return index;
}

TStripElem *seq_tstripelems_alloc(int count, const char *tag)
{
  if (count <= 0) {
    return nullptr;
  }
  TStripElem *array = MEM_calloc_array<TStripElem>(size_t(count), tag);
  if (array) {
    for (int i = 0; i < count; i++) {
      // Zeroed memory would mean ok is 0, the mark of a failed frame, and image and movie strips
      // would not be built.
      array[i].ok = 1;
    }
  }
  return array;
}

static void seq_tstripelem_clear(TStripElem *slot)
{
  IMB_imbuf_release(slot->ibuf);
  IMB_imbuf_release(slot->ibuf_comp);
  slot->ibuf = nullptr;
  slot->ibuf_comp = nullptr;
  // These point to the slots of the input strips, which own their images, so they are only
  // forgotten. The slot's number is kept.
  slot->se1 = slot->se2 = slot->se3 = nullptr;
  // A frame that failed before may be tried again after this.
  slot->ok = 1;
}

// The count has to be the one the array was made with. A null array is accepted with any count.
void seq_tstripelems_free(int count, TStripElem *array)
{
  if (!array) {
    return;
  }
  for (int i = 0; i < count; i++) {
    IMB_imbuf_release(array[i].ibuf);
    IMB_imbuf_release(array[i].ibuf_comp);
  }
  MEM_free_block(array);
}

/* The still array, (re)made when the strip now holds more still frames than it was made for. */
static TStripElem *seq_still_array(TStripElem **array, int *made_for, int needed,
                                   const char *tag)
{
  // Growing the array drops the images it held. When the strip has fewer stills than before, the
  // larger array is kept.
  if (!*array || needed > *made_for) {
    seq_tstripelems_free(*made_for, *array);
    *array = seq_tstripelems_alloc(needed, tag);
    *made_for = *array ? needed : 0;
  }
  return *array;
}

TStripElem *seq_tstripelem_get(Sequence *seq, int cfra)
{
  Strip *strip = seq->strip;
  if (!strip) {
    return nullptr;
  }
  const int index = seq_frame_index(cfra, seq);
  // Covers frames where the strip is not shown and strips without length, so callers have to
  // expect null.
  if (index == -1) {
    return nullptr;
  }
  /* Slots stand for content frames: a length change makes every slot stale. */
  if (strip->tstripdata && strip->len != seq->len) {
    seq_strip_cache_reset(seq);
  }
  if (!strip->tstripdata && seq->len > 0) {
    strip->tstripdata = seq_tstripelems_alloc(seq->len, "tstripelems");
    // Records the size of the array just made. The test above and the freeing code rely on it.
    strip->len = seq->len;
  }
  if (!strip->tstripdata) {
    return nullptr;
  }
  TStripElem *slot = nullptr;
  // A replacing effect with an input does not use the still arrays. Frames outside its content
  // share the first or last slot of the content array, since the index is clamped.
  const bool content_from_inputs = (seq->type & SEQ_TYPE_EFFECT) &&
                                   seq->blend_mode == SEQ_BLEND_REPLACE && seq->seq1;
  if (!content_from_inputs && cfra < seq->start) {
    TStripElem *stills = seq_still_array(&strip->tstripdata_startstill, &strip->startstill,
                                         seq->startstill, "tstripelems_startstill");
    // Counts backwards from the content: with start 10, frame 9 gives 0 and frame 7 gives 2. The
    // display range can reach further than the still array, hence the bound below.
    const int i = seq->start - cfra - 1;
    slot = (stills && i < strip->startstill) ? stills + i : nullptr;
  }
  else if (!content_from_inputs && cfra > seq->start + seq->len - 1) {
    TStripElem *stills = seq_still_array(&strip->tstripdata_endstill, &strip->endstill,
                                         seq->endstill, "tstripelems_endstill");
    // With start 10 and length 5, frame 15 is the first one after the content and gives 0, and
    // frame 17 gives 2.
    const int i = cfra - seq->start - seq->len;
    slot = (stills && i < strip->endstill) ? stills + i : nullptr;
  }
  else if (index < strip->len) {
    slot = strip->tstripdata + index;
  }
  if (slot) {
    // Still slots get the clamped content index too. The stills are chosen by this number, so it
    // must be set before the slot is filled.
    slot->nr = index;
  }
  return slot;
}

StripElem *seq_stripelem_get(Sequence *seq, int cfra)
{
  const Strip *strip = seq->strip;
  if (!strip || !strip->stripdata) {
    return nullptr;
  }
  const int index = seq_frame_index(cfra, seq);
  if (index == -1) {
    return nullptr;
  }
  // A movie has one file for all of its frames, so the index does not matter here.
  if (seq->type == SEQ_TYPE_MOVIE) {
    return strip->stripdata;
  }
  /* A document's file list may be shorter than the strip claims. */
  const long long entry = (long long)index + seq->anim_startofs;
  // The number of entries comes from the size of the allocation, not from the stored length. The
  // wide type keeps the sum of index and offset from overflowing.
  const long long held = (long long)(MEM_block_length(strip->stripdata) / sizeof(StripElem));
  if (entry < 0 || entry >= held) {
    return nullptr;
  }
  return strip->stripdata + entry;
}

void seq_strip_cache_reset(Sequence *seq)
{
  Strip *strip = seq->strip;
  if (!strip) {
    return;
  }
  seq_tstripelems_free(strip->len, strip->tstripdata);
  seq_tstripelems_free(strip->endstill, strip->tstripdata_endstill);
  seq_tstripelems_free(strip->startstill, strip->tstripdata_startstill);
  strip->tstripdata = strip->tstripdata_endstill = strip->tstripdata_startstill = nullptr;
  strip->startstill = strip->endstill = 0;
  IMB_imbuf_release(strip->ibuf_startstill);
  IMB_imbuf_release(strip->ibuf_endstill);
  strip->ibuf_startstill = strip->ibuf_endstill = nullptr;
  // Set last, because until the arrays are freed above this is still the size of the old content
  // array.
  strip->len = seq->len;
}

static bool seq_ibuf_has_pixels(const ImBuf *ibuf)
{
  return ibuf->byte_pixels || ibuf->float_pixels;
}

static bool seq_ibuf_stale(const ImBuf *ibuf, int width, int height)
{
  // A missing image is not stale. One without pixels is, even if its size fits.
  return ibuf && (ibuf->width != width || ibuf->height != height || !seq_ibuf_has_pixels(ibuf));
}

void seq_tstripelem_discard_stale(TStripElem *slot, int width, int height)
{
  if (seq_ibuf_stale(slot->ibuf, width, height)) {
    IMB_imbuf_release(slot->ibuf);
    slot->ibuf = nullptr;
    // The slot is made ready for building again. The composite below has no such mark, so ok is
    // left alone there.
    slot->ok = 1;
  }
  if (seq_ibuf_stale(slot->ibuf_comp, width, height)) {
    IMB_imbuf_release(slot->ibuf_comp);
    slot->ibuf_comp = nullptr;
  }
}

void seq_stills_discard_empty(Strip *strip)
{
  // A still without pixels would otherwise be copied into a slot as if it were a finished frame.
  if (strip->ibuf_startstill && !seq_ibuf_has_pixels(strip->ibuf_startstill)) {
    IMB_imbuf_release(strip->ibuf_startstill);
    strip->ibuf_startstill = nullptr;
  }
  if (strip->ibuf_endstill && !seq_ibuf_has_pixels(strip->ibuf_endstill)) {
    IMB_imbuf_release(strip->ibuf_endstill);
    strip->ibuf_endstill = nullptr;
  }
}

void seq_stills_fetch(Sequence *seq, TStripElem *slot)
{
  Strip *strip = seq->strip;
  // An image the slot already has, such as a proxy, takes precedence over the still.
  if (!strip || slot->ibuf) {
    return;
  }
  if (slot->nr == 0 && strip->ibuf_startstill) {
    IMB_cachelimit_touch(strip->ibuf_startstill);
    // The slot gets a copy because its image is filtered afterwards, while the still has to stay
    // as it was read.
    slot->ibuf = IMB_imbuf_duplicate(strip->ibuf_startstill);
  }
  else if (slot->nr == seq->len - 1 && seq->len != 1 && strip->ibuf_endstill) {
    IMB_cachelimit_touch(strip->ibuf_endstill);
    slot->ibuf = IMB_imbuf_duplicate(strip->ibuf_endstill);
  }
}

static void seq_still_keep(ImBuf **still, const ImBuf *frame)
{
  IMB_imbuf_release(*still);
  *still = IMB_imbuf_duplicate(frame);
  // Added without a hold, unlike the images of slots, so the limiter may drop a still when memory
  // is needed.
  IMB_cachelimit_add(*still);
  IMB_cachelimit_touch(*still);
}

void seq_stills_store(Sequence *seq, TStripElem *slot)
{
  Strip *strip = seq->strip;
  if (!strip || !slot->ibuf) {
    return;
  }
  if (slot->nr == 0) {
    seq_still_keep(&strip->ibuf_startstill, slot->ibuf);
  }
  // A strip of one frame has the same first and last frame. Only the start still is kept then, and
  // the fetch tests the length in the same way.
  if (slot->nr == seq->len - 1 && seq->len != 1) {
    seq_still_keep(&strip->ibuf_endstill, slot->ibuf);
  }
}

void seq_meta_frame_discard(ListBase *list, int cfra)
{
  for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
    // Passes over children that are muted, are sounds, lie outside the channel range or are not
    // shown at this frame.
    if ((seq->flag & SEQ_MUTE) || seq->type == SEQ_TYPE_SOUND || seq->machine < 0 ||
        seq->machine > SEQ_CHANNEL_LIMIT || cfra < seq->startdisp || cfra >= seq->enddisp) {
      continue;
    }
    if (TStripElem *slot = seq_tstripelem_get(seq, cfra)) {
      seq_tstripelem_clear(slot);
    }
  }
}

// The images go but the array stays at its size, so slots can be filled again without a new
// allocation.
static void seq_slots_clear(TStripElem *array, int count)
{
  for (int i = 0; array && i < count; i++) {
    seq_tstripelem_clear(array + i);
  }
}

void seq_free_images(Scene *scene, ListBase *list, int only_when_over_limit)
{
  if (!list) {
    return;
  }
  if (only_when_over_limit) {
    const size_t max = size_t(MEM_cache_limiter_get_maximum());
    // A maximum of 0 means there is no limit to exceed, so nothing is freed. Mapped memory counts
    // towards the limit too.
    if (max == 0 || MEM_bytes_in_use() + MEM_mapped_bytes_in_use() <= max) {
      return;
    }
  }
  for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
    if (Strip *strip = seq->strip) {
      seq_slots_clear(strip->tstripdata, strip->len);
      seq_slots_clear(strip->tstripdata_startstill, strip->startstill);
      seq_slots_clear(strip->tstripdata_endstill, strip->endstill);
      IMB_imbuf_release(strip->ibuf_startstill);
      IMB_imbuf_release(strip->ibuf_endstill);
      strip->ibuf_startstill = strip->ibuf_endstill = nullptr;
    }
    if (seq->type == SEQ_TYPE_MOVIE && seq->anim) {
      // seq_build_movie opens the file again when the next frame is needed.
      IMB_anim_close(seq->anim);
      seq->anim = nullptr;
    }
    if (seq->type == SEQ_TYPE_SPEED) {
      seq_speed_frame_map_rebuild(scene, seq, 1);
    }
    if (seq->type == SEQ_TYPE_META) {
      // Passes 0 because the limit was already checked. Checking it again could spare the children
      // once the images freed so far had brought memory below the limit.
      seq_free_images(scene, &seq->seqbase, 0);
    }
  }
}

bool seq_update_changed_recursive(Scene *scene, Sequence *seq, Sequence *changed, int len_change,
                                  int image_change)
{
  bool affected = seq == changed;
  for (Sequence *child = static_cast<Sequence *>(seq->seqbase.first); child;
       child = child->next) {
    // The call stands on the right of |=, so it runs even when a match was already found, and each
    // child gets its own update.
    affected |= seq_update_changed_recursive(scene, child, changed, len_change, image_change);
  }
  if (seq->seq1) {
    affected |= seq_update_changed_recursive(scene, seq->seq1, changed, len_change,
                                             image_change);
  }
  // An input connected twice is visited only once from here.
  if (seq->seq2 && seq->seq2 != seq->seq1) {
    affected |= seq_update_changed_recursive(scene, seq->seq2, changed, len_change,
                                             image_change);
  }
  if (seq->seq3 && seq->seq3 != seq->seq1 && seq->seq3 != seq->seq2) {
    affected |= seq_update_changed_recursive(scene, seq->seq3, changed, len_change,
                                             image_change);
  }
  // A strip that neither is the changed one nor depends on it through children or inputs keeps its
  // images and bounds.
  if (!affected) {
    return false;
  }
  if (image_change) {
    if (seq->strip) {
      seq_slots_clear(seq->strip->tstripdata, seq->strip->len);
    }
    if (seq->type == SEQ_TYPE_MOVIE && seq->anim) {
      IMB_anim_close(seq->anim);
      seq->anim = nullptr;
    }
    if (seq->type == SEQ_TYPE_SPEED) {
      seq_speed_frame_map_rebuild(scene, seq, 1);
    }
  }
  if (len_change) {
    // Children and inputs were handled further up, so the bounds are worked out from their new
    // values.
    seq_update_bounds(scene, seq);
  }
  return true;
}

void seq_update_changed(Scene *scene, Sequence *changed, int len_change, int image_change)
{
  Editing *ed = scene ? scene->ed : nullptr;
  if (!ed) {
    return;
  }
  for (Sequence *seq = static_cast<Sequence *>(ed->seqbase.first); seq; seq = seq->next) {
    // The result is not needed at the top level. A strip that is in this list and also feeds an
    // effect is reached more than once.
    seq_update_changed_recursive(scene, seq, changed, len_change, image_change);
  }
}
