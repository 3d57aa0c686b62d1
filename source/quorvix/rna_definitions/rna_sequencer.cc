/* The sequence editor of a scene ("SequenceEditor") and the strip base type ("Sequence"). Frame
 * and channel setters keep the strip layout valid: overlaps are resolved by moving the strip
 * up a channel or later in time, and effects stay after the strips they read. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <climits>

#include "rna_sequencer_intern.h"

#ifdef RNA_RUNTIME

#include "QKE_animsys.h"

#include "MEM_guardedalloc.h"

#include "QKE_sequencer.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"

#include "scene_types.h"
#include "sequence_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

/* Visible name bytes of a strip, its "SQ" code left out. */
static constexpr size_t RNA_SEQ_NAME_SIZE = sizeof(Sequence::name) - 2;

Scene *rna_sequence_scene(PointerRNA *ptr)
{
  ID *id = ptr->owner_id;
  return (id && id->name[0] == 'S' && id->name[1] == 'C') ? reinterpret_cast<Scene *>(id)
                                                           : nullptr;
}

static ListBase *rna_sequence_list(Scene *scene, Sequence *seq)
{
  return (scene && scene->ed) ? seq_find_strip_list(&scene->ed->seqbase, seq) : nullptr;
}

/* Steps after the range is known: out of overlaps, then the effects-last order. */
static void rna_sequence_shuffle_and_sort(Scene *scene, Sequence *seq)
{
  ListBase *list = rna_sequence_list(scene, seq);
  if (list && seq_overlaps(list, seq)) {
    rna_seq_move_to_free_channel(list, seq, scene);
  }
  seq_sort_effects_last(scene);
}

void rna_sequence_settle(Scene *scene, Sequence *seq)
{
  seq_update_display_range(scene, seq);
  rna_sequence_shuffle_and_sort(scene, seq);
}

static Sequence *rna_seq(PointerRNA *ptr)
{
  return static_cast<Sequence *>(ptr->data);
}

StructRNA *rna_Sequence_refine(PointerRNA *ptr)
{
  switch (rna_seq(ptr)->type) {
  case SEQ_TYPE_IMAGE:
    return &RNA_ImageSequence;
  case SEQ_TYPE_META:
    return &RNA_MetaSequence;
  case SEQ_TYPE_SCENE:
    return &RNA_SceneSequence;
  case SEQ_TYPE_MOVIE:
    return &RNA_MovieSequence;
  case SEQ_TYPE_SOUND:
    return &RNA_SoundSequence;
  case SEQ_TYPE_PLUGIN:
    return &RNA_PluginSequence;
  case SEQ_TYPE_WIPE:
    return &RNA_WipeSequence;
  case SEQ_TYPE_GLOW:
    return &RNA_GlowSequence;
  case SEQ_TYPE_TRANSFORM:
    return &RNA_TransformSequence;
  case SEQ_TYPE_COLOR:
    return &RNA_ColorSequence;
  case SEQ_TYPE_SPEED:
    return &RNA_SpeedControlSequence;
  case SEQ_TYPE_MULTICAM:
    return &RNA_MulticamSequence;
  default:
    break;
  }
  const int type = rna_seq(ptr)->type;
  return (type >= SEQ_TYPE_CROSS && type <= 15) ? &RNA_EffectSequence : &RNA_Sequence;
}

char *rna_Sequence_path(PointerRNA *ptr)
{
  char name[RNA_SEQ_NAME_SIZE];
  QVI_str_copy_bounded(name, rna_seq(ptr)->name + 2, sizeof(name));
  char path[sizeof(name) + 64];
  snprintf(path, sizeof(path), "sequence_editor.sequences_all[\"%s\"]", name);
  return QVI_str_dup(path);
}

static void rna_Sequence_name_get(PointerRNA *ptr, char *value)
{
  QVI_str_copy_bounded(value, rna_seq(ptr)->name + 2, RNA_SEQ_NAME_SIZE);
}

static int rna_Sequence_name_length(PointerRNA *ptr)
{
  return int(QVI_str_length_bounded(rna_seq(ptr)->name + 2, RNA_SEQ_NAME_SIZE - 1));
}

static void rna_Sequence_name_set(PointerRNA *ptr, const char *value)
{
  Sequence *seq = rna_seq(ptr);
  char old_name[RNA_SEQ_NAME_SIZE];
  QVI_str_copy_bounded(old_name, seq->name + 2, sizeof(old_name));
  QVI_str_copy_bounded_utf8(seq->name + 2, value, RNA_SEQ_NAME_SIZE);
  Scene *scene = rna_sequence_scene(ptr);
  if (scene && scene->ed) {
    seq_unique_name(&scene->ed->seqbase, seq);
  }
  QKE_animdata_rename_paths_all("sequence_editor.sequences_all", old_name, seq->name + 2);
}

/* Any int may come from a script; the strip's derived ends must still fit one. */
static int rna_seq_frame_clamp(int value)
{
  return std::clamp(value, -SEQ_FRAME_LIMIT, SEQ_FRAME_LIMIT);
}

static void rna_Sequence_frame_start_set(PointerRNA *ptr, int value)
{
  Sequence *seq = rna_seq(ptr);
  seq->start = rna_seq_frame_clamp(value);
  rna_sequence_settle(rna_sequence_scene(ptr), seq);
}

static void rna_Sequence_frame_final_start_set(PointerRNA *ptr, int value)
{
  Sequence *seq = rna_seq(ptr);
  /* At least one frame stays shown. */
  seq_set_final_start(seq, std::min(rna_seq_frame_clamp(value), seq_final_end(seq, 0) - 1));
  seq_single_image_fix(seq);
  rna_sequence_settle(rna_sequence_scene(ptr), seq);
}

static void rna_Sequence_frame_final_end_set(PointerRNA *ptr, int value)
{
  Sequence *seq = rna_seq(ptr);
  seq_set_final_end(seq, std::max(rna_seq_frame_clamp(value), seq_final_start(seq, 0) + 1));
  seq_single_image_fix(seq);
  rna_sequence_settle(rna_sequence_scene(ptr), seq);
}

static int rna_Sequence_length_get(PointerRNA *ptr)
{
  const Sequence *seq = rna_seq(ptr);
  return seq_final_end(seq, 0) - seq_final_start(seq, 0);
}

static void rna_Sequence_length_set(PointerRNA *ptr, int value)
{
  Sequence *seq = rna_seq(ptr);
  seq_set_final_end(seq, std::max(seq->start + std::clamp(value, 1, SEQ_FRAME_LIMIT),
                                  seq_final_start(seq, 0) + 1));
  rna_sequence_settle(rna_sequence_scene(ptr), seq);
}

/* The strip keeps its opacity in percent, as the renderer reads it; scripts, the panel and
 * animation see the factor. */
static float rna_Sequence_blend_opacity_get(PointerRNA *ptr)
{
  return rna_seq(ptr)->blend_opacity / 100.0f;
}

static void rna_Sequence_blend_opacity_set(PointerRNA *ptr, float value)
{
  rna_seq(ptr)->blend_opacity = std::clamp(value, 0.0f, 1.0f) * 100.0f;
}

static void rna_Sequence_channel_set(PointerRNA *ptr, int value)
{
  Sequence *seq = rna_seq(ptr);
  seq->machine = std::clamp(value, 0, RNA_SEQ_CHANNELS - 1);
  rna_sequence_shuffle_and_sort(rna_sequence_scene(ptr), seq);
}

void rna_Sequence_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Scene *scene = rna_sequence_scene(ptr);
  if (scene && scene->ed) {
    seq_free_image_caches(scene, &scene->ed->seqbase, 0);
  }
  if (ptr->type && RNA_struct_derives_from(ptr->type, &RNA_SoundSequence)) {
    seq_sound_update_bounds(scene, rna_seq(ptr));
  }
}

static void rna_Sequence_mute_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  Scene *owner = rna_sequence_scene(ptr);
  if (owner) {
    QKE_seq_update_mute(owner, owner->ed);
  }
  rna_Sequence_update(main, scene, ptr);
}

static StripElem *rna_Sequence_getStripElem(Sequence *seq, int frame)
{
  return seq_strip_elem_at_frame(seq, frame);
}

/* sequences_all: every strip in depth-first order, a meta strip before its children. The
 * order is taken into an owned array, so the walk needs no state beyond it. */
static void rna_seq_collect(const ListBase *list, Sequence **array, int *count)
{
  for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
    if (array) {
      array[*count] = seq;
    }
    (*count)++;
    rna_seq_collect(&seq->seqbase, array, count);
  }
}

static PointerRNA rna_SequenceEditor_sequences_all_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_Sequence,
                                  rna_iterator_array_dereference_get(iter));
}

static void rna_SequenceEditor_sequences_all_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  Editing *ed = static_cast<Editing *>(ptr->data);
  int count = 0;
  rna_seq_collect(&ed->seqbase, nullptr, &count);
  Sequence **array = count ? MEM_calloc_array<Sequence *>(size_t(count), "rna_sequences_all")
                           : nullptr;
  int filled = 0;
  if (array) {
    rna_seq_collect(&ed->seqbase, array, &filled);
  }
  rna_iterator_array_start(iter, array, sizeof(Sequence *), filled, 1, nullptr);
  iter->parent = *ptr;
  if (iter->valid) {
    iter->ptr = rna_SequenceEditor_sequences_all_get(iter);
  }
}

static void rna_SequenceEditor_sequences_all_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_SequenceEditor_sequences_all_get(iter);
  }
}

static PointerRNA rna_SequenceEditor_meta_stack_get(CollectionIterator *iter)
{
  MetaStack *ms = static_cast<MetaStack *>(rna_iterator_listbase_get(iter));
  return rna_pointer_derive_child(&iter->parent, &RNA_Sequence, ms->parseq);
}

static void rna_SequenceEditor_meta_stack_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  rna_iterator_listbase_start(iter, &static_cast<Editing *>(ptr->data)->metastack, nullptr);
  iter->parent = *ptr;
  if (iter->valid) {
    iter->ptr = rna_SequenceEditor_meta_stack_get(iter);
  }
}

static void rna_SequenceEditor_meta_stack_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  if (iter->valid) {
    iter->ptr = rna_SequenceEditor_meta_stack_get(iter);
  }
}

/* Whether seq is in list or in a meta strip inside it. */
static bool rna_strips_hold(const ListBase *list, const Sequence *seq)
{
  for (const Sequence *s = static_cast<const Sequence *>(list->first); s; s = s->next) {
    if (s == seq || (s->seqbase.first && rna_strips_hold(&s->seqbase, seq))) {
      return true;
    }
  }
  return false;
}

/* Only a strip of this editor: another scene's would be left dangling here once deleted there. */
static void rna_SequenceEditor_active_strip_set(PointerRNA *ptr, PointerRNA value)
{
  Editing *ed = static_cast<Editing *>(ptr->data);
  const Sequence *seq = static_cast<const Sequence *>(value.data);
  if (seq && !rna_strips_hold(&ed->seqbase, seq)) {
    RNA_property_refuse("strip \"%s\" is not in this sequence editor", seq->name + 2);
    return;
  }
  ed->act_seq = static_cast<Sequence *>(value.data);
}

#else

/* Strip type items; the blend modes reuse the plain effects. */
static const EnumPropertyItem rna_seq_type_items[] = {
    {0, "IMAGE", 0, "Image", ""},
    {1, "META", 0, "Meta", ""},
    {2, "SCENE", 0, "Scene", ""},
    {3, "MOVIE", 0, "Movie", ""},
    {4, "SOUND", 0, "Sound", ""},
    {8, "CROSS", 0, "Cross", ""},
    {9, "ADD", 0, "Add", ""},
    {10, "SUBTRACT", 0, "Subtract", ""},
    {11, "ALPHA_OVER", 0, "Alpha Over", ""},
    {12, "ALPHA_UNDER", 0, "Alpha Under", ""},
    {13, "GAMMA_CROSS", 0, "Gamma Cross", ""},
    {14, "MULTIPLY", 0, "Multiply", ""},
    {15, "OVER_DROP", 0, "Over Drop", ""},
    {24, "PLUGIN", 0, "plugin", ""},
    {25, "WIPE", 0, "Wipe", ""},
    {26, "GLOW", 0, "Glow", ""},
    {27, "TRANSFORM", 0, "Transform", ""},
    {28, "COLOR", 0, "Color", ""},
    {29, "SPEED", 0, "Speed", ""},
    {30, "MULTICAM", 0, "Multicam Selector", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem rna_seq_blend_items[] = {
    {0, "REPLACE", 0, "Replace", ""},
    {8, "CROSS", 0, "Cross", ""},
    {9, "ADD", 0, "Add", ""},
    {10, "SUBTRACT", 0, "Subtract", ""},
    {11, "ALPHA_OVER", 0, "Alpha Over", ""},
    {12, "ALPHA_UNDER", 0, "Alpha Under", ""},
    {13, "GAMMA_CROSS", 0, "Gamma Cross", ""},
    {14, "MULTIPLY", 0, "Multiply", ""},
    {15, "OVER_DROP", 0, "Over Drop", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static constexpr int RNA_NOTE_SEQUENCER = NOTIFY_SCENE | NDATA_SEQUENCER;
static constexpr int RNA_NOTE_SEQUENCER_SELECT = NOTIFY_SCENE | NDATA_SEQUENCER_SELECT;
static const char *const rna_seq_update = "rna_Sequence_update";

static void rna_def_sequence_editor(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "SequenceEditor", nullptr);
  RNA_def_struct_sdna(srna, "Editing");
  RNA_def_struct_ui_text_set(srna, "Sequence Editor",
                             "Sequence editing data for a Scene datablock");

  PropertyRNA *prop = RNA_def_property(srna, "sequences", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "seqbase", nullptr);
  RNA_def_property_struct_type(prop, "Sequence");
  RNA_def_property_ui_text_set(prop, "Sequences", "");

  prop = RNA_def_property(srna, "sequences_all", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Sequence");
  RNA_def_property_collection_funcs(prop, "rna_SequenceEditor_sequences_all_begin",
                                    "rna_SequenceEditor_sequences_all_next", "rna_iterator_array_end",
                                    "rna_SequenceEditor_sequences_all_get", nullptr, nullptr,
                                    nullptr);
  RNA_def_property_ui_text_set(prop, "Sequences", "");

  prop = RNA_def_property(srna, "meta_stack", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Sequence");
  RNA_def_property_collection_funcs(prop, "rna_SequenceEditor_meta_stack_begin",
                                    "rna_SequenceEditor_meta_stack_next", "rna_iterator_listbase_end",
                                    "rna_SequenceEditor_meta_stack_get", nullptr, nullptr,
                                    nullptr);
  RNA_def_property_ui_text_set(prop, "Meta Stack",
                               "Meta strip stack, last is currently edited meta strip");

  prop = rna_def_field_pointer(srna, "active_strip", "act_seq", "Sequence", "Active Strip");
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_SequenceEditor_active_strip_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
}

/* A time property on field whose setter keeps the strip in place. */
static PropertyRNA *rna_def_seq_time(StructRNA *srna, const char *identifier, const char *field,
                                     const char *get, const char *set, const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_INT, PROP_TIME);
  if (field) {
    RNA_def_property_int_sdna(prop, nullptr, field);
    RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
  }
  RNA_def_property_int_funcs(prop, get, set, nullptr);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, rna_seq_update);
  return prop;
}

static void rna_def_sequence(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Sequence", nullptr);
  RNA_def_struct_sdna(srna, "Sequence");
  RNA_def_struct_ui_text_set(srna, "Sequence", "Sequence strip in the sequence editor");
  RNA_def_struct_refine_func(srna, "rna_Sequence_refine");
  RNA_def_struct_path_func(srna, "rna_Sequence_path");

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_Sequence_name_get", "rna_Sequence_name_length",
                                "rna_Sequence_name_set");
  RNA_def_property_string_maxlength(prop, 22);
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, nullptr);
  RNA_def_struct_name_property(srna, prop);

  prop = rna_def_field_enum(srna, "type", "type", rna_seq_type_items, "Type", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, rna_seq_update);

  prop = RNA_def_property(srna, "channel", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_sdna(prop, nullptr, "machine");
  RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
  RNA_def_property_int_funcs(prop, nullptr, "rna_Sequence_channel_set", nullptr);
  RNA_def_property_range(prop, 0, RNA_SEQ_CHANNELS - 1);
  RNA_def_property_ui_text_set(prop, "Channel", "Y position of the sequence strip");
  RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, rna_seq_update);

  PropertyRNA *frames[] = {
      rna_def_seq_time(srna, "frame_start", "start", nullptr, "rna_Sequence_frame_start_set",
                       "Start Frame"),
      rna_def_seq_time(srna, "frame_final_start", "startdisp", nullptr,
                       "rna_Sequence_frame_final_start_set", "Start Frame"),
      rna_def_seq_time(srna, "frame_final_end", "enddisp", nullptr,
                       "rna_Sequence_frame_final_end_set", "End Frame")};
  for (PropertyRNA *frame : frames) {
    RNA_def_property_range(frame, -SEQ_FRAME_LIMIT, SEQ_FRAME_LIMIT);
  }
  prop = rna_def_seq_time(srna, "length", nullptr, "rna_Sequence_length_get",
                          "rna_Sequence_length_set", "Length");
  RNA_def_property_range(prop, 1, 300000);

  const struct {
    const char *identifier, *field, *ui_name;
    int min, max;
  } read_only_times[] = {
      {"frame_offset_start", "startofs", "Start Offset", INT_MIN, INT_MAX},
      {"frame_offset_end", "endofs", "End Offset", INT_MIN, INT_MAX},
      {"frame_still_start", "startstill", "Start Still", 0, 300000},
      {"frame_still_end", "endstill", "End Still", 0, 300000},
  };
  for (const auto &t : read_only_times) {
    prop = rna_def_field_int(srna, t.identifier, PROP_TIME, t.field, t.min, t.max, t.ui_name,
                             nullptr);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, rna_seq_update);
  }

  const struct {
    const char *identifier;
    int bit;
    const char *ui_name, *description, *update;
    int note;
  } flags[] = {
      {"selected", 0x1, "Selected", "", nullptr, RNA_NOTE_SEQUENCER_SELECT},
      {"left_handle_selected", 0x2, "Left Handle Selected", "", nullptr,
       RNA_NOTE_SEQUENCER_SELECT},
      {"right_handle_selected", 0x4, "Right Handle Selected", "", nullptr,
       RNA_NOTE_SEQUENCER_SELECT},
      {"mute", 0x20, "Mute", "", "rna_Sequence_mute_update", RNA_NOTE_SEQUENCER},
      {"frame_locked", 0x100, "Frame Locked",
       "Lock the animation curve to the global frame counter", rna_seq_update,
       RNA_NOTE_SEQUENCER},
      {"lock", 0x4000, "Lock", "Lock strip so that it can't be transformed", nullptr,
       RNA_NOTE_SEQUENCER},
      {"use_effect_default_fade", 0x400000, "Use Default Fade", "", rna_seq_update,
       RNA_NOTE_SEQUENCER},
  };
  for (const auto &f : flags) {
    prop = rna_def_field_flag(srna, f.identifier, "flag", f.bit, f.ui_name, nullptr);
    RNA_def_property_ui_text_set(prop, f.ui_name, f.description);
    RNA_def_property_update(prop, f.note, f.update);
  }

  prop = rna_def_field_enum(srna, "blend_mode", "blend_mode", rna_seq_blend_items, "Blend Mode",
                            nullptr);
  RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, rna_seq_update);

  prop = RNA_def_property(srna, "blend_opacity", PROP_FLOAT, PROP_FACTOR);
  RNA_def_property_float_funcs(prop, "rna_Sequence_blend_opacity_get",
                               "rna_Sequence_blend_opacity_set", nullptr);
  RNA_def_property_range(prop, 0.0f, 1.0f);
  RNA_def_property_ui_text_set(prop, "Blend Opacity", "");
  RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, rna_seq_update);
  prop = rna_def_field_float(srna, "effect_fader", PROP_NONE, "effect_fader", 0.0f, 1.0f,
                             "Effect fader position", nullptr);
  RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, rna_seq_update);
  prop = rna_def_field_float(srna, "speed_fader", PROP_NONE, "speed_fader", -FLT_MAX, FLT_MAX,
                             "Speed effect fader position", nullptr);
  RNA_def_property_update(prop, RNA_NOTE_SEQUENCER, rna_seq_update);

  MethodRNA *func = RNA_def_function(srna, "getStripElem", "rna_Sequence_getStripElem", 0);
  func->description = "Return the strip element from a given frame or None.";
  PropertyRNA *parm = RNA_def_int_prop(func, "frame", 0, -300000, 300000, "Frame",
                                       "The frame to get the strip element from", -300000,
                                       300000);
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  rna_def_method_result(func, "elem", "SequenceElement", "strip element of the current frame");
}

void RNA_def_sequencer(QuorvixRNA *root)
{
  rna_def_sequence_editor(root);
  rna_def_sequence(root);
}

#endif
