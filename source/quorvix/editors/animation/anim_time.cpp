/* Times as text, and the two mappings applied to an F-curve's keys while they are shown or
 * edited: NLA time (action to scene time) and units (radians shown as degrees). */
#include "ED_anim_api.h"
#include "ED_anim_install.h"
#include "ED_keyframes_edit.h"

#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_nla_strips.h"
#include "RNA_access.h"
#include "RNA_types.h"

#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <cmath>
#include <cstdio>

// Writes value as a plain number, or as a timecode when value is in seconds and timecode is set. A
// power above 0 means whole units only; otherwise 1 - power decimals are shown, so power -1 gives
// two. The text is cut to fit len.
void ANIM_time_string_format(char *buf, int len, const Scene *scene, int power, bool timecode,
                             float value)
{
  if (!buf || len <= 0) {
    return;
  }
  const size_t size = size_t(len);
  if (!timecode) {
    if (power > 0) {
      // Adding 0.375 rounds up only from a fraction of .625: 2.6 gives 2 and 2.7 gives 3.
      std::snprintf(buf, size, "%d", int(std::floor(value + 0.375f)));
    } else {
      std::snprintf(buf, size, "%.*f", 1 - power, double(value));
    }
    return;
  }
  // The sign is taken off first, so that the split below works on a positive time, and is printed
  // in front. The untouched value is kept for style 4, which prints it unsplit.
  const char *neg = value < 0.0f ? "-" : "";
  const float signed_value = value;
  value = std::fabs(value);
  // Each step leaves the remainder for the next. With power 0 at 25 frames a second, 3725.5 gives
  // 1 hour, 2 minutes, 5 seconds and, from the half second, 13 frames.
  int hours = 0, minutes = 0, seconds = 0, frames = 0;
  if (value >= 3600.0f) {
    hours = int(value / 3600.0f);
    value -= float(hours) * 3600.0f;
  }
  if (value >= 60.0f) {
    minutes = int(value / 60.0f);
    value -= float(minutes) * 60.0f;
  }
  if (power > 0) {
    seconds = int(std::floor(value + 0.375f));
  } else {
    seconds = int(value);
    // The rate is frs_sec over frs_sec_base, or 25 without a scene.
    const float fps = scene ? float(scene->r.frs_sec) / scene->r.frs_sec_base : 25.0f;
    frames = int(std::floor(fps * (value - float(seconds)) + 0.5f));
  }
  switch (QKE_userdef.timecode_style) {
  // Hours, and with frames shown minutes too, are left out while zero. The time 3725.5 from above
  // reads 01:02:05+13, and 5.5 seconds reads 5+13.
  case 0:
    if (power > 0) {
      if (hours) {
        std::snprintf(buf, size, "%s%02d:%02d:%02d", neg, hours, minutes, seconds);
      } else {
        std::snprintf(buf, size, "%s%02d:%02d", neg, minutes, seconds);
      }
    } else if (hours) {
      std::snprintf(buf, size, "%s%02d:%02d:%02d+%02d", neg, hours, minutes, seconds, frames);
    } else if (minutes) {
      std::snprintf(buf, size, "%s%02d:%02d+%02d", neg, minutes, seconds, frames);
    } else {
      std::snprintf(buf, size, "%s%d+%02d", neg, seconds, frames);
    }
    break;
  case 1:
    if (!hours) {
      std::snprintf(buf, size, "%s%02d:%02d:%02d", neg, minutes, seconds, frames);
      break;
    }
    std::snprintf(buf, size, "%s%02d:%02d:%02d:%02d", neg, hours, minutes, seconds, frames);
    break;
  case 3: {
    // Prints the unrounded remainder in place of seconds and frames. The width is two digits, the
    // point and the decimals, padded with zeros: 5.5 with one decimal has width 4 and reads 05.5.
    const int decimals = power > 0 ? 1 : 1 - power;
    const double s = double(value);
    if (hours) {
      std::snprintf(buf, size, "%s%02d:%02d:%0*.*f", neg, hours, minutes, decimals + 3, decimals,
                    s);
    } else {
      std::snprintf(buf, size, "%s%02d:%0*.*f", neg, minutes, decimals + 3, decimals, s);
    }
    break;
  }
  case 4:
    if (power > 0) {
      std::snprintf(buf, size, "%d", int(std::floor(signed_value + 0.375f)));
    } else {
      std::snprintf(buf, size, "%.*f", 1 - power, double(signed_value));
    }
    break;
  default:
    std::snprintf(buf, size, "%s%02d:%02d:%02d:%02d", neg, hours, minutes, seconds, frames);
    break;
  }
}

// A factor of 1 means that nothing is to be converted, and is also the answer for missing
// arguments or a path that does not resolve.
float ANIM_unit_map_factor(Scene *scene, ID *id, FCurve *fcu, bool restore)
{
  if (!id || !fcu || !fcu->rna_path || !scene) {
    return 1.0f;
  }
  PointerRNA id_ptr, ptr;
  PropertyRNA *prop = nullptr;
  RNA_pointer_make_for_id(id, &id_ptr);
  if (!RNA_path_resolve_to_property(&id_ptr, fcu->rna_path, &ptr, &prop) || !prop) {
    return 1.0f;
  }
  if (RNA_SUBTYPE_UNIT(RNA_property_value_subtype(prop)) != PROP_UNIT_ROTATION) {
    return 1.0f;
  }
  // With this bit set in the scene's units, rotations stay in radians.
  if (scene->unit.flag & 0x2) {
    return 1.0f;
  }
  // Pi/180 takes degrees back to radians; 180/pi takes radians to degrees, so 1.5708 shows as 90.
  return restore ? 0.017453292f : 57.29578f;
}

namespace
{

// Passed to the key callback through KeyframeEditState.data. It lives on the caller's stack, so it
// is valid only during the loop.
struct UnitMap {
  float factor;
  short flags;
};

// Scales values only, never times. With SELVERTS the key and its two handles are each judged by
// their own selection bit; ONLYKEYS leaves both handles alone.
short unit_map_key(KeyframeEditState *ked, BezTriple *bezt)
{
  const UnitMap *um = static_cast<const UnitMap *>(ked->data);
  const bool selverts = um->flags & ANIM_UNITCONV_SELVERTS;
  if (!selverts || (bezt->f2 & 1)) {
    bezt->vec[1][1] *= um->factor;
  }
  if (!(um->flags & ANIM_UNITCONV_ONLYKEYS)) {
    if (!selverts || (bezt->f1 & 1)) {
      bezt->vec[0][1] *= um->factor;
    }
    if (!selverts || (bezt->f3 & 1)) {
      bezt->vec[2][1] *= um->factor;
    }
  }
  return 0;
}

struct NlaMap {
  AnimData *adt;
  short restore, only_keys;
};

// Remaps times only, never values. With only_keys the handles keep their old times while the key
// moves.
short nla_map_key(KeyframeEditState *ked, BezTriple *bezt)
{
  const NlaMap *nm = static_cast<const NlaMap *>(ked->data);
  /* Mode 2 maps action time to scene time, 1 back. */
  const short mode = nm->restore ? 1 : 2;
  bezt->vec[1][0] = QKE_nla_tweak_time_remap(nm->adt, bezt->vec[1][0], mode);
  if (!nm->only_keys) {
    bezt->vec[0][0] = QKE_nla_tweak_time_remap(nm->adt, bezt->vec[0][0], mode);
    bezt->vec[2][0] = QKE_nla_tweak_time_remap(nm->adt, bezt->vec[2][0], mode);
  }
  return 0;
}

} // namespace

// Scales the stored values in place, so a caller must call again with ANIM_UNITCONV_RESTORE to get
// radians back. The selection flags and the selection must be the same both times, or other points
// are scaled back than were scaled.
void ANIM_fcurve_unit_map(Scene *scene, ID *id, FCurve *fcu, short flags)
{
  const float factor = ANIM_unit_map_factor(scene, id, fcu, flags & ANIM_UNITCONV_RESTORE);
  if (factor == 1.0f) {
    return;
  }
  UnitMap um = {factor, flags};
  KeyframeEditState ked = {};
  ked.data = &um;
  KeyframeEditFunc test = (flags & ANIM_UNITCONV_ONLYSEL) ? ANIM_keyframe_test_get(KEYTEST_SELECTED)
                                                          : nullptr;
  ANIM_fcurve_keyframes_loop(&ked, fcu, test, unit_map_key, nullptr);
  /* Scaled and scaled back need not give the same bits. */
  QKE_fcurve_handles_unsettle(fcu);
  // Sampled points are all scaled, whatever the selection flags say.
  if (fcu->fpt) {
    for (int i = 0; i < fcu->totvert; i++) {
      fcu->fpt[i].vec[1] *= factor;
    }
  }
}

AnimData *ANIM_channel_nla_mapping(AnimFilterContext *ac, bAnimListElem *ale)
{
  return ac && ale ? ale->adt : nullptr;
}

// Changes the curve in place, and a second call with restore set maps it back. Without NLA editing
// turned on in adt the curve is left untouched and 0 is returned.
short ANIM_fcurve_nla_map(AnimData *adt, FCurve *fcu, short restore, short only_keys)
{
  if (!adt || !fcu || !(adt->flag & ADT_NLA_EDIT_ON)) {
    return 0;
  }
  NlaMap nm = {adt, restore, only_keys};
  KeyframeEditState ked = {};
  ked.data = &nm;
  /* Mapped and mapped back need not give the same bits. */
  QKE_fcurve_handles_unsettle(fcu);
  return ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, nla_map_key, nullptr);
}
