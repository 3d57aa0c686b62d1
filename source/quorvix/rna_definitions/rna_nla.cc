/* NLA tracks ("NlaTrack") and strips ("NlaStrip"). The timing setters keep a track's strips
 * ordered and apart, and the values that depend on the timing (scale, end frame, neighbouring
 * transitions, blend lengths) consistent. */
#include "rna_fcurve_intern.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <cstdio>

/* Shared with the animation data's own action settings. */
const EnumPropertyItem rna_nla_blend_items[] = {
    {0, "REPLACE", 0, "Replace",
     "Result strip replaces the accumulated results by amount specified by influence"},
    {1, "ADD", 0, "Add", "Weighted result of strip is added to the accumlated results"},
    {2, "SUBTRACT", 0, "Subtract",
     "Weighted result of strip is removed from the accumlated results"},
    {3, "MULITPLY", 0, "Multiply",
     "Weighted result of strip is multiplied with the accumlated results"},
    {0, nullptr, 0, nullptr, nullptr},
};

// The numbers are stored in extendmode and differ from the list order: a zeroed field means HOLD,
// although NOTHING is listed first.
const EnumPropertyItem rna_nla_extend_items[] = {
    {2, "NOTHING", 0, "Nothing", "Strip has no influence past its extents"},
    {0, "HOLD", 0, "Hold",
     "Hold the first frame if no previous strips in track, and always hold last frame"},
    {1, "HOLD_FORWARD", 0, "Hold Forward", "Only hold last frame"},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "QKE_nla_strips.h"

#include "QKE_id.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"

#include <cmath>

// Below this size an action range or a scale-repeat product counts as zero in
// rna_nlastrip_recalc_bounds.
static constexpr float RNA_NLA_EPSILON = 1.1920929e-7f; /* 2^-23 */

// Finds the track that holds the strip by comparing addresses, since the strip alone does not tell
// its track. A strip "Walk" in track "Base" gives
// animation_data.nla_tracks["Base"].strips["Walk"]. Only strips directly in a track are searched,
// so one nested inside a meta strip yields null.
static char *rna_NlaStrip_path(PointerRNA *ptr)
{
  NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);
  AnimData *adt = rna_anim_data_of(ptr->owner_id);
  // An owner without animation data starts the loop at null, which falls through to the null
  // result.
  for (NlaTrack *nlt = adt ? static_cast<NlaTrack *>(adt->nla_tracks.first) : nullptr; nlt;
       nlt = nlt->next) {
    for (NlaStrip *s = static_cast<NlaStrip *>(nlt->strips.first); s; s = s->next) {
      if (s == strip) {
        char buf[256];
        snprintf(buf, sizeof(buf), "animation_data.nla_tracks[\"%s\"].strips[\"%s\"]", nlt->name,
                 strip->name);
        // The text is duplicated because buf ends with this block.
        return QVI_str_dup(buf);
      }
    }
  }
  return nullptr;
}

static void rna_NlaStrip_name_set(PointerRNA *ptr, const char *value)
{
  NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);
  // The name is stored before it is made unique, because QKE_nlastrip_make_name_unique is given
  // only the strip and works from the name in it. Without an owner or animation data there is
  // nothing to compare with, and the name stays as copied.
  QVI_str_copy_bounded(strip->name, value, sizeof(strip->name));
  if (ptr->owner_id) {
    AnimData *adt = rna_anim_data_of(ptr->owner_id);
    if (adt) {
      QKE_nlastrip_make_name_unique(adt, strip);
    }
  }
}

static void rna_NlaStrip_frame_start_set(PointerRNA *ptr, float value)
{
  // The value is passed on unchanged; no limit is applied at this point. The definition pairs this
  // setter and the one for the end frame with rna_NlaStrip_meta_update.
  rna_NlaStrip_start_frame_set(ptr, value);
}

static void rna_NlaStrip_frame_end_set(PointerRNA *ptr, float value)
{
  rna_NlaStrip_end_frame_set(ptr, value);
}

// Update callback of frame_start, frame_end and animated_time_cyclic. It refits the children of
// the strip once the new value is in place.
static void rna_NlaStrip_meta_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);
  QKE_nlameta_fit_children(strip);
}

/* A clip's end follows its start, scale, repeat and action range. */
static void rna_nlastrip_recalc_bounds(NlaStrip *strip)
{
  // Transitions and meta strips do not take their length from an action range, so their end is
  // left alone.
  if (strip->type != NLASTRIP_TYPE_CLIP) {
    return;
  }
  float range = strip->actend - strip->actstart;
  // An action range of a single frame has start equal to end. It counts as one frame long,
  // otherwise the strip would shrink to no length.
  if (std::fabs(range) < RNA_NLA_EPSILON) {
    range = 1.0f;
  }
  // With start 10, an action range of 1 to 21, scale 2 and repeat 1.5, the mapping is 3 and the
  // range 20, so the end becomes 70.
  const float mapping = strip->scale * strip->repeat;
  // A mapping of nearly zero keeps the old end. The scale and repeat setters cannot produce one:
  // their smallest values multiply to 0.000001, still above the epsilon.
  if (std::fabs(mapping) >= RNA_NLA_EPSILON) {
    strip->end = strip->start + mapping * range;
  }
}

static float rna_clamp(float value, float lo, float hi)
{
  return value < lo ? lo : (value > hi ? hi : value);
}

static void rna_NlaStrip_action_start_set(PointerRNA *ptr, float value)
{
  NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);
  // The start may reach the end but not pass it. With actend at 40, a value of 55 stores 40, and
  // the bounds are then computed with the one-frame range.
  strip->actstart = value < -300000.0f ? -300000.0f : (value > strip->actend ? strip->actend : value);
  rna_nlastrip_recalc_bounds(strip);
}

static void rna_NlaStrip_action_end_set(PointerRNA *ptr, float value)
{
  NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);
  // The upper limit is applied before the comparison with actstart, so the start has the last word
  // and the range cannot turn negative.
  value = value > 300000.0f ? 300000.0f : value;
  strip->actend = value < strip->actstart ? strip->actstart : value;
  rna_nlastrip_recalc_bounds(strip);
}

static void rna_NlaStrip_scale_set(PointerRNA *ptr, float value)
{
  NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);
  // The lower limit keeps the scale above zero, so a clip does not collapse or run backwards. The
  // same limits stand in the times table of rna_def_nla_strip and have to change together with
  // these.
  strip->scale = rna_clamp(value, 0.0001f, 1000.0f);
  rna_nlastrip_recalc_bounds(strip);
}

static void rna_NlaStrip_repeat_set(PointerRNA *ptr, float value)
{
  NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);
  // These limits are repeated in the times table as well.
  strip->repeat = rna_clamp(value, 0.01f, 1000.0f);
  rna_nlastrip_recalc_bounds(strip);
}

static void rna_NlaStrip_blend_in_set(PointerRNA *ptr, float value)
{
  NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);
  // Blend-in may use what the strip length leaves after blend-out. For a strip of 30 frames with a
  // blend-out of 10, the room is 20, so a request for 25 stores 20.
  const float room = strip->end - strip->start - strip->blendout;
  strip->blendin = value < 0.0f ? 0.0f : (value > room ? room : value);
}

static void rna_NlaStrip_blend_out_set(PointerRNA *ptr, float value)
{
  NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);
  const float length = strip->end - strip->start;
  value = rna_clamp(value, 0.0f, length);
  // The existing blend-in takes precedence and is not shortened. For a strip of 30 frames with a
  // blend-in of 12, a request for 25 is cut to 18.
  if (strip->blendin > length - value) {
    value = length - strip->blendin;
  }
  strip->blendout = value;
}

static void rna_NlaStrip_action_set(PointerRNA *ptr, PointerRNA value)
{
  NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);
  // The strip counts as a user of its action, so the old action gives up a user and the new one
  // gains one. Either may be null, and assigning null clears the action. The action range and end
  // frame of the strip keep their values.
  if (strip->act) {
    QKE_id_user_decrement(&strip->act->id);
  }
  strip->act = static_cast<bAction *>(value.data);
  if (strip->act) {
    QKE_id_user_increment(&strip->act->id);
  }
}

// Turning the option on sets the bit first and then makes sure that the control curves exist.
// Turning it off clears the bit only and does not touch the curves.
#define RNA_NLA_CONTROL_FLAG(name, bit)                                                        \
  static void rna_NlaStrip_##name##_set(PointerRNA *ptr, int value)                            \
  {                                                                                            \
    NlaStrip *strip = static_cast<NlaStrip *>(ptr->data);                                      \
    if (value) {                                                                               \
      strip->flag |= (bit);                                                                    \
      QKE_nlastrip_ensure_control_curves(strip);                                               \
    }                                                                                          \
    else {                                                                                     \
      strip->flag &= ~(bit);                                                                   \
    }                                                                                          \
  }

// Reading goes through the literal bits 0x20 and 0x40 in rna_def_nla_strip and writing through
// these two constants, so each pair must name the same bit.
RNA_NLA_CONTROL_FLAG(animated_influence, NLASTRIP_FLAG_USR_INFLUENCE)
RNA_NLA_CONTROL_FLAG(animated_time, NLASTRIP_FLAG_USR_TIME)

#else

static void rna_def_nla_track(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "NlaTrack", nullptr);
  RNA_def_struct_sdna(srna, "NlaTrack");
  RNA_def_struct_ui_text_set(srna, "NLA Track",
                             "A animation layer containing Actions referenced as NLA strips");
  RNA_def_struct_ui_icon(srna, 116);

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_ui_text_set(prop, "Name", "");
  // Marks the name as the property that identifies a track, which fits the quoted track name in
  // the path built by rna_NlaStrip_path.
  RNA_def_struct_name_property(srna, prop);

  // The five switches are bits of one flag field. Active and solo are marked read-only, so they
  // cannot be changed through a plain property write.
  const struct {
    const char *identifier;
    int bit;
    bool read_only;
    const char *ui_name;
  } flags[] = {{"active", 0x1, true, "Active"},  {"selected", 0x2, false, "Selected"},
               {"muted", 0x4, false, "Muted"},   {"solo", 0x8, true, "Solo"},
               {"locked", 0x10, false, "Locked"}};
  for (const auto &f : flags) {
    prop = rna_def_field_flag(srna, f.identifier, "flag", f.bit, f.ui_name, nullptr);
    if (f.read_only) {
      RNA_def_property_remove_flag(prop, PF_EDITABLE);
    }
  }

  prop = RNA_def_property(srna, "strips", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "strips", nullptr);
  // The element type is given by name, which lets the track be defined before NlaStrip itself.
  RNA_def_property_struct_type(prop, "NlaStrip");
  RNA_def_property_ui_text_set(prop, "NLA Strips", "NLA Strips on this NLA-track");
}

static void rna_def_nla_strip(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "NlaStrip", nullptr);
  RNA_def_struct_sdna(srna, "NlaStrip");
  RNA_def_struct_ui_text_set(srna, "NLA Strip", "A container referencing an existing Action");
  RNA_def_struct_ui_icon(srna, 116);
  RNA_def_struct_path_func(srna, "rna_NlaStrip_path");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  // Only the setter is replaced, because a new name has to be made unique within the animation
  // data.
  RNA_def_property_string_funcs(prop, nullptr, nullptr, "rna_NlaStrip_name_set");
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_struct_name_property(srna, prop);

  static const EnumPropertyItem type_items[] = {
      {0, "CLIP", 0, "Action Clip", "NLA Strip references some Action"},
      {1, "TRANSITION", 0, "Transition", "NLA Strip 'transitions' between adjacent strips"},
      {2, "META", 0, "Meta", "NLA Strip acts as a container for adjacent strips"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = rna_def_field_enum(srna, "type", "type", type_items, "Type", nullptr);
  // The type decides how the timing is handled, for example in rna_nlastrip_recalc_bounds, so it
  // can be read but not assigned.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  prop = rna_def_field_pointer(srna, "action", "act", "Action", "Action");
  // Assignment has to go through the setter, which keeps the user counts of the old and new action
  // right.
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_NlaStrip_action_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);

  // Most rows have an open range because their limits depend on other fields of the strip and are
  // applied in the setters. Scale and repeat have fixed limits, which are given here too.
  const struct {
    const char *identifier, *field, *set, *ui_name, *update;
    float min, max;
  } times[] = {
      {"frame_start", "start", "rna_NlaStrip_frame_start_set", "Start Frame",
       "rna_NlaStrip_meta_update", -FLT_MAX, FLT_MAX},
      {"frame_end", "end", "rna_NlaStrip_frame_end_set", "End Frame", "rna_NlaStrip_meta_update",
       -FLT_MAX, FLT_MAX},
      {"action_frame_start", "actstart", "rna_NlaStrip_action_start_set", "Action Start Frame",
       nullptr, -FLT_MAX, FLT_MAX},
      {"action_frame_end", "actend", "rna_NlaStrip_action_end_set", "Action End Frame", nullptr,
       -FLT_MAX, FLT_MAX},
      {"scale", "scale", "rna_NlaStrip_scale_set", "Scale", nullptr, 0.0001f, 1000.0f},
      {"repeat", "repeat", "rna_NlaStrip_repeat_set", "Repeat", nullptr, 0.01f, 1000.0f},
      {"blend_in", "blendin", "rna_NlaStrip_blend_in_set", "Blend In", nullptr, -FLT_MAX,
       FLT_MAX},
      {"blend_out", "blendout", "rna_NlaStrip_blend_out_set", "Blend Out", nullptr, -FLT_MAX,
       FLT_MAX},
  };
  for (const auto &t : times) {
    // Rows with an update callback are the strip frames, and fields beginning with 'a' are the
    // action frames; these four are times. A new row whose field begins with 'a' would become a
    // time as well.
    const bool is_time = t.update || t.field[0] == 'a';
    prop = RNA_def_property(srna, t.identifier, PROP_FLOAT, is_time ? PROP_TIME : PROP_NONE);
    RNA_def_property_float_sdna(prop, nullptr, t.field);
    RNA_def_property_float_funcs(prop, nullptr, t.set, nullptr);
    RNA_def_property_range(prop, t.min, t.max);
    // The first letter 'r' singles out repeat, whose slider starts at 0.1. A positive hard minimum
    // lowers the upper end to 1000, while frames and blend lengths go up to 10000.
    RNA_def_property_ui_range(prop, t.identifier[0] == 'r' ? 0.1 : -10000,
                              t.min > 0 ? 1000 : 10000, 10, 3);
    RNA_def_property_ui_text_set(prop, t.ui_name, "");
    if (t.update) {
      RNA_def_property_update(prop, 0, t.update);
    }
  }

  rna_def_field_enum(srna, "blending", "blendmode", rna_nla_blend_items, "Blending", nullptr);
  rna_def_field_enum(srna, "extrapolation", "extendmode", rna_nla_extend_items, "Extrapolation",
                     nullptr);

  // Influence and strip time are plain fields without a setter, so the range given here is their
  // only limit in these definitions.
  prop = rna_def_field_float(srna, "influence", PROP_NONE, "influence", 0.0f, 1.0f, "Influence",
                             nullptr);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  prop = rna_def_field_float(srna, "strip_time", PROP_TIME, "strip_time", -FLT_MAX, FLT_MAX,
                             "Strip Time", nullptr);
  RNA_def_property_ui_range(prop, -10000, 10000, 10, 3);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);

  prop = rna_def_field_flag(srna, "animated_influence", "flag", 0x20, "Animated Influence",
                            nullptr);
  // The default write would only change the bit; this setter also creates the control curves that
  // the option needs.
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_NlaStrip_animated_influence_set");
  prop = rna_def_field_flag(srna, "animated_time", "flag", 0x40, "Animated Strip Time", nullptr);
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_NlaStrip_animated_time_set");
  rna_def_field_flag(srna, "animated_time_cyclic", "flag", 0x80, "Cyclic Strip Time",
                     "rna_NlaStrip_meta_update");
  rna_def_field_flag(srna, "auto_blending", "flag", 0x400, "Auto Blend In/Out", nullptr);
  rna_def_field_flag(srna, "reversed", "flag", 0x800, "Reversed", nullptr);
  rna_def_field_flag(srna, "muted", "flag", 0x1000, "Muted", nullptr);
  rna_def_field_flag(srna, "selected", "flag", 0x2, "Selected", nullptr);
  prop = rna_def_field_flag(srna, "active", "flag", 0x1, "Active", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  // The identifier doubles as the name of the list field in the strip, so it cannot be changed on
  // its own. The strips entry refers back to NlaStrip, which is how a meta strip exposes its
  // children.
  const struct {
    const char *identifier, *type, *ui_name;
  } lists[] = {{"fcurves", "FCurve", "F-Curves"},
               {"modifiers", "FModifier", "Modifiers"},
               {"strips", "NlaStrip", "NLA Strips"}};
  for (const auto &l : lists) {
    prop = RNA_def_property(srna, l.identifier, PROP_COLLECTION, PROP_NONE);
    RNA_def_property_collection_sdna(prop, nullptr, l.identifier, nullptr);
    RNA_def_property_struct_type(prop, l.type);
    RNA_def_property_ui_text_set(prop, l.ui_name, "");
  }
}

void RNA_def_nla(QuorvixRNA *root)
{
  rna_def_nla_track(root);
  rna_def_nla_strip(root);
}

#endif
