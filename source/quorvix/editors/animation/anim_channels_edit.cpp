/* Editing channels as rows: selection by click, border and all, settings changed and flushed
 * through the row hierarchy, deletion, graph-editor visibility, and the "Animation Channels"
 * keymap. */
#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "ED_keyframing.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_view2d.h"
#include "WM_gesture_api.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "action_types.h"
#include "anim_types.h"
#include "event_codes.h"
#include "fcurve_types.h"
#include "gpencil_types.h"
#include "id_types.h"
#include "key_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "notifier_codes.h"

#include <cmath>
#include <cstdio>

namespace
{
// Click mode that flips the clicked row and leaves the others as they are. The other values
// click_invoke passes are 1 for a plain click and -1 for a group's children.
constexpr short ANIM_CHANNEL_SELECT_EXTEND = 8;
// Clicking and border selection both turn a position into an index in a list made with this
// filter, so they count the same rows.
constexpr int FILTER_ROWS = ANIMFILTER_VISIBLE | ANIMFILTER_LIST_CHANNELS;

// Gates the console messages of mouse_anim_channels.
bool debug_mode()
{
  return (QKE_globals.flags & QKE_GFLAG_DEBUG) != 0;
}

/* A freshly filtered list, freed when it goes out of scope. */
struct ChannelList {
  ListBase list = {};
  ChannelList(AnimFilterContext *ac, int filter, void *data, int datatype)
  {
    ANIM_animdata_filter(ac, &list, filter, data, datatype);
  }
  // Shorthand that filters the context's own data.
  ChannelList(AnimFilterContext *ac, int filter) : ChannelList(ac, filter, ac->data, ac->datatype)
  {
  }
  ~ChannelList()
  {
    QVI_list_free_links(&list);
  }
  // A copy would free the same links a second time.
  ChannelList(const ChannelList &) = delete;
  ChannelList &operator=(const ChannelList &) = delete;
  bAnimListElem *first() const
  {
    return static_cast<bAnimListElem *>(list.first);
  }
};

// Changes one flag bit in a field of any integer width, casting back because the operators widen
// to int. Every mode other than invert and add clears the bit, so a toggle mode must be resolved
// by the caller beforehand.
template <typename T> void select_bit_apply(T &value, int bit, short mode)
{
  if (mode == ACHANNEL_SETFLAG_INVERT) {
    value = T(value ^ bit);
  } else if (mode == ACHANNEL_SETFLAG_ADD) {
    value = T(value | bit);
  } else {
    value = T(value & ~bit);
  }
}

// True for rows whose selection lives on their AnimData. The range test relies on the enum keeping
// material to texture together, so a new type placed between them is treated as such a row.
bool is_block_row(int type)
{
  return type == ANIMCHAN_FILLACTION || (type >= ANIMCHAN_MATERIAL && type <= ANIMCHAN_TEXTURE);
}

// Reads the flag the filter stored on the element, or the AnimData for block rows, and decides
// whether ANIM_channels_deselect_all turns into a clear. Kinds not listed here never count as
// selected.
bool channel_counts_selected(const bAnimListElem *ale)
{
  switch (ale->type) {
  case ANIMCHAN_SCENE:
  case ANIMCHAN_GROUP: return ale->flag & 0x1;
  case ANIMCHAN_FCURVE:
  case ANIMCHAN_SHAPEKEY:
  case ANIMCHAN_NLATRACK: return ale->flag & 0x2;
  default: return is_block_row(ale->type) && ale->adt && (ale->adt->flag & ADT_UI_SELECTED);
  }
}

// Depth of a row, measured by its indent. Only comparisons between rows matter, not the unit. Rows
// without an indent callback count as level 0, the top.
short row_level(AnimFilterContext *ac, bAnimListElem *ale)
{
  const AnimChannelTypeInfo *acf = ANIM_channel_typeinfo_get(ale);
  return acf && acf->get_offset ? acf->get_offset(ac, ale) : 0;
}

// The scene whose objects the rows show. In these modes the context data is a dope sheet, which
// may name a scene of its own as source; in others that cast would be invalid, so the context's
// scene is used.
Scene *dopesheet_scene(AnimFilterContext *ac)
{
  switch (ac->datatype) {
  case ANIMCONTEXT_DOPESHEET:
  case ANIMCONTEXT_FCURVES:
  case ANIMCONTEXT_DRIVERS:
  case ANIMCONTEXT_NLA: {
    bDopeSheet *ads = static_cast<bDopeSheet *>(ac->data);
    return ads && ads->source && QKE_id_code(ads->source) == ID_SC
               ? reinterpret_cast<Scene *>(ads->source)
               : ac->scene;
  }
  default: return ac->scene;
  }
}
} // namespace

// Applies one selection mode to all listed rows. With test set, a single selected row turns the
// call into a clear: with 3 of 10 rows selected the first call clears all, and the next finds none
// selected and applies the mode passed in.
void ANIM_channels_deselect_all(AnimFilterContext *ac, void *data, int datatype, bool test,
                                short mode)
{
  ChannelList rows(ac, FILTER_ROWS, data, datatype);
  if (test) {
    for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
      if (channel_counts_selected(ale)) {
        mode = ACHANNEL_SETFLAG_CLEAR;
        break;
      }
    }
  }
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
    switch (ale->type) {
    case ANIMCHAN_SCENE: {
      Scene *sce = static_cast<Scene *>(ale->data);
      select_bit_apply(sce->flag, SCE_DS_SELECTED, mode);
      // A scene keeps its selection in two places, its own flag and its AnimData, and both must
      // change together.
      if (sce->adt) {
        select_bit_apply(sce->adt->flag, ADT_UI_SELECTED, mode);
      }
      break;
    }
    case ANIMCHAN_GROUP: {
      bActionGroup *agrp = static_cast<bActionGroup *>(ale->data);
      select_bit_apply(agrp->flag, AGRP_SELECTED, mode);
      // The active mark is dropped in every mode, also when selecting, here and for curves, tracks
      // and block rows. A caller that wants an active row sets it afterwards.
      agrp->flag &= ~AGRP_ACTIVE;
      break;
    }
    case ANIMCHAN_FCURVE: {
      FCurve *fcu = static_cast<FCurve *>(ale->data);
      select_bit_apply(fcu->flag, FCURVE_SELECTED, mode);
      fcu->flag &= ~FCURVE_ACTIVE;
      break;
    }
    case ANIMCHAN_SHAPEKEY:
      select_bit_apply(static_cast<KeyBlock *>(ale->data)->flag, KEYBLOCK_SEL_FLAG, mode);
      break;
    case ANIMCHAN_NLATRACK: {
      NlaTrack *nlt = static_cast<NlaTrack *>(ale->data);
      select_bit_apply(nlt->flag, NLATRACK_SELECTED, mode);
      nlt->flag &= ~NLATRACK_ACTIVE;
      break;
    }
    default:
      // Block rows without AnimData have nowhere to store the state and are passed over.
      if (is_block_row(ale->type) && ale->adt) {
        select_bit_apply(ale->adt->flag, ADT_UI_SELECTED, mode);
        ale->adt->flag &= ~ADT_UI_ACTIVE;
      }
      break;
    }
  }
}

// Makes one channel the active one of its kind by first clearing the mark on all listed rows of
// that kind. A null channel leaves none active. Only groups, curves and NLA tracks are handled;
// channel must really be of the given kind, as it is cast by it.
void ANIM_channel_active_set(AnimFilterContext *ac, void *data, int datatype, int filter,
                             void *channel, int kind)
{
  ChannelList rows(ac, filter, data, datatype);
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
    if (ale->type != kind) {
      continue;
    }
    switch (kind) {
    case ANIMCHAN_GROUP: static_cast<bActionGroup *>(ale->data)->flag &= ~AGRP_ACTIVE; break;
    case ANIMCHAN_FCURVE: static_cast<FCurve *>(ale->data)->flag &= ~FCURVE_ACTIVE; break;
    case ANIMCHAN_NLATRACK: static_cast<NlaTrack *>(ale->data)->flag &= ~NLATRACK_ACTIVE; break;
    default: break;
    }
  }
  if (!channel) {
    return;
  }
  switch (kind) {
  case ANIMCHAN_GROUP: static_cast<bActionGroup *>(channel)->flag |= AGRP_ACTIVE; break;
  case ANIMCHAN_FCURVE: static_cast<FCurve *>(channel)->flag |= FCURVE_ACTIVE; break;
  case ANIMCHAN_NLATRACK: static_cast<NlaTrack *>(channel)->flag |= NLATRACK_ACTIVE; break;
  default: break;
  }
}

// Carries a change already made on one row to its relatives in list. The row itself is not written
// here. The list has to be in hierarchy order, each parent ahead of its children, because kinship
// is worked out only from order and indent.
void ANIM_channel_setting_flush(AnimFilterContext *ac, ListBase *list, bAnimListElem *ale_setting,
                                int setting, short value)
{
  if (!list || !ale_setting) {
    return;
  }
  // The changed element usually comes from a different list, so it is matched by data, type and id
  // rather than by address. All three are compared, since one piece of data may stand behind more
  // than one row.
  bAnimListElem *match = static_cast<bAnimListElem *>(list->first);
  while (match && !(match->data == ale_setting->data && match->type == ale_setting->type &&
                    match->id == ale_setting->id)) {
    match = match->next;
  }
  if (!match) {
    std::printf("ERROR: no channel matching the one changed was found \n");
    return;
  }
  if (!ANIM_channel_typeinfo_get(match)) {
    std::printf("ERROR: no channel info for the changed channel \n");
    return;
  }
  const short match_level = row_level(ac, match);
  // Relatives are set outright and not flipped, so a whole branch ends in the same state whatever
  // each row had before.
  const short mode = value ? ACHANNEL_SETFLAG_ADD : ACHANNEL_SETFLAG_CLEAR;

  /* Parents follow when a child shows up, or when a child stops protecting or muting. */
  if ((setting == ACHANNEL_SETTING_VISIBLE && value) ||
      (setting != ACHANNEL_SETTING_VISIBLE && !value)) {
    // Walks backwards and touches only rows shallower than the last one reached, which are the
    // ancestors. From level 2 with rows 0, 1, 2, 1, 2 before it, the nearest 1 is set, the earlier
    // 1 is skipped as a sibling, and then the 0 is set.
    short level = match_level;
    for (bAnimListElem *ale = match->prev; ale; ale = ale->prev) {
      if (!ANIM_channel_typeinfo_get(ale)) {
        continue;
      }
      const short here = row_level(ac, ale);
      if (here < level) {
        ANIM_channel_setting_set(ac, ale, setting, mode);
        level = here;
      } else if (here > level && level == 0) {
        break; /* another hierarchy */
      }
    }
  }
  // Children follow in every case. They are the unbroken run of deeper rows after the match; the
  // first row at the same level or above ends the branch.
  for (bAnimListElem *ale = match->next; ale && row_level(ac, ale) > match_level; ale = ale->next) {
    ANIM_channel_setting_set(ac, ale, setting, mode);
  }
}

// Turns a view height into a row index, with 18 units to a row. For y = -30 the rounded size is
// 30, then (30 - 8) / 18 = 1.2, cut to row 1. Heights -8 to -25 give row 0. The result may lie
// past the last row, so the caller must handle a missing one.
int anim_channel_row_at(float view_y)
{
  return int((std::floor(std::fabs(view_y) + 0.5f) - 8.0f) / 18.0f);
}

// Selects the row at the given index and returns the notifier data code for the caller to send, or
// 0 when nothing was changed. An index beyond the list is no error for the user, only a message in
// debug mode.
int mouse_anim_channels(AnimFilterContext *ac, int channel_index, short selectmode)
{
  ChannelList rows(ac, FILTER_ROWS);
  bAnimListElem *ale = static_cast<bAnimListElem *>(QVI_list_link_at(&rows.list, channel_index));
  if (!ale) {
    if (debug_mode()) {
      std::printf("Error: animation channel (index = %d) not found in mouse_anim_channels() \n",
                  channel_index);
    }
    return 0;
  }
  // Selecting children makes sense only on a group; on other rows that click does nothing.
  if (selectmode == -1 && ale->type != ANIMCHAN_GROUP) {
    return 0;
  }
  const bool invert = selectmode == ANIM_CHANNEL_SELECT_EXTEND;
  switch (ale->type) {
  case ANIMCHAN_SCENE: {
    Scene *sce = static_cast<Scene *>(ale->data);
    if (invert) {
      sce->flag ^= SCE_DS_SELECTED;
      if (sce->adt) {
        sce->adt->flag ^= ADT_UI_SELECTED;
      }
    } else {
      sce->flag |= SCE_DS_SELECTED;
      if (sce->adt) {
        sce->adt->flag |= ADT_UI_SELECTED;
      }
    }
    return NDATA_CHANNEL_SELECT;
  }
  case ANIMCHAN_OBJECT: {
    // Selection is stored on the base, the object and the object's AnimData, and the branches
    // below update each of them.
    Base *base = static_cast<Base *>(ale->data);
    Object *ob = base->object;
    if (invert) {
      base->flag ^= BA_SELECT;
      ob->flag = short(base->flag);
      if (ob->adt) {
        ob->adt->flag ^= ADT_UI_SELECTED;
      }
    } else {
      // A plain click clears every base of the scene, not just the listed rows, so objects that
      // the filter hides are deselected too.
      if (Scene *sce = dopesheet_scene(ac)) {
        for (Base *b = static_cast<Base *>(sce->base.first); b; b = b->next) {
          b->flag &= ~BA_SELECT;
          if (b->object) {
            b->object->flag = short(b->flag);
            if (b->object->adt) {
              b->object->adt->flag &= ~(ADT_UI_SELECTED | ADT_UI_ACTIVE);
            }
          }
        }
      }
      base->flag |= BA_SELECT;
      ob->flag |= BA_SELECT;
      if (ob->adt) {
        ob->adt->flag |= ADT_UI_SELECTED;
      }
    }
    // Only a row that ended up selected becomes active, since an extend click may just have
    // deselected it.
    if (ob->adt && (ob->adt->flag & ADT_UI_SELECTED)) {
      ob->adt->flag |= ADT_UI_ACTIVE;
    }
    return NDATA_CHANNEL_SELECT;
  }
  case ANIMCHAN_GROUP: {
    bActionGroup *agrp = static_cast<bActionGroup *>(ale->data);
    if (invert) {
      agrp->flag ^= AGRP_SELECTED;
    } else {
      // The clear must come before the selecting below, or it would wipe the new selection. It
      // builds its own list and only changes flags, so ale and agrp stay valid.
      ANIM_channels_deselect_all(ac, ac->data, ac->datatype, false, ACHANNEL_SETFLAG_CLEAR);
      if (selectmode == -1) {
        // Curves of a group are a run inside a longer chain, so the walk also stops when a curve
        // belongs to another group.
        for (auto *fcu = static_cast<FCurve *>(agrp->channels.first); fcu && fcu->grp == agrp;
             fcu = fcu->next) {
          fcu->flag |= FCURVE_SELECTED;
        }
      }
      agrp->flag |= AGRP_SELECTED;
    }
    // An extend click that deselects the group leaves the active mark alone.
    if (agrp->flag & AGRP_SELECTED) {
      ANIM_channel_active_set(ac, ac->data, ac->datatype, FILTER_ROWS, agrp, ANIMCHAN_GROUP);
    }
    return NDATA_CHANNEL_SELECT;
  }
  case ANIMCHAN_FCURVE: {
    FCurve *fcu = static_cast<FCurve *>(ale->data);
    if (invert) {
      fcu->flag ^= FCURVE_SELECTED;
    } else {
      ANIM_channels_deselect_all(ac, ac->data, ac->datatype, false, ACHANNEL_SETFLAG_CLEAR);
      fcu->flag |= FCURVE_SELECTED;
    }
    if (fcu->flag & FCURVE_SELECTED) {
      ANIM_channel_active_set(ac, ac->data, ac->datatype, FILTER_ROWS, fcu, ANIMCHAN_FCURVE);
    }
    return NDATA_CHANNEL_SELECT;
  }
  case ANIMCHAN_SHAPEKEY: {
    KeyBlock *kb = static_cast<KeyBlock *>(ale->data);
    if (invert) {
      kb->flag ^= KEYBLOCK_SEL_FLAG;
    } else {
      // Shape keys are cleared and selected like curves, but have no active mark to set.
      ANIM_channels_deselect_all(ac, ac->data, ac->datatype, false, ACHANNEL_SETFLAG_CLEAR);
      kb->flag |= KEYBLOCK_SEL_FLAG;
    }
    return NDATA_CHANNEL_SELECT;
  }
  // This row flips its bit on any click, whatever the mode, and reports a channel change instead
  // of a selection change.
  case ANIMCHAN_GPDATA: static_cast<bGPdata *>(ale->data)->flag ^= 0x4; return NDATA_CHANNELS;
  case ANIMCHAN_GPLAYER: return 0;
  default:
    if (is_block_row(ale->type)) {
      if (!ale->adt) {
        return 0;
      }
      if (invert) {
        ale->adt->flag ^= ADT_UI_SELECTED;
      } else {
        ANIM_channels_deselect_all(ac, ac->data, ac->datatype, false, ACHANNEL_SETFLAG_CLEAR);
        ale->adt->flag |= ADT_UI_SELECTED;
      }
      // Block rows keep the active mark on the AnimData, so ANIM_channel_active_set does not serve
      // them.
      if (ale->adt->flag & ADT_UI_SELECTED) {
        ale->adt->flag |= ADT_UI_ACTIVE;
      }
      return NDATA_CHANNEL_SELECT;
    }
    if (debug_mode()) {
      std::printf("Error: Invalid channel type in mouse_anim_channels() \n");
    }
    return 0;
  }
}

// Sets, clears or flips one setting on the rows, limited to selected ones with onlysel. With
// flush, each change is passed on through the hierarchy right after it is made.
void animchannels_setting_apply(AnimFilterContext *ac, int setting, short mode, bool onlysel,
                                bool flush)
{
  // The flush list is filtered without ANIMFILTER_VISIBLE, so relatives that are not among the
  // visible rows can be reached too. It is used only when flush is set.
  ChannelList all(ac, flush ? ANIMFILTER_LIST_CHANNELS : 0);
  // Duplicates are filtered out because a channel listed twice would be flipped twice by invert
  // and end where it began.
  ChannelList rows(ac, FILTER_ROWS | ANIMFILTER_NO_DUPLICATES | (onlysel ? ANIMFILTER_SELECTED : 0));
  // Toggle is decided once for all rows: if one of them is on, all go off, otherwise all go on.
  // With states on, off, off the result is off for the three, so a mixed selection ends up
  // uniform.
  if (mode == ACHANNEL_SETFLAG_TOGGLE) {
    mode = ACHANNEL_SETFLAG_ADD;
    for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
      if (ANIM_channel_setting_get(ac, ale, setting) == 1) {
        mode = ACHANNEL_SETFLAG_CLEAR;
        break;
      }
    }
  }
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next) {
    // -1 marks a row that does not have this setting; flushing from it would change its relatives
    // for no reason.
    if (ANIM_channel_setting_get(ac, ale, setting) == -1) {
      continue;
    }
    ANIM_channel_setting_set(ac, ale, setting, mode);
    if (flush) {
      /* flip modes pass on each channel's own result */
      ANIM_channel_setting_flush(ac, &all.list, ale, setting,
                                 ANIM_channel_setting_get(ac, ale, setting));
    }
  }
}

// Selects or deselects the rows that meet a vertical band in view units. ymin must be the lower
// value. Row positions are computed from the list order, so i has to advance for every row,
// including those skipped.
void animchannels_border_apply(AnimFilterContext *ac, float ymin, float ymax, bool select)
{
  ChannelList rows(ac, FILTER_ROWS);
  int i = 0;
  for (bAnimListElem *ale = rows.first(); ale; ale = ale->next, i++) {
    const float row_max = -16.0f - 18.0f * float(i);
    const float row_min = row_max - 18.0f;
    // The comparison is strict, so a row that only touches the edge of the band still counts.
    if (row_max < ymin || row_min > ymax) {
      continue;
    }
    ANIM_channel_setting_set(ac, ale, ACHANNEL_SETTING_SELECT,
                             select ? ACHANNEL_SETFLAG_ADD : ACHANNEL_SETFLAG_CLEAR);
    // A group loses its active mark whether it was selected or deselected, as a border covers many
    // rows and singles out none.
    if (ale->type == ANIMCHAN_GROUP) {
      static_cast<bActionGroup *>(ale->data)->flag &= ~AGRP_ACTIVE;
    }
  }
}

// Deletes selected groups first and then selected curves. Returns false for shape keys, which
// cannot be deleted this way, and the operator then reports itself cancelled.
bool animchannels_delete(AnimFilterContext *ac)
{
  if (ac->datatype == ANIMCONTEXT_SHAPEKEY) {
    return false;
  }
  // Driver curves are not removed by group, so for drivers only the curve pass below runs.
  if (ac->datatype != ANIMCONTEXT_DRIVERS) {
    // Each group must appear once in this list, since it is freed inside the loop and a second
    // element would point at freed memory.
    ChannelList groups(ac, FILTER_ROWS | ANIMFILTER_SELECTED | ANIMFILTER_EDITABLE |
                               ANIMFILTER_NO_DUPLICATES);
    for (bAnimListElem *ale = groups.first(); ale; ale = ale->next) {
      if (ale->type != ANIMCHAN_GROUP || !ale->adt) {
        continue;
      }
      bActionGroup *agrp = static_cast<bActionGroup *>(ale->data);
      bAction *act = ale->adt->action;
      if (!act) {
        continue; /* a group is always some action's; never free one still linked */
      }
      /* Every curve of the group goes, selected or not. */
      for (auto *fcu = static_cast<FCurve *>(agrp->channels.first); fcu && fcu->grp == agrp;) {
        // The next pointer has to be read before the curve is taken out of the action and freed.
        FCurve *next = fcu->next;
        QKE_action_group_remove_fcurve(act, fcu);
        QKE_fcurve_destroy(fcu);
        fcu = next;
      }
      // Unlinked only once its curves are gone, then freed; done the other way round, curves would
      // keep a pointer to a freed group.
      QVI_list_unlink(&act->groups, agrp);
      MEM_free_block(agrp);
    }
  }
  if (ac->datatype != ANIMCONTEXT_GPENCIL) {
    // Filtered afresh after the group pass, because curves that went with their group no longer
    // exist and must not show up here.
    ChannelList curves(ac, ANIMFILTER_VISIBLE | ANIMFILTER_SELECTED | ANIMFILTER_EDITABLE |
                               ANIMFILTER_NO_DUPLICATES | ANIMFILTER_CURVES_ONLY);
    for (bAnimListElem *ale = curves.first(); ale; ale = ale->next) {
      if (ale->type == ANIMCHAN_FCURVE) {
        ANIM_fcurve_remove_from_animdata(ac, ale->adt, static_cast<FCurve *>(ale->data));
      }
    }
  }
  return true;
}

namespace
{
/* Rows without the setting (fillers listed whatever the selection) must not flush it. */
bool has_visibility(AnimFilterContext *ac, bAnimListElem *ale)
{
  return ANIM_channel_setting_get(ac, ale, ACHANNEL_SETTING_VISIBLE) != -1;
}
} // namespace

// Leaves only the selected rows visible, together with their parents and children. It hides first
// and shows second: if a selected curve sits under an unselected group, hiding the group also
// hides the curve, and showing the curve then brings the group back. In the reverse order the
// curve would end hidden.
void animchannels_visibility_set(AnimFilterContext *ac)
{
  ChannelList all(ac, ANIMFILTER_LIST_CHANNELS | ANIMFILTER_NO_DUPLICATES);
  {
    // The inner scope frees this list before the second pass builds its own.
    ChannelList unselected(ac, FILTER_ROWS | ANIMFILTER_UNSELECTED | ANIMFILTER_NO_DUPLICATES);
    for (bAnimListElem *ale = unselected.first(); ale; ale = ale->next) {
      if (!has_visibility(ac, ale)) {
        continue;
      }
      ANIM_channel_setting_set(ac, ale, ACHANNEL_SETTING_VISIBLE, ACHANNEL_SETFLAG_CLEAR);
      // Hiding flushes only down to children, never up, so a parent stays visible for its other
      // children.
      ANIM_channel_setting_flush(ac, &all.list, ale, ACHANNEL_SETTING_VISIBLE, 0);
    }
  }
  ChannelList selected(ac, FILTER_ROWS | ANIMFILTER_SELECTED | ANIMFILTER_NO_DUPLICATES);
  for (bAnimListElem *ale = selected.first(); ale; ale = ale->next) {
    // Object rows are passed over, since a flush from one would make everything below the object
    // visible.
    if (ale->type == ANIMCHAN_OBJECT || !has_visibility(ac, ale)) {
      continue;
    }
    ANIM_channel_setting_set(ac, ale, ACHANNEL_SETTING_VISIBLE, ACHANNEL_SETFLAG_ADD);
    ANIM_channel_setting_flush(ac, &all.list, ale, ACHANNEL_SETTING_VISIBLE, 1);
  }
}

// Gives all selected rows the same visibility, again flushed to their relatives. One visible row
// among them is enough to hide them all; only when none is visible are they shown.
void animchannels_visibility_toggle(AnimFilterContext *ac)
{
  ChannelList all(ac, ANIMFILTER_LIST_CHANNELS | ANIMFILTER_NO_DUPLICATES);
  ChannelList selected(ac, FILTER_ROWS | ANIMFILTER_SELECTED | ANIMFILTER_NO_DUPLICATES);
  short value = 1;
  // The value is settled before the first change, because the flushes in the loop below alter rows
  // still to come.
  for (bAnimListElem *ale = selected.first(); ale; ale = ale->next) {
    if (ANIM_channel_setting_get(ac, ale, ACHANNEL_SETTING_VISIBLE) == 1) {
      value = 0;
      break;
    }
  }
  for (bAnimListElem *ale = selected.first(); ale; ale = ale->next) {
    if (ale->type == ANIMCHAN_OBJECT || !has_visibility(ac, ale)) {
      continue;
    }
    ANIM_channel_setting_set(ac, ale, ACHANNEL_SETTING_VISIBLE, value);
    ANIM_channel_setting_flush(ac, &all.list, ale, ACHANNEL_SETTING_VISIBLE, value);
  }
}

/* ---- operators ---- */

namespace
{
// The channel operators need both an area and a region, and run only in the graph, action and NLA
// editors.
bool animchannels_poll(bContext *C)
{
  ScrArea *area = CTX_get_area(C);
  if (!area || !CTX_get_region(C)) {
    return false;
  }
  return area->spacetype == SPACE_IPO || area->spacetype == SPACE_ACTION ||
         area->spacetype == SPACE_NLA;
}

// Stricter poll for select-all and border select: in the NLA editor both are refused while bit 0x4
// of the scene's flag is set. Clicking uses the plain poll and is not held back.
bool animchannels_select_poll(bContext *C)
{
  if (!animchannels_poll(C)) {
    return false;
  }
  Scene *scene = CTX_get_scene(C);
  return !(CTX_get_area(C)->spacetype == SPACE_NLA && scene && (scene->flag & 0x4));
}

// Visibility here means visibility of curves in the graph editor, so the two operators using this
// poll are offered nowhere else.
bool graph_editor_poll(bContext *C)
{
  ScrArea *area = CTX_get_area(C);
  return area && area->spacetype == SPACE_IPO;
}

int select_all_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  // Invert passes test as false, as the test would replace the mode with a clear as soon as one
  // row was selected.
  if (RNA_boolean_get(op->ptr, "invert")) {
    ANIM_channels_deselect_all(&ac, ac.data, ac.datatype, false, ACHANNEL_SETFLAG_INVERT);
  } else {
    ANIM_channels_deselect_all(&ac, ac.data, ac.datatype, true, ACHANNEL_SETFLAG_ADD);
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_CHANNEL_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

// Runs once the gesture has stored its box in the operator's properties. A region is required,
// because its view converts the box from region pixels to view units.
int border_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac) || !ac.region) {
    return OPERATOR_CANCELLED;
  }
  float x, ymin, ymax;
  // The box is shrunk by 2 pixels at the bottom and at the top, so rows it barely grazes are left
  // out. Only the heights are used; x is overwritten by the second call and then ignored.
  UI_view2d_from_region_coords(&ac.region->v2d, RNA_int_get(op->ptr, "xmin"),
                               RNA_int_get(op->ptr, "ymin") + 2, &x, &ymin);
  UI_view2d_from_region_coords(&ac.region->v2d, RNA_int_get(op->ptr, "xmax"),
                               RNA_int_get(op->ptr, "ymax") - 2, &x, &ymax);
  // Gesture mode 3 selects; any other value deselects the rows in the box.
  animchannels_border_apply(&ac, ymin, ymax, RNA_int_get(op->ptr, "gesture_mode") == 3);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_CHANNEL_SELECT, nullptr);
  return OPERATOR_FINISHED;
}

// Works directly from the mouse event, which is why the operator has an invoke callback and no
// exec.
int click_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac) || !ac.region) {
    return OPERATOR_CANCELLED;
  }
  // Extend wins if both properties are set.
  const short mode = RNA_boolean_get(op->ptr, "extend")          ? ANIM_CHANNEL_SELECT_EXTEND
                     : RNA_boolean_get(op->ptr, "children_only") ? -1
                                                                 : 1;
  float x, y;
  UI_view2d_from_region_coords(&ac.region->v2d, event->region_x, event->region_y, &x, &y);
  // A click that changed nothing yields 0, and the notifier then carries only the animation
  // category.
  const int notify = mouse_anim_channels(&ac, anim_channel_row_at(y), mode);
  WM_notifier_add(C, NOTIFY_ANIMATION | unsigned(notify), nullptr);
  return OPERATOR_FINISHED;
}

// Common exec of the enable, disable, invert and toggle operators, which differ only in the
// default of their mode property. It acts on selected rows only.
int setting_exec(bContext *C, wmOperator *op)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  const int setting = RNA_enum_get(op->ptr, "type");
  animchannels_setting_apply(&ac, setting, short(RNA_enum_get(op->ptr, "mode")), true,
                             setting != ACHANNEL_SETTING_EXPAND);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_CHANNELS, nullptr);
  return OPERATOR_FINISHED;
}

// Shared by expand and collapse. The "all" property is the opposite of "selected only", hence the
// negation, and nothing is flushed.
int expand_collapse(bContext *C, wmOperator *op, short mode)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  animchannels_setting_apply(&ac, ACHANNEL_SETTING_EXPAND, mode, !RNA_boolean_get(op->ptr, "all"),
                             false);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_CHANNELS, nullptr);
  return OPERATOR_FINISHED;
}

int delete_exec(bContext *C, wmOperator *)
{
  AnimFilterContext ac;
  // Cancelled also when the channels cannot be deleted, as with shape keys, and then no notifier
  // is sent.
  if (!ANIM_filter_context_get(C, &ac) || !animchannels_delete(&ac)) {
    return OPERATOR_CANCELLED;
  }
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_CHANNELS, nullptr);
  return OPERATOR_FINISHED;
}

// Wraps the two visibility functions, passed in as a pointer, with the same context check and
// notifier.
int visibility_exec(bContext *C, void (*apply)(AnimFilterContext *))
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(C, &ac)) {
    return OPERATOR_CANCELLED;
  }
  apply(&ac);
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_CHANNELS, nullptr);
  return OPERATOR_FINISHED;
}

// The values are the set-flag modes themselves, so setting_exec can hand the property on without a
// mapping. The empty last entry ends the table.
const EnumPropertyItem setting_mode_items[] = {
    {ACHANNEL_SETFLAG_TOGGLE, "TOGGLE", 0, "Toggle", ""},
    {ACHANNEL_SETFLAG_CLEAR, "DISABLE", 0, "Disable", ""},
    {ACHANNEL_SETFLAG_ADD, "ENABLE", 0, "Enable", ""},
    {ACHANNEL_SETFLAG_INVERT, "INVERT", 0, "Invert", ""},
    {0, nullptr, 0, nullptr, nullptr}};

// Only protect and mute are offered in the menu. Like the mode table it ends with an empty entry.
const EnumPropertyItem setting_type_items[] = {
    {ACHANNEL_SETTING_PROTECT, "PROTECT", 0, "Protect", ""},
    {ACHANNEL_SETTING_MUTE, "MUTE", 0, "Mute", ""},
    {0, nullptr, 0, nullptr, nullptr}};

// Fills in an operator type for a channel setting. Callers supply the texts and the default mode
// and type; everything else is common.
void setting_operator(wmOperatorType *ot, const char *name, const char *idname, const char *tip,
                      int mode, int type)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  // Invoking opens a menu to pick the type, which works on the property stored in menu_prop;
  // choosing an entry then runs setting_exec.
  ot->on_invoke = WM_menu_invoke;
  ot->on_exec = setting_exec;
  ot->on_poll = animchannels_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_enum(ot->props_struct, "mode", setting_mode_items, mode, "Mode", "");
  ot->menu_prop = RNA_def_enum(ot->props_struct, "type", setting_type_items, type, "Type", "");
}

void ANIM_OT_channels_select_all_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Select All";
  ot->idname = "ANIM_OT_channels_select_all_toggle";
  ot->tip = "Toggle selection of all animation channels";
  ot->on_exec = select_all_exec;
  ot->on_poll = animchannels_select_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "invert", 0, "Invert", "");
}

void ANIM_OT_channels_select_border(wmOperatorType *ot)
{
  ot->ui_name = "Border Select";
  ot->idname = "ANIM_OT_channels_select_border";
  ot->tip = "Select all animation channels within the specified region";
  // The gesture callbacks let the user draw the box and store its corners in the properties
  // defined below, which border_exec then reads.
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_exec = border_exec;
  ot->on_poll = animchannels_select_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  WM_op_props_define_border_gesture(ot, false);
}

void ANIM_OT_channels_click(wmOperatorType *ot)
{
  ot->ui_name = "Mouse Click on Channels";
  ot->idname = "ANIM_OT_channels_click";
  ot->tip = "Handle mouse-clicks over animation channels";
  ot->on_invoke = click_invoke;
  ot->on_poll = animchannels_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "extend", 0, "Extend Select", "");
  RNA_def_boolean_prop(ot->props_struct, "children_only", 0, "Select Children Only", "");
}

void ANIM_OT_channels_setting_enable(wmOperatorType *ot)
{
  setting_operator(ot, "Enable Channel Setting", "ANIM_OT_channels_setting_enable",
                   "Enable specified setting on all selected animation channels",
                   ACHANNEL_SETFLAG_ADD, 0);
}

void ANIM_OT_channels_setting_disable(wmOperatorType *ot)
{
  setting_operator(ot, "Disable Channel Setting", "ANIM_OT_channels_setting_disable",
                   "Disable specified setting on all selected animation channels",
                   ACHANNEL_SETFLAG_CLEAR, 0);
}

void ANIM_OT_channels_setting_invert(wmOperatorType *ot)
{
  setting_operator(ot, "Invert Channel Setting", "ANIM_OT_channels_setting_invert",
                   "Invert specified setting on all selected animation channels",
                   ACHANNEL_SETFLAG_INVERT, 0);
}

void ANIM_OT_channels_setting_toggle(wmOperatorType *ot)
{
  setting_operator(ot, "Toggle Channel Setting", "ANIM_OT_channels_setting_toggle",
                   "Toggle specified setting on all selected animation channels",
                   ACHANNEL_SETFLAG_TOGGLE, 0);
}

void ANIM_OT_channels_editable_toggle(wmOperatorType *ot)
{
  setting_operator(ot, "Toggle Channel Editability", "ANIM_OT_channels_editable_toggle",
                   "Toggle editability of selected channels", ACHANNEL_SETFLAG_TOGGLE,
                   ACHANNEL_SETTING_PROTECT);
  // The type is already fixed to protect, so no menu is needed and the operator goes straight to
  // its exec with the default mode and type.
  ot->on_invoke = nullptr;
}

void ANIM_OT_channels_delete(wmOperatorType *ot)
{
  ot->ui_name = "Delete Channels";
  ot->idname = "ANIM_OT_channels_delete";
  ot->tip = "Delete all selected animation channels";
  ot->on_exec = delete_exec;
  ot->on_poll = animchannels_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void ANIM_OT_channels_expand(wmOperatorType *ot)
{
  ot->ui_name = "Expand Channels";
  ot->idname = "ANIM_OT_channels_expand";
  ot->tip = "Expand (i.e. open) all selected expandable animation channels";
  // The lambda captures nothing, so it converts to the plain function pointer the operator type
  // holds. It only adds the mode to the shared function.
  ot->on_exec = [](bContext *C, wmOperator *op) { return expand_collapse(C, op, ACHANNEL_SETFLAG_ADD); };
  ot->on_poll = animchannels_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  // On by default, so without the property set the operator opens every listed row; the Ctrl
  // shortcut turns it off to keep to the selection.
  RNA_def_boolean_prop(ot->props_struct, "all", 1, "All", "Expand all channels (not just selected ones)");
}

void ANIM_OT_channels_collapse(wmOperatorType *ot)
{
  ot->ui_name = "Collapse Channels";
  ot->idname = "ANIM_OT_channels_collapse";
  ot->tip = "Collapse (i.e. close) all selected expandable animation channels";
  ot->on_exec = [](bContext *C, wmOperator *op) { return expand_collapse(C, op, ACHANNEL_SETFLAG_CLEAR); };
  ot->on_poll = animchannels_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  RNA_def_boolean_prop(ot->props_struct, "all", 1, "All", "Collapse all channels (not just selected ones)");
}

void ANIM_OT_channels_visibility_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Toggle Visibility";
  ot->idname = "ANIM_OT_channels_visibility_toggle";
  ot->tip = "Toggle visibility in Graph Editor of all selected animation channels";
  ot->on_exec = [](bContext *C, wmOperator *) { return visibility_exec(C, animchannels_visibility_toggle); };
  ot->on_poll = graph_editor_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void ANIM_OT_channels_visibility_set(wmOperatorType *ot)
{
  ot->ui_name = "Set Visibility";
  ot->idname = "ANIM_OT_channels_visibility_set";
  ot->tip = "Make only the selected animation channels visible in the Graph Editor";
  ot->on_exec = [](bContext *C, wmOperator *) { return visibility_exec(C, animchannels_visibility_set); };
  ot->on_poll = graph_editor_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}
} // namespace

// Each operator named in the keymap below is registered here. A new one needs a line here as well
// as its definition.
void ED_anim_channels_operatortypes(void)
{
  WM_operatortype_register(ANIM_OT_channels_select_all_toggle);
  WM_operatortype_register(ANIM_OT_channels_select_border);
  WM_operatortype_register(ANIM_OT_channels_click);
  WM_operatortype_register(ANIM_OT_channels_setting_enable);
  WM_operatortype_register(ANIM_OT_channels_setting_disable);
  WM_operatortype_register(ANIM_OT_channels_setting_invert);
  WM_operatortype_register(ANIM_OT_channels_setting_toggle);
  WM_operatortype_register(ANIM_OT_channels_delete);
  WM_operatortype_register(ANIM_OT_channels_editable_toggle);
  WM_operatortype_register(ANIM_OT_channels_expand);
  WM_operatortype_register(ANIM_OT_channels_collapse);
  WM_operatortype_register(ANIM_OT_channels_visibility_toggle);
  WM_operatortype_register(ANIM_OT_channels_visibility_set);
}

// Binds the keys of the "Animation Channels" map. Where one operator has several shortcuts, the
// items differ by the properties set on them, so each RNA_boolean_set must directly follow the
// item it belongs to.
void ED_anim_channels_keymap_define(wmKeyConfig *keyconf)
{
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Animation Channels", 0, 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_click", LEFTMOUSE, WM_EVENT_PRESS, 0, 0);
  wmKeyMapItem *kmi = WM_keymap_item_add(km, "ANIM_OT_channels_click", LEFTMOUSE, WM_EVENT_PRESS,
                                         KM_SHIFT, 0);
  // Shift-click flips one row and keeps the rest of the selection.
  RNA_boolean_set(kmi->ptr, "extend", 1);
  kmi = WM_keymap_item_add(km, "ANIM_OT_channels_click", LEFTMOUSE, WM_EVENT_PRESS,
                           KM_CTRL | KM_SHIFT, 0);
  // Ctrl-Shift-click on a group selects the group and all its curves; on other rows it does
  // nothing.
  RNA_boolean_set(kmi->ptr, "children_only", 1);
  WM_keymap_item_add(km, "ANIM_OT_channels_select_all_toggle", A, WM_EVENT_PRESS, 0, 0);
  kmi = WM_keymap_item_add(km, "ANIM_OT_channels_select_all_toggle", I, WM_EVENT_PRESS, KM_CTRL, 0);
  RNA_boolean_set(kmi->ptr, "invert", 1);
  WM_keymap_item_add(km, "ANIM_OT_channels_select_border", B, WM_EVENT_PRESS, 0, 0);
  // Border select also starts by dragging with the left button, next to the B key.
  WM_keymap_item_add(km, "ANIM_OT_channels_select_border", EVT_TWEAK_L, WM_EVENT_ANY, 0, 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_delete", X, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_delete", DEL, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_delete", BACK_SPACE, WM_EVENT_PRESS, 0, 0);
  // These three shortcuts open the menu for choosing the setting, whereas Tab acts at once on
  // protection. The invert operator has no key in this map.
  WM_keymap_item_add(km, "ANIM_OT_channels_setting_toggle", W, WM_EVENT_PRESS, KM_SHIFT, 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_setting_enable", W, WM_EVENT_PRESS, KM_CTRL | KM_SHIFT, 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_setting_disable", W, WM_EVENT_PRESS, KM_ALT, 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_editable_toggle", TAB, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_expand", NUMPAD_PLUS, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_collapse", NUMPAD_MINUS, WM_EVENT_PRESS, 0, 0);
  kmi = WM_keymap_item_add(km, "ANIM_OT_channels_expand", NUMPAD_PLUS, WM_EVENT_PRESS, KM_CTRL, 0);
  // With Ctrl only the selected rows are expanded; without it the default applies and all are.
  // Collapse below works the same way.
  RNA_boolean_set(kmi->ptr, "all", 0);
  kmi = WM_keymap_item_add(km, "ANIM_OT_channels_collapse", NUMPAD_MINUS, WM_EVENT_PRESS, KM_CTRL, 0);
  RNA_boolean_set(kmi->ptr, "all", 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_visibility_set", V, WM_EVENT_PRESS, 0, 0);
  WM_keymap_item_add(km, "ANIM_OT_channels_visibility_toggle", V, WM_EVENT_PRESS, KM_SHIFT, 0);
}
