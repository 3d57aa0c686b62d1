/* The modes that change bone sizes, envelopes and rolls, key and strip times in the animation
 * editors (translate, slide, scale, extend), particle bake times and sequencer strips, with the
 * auto-snap of one key's time that moves its handles along. */
#include "transform.h"

#include "QKE_nla_strips.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "UI_view2d.h"

#include "anim_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <cmath>
#include <cstdio>

constexpr float TRANS_DEG_TO_RAD = 0.017453292f;
constexpr float TRANS_RAD_TO_DEG = 57.295779513f;
/* Time shown in seconds: graph editor flag, dopesheet and NLA flag. */
constexpr int TRANS_SACTION_DRAWTIME = 0x4;
constexpr int TRANS_SNLA_DRAWTIME = 0x4;

/* ---- Editor settings ---- */

int trans_time_snap_mode(const TransInfo *t)
{
  const void *space = trans_area_space(t);
  int mode = TRANS_AUTOSNAP_NONE;
  if (space) {
    switch (t->spacetype) {
      case TRANS_SPACE_DOPESHEET:
        mode = static_cast<const SpaceAction *>(space)->autosnap;
        break;
      case TRANS_SPACE_GRAPH:
        mode = static_cast<const SpaceIpo *>(space)->autosnap;
        break;
      case SPACE_NLA:
        mode = static_cast<const SpaceNla *>(space)->autosnap;
        break;
      default:
        break;
    }
  }
  // The invert modifier is a two-way switch, not a round trip: no snapping becomes frame snapping,
  // and every other mode, marker and step included, becomes none.
  if (t->modifiers & TM_SNAP_INVERT) {
    mode = (mode == TRANS_AUTOSNAP_NONE) ? TRANS_AUTOSNAP_FRAME : TRANS_AUTOSNAP_NONE;
  }
  return mode;
}

int trans_time_in_seconds(const TransInfo *t)
{
  const void *space = trans_area_space(t);
  if (!space) {
    return 0;
  }
  switch (t->spacetype) {
    case TRANS_SPACE_DOPESHEET:
      return (static_cast<const SpaceAction *>(space)->flag & TRANS_SACTION_DRAWTIME) ? 1 : 0;
    case TRANS_SPACE_GRAPH:
      return (static_cast<const SpaceIpo *>(space)->flag & TRANS_SIPO_DRAWTIME) ? 1 : 0;
    case SPACE_NLA:
      return (static_cast<const SpaceNla *>(space)->flag & TRANS_SNLA_DRAWTIME) ? 1 : 0;
    default:
      return 0;
  }
}

// Frames per second as rate over base, so 30 over 1.001 gives about 29.97. The result is above
// zero for any input, which lets callers divide by it: a missing scene or a rate of zero or less
// gives 1, and a base of zero or less counts as 1.
float trans_frames_per_second(const Scene *scene)
{
  if (!scene || scene->r.frs_sec <= 0) {
    return 1.0f;
  }
  const float base = scene->r.frs_sec_base > 0.0f ? scene->r.frs_sec_base : 1.0f;
  return float(scene->r.frs_sec) / base;
}

/* Whole seconds (in frames) when time is shown in seconds, else whole frames. */
static float trans_time_step_round(float v, float fps, bool seconds)
{
  // Adding 0.5 before the floor rounds to the nearest step. At 25 fps with seconds shown, 30
  // frames is 1.2 seconds and gives 25, while 40 frames is 1.6 seconds and gives 50. Without
  // seconds, 2.6 gives 3.
  return seconds ? fps * std::floor(v / fps + 0.5f) : std::floor(v + 0.5f);
}

// Without a view the frame is 0 for any pixel. Callers use the difference of two such frames, so
// the movement then comes out as zero.
static float trans_region_x_to_frame(const TransInfo *t, int x, int y)
{
  float fx = 0.0f, fy = 0.0f;
  if (t->view) {
    UI_view2d_from_region_coords(static_cast<const View2D *>(t->view), x, y, &fx, &fy);
  }
  return fx;
}

/* The animation data whose NLA tweak mapping applies to the element's key. */
static AnimData *trans_element_anim_data(const TransInfo *t, const TransData *td)
{
  // In the NLA and the sequencer the link is not read as animation data, and the null returned
  // here makes both time conversions below pass the time through unchanged. Elsewhere the link
  // must hold an AnimData or null.
  if (t->spacetype == SPACE_NLA || t->spacetype == TRANS_SPACE_SEQUENCER) {
    return nullptr;
  }
  return static_cast<AnimData *>(td->link);
}

// Scene time to the key's own action time; trans_to_scene_time is the reverse. Key values are
// stored in action time, while the mouse, markers and whole frames are in scene time, so edits go
// to scene time and back.
static float trans_to_action_time(AnimData *adt, float time)
{
  return adt ? QKE_nla_tweak_time_remap(adt, time, NLATIME_CONVERT_UNMAP) : time;
}

static float trans_to_scene_time(AnimData *adt, float time)
{
  return adt ? QKE_nla_tweak_time_remap(adt, time, NLATIME_CONVERT_MAP) : time;
}

// Call this after the new time has been written to *td->value. Step snapping has no branch here
// because callers have already rounded the shared delta or factor. The handles are placed below
// under every snap mode, so the call is needed even when nothing snaps.
void trans_time_snap_element(TransInfo *t, TransData *td, TransData2D *td2d, AnimData *adt,
                             int snap_mode)
{
  if (!td->value) {
    return;
  }
  if (snap_mode == TRANS_AUTOSNAP_FRAME) {
    // Rounding happens in scene time, so the key lands on a whole frame as the user sees it even
    // when the stored action time is then fractional.
    const float time = std::floor(trans_to_scene_time(adt, *td->value) + 0.5f);
    *td->value = trans_to_action_time(adt, time);
  }
  else if (snap_mode == TRANS_AUTOSNAP_MARKER && t->scene &&
           TRANS_service_hooks.anim_markers_nearest_frame)
  {
    const float time = TRANS_service_hooks.anim_markers_nearest_frame(
        &t->scene->markers, trans_to_scene_time(adt, *td->value));
    *td->value = trans_to_action_time(adt, time);
  }
  if (!td2d) {
    return;
  }
  // The handle keeps the offset it had from its key at the start, measured from the snapped time.
  // With a key going from 10 to 13 and a handle that began at 7, the handle goes to 13 + 7 - 10 =
  // 10. Working from the initial values keeps repeated applies from adding up.
  if ((td->flag & TDF_MOVEHANDLE1) && td2d->handle1) {
    td2d->handle1[0] = *td->value + td2d->handle1_init[0] - td->value_init;
  }
  if ((td->flag & TDF_MOVEHANDLE2) && td2d->handle2) {
    td2d->handle2[0] = *td->value + td2d->handle2_init[0] - td->value_init;
  }
}

// elements_2d runs parallel to elements, so one index serves both. It may be absent, and then the
// handles are left alone.
static TransData2D *trans_element_2d(TransInfo *t, int i)
{
  return t->elements_2d ? &t->elements_2d[i] : nullptr;
}

/* ---- Shared steps ---- */

/* Components, flags and step of the typed input; the value index follows the components. */
static void trans_numeric_set(TransInfo *t, int components, int flags, float step)
{
  // Both limits are last indices, not counts: one component gives 0, three give 2.
  t->value_index_max = short(components - 1);
  t->numeric.index_max = short(components - 1);
  t->numeric.flags = (unsigned short)flags;
  t->numeric.step = step;
}

/* The typed text of component 0, or the value in format. */
static void trans_value_text(const TransInfo *t, const char *format, float value, char *str,
                             int len)
{
  // While something is typed, the text shows what was typed rather than the value it produced. The
  // format is used only in the other case and must hold exactly one floating point conversion.
  if (numeric_input_active(&t->numeric)) {
    char typed[60] = {};
    numeric_input_text(&t->numeric, typed);
    std::snprintf(str, size_t(len), "%s", typed);
  }
  else {
    std::snprintf(str, size_t(len), format, double(value));
  }
}

/* Replaces *value with the typed one when something was typed. */
static void trans_numeric_scalar(TransInfo *t, float *value)
{
  if (numeric_input_active(&t->numeric)) {
    // The typed input works on a vector of three, so the scalar goes in as component 0 with zeros
    // behind it, and only that component is read back.
    float v[3] = {*value, 0.0f, 0.0f};
    numeric_input_apply(&t->numeric, v);
    *value = v[0];
  }
}

/* As trans_numeric_scalar, passing through last_translation as the marker move reads it. */
static void trans_numeric_via_last_translation(TransInfo *t, float *value)
{
  // last_translation is written whether or not anything was typed, so it holds the current value
  // after every apply of the translate and scale modes.
  t->last_translation[0] = *value;
  if (numeric_input_active(&t->numeric)) {
    numeric_input_apply(&t->numeric, t->last_translation);
  }
  *value = t->last_translation[0];
}

static void trans_scalar_increment(TransInfo *t, float *value)
{
  float v[3] = {*value, 0.0f, 0.0f};
  snap_increment(t, v);
  *value = v[0];
}

/* fn on each element the mode moves: up to the first outside the proportional radius, passing
 * over skipped ones. */
template<typename Fn> static void trans_acting_elements(TransInfo *t, Fn &&fn)
{
  // The early stop relies on the order of the elements: those that take no action must come last,
  // since anything after the first of them is not visited. A skipped element only passes its own
  // turn.
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (td->flag & TDF_NOACTION) {
      break;
    }
    if (!(td->flag & TDF_SKIP)) {
      fn(td);
    }
  }
}

/* fn on every key or strip time (time modes move all elements), with its 2D companion. */
template<typename Fn> static void trans_time_elements(TransInfo *t, Fn &&fn)
{
  // Neither the no-action nor the skip flag is looked at here. Elements without a value pointer
  // are dropped, so the callbacks may write through td->value unchecked.
  for (int i = 0; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (td->value) {
      fn(td, trans_element_2d(t, i));
    }
  }
}

/* The end of every apply: the edited data recalculated, the header shown. */
static int trans_apply_done(TransInfo *t, const char *header)
{
  // Callers must have written all element values before this point, since the recalculation works
  // from them. The returned 1 becomes the result of each apply function.
  trans_data_recalc(t);
  trans_header_show(t, header);
  return 1;
}

/* ---- Bone size ---- */

static void trans_bonesize_header(TransInfo *t, const float size[3], char *str, int len)
{
  // The buffer holds three texts of 20 characters each, which is why the components are read at
  // offsets 0, 20 and 40.
  char tvec[60];
  trans_size_text(t, size, tvec);
  const char *con = t->constraint.text;
  const char *fall = t->falloff_text;
  if (t->constraint.mode & TC_APPLY) {
    // With a constraint, the last index of the typed input tells how many components matter: at 0
    // a single number is shown, otherwise all three, without axis letters because the axes are
    // those of the constraint.
    if (t->numeric.index_max == 0) {
      std::snprintf(str, size_t(len), "ScaleB: %s%s %s", &tvec[0], con, fall);
    }
    else {
      std::snprintf(str, size_t(len), "ScaleB: %s : %s : %s%s %s", &tvec[0], &tvec[20],
                    &tvec[40], con, fall);
    }
  }
  else {
    std::snprintf(str, size_t(len), "ScaleB X: %s  Y: %s  Z: %s%s %s", &tvec[0], &tvec[20],
                  &tvec[40], con, fall);
  }
}

static void trans_bonesize_element(TransInfo *t, TransData *td, const float mat[3][3])
{
  float tmat[3][3], tmp[3][3];
  // The shared scale is built in global terms, so it is put between the element's to_global and
  // from_global matrices to act along the bone's own axes. Under a constraint, size_op is called
  // again with the element, because its axes can differ from one element to the next.
  QVI_m3_mul(tmp, mat, td->to_global);
  QVI_m3_mul(tmat, td->from_global, tmp);
  if ((t->constraint.mode & TC_APPLY) && t->constraint.size_op) {
    t->constraint.size_op(t, td, tmat);
  }
  float init[3][3], sized[3][3];
  QVI_m3_from_scale(init, td->loc_init);
  QVI_m3_mul(sized, tmat, init);
  // loc carries sizes here, not a position. The lengths of the first and third rows become the new
  // sizes, so they can't turn negative, and the second keeps its initial value. With identity
  // matrices and a scale of 2, (0.1, 0.5, 0.2) becomes (0.2, 0.5, 0.4).
  td->loc[0] = QVI_v3_length(sized[0]);
  td->loc[1] = td->loc_init[1];
  td->loc[2] = QVI_v3_length(sized[2]);
}

int trans_bonesize_apply(TransInfo *t, const short /*mval*/[2])
{
  // The mouse gives one factor, spread over the three axes. Increments come first and typed input
  // after them, so a typed number isn't rounded to the grid; trans_constraint_numeric_map then
  // places it on the constrained axes.
  float size[3] = {t->values[0], t->values[0], t->values[0]};
  snap_increment(t, size);
  if (numeric_input_active(&t->numeric)) {
    numeric_input_apply(&t->numeric, size);
    trans_constraint_numeric_map(t, size);
  }
  QVI_v3_copy(t->values, size);

  float mat[3][3];
  QVI_m3_from_scale(mat, size);
  // A null element asks for the constraint's shared matrix. That result is kept in last_matrix and
  // is also the starting point for each bone.
  if ((t->constraint.mode & TC_APPLY) && t->constraint.size_op) {
    t->constraint.size_op(t, nullptr, mat);
  }
  QVI_m3_copy(t->last_matrix, mat);

  char str[320];
  trans_bonesize_header(t, size, str, sizeof(str));
  trans_acting_elements(t, [&](TransData *td) {
    if (td->loc) {
      trans_bonesize_element(t, td, mat);
    }
  });
  return trans_apply_done(t, str);
}

void trans_bonesize_init(TransInfo *t)
{
  trans_mode_common(t, TFM_BONESIZE, trans_bonesize_apply, INPUT_SPRING_FLIP);
  trans_increments_set(t, 0.0f, 0.1f, 0.01f);
  trans_numeric_set(t, 3, NF_NULL_ONE, 0.1f);
}

/* ---- Envelope ---- */

int trans_envelope_apply(TransInfo *t, const short /*mval*/[2])
{
  // The ratio multiplies the distance each element had at the start, so 0.5 under a ratio of 2
  // gives 1.0. An element that began at zero takes the ratio itself as its distance, here 2.0.
  float ratio = t->values[0];
  trans_scalar_increment(t, &ratio);
  trans_numeric_scalar(t, &ratio);
  t->values[0] = ratio;

  char text[64], str[96];
  trans_value_text(t, "%3f", ratio, text, sizeof(text));
  std::snprintf(str, sizeof(str), "Envelope: %s", text);
  trans_acting_elements(t, [&](TransData *td) {
    if (td->value) {
      /* A zero distance would stay zero under any ratio. */
      *td->value = td->value_init != 0.0f ? td->value_init * ratio : ratio;
    }
  });
  return trans_apply_done(t, str);
}

void trans_envelope_init(TransInfo *t)
{
  trans_mode_common(t, TFM_BONE_ENVELOPE, trans_envelope_apply, INPUT_SPRING);
  trans_increments_set(t, 0.0f, 0.1f, 0.01f);
  trans_numeric_set(t, 1, 0, 0.1f);
  t->flag |= TF_NO_CONSTRAINT;
}

/* ---- Roll ---- */

int trans_bone_roll_apply(TransInfo *t, const short /*mval*/[2])
{
  float angle = t->values[0];
  trans_scalar_increment(t, &angle);
  char str[96];
  if (numeric_input_active(&t->numeric)) {
    char typed[60] = {};
    trans_numeric_scalar(t, &angle);
    numeric_input_text(&t->numeric, typed);
    std::snprintf(str, sizeof(str), "Roll: %s", typed);
    // Angles are typed in degrees but stored in radians, so only the typed branch converts. The
    // mouse angle is already in radians and is turned into degrees just for the header.
    angle *= TRANS_DEG_TO_RAD;
  }
  else {
    std::snprintf(str, sizeof(str), "Roll: %.2f", double(angle * TRANS_RAD_TO_DEG));
  }
  t->values[0] = angle;
  trans_acting_elements(t, [&](TransData *td) {
    if (td->value) {
      *td->value = td->value_init - angle;
    }
  });
  return trans_apply_done(t, str);
}

void trans_bone_roll_init(TransInfo *t)
{
  trans_mode_common(t, TFM_BONE_ROLL, trans_bone_roll_apply, INPUT_ANGLE);
  // In radians, the coarse step is 5 degrees and the fine one 1 degree. The typed step in the next
  // line is 1.0 because typed rolls are in degrees.
  trans_increments_set(t, 0.0f, 0.08726646f, 0.017453292f);
  trans_numeric_set(t, 1, 0, 1.0f);
  t->flag |= TF_NO_CONSTRAINT;
}

/* ---- Bake time ---- */

int trans_bake_time_apply(TransInfo *t, const short mval[2])
{
  const float c = float(t->center_px[0]);
  // Ten pixels make one unit of time, and moving left of the centre is positive: a centre at 300
  // and a mouse at 250 give 5.
  float time = (c - float(mval[0])) * 0.1f;
  if (t->mouse.precision) {
    const float t0 = (c - float(t->mouse.precision_start[0])) * 0.1f;
    // In precision mode only the movement since the mode was switched on is slowed to a tenth, so
    // the value doesn't jump at the switch. If it was 5 at that point and the mouse now stands for
    // 6, the result is 5.1.
    time = t0 + 0.1f * (time - t0);
  }
  trans_scalar_increment(t, &time);
  trans_numeric_scalar(t, &time);
  t->values[0] = time;

  char str[96];
  // The plus sign is added by hand; a negative number brings its own minus sign.
  const char *plus = time >= 0.0f ? "+" : "";
  if (numeric_input_active(&t->numeric)) {
    char typed[60] = {};
    numeric_input_text(&t->numeric, typed);
    std::snprintf(str, sizeof(str), "Time: %s%s %s", plus, typed, t->falloff_text);
  }
  else {
    std::snprintf(str, sizeof(str), "Time: %s%.3f %s", plus, double(time), t->falloff_text);
  }
  trans_acting_elements(t, [&](TransData *td) {
    if (!td->value) {
      return;
    }
    float v = td->value_init + time * td->factor;
    // The extension's size and quat pointers serve as the lower and upper limit of the time here,
    // and either may be null. The upper one is tested last, so it wins if the two conflict.
    if (const TransExtension *ext = td->extension) {
      if (ext->size && v < *ext->size) {
        v = *ext->size;
      }
      if (ext->quat && v > *ext->quat) {
        v = *ext->quat;
      }
    }
    *td->value = v;
  });
  return trans_apply_done(t, str);
}

void trans_bake_time_init(TransInfo *t)
{
  trans_mode_common(t, TFM_BAKE_TIME, trans_bake_time_apply, INPUT_NONE);
  trans_increments_set(t, 0.0f, 1.0f, 0.1f);
  trans_numeric_set(t, 1, 0, 1.0f);
}

/* ---- Time translate ---- */

static void trans_time_translate_header(TransInfo *t, float delta, char *str, int len)
{
  char text[64];
  if (numeric_input_active(&t->numeric)) {
    trans_value_text(t, "%.4f", delta, text, sizeof(text));
  }
  else {
    const float fps = trans_frames_per_second(t->scene);
    const bool seconds = trans_time_in_seconds(t) != 0;
    const int snap = trans_time_snap_mode(t);
    float v = delta;
    // The header repeats the rounding of the apply function but shows seconds where that one works
    // in frames. At 25 fps a delta of 30 frames reads 1.2 in seconds, and 1 with step snapping.
    if (snap == TRANS_AUTOSNAP_STEP) {
      v = seconds ? std::floor(v / fps + 0.5f) : std::floor(v + 0.5f);
    }
    else if (seconds) {
      v /= fps;
    }
    if (snap == TRANS_AUTOSNAP_FRAME) {
      std::snprintf(text, sizeof(text), "%d.00 (%.4f)", int(v), double(v));
    }
    else {
      std::snprintf(text, sizeof(text), "%.4f", double(v));
    }
  }
  std::snprintf(str, size_t(len), "DeltaX: %s", text);
}

int trans_time_translate_apply(TransInfo *t, const short mval[2])
{
  // Both ends are converted through the view on every call, so the delta is in frames at the
  // current zoom. A typed value then replaces it.
  const float now = trans_region_x_to_frame(t, mval[0], mval[1]);
  const float start = trans_region_x_to_frame(t, t->start_mouse[0], t->start_mouse[1]);
  float delta = now - start;
  trans_numeric_via_last_translation(t, &delta);
  t->values[0] = delta;

  char str[96];
  trans_time_translate_header(t, delta, str, sizeof(str));

  const int snap = trans_time_snap_mode(t);
  const float fps = trans_frames_per_second(t->scene);
  const bool seconds = trans_time_in_seconds(t) != 0;
  // Step snapping rounds the shared distance, so keys keep their spacing and fractional offsets.
  // Frame and marker snapping instead act on each key, in trans_time_snap_element.
  const float d = snap == TRANS_AUTOSNAP_STEP ? trans_time_step_round(t->values[0], fps, seconds)
                                              : t->values[0];
  trans_time_elements(t, [&](TransData *td, TransData2D *td2d) {
    AnimData *adt = trans_element_anim_data(t, td);
    // The delta is in scene frames, so the key is mapped to scene time, moved and mapped back. If
    // a strip doubled time, a key at 10 moved by 4 would go to 20, then 24, and be stored as 12.
    if (adt) {
      *td->value = trans_to_action_time(adt, d + trans_to_scene_time(adt, td->value_init));
    }
    else {
      *td->value = td->value_init + d;
    }
    trans_time_snap_element(t, td, td2d, adt, snap);
  });
  return trans_apply_done(t, str);
}

void trans_time_translate_init(TransInfo *t)
{
  trans_mode_common(t, TFM_TIME_TRANSLATE, trans_time_translate_apply, INPUT_NONE);
  trans_increments_set(t, 0.0f, 1.0f, 1.0f);
  trans_numeric_set(t, 1, 0, 1.0f);
}

/* ---- Time slide ---- */

int trans_time_slide_apply(TransInfo *t, const short mval[2])
{
  // mode_data holds two floats, the first and last time of the range. Without it both are 0, the
  // width is 0, and the test before the element loop leaves every key where it is.
  const float *range = static_cast<const float *>(t->mode_data);
  const float m = range ? range[0] : 0.0f;
  const float M = range ? range[1] : 0.0f;
  const float width = M - m;
  const float s = trans_region_x_to_frame(t, t->start_mouse[0], t->start_mouse[1]);
  const float c = trans_region_x_to_frame(t, mval[0], mval[1]);

  /* A zero range (one key, or keys on one frame) has nothing to slide across. */
  float fraction = width != 0.0f ? 2.0f * (c - s) / width : 0.0f;
  trans_numeric_scalar(t, &fraction);
  // The fraction is measured in half widths from the start frame. With a range of 0 to 100, a
  // start at 50 and the mouse at 60, it is 0.2, which leads back to 60; a typed 0.5 gives 75.
  t->values[0] = fraction * width / 2.0f + s;

  char text[64], str[96];
  float shown = width != 0.0f ? 2.0f * (t->values[0] - s) / width : 0.0f;
  shown = shown < -1.0f ? -1.0f : (shown > 1.0f ? 1.0f : shown);
  trans_value_text(t, "%.4f", shown, text, sizeof(text));
  std::snprintf(str, sizeof(str), "TimeSlide: %s", text);

  if (t->spacetype == TRANS_SPACE_DOPESHEET) {
    if (auto *saction = static_cast<SpaceAction *>(trans_area_space(t))) {
      saction->timeslide = t->values[0];
    }
  }
  // The start must lie strictly inside the range, because the two branches below divide by s - m
  // and M - s.
  if (m < s && s < M) {
    trans_time_elements(t, [&](TransData *td, TransData2D *) {
      float x = trans_to_action_time(trans_element_anim_data(t, td), t->values[0]);
      x = x < m ? m : (x > M ? M : x);
      const float vi = td->value_init;
      // Each side of the start frame is stretched or squeezed separately, so both ends stay fixed.
      // With a range of 0 to 100, s at 50 and x at 60, a key at 25 goes to 60 - 0.5 * 60 = 30 and
      // one at 75 to 60 + 40 * 0.5 = 80.
      if (s > vi) {
        *td->value = x - (s - vi) / (s - m) * (x - m);
      }
      else {
        *td->value = x + (M - x) * (vi - s) / (M - s);
      }
    });
  }
  return trans_apply_done(t, str);
}

void trans_time_slide_init(TransInfo *t)
{
  trans_mode_common(t, TFM_TIME_SLIDE, trans_time_slide_apply, INPUT_NONE);
  trans_increments_set(t, 0.0f, 1.0f, 1.0f);
  trans_numeric_set(t, 1, 0, 1.0f);
  t->flag |= TF_FREE_CUSTOMDATA;
  if (t->spacetype == TRANS_SPACE_DOPESHEET) {
    if (auto *saction = static_cast<SpaceAction *>(trans_area_space(t))) {
      saction->flag |= TRANS_SACTION_MOVING;
    }
  }
}

/* ---- Time scale ---- */

int trans_time_scale_apply(TransInfo *t, const short /*mval*/[2])
{
  float factor = t->values[0];
  trans_numeric_via_last_translation(t, &factor);
  t->values[0] = factor;

  char text[64], str[96];
  trans_value_text(t, "%.4f", factor, text, sizeof(text));
  std::snprintf(str, sizeof(str), "ScaleX: %s", text);

  const int snap = trans_time_snap_mode(t);
  const float fps = trans_frames_per_second(t->scene);
  const bool seconds = trans_time_in_seconds(t) != 0;
  const float cfra = t->scene ? float(t->scene->r.cfra) : 0.0f;
  const float fac = snap == TRANS_AUTOSNAP_STEP ? trans_time_step_round(factor, fps, seconds)
                                                : factor;
  trans_time_elements(t, [&](TransData *td, TransData2D *td2d) {
    AnimData *adt = trans_element_anim_data(t, td);
    // The current frame is the fixed point, converted per element because keys are in action time.
    // With the frame at 10 and a factor of 2, a key at 20 goes to 30 and one at 10 stays.
    const float start = trans_to_action_time(adt, cfra);
    *td->value = (td->value_init - start) * fac + start;
    trans_time_snap_element(t, td, td2d, adt, snap);
  });
  return trans_apply_done(t, str);
}

void trans_time_scale_init(TransInfo *t)
{
  t->center[0] = t->scene ? float(t->scene->r.cfra) : 0.0f;
  // px starts as the old centre, so a projection that writes nothing leaves that in place. The y
  // of the centre is then taken from the mouse start, which leaves only horizontal distance at the
  // start, and the mouse input gets the same centre before the mode is set up.
  int px[2] = {t->center_px[0], t->center_px[1]};
  trans_project_int(t, t->center, px);
  t->center_px[0] = px[0];
  t->center_px[1] = t->start_mouse[1];
  t->mouse.center[0] = t->center_px[0];
  t->mouse.center[1] = t->center_px[1];
  trans_mode_common(t, TFM_TIME_SCALE, trans_time_scale_apply, INPUT_SPRING_FLIP);
  trans_increments_set(t, 0.0f, 1.0f, 1.0f);
  trans_numeric_set(t, 1, 0, 1.0f);
  t->flag |= TF_NULL_ONE;
}

/* ---- Sequence slide ---- */

int trans_seqslide_apply(TransInfo *t, const short /*mval*/[2])
{
  // With a constraint, vec_op gets the whole value and its result replaces it. Without one, device
  // motion, increments and typed input follow in that order, so a typed number has the last word.
  if ((t->constraint.mode & TC_APPLY) && t->constraint.vec_op) {
    float tvec[3], pvec[3] = {0.0f, 0.0f, 0.0f};
    t->constraint.vec_op(t, nullptr, t->values, tvec, pvec);
    QVI_v3_copy(t->values, tvec);
  }
  else {
    trans_ndof_apply(t, t->values);
    snap_increment(t, t->values);
    if (numeric_input_active(&t->numeric)) {
      numeric_input_apply(&t->numeric, t->values);
    }
  }
  // Strips move by whole frames and whole channels, so both components are rounded however they
  // were produced: 2.6 gives 3. The element's factor is applied after this.
  t->values[0] = std::floor(t->values[0] + 0.5f);
  t->values[1] = std::floor(t->values[1] + 0.5f);

  char typed[60] = {}, str[160];
  if (numeric_input_active(&t->numeric)) {
    numeric_input_text(&t->numeric, typed);
    std::snprintf(str, sizeof(str), "Sequence Slide: %s%s", typed, t->constraint.text);
  }
  else {
    char both[48];
    std::snprintf(both, sizeof(both), "%.0f, %.0f", double(t->values[0]),
                  double(t->values[1]));
    std::snprintf(str, sizeof(str), "Sequence Slide: %s%s", both, t->constraint.text);
  }
  trans_acting_elements(t, [&](TransData *td) {
    if (td->loc) {
      td->loc[0] = td->loc_init[0] + td->factor * t->values[0];
      td->loc[1] = td->loc_init[1] + td->factor * t->values[1];
    }
  });
  return trans_apply_done(t, str);
}

void trans_seqslide_init(TransInfo *t)
{
  trans_mode_common(t, TFM_SEQSLIDE, trans_seqslide_apply, INPUT_VECTOR);
  // The coarse step is one second of whole frames, so 29.97 fps gives 29; without a scene it is 1.
  // The typed step is read back from the increments so that both agree.
  const float fps = t->scene ? std::floor(trans_frames_per_second(t->scene)) : 1.0f;
  trans_increments_set(t, 0.0f, fps, 10.0f);
  trans_numeric_set(t, 2, 0, t->increments[1]);
  t->ndof.axis = 3;
}
