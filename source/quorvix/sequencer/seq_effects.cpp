/* The effect table: the callbacks of each effect kind and blend mode. Strips never keep the
 * record; it is filled again from the type on every request. */

#include "SEQ_effects.h"

#include "SEQ_plugin.h"
#include "SEQ_speed.h"
#include "seq_effects_intern.h"

#include "MEM_guardedalloc.h"

/* Defaults and shared callbacks. */

static void seq_effect_nothing(Sequence *) {}
static void seq_plugin_init_nothing(Sequence *, const char *) {}
static int seq_inputs_0() { return 0; }
static int seq_inputs_1() { return 1; }
static int seq_inputs_2() { return 2; }
static int seq_early_out_compute(Sequence *, float, float) { return SEQ_EARLY_OUT_COMPUTE; }
static int seq_early_out_no_input(Sequence *, float, float) { return SEQ_EARLY_OUT_NO_INPUT; }
static int seq_early_out_input1(Sequence *, float, float) { return SEQ_EARLY_OUT_USE_INPUT1; }
// Writes neither float, so whatever range the caller passed in stands.
static void seq_curve_range_nothing(Sequence *, FCurve *, float *, float *) {}

// Both fields must sit at the same end before blending is skipped. On the first frame of a
// 25-frame fade fac is 0 but facf is 0.5 / 25 = 0.02, so the frame is still computed for its odd
// rows.
static int fade_early_out(Sequence *, float fac, float facf)
{
  if (fac == 0.0f && facf == 0.0f) {
    return SEQ_EARLY_OUT_USE_INPUT1;
  }
  if (fac == 1.0f && facf == 1.0f) {
    return SEQ_EARLY_OUT_USE_INPUT2;
  }
  return SEQ_EARLY_OUT_COMPUTE;
}

// A zero factor leaves input 1 unchanged in add, subtract and multiply. There is no shortcut at 1,
// because a full factor still needs both inputs.
static int input2_early_out(Sequence *, float fac, float facf)
{
  return (fac == 0.0f && facf == 0.0f) ? SEQ_EARLY_OUT_USE_INPUT1 : SEQ_EARLY_OUT_COMPUTE;
}

static void default_factor_constant(Sequence *, float, float *r_fac, float *r_facf)
{
  *r_fac = *r_facf = 1.0f;
}

// Linear ramp over len frames from startdisp, with facf half a frame later for the second field.
// With startdisp 10 and len 20, frame 15 gives fac 5 / 20 = 0.25 and facf 5.5 / 20 = 0.275.
static void default_factor_fade(Sequence *seq, float cfra, float *r_fac, float *r_facf)
{
  /* A strip without length (its inputs apart) shows nothing; keep the factors finite. */
  if (seq->len <= 0) {
    *r_fac = *r_facf = 0.0f;
    return;
  }
  *r_fac = (cfra - float(seq->startdisp)) / float(seq->len);
  *r_facf = (cfra - float(seq->startdisp) + 0.5f) / float(seq->len);
}

static void effect_copy_data(Sequence *dst, Sequence *src)
{
  // The copy gets a block of its own, since each strip frees its effectdata. The old pointer in
  // dst is overwritten without being freed, so dst must not own a block here.
  dst->effectdata = src->effectdata ? MEM_duplicate_block(src->effectdata) : nullptr;
}

static void effect_free_data(Sequence *seq)
{
  if (seq->effectdata) {
    MEM_free_block(seq->effectdata);
  }
  // Clearing the pointer makes a second call harmless, and keeps seq_sequence_release_data, which
  // tests effectdata again after this callback, from freeing the block twice.
  seq->effectdata = nullptr;
}

// The kernels lay input 1 over (or under) input 2, so the swap decides which strip plays which
// part. It is not idempotent: a second call restores the old order.
static void alpha_over_init(Sequence *seq)
{
  Sequence *first = seq->seq1;
  seq->seq1 = seq->seq2;
  seq->seq2 = first;
}

/* Settings blocks; their defaults are part of the stored records. */

template<typename T> static T *seq_effectdata_replace(Sequence *seq, const char *tag)
{
  effect_free_data(seq);
  // Zeroed memory, so an init only has to set what differs from zero. On a failed allocation
  // effectdata ends up null and the old settings are already gone, which is why the inits test the
  // result before writing.
  T *vars = MEM_calloc_struct<T>(tag);
  seq->effectdata = vars;
  return vars;
}

static void wipe_init(Sequence *seq)
{
  // The zeroed block is the default as it stands; nothing is written through the pointer, so a
  // null result needs no test.
  seq_effectdata_replace<WipeVars>(seq, "wipevars");
}

static void glow_init(Sequence *seq)
{
  if (GlowVars *glow = seq_effectdata_replace<GlowVars>(seq, "glowvars")) {
    glow->fMini = 0.25f;
    glow->fClamp = 1.0f;
    glow->fBoost = 0.5f;
    glow->dDist = 3.0f;
    glow->dQuality = 3;
    glow->bNoComp = 0;
  }
}

static void transform_init(Sequence *seq)
{
  if (TransformVars *t = seq_effectdata_replace<TransformVars>(seq, "transformvars")) {
    t->ScalexIni = 1.0f;
    t->ScaleyIni = 1.0f;
    t->ScalexFin = 1.0f;
    t->ScaleyFin = 0.0f;
    t->percent = 1;
    t->interpolation = 1;
    t->uniform_scale = 0;
  }
}

static void color_init(Sequence *seq)
{
  if (SolidColorVars *c = seq_effectdata_replace<SolidColorVars>(seq, "solidcolor")) {
    c->col[0] = c->col[1] = c->col[2] = 0.5f;
  }
}

/* The table. */

SeqEffectOps *seq_effect_table_fill(SeqEffectOps *ops, int type)
{
  *ops = SeqEffectOps{};
  // These callbacks can be called for every type without a null test. execute and copy stay null
  // unless a case sets them, so callers have to check those two.
  ops->init = seq_effect_nothing;
  ops->plugin_init = seq_plugin_init_nothing;
  ops->input_count = seq_inputs_2;
  ops->load = seq_effect_nothing;
  ops->free = seq_effect_nothing;
  ops->early_out_test = seq_early_out_compute;
  ops->curve_range = seq_curve_range_nothing;
  ops->default_factor = default_factor_constant;

  switch (type) {
  case SEQ_TYPE_CROSS:
    ops->execute = cross_execute;
    ops->early_out_test = fade_early_out;
    ops->default_factor = default_factor_fade;
    break;
  case SEQ_TYPE_GAMCROSS:
    ops->execute = gamma_cross_execute;
    ops->early_out_test = fade_early_out;
    ops->default_factor = default_factor_fade;
    break;
  case SEQ_TYPE_ADD:
    ops->execute = add_execute;
    ops->early_out_test = input2_early_out;
    break;
  case SEQ_TYPE_SUB:
    ops->execute = subtract_execute;
    ops->early_out_test = input2_early_out;
    break;
  case SEQ_TYPE_MUL:
    ops->execute = mul_execute;
    ops->early_out_test = input2_early_out;
    break;
  case SEQ_TYPE_ALPHAOVER:
    ops->init = alpha_over_init;
    ops->execute = alpha_over_execute;
    break;
  case SEQ_TYPE_ALPHAUNDER:
    ops->init = alpha_over_init;
    ops->execute = alpha_under_execute;
    break;
  case SEQ_TYPE_OVERDROP:
    ops->execute = over_drop_execute;
    break;
  case SEQ_TYPE_PLUGIN:
    // A plugin is set up through plugin_init, which also takes a string; its plain init stays the
    // one that does nothing.
    ops->plugin_init = plugin_effect_init;
    ops->load = plugin_effect_load;
    ops->copy = plugin_effect_copy;
    ops->free = plugin_effect_free;
    ops->execute = plugin_effect_execute;
    ops->input_count = seq_inputs_1;
    ops->default_factor = default_factor_fade;
    break;
  case SEQ_TYPE_WIPE:
    ops->init = wipe_init;
    ops->execute = wipe_execute;
    ops->input_count = seq_inputs_1;
    ops->copy = effect_copy_data;
    ops->free = effect_free_data;
    ops->early_out_test = fade_early_out;
    ops->default_factor = default_factor_fade;
    break;
  case SEQ_TYPE_GLOW:
    ops->init = glow_init;
    ops->execute = glow_execute;
    ops->input_count = seq_inputs_1;
    ops->copy = effect_copy_data;
    ops->free = effect_free_data;
    break;
  case SEQ_TYPE_TRANSFORM:
    ops->init = transform_init;
    ops->execute = transform_execute;
    ops->input_count = seq_inputs_1;
    ops->copy = effect_copy_data;
    ops->free = effect_free_data;
    break;
  case SEQ_TYPE_COLOR:
    ops->init = color_init;
    ops->execute = color_execute;
    ops->input_count = seq_inputs_0;
    ops->copy = effect_copy_data;
    ops->free = effect_free_data;
    ops->early_out_test = seq_early_out_no_input;
    break;
  case SEQ_TYPE_SPEED:
    ops->init = speed_init;
    ops->input_count = seq_inputs_1;
    ops->load = speed_load;
    ops->copy = speed_copy;
    ops->free = speed_free;
    // Every factor answers with input 1, so a caller that honours the early-out never reaches
    // execute. It is still set, because seq_effect_input_count takes a null execute to mean no
    // effect and would return 0.
    ops->early_out_test = seq_early_out_input1;
    ops->curve_range = speed_curve_range;
    ops->execute = cross_execute;
    break;
  case SEQ_TYPE_MULTICAM:
    ops->execute = multicam_execute;
    ops->input_count = seq_inputs_0;
    ops->early_out_test = seq_early_out_no_input;
    break;
  // An unknown type keeps the defaults with a null execute, so free can still be called on it.
  default:
    break;
  }
  return ops;
}

static SeqEffectOps seq_ops_loaded(Sequence *seq, int type)
{
  SeqEffectOps ops;
  seq_effect_table_fill(&ops, type);
  // load runs once, on the first request after the flag was set; later requests only fill the
  // table.
  if (seq->flag & SEQ_EFFECT_NOT_LOADED) {
    ops.load(seq);
    seq->flag &= ~SEQ_EFFECT_NOT_LOADED;
  }
  return ops;
}

SeqEffectOps seq_effect_get(Sequence *seq)
{
  if (!(seq->type & SEQ_TYPE_EFFECT)) {
    // Here every callback is null, the usual do-nothing ones included, so a caller must test
    // before calling. seq_blend_get returns the same empty record for the replace mode.
    return SeqEffectOps{};
  }
  return seq_ops_loaded(seq, seq->type);
}

SeqEffectOps seq_blend_get(Sequence *seq)
{
  if (seq->blend_mode == SEQ_BLEND_REPLACE) {
    return SeqEffectOps{};
  }
  return seq_ops_loaded(seq, seq->blend_mode);
}

int seq_effect_input_count(int type)
{
  SeqEffectOps ops;
  seq_effect_table_fill(&ops, type);
  // The test on execute comes first because the default count is 2, which an unknown type would
  // otherwise report.
  return ops.execute ? ops.input_count() : 0;
}
