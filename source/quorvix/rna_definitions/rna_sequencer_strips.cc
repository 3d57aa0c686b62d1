/* The strip types derived from "Sequence" (image, meta, scene, movie, sound, the effects) and
 * the records a strip keeps beside it: elements, crop, transform, proxy and colour balance.
 * Every change ends with the strip update: image caches freed, a sound strip's clip placed. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"
#include "rna_sequencer_intern.h"

#include <cfloat>
#include <climits>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include "scene_types.h"
#include "sequence_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Gives the property system its access to strips, in two halves chosen by RNA_RUNTIME: the
// getters, setters and update functions when it is defined, and otherwise the code that registers
// the types and properties. The registering half refers to the accessors only by strings, so a
// name changed in one half must be changed in the other. At run time an accessor takes the strip
// from ptr->data and goes on to its Strip or effect record, with strip getters answering empty,
// zero or null when that record is missing. Writes that alter a strip's length go through
// seq_source_reload before anything that depends on the new range.
static Sequence *rna_seq(PointerRNA *ptr)
{
  return static_cast<Sequence *>(ptr->data);
}

/* Options that need a record of their own make it on first use and keep it when turned off. */
template <typename Record>
static Record *rna_seq_option_set(PointerRNA *ptr, int bit, int value, Record *Strip::*slot,
                                  const char *tag)
{
  Sequence *seq = rna_seq(ptr);
  if (!value) {
    // Only the bit is cleared. The record stays, so its values are back when the option is turned
    // on again.
    seq->flag &= ~bit;
    return nullptr;
  }
  // The bit is set even when the strip has no Strip record to hang the option's record on.
  seq->flag |= bit;
  // Null is returned for an existing record as well as for a missing strip, so a non-null result
  // means the record was made by this very call and still needs its starting values.
  if (!seq->strip || seq->strip->*slot) {
    return nullptr;
  }
  seq->strip->*slot = MEM_calloc_struct<Record>(tag);
  return seq->strip->*slot;
}

static void rna_Sequence_use_crop_set(PointerRNA *ptr, int value)
{
  rna_seq_option_set(ptr, SEQ_USE_CROP, value, &Strip::crop, "StripCrop");
}

static void rna_Sequence_use_translation_set(PointerRNA *ptr, int value)
{
  rna_seq_option_set(ptr, SEQ_USE_TRANSFORM, value, &Strip::transform, "StripTransform");
}

static void rna_Sequence_use_proxy_set(PointerRNA *ptr, int value)
{
  rna_seq_option_set(ptr, SEQ_USE_PROXY, value, &Strip::proxy, "StripProxy");
}

// Fills in starting values only for a record that has just been made. Switching the option off and
// on again returns null from rna_seq_option_set, so lift, gamma and gain that were set earlier are
// kept.
static void rna_Sequence_use_color_balance_set(PointerRNA *ptr, int value)
{
  StripColorBalance *cb = rna_seq_option_set(ptr, SEQ_USE_COLOR_BALANCE, value,
                                             &Strip::color_balance, "StripColorBalance");
  if (cb) {
    // The new record is zeroed on allocation, while these three factors start at 1.
    for (int i = 0; i < 3; i++) {
      cb->lift[i] = cb->gamma[i] = cb->gain[i] = 1.0f;
    }
  }
}

// Builds a getter that reaches a record through the strip's Strip. The result is derived from ptr,
// so it stays tied to the strip's owner, and it wraps a null pointer when the strip has no Strip
// or the option has never been turned on.
#define RNA_STRIP_RECORD_GET(name, member, type)                                               \
  static PointerRNA rna_Sequence_##name##_get(PointerRNA *ptr)                                 \
  {                                                                                            \
    Strip *strip = rna_seq(ptr)->strip;                                                        \
    return rna_pointer_derive_child(ptr, &RNA_##type, strip ? strip->member : nullptr);        \
  }

// The first argument ends up in the function name, which the records table in
// rna_def_seq_image_settings spells out as a string.
RNA_STRIP_RECORD_GET(crop, crop, SequenceCrop)
RNA_STRIP_RECORD_GET(transform, transform, SequenceTransform)
RNA_STRIP_RECORD_GET(proxy, proxy, SequenceProxy)
RNA_STRIP_RECORD_GET(color_balance, color_balance, SequenceColorBalance)

/* ---------------------------------------------------------------------- */
/* File paths: a directory field and a file-name field seen as one path.   */

static constexpr size_t RNA_SEQ_PATH_SIZE = 240;

// Both slashes count on every platform, so a path stored with either kind is joined and split the
// same way.
static bool rna_path_is_separator(char c)
{
  return c == '/' || c == '\\';
}

// The out buffer must hold RNA_SEQ_PATH_SIZE bytes, and a longer result is cut to fit. A separator
// is added only when the directory is not empty and does not end in one: "a/b" and "c.mov" give
// "a/b/c.mov", "a/b/" gives the same, and an empty directory gives just "c.mov".
static void rna_seq_path_join(char *out, const char *dir, size_t dir_size, const char *file,
                              size_t file_size)
{
  char d[sizeof(Strip::dir)] = "", f[sizeof(StripElem::name)] = "";
  // Each copy is bounded by both the local buffer and the source field. The local sizes come from
  // Strip and StripElem, so a proxy field longer than those is read only up to them.
  QVI_str_copy_bounded(d, dir, std::min(sizeof(d), dir_size));
  if (file) {
    QVI_str_copy_bounded(f, file, std::min(sizeof(f), file_size));
  }
  const size_t n = strlen(d);
  const char *separator = (n == 0 || rna_path_is_separator(d[n - 1])) ? "" : "/";
  snprintf(out, RNA_SEQ_PATH_SIZE, "%s%s%s", d, separator, f);
}

/* Splits at the last separator: the directory with it into dir, the rest into file. */
static void rna_seq_path_split(const char *value, char *dir, size_t dir_size, char *file,
                               size_t file_size)
{
  const char *last = nullptr;
  for (const char *c = value; *c; c++) {
    if (rna_path_is_separator(*c)) {
      last = c;
    }
  }
  // The separator belongs to the directory: "/a/b/c.mov" has its last one at index 4, so
  // dir_length is 5, dir gets "/a/b/" and file gets "c.mov". Without a separator the directory
  // becomes empty and the whole value is the file name.
  const size_t dir_length = last ? size_t(last - value) + 1 : 0;
  // A directory too long for its field is cut, leaving room for the terminator. The file name is
  // still taken from after the full directory, so it is not affected by the cut.
  const size_t kept = std::min(dir_length, dir_size - 1);
  memcpy(dir, value, kept);
  dir[kept] = '\0';
  if (file) {
    QVI_str_copy_bounded(file, value + dir_length, file_size);
  }
}

/* A movie or sound strip's file is its first element; one is made when the record has none. */
static StripElem *rna_seq_first_elem(Sequence *seq, bool create)
{
  Strip *strip = seq->strip;
  if (!strip) {
    return nullptr;
  }
  // Creating the element leaves strip->len alone, and seq_strip_elem_count goes on being limited
  // by that length. A strip without a Strip record gets no element even when create is true.
  if (!strip->stripdata && create) {
    strip->stripdata = MEM_calloc_struct<StripElem>("StripElem");
  }
  return strip->stripdata;
}

static void rna_Sequence_filepath_get(PointerRNA *ptr, char *value)
{
  Sequence *seq = rna_seq(ptr);
  // Emptied first so that a strip without a Strip record yields an empty path. The buffer must
  // have RNA_SEQ_PATH_SIZE bytes, because rna_seq_path_join writes up to that many.
  value[0] = '\0';
  if (seq->strip) {
    const StripElem *elem = rna_seq_first_elem(seq, false);
    rna_seq_path_join(value, seq->strip->dir, sizeof(seq->strip->dir),
                      elem ? elem->name : nullptr, sizeof(StripElem::name));
  }
}

// Measures the path by building it, so the length agrees with what the getter writes, added
// separator and any cut included.
static int rna_Sequence_filepath_length(PointerRNA *ptr)
{
  char path[RNA_SEQ_PATH_SIZE];
  rna_Sequence_filepath_get(ptr, path);
  return int(strlen(path));
}

static void rna_Sequence_filepath_set(PointerRNA *ptr, const char *value)
{
  Sequence *seq = rna_seq(ptr);
  // A non-null element also proves that seq->strip exists, which the split below relies on. With
  // no Strip record the write is dropped.
  StripElem *elem = rna_seq_first_elem(seq, true);
  if (elem) {
    rna_seq_path_split(value, seq->strip->dir, sizeof(seq->strip->dir), elem->name,
                       sizeof(elem->name));
  }
}

static void rna_SequenceProxy_filepath_get(PointerRNA *ptr, char *value)
{
  // Here ptr->data is the StripProxy itself, as handed out by rna_Sequence_proxy_get, and not a
  // strip, so rna_seq must not be used on it.
  StripProxy *proxy = static_cast<StripProxy *>(ptr->data);
  rna_seq_path_join(value, proxy->dir, sizeof(proxy->dir), proxy->file, sizeof(proxy->file));
}

static int rna_SequenceProxy_filepath_length(PointerRNA *ptr)
{
  char path[RNA_SEQ_PATH_SIZE];
  rna_SequenceProxy_filepath_get(ptr, path);
  return int(strlen(path));
}

static void rna_SequenceProxy_filepath_set(PointerRNA *ptr, const char *value)
{
  StripProxy *proxy = static_cast<StripProxy *>(ptr->data);
  // Both fields are replaced together: a value without a separator empties the proxy's directory.
  rna_seq_path_split(value, proxy->dir, sizeof(proxy->dir), proxy->file, sizeof(proxy->file));
}

static void rna_ImageSequence_directory_get(PointerRNA *ptr, char *value)
{
  Strip *strip = rna_seq(ptr)->strip;
  QVI_str_copy_bounded(value, strip ? strip->dir : "", sizeof(Strip::dir));
}

static int rna_ImageSequence_directory_length(PointerRNA *ptr)
{
  Strip *strip = rna_seq(ptr)->strip;
  // Counts at most one less than the field size, the longest text the getter's bounded copy can
  // deliver with its terminator.
  return strip ? int(QVI_str_length_bounded(strip->dir, sizeof(strip->dir) - 1)) : 0;
}

static void rna_ImageSequence_directory_set(PointerRNA *ptr, const char *value)
{
  if (Strip *strip = rna_seq(ptr)->strip) {
    // The value is stored as given, with or without a closing separator; rna_seq_path_join adds
    // one when it is needed.
    QVI_str_copy_bounded(strip->dir, value, sizeof(strip->dir));
  }
}

static void rna_PluginSequence_filename_get(PointerRNA *ptr, char *value)
{
  const PluginSeq *plugin = rna_seq(ptr)->plugin;
  QVI_str_copy_bounded(value, plugin ? plugin->name : "", sizeof(PluginSeq::name));
}

static int rna_PluginSequence_filename_length(PointerRNA *ptr)
{
  const PluginSeq *plugin = rna_seq(ptr)->plugin;
  // Limited like the directory length, so that it matches the text the getter copies.
  return plugin ? int(QVI_str_length_bounded(plugin->name, sizeof(plugin->name) - 1)) : 0;
}

static void rna_MovieSequence_filepath_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  // The new file may have another length, so that is read again before the general update runs.
  // The reload uses the scene that owns the strip, while the update gets the scene it was called
  // with.
  seq_source_reload(rna_sequence_scene(ptr), rna_seq(ptr), 1);
  rna_Sequence_update(main, scene, ptr);
}

/* ---------------------------------------------------------------------- */
/* Elements and animation offsets                                          */

static PointerRNA rna_ImageSequence_elements_get(CollectionIterator *iter)
{
  // The element pointer is derived from iter->parent, so parent has to be filled in before this is
  // called.
  return rna_pointer_derive_child(&iter->parent, &RNA_SequenceElement,
                                  rna_iterator_array_get(iter));
}

static void rna_ImageSequence_elements_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  Sequence *seq = rna_seq(ptr);
  const int count = seq_strip_elem_count(seq);
  // The null choice matters: a count of 0 can mean that seq->strip itself is null, and it is then
  // not followed.
  rna_iterator_array_start(iter, count ? seq->strip->stripdata : nullptr, sizeof(StripElem),
                           count, 0, nullptr);
  // Set between starting the array and fetching the first element, because the fetch reads the
  // parent.
  iter->parent = *ptr;
  if (iter->valid) {
    iter->ptr = rna_ImageSequence_elements_get(iter);
  }
}

static void rna_ImageSequence_elements_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_ImageSequence_elements_get(iter);
  }
}

static int rna_ImageSequence_elements_length(PointerRNA *ptr)
{
  return seq_strip_elem_count(rna_seq(ptr));
}

/* A new offset grows by at most the strip's length past the old one in one write. */
static void rna_seq_anim_offset_set(PointerRNA *ptr, int *offset, int value)
{
  Sequence *seq = rna_seq(ptr);
  // With length 50 and an old offset of 10 the limit is 60, so writing 100 stores 60. The sum is
  // done in long long because two large ints could overflow.
  const long long limit = (long long)seq->len + *offset;
  value = std::max(value, 0);
  *offset = int(std::min<long long>(value, std::max<long long>(limit, 0)));
  Scene *scene = rna_sequence_scene(ptr);
  // The offset is already stored in the strip, so the reload takes it off the source length.
  // Settling comes after, since looking for overlaps needs the new range.
  seq_source_reload(scene, seq, 0);
  rna_sequence_settle(scene, seq);
}

// Start and end share one routine. Passing the address of the field lets it write the offset in
// place before the reload reads it.
static void rna_Sequence_animation_start_offset_set(PointerRNA *ptr, int value)
{
  rna_seq_anim_offset_set(ptr, &rna_seq(ptr)->anim_startofs, value);
}

static void rna_Sequence_animation_end_offset_set(PointerRNA *ptr, int value)
{
  rna_seq_anim_offset_set(ptr, &rna_seq(ptr)->anim_endofs, value);
}

static void rna_SceneSequence_scene_set(PointerRNA *ptr, PointerRNA value)
{
  // An empty value stores null, and seq_source_reload then leaves the strip's length as it was.
  rna_seq(ptr)->scene = static_cast<Scene *>(value.data);
}

static void rna_SceneSequence_scene_camera_set(PointerRNA *ptr, PointerRNA value)
{
  // The camera is kept as a plain pointer beside the scene, and an empty value clears it.
  rna_seq(ptr)->scene_camera = static_cast<Object *>(value.data);
}

/* ---------------------------------------------------------------------- */
/* Effect settings, kept in the strip's effect record of its kind          */

/* The effect record as Vars, or null when it is missing or too small for it. */
template <typename Vars> static Vars *rna_effect(PointerRNA *ptr)
{
  void *data = rna_seq(ptr)->effectdata;
  // Only the size of the block is tested, not its kind. Vars must therefore match the strip type
  // on which the property is registered.
  return (data && MEM_block_length(data) >= sizeof(Vars)) ? static_cast<Vars *>(data) : nullptr;
}

// Makes a getter and setter for one float of an effect record. Writes are clamped, so 12 for a
// boost limited to 10 stores 10. Without a usable record the getter gives 0, even for a property
// whose lower limit is higher, and the setter does nothing.
#define RNA_EFFECT_FLOAT(name, Vars, member, lo, hi)                                           \
  static float rna_##name##_get(PointerRNA *ptr)                                               \
  {                                                                                            \
    const Vars *vars = rna_effect<Vars>(ptr);                                                  \
    return vars ? float(vars->member) : 0.0f;                                                  \
  }                                                                                            \
  static void rna_##name##_set(PointerRNA *ptr, float value)                                   \
  {                                                                                            \
    if (Vars *vars = rna_effect<Vars>(ptr)) {                                                  \
      vars->member = std::clamp(value, float(lo), float(hi));                                  \
    }                                                                                          \
  }

// The value is clamped as an int before it is cast to the member's own type, so with the limits
// SHRT_MIN and SHRT_MAX a write of 40000 stores 32767 and does not wrap. The properties registered
// as enums use these accessors too.
#define RNA_EFFECT_INT(name, Vars, member, lo, hi)                                             \
  static int rna_##name##_get(PointerRNA *ptr)                                                 \
  {                                                                                            \
    const Vars *vars = rna_effect<Vars>(ptr);                                                  \
    return vars ? int(vars->member) : 0;                                                       \
  }                                                                                            \
  static void rna_##name##_set(PointerRNA *ptr, int value)                                     \
  {                                                                                            \
    if (Vars *vars = rna_effect<Vars>(ptr)) {                                                  \
      vars->member = decltype(vars->member)(std::clamp(value, int(lo), int(hi)));              \
    }                                                                                          \
  }

// Changes one bit and leaves its neighbours, which hold other options: turning on 0x2 in flags 0x5
// gives 0x7. The getter answers 0 or 1, whatever the bit's position.
#define RNA_EFFECT_BIT(name, Vars, member, bit)                                                \
  static int rna_##name##_get(PointerRNA *ptr)                                                 \
  {                                                                                            \
    const Vars *vars = rna_effect<Vars>(ptr);                                                  \
    return vars && (vars->member & (bit)) != 0;                                                \
  }                                                                                            \
  static void rna_##name##_set(PointerRNA *ptr, int value)                                     \
  {                                                                                            \
    if (Vars *vars = rna_effect<Vars>(ptr)) {                                                  \
      vars->member = value ? (vars->member | (bit)) : (vars->member & ~(bit));                 \
    }                                                                                          \
  }

// The first argument must be the name given to RNA_ACCESSORS in the registering half. The limits
// are what the setters enforce, and the rows there repeat them for numeric properties, so the two
// should be changed together. For the enum properties the limits only keep the number within a
// type's range and do not check it against the listed items.
RNA_EFFECT_FLOAT(WipeSequence_blur_width, WipeVars, edgeWidth, 0, 1)
RNA_EFFECT_FLOAT(WipeSequence_angle, WipeVars, angle, -90, 90)
RNA_EFFECT_INT(WipeSequence_direction, WipeVars, forward, SHRT_MIN, SHRT_MAX)
RNA_EFFECT_INT(WipeSequence_transition_type, WipeVars, wipetype, SHRT_MIN, SHRT_MAX)
RNA_EFFECT_FLOAT(GlowSequence_threshold, GlowVars, fMini, 0, 1)
RNA_EFFECT_FLOAT(GlowSequence_clamp, GlowVars, fClamp, 0, 1)
RNA_EFFECT_FLOAT(GlowSequence_boost_factor, GlowVars, fBoost, 0, 10)
RNA_EFFECT_FLOAT(GlowSequence_blur_distance, GlowVars, dDist, 0.5, 20)
RNA_EFFECT_INT(GlowSequence_quality, GlowVars, dQuality, 1, 5)
RNA_EFFECT_INT(GlowSequence_only_boost, GlowVars, bNoComp, 0, 1)
RNA_EFFECT_FLOAT(TransformSequence_scale_start_x, TransformVars, ScalexIni, 0, FLT_MAX)
RNA_EFFECT_FLOAT(TransformSequence_scale_start_y, TransformVars, ScaleyIni, 0, FLT_MAX)
RNA_EFFECT_FLOAT(TransformSequence_translate_start_x, TransformVars, xIni, -FLT_MAX, FLT_MAX)
RNA_EFFECT_FLOAT(TransformSequence_translate_start_y, TransformVars, yIni, -FLT_MAX, FLT_MAX)
RNA_EFFECT_FLOAT(TransformSequence_rotation_start, TransformVars, rotIni, -360, 360)
RNA_EFFECT_INT(TransformSequence_translation_unit, TransformVars, percent, INT_MIN, INT_MAX)
RNA_EFFECT_INT(TransformSequence_interpolation, TransformVars, interpolation, INT_MIN, INT_MAX)
RNA_EFFECT_INT(TransformSequence_uniform_scale, TransformVars, uniform_scale, 0, 1)
RNA_EFFECT_FLOAT(SpeedControlSequence_global_speed, SpeedControlVars, globalSpeed, 0, FLT_MAX)
RNA_EFFECT_BIT(SpeedControlSequence_curve_velocity, SpeedControlVars, flags, 0x1)
RNA_EFFECT_BIT(SpeedControlSequence_frame_blending, SpeedControlVars, flags, 0x2)
RNA_EFFECT_BIT(SpeedControlSequence_curve_compress_y, SpeedControlVars, flags, 0x4)

static void rna_ColorSequence_color_get(PointerRNA *ptr, float *values)
{
  const SolidColorVars *vars = rna_effect<SolidColorVars>(ptr);
  for (int i = 0; i < 3; i++) {
    // Without a usable record the colour reads as black.
    values[i] = vars ? vars->col[i] : 0.0f;
  }
}

static void rna_ColorSequence_color_set(PointerRNA *ptr, const float *values)
{
  if (SolidColorVars *vars = rna_effect<SolidColorVars>(ptr)) {
    // The size of the copy comes from the record, so the caller must supply at least as many
    // floats as col holds. Nothing is clamped, and components above 1 are stored as they are.
    memcpy(vars->col, values, sizeof(vars->col));
  }
}

#else

// Combines the notifier's category and its data type in one number, which goes along with the
// property updates below.
static constexpr int RNA_NOTE_SEQUENCER = NOTIFY_SCENE | NDATA_SEQUENCER;
// Kept as text because this half only names the function; the runtime half is not compiled along
// with it.
static const char *const rna_seq_update = "rna_Sequence_update";

// Every strip type is laid over the same stored struct, Sequence, so a field name in any of them
// means a member of that struct. The types differ only in base and in the properties added
// afterwards.
static StructRNA *rna_def_strip_type(QuorvixRNA *root, const char *identifier, const char *base,
                                     const char *ui_name)
{
  StructRNA *srna = RNA_def_struct(root, identifier, base);
  RNA_def_struct_sdna(srna, "Sequence");
  RNA_def_struct_ui_text_set(srna, ui_name, "");
  return srna;
}

// Gives a property the general strip update along with the sequencer notifier. Properties that
// need other handling set their update directly.
static void rna_def_strip_update(PropertyRNA *prop)
{
  RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, rna_seq_update);
}

/* The image settings of every strip that makes pictures. */
static void rna_def_seq_image_settings(StructRNA *srna)
{
  // Each row names one bit of the strip's flag. Where a setter is named, it writes its own SEQ_USE
  // constant while reading goes by the bit given here, so the two must be the same bit. The bit of
  // reverse_frames, 0x80, is also the one seq_strip_elem_at_frame tests to count from the end.
  const struct {
    const char *identifier;
    int bit;
    const char *set, *ui_name, *description;
    bool update, notify;
  } flags[] = {
      {"use_color_balance", 0x40000, "rna_Sequence_use_color_balance_set", "Use Color Balance",
       "", true, true},
      {"use_crop", 0x20000, "rna_Sequence_use_crop_set", "Use Crop", "", true, true},
      {"use_translation", 0x10000, "rna_Sequence_use_translation_set", "Use Translation", "",
       true, true},
      {"use_proxy", 0x8000, "rna_Sequence_use_proxy_set", "Use Proxy", "", false, false},
      {"proxy_custom_directory", 0x80000, nullptr, "Proxy Custom Directory",
       "Use a custom directory to store data", true, true},
      {"proxy_custom_file", 0x200000, nullptr, "Proxy Custom File", "", true, true},
      {"de_interlace", 0x10, nullptr, "De-Interlace", "", false, false},
      {"premultiply", 0x40, nullptr, "Premultiply", "", false, true},
      {"reverse_frames", 0x80, nullptr, "Flip Time", "", true, true},
      {"flip_x", 0x800, nullptr, "Flip X", "", true, true},
      {"flip_y", 0x1000, nullptr, "Flip Y", "", true, true},
      {"convert_float", 0x2000, nullptr, "Convert Float", "", true, true},
  };
  for (const auto &f : flags) {
    PropertyRNA *prop = rna_def_field_flag(srna, f.identifier, "flag", f.bit, f.ui_name, nullptr);
    // The text is set again to add the description, which the call that made the property was not
    // given.
    RNA_def_property_ui_text_set(prop, f.ui_name, f.description);
    // Only the options that must create a record name a setter. The null getter leaves reading to
    // the flag bit.
    if (f.set) {
      RNA_def_property_boolean_funcs(prop, nullptr, f.set);
    }
    // The two switches give three outcomes: with notify off, as for de_interlace, no update is
    // registered; with notify alone, as for premultiply, only the notifier is sent; with both, the
    // strip update runs as well.
    if (f.notify) {
      RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, f.update ? rna_seq_update : nullptr);
    }
  }

  const struct {
    const char *identifier, *get, *type, *ui_name;
  } records[] = {
      {"color_balance", "rna_Sequence_color_balance_get", "SequenceColorBalance",
       "Color Balance"},
      {"crop", "rna_Sequence_crop_get", "SequenceCrop", "Crop"},
      {"transform", "rna_Sequence_transform_get", "SequenceTransform", "Transform"},
      {"proxy", "rna_Sequence_proxy_get", "SequenceProxy", "Proxy"},
  };
  for (const auto &r : records) {
    // No field is named because these pointers live in the strip's Strip record and not in
    // Sequence, so only the getter can reach them. There is no setter: a record appears through
    // its use option and is then edited in place.
    PropertyRNA *prop = rna_def_field_pointer(srna, r.identifier, nullptr, r.type, r.ui_name);
    RNA_def_property_pointer_funcs(prop, r.get, nullptr, nullptr);
  }

  PropertyRNA *prop = rna_def_field_float(srna, "multiply_colors", PROP_UNSIGNED, "mul", 0.0f,
                                          20.0f, "Multiply Colors", nullptr);
  rna_def_strip_update(prop);
  // A strobe of 1 shows every frame, and seq_strip_elem_at_frame skips its rounding unless the
  // value is above 1.
  prop = rna_def_field_float(srna, "strobe", PROP_NONE, "strobe", 1.0f, 30.0f, "Strobe",
                             nullptr);
  RNA_def_property_ui_text_set(prop, "Strobe", "Only display every nth frame");
  rna_def_strip_update(prop);
}

static void rna_def_seq_anim_offsets(StructRNA *srna)
{
  const struct {
    const char *identifier, *field, *set, *ui_name, *description;
  } rows[] = {
      {"animation_start_offset", "anim_startofs", "rna_Sequence_animation_start_offset_set",
       "Animation Start Offset", "Animation start offset (trim start)"},
      {"animation_end_offset", "anim_endofs", "rna_Sequence_animation_end_offset_set",
       "Animation End Offset", "Animation end offset (trim end)"},
  };
  for (const auto &r : rows) {
    PropertyRNA *prop = RNA_def_property(srna, r.identifier, PROP_INT, PROP_UNSIGNED);
    RNA_def_property_int_sdna(prop, nullptr, r.field);
    RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
    // Writing has to go through the setter, which limits the offset, takes it off the source
    // length and settles the strip again. A plain store to the field would leave the strip's
    // length and range out of date.
    RNA_def_property_int_funcs(prop, nullptr, r.set, nullptr);
    // The fixed upper limit is open because the real one depends on the strip's present length and
    // is worked out in rna_seq_anim_offset_set.
    RNA_def_property_range(prop, 0, INT_MAX);
    RNA_def_property_ui_range(prop, 0, 10000, 1, 0);
    // A write changes the strip's length and can move it on the timeline, so these values are kept
    // out of animation.
    RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
    RNA_def_property_ui_text_set(prop, r.ui_name, r.description);
    rna_def_strip_update(prop);
  }
}

// No stored field is named, since the path is put together from the directory in Strip and the
// name in its first element. The update is a parameter because a movie strip passes one that also
// reads the source length again.
static void rna_def_seq_file_path(StructRNA *srna, const char *update)
{
  PropertyRNA *prop = RNA_def_property(srna, "filepath", PROP_STRING, PROP_FILEPATH);
  RNA_def_property_string_funcs(prop, "rna_Sequence_filepath_get", "rna_Sequence_filepath_length",
                                "rna_Sequence_filepath_set");
  RNA_def_property_ui_text_set(prop, "File", "");
  RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, update);
}

// Expands to two strings with a comma between them, filling both get and set of a row:
// GlowSequence_clamp becomes "rna_GlowSequence_clamp_get" and "rna_GlowSequence_clamp_set". A
// misspelt name still compiles here, as it is only text.
#define RNA_ACCESSORS(name) "rna_" #name "_get", "rna_" #name "_set"

/* One setting of an effect record; soft range, step and precision when soft_min < soft_max. */
struct EffectSettingRow {
  // The rows are filled by position, so the order of the members matters and a new one belongs at
  // the end, with a default. The kind decides which of the other members are used.
  int kind, subtype;
  const char *identifier, *get, *set, *ui_name;
  // Read for float and integer rows only. Boolean and enum rows carry values here just to fill the
  // positions.
  double min, max;
  const EnumPropertyItem *items = nullptr;
  // Left at their defaults, both soft limits are 0, the test for a soft range fails and step and
  // precision are ignored.
  double soft_min = 0, soft_max = 0, step = 0;
  int precision = 3;
  bool animatable = true;
};

static void rna_def_effect_settings(StructRNA *srna, const EffectSettingRow *rows, int count)
{
  for (int i = 0; i < count; i++) {
    const EffectSettingRow &r = rows[i];
    PropertyRNA *prop = RNA_def_property(srna, r.identifier, r.kind, r.subtype);
    // The kind selects the matching family of accessors. Whatever is not float, boolean or enum is
    // treated as an integer, so a row of another kind would need a case of its own.
    switch (r.kind) {
    case PROP_FLOAT:
      RNA_def_property_float_funcs(prop, r.get, r.set, nullptr);
      RNA_def_property_range(prop, r.min, r.max);
      break;
    case PROP_BOOLEAN:
      RNA_def_property_boolean_funcs(prop, r.get, r.set);
      break;
    case PROP_ENUM:
      RNA_def_property_enum_items(prop, r.items);
      RNA_def_property_enum_funcs(prop, r.get, r.set, nullptr);
      break;
    default:
      RNA_def_property_int_funcs(prop, r.get, r.set, nullptr);
      RNA_def_property_range(prop, r.min, r.max);
      break;
    }
    if (r.soft_min < r.soft_max) {
      RNA_def_property_ui_range(prop, r.soft_min, r.soft_max, r.step, r.precision);
    }
    // Only the removal is needed, because a row counts as animatable unless it says otherwise.
    if (!r.animatable) {
      RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, "");
    rna_def_strip_update(prop);
  }
}

static void rna_def_effect_types(QuorvixRNA *root)
{
  StructRNA *srna = rna_def_strip_type(root, "PluginSequence", "EffectSequence",
                                       "Plugin Sequence");
  PropertyRNA *prop = RNA_def_property(srna, "filename", PROP_STRING, PROP_FILEPATH);
  // The null setter and the cleared editable flag together make the plugin's file name read-only.
  RNA_def_property_string_funcs(prop, "rna_PluginSequence_filename_get",
                                "rna_PluginSequence_filename_length", nullptr);
  RNA_def_property_string_maxlength(prop, 256);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Filename", "");
  rna_def_strip_update(prop);

  // The numbers are the values the accessors read from and write to the record, so they cannot be
  // renumbered freely; the wipe types jump from 1 to 4. A row with a null identifier ends each
  // list.
  static const EnumPropertyItem direction_items[] = {
      {0, "OUT", 0, "Out", ""}, {1, "IN", 0, "In", ""}, {0, nullptr, 0, nullptr, nullptr}};
  static const EnumPropertyItem wipe_items[] = {{0, "SINGLE", 0, "Single", ""},
                                                {1, "DOUBLE", 0, "Double", ""},
                                                {4, "IRIS", 0, "Iris", ""},
                                                {5, "CLOCK", 0, "Clock", ""},
                                                {0, nullptr, 0, nullptr, nullptr}};
  static const EffectSettingRow wipe[] = {
      {PROP_FLOAT, PROP_UNSIGNED, "blur_width", RNA_ACCESSORS(WipeSequence_blur_width),
       "Blur Width", 0, 1},
      {PROP_FLOAT, PROP_NONE, "angle", RNA_ACCESSORS(WipeSequence_angle), "Angle", -90, 90},
      {PROP_ENUM, PROP_NONE, "direction", RNA_ACCESSORS(WipeSequence_direction), "Direction", 0,
       0, direction_items},
      {PROP_ENUM, PROP_NONE, "transition_type", RNA_ACCESSORS(WipeSequence_transition_type),
       "Transition Type", 0, 0, wipe_items},
  };
  srna = rna_def_strip_type(root, "WipeSequence", "EffectSequence", "Wipe Sequence");
  rna_def_effect_settings(srna, ROWS(wipe));

  // The only_boost row is a boolean, but its accessors clamp an integer to 0 or 1, so any larger
  // number is stored as 1.
  static const EffectSettingRow glow[] = {
      {PROP_FLOAT, PROP_NONE, "threshold", RNA_ACCESSORS(GlowSequence_threshold), "Threshold", 0,
       1},
      {PROP_FLOAT, PROP_NONE, "clamp", RNA_ACCESSORS(GlowSequence_clamp), "Clamp", 0, 1},
      {PROP_FLOAT, PROP_NONE, "boost_factor", RNA_ACCESSORS(GlowSequence_boost_factor),
       "Boost Factor", 0, 10},
      {PROP_FLOAT, PROP_NONE, "blur_distance", RNA_ACCESSORS(GlowSequence_blur_distance),
       "Blur Distance", 0.5, 20},
      {PROP_INT, PROP_NONE, "quality", RNA_ACCESSORS(GlowSequence_quality), "Quality", 1, 5},
      {PROP_BOOLEAN, PROP_NONE, "only_boost", RNA_ACCESSORS(GlowSequence_only_boost),
       "Only Boost", 0, 1},
  };
  srna = rna_def_strip_type(root, "GlowSequence", "EffectSequence", "Glow Sequence");
  rna_def_effect_settings(srna, ROWS(glow));

  static const EnumPropertyItem unit_items[] = {{0, "PIXELS", 0, "Pixels", ""},
                                                {1, "PERCENT", 0, "Percent", ""},
                                                {0, nullptr, 0, nullptr, nullptr}};
  static const EnumPropertyItem interpolation_items[] = {{0, "NONE", 0, "None", ""},
                                                         {1, "BILINEAR", 0, "Bilinear", ""},
                                                         {2, "BICUBIC", 0, "Bicubic", ""},
                                                         {0, nullptr, 0, nullptr, nullptr}};
  // The trailing values are, in order, enum items, soft minimum and maximum, step and precision.
  // Scale X may thus go up to FLT_MAX while its control spans 0 to 10. The unit and interpolation
  // rows write out zeros and the default precision merely to reach the last member and turn
  // animation off.
  static const EffectSettingRow transform[] = {
      {PROP_FLOAT, PROP_UNSIGNED, "scale_start_x",
       RNA_ACCESSORS(TransformSequence_scale_start_x), "Scale X", 0, FLT_MAX, nullptr, 0, 10, 3,
       10},
      {PROP_FLOAT, PROP_UNSIGNED, "scale_start_y",
       RNA_ACCESSORS(TransformSequence_scale_start_y), "Scale Y", 0, FLT_MAX, nullptr, 0, 10, 3,
       10},
      {PROP_FLOAT, PROP_NONE, "translate_start_x",
       RNA_ACCESSORS(TransformSequence_translate_start_x), "Translate X", -FLT_MAX, FLT_MAX,
       nullptr, -500, 500, 3, 10},
      {PROP_FLOAT, PROP_NONE, "translate_start_y",
       RNA_ACCESSORS(TransformSequence_translate_start_y), "Translate Y", -FLT_MAX, FLT_MAX,
       nullptr, -500, 500, 3, 10},
      {PROP_FLOAT, PROP_NONE, "rotation_start", RNA_ACCESSORS(TransformSequence_rotation_start),
       "Rotation", -360, 360},
      {PROP_ENUM, PROP_NONE, "translation_unit",
       RNA_ACCESSORS(TransformSequence_translation_unit), "Translation Unit", 0, 0, unit_items, 0,
       0, 0, 3, false},
      {PROP_ENUM, PROP_NONE, "interpolation", RNA_ACCESSORS(TransformSequence_interpolation),
       "Interpolation", 0, 0, interpolation_items, 0, 0, 0, 3, false},
      {PROP_BOOLEAN, PROP_NONE, "uniform_scale", RNA_ACCESSORS(TransformSequence_uniform_scale),
       "Uniform Scale", 0, 1},
  };
  srna = rna_def_strip_type(root, "TransformSequence", "EffectSequence", "Transform Sequence");
  rna_def_effect_settings(srna, ROWS(transform));

  srna = rna_def_strip_type(root, "ColorSequence", "EffectSequence", "Color Sequence");
  // Registered by hand because a settings row has no place for an array length.
  prop = RNA_def_property(srna, "color", PROP_FLOAT, PROP_COLOR);
  RNA_def_property_array(prop, 3);
  RNA_def_property_float_funcs(prop, "rna_ColorSequence_color_get", "rna_ColorSequence_color_set",
                               nullptr);
  // This range is for the control alone, as the setter stores the components without clamping.
  RNA_def_property_ui_range(prop, 0, 1, 1, 3);
  RNA_def_property_ui_text_set(prop, "Color", "");
  rna_def_strip_update(prop);

  // The three booleans are bits of one flags member, which is why their setters keep the other
  // bits. The speed is not animatable, and its control shows no decimals.
  static const EffectSettingRow speed[] = {
      {PROP_FLOAT, PROP_UNSIGNED, "global_speed",
       RNA_ACCESSORS(SpeedControlSequence_global_speed), "Global Speed", 0, FLT_MAX, nullptr, 0,
       100, 1, 0, false},
      {PROP_BOOLEAN, PROP_NONE, "curve_velocity",
       RNA_ACCESSORS(SpeedControlSequence_curve_velocity), "F-Curve Velocity", 0, 1},
      {PROP_BOOLEAN, PROP_NONE, "frame_blending",
       RNA_ACCESSORS(SpeedControlSequence_frame_blending), "Frame Blending", 0, 1},
      {PROP_BOOLEAN, PROP_NONE, "curve_compress_y",
       RNA_ACCESSORS(SpeedControlSequence_curve_compress_y), "F-Curve Compress Y", 0, 1},
  };
  srna = rna_def_strip_type(root, "SpeedControlSequence", "EffectSequence",
                            "SpeedControl Sequence");
  rna_def_effect_settings(srna, ROWS(speed));
}

static void rna_def_media_types(QuorvixRNA *root)
{
  StructRNA *srna = rna_def_strip_type(root, "ImageSequence", "Sequence", "Image Sequence");
  PropertyRNA *prop = RNA_def_property(srna, "directory", PROP_STRING, PROP_DIRPATH);
  // The directory belongs to the strip's Strip record, not to Sequence, so it needs accessors of
  // its own instead of a field name.
  RNA_def_property_string_funcs(prop, "rna_ImageSequence_directory_get",
                                "rna_ImageSequence_directory_length",
                                "rna_ImageSequence_directory_set");
  RNA_def_property_string_maxlength(prop, 160);
  RNA_def_property_ui_text_set(prop, "Directory", "");
  rna_def_strip_update(prop);
  prop = RNA_def_property(srna, "elements", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "SequenceElement");
  // Length and iteration both rest on seq_strip_elem_count, so the number reported is the number
  // visited, and neither goes past the elements really allocated.
  RNA_def_property_collection_funcs(prop, "rna_ImageSequence_elements_begin",
                                    "rna_ImageSequence_elements_next", "rna_iterator_array_end",
                                    "rna_ImageSequence_elements_get",
                                    "rna_ImageSequence_elements_length",
                                    nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "Elements", "");
  rna_def_seq_image_settings(srna);
  rna_def_seq_anim_offsets(srna);

  srna = rna_def_strip_type(root, "MetaSequence", "Sequence", "Meta Sequence");
  // The children are offered as the base type Sequence, because a meta strip can hold strips of
  // different types, other meta strips among them.
  prop = RNA_def_property(srna, "sequences", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "seqbase", nullptr);
  RNA_def_property_struct_type(prop, "Sequence");
  RNA_def_property_ui_text_set(prop, "Sequences", "");
  rna_def_seq_image_settings(srna);
  rna_def_seq_anim_offsets(srna);

  srna = rna_def_strip_type(root, "SceneSequence", "Sequence", "Scene Sequence");
  prop = rna_def_field_pointer(srna, "scene", "scene", "Scene", "Scene");
  // Reading uses the stored field, so only a setter is named.
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_SceneSequence_scene_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  rna_def_strip_update(prop);
  prop = rna_def_field_pointer(srna, "scene_camera", "scene_camera", "Object", "Camera Override");
  RNA_def_property_ui_text_set(prop, "Camera Override", "Override the scenes active camera");
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_SceneSequence_scene_camera_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  rna_def_strip_update(prop);
  rna_def_seq_image_settings(srna);
  rna_def_seq_anim_offsets(srna);

  srna = rna_def_strip_type(root, "MovieSequence", "Sequence", "Movie Sequence");
  prop = rna_def_field_int(srna, "mpeg_preseek", PROP_NONE, "anim_preseek", 0, 50,
                           "MPEG Preseek", nullptr);
  RNA_def_property_ui_text_set(prop, "MPEG Preseek", "For MPEG movies, preseek this many frames");
  rna_def_strip_update(prop);
  // Takes the update that reloads the source, so that a new file also brings its length.
  rna_def_seq_file_path(srna, "rna_MovieSequence_filepath_update");
  rna_def_seq_image_settings(srna);
  rna_def_seq_anim_offsets(srna);

  // The one media type here without the image settings, since a sound strip makes no picture.
  srna = rna_def_strip_type(root, "SoundSequence", "Sequence", "Sound Sequence");
  prop = rna_def_field_pointer(srna, "sound", "sound", "Sound", "Sound");
  RNA_def_property_ui_text_set(prop, "Sound", "Sound datablock used by this sequence");
  rna_def_strip_update(prop);
  prop = rna_def_field_float(srna, "volume", PROP_NONE, "volume", 0.0f, 2.0f, "Volume", nullptr);
  rna_def_strip_update(prop);
  rna_def_seq_file_path(srna, rna_seq_update);
  rna_def_seq_anim_offsets(srna);

  // The types in rna_def_effect_types take this as their base and get the image settings from it.
  // Animation offsets are left out: seq_calc_strip takes the range of an effect with inputs from
  // those inputs.
  srna = rna_def_strip_type(root, "EffectSequence", "Sequence", "Effect Sequence");
  rna_def_seq_image_settings(srna);

  // Its base is Sequence and not EffectSequence, so the image settings have to be added here.
  srna = rna_def_strip_type(root, "MulticamSequence", "Sequence", "Multicam Select Sequence");
  // The upper limit is the last channel, RNA_SEQ_CHANNELS less one, written as a number; a change
  // to that constant has to be made here as well.
  prop = rna_def_field_int(srna, "multicam_source", PROP_UNSIGNED, "multicam_source", 0, 31,
                           "Multicam Source Channel", nullptr);
  rna_def_strip_update(prop);
  rna_def_seq_image_settings(srna);
  rna_def_seq_anim_offsets(srna);
}

static void rna_def_strip_records(QuorvixRNA *root)
{
  // The types in this function have no base and are each laid over their own stored struct, so
  // field names here refer to StripElem, StripCrop and the like, not to Sequence.
  StructRNA *srna = RNA_def_struct(root, "SequenceElement", nullptr);
  RNA_def_struct_sdna(srna, "StripElem");
  RNA_def_struct_ui_text_set(srna, "Sequence Element", "Sequence strip data for a single frame");
  PropertyRNA *prop = RNA_def_property(srna, "filename", PROP_STRING, PROP_FILENAME);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  // Shown but not editable: a movie or sound strip's name is changed through its filepath, which
  // splits the value between directory and element.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Filename", "");
  rna_def_strip_update(prop);

  srna = RNA_def_struct(root, "SequenceCrop", nullptr);
  RNA_def_struct_sdna(srna, "StripCrop");
  RNA_def_struct_ui_text_set(srna, "Sequence Crop", "Cropping parameters for a sequence strip");
  // Each side's name serves as both the property and the stored field, so the strings must match
  // the members of StripCrop.
  for (const char *side : {"top", "bottom", "left", "right"}) {
    prop = rna_def_field_int(srna, side, PROP_UNSIGNED, side, 0, INT_MAX, "", nullptr);
    // Only the control stops at 4096; larger crops can still be set, up to INT_MAX.
    RNA_def_property_ui_range(prop, 0, 4096, 1, 0);
    rna_def_strip_update(prop);
  }

  srna = RNA_def_struct(root, "SequenceTransform", nullptr);
  RNA_def_struct_sdna(srna, "StripTransform");
  RNA_def_struct_ui_text_set(srna, "Sequence Transform",
                             "Transform parameters for a sequence strip");
  const struct {
    const char *identifier, *field, *ui_name;
  } offsets[] = {{"offset_x", "xofs", "Offset X"}, {"offset_y", "yofs", "Offset Y"}};
  // Unlike the crop sides these may be negative, as a picture can be shifted either way.
  for (const auto &o : offsets) {
    prop = rna_def_field_int(srna, o.identifier, PROP_NONE, o.field, INT_MIN, INT_MAX, o.ui_name,
                             nullptr);
    RNA_def_property_ui_range(prop, -4096, 4096, 1, 0);
    rna_def_strip_update(prop);
  }

  srna = RNA_def_struct(root, "SequenceProxy", nullptr);
  RNA_def_struct_sdna(srna, "StripProxy");
  RNA_def_struct_ui_text_set(srna, "Sequence Proxy", "Proxy parameters for a sequence strip");
  prop = RNA_def_property(srna, "directory", PROP_STRING, PROP_DIRPATH);
  // Reads the same dir field that filepath is partly made of, so setting filepath to "/p/a.avi"
  // also changes this directory to "/p/".
  RNA_def_property_string_sdna(prop, nullptr, "dir");
  RNA_def_property_ui_text_set(prop, "Directory", "Location to store the proxy files");
  rna_def_strip_update(prop);
  prop = RNA_def_property(srna, "filepath", PROP_STRING, PROP_FILEPATH);
  RNA_def_property_string_funcs(prop, "rna_SequenceProxy_filepath_get",
                                "rna_SequenceProxy_filepath_length",
                                "rna_SequenceProxy_filepath_set");
  RNA_def_property_ui_text_set(prop, "Path", "Location of custom proxy file");
  rna_def_strip_update(prop);

  srna = RNA_def_struct(root, "SequenceColorBalance", nullptr);
  RNA_def_struct_sdna(srna, "StripColorBalance");
  RNA_def_struct_ui_text_set(srna, "Sequence Color Balance",
                             "Color balance parameters for a sequence strip");
  // The identifier doubles as the field name in StripColorBalance. The three inverse options share
  // that struct's flag member, with one bit each.
  const struct {
    const char *identifier, *ui_name;
    int bit;
    const char *inverse;
  } balance[] = {{"lift", "Lift", 0x4, "inverse_lift"},
                 {"gamma", "Gamma", 0x2, "inverse_gamma"},
                 {"gain", "Gain", 0x1, "inverse_gain"}};
  for (const auto &b : balance) {
    prop = RNA_def_property(srna, b.identifier, PROP_FLOAT, PROP_COLOR);
    RNA_def_property_float_sdna(prop, nullptr, b.identifier);
    // Limits the control only; no hard range is set on these colours.
    RNA_def_property_ui_range(prop, 0, 1, 1, 3);
    RNA_def_property_ui_text_set(prop, b.ui_name, "");
    rna_def_strip_update(prop);
  }
  // A second pass over the same table, so the three colours are registered before the three
  // inverse options.
  for (const auto &b : balance) {
    prop = rna_def_field_flag(srna, b.inverse, "flag", b.bit, "Inverse", nullptr);
    rna_def_strip_update(prop);
  }
}

void RNA_def_sequencer_strips(QuorvixRNA *root)
{
  rna_def_strip_records(root);
  // Must come before the effect types, because it registers EffectSequence, which they name as
  // their base.
  rna_def_media_types(root);
  rna_def_effect_types(root);
}

#endif
