/* Inside the NLA editor: the channel filters its operators use, the polls, the selection and
 * channel-click routines, the operator types and the side panels. */
#pragma once

#include "notifier_codes.h"

#include "ED_anim_api.h"

#include "QVI_listbase.h"

struct ARegionType;
struct NlaTrack;
struct bContext;
struct rctf;
struct wmOperatorType;

/* Rows as drawn: the channel list with its headers and action lines. */
constexpr int NLA_FILTER_DRAWN_ROWS = ANIMFILTER_VISIBLE | ANIMFILTER_LIST_CHANNELS;
constexpr int NLA_FILTER_VISIBLE_TRACKS = ANIMFILTER_VISIBLE | ANIMFILTER_NO_HEADERS;
constexpr int NLA_FILTER_SELECTED_VISIBLE_TRACKS = NLA_FILTER_VISIBLE_TRACKS | ANIMFILTER_SELECTED;
constexpr int NLA_FILTER_EDITABLE_TRACKS = ANIMFILTER_VISIBLE | ANIMFILTER_EDITABLE |
                                           ANIMFILTER_NO_HEADERS;
constexpr int NLA_FILTER_ACTIVE_TRACKS = NLA_FILTER_EDITABLE_TRACKS | ANIMFILTER_ACTIVE;
constexpr int NLA_FILTER_SELECTED_EDITABLE_TRACKS = NLA_FILTER_EDITABLE_TRACKS |
                                                    ANIMFILTER_SELECTED;
constexpr int NLA_FILTER_ANIMDATA = ANIMFILTER_VISIBLE | ANIMFILTER_ANIMDATA;
constexpr int NLA_FILTER_EDITABLE_ANIMDATA = ANIMFILTER_VISIBLE | ANIMFILTER_EDITABLE |
                                             ANIMFILTER_ANIMDATA;

/* Scene flag: NLA tweak mode is on. */
#define SCE_NLA_EDIT_ON 0x4

/* Channel-click answers: the notifier's data byte. */
constexpr int NLA_CLICK_SELECT = NDATA_CHANNEL_SELECT >> 16;
constexpr int NLA_CLICK_TOGGLE = NDATA_CHANNELS >> 16;
constexpr int NLA_CLICK_ACTION = NDATA_NLA_ACTION_CHANGE >> 16;

/* Select modes. */
enum { NLA_SELECT_REPLACE = 1, NLA_SELECT_ADD = 2, NLA_SELECT_SUBTRACT = 4, NLA_SELECT_INVERT = 8 };

/* A filtered channel list, freed on scope exit. */
struct NlaChannels {
  ListBase list = {};
  NlaChannels(AnimFilterContext *ac, int filter)
  {
    ANIM_animdata_filter(ac, &list, filter, ac->data, ac->datatype);
  }
  ~NlaChannels()
  {
    QVI_list_free_links(&list);
  }
  NlaChannels(const NlaChannels &) = delete;
  NlaChannels &operator=(const NlaChannels &) = delete;
  bAnimListElem *first() const
  {
    return static_cast<bAnimListElem *>(list.first);
  }
  bAnimListElem *last() const
  {
    return static_cast<bAnimListElem *>(list.last);
  }
};

/* The track of an NLA track row, else null. */
inline NlaTrack *nla_track_of(const bAnimListElem *ale)
{
  return ale->type == ANIMCHAN_NLATRACK ? static_cast<NlaTrack *>(ale->data) : nullptr;
}

/* ---- polls ---- */

bool nla_editor_poll(bContext *C);
bool nla_edit_poll(bContext *C);
bool nla_tweak_poll(bContext *C);
bool nla_tweakmode_is_on(const AnimFilterContext *ac);

/* ---- selection (nla_select.cpp) ---- */

/* The row index at view height y: rows 26 apart with an offset of 12. */
int nla_channel_row_at(float view_y);
void nla_strips_set_selection(AnimFilterContext *ac, short mode, short test);
void nla_strips_border_select(AnimFilterContext *ac, const rctf *rect, short range_mode,
                              short select_mode);
void mouse_nla_strips(bContext *C, AnimFilterContext *ac, const int mval[2], short select_mode);
void nla_strips_select_side(bContext *C, AnimFilterContext *ac, short select_mode, short side);
/* A click at view x on channel row index; the notifier's data byte, 0 when nothing reacted. */
int mouse_nla_channels(AnimFilterContext *ac, int index, float x, short select_mode);

/* ---- strip editing (nla_edit.cpp) ---- */

/* Splits strip at frame inside it, else at its midpoint. */
void nla_split_strip(NlaStrip *strip, AnimData *adt, NlaTrack *track, float frame);

void NLA_OT_tweakmode_enter(wmOperatorType *ot);
void NLA_OT_tweakmode_exit(wmOperatorType *ot);
void NLA_OT_actionclip_add(wmOperatorType *ot);
void NLA_OT_transition_add(wmOperatorType *ot);
void NLA_OT_meta_add(wmOperatorType *ot);
void NLA_OT_meta_remove(wmOperatorType *ot);
void NLA_OT_duplicate(wmOperatorType *ot);
void NLA_OT_delete(wmOperatorType *ot);
void NLA_OT_split(wmOperatorType *ot);
void NLA_OT_mute_toggle(wmOperatorType *ot);
void NLA_OT_move_up(wmOperatorType *ot);
void NLA_OT_move_down(wmOperatorType *ot);
void NLA_OT_action_sync_length(wmOperatorType *ot);
void NLA_OT_apply_scale(wmOperatorType *ot);
void NLA_OT_clear_scale(wmOperatorType *ot);
void NLA_OT_snap(wmOperatorType *ot);
void NLA_OT_fmodifier_add(wmOperatorType *ot);
void NLA_OT_fmodifier_copy(wmOperatorType *ot);
void NLA_OT_fmodifier_paste(wmOperatorType *ot);

/* ---- selection, tracks and channels ---- */

void NLA_OT_properties(wmOperatorType *ot);
void NLA_OT_channels_click(wmOperatorType *ot);
void NLA_OT_tracks_add(wmOperatorType *ot);
void NLA_OT_delete_tracks(wmOperatorType *ot);
void NLA_OT_click_select(wmOperatorType *ot);
void NLA_OT_select_border(wmOperatorType *ot);
void NLA_OT_select_all_toggle(wmOperatorType *ot);

/* ---- side panels (nla_buttons.cpp) ---- */

struct PointerRNA;
void nla_panels_register(ARegionType *art);
int nla_panels_find_data(const bContext *C, PointerRNA *adt_ptr, PointerRNA *track_ptr,
                         PointerRNA *strip_ptr);
