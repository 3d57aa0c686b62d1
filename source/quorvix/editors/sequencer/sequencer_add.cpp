/* Adding strips: scene, movie, sound, image and effect strips at the mouse or at the frame and
 * channel the caller gives, media files through the file browser or "path". */
#include "ED_sequencer.h"
#include "sequencer_intern.h"

#include "ED_screen.h"
#include "IMB_formats.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "QKE_sound.h"
#include "SEQ_cache.h"
#include "SEQ_effects.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"
#include "UI_view2d.h"
#include "WM_event_types.h"
#include "WM_file_commands_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "id_types.h"
#include "notifier_codes.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

// Turns operator properties into new strips on the level being edited. An invoke function checks
// the area, writes the mouse position into the properties and then runs exec or opens the file
// browser; exec reads the position back from the properties alone, so a script can call it without
// an event. Exec ensures the scene has editing data, creates the strip, gives it its range and
// then moves it off any strip it overlaps. Sorting effects last and seqed_strips_changed follow
// once the strip is complete. The registration functions at the end decide which shared properties
// an operator gets, and the shared readers test for the optional ones by name.
constexpr int REGISTER_UNDO = OPTYPE_REGISTER | OPTYPE_UNDO;
/* The file browser's mode of the add operators. */
constexpr int FILEBROWSER_MODE = 9;
// Bounds both the "channel" property and the channel taken from the mouse, so the two must stay
// the same.
constexpr int ADD_CHANNEL_MAX = 32;

/* Which of the shared properties an operator has. */
enum {
  // Bits to be combined: the image operator passes both (1 | 2 = 3), the scene operator 0.
  ADD_PROP_FRAME_END = 1,
  ADD_PROP_FILES = 2,
};

// The first field of an item is the strip type itself: exec stores the chosen value straight in
// seq->type. The zeroed last item ends the table.
const EnumPropertyItem effect_type_items[] = {
    {SEQ_TYPE_CROSS, "CROSS", 0, "Crossfade", "Crossfade effect strip type"},
    {SEQ_TYPE_ADD, "ADD", 0, "Add", "Add effect strip type"},
    {SEQ_TYPE_SUB, "SUBTRACT", 0, "Subtract", "Subtract effect strip type"},
    {SEQ_TYPE_ALPHAOVER, "ALPHA_OVER", 0, "Alpha Over", "Alpha Over effect strip type"},
    {SEQ_TYPE_ALPHAUNDER, "ALPHA_UNDER", 0, "Alpha Under", "Alpha Under effect strip type"},
    {SEQ_TYPE_GAMCROSS, "GAMMA_CROSS", 0, "Gamma Cross", "Gamma Cross effect strip type"},
    {SEQ_TYPE_MUL, "MULTIPLY", 0, "Multiply", "Multiply effect strip type"},
    {SEQ_TYPE_OVERDROP, "OVER_DROP", 0, "Alpha Over Drop", "Alpha Over Drop effect strip type"},
    {SEQ_TYPE_PLUGIN, "PLUGIN", 0, "Plugin", "Plugin effect strip type"},
    {SEQ_TYPE_WIPE, "WIPE", 0, "Wipe", "Wipe effect strip type"},
    {SEQ_TYPE_GLOW, "GLOW", 0, "Glow", "Glow effect strip type"},
    {SEQ_TYPE_TRANSFORM, "TRANSFORM", 0, "Transform", "Transform effect strip type"},
    {SEQ_TYPE_COLOR, "COLOR", 0, "Color", "Color effect strip type"},
    {SEQ_TYPE_SPEED, "SPEED", 0, "Speed", "Color effect strip type"},
    {SEQ_TYPE_MULTICAM, "MULTICAM", 0, "Multicam Selector", ""},
    {0, nullptr, 0, nullptr, nullptr}};

// Holds nothing but the end item, because the scenes depend on the open document; scene_items
// supplies the real list when it is asked for.
const EnumPropertyItem no_items[] = {{0, nullptr, 0, nullptr, nullptr}};

bool poll_scene_editable(bContext *C)
{
  return ED_poll_scene_editable(C) != 0;
}

// Lets the shared code serve operators with different property sets: an optional property is
// looked up here before it is read. The movie operator, for one, has no "frame_end".
bool has_prop(wmOperator *op, const char *name)
{
  return RNA_struct_lookup_property(op->ptr, name) != nullptr;
}

// Adds the properties shared by the add operators to ot. The names given here are the ones
// has_prop, frame_prop and the exec functions look up, so a rename must be made in both places.
void seqed_add_props_define(wmOperatorType *ot, int which)
{
  void *props = ot->props_struct;
  RNA_def_string_prop(props, "name", "", 22, "Name", "Name of the new sequence strip");
  RNA_def_int_prop(props, "frame_start", 0, INT_MIN, INT_MAX, "Start Frame",
                   "Start frame of the sequence strip", INT_MIN, INT_MAX);
  if (which & ADD_PROP_FRAME_END) {
    RNA_def_int_prop(props, "frame_end", 0, INT_MIN, INT_MAX, "End Frame",
                     "End frame for the color strip", INT_MIN, INT_MAX);
  }
  RNA_def_int_prop(props, "channel", 1, 1, ADD_CHANNEL_MAX, "Channel",
                   "Channel to place this strip into", 1, ADD_CHANNEL_MAX);
  RNA_def_boolean_prop(props, "replace_sel", 1, "Replace Selection",
                       "replace the current selection");
  if (which & ADD_PROP_FILES) {
    RNA_def_collection_runtime_prop(props, "files", WM_file_list_element_struct(), "Files", "");
  }
}

/* Frames a script may give any int. */
int frame_prop(wmOperator *op, const char *name)
{
  // A frame outside the limit is pulled to the nearer bound, not refused.
  return std::clamp(RNA_int_get(op->ptr, name), -SEQ_FRAME_LIMIT, SEQ_FRAME_LIMIT);
}

// Fills a kernel load request from the operator. The request is reset first, so a flag is set only
// when its property exists and is on; the exception is SEQ_LOAD_ADVANCE_FRAME, which is set for
// every request.
void seqed_load_info_from_props(wmOperator *op, SeqLoadInfo *load)
{
  *load = {};
  // The end starts out equal to the start, so an operator without "frame_end" asks for no extra
  // length.
  load->start_frame = load->end_frame = frame_prop(op, "frame_start");
  load->channel = RNA_int_get(op->ptr, "channel");
  load->len = 1;
  char name[32] = "";
  RNA_string_get(op->ptr, "name", name);
  // The text begins at the third character, as in Sequence.name, and the size shrinks by the same
  // 2 to stay inside the buffer.
  QVI_str_copy_bounded(load->name + 2, name, sizeof(load->name) - 2);
  RNA_string_get(op->ptr, "path", load->path);
  if (has_prop(op, "frame_end")) {
    load->end_frame = frame_prop(op, "frame_end");
  }
  // The flag has a second reader: the exec functions here test it to decide whether to clear the
  // old selection.
  if (has_prop(op, "replace_sel") && RNA_boolean_get(op->ptr, "replace_sel")) {
    load->flag |= SEQ_LOAD_MAKE_ACTIVE;
  }
  if (has_prop(op, "cache") && RNA_boolean_get(op->ptr, "cache")) {
    load->flag |= SEQ_LOAD_CACHE_SOUND;
  }
  // One request may serve several files in turn; advancing its start frame places each strip after
  // the one before instead of on the same frame.
  load->flag |= SEQ_LOAD_ADVANCE_FRAME;
  if (has_prop(op, "sound") && RNA_boolean_get(op->ptr, "sound")) {
    load->flag |= SEQ_LOAD_MOVIE_SOUND;
  }
}

// The names picked in the file browser, without their folder. The result is empty when the
// operator has no "files" property or nothing was listed, and the callers then fall back to
// "path".
std::vector<std::string> file_names(wmOperator *op)
{
  std::vector<std::string> names;
  PropertyRNA *files = RNA_struct_lookup_property(op->ptr, "files");
  if (!files) {
    return names;
  }
  CollectionIterator iter;
  for (RNA_property_collection_start(op->ptr, files, &iter); iter.valid;
       RNA_property_collection_advance(&iter)) {
    char name[256] = "";
    RNA_string_get(&iter.ptr, "name", name);
    names.emplace_back(name);
  }
  // Paired with the start call on every path through the loop, also for an empty collection.
  RNA_property_collection_finish(&iter);
  return names;
}

// Reports the failure itself, so a caller just cancels. The invoke functions use it; exec does
// not, which leaves exec usable from other areas.
bool in_sequencer_area(bContext *C, wmOperator *op)
{
  if (seqed_poll_sequencer_area(C)) {
    return true;
  }
  QKE_report_list_add(op->reports, RPT_ERROR, "Sequencer area not active");
  return false;
}

// Overwrites "channel" and "frame_start" even if the caller had set them, but keeps a "frame_end"
// that was set. Without a region or an event the properties stay as they are.
void seqed_add_position_from_mouse(bContext *C, wmOperator *op, const wmEvent *event)
{
  ARegion *region = CTX_get_region(C);
  if (!region || !event) {
    return;
  }
  float x = 0.0f, y = 0.0f;
  // Region pixels become frames in x and channels in y. A strip's body spans channel + 0.2 to +
  // 0.8, so dropping the fraction finds the channel: y = 3.7 gives channel 3.
  UI_view2d_from_region_coords(&region->v2d, event->region_x, event->region_y, &x, &y);
  /* Setting a property does not clamp it: below the first channel (the row under it, or a view
   * scrolled down) a strip would sit on channel 0, which is never shown nor rendered. */
  RNA_int_set(op->ptr, "channel", std::clamp(int(y), 1, ADD_CHANNEL_MAX));
  RNA_int_set(op->ptr, "frame_start", int(x));
  if (has_prop(op, "frame_end") && !RNA_property_was_set(op->ptr, "frame_end")) {
    // A default length of 25 frames: a click at x = 40.6 gives start 40 and end 65.
    RNA_int_set(op->ptr, "frame_end", int(x) + 25);
  }
}

/* A strip added onto another of its channel goes to the first free channel above, as an effect
 * added there does: left in place one of the two would never show. */
void make_room(Scene *scene, ListBase *level, Sequence *seq)
{
  if (seq_overlaps(level, seq)) {
    seq_move_to_free_channel(level, seq, scene);
  }
}

// Clears before it selects, because the new strip is already on the level and would lose its own
// bit otherwise. With "replace_sel" off the old selection and active strip stay and the new strip
// is not selected here.
void replace_selection(Scene *scene, wmOperator *op, Sequence *seq)
{
  if (RNA_boolean_get(op->ptr, "replace_sel")) {
    seqed_deselect_all(scene);
    seq_set_active_strip(scene, seq);
    seq->flag |= SEQ_SELECT;
  }
}

/* The document-relative path made absolute, as the kernel's adds read it. */
std::string absolute_path(bContext *C, const char *path)
{
  // The path is changed in place, so a copy is used; the caller's relative path remains what the
  // strip stores.
  char out[QVI_PATH_MAX];
  QVI_str_copy_bounded(out, path, sizeof(out));
  const Main *main = CTX_get_main(C);
  QVI_path_make_absolute(out, main ? main->name : "");
  return out;
}

/* ---- scene ---- */

int seqed_scene_strip_add_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Editing *ed = seq_editing_ensure(scene, 1);
  Main *main = CTX_get_main(C);
  // The enum value is a position in main->scenes, so the items offered by scene_items must follow
  // that list's order.
  auto *source = main ? static_cast<Scene *>(
                            QVI_list_link_at(&main->scenes, RNA_enum_get(op->ptr, "scene")))
                      : nullptr;
  // Tested before the strip is created, so a refusal leaves no half-built strip on the level.
  if (!ed || !source) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Scene not found");
    return OPERATOR_CANCELLED;
  }
  Sequence *seq = seq_sequence_new(ed->seqbasep, frame_prop(op, "frame_start"),
                                   RNA_int_get(op->ptr, "channel"));
  seq->type = SEQ_TYPE_SCENE;
  seq->scene = source;
  // Both ends count: a source running from 1 to 250 gives 250 frames.
  seq->len = source->r.efra - source->r.sfra + 1;
  seq->strip = MEM_calloc_struct<Strip>("strip");
  seq->strip->len = seq->len;
  seq->strip->us = 1;
  // A source whose end lies before its start gives a length of zero or less (10 to 5 gives -4).
  // Converted to size_t that would be a huge allocation, so stripdata stays null.
  if (seq->len > 0) {
    seq->strip->stripdata = MEM_calloc_array<StripElem>(size_t(seq->len), "stripelem");
  }
  char name[32] = "";
  // Asks whether the name was given, not whether it is empty; otherwise the strip takes the source
  // scene's name without its two leading characters.
  if (RNA_property_was_set(op->ptr, "name")) {
    RNA_string_get(op->ptr, "name", name);
  } else {
    QVI_str_copy_bounded(name, source->id.name + 2, sizeof(name));
  }
  QVI_str_copy_bounded(seq->name + 2, name, sizeof(seq->name) - 2);
  // The sound's end is one past the last frame: start 10 and length 250 give 10 and 260.
  seq->scene_sound = QKE_sound_add_scene_strip(scene, seq, seq->start, seq->start + seq->len,
                                               0);
  // The length was filled in after the strip was created, so the range is worked out before
  // make_room tests for overlap.
  seq_update_display_range(scene, seq);
  make_room(scene, ed->seqbasep, seq);
  seq_list_sort_effects_last(scene);
  replace_selection(scene, op, seq);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int seqed_scene_strip_add_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (!in_sequencer_area(C, op)) {
    return OPERATOR_CANCELLED;
  }
  seqed_add_position_from_mouse(C, op, event);
  return seqed_scene_strip_add_exec(C, op);
}

// Hands free through, so WM_enum_items_scenes decides whether the caller must release the array.
EnumPropertyItem *scene_items(bContext *C, PointerRNA *ptr, int *free)
{
  return WM_enum_items_scenes(C, ptr, free);
}

/* ---- movie, sound ---- */

int seqed_file_strip_add_exec(bContext *C, wmOperator *op,
                              Sequence *(*add)(bContext *, ListBase *, SeqLoadInfo *))
{
  Scene *scene = CTX_get_scene(C);
  Editing *ed = seq_editing_ensure(scene, 1);
  if (!ed) {
    return OPERATOR_CANCELLED;
  }
  SeqLoadInfo load;
  seqed_load_info_from_props(op, &load);
  // Done before the adds: clearing afterwards would also drop the selection of the strips just
  // made.
  if (load.flag & SEQ_LOAD_MAKE_ACTIVE) {
    seqed_deselect_all(scene);
  }
  // The strips present beforehand, nested ones included. Whatever is missing from this set after
  // the adds is new, even a strip the add function did not return.
  std::unordered_set<const Sequence *> before;
  seqed_for_each_strip(ed->seqbasep, [&](const Sequence *seq) { before.insert(seq); });
  const std::vector<std::string> names = file_names(op);
  if (!names.empty()) {
    char dir[QVI_PATH_MAX] = "";
    // With names listed, "path" supplies just the folder. It is copied out because load.path is
    // rewritten for each file: "//clips/a.avi" with the names a.avi and b.avi loads
    // "//clips/a.avi", then "//clips/b.avi".
    QVI_path_split_dir_file(load.path, dir, nullptr);
    for (const std::string &name : names) {
      QVI_str_format_bounded(load.path, sizeof(load.path), "%s%s", dir, name.c_str());
      add(C, ed->seqbasep, &load);
    }
  } else {
    add(C, ed->seqbasep, &load);
  }
  // Successes are counted in the request, not taken from the return values. One loaded file is
  // enough to finish; with none, the report names the last path tried.
  if (load.tot_success == 0) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "File \"%s\" could not be loaded",
                                  load.path);
    return OPERATOR_CANCELLED;
  }
  /* A movie's sound comes as a strip of its own: every new strip makes room. */
  seqed_for_each_strip(ed->seqbasep, [&](Sequence *seq) {
    if (!before.count(seq)) {
      make_room(scene, ed->seqbasep, seq);
    }
  });
  seq_list_sort_effects_last(scene);
  seq_sound_update_muting(scene, ed);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int seqed_movie_strip_add_exec(bContext *C, wmOperator *op)
{
  return seqed_file_strip_add_exec(C, op, seq_add_movie_strip);
}

int seqed_sound_strip_add_exec(bContext *C, wmOperator *op)
{
  return seqed_file_strip_add_exec(C, op, seq_add_sound_strip);
}

// The position is stored before the browser opens, because the mouse event is no longer at hand
// when the file is chosen and exec runs.
int seqed_file_strip_add_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (!in_sequencer_area(C, op)) {
    return OPERATOR_CANCELLED;
  }
  seqed_add_position_from_mouse(C, op, event);
  return WM_operator_invoke_filebrowser(C, op, event);
}

/* ---- image ---- */

int seqed_image_strip_add_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  Editing *ed = seq_editing_ensure(scene, 1);
  if (!ed) {
    return OPERATOR_CANCELLED;
  }
  SeqLoadInfo load;
  seqed_load_info_from_props(op, &load);
  const int start = load.start_frame;
  char dir[QVI_PATH_MAX] = "", file[QVI_PATH_MAX] = "";
  /* A path whose file part does not fit splits into nothing: it is refused by its name. */
  const bool split = QVI_path_split_dir_file(load.path, dir, file);
  /* Only the images that can be read make the strip. */
  std::vector<std::string> names = file_names(op);
  // True as soon as any name was listed, even a single one. Otherwise the file part of "path"
  // becomes the only name, so the loop below handles both cases.
  const bool several = !names.empty();
  if (!several) {
    names.emplace_back(file);
  }
  std::vector<std::string> readable;
  // The path the error will name: the whole one when it could not be split, otherwise the last one
  // tried.
  std::string last = split ? "" : load.path;
  for (const std::string &name : names) {
    if (!split) {
      break;
    }
    last = std::string(dir) + name;
    /* The strip keeps file names of sizeof(StripElem::name) - 1 characters: a longer one would
     * be cut to a name that never loads. */
    if (name.size() < sizeof(StripElem::name) &&
        IMB_is_picture_file(absolute_path(C, last.c_str()).c_str())) {
      readable.push_back(name);
    }
  }
  // Checked before the selection is cleared, so a failed load leaves the selection as it was.
  if (readable.empty()) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "File \"%s\" could not be loaded",
                                  last.c_str());
    return OPERATOR_CANCELLED;
  }
  QVI_str_format_bounded(load.path, sizeof(load.path), "%s%s", dir, readable[0].c_str());
  // One frame for each readable image: five picked with one unreadable make a strip of 4. The loop
  // that writes the names relies on stripdata having this many entries.
  load.len = int(readable.size());
  if (load.flag & SEQ_LOAD_MAKE_ACTIVE) {
    seqed_deselect_all(scene);
  }
  Sequence *seq = seq_add_image_strip(C, ed->seqbasep, &load);
  if (!seq) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "File \"%s\" could not be loaded",
                                  load.path);
    return OPERATOR_CANCELLED;
  }
  // The add was given one path and a count, so the name for each frame is written here, in the
  // order the files were listed.
  for (size_t i = 0; i < readable.size(); i++) {
    QVI_str_copy_bounded(seq->strip->stripdata[i].name, readable[i].c_str(),
                         sizeof(seq->strip->stripdata[i].name));
  }
  /* A single image held to the end frame; the start is the one asked for, not the request's
   * advanced one. */
  if (readable.size() == 1 && start < load.end_frame) {
    // Start 40 and end 65 hold the image for 25 more frames. A script that leaves "frame_end" at
    // its default 0 with a start of 1 gets no hold, as 1 < 0 is false.
    seq->endstill = load.end_frame - start;
  }
  // The hold changes the strip's extent, so the range is renewed before the overlap test.
  seq_update_display_range(scene, seq);
  make_room(scene, ed->seqbasep, seq);
  seq_list_sort_effects_last(scene);
  QVI_str_copy_bounded(ed->act_imagedir, seq->strip->dir, 160);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int seqed_image_strip_add_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  return seqed_file_strip_add_invoke(C, op, event);
}

/* ---- effects ---- */

struct EffectInputs {
  // Null where the effect type takes no inputs.
  Sequence *seq1 = nullptr, *seq2 = nullptr, *seq3 = nullptr;
  // Set on failure, to a string literal that must not be freed.
  const char *error = nullptr;
};

} // namespace

// Chooses an effect's inputs from the active strip and the selected strips, taken in list order.
// On false r_error holds the reason and the three strip outputs are not written; on true r_error
// is null.
bool seqed_effect_inputs_from_selection(Scene *scene, int type, Sequence **r_seq1,
                                        Sequence **r_seq2, Sequence **r_seq3,
                                        const char **r_error)
{
  Sequence *active = seq_active_strip(scene);
  // The active strip takes the second slot whether or not it is selected. The other selected
  // strips fill the first slot and then the third; without an active strip the first selected one
  // takes the second slot.
  Sequence *s1 = nullptr, *s2 = active, *s3 = nullptr;
  *r_error = nullptr;
  ListBase *level = seqed_edited_level(scene);
  for (auto *seq = static_cast<Sequence *>(level ? level->first : nullptr); seq;
       seq = seq->next) {
    if (!(seq->flag & SEQ_SELECT)) {
      continue;
    }
    if (seq->type == SEQ_TYPE_SOUND) {
      *r_error = "Can't apply effects to audio sequence strips";
      return false;
    }
    if (seq == active) {
      continue;
    }
    if (!s2) {
      s2 = seq;
    } else if (!s1) {
      s1 = seq;
    } else if (!s3) {
      s3 = seq;
    } else {
      *r_error = "Can't apply effect to more than 3 sequence strips";
      return false;
    }
  }
  // With three strips the active one ends up third: active A with B and C selected gives s1 = B,
  // s2 = A, s3 = C, and after the swap s2 = C, s3 = A.
  if (s3 && s2) {
    std::swap(s2, s3);
  }
  switch (seq_effect_input_count(type)) {
    // An effect without inputs ignores the selection; the null first input then tells exec to use
    // the given frame range.
    case 0:
      s1 = s2 = s3 = nullptr;
      break;
    case 1:
      if (!s2) {
        *r_error = "Need at least one selected sequence strip";
        return false;
      }
      // Empty slots repeat the strip at hand: with A alone, all three slots hold A.
      s1 = s1 ? s1 : s2;
      s3 = s3 ? s3 : s2;
      break;
    case 2:
      if (!s1 || !s2) {
        *r_error = "Need 2 selected sequence strips";
        return false;
      }
      // Active A with B selected gives s1 = B, s2 = A and s3 = A.
      s3 = s3 ? s3 : s2;
      break;
    default:
      break;
  }
  *r_seq1 = s1;
  *r_seq2 = s2;
  *r_seq3 = s3;
  return true;
}

namespace
{

// Creates the effect strip in a fixed order: inputs, strip and type, the type's init, range, strip
// data, and last the plugin or colour settings that build on them.
int seqed_effect_strip_add_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  const int start = frame_prop(op, "frame_start");
  const int end = frame_prop(op, "frame_end");
  const int channel = RNA_int_get(op->ptr, "channel");
  const int type = RNA_enum_get(op->ptr, "type");
  Editing *ed = seq_editing_ensure(scene, 1);
  if (!ed) {
    return OPERATOR_CANCELLED;
  }
  // The inputs are settled before the new strip joins the level, so it cannot be counted among
  // them and a refusal leaves nothing to remove.
  EffectInputs in;
  if (!seqed_effect_inputs_from_selection(scene, type, &in.seq1, &in.seq2, &in.seq3,
                                          &in.error)) {
    QKE_report_list_add(op->reports, RPT_ERROR, in.error);
    return OPERATOR_CANCELLED;
  }
  // A range is required just for an effect without inputs, and an end equal to the start is
  // refused too.
  if (!in.seq1 && end <= start) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Start and end frame are not set");
    return OPERATOR_CANCELLED;
  }
  ListBase *level = ed->seqbasep;
  Sequence *seq = seq_sequence_new(level, start, channel);
  seq->type = type;
  if (RNA_property_was_set(op->ptr, "name")) {
    char name[32] = "";
    RNA_string_get(op->ptr, "name", name);
    QVI_str_copy_bounded(seq->name + 2, name, sizeof(seq->name) - 2);
  } else if (const char *kind = seq_display_name(seq)) {
    QVI_str_copy_bounded(seq->name + 2, kind, sizeof(seq->name) - 2);
  }
  // Compared from the top-level list, not just the edited level, so the name also differs from
  // strips outside the open meta.
  seq_unique_name(&ed->seqbase, seq);
  seq->seq1 = in.seq1;
  seq->seq2 = in.seq2;
  seq->seq3 = in.seq3;
  // The operations depend on seq->type, so the type is set first; init comes before the colour is
  // written into effectdata below.
  SeqEffectOps ops = seq_effect_get(seq);
  if (ops.init) {
    ops.init(seq);
  }
  // Without inputs the strip has one frame of content, and its end is set to the requested frame.
  if (!seq->seq1) {
    seq->len = 1;
    seq_set_final_end(seq, end);
  }
  seq->flag |= SEQ_USE_EFFECT_DEFAULT_FADE;
  // Comes before the strip data, which is sized by seq->len.
  seq_update_bounds(scene, seq);
  seq->strip = MEM_calloc_struct<Strip>("strip");
  seq->strip->len = seq->len;
  seq->strip->us = 1;
  if (seq->len > 0) {
    seq->strip->stripdata = MEM_calloc_array<StripElem>(size_t(seq->len), "stripelem");
  }
  if (type == SEQ_TYPE_PLUGIN) {
    char path[QVI_PATH_MAX] = "";
    RNA_string_get(op->ptr, "path", path);
    if (ops.plugin_init) {
      ops.plugin_init(seq, path);
    }
    // A null plugin after plugin_init, or with no such function, means nothing was loaded. The
    // strip has been on the level since it was created, so it is unlinked before it is freed; the
    // list would otherwise point at freed memory.
    if (!seq->plugin) {
      QVI_list_unlink(level, seq);
      seq_sequence_free(scene, seq);
      QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                    "Sequencer plugin \"%s\" could not load.", path);
      return OPERATOR_CANCELLED;
    }
  } else if (type == SEQ_TYPE_COLOR) {
    if (auto *vars = static_cast<SolidColorVars *>(seq->effectdata)) {
      RNA_float_get_array(op->ptr, "color", vars->col);
    }
  }
  if (seq_overlaps(level, seq)) {
    seq_move_to_free_channel(level, seq, scene);
  }
  seq_update_changed(scene, seq, 1, 1);
  seq_list_sort_effects_last(scene);
  // Runs after the inputs were stored in the strip, since it clears the selection they were chosen
  // from.
  replace_selection(scene, op, seq);
  seqed_strips_changed(C, scene);
  return OPERATOR_FINISHED;
}

int seqed_effect_strip_add_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  if (!in_sequencer_area(C, op)) {
    return OPERATOR_CANCELLED;
  }
  seqed_add_position_from_mouse(C, op, event);
  // A plugin needs a file, so its exec waits for the browser; the other types run at once at the
  // mouse position.
  if (RNA_property_was_set(op->ptr, "type") && RNA_enum_get(op->ptr, "type") == SEQ_TYPE_PLUGIN) {
    return WM_operator_invoke_filebrowser(C, op, event);
  }
  return seqed_effect_strip_add_exec(C, op);
}

} // namespace

/* ---- operator types ---- */

void SEQUENCER_OT_scene_strip_add(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Add Scene Strip", "SEQUENCER_OT_scene_strip_add",
                      "Add a strip to the sequencer using a quorvix scene as a source",
                      poll_scene_editable, REGISTER_UNDO);
  ot->on_invoke = seqed_scene_strip_add_invoke;
  ot->on_exec = seqed_scene_strip_add_exec;
  // No "frame_end" here: the length comes from the source scene.
  seqed_add_props_define(ot, 0);
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "scene", no_items, 0, "Scene", "");
  // The default 0 is an index like the other values, so it stands for the first scene in the list.
  RNA_def_enum_item_callback(prop, scene_items);
  ot->menu_prop = prop;
}

void SEQUENCER_OT_movie_strip_add(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Add Movie Strip", "SEQUENCER_OT_movie_strip_add",
                      "Add a movie strip to the sequencer", poll_scene_editable, REGISTER_UNDO);
  ot->on_invoke = seqed_file_strip_add_invoke;
  ot->on_exec = seqed_movie_strip_add_exec;
  WM_op_props_define_filebrowser(ot, WM_FILTER_MOVIE | WM_FILTER_FOLDER, FILEBROWSER_MODE,
                                 false);
  seqed_add_props_define(ot, ADD_PROP_FILES);
  // Found by name in seqed_load_info_from_props, which turns it into SEQ_LOAD_MOVIE_SOUND.
  RNA_def_boolean_prop(ot->props_struct, "sound", 1, "Sound", "Load sound with the movie");
}

void SEQUENCER_OT_sound_strip_add(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Add Sound Strip", "SEQUENCER_OT_sound_strip_add",
                      "Add a sound strip to the sequencer", poll_scene_editable, REGISTER_UNDO);
  ot->on_invoke = seqed_file_strip_add_invoke;
  ot->on_exec = seqed_sound_strip_add_exec;
  WM_op_props_define_filebrowser(ot, WM_FILTER_SOUND | WM_FILTER_FOLDER, FILEBROWSER_MODE,
                                 false);
  seqed_add_props_define(ot, ADD_PROP_FILES);
  RNA_def_boolean_prop(ot->props_struct, "cache", 0, "Cache", "Cache the sound in memory.");
}

void SEQUENCER_OT_image_strip_add(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Add Image Strip", "SEQUENCER_OT_image_strip_add",
                      "Add an image or image sequence to the sequencer", poll_scene_editable,
                      REGISTER_UNDO);
  ot->on_invoke = seqed_image_strip_add_invoke;
  ot->on_exec = seqed_image_strip_add_exec;
  WM_op_props_define_filebrowser(ot, WM_FILTER_IMAGE | WM_FILTER_FOLDER, FILEBROWSER_MODE,
                                 false);
  // The end frame takes effect when exactly one image is readable; a sequence takes its length
  // from the number of images.
  seqed_add_props_define(ot, ADD_PROP_FRAME_END | ADD_PROP_FILES);
}

void SEQUENCER_OT_effect_strip_add(wmOperatorType *ot)
{
  seqed_operator_base(ot, "Add Effect Strip", "SEQUENCER_OT_effect_strip_add",
                      "Add an effect to the sequencer, most are applied on top of existing strips",
                      poll_scene_editable, REGISTER_UNDO);
  ot->on_invoke = seqed_effect_strip_add_invoke;
  ot->on_exec = seqed_effect_strip_add_exec;
  // Supplies the "path" that exec reads for a plugin effect.
  WM_op_props_define_filebrowser(ot, 0, FILEBROWSER_MODE, false);
  seqed_add_props_define(ot, ADD_PROP_FRAME_END);
  RNA_def_enum(ot->props_struct, "type", effect_type_items, SEQ_TYPE_CROSS, "Type",
               "Sequencer effect type");
  // Static, so the pointer given as the default stays valid after this function returns.
  static const float black[3] = {0.0f, 0.0f, 0.0f};
  RNA_def_float_color_prop(ot->props_struct, "color", 3, black, 0.0f, 1.0f, "Color",
                           "Initialize the strip with this color (only used when type='COLOR')",
                           0.0f, 1.0f);
}
