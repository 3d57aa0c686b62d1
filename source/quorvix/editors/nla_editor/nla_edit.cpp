/* The NLA editor's strip-editing operators: tweak mode, adding clips, transitions and metas,
 * duplicate, delete, split, mute, moving between tracks, action length and scale, snapping and
 * F-modifiers on strips. Strip creation, room checks and time mapping are the kernel's. */
#include "ED_nla.h"
#include "nla_intern.h"

#include "ED_anim_install.h"
#include "ED_fmodifier_ui.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_nla.h"
#include "QKE_nla_strips.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "scene_types.h"

#include <climits>
#include <cmath>

namespace
{
constexpr float EPSILON = 1.1920929e-7f;

bool differs(float a, float b)
{
  return std::fabs(a - b) >= EPSILON;
}

void report(wmOperator *op, const char *message)
{
  QKE_report_list_add(op->reports, RPT_ERROR, message);
}

bool selected(const NlaStrip *strip)
{
  return strip->flag & NLASTRIP_FLAG_SELECT;
}

int finish(bContext *C, AnimFilterContext *ac, bool validate)
{
  if (validate) {
    nla_validate_all(ac);
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_NLA, nullptr);
  return OPERATOR_FINISHED;
}

/* body(ale, track) on every track filter lists. */
template <typename Body> void visit_tracks(AnimFilterContext *ac, int filter, Body body)
{
  NlaChannels tracks(ac, filter);
  for (bAnimListElem *ale = tracks.first(); ale; ale = ale->next) {
    if (NlaTrack *nlt = nla_track_of(ale)) {
      body(ale, nlt);
    }
  }
}

/* body(ale, track, strip) on every strip of those tracks, next taken before body runs (it may
 * free the strip). */
template <typename Body> void visit_strips(AnimFilterContext *ac, int filter, Body body)
{
  visit_tracks(ac, filter, [&](bAnimListElem *ale, NlaTrack *nlt) {
    for (auto *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;) {
      auto *next = strip->next;
      body(ale, nlt, strip);
      strip = next;
    }
  });
}

/* An edit of the tracks (or strips) filter lists: the context filled (cancelled without), then
 * validation when asked and the edit notifier. */
template <typename Body> int edit_tracks(bContext *C, int filter, bool validate, Body body)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  visit_tracks(&ac, filter, body);
  return finish(C, &ac, validate);
}

template <typename Body> int edit_strips(bContext *C, int filter, bool validate, Body body)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  visit_strips(&ac, filter, body);
  return finish(C, &ac, validate);
}

void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                   int (*exec)(bContext *, wmOperator *), bool (*poll)(bContext *) = nla_edit_poll)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->on_exec = exec;
  ot->on_poll = poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* ---- tweak mode ---- */

int tweakmode_enter_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  NlaChannels blocks(&ac, NLA_FILTER_ANIMDATA);
  if (!blocks.first()) {
    report(op, "No AnimData blocks to enter tweakmode for");
    return OPERATOR_CANCELLED;
  }
  bool entered = false;
  for (bAnimListElem *ale = blocks.first(); ale; ale = ale->next) {
    entered = QKE_nla_tweak_enter(ale->adt) || entered;
  }
  if (!entered || !ac.scene) {
    report(op, "No active strip(s) to enter tweakmode on.");
    return OPERATOR_CANCELLED;
  }
  ac.scene->flag |= SCE_NLA_EDIT_ON;
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_NLA_ACTION_CHANGE, nullptr);
  return OPERATOR_FINISHED;
}

int tweakmode_exit_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  NlaChannels blocks(&ac, NLA_FILTER_ANIMDATA);
  if (!blocks.first()) {
    report(op, "No AnimData blocks to enter tweakmode for");
    return OPERATOR_CANCELLED;
  }
  for (bAnimListElem *ale = blocks.first(); ale; ale = ale->next) {
    QKE_nla_tweak_exit(ale->adt);
  }
  if (ac.scene) {
    ac.scene->flag &= ~SCE_NLA_EDIT_ON;
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_NLA_ACTION_CHANGE, nullptr);
  return OPERATOR_FINISHED;
}

/* ---- adding strips ---- */

EnumPropertyItem *action_items(bContext *, PointerRNA *, int *free)
{
  EnumPropertyItem *items = nullptr;
  int count = 0;
  *free = 1;
  int index = 0;
  Main *main = QKE_globals.main;
  for (ID *id = main ? static_cast<ID *>(main->actions.first) : nullptr; id;
       id = static_cast<ID *>(id->next), index++) {
    const EnumPropertyItem item = {index, id->name + 2, 0, id->name + 2, ""};
    RNA_enum_item_append(&items, &count, &item);
  }
  RNA_enum_item_terminate(&items, &count);
  return items;
}

int actionclip_add_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  Main *main = QKE_globals.main;
  const int index = RNA_enum_get(op->ptr, "action");
  auto *act = main && index >= 0 ? static_cast<bAction *>(QVI_list_link_at(&main->actions, index))
                                 : nullptr;
  if (!act) {
    report(op, "No valid Action to add.");
    return OPERATOR_CANCELLED;
  }
  NlaChannels tracks(&ac, NLA_FILTER_ACTIVE_TRACKS);
  if (!tracks.first()) {
    report(op, "No active track(s) to add strip to.");
    return OPERATOR_CANCELLED;
  }
  const float cfra = ac.scene ? float(ac.scene->r.cfra) : 1.0f;
  for (bAnimListElem *ale = tracks.first(); ale; ale = ale->next) {
    NlaTrack *nlt = nla_track_of(ale);
    NlaStrip *strip = nlt ? QKE_nlastrip_create(act) : nullptr;
    if (!strip) {
      continue;
    }
    const float length = strip->end - strip->start;
    strip->start = cfra;
    strip->end = cfra + length;
    if (!QKE_nlatrack_insert_strip(nlt, strip)) {
      QKE_nlatrack_insert_strip(QKE_nlatrack_create(ale->adt, nlt), strip);
    }
    QKE_nlastrip_make_name_unique(ale->adt, strip);
  }
  return finish(C, &ac, true);
}

int transition_add_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  int added = 0;
  visit_tracks(&ac, NLA_FILTER_EDITABLE_TRACKS, [&](bAnimListElem *ale, NlaTrack *nlt) {
    for (auto *s1 = static_cast<NlaStrip *>(nlt->strips.first); s1 && s1->next; s1 = s1->next) {
      NlaStrip *s2 = s1->next;
      if (!selected(s1) || !selected(s2) || s1->type == NLASTRIP_TYPE_TRANSITION ||
          s2->type == NLASTRIP_TYPE_TRANSITION || !differs(s1->end, s2->start)) {
        continue;
      }
      auto *strip = MEM_calloc_struct<NlaStrip>("NlaStrip");
      strip->type = NLASTRIP_TYPE_TRANSITION;
      strip->flag = NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_AUTO_BLENDS;
      strip->start = s1->end;
      strip->end = s2->start;
      strip->scale = strip->repeat = 1.0f;
      QVI_list_insert_link(&nlt->strips, s1, strip);
      QKE_nlastrip_make_name_unique(ale->adt, strip);
      s1 = strip;
      added++;
    }
  });
  if (!added) {
    report(op, "Needs at least a pair of adjacent selected strips with a gap between them.");
    return OPERATOR_CANCELLED;
  }
  return finish(C, &ac, true);
}

int meta_add_exec(bContext *C, wmOperator *)
{
  return edit_tracks(C, NLA_FILTER_EDITABLE_TRACKS, false, [](bAnimListElem *ale, NlaTrack *nlt) {
    QKE_nlastrips_group_selected(&nlt->strips, 0);
    for (auto *strip = static_cast<NlaStrip *>(nlt->strips.first); strip; strip = strip->next) {
      if (selected(strip)) {
        QKE_nlastrip_make_name_unique(ale->adt, strip);
      }
    }
  });
}

int meta_remove_exec(bContext *C, wmOperator *)
{
  return edit_tracks(C, NLA_FILTER_EDITABLE_TRACKS, false, [](bAnimListElem *, NlaTrack *nlt) {
    QKE_nlastrips_ungroup_metas(&nlt->strips, 1, 0);
  });
}

/* A new track right above nlt holding strip; null, with the tracks as they were, when strip fits
 * no track (one of no length). */
NlaTrack *track_above_with(AnimData *adt, NlaTrack *nlt, NlaStrip *strip)
{
  NlaTrack *active = static_cast<NlaTrack *>(adt->nla_tracks.first);
  while (active && !(active->flag & NLATRACK_ACTIVE)) {
    active = active->next;
  }
  NlaTrack *fresh = QKE_nlatrack_create(adt, nlt);
  if (QKE_nlatrack_insert_strip(fresh, strip)) {
    return fresh;
  }
  QKE_nlatrack_free(&adt->nla_tracks, fresh);
  if (active) {
    active->flag |= NLATRACK_ACTIVE;
  }
  return nullptr;
}

/* strip into the track above nlt when it has room, else into a new track right above nlt. A
 * strip no track can hold is freed; false. */
bool insert_above(AnimData *adt, NlaTrack *nlt, NlaStrip *strip)
{
  if (QKE_nlatrack_insert_strip(nlt->next, strip) || track_above_with(adt, nlt, strip)) {
    return true;
  }
  QKE_nlastrip_free(nullptr, strip);
  return false;
}

int duplicate_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  bool done = false;
  int lost = 0;
  NlaChannels tracks(&ac, NLA_FILTER_EDITABLE_TRACKS);
  for (bAnimListElem *ale = tracks.last(); ale; ale = ale->prev) {
    NlaTrack *nlt = nla_track_of(ale);
    for (auto *strip = nlt ? static_cast<NlaStrip *>(nlt->strips.first) : nullptr; strip;
         strip = strip->next) {
      if (!selected(strip)) {
        continue;
      }
      if (!insert_above(ale->adt, nlt, QKE_nlastrip_copy(strip))) {
        lost++;
        continue;
      }
      strip->flag &= ~(NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_ACTIVE);
      QKE_nlastrip_make_name_unique(ale->adt, strip);
      done = true;
    }
  }
  if (lost) {
    QKE_report_list_add(op->reports, done ? RPT_WARNING : RPT_ERROR,
                        "Strips of no length cannot be duplicated");
  }
  if (!done) {
    return OPERATOR_CANCELLED;
  }
  return finish(C, &ac, true);
}

int duplicate_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  duplicate_exec(C, op);
  RNA_int_set(op->ptr, "mode", 17);
  WM_operator_call_by_name(C, "TRANSFORM_OT_transform", WM_OP_INVOKE_REGION_WIN, op->ptr);
  return OPERATOR_FINISHED;
}

bool is_transition(const NlaStrip *strip)
{
  return strip && strip->type == NLASTRIP_TYPE_TRANSITION;
}

int delete_exec(bContext *C, wmOperator *)
{
  return edit_tracks(C, NLA_FILTER_EDITABLE_TRACKS, true, [](bAnimListElem *, NlaTrack *nlt) {
    for (auto *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;) {
      NlaStrip *next = strip->next;
      if (selected(strip)) {
        if (is_transition(strip->prev)) {
          QKE_nlastrip_free(&nlt->strips, strip->prev);
        }
        if (is_transition(next)) {
          NlaStrip *after = next->next;
          QKE_nlastrip_free(&nlt->strips, next);
          next = after;
        }
        QKE_nlastrip_free(&nlt->strips, strip);
      }
      strip = next;
    }
  });
}

int split_exec(bContext *C, wmOperator *)
{
  Scene *scene = CTX_get_scene(C);
  const float cfra = scene ? float(scene->r.cfra) : 1.0f;
  return edit_strips(C, NLA_FILTER_EDITABLE_TRACKS, true,
                     [&](bAnimListElem *ale, NlaTrack *nlt, NlaStrip *strip) {
                       if (!selected(strip)) {
                         return;
                       }
                       if (strip->type == NLASTRIP_TYPE_CLIP) {
                         nla_split_strip(strip, ale->adt, nlt, cfra);
                       } else if (strip->type == NLASTRIP_TYPE_META) {
                         QKE_nlastrips_ungroup_meta(&nlt->strips, strip);
                       }
                     });
}

int mute_toggle_exec(bContext *C, wmOperator *)
{
  return edit_strips(C, NLA_FILTER_EDITABLE_TRACKS, false,
                     [](bAnimListElem *, NlaTrack *, NlaStrip *strip) {
                       if (selected(strip)) {
                         strip->flag ^= NLASTRIP_FLAG_MUTED;
                       }
                     });
}

/* Selected strips of each track move to the track above (up) or below when that has room. */
template <bool Up> int move_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  NlaChannels tracks(&ac, NLA_FILTER_EDITABLE_TRACKS);
  for (bAnimListElem *ale = Up ? tracks.last() : tracks.first(); ale;
       ale = Up ? ale->prev : ale->next) {
    NlaTrack *nlt = nla_track_of(ale);
    NlaTrack *other = nlt ? (Up ? nlt->next : nlt->prev) : nullptr;
    if (!other) {
      continue;
    }
    for (auto *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;) {
      NlaStrip *next = strip->next;
      if (selected(strip) && QKE_nlatrack_has_space(other, strip->start, strip->end)) {
        QVI_list_unlink(&nlt->strips, strip);
        QKE_nlatrack_insert_strip(other, strip);
      }
      strip = next;
    }
  }
  return finish(C, &ac, true);
}

int action_sync_length_exec(bContext *C, wmOperator *op)
{
  const bool active = RNA_boolean_get(op->ptr, "active");
  const int wanted = active ? NLASTRIP_FLAG_ACTIVE : NLASTRIP_FLAG_SELECT;
  return edit_strips(C, active ? NLA_FILTER_ACTIVE_TRACKS : NLA_FILTER_EDITABLE_TRACKS, false,
                     [&](bAnimListElem *, NlaTrack *, NlaStrip *strip) {
                       if ((strip->flag & wanted) && strip->type == NLASTRIP_TYPE_CLIP &&
                           strip->act) {
                         QKE_action_key_range(strip->act, &strip->actstart, &strip->actend, 0);
                         QKE_nlastrip_fit_length(strip);
                       }
                     });
}

/* Every key of the strip's action (and its handles) from action time into scene time. */
void action_keys_to_scene_time(NlaStrip *strip)
{
  for (auto *fcu = static_cast<FCurve *>(strip->act->curves.first); fcu; fcu = fcu->next) {
    for (int i = 0; fcu->bezt && i < fcu->totvert; i++) {
      for (float *co : fcu->bezt[i].vec) {
        co[0] = QKE_nlastrip_time(strip, co[0], NLATIME_CONVERT_MAP);
      }
    }
    QKE_fcurve_recalc_handles(fcu);
  }
}

int apply_scale_exec(bContext *C, wmOperator *)
{
  return edit_strips(C, NLA_FILTER_EDITABLE_TRACKS, false,
                     [](bAnimListElem *, NlaTrack *, NlaStrip *strip) {
                       if (!selected(strip) || strip->type != NLASTRIP_TYPE_CLIP || !strip->act) {
                         return;
                       }
                       if (strip->act->id.us > 1) {
                         bAction *copy = QKE_action_duplicate(strip->act);
                         if (!copy) {
                           return;
                         }
                         strip->act->id.us--;
                         strip->act = copy;
                       }
                       action_keys_to_scene_time(strip);
                       strip->scale = 1.0f;
                       QKE_action_key_range(strip->act, &strip->actstart, &strip->actend, 0);
                     });
}

int clear_scale_exec(bContext *C, wmOperator *)
{
  return edit_strips(C, NLA_FILTER_EDITABLE_TRACKS, true,
                     [](bAnimListElem *ale, NlaTrack *, NlaStrip *strip) {
                       if (selected(strip) && strip->type == NLASTRIP_TYPE_CLIP) {
                         PointerRNA ptr;
                         RNA_pointer_make(ale->id, RNA_struct_find("NlaStrip"), strip, &ptr);
                         RNA_float_set(&ptr, "scale", 1.0f);
                       }
                     });
}

/* ---- snapping ---- */

const EnumPropertyItem snap_type_items[] = {
    {1, "CFRA", 0, "Current frame", ""},
    {2, "NEAREST_FRAME", 0, "Nearest Frame", ""},
    {3, "NEAREST_SECOND", 0, "Nearest Second", ""},
    {4, "NEAREST_MARKER", 0, "Nearest Marker", ""},
    {0, nullptr, 0, nullptr, nullptr}};

float snapped_start(const AnimFilterContext *ac, int type, float start)
{
  const Scene *scene = ac->scene;
  switch (type) {
    case 1:
      return scene ? float(scene->r.cfra) : start;
    case 2:
      return std::floor(start + 0.5f);
    case 3: {
      const float fps = scene && scene->r.frs_sec_base != 0.0f
                            ? float(scene->r.frs_sec) / scene->r.frs_sec_base
                            : 25.0f;
      return fps > 0.0f ? std::floor(start / fps + 0.5f) * fps : start;
    }
    case 4:
      return ac->markers ? ED_markers_find_nearest_frame(ac->markers, start)
                         : std::floor(start + 0.5f);
    default:
      return start;
  }
}

bool is_temp_meta(const NlaStrip *strip)
{
  return strip->flag & NLASTRIP_FLAG_TEMP_META;
}

int snap_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  const int type = RNA_enum_get(op->ptr, "type");
  NlaChannels tracks(&ac, NLA_FILTER_EDITABLE_TRACKS);
  for (bAnimListElem *ale = tracks.last(); ale; ale = ale->prev) {
    NlaTrack *nlt = nla_track_of(ale);
    if (!nlt) {
      continue;
    }
    QKE_nlastrips_group_selected(&nlt->strips, 1);
    ListBase moved = {};
    for (auto *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;) {
      NlaStrip *next = strip->next;
      if (is_temp_meta(strip)) {
        const float length = strip->end - strip->start;
        strip->start = snapped_start(&ac, type, strip->start);
        strip->end = strip->start + length;
        QKE_nlameta_fit_children(strip);
        QVI_list_unlink(&nlt->strips, strip);
        QVI_list_push_back(&moved, strip);
      }
      strip = next;
    }
    for (auto *strip = static_cast<NlaStrip *>(moved.first); strip;) {
      NlaStrip *next = strip->next;
      QVI_list_unlink(&moved, strip);
      if (!QKE_nlastrips_insert(&nlt->strips, strip)) {
        if (NlaTrack *above = track_above_with(ale->adt, nlt, strip)) {
          QKE_nlastrips_ungroup_metas(&above->strips, 0, 1);
        } else {
          /* Of no length it fits no track: it stays in its own rather than being lost. */
          QVI_list_push_back(&nlt->strips, strip);
          QKE_nlastrips_sort(&nlt->strips);
        }
      }
      strip = next;
    }
    QKE_nlastrips_ungroup_metas(&nlt->strips, 0, 1);
  }
  return finish(C, &ac, true);
}

/* ---- F-modifiers ---- */

int fmodifier_add_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  uiPupMenuRecord *menu = uiPupMenuBegin(C, "Add F-Modifier", 0);
  uiLayout *layout = uiPupMenuLayout(menu);
  const bool only_active = RNA_boolean_get(op->ptr, "only_active");
  for (int type = FMODIFIER_TYPE_GENERATOR; type < FMODIFIER_NUM_TYPES; type++) {
    const FModTypeEntry *fmi = QKE_fmodifier_typeinfo(type);
    if (!fmi || type == FMODIFIER_TYPE_CYCLES) {
      continue;
    }
    PointerRNA props = uiItemOpFull(layout, "NLA_OT_fmodifier_add", fmi->name, 0, nullptr,
                                    WM_OP_EXEC_REGION_WIN, OP_ITEM_RETURN_PROPS);
    if (props.data) {
      RNA_enum_set(&props, "type", type);
      RNA_boolean_set(&props, "only_active", only_active);
    }
  }
  uiItemSeparator(layout);
  uiPupMenuFinish(C, menu);
  return OPERATOR_CANCELLED;
}

int fmodifier_add_exec(bContext *C, wmOperator *op)
{
  const int type = RNA_enum_get(op->ptr, "type");
  const int wanted = RNA_boolean_get(op->ptr, "only_active") ? NLASTRIP_FLAG_ACTIVE
                                                             : NLASTRIP_FLAG_SELECT;
  return edit_strips(C, NLA_FILTER_EDITABLE_TRACKS, false,
                     [&](bAnimListElem *, NlaTrack *nlt, NlaStrip *strip) {
                       if (!(strip->flag & wanted)) {
                         return;
                       }
                       if (FModifier *fcm = QKE_fmodifier_append(&strip->modifiers, type)) {
                         QKE_fmodifier_set_active(&strip->modifiers, fcm);
                       } else {
                         QKE_report_list_add_formatted(
                             op->reports, RPT_ERROR,
                             "Modifier couldn't be added to (%.*s : %.*s). See console for "
                             "details.",
                             int(sizeof(nlt->name)), nlt->name, int(sizeof(strip->name)),
                             strip->name);
                       }
                     });
}

int fmodifier_copy_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  ANIM_fmodifier_buffer_free();
  int copied = 0;
  visit_strips(&ac, NLA_FILTER_EDITABLE_TRACKS, [&](bAnimListElem *, NlaTrack *, NlaStrip *strip) {
    if (strip->flag & NLASTRIP_FLAG_ACTIVE) {
      copied += ANIM_fmodifiers_copy_to_buffer(&strip->modifiers, false);
    }
  });
  if (!copied) {
    report(op, "No F-Modifiers available to be copied");
    return OPERATOR_CANCELLED;
  }
  return OPERATOR_FINISHED;
}

int fmodifier_paste_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  int pasted = 0;
  visit_strips(&ac, NLA_FILTER_SELECTED_EDITABLE_TRACKS,
               [&](bAnimListElem *, NlaTrack *, NlaStrip *strip) {
    pasted += ANIM_fmodifiers_paste_from_buffer(&strip->modifiers, false);
  });
  if (!pasted) {
    report(op, "No F-Modifiers to paste");
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_NLA, nullptr);
  return OPERATOR_FINISHED;
}

} // namespace

void nla_split_strip(NlaStrip *strip, AnimData *adt, NlaTrack *track, float frame)
{
  float split = 0.0f, action_split = 0.0f;
  if (strip->start < frame && frame < strip->end) {
    split = frame;
    action_split = QKE_nlastrip_time(strip, frame, NLATIME_CONVERT_EVAL);
  } else {
    const float length = strip->end - strip->start;
    if (std::fabs(length) < EPSILON) {
      return;
    }
    split = strip->start + length / 2.0f;
    action_split = strip->actstart == strip->actend
                       ? strip->actend
                       : strip->actstart + (strip->actend - strip->actstart) / 2.0f;
  }
  NlaStrip *copy = QKE_nlastrip_copy(strip);
  if (!copy) {
    return;
  }
  QVI_list_insert_link(&track->strips, strip, copy);
  strip->end = split;
  copy->start = split;
  if (action_split > strip->actstart && action_split < strip->actend) {
    strip->actend = action_split;
    copy->actstart = action_split;
  }
  copy->flag &= ~NLASTRIP_FLAG_ACTIVE;
  QKE_nlastrip_make_name_unique(adt, copy);
}

void NLA_OT_tweakmode_enter(wmOperatorType *ot)
{
  operator_base(ot, "Enter Tweak Mode", "NLA_OT_tweakmode_enter",
                "Enter tweaking mode for the action referenced by the active strip",
                tweakmode_enter_exec);
}

void NLA_OT_tweakmode_exit(wmOperatorType *ot)
{
  operator_base(ot, "Exit Tweak Mode", "NLA_OT_tweakmode_exit",
                "Exit tweaking mode for the action referenced by the active strip",
                tweakmode_exit_exec, nla_tweak_poll);
}

void NLA_OT_actionclip_add(wmOperatorType *ot)
{
  operator_base(ot, "Add Action Strip", "NLA_OT_actionclip_add",
                "Add an Action-Clip strip (i.e. an NLA Strip referencing an Action) to the active "
                "track",
                actionclip_add_exec);
  ot->on_invoke = WM_enum_search_popup_invoke;
  static const EnumPropertyItem none[] = {{0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = RNA_def_enum(ot->props_struct, "action", none, 0, "Action", "");
  RNA_def_enum_item_callback(prop, action_items);
  ot->menu_prop = prop;
}

void NLA_OT_transition_add(wmOperatorType *ot)
{
  operator_base(ot, "Add Transition", "NLA_OT_transition_add",
                "Add a transition strip between two adjacent selected strips",
                transition_add_exec);
}

void NLA_OT_meta_add(wmOperatorType *ot)
{
  operator_base(ot, "Add Meta-Strips", "NLA_OT_meta_add",
                "Add new meta-strips incorporating the selected strips", meta_add_exec);
}

void NLA_OT_meta_remove(wmOperatorType *ot)
{
  operator_base(ot, "Remove Meta-Strips", "NLA_OT_meta_remove",
                "Separate out the strips held by the selected meta-strips", meta_remove_exec);
}

void NLA_OT_duplicate(wmOperatorType *ot)
{
  operator_base(ot, "Duplicate Strips", "NLA_OT_duplicate",
                "Duplicate selected NLA-Strips, adding the new strips in new tracks above the "
                "originals",
                duplicate_exec);
  ot->on_invoke = duplicate_invoke;
  RNA_def_int_prop(ot->props_struct, "mode", 1, 0, INT_MAX, "Mode", "", 0, INT_MAX);
}

void NLA_OT_delete(wmOperatorType *ot)
{
  operator_base(ot, "Delete Strips", "NLA_OT_delete", "Delete selected strips", delete_exec);
}

void NLA_OT_split(wmOperatorType *ot)
{
  operator_base(ot, "Split Strips", "NLA_OT_split", "Split selected strips at their midpoints",
                split_exec);
}

void NLA_OT_mute_toggle(wmOperatorType *ot)
{
  operator_base(ot, "Toggle Muting", "NLA_OT_mute_toggle", "Mute or un-muted selected strips",
                mute_toggle_exec);
}

void NLA_OT_move_up(wmOperatorType *ot)
{
  operator_base(ot, "Move Strips Up", "NLA_OT_move_up",
                "Move selected strips up a track if there's room", move_exec<true>);
}

void NLA_OT_move_down(wmOperatorType *ot)
{
  operator_base(ot, "Move Strips Down", "NLA_OT_move_down",
                "Move selected strips down a track if there's room", move_exec<false>);
}

void NLA_OT_action_sync_length(wmOperatorType *ot)
{
  operator_base(ot, "Sync Action Length", "NLA_OT_action_sync_length",
                "Sychronise the length of the referenced Action with the lengths used in the "
                "strip",
                action_sync_length_exec, nla_editor_poll);
  RNA_def_boolean_prop(ot->props_struct, "active", 1, "Active Strip Only",
                       "Only sync the active length for the active strip.");
}

void NLA_OT_apply_scale(wmOperatorType *ot)
{
  operator_base(ot, "Apply Scale", "NLA_OT_apply_scale",
                "Apply scaling of selected strips to their referenced Actions", apply_scale_exec);
}

void NLA_OT_clear_scale(wmOperatorType *ot)
{
  operator_base(ot, "Clear Scale", "NLA_OT_clear_scale", "Reset scaling of selected strips",
                clear_scale_exec);
}

void NLA_OT_snap(wmOperatorType *ot)
{
  operator_base(ot, "Snap Strips", "NLA_OT_snap", "Move start of strips to specified time",
                snap_exec);
  ot->on_invoke = WM_menu_invoke;
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", snap_type_items, 0, "Type", "");
}

void NLA_OT_fmodifier_add(wmOperatorType *ot)
{
  operator_base(ot, "Add F-Modifier", "NLA_OT_fmodifier_add", nullptr, fmodifier_add_exec);
  ot->on_invoke = fmodifier_add_invoke;
  RNA_def_enum(ot->props_struct, "type", ANIM_fmodifier_type_items, 0, "Type", "");
  RNA_def_boolean_prop(ot->props_struct, "only_active", 0, "Only Active",
                       "Only add F-Modifier of the specified type to the active strip.");
}

void NLA_OT_fmodifier_copy(wmOperatorType *ot)
{
  operator_base(ot, "Copy F-Modifiers", "NLA_OT_fmodifier_copy",
                "Copy the F-Modifier(s) of the active NLA-Strip.", fmodifier_copy_exec);
}

void NLA_OT_fmodifier_paste(wmOperatorType *ot)
{
  operator_base(ot, "Paste F-Modifiers", "NLA_OT_fmodifier_paste",
                "Add copied F-Modifiers to the selected NLA-Strips", fmodifier_paste_exec);
}
