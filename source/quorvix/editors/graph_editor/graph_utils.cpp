/* The polls the graph editor's operators share, the active curve lookup, whether modifiers hide
 * a curve's keys, and the select or deselect of all keys. */
#include "graph_intern.h"

#include "ED_anim_api.h"
#include "ED_keyframes_edit.h"
#include "ED_screen.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QVI_listbase.h"

#include "curve_types.h"
#include "fcurve_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

namespace
{
// The masks build on one another, so a flag added here reaches the three editable ones and the
// graph-visible one as well. FILTER_GRAPH_VISIBLE starts from the visible mask, not the editable
// one, so graph_keys_deselect does not ask for editable curves.
constexpr int FILTER_VISIBLE = ANIMFILTER_VISIBLE | ANIMFILTER_CURVES_ONLY;
constexpr int FILTER_EDITABLE = FILTER_VISIBLE | ANIMFILTER_EDITABLE;
constexpr int FILTER_SELECTED_EDITABLE = FILTER_EDITABLE | ANIMFILTER_SELECTED;
constexpr int FILTER_ACTIVE = FILTER_EDITABLE | ANIMFILTER_ACTIVE;
constexpr int FILTER_GRAPH_VISIBLE =
    FILTER_VISIBLE | ANIMFILTER_CURVE_VISIBLE | ANIMFILTER_NO_DUPLICATES;

bool modifier_off(const FModifier *fcm)
{
  return fcm->flag & (FMODIFIER_FLAG_DISABLED | FMODIFIER_FLAG_MUTED);
}

// Stops at the first curve that has keys or samples and whose keys are not hidden by its
// modifiers. An empty channel list gives false.
bool any_curve_with_keys(bContext *C, int filter)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return false;
  }
  ListBase list = {};
  ANIM_animdata_filter(&ac, &list, filter, ac.data, ac.datatype);
  bool found = false;
  for (auto *ale = static_cast<bAnimListElem *>(list.first); ale && !found; ale = ale->next) {
    auto *fcu = static_cast<FCurve *>(ale->data);
    if (fcu && fcu->totvert > 0 && (fcu->bezt || fcu->fpt) &&
        !graph_fcurve_keys_overridden(fcu, QKE_fmodifier_active(&fcu->modifiers))) {
      found = true;
    }
  }
  QVI_list_free_links(&list);
  return found;
}

bool key_selected(const BezTriple &bezt)
{
  return (bezt.f1 | bezt.f2 | bezt.f3) & BEZT_SELECT;
}

} // namespace

// The area's type is tested before the context is filled, so callers must not read ac after a
// false result.
bool graph_animcontext_get(bContext *C, AnimFilterContext *ac)
{
  ScrArea *area = CTX_get_area(C);
  return area && area->spacetype == SPACE_IPO && ANIM_filter_context_get(C, ac);
}

bool graph_editor_area_poll(bContext *C)
{
  return ED_poll_graph_editor_active(C) != 0;
}

// The caller owns the returned element and has to free it with MEM_free_block, as
// graph_active_fcurve_poll does. A null context or no active curve gives null.
bAnimListElem *graph_active_channel_get(AnimFilterContext *ac)
{
  if (!ac) {
    return nullptr;
  }
  ListBase list = {};
  ANIM_animdata_filter(ac, &list, FILTER_ACTIVE, ac->data, ac->datatype);
  auto *ale = static_cast<bAnimListElem *>(list.first);
  if (ale) {
    // Unlinking comes before the list is freed, otherwise the element being returned would be
    // freed with the rest.
    QVI_list_unlink(&list, ale);
    ale->next = ale->prev = nullptr;
  }
  QVI_list_free_links(&list);
  return ale;
}

// Returns 1 when the modifiers replace what the keys show. A lone modifier is judged whatever
// active holds; among several, the active one alone decides. A lone Generator gives 1, and the
// same Generator muted gives 0.
int graph_fcurve_keys_overridden(FCurve *fcu, FModifier *active)
{
  if (!fcu || !fcu->modifiers.first) {
    return 0;
  }
  FModifier *fcm = active;
  if (fcu->modifiers.first == fcu->modifiers.last) {
    fcm = static_cast<FModifier *>(fcu->modifiers.first);
    if (modifier_off(fcm)) {
      return 0;
    }
  } else if (!fcm) {
    // Several modifiers with none active count as hiding the keys.
    return 1;
  }
  switch (fcm->type) {
    case FMODIFIER_TYPE_CYCLES:
    case FMODIFIER_TYPE_NOISE:
    case FMODIFIER_TYPE_STEPPED:
      // These types leave the keys meaningful, so the result is 0 even when the modifier is on.
      return 0;
    default:
      return modifier_off(fcm) ? 0 : 1;
  }
}

bool graph_visible_keys_poll(bContext *C)
{
  return any_curve_with_keys(C, FILTER_VISIBLE);
}

bool graph_editable_keys_poll(bContext *C)
{
  return any_curve_with_keys(C, FILTER_EDITABLE);
}

bool graph_active_fcurve_poll(bContext *C)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return 0;
  }
  bAnimListElem *ale = graph_active_channel_get(&ac);
  const bool ok = ale && ale->data && ale->type == ANIMCHAN_FCURVE;
  if (ale) {
    MEM_free_block(ale);
  }
  return ok;
}

bool graph_selected_fcurve_poll(bContext *C)
{
  AnimFilterContext ac;
  if (!graph_animcontext_get(C, &ac)) {
    return 0;
  }
  ListBase list = {};
  const int count = ANIM_animdata_filter(&ac, &list, FILTER_SELECTED_EDITABLE, ac.data,
                                         ac.datatype);
  QVI_list_free_links(&list);
  return count > 0;
}

// Applies selectmode to the keys of the visible curves. With test set, one selected key anywhere
// turns the mode into subtract for the whole list; with none selected the caller's mode stands.
// This makes a select/deselect toggle.
void graph_keys_deselect(AnimFilterContext *ac, bool test, short selectmode)
{
  ListBase list = {};
  ANIM_animdata_filter(ac, &list, FILTER_GRAPH_VISIBLE, ac->data, ac->datatype);
  if (test) {
    for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
      auto *fcu = static_cast<FCurve *>(ale->key_data ? ale->key_data : ale->data);
      for (int i = 0; fcu && fcu->bezt && i < fcu->totvert; i++) {
        if (key_selected(fcu->bezt[i])) {
          selectmode = KEYFRAME_SELECT_SUBTRACT;
          break;
        }
      }
      // The inner break leaves just the key loop, so the mode is checked again to end the curve
      // loop.
      if (selectmode == KEYFRAME_SELECT_SUBTRACT) {
        break;
      }
    }
  }
  SpaceIpo *sipo = graph_space_of_area(ac->area);
  const bool keep_curves = sipo && (sipo->flag & SIPO_SELCUVERTSONLY);
  // Fetched after the test above, because that may have changed selectmode.
  KeyframeEditFunc select = ANIM_keyframe_select_get(selectmode);
  KeyframeEditState ked = {};
  for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
    auto *fcu = static_cast<FCurve *>(ale->key_data ? ale->key_data : ale->data);
    if (!fcu) {
      continue;
    }
    ANIM_fcurve_keyframes_loop(&ked, fcu, nullptr, select, nullptr);
    // With SIPO_SELCUVERTSONLY set the curves keep their own selection and just their keys change.
    // Otherwise a curve follows its keys, and a mode other than subtract selects it.
    if (!keep_curves) {
      if (selectmode == KEYFRAME_SELECT_SUBTRACT) {
        fcu->flag &= ~FCURVE_SELECTED;
      } else {
        fcu->flag |= FCURVE_SELECTED;
      }
    }
    // The active flag goes in every mode, also when the curve selection is kept.
    fcu->flag &= ~FCURVE_ACTIVE;
  }
  QVI_list_free_links(&list);
}
