/* The sequencer editor's operator types in their registration order, and its keymaps. */
#include "ED_sequencer.h"
#include "sequencer_intern.h"

#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "space_types.h"

#include <initializer_list>

void seqed_operatortypes(void)
{
  for (void (*define)(wmOperatorType *) : {
           SEQUENCER_OT_cut,
           SEQUENCER_OT_mute,
           SEQUENCER_OT_unmute,
           SEQUENCER_OT_lock,
           SEQUENCER_OT_unlock,
           SEQUENCER_OT_reload,
           SEQUENCER_OT_refresh_all,
           SEQUENCER_OT_duplicate,
           SEQUENCER_OT_delete,
           SEQUENCER_OT_images_separate,
           SEQUENCER_OT_meta_toggle,
           SEQUENCER_OT_meta_make,
           SEQUENCER_OT_meta_separate,
           SEQUENCER_OT_snap,
           SEQUENCER_OT_next_edit,
           SEQUENCER_OT_previous_edit,
           SEQUENCER_OT_swap,
           SEQUENCER_OT_rendersize,
           SEQUENCER_OT_view_all,
           SEQUENCER_OT_view_selected,
           SEQUENCER_OT_view_all_preview,
           SEQUENCER_OT_view_toggle,
           SEQUENCER_OT_select_all_toggle,
           SEQUENCER_OT_select_inverse,
           SEQUENCER_OT_select,
           SEQUENCER_OT_select_more,
           SEQUENCER_OT_select_less,
           SEQUENCER_OT_select_linked_pick,
           SEQUENCER_OT_select_linked,
           SEQUENCER_OT_select_handles,
           SEQUENCER_OT_select_active_side,
           SEQUENCER_OT_select_border,
           SEQUENCER_OT_scene_strip_add,
           SEQUENCER_OT_movie_strip_add,
           SEQUENCER_OT_sound_strip_add,
           SEQUENCER_OT_image_strip_add,
           SEQUENCER_OT_effect_strip_add,
           SEQUENCER_OT_properties,
           SEQUENCER_OT_copy,
           SEQUENCER_OT_paste,
       }) {
    WM_operatortype_register(define);
  }
}

/* The keymaps the regions' handlers use. */
void seqed_keymap(wmKeyConfig *keyconf)
{
  for (const char *name : {"SequencerCommon", "Sequencer", "SequencerPreview"}) {
    WM_keymap_ensure(keyconf, name, SPACE_SEQ, 0);
  }
}
