/* Frame building: which strips make up a frame, building each (through effects, speed strips
 * and metas) and compositing them bottom to top into the slots' composites. */

#include "SEQ_render.h"

#include "SEQ_cache.h"
#include "SEQ_effects.h"
#include "SEQ_speed.h"

#include "IMB_cache.h"
#include "IMB_convert.h"
#include "IMB_imbuf.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "RNA_access.h"

#include "scene_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Builds the image of a frame by finding the strips visible at it, building each one's image in
// its slot and blending them upwards until the top strip's slot holds the composite. Effects and
// speed strips first build their inputs through do_build_seq_recursively, which leads back into
// the same functions. Images stay in the slots, so a later request can reuse them. The limiter's
// holds run through all of it: a built image or composite comes back held, and whoever used it
// drops that hold. The entry points at the end differ in the strips they show and in whether they
// drop the last hold.
static void seq_limiter_take(ImBuf *ibuf)
{
  IMB_cachelimit_add(ibuf);
  IMB_cachelimit_hold(ibuf);
  IMB_cachelimit_touch(ibuf);
}

// Undoes the hold of one seq_limiter_take; the slot keeps its pointer to the image.
static void seq_limiter_drop(ImBuf *ibuf)
{
  IMB_cachelimit_release(ibuf);
}

// Only reports to stderr and changes nothing. One hold is what a finished build should leave.
// Several can be legitimate when an image is shared, so they are reported only in debug mode,
// while a count below one is always reported.
static void seq_check_refcount(const ImBuf *ibuf, const char *kind, const char *tag)
{
  if (!ibuf) {
    return;
  }
  const int count = IMB_cachelimit_holds(ibuf);
  if (count == 1 || (count >= 2 && !(QKE_globals.flags & QKE_GFLAG_DEBUG))) {
    return;
  }
  std::fprintf(stderr, "sequencer: (%s) %s: suspicious memcache limiter refcount: %d\n", kind,
               tag, count);
}

void seq_check_limiter_refcount(const TStripElem *slot, const char *tag)
{
  if (slot) {
    seq_check_refcount(slot->ibuf, "ibuf", tag);
  }
}

void seq_check_limiter_refcount_comp(const TStripElem *slot, const char *tag)
{
  if (slot) {
    seq_check_refcount(slot->ibuf_comp, "ibuf comp", tag);
  }
}

// Accepts null, so the entries of a channel table can be passed without a check.
static bool seq_is_rendered(const Sequence *seq)
{
  return seq && !(seq->flag & SEQ_MUTE) && seq->type != SEQ_TYPE_SOUND;
}

/* Which strips. */

int seq_channel_strips_at_frame(Sequence **table, ListBase *list, int cfra)
{
  std::fill(table, table + SEQ_RENDER_CHANNELS, nullptr);
  int count = 0;
  for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
    // The shown range is half open: a strip with startdisp 10 and enddisp 20 covers frames 10 to
    // 19. The channel test keeps the index inside the table.
    if (seq->startdisp <= cfra && cfra < seq->enddisp && seq->machine >= 0 &&
        seq->machine < SEQ_RENDER_CHANNELS) {
      // When two strips share a channel, the later one in the list wins the entry, yet both are
      // counted. Callers should use the result only to tell none from some.
      table[seq->machine] = seq;
      count++;
    }
  }
  return count;
}

// Fills out from bottom to top and returns the count; out needs room for SEQ_RENDER_CHANNELS
// entries. A channel of 1 or more is the highest one looked at, while 0 or less means the topmost
// rendered strip. Muted and sound strips are left out.
int seq_visible_strips_at_frame(ListBase *list, int cfra, int channel, Sequence **out)
{
  if (channel >= SEQ_RENDER_CHANNELS || !list) {
    return 0;
  }
  Sequence *table[SEQ_RENDER_CHANNELS];
  if (seq_channel_strips_at_frame(table, list, cfra) == 0) {
    return 0;
  }
  if (channel >= 1) {
    // Only an empty channel ends the search. A muted strip in it passes, and the strips below it
    // are then shown.
    if (!table[channel]) {
      return 0;
    }
  }
  else {
    channel = 0;
    for (int c = SEQ_RENDER_CHANNELS - 1; c > 0; c--) {
      if (seq_is_rendered(table[c])) {
        channel = c;
        break;
      }
    }
  }
  // The highest replacing strip hides everything under it, so the result starts there. With strips
  // in channels 1, 2 and 3 and the one in 2 replacing, out receives those of 2 and 3.
  int base = 0;
  for (int c = channel; c >= 0; c--) {
    if (seq_is_rendered(table[c]) && table[c]->blend_mode == SEQ_BLEND_REPLACE) {
      base = c;
      break;
    }
  }
  int count = 0;
  for (int c = base; c <= channel; c++) {
    if (seq_is_rendered(table[c])) {
      out[count++] = table[c];
    }
  }
  return count;
}

// These modes expect the strip as their first input and the composite below as the second; the
// other modes take them the other way round. seq_blend_early_out and seq_stack_blend must both
// follow this, or the early out would name the wrong image.
static bool seq_blend_takes_strip_first(int blend_mode)
{
  return blend_mode == SEQ_TYPE_ALPHAOVER || blend_mode == SEQ_TYPE_ALPHAUNDER ||
         blend_mode == SEQ_TYPE_OVERDROP;
}

/* Factors past [0, 1] (a fader curve beyond its keys, a damaged document) work as the nearest
 * end: the byte kernels would wrap around and the gamma cross index outside its tables. NaN
 * is 0. */
static float seq_factor_clamp(float factor)
{
  return factor > 0.0f ? std::min(factor, 1.0f) : 0.0f;
}

// The opacity is a percentage: 50 gives 0.5, and 150 is clamped to 1.
static float seq_blend_factor(const Sequence *seq)
{
  return seq_factor_clamp(seq->blend_opacity / 100.0f);
}

// Answers in terms of the stack, whatever order the blend mode uses: INPUT1 is the composite below
// and INPUT2 the strip itself. If an alpha-over test answers INPUT1, it means its own first input,
// the strip, so this returns INPUT2. A blend without a test shows the strip alone.
int seq_blend_early_out(Sequence *seq)
{
  const SeqEffectOps ops = seq_blend_get(seq);
  if (!ops.early_out_test) {
    return SEQ_EARLY_OUT_USE_INPUT2;
  }
  const float fac = seq_blend_factor(seq);
  int r = ops.early_out_test(seq, fac, fac);
  if (seq_blend_takes_strip_first(seq->blend_mode)) {
    if (r == SEQ_EARLY_OUT_USE_INPUT1) {
      r = SEQ_EARLY_OUT_USE_INPUT2;
    }
    else if (r == SEQ_EARLY_OUT_USE_INPUT2) {
      r = SEQ_EARLY_OUT_USE_INPUT1;
    }
  }
  return r;
}

/* Effects. */

void seq_effect_factors(Scene *scene, Sequence *seq, int cfra, float *r_fac, float *r_facf)
{
  if (seq->flag & SEQ_USE_EFFECT_DEFAULT_FADE) {
    seq_effect_get(seq).default_factor(seq, float(cfra), r_fac, r_facf);
  }
  else {
    // An animated fader wins over the value stored in the strip. With fields, the second factor is
    // read half a frame later, so at frame 10 the curve is evaluated at 10 and 10.5.
    StructRNA *type = RNA_struct_find("Sequence");
    FCurve *curve = (scene && type) ?
                        QKE_fcurve_of_data_property(&scene->id, seq, type, "effect_fader", 0) :
                        nullptr;
    if (curve) {
      *r_fac = QKE_fcurve_value_at(curve, float(cfra));
      *r_facf = (scene->r.mode & R_FIELDS) ? QKE_fcurve_value_at(curve, float(cfra) + 0.5f) :
                                             *r_fac;
    }
    else {
      *r_fac = *r_facf = seq->effect_fader;
    }
  }
  *r_fac = seq_factor_clamp(*r_fac);
  *r_facf = seq_factor_clamp(*r_facf);
  // Without fields both rows of a pair must get the same weight, even if default_factor set two
  // different ones.
  if (!scene || !(scene->r.mode & R_FIELDS)) {
    *r_facf = *r_fac;
  }
}

/* The slot's image becomes input's very image, or black without one. */
static void seq_slot_pass_through(TStripElem *slot, const TStripElem *input)
{
  if (input && input->ibuf) {
    // The image is shared by reference and not copied, so a later change to its pixels shows in
    // both slots.
    if (slot->ibuf != input->ibuf) {
      IMB_imbuf_release(slot->ibuf);
      slot->ibuf = IMB_imbuf_ref(input->ibuf);
    }
  }
  else {
    seq_ibuf_make_black(slot->ibuf);
  }
}

/* Gives the input the pixel kind of the output. */
static void seq_ibuf_match_kind(ImBuf *input, bool use_float)
{
  if (use_float && !input->float_pixels) {
    IMB_byte_to_float_rect(input);
  }
  else if (!use_float && !input->byte_pixels) {
    IMB_float_to_byte_rect(input);
  }
}

// Runs the effect on the inputs found in se1 to se3, which must already be built. The result is
// left in slot->ibuf, which may afterwards be an input's own image instead of the one that was
// there on entry.
void seq_effect_execute(Scene *scene, int cfra, Sequence *seq, TStripElem *slot,
                        int render_size)
{
  const SeqEffectOps ops = seq_effect_get(seq);
  if (!ops.execute) {
    seq_ibuf_make_black(slot->ibuf);
    return;
  }
  float fac, facf;
  seq_effect_factors(scene, seq, cfra, &fac, &facf);
  const int r = ops.early_out_test(seq, fac, facf);
  ImBuf *out = slot->ibuf;
  switch (r) {
  // The effect makes its picture from nothing, so the size has to come from the output image.
  case SEQ_EARLY_OUT_NO_INPUT:
    ops.execute(scene, seq, cfra, fac, facf, out->width, out->height, render_size, nullptr,
                nullptr, nullptr, out);
    return;
  case SEQ_EARLY_OUT_USE_INPUT1:
    seq_slot_pass_through(slot, slot->se1);
    return;
  case SEQ_EARLY_OUT_USE_INPUT2:
    seq_slot_pass_through(slot, slot->se2);
    return;
  case SEQ_EARLY_OUT_COMPUTE:
    break;
  default:
    seq_ibuf_make_black(out);
    return;
  }
  if (!slot->se1 || !slot->se2 || !slot->se3 || !slot->se1->ibuf || !slot->se2->ibuf ||
      !slot->se3->ibuf) {
    seq_ibuf_make_black(out);
    return;
  }
  // The output decides the pixel kind. The inputs are converted to it first, so the effect finds
  // all its images in one kind.
  const bool use_float = out->float_pixels != nullptr;
  for (TStripElem *in : {slot->se1, slot->se2, slot->se3}) {
    seq_ibuf_match_kind(in->ibuf, use_float);
  }
  const int width = slot->se2->ibuf->width, height = slot->se2->ibuf->height;
  ops.execute(scene, seq, cfra, fac, facf, width, height, render_size, slot->se1->ibuf,
              slot->se2->ibuf, slot->se3->ibuf, out);
}

static void do_effect_seq_recursively(Scene *scene, Sequence *seq, int cfra, int render_size,
                                      int width, int height, TStripElem *slot)
{
  // The slot may still point to inputs of an earlier build; only those built below may be seen by
  // this one.
  slot->se1 = slot->se2 = slot->se3 = nullptr;
  float fac, facf;
  seq_effect_factors(scene, seq, cfra, &fac, &facf);
  const SeqEffectOps ops = seq_effect_get(seq);
  // The early out is asked before anything is built, so that inputs which would not show cost
  // nothing. An effect without a test counts as needing no input.
  const int r = ops.early_out_test ? ops.early_out_test(seq, fac, facf) : SEQ_EARLY_OUT_NO_INPUT;
  auto build = [&](Sequence *input) {
    return input ? do_build_seq_recursively(scene, input, cfra, render_size, width, height) :
                   nullptr;
  };
  switch (r) {
  case SEQ_EARLY_OUT_COMPUTE:
    slot->se1 = build(seq->seq1);
    slot->se2 = build(seq->seq2);
    slot->se3 = build(seq->seq3);
    break;
  case SEQ_EARLY_OUT_USE_INPUT1:
    slot->se1 = build(seq->seq1);
    break;
  case SEQ_EARLY_OUT_USE_INPUT2:
    slot->se2 = build(seq->seq2);
    break;
  default:
    break;
  }
  // This has to follow the inputs, as the effect reads them from the slot.
  do_build_seq_ibuf(scene, seq, slot, cfra, render_size, width, height);
  // Each input came back with a hold that kept it in memory while the output was made; that need
  // is now over.
  for (TStripElem *in : {slot->se1, slot->se2, slot->se3}) {
    if (in) {
      seq_limiter_drop(in->ibuf);
    }
  }
  seq_check_limiter_refcount(slot, "do_effect_seq_recursively");
}

static TStripElem *do_build_seq_single(Scene *scene, Sequence *seq, int cfra, int render_size,
                                       int width, int height)
{
  TStripElem *slot = seq_tstripelem_get(seq, cfra);
  if (!slot) {
    return nullptr;
  }
  // SEQ_TYPE_EFFECT is tested as a bit, so it covers every type that carries it. Speed strips do
  // not come here from do_build_seq_recursively, which sends them to their own handler.
  if (seq->type & SEQ_TYPE_EFFECT) {
    do_effect_seq_recursively(scene, seq, cfra, render_size, width, height, slot);
  }
  else {
    do_build_seq_ibuf(scene, seq, slot, cfra, render_size, width, height);
  }
  return slot;
}

/* A new image of the output size in the kind of input's image, holding input's very image or
 * black without one. */
static void seq_speed_slot_from(TStripElem *slot, const TStripElem *input, int width,
                                int height)
{
  ImBuf *in = input ? input->ibuf : nullptr;
  if (in) {
    slot->ibuf = IMB_imbuf_ref(in);
  }
  else {
    slot->ibuf = seq_ibuf_new(width, height, false);
  }
}

// A strip without settings does not blend.
static bool seq_speed_blends(const Sequence *seq)
{
  const auto *vars = static_cast<const SpeedControlVars *>(seq->effectdata);
  return vars && (vars->flags & SEQ_SPEED_BLEND);
}

// Shows the input strip at another frame, taken from the frame map. A position between two frames
// gives either the left frame or, with blending on, a mix of both.
static TStripElem *do_handle_speed_effect(Scene *scene, Sequence *seq, int cfra,
                                          int render_size, int width, int height)
{
  // Has to come before seq_speed_input_frame, which only reads the map. Without force, a map that
  // still fits the strip's length is kept.
  seq_speed_frame_map_rebuild(scene, seq, 0);
  TStripElem *slot = seq_tstripelem_get(seq, cfra);
  if (!slot) {
    return nullptr;
  }
  float frame;
  if (!seq->seq1 || !seq_speed_input_frame(seq, cfra, &frame)) {
    /* Nothing to map the frame to: transparent black. */
    seq_tstripelem_discard_stale(slot, width, height);
    if (!slot->ibuf) {
      slot->ibuf = seq_ibuf_new(width, height, false);
    }
    seq_limiter_take(slot->ibuf);
    seq_check_limiter_refcount(slot, "do_handle_speed_effect");
    return slot;
  }
  // A position of 12.25 gives 12 and 13, and a whole number gives the same frame twice, which
  // needs no mixing.
  const int left = int(std::floor(frame)), right = int(std::ceil(frame));
  TStripElem *in1 = nullptr, *in2 = nullptr;
  if (left == right || !seq_speed_blends(seq)) {
    seq_tstripelem_discard_stale(slot, width, height);
    if (!slot->ibuf) {
      in1 = do_build_seq_recursively(scene, seq->seq1, left, render_size, width, height);
      seq_speed_slot_from(slot, in1, width, height);
    }
  }
  else {
    // A kept image is given up only if it is smaller than the output in either direction or has no
    // pixels; a larger one stays.
    if (slot->ibuf && (slot->ibuf->width < width || slot->ibuf->height < height ||
                       (!slot->ibuf->byte_pixels && !slot->ibuf->float_pixels))) {
      IMB_imbuf_release(slot->ibuf);
      slot->ibuf = nullptr;
    }
    if (!slot->ibuf) {
      in1 = do_build_seq_recursively(scene, seq->seq1, left, render_size, width, height);
      in2 = do_build_seq_recursively(scene, seq->seq1, right, render_size, width, height);
      const bool use_float = in1 && in1->ibuf && in1->ibuf->float_pixels;
      slot->ibuf = seq_ibuf_new(width, height, use_float);
      // If either neighbour has no image, the new image is left as it was created.
      if (slot->ibuf && in1 && in1->ibuf && in2 && in2->ibuf) {
        seq_ibuf_match_kind(in1->ibuf, use_float);
        seq_ibuf_match_kind(in2->ibuf, use_float);
        // The distance from the left frame is the factor: 12.25 gives 0.25.
        const float f = frame - float(left);
        seq_effect_get(seq).execute(scene, seq, cfra, f, f, width, height, render_size,
                                    in1->ibuf, in2->ibuf, nullptr, slot->ibuf);
      }
    }
  }
  // Taken before the inputs are dropped, because the slot may share its image with in1. The other
  // order could leave that image without a hold for a moment.
  if (slot->ibuf) {
    seq_limiter_take(slot->ibuf);
  }
  for (TStripElem *in : {in1, in2}) {
    if (in) {
      seq_limiter_drop(in->ibuf);
    }
  }
  seq_check_limiter_refcount(slot, "do_handle_speed_effect");
  return slot;
}

// The way into building one strip, also used by effects and speed strips for their inputs. Returns
// null if the strip has no slot at this frame; otherwise the caller drops the hold on the slot's
// image when done with it.
TStripElem *do_build_seq_recursively(Scene *scene, Sequence *seq, int cfra, int render_size,
                                     int width, int height)
{
  TStripElem *slot = seq->type == SEQ_TYPE_SPEED ?
                         do_handle_speed_effect(scene, seq, cfra, render_size, width, height) :
                         do_build_seq_single(scene, seq, cfra, render_size, width, height);
  seq_check_limiter_refcount(slot, "do_build_seq_recursively");
  return slot;
}

/* The stack. */

/* A new transparent byte image of the output size, held by the limiter. */
static ImBuf *seq_empty_registered(int width, int height)
{
  ImBuf *ibuf = seq_ibuf_new(width, height, false);
  seq_limiter_take(ibuf);
  return ibuf;
}

/* Builds the strip and makes its image its composite (an empty one without an image). */
static void seq_stack_base(Scene *scene, Sequence *seq, TStripElem *slot, int cfra,
                           int render_size, int width, int height)
{
  do_build_seq_recursively(scene, seq, cfra, render_size, width, height);
  // The composite is the strip's own image, so the hold taken by the build serves for it too. Only
  // the empty replacement needs a hold of its own.
  slot->ibuf_comp = slot->ibuf ? IMB_imbuf_ref(slot->ibuf) : seq_empty_registered(width, height);
}

// Puts the strip's image over the composite of the slot below and stores the result as the upper
// slot's composite. Both images must be held on entry, as their holds are dropped here.
static void seq_stack_blend(Scene *scene, Sequence *seq, int cfra, TStripElem *lower,
                            TStripElem *upper, int render_size, int width, int height)
{
  ImBuf *below = lower->ibuf_comp, *image = upper->ibuf;
  if (!image) {
    return;
  }
  // One float image is enough to make the result float, so its precision is not lost to a byte
  // neighbour.
  const bool use_float = below->float_pixels || image->float_pixels;
  ImBuf *comp = seq_ibuf_new(width, height, use_float);
  if (!comp) {
    return;
  }
  seq_ibuf_match_kind(below, use_float);
  seq_ibuf_match_kind(image, use_float);
  const SeqEffectOps ops = seq_blend_get(seq);
  const float fac = seq_blend_factor(seq);
  if (ops.execute) {
    if (seq_blend_takes_strip_first(seq->blend_mode)) {
      ops.execute(scene, seq, cfra, fac, fac, width, height, render_size, image, below, nullptr,
                  comp);
    }
    else {
      ops.execute(scene, seq, cfra, fac, fac, width, height, render_size, below, image, nullptr,
                  comp);
    }
  }
  IMB_imbuf_release(upper->ibuf_comp);
  upper->ibuf_comp = comp;
  // The hold moves up the stack: the new composite gains one, and the two images it was made from
  // lose theirs. At the top only the final composite is still held for this frame.
  seq_limiter_take(comp);
  seq_limiter_drop(below);
  seq_limiter_drop(image);
}

// Returns the slot of the top visible strip, whose composite is the finished frame, or null if
// nothing is visible or that strip has no slot. The work goes down the stack to find where to
// start, then up again to blend.
TStripElem *do_build_seq_stack(Scene *scene, ListBase *list, int cfra, int channel,
                               int render_size, int width, int height)
{
  Sequence *seqs[SEQ_RENDER_CHANNELS];
  const int found = seq_visible_strips_at_frame(list, cfra, channel, seqs);
  if (found == 0) {
    return nullptr;
  }
  TStripElem *top = seq_tstripelem_get(seqs[found - 1], cfra);
  if (!top) {
    return nullptr;
  }
  seq_tstripelem_discard_stale(top, width, height);
  // A composite that survived the check above already contains everything below it, so no strip
  // has to be built.
  if (top->ibuf_comp) {
    seq_limiter_take(top->ibuf_comp);
    return top;
  }

  /* Strips without a slot (no media record) take no part. */
  TStripElem *slots[SEQ_RENDER_CHANNELS];
  int n = 0;
  // Both arrays are packed together so that one index serves both. n never runs ahead of i, so
  // writing into seqs does not overwrite an entry still to be read.
  for (int i = 0; i < found; i++) {
    if (TStripElem *slot = seq_tstripelem_get(seqs[i], cfra)) {
      seqs[n] = seqs[i];
      slots[n++] = slot;
    }
  }
  // With one strip there is nothing to blend with, so its blend mode and opacity are not applied.
  if (n == 1) {
    do_build_seq_recursively(scene, seqs[0], cfra, render_size, width, height);
    if (top->ibuf) {
      top->ibuf_comp = IMB_imbuf_ref(top->ibuf);
    }
    return top;
  }

  /* Down to the first strip that hides everything below it. */
  int i = n - 1;
  for (; i >= 0; i--) {
    Sequence *seq = seqs[i];
    TStripElem *slot = slots[i];
    seq_tstripelem_discard_stale(slot, width, height);
    // A kept composite further down is as good a start as a strip that hides the rest.
    if (slot->ibuf_comp) {
      seq_limiter_take(slot->ibuf_comp);
      break;
    }
    // A replacing strip is not a blend effect, so it is settled here without asking for one.
    const int early_out = seq->blend_mode == SEQ_BLEND_REPLACE ? SEQ_EARLY_OUT_USE_INPUT2 :
                                                                   seq_blend_early_out(seq);
    if (early_out == SEQ_EARLY_OUT_NO_INPUT || early_out == SEQ_EARLY_OUT_USE_INPUT2) {
      seq_stack_base(scene, seq, slot, cfra, render_size, width, height);
      break;
    }
    if (early_out == SEQ_EARLY_OUT_USE_INPUT1) {
      // The composite below would show through, but there is none, so an empty image takes its
      // place.
      if (i == 0) {
        slot->ibuf_comp = seq_empty_registered(width, height);
        break;
      }
      // The strip itself does not show and is not built; the way up hands it the composite from
      // below.
      continue;
    }
    if (early_out == SEQ_EARLY_OUT_COMPUTE) {
      do_build_seq_recursively(scene, seq, cfra, render_size, width, height);
      // The blend on the way up needs an image, so a strip that produced none takes part as an
      // empty one.
      if (!slot->ibuf) {
        slot->ibuf = seq_empty_registered(width, height);
      }
      // The lowest strip has nothing to blend with and becomes the base as it is.
      if (i == 0) {
        slot->ibuf_comp = IMB_imbuf_ref(slot->ibuf);
        break;
      }
      continue;
    }
    /* An unknown early out hides what lies below. */
    seq_stack_base(scene, seq, slot, cfra, render_size, width, height);
    break;
  }
  i = std::max(i, 0);

  /* Up again, each strip over the composite below it. */
  for (int j = i + 1; j < n; j++) {
    TStripElem *lower = slots[j - 1], *upper = slots[j];
    const int early_out = seq_blend_early_out(seqs[j]);
    if (early_out == SEQ_EARLY_OUT_COMPUTE) {
      if (lower->ibuf_comp) {
        seq_stack_blend(scene, seqs[j], cfra, lower, upper, render_size, width, height);
      }
    }
    else if (early_out == SEQ_EARLY_OUT_USE_INPUT1 && lower->ibuf_comp) {
      IMB_imbuf_release(upper->ibuf_comp);
      // The same image moves up by reference, and its one hold with it, so nothing is taken or
      // dropped.
      upper->ibuf_comp = IMB_imbuf_ref(lower->ibuf_comp);
    }
  }
  return top;
}

/* Entry points. */

static ListBase *seq_shown_list(Editing *ed, int channel)
{
  ListBase *list = ed->seqbasep;
  // A negative channel counts back through the open metas and shows the list stored in the entry
  // it reaches. Other channels show the current list.
  if (channel < 0 && ed->metastack.first) {
    int count = 0;
    for (MetaStack *ms = static_cast<MetaStack *>(ed->metastack.first); ms; ms = ms->next) {
      count++;
    }
    // With three entries, -1 gives position 2, the last one, and -3 gives position 0, the first.
    // Anything further back is clamped to the first.
    int position = std::max(count + channel, 0);
    MetaStack *ms = static_cast<MetaStack *>(ed->metastack.first);
    while (position-- > 0 && ms->next) {
      ms = ms->next;
    }
    list = ms->oldbasep;
  }
  return list;
}

// The composite comes back still held, so the caller has to release it. It belongs to the slot,
// and the caller gets no reference of its own.
ImBuf *give_ibuf_seq_impl(Scene *scene, int width, int height, int cfra, int channel,
                          int render_size)
{
  Editing *ed = scene ? scene->ed : nullptr;
  if (!ed) {
    return nullptr;
  }
  ListBase *list = seq_shown_list(ed, channel);
  TStripElem *slot = do_build_seq_stack(scene, list, cfra, channel, render_size, width, height);
  if (!slot) {
    return nullptr;
  }
  seq_check_limiter_refcount_comp(slot, "give_ibuf_seq_impl");
  return slot->ibuf_comp;
}

// The same frame with the hold already dropped. The limiter may then discard the image, so a
// caller that keeps it longer needs its own hold or reference.
ImBuf *give_ibuf_seq_frame(Scene *scene, int width, int height, int cfra, int channel,
                           int render_size)
{
  ImBuf *ibuf = give_ibuf_seq_impl(scene, width, height, cfra, channel, render_size);
  seq_limiter_drop(ibuf);
  return ibuf;
}

// Builds the frame at once, before returning.
ImBuf *give_ibuf_seq_queued(Scene *scene, int width, int height, int cfra, int channel,
                            int render_size)
{
  return give_ibuf_seq_frame(scene, width, height, cfra, channel, render_size);
}

// Works on the list it is given, so a negative channel selects no meta here and simply means the
// topmost strip.
ImBuf *give_ibuf_seqbase(Scene *scene, int width, int height, int cfra, int channel,
                         int render_size, ListBase *list)
{
  TStripElem *slot = do_build_seq_stack(scene, list, cfra, channel, render_size, width, height);
  if (!slot) {
    return nullptr;
  }
  seq_check_limiter_refcount_comp(slot, "give_ibuf_seqbase");
  seq_limiter_drop(slot->ibuf_comp);
  return slot->ibuf_comp;
}

// Returns one strip's own image without the stack, so neither its blend mode nor its opacity is
// applied.
ImBuf *give_ibuf_seq_direct(Scene *scene, int width, int height, int cfra, int render_size,
                            Sequence *seq)
{
  TStripElem *slot = do_build_seq_recursively(scene, seq, cfra, render_size, width, height);
  if (!slot) {
    return nullptr;
  }
  seq_check_limiter_refcount(slot, "give_ibuf_seq_direct");
  seq_limiter_drop(slot->ibuf);
  return slot->ibuf;
}
