/* F-curve modifiers: the type table, the stack's time and value stages, and the stack's
 * management. */

#include "QKE_fcurve.h"

#include "anim_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QVI_listbase.h"
#include "QVI_noise.h"
#include "QVI_string.h"

#include "curve_types.h"
#include "idprop_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

/* ---------------------------------------------------------------------- */
/* Generator                                                               */

static void fcm_generator_free(FModifier *fcm)
{
  // Only the nested array is released. The settings block that holds this pointer is freed by
  // fmodifier_free_contents straight afterwards, so the pointer is not reset.
  FMod_Generator *data = static_cast<FMod_Generator *>(fcm->data);
  if (data->coefficients) {
    MEM_free_block(data->coefficients);
  }
}

// QKE_fmodifier_duplicate has already cloned the settings block byte for byte, so on entry both
// modifiers point at the same coefficient array. Giving the copy its own array keeps freeing one
// modifier from releasing memory the other still uses. A null source array needs no work, because
// the clone already holds the same null.
static void fcm_generator_copy(FModifier *fcm, const FModifier *src)
{
  FMod_Generator *gen = static_cast<FMod_Generator *>(fcm->data);
  const FMod_Generator *ogen = static_cast<const FMod_Generator *>(src->data);
  if (ogen->coefficients) {
    gen->coefficients = static_cast<float *>(MEM_duplicate_block(ogen->coefficients));
  }
}

// Expects a zeroed block, so mode and flag stay 0. Coefficients 0 and 1 give the polynomial 0 +
// 1*t, so a fresh generator replaces the curve's value with the evaluation time.
static void fcm_generator_new_data(void *mdata)
{
  FMod_Generator *data = static_cast<FMod_Generator *>(mdata);
  data->poly_order = 1;
  data->arraysize = 2;
  data->coefficients = MEM_calloc_array<float>(2, "FMod_Generator_Coefs");
  data->coefficients[0] = 0.0f;
  data->coefficients[1] = 1.0f;
}

// Brings the coefficient array into line with mode and poly_order, and must run after either
// changes. Mode 0 needs one coefficient per power, so order 3 gives 4; mode 1 needs a pair per
// factor, so order 3 gives 6. Any other mode leaves the array as it is.
static void fcm_generator_verify(FModifier *fcm)
{
  FMod_Generator *data = static_cast<FMod_Generator *>(fcm->data);
  int size;
  if (data->mode == 0) {
    size = data->poly_order + 1;
  }
  else if (data->mode == 1) {
    size = data->poly_order * 2;
  }
  else {
    return;
  }
  if (size < 0) {
    size = 0;
  }
  if (data->arraysize == size) {
    return;
  }
  float *nc = size > 0 ? MEM_calloc_array<float>(size_t(size), "FMod_Generator_Coefs") : nullptr;
  if (data->coefficients) {
    // The overlapping leading coefficients survive a resize, and slots gained by growing stay zero
    // from the calloc. When size is 0, keep is not positive, so the null nc is never written to.
    const int keep = data->arraysize < size ? data->arraysize : size;
    if (keep > 0) {
      std::memcpy(nc, data->coefficients, sizeof(float) * size_t(keep));
    }
    MEM_free_block(data->coefficients);
  }
  data->coefficients = nc;
  data->arraysize = size;
}

static void fcm_generator_evaluate(FCurve * /*fcu*/, FModifier *fcm, float *cvalue,
                                   float evaltime)
{
  FMod_Generator *data = static_cast<FMod_Generator *>(fcm->data);
  if (data->mode == 0) {
    if (data->poly_order == 0 || !data->coefficients) {
      return;
    }
    // Running powers of the time, each built from the one before. Coefficients 2, 3, 1 at time 4
    // give 2*1 + 3*4 + 1*16 = 30. The loop is bounded by arraysize rather than poly_order, so it
    // stays inside both arrays even if the order was changed without a verify.
    float *powers = MEM_calloc_array<float>(size_t(data->arraysize), "Poly Powers");
    float value = 0.0f;
    for (int i = 0; i < data->arraysize; i++) {
      powers[i] = i == 0 ? 1.0f : powers[i - 1] * evaltime;
      value += data->coefficients[i] * powers[i];
    }
    MEM_free_block(powers);
    *cvalue = (data->flag & 1) ? *cvalue + value : value;
  }
  else if (data->mode == 1) {
    if (data->poly_order == 0 || !data->coefficients) {
      return;
    }
    // Product of linear factors (a*t + b), starting from 1 so the first factor is taken unchanged.
    // Coefficients 1, -1, 2, 0 at time 3 give (3 - 1) * (6 + 0) = 12. The second loop condition
    // stops before a pair that the array does not fully hold.
    float value = 1.0f;
    for (int i = 0; i < data->poly_order && 2 * i + 1 < data->arraysize; i++) {
      value *= data->coefficients[2 * i] * evaltime + data->coefficients[2 * i + 1];
    }
    *cvalue = (data->flag & 1) ? *cvalue + value : value;
  }
}

// Public entry to the resize above. It checks the type before the cast, so it may be called on a
// modifier of any type.
void QKE_fmodifier_generator_verify(FModifier *fcm)
{
  if (fcm && fcm->type == FMODIFIER_TYPE_GENERATOR && fcm->data) {
    fcm_generator_verify(fcm);
  }
}

/* ---------------------------------------------------------------------- */
/* Built-in function                                                       */

static void fcm_fn_generator_new_data(void *mdata)
{
  // Amplitude and phase multiplier must be non-zero to be useful: left at zero, the function would
  // be flat and its argument would not move with time. The other fields keep the zeros of the new
  // block, which selects sine without additive mode.
  FMod_FunctionGenerator *data = static_cast<FMod_FunctionGenerator *>(mdata);
  data->amplitude = 1.0f;
  data->phase_multiplier = 1.0f;
}

static void fcm_fn_generator_evaluate(FCurve * /*fcu*/, FModifier *fcm, float *cvalue,
                                      float evaltime)
{
  FMod_FunctionGenerator *data = static_cast<FMod_FunctionGenerator *>(fcm->data);
  const double arg = data->phase_multiplier * evaltime + data->phase_offset;
  const bool additive = data->flag & 1;
  double value;
  // Cleared when the chosen function has no usable result at this argument. The cases then store a
  // placeholder 0.0 so that value is always initialised.
  bool valid = true;
  switch (data->type) {
    case 0:
      value = std::sin(arg);
      break;
    case 1:
      value = std::cos(arg);
      break;
    case 2:
      // Tangent has poles at pi/2 plus any multiple of pi; the remainder is zero exactly there.
      valid = std::fabs(std::fmod(arg - M_PI_2, M_PI)) >= ANIM_FLT_EPSILON;
      value = valid ? std::tan(arg) : 0.0;
      break;
    case 3:
      valid = arg > 0.0;
      value = valid ? std::sqrt(arg) : 0.0;
      break;
    case 4:
      valid = arg > 1.0;
      value = valid ? std::log(arg) : 0.0;
      break;
    case 5:
      // Normalised sinc. Near zero the quotient would be 0/0, so its limit of 1 is used instead.
      value = std::fabs(arg) < 0.0001 ? 1.0 : std::sin(M_PI * arg) / (M_PI * arg);
      break;
    default:
      std::printf("Invalid Function-Generator for F-Modifier - %d \n", data->type);
      return;
  }
  // With no usable result, additive mode leaves the incoming value alone, while replacing mode
  // outputs a plain 0. Amplitude and value_offset are not applied in either case.
  if (!valid) {
    if (!additive) {
      *cvalue = 0.0f;
    }
    return;
  }
  const float result = float(value) * data->amplitude + data->value_offset;
  *cvalue = additive ? *cvalue + result : result;
}

/* ---------------------------------------------------------------------- */
/* Envelope                                                                */

static void fcm_envelope_free(FModifier *fcm)
{
  FMod_Envelope *env = static_cast<FMod_Envelope *>(fcm->data);
  if (env->data) {
    MEM_free_block(env->data);
  }
}

// Same duty as fcm_generator_copy: the cloned block still shares the source's control points until
// they are duplicated here.
static void fcm_envelope_copy(FModifier *fcm, const FModifier *src)
{
  FMod_Envelope *env = static_cast<FMod_Envelope *>(fcm->data);
  const FMod_Envelope *oenv = static_cast<const FMod_Envelope *>(src->data);
  if (oenv->data) {
    env->data = static_cast<FCM_EnvelopeData *>(MEM_duplicate_block(oenv->data));
  }
}

static void fcm_envelope_new_data(void *mdata)
{
  // The reference range is -1 to 1 around a midval of 0, which comes from the zeroed block. There
  // are no control points yet, so evaluation passes values through until some are added.
  FMod_Envelope *env = static_cast<FMod_Envelope *>(mdata);
  env->min = -1.0f;
  env->max = 1.0f;
}

static void fcm_envelope_verify(FModifier * /*fcm*/) {}

// Rescales the value from the reference range (midval + min to midval + max) to the range
// interpolated from the control points at this time. The points must be sorted by time, since the
// first and last are taken as the ends and the search relies on neighbouring pairs.
static void fcm_envelope_evaluate(FCurve * /*fcu*/, FModifier *fcm, float *cvalue,
                                  float evaltime)
{
  FMod_Envelope *env = static_cast<FMod_Envelope *>(fcm->data);
  if (!env->data || env->totvert <= 0) {
    return;
  }
  const FCM_EnvelopeData *first = env->data;
  const FCM_EnvelopeData *last = env->data + (env->totvert - 1);
  float min, max;
  // Before the first point and after the last one, the nearest point's range is held rather than
  // extrapolated.
  if (first->time >= evaltime) {
    min = first->min;
    max = first->max;
  }
  else if (last->time <= evaltime) {
    min = last->min;
    max = last->max;
  }
  else {
    min = max = 0.0f;
    for (int a = 0; a + 1 < env->totvert; a++) {
      const FCM_EnvelopeData *prev = &env->data[a];
      const FCM_EnvelopeData *next = &env->data[a + 1];
      if (prev->time <= evaltime && next->time >= evaltime) {
        const float diff = next->time - prev->time;
        // Linear weight of the later point. Between times 10 and 20, time 12.5 gives after = 0.25
        // and before = 0.75. Two points at the same time would divide by zero, so the earlier one
        // takes full weight.
        const float after = diff != 0.0f ? (evaltime - prev->time) / diff : 0.0f;
        const float before = 1.0f - after;
        min = before * prev->min + after * next->min;
        max = before * prev->max + after * next->max;
        break;
      }
    }
  }
  const float range = env->max - env->min;
  // An empty reference range gives no scale to divide by, so the value passes through unchanged.
  if (range == 0.0f) {
    return;
  }
  // Position of the value inside the reference range. With min -1, max 1 and midval 0, a value of
  // 0.5 gives 1.5 / 2 = 0.75, which lands on 7.5 in an envelope running from 0 to 10. The factor
  // is not clamped, so values outside the reference range stay outside the envelope.
  const float fac = (*cvalue - (env->midval + env->min)) / range;
  *cvalue = min + fac * (max - min);
}

/* ---------------------------------------------------------------------- */
/* Cycles                                                                  */

struct tFCMED_Cycles {
  // Value shift worked out in the time stage and added in the value stage. It travels between them
  // in the modifier's edata.
  float cycyofs;
};

static void fcm_cycles_new_data(void *mdata)
{
  FMod_Cycles *data = static_cast<FMod_Cycles *>(mdata);
  // Mode 1 is plain repetition on both sides. The cycle counts stay 0, which means no limit.
  data->before_mode = data->after_mode = 1;
}

// Maps a time outside the keyed range back into it, so that the curve can be sampled there. Times
// within the range, an empty curve, mode 0 and a zero-length range all return the time unchanged.
static float fcm_cycles_time(FCurve *fcu, FModifier *fcm, float /*cvalue*/, float evaltime)
{
  FMod_Cycles *data = static_cast<FMod_Cycles *>(fcm->data);
  // Cycles works on the curve's own key range, so it has to be the first modifier. Found
  // elsewhere, it is flagged as disabled, and since fmodifier_skipped tests that flag, both stages
  // pass over it from then on.
  if (fcm->prev) {
    fcm->flag |= FMODIFIER_FLAG_DISABLED;
    return evaltime;
  }
  if (!fcu || fcu->totvert <= 0 || (!fcu->bezt && !fcu->fpt)) {
    return evaltime;
  }
  float prevkey[2], lastkey[2];
  if (fcu->bezt) {
    // vec[1] is the key itself, between its two handles; index 0 is time and index 1 is value.
    // Keys are taken to be in time order, so the first and last give the range.
    prevkey[0] = fcu->bezt[0].vec[1][0];
    prevkey[1] = fcu->bezt[0].vec[1][1];
    lastkey[0] = fcu->bezt[fcu->totvert - 1].vec[1][0];
    lastkey[1] = fcu->bezt[fcu->totvert - 1].vec[1][1];
  }
  else {
    prevkey[0] = fcu->fpt[0].vec[0];
    prevkey[1] = fcu->fpt[0].vec[1];
    lastkey[0] = fcu->fpt[fcu->totvert - 1].vec[0];
    lastkey[1] = fcu->fpt[fcu->totvert - 1].vec[1];
  }
  int side, mode, cycles;
  if (evaltime < prevkey[0]) {
    side = -1;
    mode = data->before_mode;
    cycles = data->before_cycles;
  }
  else if (evaltime > lastkey[0]) {
    side = 1;
    mode = data->after_mode;
    cycles = data->after_cycles;
  }
  else {
    return evaltime;
  }
  if (mode == 0) {
    return evaltime;
  }
  const float cycdx = lastkey[0] - prevkey[0];
  // A single key, or keys sharing one time, has no length to repeat, and the divisions and fmod
  // below would fail on it.
  if (cycdx == 0.0f) {
    return evaltime;
  }
  const float cycdy = lastkey[1] - prevkey[1];
  const float cycle = float(side) * (evaltime - prevkey[0]) / cycdx;
  if (cycles != 0 && cycle > float(cycles + 1)) {
    return evaltime;
  }
  // fmod keeps the sign of its first argument, so times before the first key give a negative
  // remainder, corrected at the end. With keys at 1 and 11, time 14 gives 3 and time -2 gives -3.
  const float cyct = std::fmod(evaltime - prevkey[0], cycdx);
  float result = evaltime;
  if (mode == 2) {
    tFCMED_Cycles *edata = static_cast<tFCMED_Cycles *>(fcm->edata);
    // Allocated on first use and reused if an earlier block is still waiting, so repeated time
    // stages do not leak.
    if (!edata) {
      edata = MEM_calloc_struct<tFCMED_Cycles>("tFCMED_Cycles");
      fcm->edata = edata;
    }
    // floor, not truncation, so that cycles before the range count downwards. For keys at 1 and
    // 11, time 14 is in cycle 1 and gains one cycdy, while time -2 is in cycle -1 and loses one.
    // This makes each repetition start where its neighbour ended.
    edata->cycyofs = std::floor((evaltime - prevkey[0]) / cycdx) * cycdy;
    result = prevkey[0] + cyct;
  }
  else if (mode == 3) {
    if (int(cycle) % 2 == 0) {
      result = prevkey[0] + cyct;
    }
    else {
      // Odd cycles after the range run backwards from the last key. With keys at 1 and 11, time 14
      // is in cycle 1 with remainder 3, so it samples time 8.
      result = (side < 0 ? prevkey[0] : lastkey[0]) - cyct;
    }
  }
  else {
    result = prevkey[0] + cyct;
  }
  // Lifts a negative remainder into the range: time -2 with keys at 1 and 11 stays at -2 after the
  // arithmetic above and becomes 8 here.
  if (result < prevkey[0]) {
    result += cycdx;
  }
  return result;
}

static void fcm_cycles_evaluate(FCurve * /*fcu*/, FModifier *fcm, float *cvalue,
                                float /*evaltime*/)
{
  // edata exists only when the time stage used mode 2. Freeing it here makes the offset count
  // once, so a later evaluation inside the keyed range does not pick up an old shift.
  if (fcm->edata) {
    *cvalue += static_cast<tFCMED_Cycles *>(fcm->edata)->cycyofs;
    MEM_free_block(fcm->edata);
    fcm->edata = nullptr;
  }
}

/* ---------------------------------------------------------------------- */
/* Noise                                                                   */

static void fcm_noise_new_data(void *mdata)
{
  FMod_Noise *data = static_cast<FMod_Noise *>(mdata);
  // Unit size and strength give a visible effect at once; modification 0 selects the centred
  // default blend in the evaluate function.
  data->size = 1.0f;
  data->strength = 1.0f;
  data->phase = 1.0f;
  data->depth = 0;
  data->modification = 0;
}

static void fcm_noise_evaluate(FCurve * /*fcu*/, FModifier *fcm, float *cvalue, float evaltime)
{
  FMod_Noise *data = static_cast<FMod_Noise *>(fcm->data);
  const float noise = QVI_turbulence(data->size, evaltime, data->phase, 0.1f, data->depth);
  switch (data->modification) {
    case 1:
      *cvalue += noise * data->strength;
      break;
    case 2:
      *cvalue -= noise * data->strength;
      break;
    case 3:
      *cvalue = *cvalue * noise * data->strength;
      break;
    default:
      *cvalue += (noise - 0.5f) * data->strength;
      break;
  }
}

/* ---------------------------------------------------------------------- */
/* Python                                                                  */

static void fcm_python_free(FModifier *fcm)
{
  FMod_Python *data = static_cast<FMod_Python *>(fcm->data);
  IDP_free_property(data->prop);
  data->prop = nullptr;
}

// Creates an empty property group for the settings. fcm_python_free releases it, so each modifier
// must own its own group.
static void fcm_python_new_data(void *mdata)
{
  FMod_Python *data = static_cast<FMod_Python *>(mdata);
  IDPropertyTemplate tmpl = {};
  data->prop = IDP_create(IDP_GROUP, tmpl, "PyFModifierProps");
}

static void fcm_python_copy(FModifier *fcm, const FModifier *src)
{
  FMod_Python *data = static_cast<FMod_Python *>(fcm->data);
  const FMod_Python *odata = static_cast<const FMod_Python *>(src->data);
  // Written even when the source has none, replacing the pointer shared through the block clone.
  data->prop = odata->prop ? IDP_duplicate(odata->prop) : nullptr;
}

static void fcm_python_evaluate(FCurve * /*fcu*/, FModifier * /*fcm*/, float * /*cvalue*/,
                                float /*evaltime*/)
{
}

/* ---------------------------------------------------------------------- */
/* Limits                                                                  */

static float fcm_limits_time(FCurve * /*fcu*/, FModifier *fcm, float /*cvalue*/, float evaltime)
{
  FMod_Limits *data = static_cast<FMod_Limits *>(fcm->data);
  if ((data->flag & 0x1) && evaltime < data->rect.xmin) {
    evaltime = data->rect.xmin;
  }
  if ((data->flag & 0x2) && evaltime > data->rect.xmax) {
    evaltime = data->rect.xmax;
  }
  return evaltime;
}

static void fcm_limits_evaluate(FCurve * /*fcu*/, FModifier *fcm, float *cvalue,
                                float /*evaltime*/)
{
  FMod_Limits *data = static_cast<FMod_Limits *>(fcm->data);
  // Bits 0x4 and 0x8 do the same for the value. The upper test runs second, so ymax wins if both
  // are set and ymin is larger.
  if ((data->flag & 0x4) && *cvalue < data->rect.ymin) {
    *cvalue = data->rect.ymin;
  }
  if ((data->flag & 0x8) && *cvalue > data->rect.ymax) {
    *cvalue = data->rect.ymax;
  }
}

/* ---------------------------------------------------------------------- */
/* Stepped                                                                 */

static void fcm_stepped_new_data(void *mdata)
{
  static_cast<FMod_Stepped *>(mdata)->step_size = 2.0f;
}

// Holds time still within blocks of step_size counted from offset. Outside the optional start and
// end frames, time passes through unstepped.
static float fcm_stepped_time(FCurve * /*fcu*/, FModifier *fcm, float /*cvalue*/, float evaltime)
{
  FMod_Stepped *data = static_cast<FMod_Stepped *>(fcm->data);
  if ((data->flag & 0x1) && evaltime < data->start_frame) {
    return evaltime;
  }
  if ((data->flag & 0x2) && evaltime > data->end_frame) {
    return evaltime;
  }
  if (data->step_size == 0.0f) {
    return evaltime;
  }
  // With offset 1 and step 2, time 4.5 gives 1.75, truncated to 1, and so returns 1 + 1*2 = 3.
  // Times from 3 up to just under 5 all sample frame 3.
  const float snapblock = std::trunc((evaltime - data->offset) / data->step_size);
  return data->offset + snapblock * data->step_size;
}

/* ---------------------------------------------------------------------- */
/* The type table                                                          */

static FModTypeEntry fmodifier_types[FMODIFIER_NUM_TYPES];
// Lets the table be filled on the first lookup instead of at start-up. It is set after the last
// entry is written.
static bool fmodifier_types_ready = false;

// Starts from a zeroed entry, so callbacks not assigned afterwards are null. Callers test for that
// before calling them.
static FModTypeEntry fmod_entry(short type, short size, short acttype, short requirements,
                                const char *name, const char *data_name)
{
  FModTypeEntry entry = {};
  entry.type = type;
  entry.size = size;
  entry.acttype = acttype;
  entry.requirements = requirements;
  QVI_str_copy_bounded(entry.name, name, sizeof(entry.name));
  QVI_str_copy_bounded(entry.data_name, data_name, sizeof(entry.data_name));
  return entry;
}

// Each index must equal the type number stored in its entry, because the lookup compares the two.
// Index 6 is left zeroed and so counts as unknown. A type whose settings own further memory needs
// both free_data and copy_data.
static void fmodifier_types_init()
{
  FModTypeEntry *t = fmodifier_types;
  t[1] = fmod_entry(1, sizeof(FMod_Generator), 3, 2, "Generator", "FMod_Generator");
  t[1].free_data = fcm_generator_free;
  t[1].copy_data = fcm_generator_copy;
  t[1].new_data = fcm_generator_new_data;
  t[1].verify_data = fcm_generator_verify;
  t[1].evaluate_modifier = fcm_generator_evaluate;

  t[2] = fmod_entry(2, sizeof(FMod_FunctionGenerator), 3, 2, "Built-In Function",
                    "FMod_FunctionGenerator");
  t[2].new_data = fcm_fn_generator_new_data;
  t[2].evaluate_modifier = fcm_fn_generator_evaluate;

  t[3] = fmod_entry(3, sizeof(FMod_Envelope), 2, 0, "Envelope", "FMod_Envelope");
  t[3].free_data = fcm_envelope_free;
  t[3].copy_data = fcm_envelope_copy;
  t[3].new_data = fcm_envelope_new_data;
  t[3].verify_data = fcm_envelope_verify;
  t[3].evaluate_modifier = fcm_envelope_evaluate;

  t[4] = fmod_entry(4, sizeof(FMod_Cycles), 0, 1, "Cycles", "FMod_Cycles");
  t[4].new_data = fcm_cycles_new_data;
  t[4].evaluate_modifier_time = fcm_cycles_time;
  t[4].evaluate_modifier = fcm_cycles_evaluate;

  t[5] = fmod_entry(5, sizeof(FMod_Noise), 2, 0, "Noise", "FMod_Noise");
  t[5].new_data = fcm_noise_new_data;
  t[5].evaluate_modifier = fcm_noise_evaluate;

  t[7] = fmod_entry(7, sizeof(FMod_Python), 3, 4, "Python", "FMod_Python");
  t[7].free_data = fcm_python_free;
  t[7].copy_data = fcm_python_copy;
  t[7].new_data = fcm_python_new_data;
  t[7].evaluate_modifier = fcm_python_evaluate;

  t[8] = fmod_entry(8, sizeof(FMod_Limits), 3, 4, "Limits", "FMod_Limits");
  t[8].evaluate_modifier_time = fcm_limits_time;
  t[8].evaluate_modifier = fcm_limits_evaluate;

  t[9] = fmod_entry(9, sizeof(FMod_Stepped), 3, 4, "Stepped", "FMod_Stepped");
  t[9].new_data = fcm_stepped_new_data;
  t[9].evaluate_modifier_time = fcm_stepped_time;
  fmodifier_types_ready = true;
}

const FModTypeEntry *QKE_fmodifier_typeinfo(int type)
{
  if (!fmodifier_types_ready) {
    fmodifier_types_init();
  }
  if (type < 0 || type >= FMODIFIER_NUM_TYPES) {
    std::printf("No valid F-Curve Modifier type-info data available. Type = %i \n", type);
    return nullptr;
  }
  // An unfilled slot holds type 0, so it fails the comparison; type 0 itself would match its empty
  // slot and needs the separate test. These cases return null without a message, unlike an index
  // out of range.
  return fmodifier_types[type].type == type && type != 0 ? &fmodifier_types[type] : nullptr;
}

const FModTypeEntry *QKE_fmodifier_typeinfo_of(const FModifier *fcm)
{
  return fcm ? QKE_fmodifier_typeinfo(fcm->type) : nullptr;
}

/* ---------------------------------------------------------------------- */
/* Stack management                                                        */

FModifier *QKE_fmodifier_append(ListBase *modifiers, int type)
{
  const FModTypeEntry *fmi = QKE_fmodifier_typeinfo(type);
  if (!modifiers || !fmi) {
    return nullptr;
  }
  // Matches the check in fcm_cycles_time, which disables a Cycles modifier that has another before
  // it.
  if (modifiers->first && type == FMODIFIER_TYPE_CYCLES) {
    std::printf("Error: Cannot add 'Cycles' modifier to F-Curve, as 'Cycles' modifier can only "
                "be first in stack. \n");
    return nullptr;
  }
  FModifier *fcm = MEM_calloc_struct<FModifier>("F-Curve Modifier");
  fcm->type = short(type);
  fcm->flag = FMODIFIER_FLAG_EXPANDED;
  QVI_list_push_back(modifiers, fcm);
  // Zeroed so that new_data needs to set only non-zero defaults, and so that types without that
  // callback still start in a known state.
  fcm->data = MEM_alloc_block_zeroed(size_t(fmi->size), fmi->data_name);
  if (fmi->new_data) {
    fmi->new_data(fcm->data);
  }
  return fcm;
}

FModifier *QKE_fmodifier_duplicate(const FModifier *src)
{
  if (!src) {
    return nullptr;
  }
  // A byte copy also takes over the source's links and pointers, so each is replaced below. edata
  // is reset rather than copied because it belongs to an evaluation in progress on the source.
  // Flags, including the active one, carry over.
  FModifier *fcm = static_cast<FModifier *>(MEM_duplicate_block(src));
  fcm->next = fcm->prev = nullptr;
  fcm->edata = nullptr;
  fcm->data = src->data ? MEM_duplicate_block(src->data) : nullptr;
  const FModTypeEntry *fmi = QKE_fmodifier_typeinfo_of(src);
  if (fmi && fmi->copy_data && fcm->data) {
    fmi->copy_data(fcm, src);
  }
  return fcm;
}

void QKE_fmodifier_list_duplicate(ListBase *dst, const ListBase *src)
{
  // Equal lists must be rejected, because releasing dst would free the modifiers about to be
  // copied. For the same reason dst must not be a shallow copy that still points at src's
  // modifiers.
  if (!dst || !src || dst == src) {
    return;
  }
  QKE_fmodifier_list_release(dst);
  for (const FModifier *fcm = static_cast<const FModifier *>(src->first); fcm; fcm = fcm->next) {
    QVI_list_push_back(dst, QKE_fmodifier_duplicate(fcm));
  }
}

static void fmodifier_free_contents(FModifier *fcm)
{
  const FModTypeEntry *fmi = QKE_fmodifier_typeinfo_of(fcm);
  if (fcm->data) {
    // Nested memory goes first, since free_data reads its pointers from the block freed next.
    if (fmi && fmi->free_data) {
      fmi->free_data(fcm);
    }
    MEM_free_block(fcm->data);
    fcm->data = nullptr;
  }
  if (fcm->edata) {
    MEM_free_block(fcm->edata);
    fcm->edata = nullptr;
  }
}

// Frees the modifier in every non-null case, so the pointer is dead afterwards whatever is
// returned. The result is 1 only if it was also unlinked from a list; 0 means either a null
// modifier or no list.
int remove_fmodifier(ListBase *modifiers, FModifier *fcm)
{
  if (!fcm) {
    return 0;
  }
  // Both calls are made while the two blocks still exist, before anything is freed.
  QKE_id_data_block_freed(nullptr, fcm->data);
  QKE_id_data_block_freed(nullptr, fcm);
  fmodifier_free_contents(fcm);
  if (modifiers) {
    QVI_list_unlink(modifiers, fcm);
    MEM_free_block(fcm);
    return 1;
  }
  std::printf("remove_fmodifier() - no modifier stack given \n");
  MEM_free_block(fcm);
  return 0;
}

void QKE_fmodifier_remove_at(ListBase *modifiers, int index)
{
  if (!modifiers) {
    return;
  }
  // A null link is harmless, as remove_fmodifier returns at once on null.
  remove_fmodifier(modifiers, static_cast<FModifier *>(QVI_list_link_at(modifiers, index)));
}

void QKE_fmodifier_list_release(ListBase *modifiers)
{
  if (!modifiers) {
    return;
  }
  FModifier *fcm = static_cast<FModifier *>(modifiers->first);
  while (fcm) {
    // Read before the removal, which frees the current node.
    FModifier *next = fcm->next;
    remove_fmodifier(modifiers, fcm);
    fcm = next;
  }
  modifiers->first = modifiers->last = nullptr;
}

FModifier *QKE_fmodifier_active(ListBase *modifiers)
{
  if (!modifiers) {
    return nullptr;
  }
  for (FModifier *fcm = static_cast<FModifier *>(modifiers->first); fcm; fcm = fcm->next) {
    if (fcm->flag & FMODIFIER_FLAG_ACTIVE) {
      return fcm;
    }
  }
  return nullptr;
}

void QKE_fmodifier_set_active(ListBase *modifiers, FModifier *active)
{
  if (!modifiers) {
    return;
  }
  // Clearing the whole list first leaves at most one active modifier; a null argument just
  // deselects. Membership of the list is not checked.
  for (FModifier *fcm = static_cast<FModifier *>(modifiers->first); fcm; fcm = fcm->next) {
    fcm->flag &= ~FMODIFIER_FLAG_ACTIVE;
  }
  if (active) {
    active->flag |= FMODIFIER_FLAG_ACTIVE;
  }
}

// Type 0 matches any type and a negative acttype matches any kind. An acttype of 0 is a wildcard
// only together with type 0; with a real type it is compared, so type 4 with 0 finds Cycles, while
// type 3 with 0 finds nothing because Envelope is registered as 2.
int QKE_fmodifier_list_has(const ListBase *modifiers, int type, int acttype)
{
  if (!modifiers || !modifiers->first) {
    return 0;
  }
  if (type == 0 && acttype == 0) {
    return 1;
  }
  for (const FModifier *fcm = static_cast<const FModifier *>(modifiers->first); fcm;
       fcm = fcm->next) {
    const FModTypeEntry *fmi = QKE_fmodifier_typeinfo_of(fcm);
    const bool type_ok = type == 0 || fcm->type == type;
    const bool kind_ok = acttype < 0 || (fmi && fmi->acttype == acttype);
    if (type_ok && kind_ok) {
      return 1;
    }
  }
  return 0;
}

static bool fmodifier_skipped(const FModifier *fcm)
{
  return fcm->flag & (FMODIFIER_FLAG_DISABLED | FMODIFIER_FLAG_MUTED);
}

// Runs from last to first, the reverse of the value stage. The first modifier sits closest to the
// curve, so its remapping is applied last, to the time the later ones have produced. Run this
// before QKE_fmodifiers_value, which consumes the offset Cycles leaves in edata.
float QKE_fmodifiers_time(ListBase *modifiers, FCurve *fcu, float cvalue, float evaltime)
{
  if (!modifiers || !modifiers->last) {
    return evaltime;
  }
  for (FModifier *fcm = static_cast<FModifier *>(modifiers->last); fcm; fcm = fcm->prev) {
    const FModTypeEntry *fmi = QKE_fmodifier_typeinfo_of(fcm);
    // Callbacks read fcm->data without checking it, so this test is what protects them.
    if (fmi && fmi->evaluate_modifier_time && !fmodifier_skipped(fcm) && fcm->data) {
      evaltime = fmi->evaluate_modifier_time(fcu, fcm, cvalue, evaltime);
    }
  }
  return evaltime;
}

void QKE_fmodifiers_value(ListBase *modifiers, FCurve *fcu, float *cvalue, float evaltime)
{
  if (!modifiers || !modifiers->first) {
    return;
  }
  for (FModifier *fcm = static_cast<FModifier *>(modifiers->first); fcm; fcm = fcm->next) {
    const FModTypeEntry *fmi = QKE_fmodifier_typeinfo_of(fcm);
    // Skip flags are read again here, so a Cycles modifier disabled during the time stage is left
    // out of this one too. Each modifier receives the value its predecessor wrote.
    if (fmi && fmi->evaluate_modifier && !fmodifier_skipped(fcm) && fcm->data) {
      fmi->evaluate_modifier(fcu, fcm, cvalue, evaltime);
    }
  }
}
