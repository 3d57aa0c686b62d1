/* The speed control effect's settings and frame map. */

#include "SEQ_speed.h"

#include "SEQ_effects.h"

#include "MEM_guardedalloc.h"
#include "QKE_fcurve.h"
#include "RNA_access.h"

#include "scene_types.h"

#include <cmath>

// Keeps the speed effect's settings and turns its curve, or a constant speed, into a map with one
// input position per frame of the strip. seq_speed_frame_map_rebuild fills the map and
// seq_speed_input_frame reads it, so the rebuild must come first. The map belongs to the settings
// block and is derived data: loading and copying clear it, and the next rebuild makes it anew.
void speed_init(Sequence *seq)
{
  if (seq->effectdata) {
    speed_free(seq);
  }
  SpeedControlVars *v = MEM_calloc_struct<SpeedControlVars>("speedcontrolvars");
  seq->effectdata = v;
  if (v) {
    v->globalSpeed = 1.0f;
    v->flags = SEQ_SPEED_COMPRESS_IPO_Y;
  }
}

void speed_load(Sequence *seq)
{
  if (SpeedControlVars *v = static_cast<SpeedControlVars *>(seq->effectdata)) {
    // The pointer was saved with the block and means nothing after loading, so it is cleared and
    // not freed.
    v->frameMap = nullptr;
    v->length = 0;
  }
}

void speed_copy(Sequence *dst, Sequence *src)
{
  dst->effectdata = src->effectdata ? MEM_duplicate_block(src->effectdata) : nullptr;
  if (SpeedControlVars *v = static_cast<SpeedControlVars *>(dst->effectdata)) {
    // The duplicated block still points to the source's map; keeping it would make both strips
    // free the same memory.
    v->frameMap = nullptr;
    v->length = 0;
  }
}

void speed_free(Sequence *seq)
{
  if (SpeedControlVars *v = static_cast<SpeedControlVars *>(seq->effectdata)) {
    // The map goes first, as its pointer lies in the block freed next.
    if (v->frameMap) {
      MEM_free_block(v->frameMap);
    }
    MEM_free_block(v);
  }
  seq->effectdata = nullptr;
}

void speed_curve_range(Sequence *seq, FCurve *, float *r_min, float *r_max)
{
  const SpeedControlVars *v = static_cast<const SpeedControlVars *>(seq->effectdata);
  // Integration wins if both flags are set. The range of 0 to 1 is a share of the strip's length,
  // which the rebuild multiplies out.
  const int flags = v ? v->flags : 0;
  if (flags & SEQ_SPEED_INTEGRATE) {
    *r_min = -100.0f;
    *r_max = 100.0f;
  }
  else if (flags & SEQ_SPEED_COMPRESS_IPO_Y) {
    *r_min = 0.0f;
    *r_max = 1.0f;
  }
  else {
    *r_min = 0.0f;
    *r_max = float(seq->len);
  }
}

static FCurve *seq_speed_curve(Scene *scene, Sequence *seq)
{
  StructRNA *type = RNA_struct_find("Sequence");
  if (!scene || !type) {
    return nullptr;
  }
  return QKE_fcurve_of_data_property(&scene->id, seq, type, "speed_fader", 0);
}

/* Steps:
 * 1. load the effect and decide whether a rebuild is due;
 * 2. size the map to the strip's len;
 * 3. without a curve, the input plays at its length over its shown length (at most 1);
 * 4. with velocity the curve is integrated, else it gives the frame; entries at or past the
 *    map's length clamp to its last frame. */
void seq_speed_frame_map_rebuild(Scene *scene, Sequence *seq, int force)
{
  seq_effect_get(seq);
  SpeedControlVars *v = static_cast<SpeedControlVars *>(seq->effectdata);
  if (!v) {
    return;
  }
  // Only the length is compared, so after a change to the curve, flags or global speed the caller
  // has to pass force.
  if (!force && seq->len == v->length && v->frameMap) {
    return;
  }
  if (!seq->seq1) {
    return;
  }
  FCurve *curve = seq_speed_curve(scene, seq);

  if (!v->frameMap || v->length != seq->len) {
    if (v->frameMap) {
      MEM_free_block(v->frameMap);
      v->frameMap = nullptr;
    }
    // If no map can be made, a length of 0 makes every later lookup fail cleanly.
    v->length = 0;
    /* A negative len (the input moved away) leaves no map: every frame is outside it. */
    if (seq->len > 0) {
      v->frameMap = MEM_calloc_array<float>(size_t(seq->len), "speedcontrol frameMap");
      if (v->frameMap) {
        v->length = seq->len;
      }
    }
  }
  if (!v->frameMap) {
    return;
  }

  float fallback = 1.0f;
  const Sequence *input = seq->seq1;
  if (!curve && input->enddisp != input->start && input->len != 0) {
    // An input of 50 frames shown over 100 gives 0.5 per frame.
    fallback = float(input->len) / float(input->enddisp - input->start);
    if (fallback > 1.0f) {
      fallback = 1.0f;
    }
  }
  auto curve_value = [&](int i) {
    // A locked curve is read at scene frames. Otherwise the strip spans 0 to 100 on the curve:
    // entry 50 of 200 is read at 25.
    const float time = (seq->flag & SEQ_FRAME_LOCKED) ? float(seq->startdisp + i)
                                                      : float(i) / (float(v->length) / 100.0f);
    return QKE_fcurve_value_at(curve, time);
  };
  const int length = v->length;
  if (v->flags & SEQ_SPEED_INTEGRATE) {
    v->frameMap[0] = 0.0f;
    v->lastValidFrame = 0;
    float cursor = 0.0f;
    for (int i = 1; i < length; i++) {
      cursor += (curve ? curve_value(i) : fallback) * v->globalSpeed;
      // Only the stored entry is clamped. The cursor runs on, so negative speeds must first undo
      // the excess before the position moves back.
      if (cursor >= float(length)) {
        v->frameMap[i] = float(length - 1);
      }
      else {
        v->frameMap[i] = cursor;
        v->lastValidFrame = i;
      }
    }
    return;
  }
  v->lastValidFrame = 0;
  for (int i = 0; i < length; i++) {
    float value;
    if (curve) {
      value = curve_value(i);
      // With a length of 200, a curve value of 0.5 means position 100.
      if (v->flags & SEQ_SPEED_COMPRESS_IPO_Y) {
        value *= float(length);
      }
    }
    else {
      value = float(i) * fallback;
    }
    value *= v->globalSpeed;
    // Position 200 in a map of 200 becomes 199. lastValidFrame stays at the last entry that needed
    // no clamping.
    if (value >= float(length)) {
      v->frameMap[i] = float(length - 1);
    }
    else {
      v->frameMap[i] = value;
      v->lastValidFrame = i;
    }
  }
}

bool seq_speed_input_frame(const Sequence *seq, int cfra, float *r_frame)
{
  const SpeedControlVars *v = static_cast<const SpeedControlVars *>(seq->effectdata);
  // The map counts from the strip's start, which is added back to the result: with start 101,
  // frame 110 reads entry 9, and a value of 4.5 there gives 105.5.
  const int i = cfra - seq->start;
  if (!v || !v->frameMap || i < 0 || i >= v->length) {
    return false;
  }
  *r_frame = float(seq->start) + v->frameMap[i];
  return true;
}
