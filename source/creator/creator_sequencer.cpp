/* The sequencer's fills of the slots that the window manager and the transform system keep for
 * it: those tables sit in modules above the sequencer, so the program that links both fills
 * them. */
#include "creator_intern.h"

#include "HOOK_registry.h"
#include "SEQ_sequencer.h"
#include "SEQ_time.h"
#include "WM_hooks.h"
#include "transform_services.h"

void creator_sequencer_install(void)
{
  SEQ_hooks_install();

  TransServiceHooks &h = TRANS_service_hooks;
  HOOK_SET(h, seq_calc, seq_update_bounds);
  HOOK_SET(h, seq_calc_display, seq_update_display_range);
  HOOK_SET(h, seq_editing_ensure, seq_editing_ensure);
  HOOK_SET(h, seq_final_left,
           [](Sequence *seq, int limit_by_meta) { return seq_final_start(seq, limit_by_meta); });
  HOOK_SET(h, seq_final_right,
           [](Sequence *seq, int limit_by_meta) { return seq_final_end(seq, limit_by_meta); });
  HOOK_SET(h, seq_handles_limit, seq_handles_clamp);
  HOOK_SET(h, seq_is_transformable,
           [](Sequence *seq) { return seq_can_transform(seq) ? 1 : 0; });
  HOOK_SET(h, seq_overlaps,
           [](ListBase *list, Sequence *seq) { return seq_overlaps(list, seq) ? 1 : 0; });
  HOOK_SET(h, seq_set_final_left, seq_set_final_start);
  HOOK_SET(h, seq_set_final_right, seq_set_final_end);
  HOOK_SET(h, seq_shuffle_overlaps, [](ListBase *list, Scene *scene) {
    seq_overlap_resolve(list, scene);
    /* The marks are not strips: left behind, a later meta clip would follow them. */
    for (Sequence *seq = static_cast<Sequence *>(list->first); seq; seq = seq->next) {
      seq->tmp = nullptr;
    }
  });
  HOOK_SET(h, seq_single_image_fix, seq_single_image_fix);
  HOOK_SET(h, seq_sort, seq_list_sort_effects_last);
  HOOK_SET(h, seq_translate, seq_offset_time);
}
