/* Shared between the sequencer editor's files only. */
#pragma once

#include "sequence_types.h"

#define SEQED_HEADER_HEIGHT 26
#define SEQED_PREVIEW_HEIGHT 240
#define SEQED_BUTTONS_WIDTH 220
#define SNDSPACE_CHANNELS_WIDTH 80

struct bContext;
struct ListBase;
struct Scene;
struct wmKeyConfig;
struct wmOperatorType;

void seqed_keymap_define(wmKeyConfig *keyconf);
void seqed_drop_boxes_register(void);

/* The list the editor shows (top level or the entered meta's children); null without one. */
ListBase *seqed_edited_level(Scene *scene);
/* The strips of list, list order. */
template <typename Body> void seqed_for_each_strip(ListBase *list, Body body)
{
  for (auto *seq = static_cast<Sequence *>(list ? list->first : nullptr); seq; seq = seq->next) {
    body(seq);
  }
}
/* The strips of list and of the metas nested in it, list order, a meta before its children. */
template <typename Body> void seqed_for_each_nested(ListBase *list, Body body)
{
  for (auto *seq = static_cast<Sequence *>(list ? list->first : nullptr); seq; seq = seq->next) {
    body(seq);
    if (seq->type == SEQ_TYPE_META) {
      seqed_for_each_nested(&seq->seqbase, body);
    }
  }
}

/* Timeline parts; the drawing ones need the view projection applied. */
struct View2D;
/* The frame number shown at a handle (side 1 start, 2 end) for handle size hs, and where. */
void seqed_strip_handle_number(const Sequence *seq, int side, float hs, char *buf, int buf_len,
                               float *r_x, float *r_y);
/* Each returns what it drew: boxes, waveform lines, whether the label was queued. */
int seqed_meta_contents_draw(const Sequence *meta, const Scene *scene, float x1, float y1,
                             float x2, float y2);
int seqed_sound_waveform_draw(const Sequence *seq, float x1, float y1, float x2, float y2,
                              float step);
bool seqed_strip_draw(const Sequence *seq, const Scene *scene, const View2D *v2d, int tint,
                      float pixelx);
/* Both passes and the active strip; texts stay queued in the view's text cache. */
void seqed_strips_draw(const Scene *scene, const View2D *v2d);

/* Editing. */

/* The current frame when the clipboard (seqed_clipboard) was filled. */
extern int seqed_clipboard_frame;
/* A copy of src (not of a meta's children; src->tmp points to it), or null for kinds that are
 * not copied. Effect inputs copied in the same pass (tmp set) are replaced by their copies. */
Sequence *seqed_strip_duplicate(Scene *scene, Sequence *src);
Sequence *seqed_strip_duplicate_deep(Scene *scene, Sequence *src);
/* Copies of the selected strips of list into target; with context the sources lose their
 * selection and an active source passes the active role on. */
void seqed_duplicate_selected_recursive(Scene *scene, ListBase *list, ListBase *target,
                                        bool context);
/* Gives seq and, for a meta, each strip nested in it a name no other strip of the editor has.
 * Copies are named while they wait outside the editor's lists, where they cannot see each other
 * or the strips moved out with them; this runs once they are back in. */
void seqed_unique_names_recursive(Scene *scene, Sequence *seq);
/* Unlinks and frees every strip of list with flag set (every strip with all), with the
 * children of metas. */
void seqed_delete_flagged_recursive(Scene *scene, ListBase *list, int flag, bool all);

void SEQUENCER_OT_cut(wmOperatorType *ot);
void SEQUENCER_OT_mute(wmOperatorType *ot);
void SEQUENCER_OT_unmute(wmOperatorType *ot);
void SEQUENCER_OT_lock(wmOperatorType *ot);
void SEQUENCER_OT_unlock(wmOperatorType *ot);
void SEQUENCER_OT_reload(wmOperatorType *ot);
void SEQUENCER_OT_refresh_all(wmOperatorType *ot);
void SEQUENCER_OT_duplicate(wmOperatorType *ot);
void SEQUENCER_OT_delete(wmOperatorType *ot);
void SEQUENCER_OT_images_separate(wmOperatorType *ot);
void SEQUENCER_OT_meta_toggle(wmOperatorType *ot);
void SEQUENCER_OT_meta_make(wmOperatorType *ot);
void SEQUENCER_OT_meta_separate(wmOperatorType *ot);
void SEQUENCER_OT_snap(wmOperatorType *ot);
void SEQUENCER_OT_next_edit(wmOperatorType *ot);
void SEQUENCER_OT_previous_edit(wmOperatorType *ot);
void SEQUENCER_OT_swap(wmOperatorType *ot);
void SEQUENCER_OT_rendersize(wmOperatorType *ot);
void SEQUENCER_OT_copy(wmOperatorType *ot);
void SEQUENCER_OT_paste(wmOperatorType *ot);

/* Adding. */

/* The inputs an effect of type takes from the selection and the active strip; false with the
 * reason when the selection does not fit the type. */
bool seqed_effect_inputs_from_selection(Scene *scene, int type, Sequence **r_seq1,
                                        Sequence **r_seq2, Sequence **r_seq3,
                                        const char **r_error);
void SEQUENCER_OT_scene_strip_add(wmOperatorType *ot);
void SEQUENCER_OT_movie_strip_add(wmOperatorType *ot);
void SEQUENCER_OT_sound_strip_add(wmOperatorType *ot);
void SEQUENCER_OT_image_strip_add(wmOperatorType *ot);
void SEQUENCER_OT_effect_strip_add(wmOperatorType *ot);

/* The selection bits of Sequence.flag, and the handle ones. */
#define SEQED_SEL_BITS (SEQ_SELECT | SEQ_LEFTSEL | SEQ_RIGHTSEL)
#define SEQED_HANDLE_BITS (SEQ_LEFTSEL | SEQ_RIGHTSEL)
/* "LEFT", "RIGHT", "BOTH" of the side properties. */
extern const struct EnumPropertyItem seqed_side_items[];
/* The context scene when it has a sequence editor, else null. */
Scene *seqed_editing_scene(bContext *C);
/* The strips-changed notifier with the scene. */
void seqed_strips_changed(bContext *C, Scene *scene);

/* Polls: the scene has a sequence editor; the area is a sequencer. */
bool seqed_poll_editing(bContext *C);
bool seqed_poll_sequencer_area(bContext *C);
/* Name, identifier, description, poll and flags of an operator type. */
void seqed_operator_base(wmOperatorType *ot, const char *name, const char *idname,
                         const char *tip, bool (*poll)(bContext *), int flag);

/* View operators. */
void SEQUENCER_OT_view_toggle(wmOperatorType *ot);
void SEQUENCER_OT_properties(wmOperatorType *ot);
void SEQUENCER_OT_view_all(wmOperatorType *ot);
void SEQUENCER_OT_view_all_preview(wmOperatorType *ot);
void SEQUENCER_OT_view_selected(wmOperatorType *ot);

/* Selection operators, in their registration order. */
void SEQUENCER_OT_select_all_toggle(wmOperatorType *ot);
void SEQUENCER_OT_select_inverse(wmOperatorType *ot);
void SEQUENCER_OT_select(wmOperatorType *ot);
void SEQUENCER_OT_select_more(wmOperatorType *ot);
void SEQUENCER_OT_select_less(wmOperatorType *ot);
void SEQUENCER_OT_select_linked_pick(wmOperatorType *ot);
void SEQUENCER_OT_select_linked(wmOperatorType *ot);
void SEQUENCER_OT_select_handles(wmOperatorType *ot);
void SEQUENCER_OT_select_active_side(wmOperatorType *ot);
void SEQUENCER_OT_select_border(wmOperatorType *ot);
