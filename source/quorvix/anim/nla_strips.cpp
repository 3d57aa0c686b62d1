/* NLA tracks and strips: creation, the time mapping, free space and order, meta strips, active
 * and solo tracks, automatic blends, unique names, tweak mode, pushing an action down, and the
 * setters of the strips' start and end frames. */

#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QKE_nla.h"
#include "QKE_nla_strips.h"

#include "anim_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"

#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Creates, arranges and edits NLA tracks and strips and converts between scene frames and strip
// time. Strips in a track are kept in time order without overlap, and insertion, free-space tests
// and meta fitting rely on that order. Adding an action makes a strip, puts it in the last track
// or a new one, and then gives it a unique name. Tweak mode swaps the active strip's action into
// the AnimData and parks the previous one until exit, while the time remap uses the remembered
// strip. Strips and the tweak swap count as users of an action, so each step that stores or drops
// such a pointer adjusts the count.
constexpr int NLATRACK_ACTIVE = 0x1;
constexpr int NLATRACK_SELECTED = 0x2;

constexpr int NLASTRIP_FLAG_ACTIVE = 0x1;
// Marks strips on tracks before the active one that share the action being tweaked.
constexpr int NLASTRIP_FLAG_TWEAKUSER = 0x10;
constexpr int NLASTRIP_FLAG_AUTO_BLENDS = 0x400;
constexpr int NLASTRIP_FLAG_TEMP_META = 0x40000000;

constexpr int ADT_NLA_SOLO_TRACK = 0x1;
constexpr int ADT_NLA_EDIT_NOMAP = 0x8;

// The furthest frame, in either direction, that the frame setters give to a strip without a
// neighbour on that side.
constexpr float NLA_FRAME_LIMIT = 300000.0f;

/* ---------------------------------------------------------------------- */
/* Creation, copy and free                                                 */

NlaStrip *QKE_nlastrip_create(bAction *act)
{
  if (!act) {
    return nullptr;
  }
  NlaStrip *strip = MEM_calloc_struct<NlaStrip>("NlaStrip");
  strip->flag = NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_AUTO_BLENDS;
  strip->act = act;
  // The strip holds a counted reference to the action, apart from any the caller has.
  act->id.us++;
  QKE_action_key_range(act, &strip->actstart, &strip->actend, 0);
  strip->start = strip->actstart;
  // A key range without length becomes one frame: a single key at 12 gives a strip from 12 to 13.
  strip->end = anim_is_zero(strip->actstart - strip->actend) ? strip->actstart + 1.0f
                                                              : strip->actend;
  strip->scale = 1.0f;
  strip->repeat = 1.0f;
  return strip;
}

NlaTrack *QKE_nlatrack_create(AnimData *adt, NlaTrack *prev)
{
  if (!adt) {
    return nullptr;
  }
  NlaTrack *nlt = MEM_calloc_struct<NlaTrack>("NlaTrack");
  nlt->flag = NLATRACK_SELECTED;
  // Counted before linking, so this is the old number of tracks even when the new one is inserted
  // in the middle.
  nlt->index = QVI_list_count(&adt->nla_tracks);
  if (prev) {
    QVI_list_insert_link(&adt->nla_tracks, prev, nlt);
  }
  else {
    QVI_list_push_back(&adt->nla_tracks, nlt);
  }
  // The active mark is cleared on all tracks before the new one gets it, which leaves exactly one
  // active track.
  for (NlaTrack *t = static_cast<NlaTrack *>(adt->nla_tracks.first); t; t = t->next) {
    t->flag &= ~NLATRACK_ACTIVE;
  }
  nlt->flag |= NLATRACK_ACTIVE;
  QVI_str_copy_bounded(nlt->name, "NlaTrack", sizeof(nlt->name));
  QVI_list_make_unique_name(&adt->nla_tracks, nlt, "NlaTrack", '.', offsetof(NlaTrack, name),
                            sizeof(nlt->name));
  return nlt;
}

NlaStrip *QKE_nla_add_action_strip(AnimData *adt, bAction *act)
{
  if (!adt || !act) {
    return nullptr;
  }
  NlaStrip *strip = QKE_nlastrip_create(act);
  if (!strip) {
    return nullptr;
  }
  // With no tracks at all the last one is null and the insertion returns 0, so that case also
  // leads to a new track.
  if (!QKE_nlatrack_insert_strip(static_cast<NlaTrack *>(adt->nla_tracks.last), strip)) {
    NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
    QKE_nlatrack_insert_strip(nlt, strip);
  }
  QKE_nlastrip_make_name_unique(adt, strip);
  return strip;
}

NlaStrip *QKE_nlastrip_duplicate(const NlaStrip *strip)
{
  return QKE_nlastrip_copy(strip);
}

NlaTrack *QKE_nlatrack_duplicate(const NlaTrack *track)
{
  return QKE_nlatrack_copy(track);
}

void QKE_nlatracks_duplicate(ListBase *dst, const ListBase *src)
{
  QKE_nlatrack_list_copy(dst, src);
}

void QKE_nlastrip_release(ListBase *strips, NlaStrip *strip)
{
  QKE_nlastrip_free(strips, strip);
}

void QKE_nlatrack_release(ListBase *tracks, NlaTrack *track)
{
  QKE_nlatrack_free(tracks, track);
}

void QKE_nlatracks_release(ListBase *tracks)
{
  QKE_nlatrack_list_free(tracks);
}

/* ---------------------------------------------------------------------- */
/* Time mapping                                                            */

float nlastrip_time_clip(NlaStrip *strip, float time, short mode)
{
  // Zero repeat and scale are replaced in the strip itself, which prevents the divisions and the
  // remainder below from working with a zero period.
  if (anim_is_zero(strip->repeat)) {
    strip->repeat = 1.0f;
  }
  if (anim_is_zero(strip->scale)) {
    strip->scale = 1.0f;
  }
  const float scale = std::fabs(strip->scale);
  float actlength = strip->actend - strip->actstart;
  if (actlength == 0.0f) {
    actlength = 1.0f;
  }
  // The scene frames taken by one cycle of the action: 20 action frames at scale 2 last 40.
  const float period = actlength * scale;
  const bool whole_repeat = std::fmod(strip->repeat, 1.0f) == 0.0f;
  if (strip->flag & NLASTRIP_FLAG_REVERSE) {
    if (mode == NLATIME_CONVERT_MAP) {
      return strip->end - scale * (time - strip->actstart);
    }
    if (mode == NLATIME_CONVERT_UNMAP) {
      return strip->actend - (strip->end - time) / scale;
    }
    // At the end of whole repeats the remainder is 0, which would give the action's last frame
    // again; a reversed strip has to finish on the first.
    if (anim_is_zero(time - strip->end) && whole_repeat) {
      return strip->actstart;
    }
    return strip->actend - std::fmod(time - strip->start, period) / scale;
  }
  if (mode == NLATIME_CONVERT_MAP) {
    return strip->start + scale * (time - strip->actstart);
  }
  if (mode == NLATIME_CONVERT_UNMAP) {
    return strip->actstart + (time - strip->start) / scale;
  }
  // From 100 to 140 with action range 0 to 20, scale 1 and repeat 2, frame 140 leaves remainder 0
  // and would jump back to action frame 0. This returns 20 instead, while frame 125 falls through
  // and gives 5.
  if (anim_is_zero(time - strip->end) && whole_repeat) {
    return strip->actend;
  }
  return strip->actstart + std::fmod(time - strip->start, period) / scale;
}

// Converts between frames and a fraction of the strip's length. For a strip from 20 to 60, frame
// 30 gives 0.25, or 0.75 when reversed; map mode turns the fraction back into the frame. A strip
// without length gives 0.
float nlastrip_time_fraction(NlaStrip *strip, float time, short mode)
{
  const float length = strip->end - strip->start;
  if (strip->flag & NLASTRIP_FLAG_REVERSE) {
    if (mode == NLATIME_CONVERT_MAP) {
      return strip->end - time * length;
    }
    return length != 0.0f ? (strip->end - time) / length : 0.0f;
  }
  if (mode == NLATIME_CONVERT_MAP) {
    return strip->start + time * length;
  }
  return length != 0.0f ? (time - strip->start) / length : 0.0f;
}

float QKE_nlastrip_time(NlaStrip *strip, float time, short mode)
{
  if (!strip) {
    return time;
  }
  // Metas and transitions have no action range of their own to map to, so their time is a
  // fraction; other types use action frames.
  switch (strip->type) {
    case NLASTRIP_TYPE_META:
    case NLASTRIP_TYPE_TRANSITION:
      return nlastrip_time_fraction(strip, time, mode);
    default:
      return nlastrip_time_clip(strip, time, mode);
  }
}

float QKE_nla_tweak_time_remap(AnimData *adt, float time, short mode)
{
  if (!adt || !(adt->flag & ADT_NLA_EDIT_ON) || (adt->flag & ADT_NLA_EDIT_NOMAP)) {
    return time;
  }
  // The active strip is looked up once and remembered; leaving tweak mode clears it again.
  if (!adt->actstrip) {
    adt->actstrip = QKE_nlatrack_active_strip(QKE_nlatrack_active(&adt->nla_tracks));
  }
  NlaStrip *strip = adt->actstrip;
  // When the strip's time is set by the user or a curve, the frame mapping does not describe it,
  // so the time is passed through.
  if (!strip || (strip->flag & NLASTRIP_FLAG_USR_TIME)) {
    return time;
  }
  return QKE_nlastrip_time(strip, time, mode);
}

/* ---------------------------------------------------------------------- */
/* Space and order                                                         */

int QKE_nlastrips_has_space(ListBase *strips, float start, float end)
{
  // A range without length never fits, even in an empty list.
  if (!strips || anim_is_zero(start - end)) {
    return 0;
  }
  if (start > end) {
    std::puts("QKE_nlastrips_has_space() error... start and end arguments swapped");
    const float tmp = start;
    start = end;
    end = tmp;
  }
  for (NlaStrip *strip = static_cast<NlaStrip *>(strips->first); strip; strip = strip->next) {
    // The list must be in time order: once a strip starts after the range ends, no later one can
    // be in the way.
    if (end < strip->start) {
      return 1;
    }
    // A range may start exactly where a strip ends. Next to a strip from 10 to 20, the range 20 to
    // 30 gets past this test, while 15 to 30 overlaps and is refused.
    if (start >= strip->end && end >= strip->end) {
      continue;
    }
    return 0;
  }
  return 1;
}

int QKE_nlatrack_has_space(NlaTrack *track, float start, float end)
{
  if (!track || anim_is_zero(start - end)) {
    return 0;
  }
  if (start > end) {
    std::puts("QKE_nlatrack_has_space() error... start and end arguments swapped");
    const float tmp = start;
    start = end;
    end = tmp;
  }
  return QKE_nlastrips_has_space(&track->strips, start, end);
}

// An insertion sort that relinks the same nodes into a second list and then replaces the caller's
// list head, so pointers to the strips stay valid.
void QKE_nlastrips_sort(ListBase *strips)
{
  if (!strips || !strips->first) {
    return;
  }
  ListBase sorted = {nullptr, nullptr};
  NlaStrip *strip = static_cast<NlaStrip *>(strips->first);
  while (strip) {
    NlaStrip *next = strip->next;
    QVI_list_unlink(strips, strip);
    NlaStrip *after = static_cast<NlaStrip *>(sorted.last);
    // Searches backwards from the end for the last sorted strip that is over when this one starts;
    // strips already in order stop at the first step.
    for (; after; after = after->prev) {
      if (after->end <= strip->start) {
        break;
      }
    }
    QVI_list_insert_link(&sorted, after, strip);
    strip = next;
  }
  *strips = sorted;
}

void QKE_nlatrack_sort(NlaTrack *track)
{
  if (track) {
    QKE_nlastrips_sort(&track->strips);
  }
}

int QKE_nlastrips_insert(ListBase *strips, NlaStrip *strip)
{
  if (!strips || !strip) {
    return 0;
  }
  // On 0 the list is unchanged and the strip still belongs to the caller.
  if (!QKE_nlastrips_has_space(strips, strip->start, strip->end)) {
    return 0;
  }
  for (NlaStrip *ns = static_cast<NlaStrip *>(strips->first); ns; ns = ns->next) {
    // Inserting before the first strip that starts after this one ends keeps the time order;
    // without such a strip, it goes last.
    if (ns->start > strip->end) {
      QVI_list_insert_before(strips, ns, strip);
      return 1;
    }
  }
  QVI_list_push_back(strips, strip);
  return 1;
}

int QKE_nlatrack_insert_strip(NlaTrack *track, NlaStrip *strip)
{
  if (!track || !strip) {
    return 0;
  }
  if (!QKE_nlatrack_has_space(track, strip->start, strip->end)) {
    return 0;
  }
  return QKE_nlastrips_insert(&track->strips, strip);
}

int QKE_nlastrip_overlaps_window(const NlaStrip *strip, float min, float max)
{
  if (!strip) {
    return 0;
  }
  const float stripLen = strip->end - strip->start;
  const float boundsLen = std::fabs(max - min);
  if (anim_is_zero(stripLen) || anim_is_zero(boundsLen)) {
    return 0;
  }
  // The shorter of the two ranges is tested for an edge strictly inside the longer one, so ranges
  // that just touch do not count: a strip from 10 to 20 does not overlap a window from 20 to 50.
  if (stripLen < boundsLen) {
    return (strip->start > min && strip->start < max) || (strip->end > min && strip->end < max);
  }
  if (stripLen > boundsLen) {
    return (min > strip->start && min < strip->end) || (max > strip->start && max < strip->end);
  }
  return 1;
}

void QKE_nlastrip_fit_length(NlaStrip *strip)
{
  if (!strip || strip->type != NLASTRIP_TYPE_CLIP) {
    return;
  }
  const float mapping = strip->scale * strip->repeat;
  if (anim_is_zero(mapping)) {
    return;
  }
  float actlen = strip->actend - strip->actstart;
  if (actlen == 0.0f) {
    actlen = 1.0f;
  }
  // A strip starting at 10 with scale 2, repeat 1.5 and 20 action frames ends at 10 + 3 * 20 = 70.
  strip->end = strip->start + mapping * actlen;
}

/* ---------------------------------------------------------------------- */
/* Meta strips                                                             */

void QKE_nlastrips_group_selected(ListBase *strips, short temporary)
{
  if (!strips) {
    return;
  }
  NlaStrip *mstrip = nullptr;
  NlaStrip *strip = static_cast<NlaStrip *>(strips->first);
  while (strip) {
    NlaStrip *next = strip->next;
    // Each unbroken run of selected strips becomes one meta, and an unselected strip ends the run.
    // Selected A and B, unselected C and selected D give two metas with C between them.
    if (strip->flag & NLASTRIP_FLAG_SELECT) {
      if (!mstrip) {
        mstrip = MEM_calloc_struct<NlaStrip>("Meta-NlaStrip");
        mstrip->type = NLASTRIP_TYPE_META;
        mstrip->flag = NLASTRIP_FLAG_SELECT | (temporary ? NLASTRIP_FLAG_TEMP_META : 0);
        mstrip->start = strip->start;
        mstrip->scale = 1.0f;
        mstrip->repeat = 1.0f;
        // The meta is linked in before its first child is taken out, so it gets that child's place
        // in the list.
        QVI_list_insert_before(strips, strip, mstrip);
      }
      // Moved along with each child, so the meta ends where the last strip of its run ends.
      mstrip->end = strip->end;
      QVI_list_unlink(strips, strip);
      QVI_list_push_back(&mstrip->strips, strip);
    }
    else {
      mstrip = nullptr;
    }
    strip = next;
  }
}

void QKE_nlastrips_ungroup_meta(ListBase *strips, NlaStrip *meta)
{
  if (!strips || !meta) {
    return;
  }
  NlaStrip *strip = static_cast<NlaStrip *>(meta->strips.first);
  while (strip) {
    NlaStrip *next = strip->next;
    QVI_list_unlink(&meta->strips, strip);
    // Inserting each child directly before the meta keeps their order. The meta's own list is
    // empty by the time it is freed, so the children live on in the outer list.
    QVI_list_insert_before(strips, meta, strip);
    strip = next;
  }
  QKE_nlastrip_free(strips, meta);
}

void QKE_nlastrips_ungroup_metas(ListBase *strips, short only_selected, short only_temporary)
{
  if (!strips) {
    return;
  }
  NlaStrip *strip = static_cast<NlaStrip *>(strips->first);
  while (strip) {
    // Read before the meta is freed. The released children land before this link, so metas among
    // them are not visited and stay grouped in this call.
    NlaStrip *next = strip->next;
    if (strip->type == NLASTRIP_TYPE_META) {
      const bool selected_ok = !only_selected || (strip->flag & NLASTRIP_FLAG_SELECT);
      const bool temporary_ok = !only_temporary || (strip->flag & NLASTRIP_FLAG_TEMP_META);
      if (selected_ok && temporary_ok) {
        QKE_nlastrips_ungroup_meta(strips, strip);
      }
    }
    strip = next;
  }
}

// Goes through the property setters, so neighbour limits apply and a clip's scale is worked out
// again. The start is set first because the end is limited by it.
static void nlastrip_set_frames(NlaStrip *strip, float start, float end)
{
  PointerRNA ptr;
  RNA_pointer_make(nullptr, RNA_struct_find("NlaStrip"), strip, &ptr);
  rna_NlaStrip_start_frame_set(&ptr, start);
  rna_NlaStrip_end_frame_set(&ptr, end);
}

void QKE_nlameta_fit_children(NlaStrip *meta)
{
  if (!meta || meta->type != NLASTRIP_TYPE_META || !meta->strips.first) {
    return;
  }
  NlaStrip *first = static_cast<NlaStrip *>(meta->strips.first);
  NlaStrip *last = static_cast<NlaStrip *>(meta->strips.last);
  // The old span is read from the first and last child, which requires the children to be in time
  // order.
  const float s0 = first->start;
  const float e0 = last->end;
  if (meta->start == s0 && meta->end == e0) {
    return;
  }
  const float old_len = e0 - s0;
  const float new_len = meta->end - meta->start;
  if (std::fabs(old_len - new_len) >= ANIM_FLT_EPSILON && old_len != 0.0f) {
    // Children spanning 0 to 40 in a meta that now runs from 10 to 90 give scale 2, so a child at
    // 10 to 20 aims for 30 to 50.
    const float scale = new_len / old_len;
    for (NlaStrip *strip = first; strip; strip = strip->next) {
      const float start = meta->start + (strip->start - s0) * scale;
      const float end = meta->start + (strip->end - s0) * scale;
      // Stored directly first, so that the start setter checks against the new end and not the old
      // one.
      strip->start = start;
      strip->end = end;
      nlastrip_set_frames(strip, start, end);
    }
  }
  else {
    // The length is unchanged, so the children are just shifted; no setter runs and clip scales
    // stay as they are.
    const float offset = meta->start - s0;
    for (NlaStrip *strip = first; strip; strip = strip->next) {
      strip->start += offset;
      strip->end += offset;
    }
  }
  for (NlaStrip *strip = first; strip; strip = strip->next) {
    // Child metas now have new frames themselves, so their children must follow. Strips of other
    // types return at once.
    QKE_nlameta_fit_children(strip);
  }
}

/* ---------------------------------------------------------------------- */
/* The strip setters of the data-access properties                         */

void rna_NlaStrip_start_frame_set(PointerRNA *ptr, float value)
{
  NlaStrip *data = static_cast<NlaStrip *>(ptr->data);
  if (!data) {
    return;
  }
  if (data->prev) {
    // A transition before the strip shares this border, so its end moves along, with at least 0.1
    // frame left on both sides. With a transition from 10 to 20 and the strip from 20 to 40, a
    // value of 5 becomes 10.1 for both.
    if (data->prev->type == NLASTRIP_TYPE_TRANSITION) {
      if (value < data->prev->start + 0.1f) {
        value = data->prev->start + 0.1f;
      }
      if (value > data->end - 0.1f) {
        value = data->end - 0.1f;
      }
      data->prev->end = value;
    }
    else {
      // Moving the start back over an ordinary strip trims that strip's end to the new border.
      if (value < data->prev->end) {
        data->prev->end = value;
      }
      if (value > data->end - 0.1f) {
        value = data->end - 0.1f;
      }
    }
  }
  else {
    if (value < -NLA_FRAME_LIMIT) {
      value = -NLA_FRAME_LIMIT;
    }
    if (value > data->end) {
      value = data->end;
    }
  }
  // A clip's scale is not touched here; the end setter works it out.
  data->start = value;
}

void rna_NlaStrip_end_frame_set(PointerRNA *ptr, float value)
{
  NlaStrip *data = static_cast<NlaStrip *>(ptr->data);
  if (!data) {
    return;
  }
  // The strip keeps at least 0.1 frame. In each branch this limit is applied last, so it wins over
  // the upper one.
  const float lower = data->start + 0.1f;
  if (data->next) {
    if (data->next->type == NLASTRIP_TYPE_TRANSITION) {
      const float upper = data->next->end - 0.1f;
      if (value > upper) {
        value = upper;
      }
      if (value < lower) {
        value = lower;
      }
      // The transition that follows starts where this strip ends, so the shared border moves as
      // one.
      data->next->start = value;
    }
    else {
      // An ordinary next strip is not pushed or trimmed; the end stops at its start.
      if (value > data->next->start) {
        value = data->next->start;
      }
      if (value < lower) {
        value = lower;
      }
    }
  }
  else {
    if (value > NLA_FRAME_LIMIT) {
      value = NLA_FRAME_LIMIT;
    }
    if (value < lower) {
      value = lower;
    }
  }
  data->end = value;
  if (data->type == NLASTRIP_TYPE_CLIP) {
    float actlen = data->actend - data->actstart;
    if (std::fabs(actlen) < ANIM_FLT_EPSILON) {
      actlen = 1.0f;
    }
    // Stretches the action to fill the new length with the same number of repeats: 0 to 60 with
    // repeat 2 and 10 action frames gives scale 3. An action range near zero counts as one frame.
    data->scale = (data->end - data->start) / (data->repeat * actlen);
  }
}

/* ---------------------------------------------------------------------- */
/* Active and solo                                                         */

NlaTrack *QKE_nlatrack_active(ListBase *tracks)
{
  if (!tracks) {
    return nullptr;
  }
  for (NlaTrack *nlt = static_cast<NlaTrack *>(tracks->first); nlt; nlt = nlt->next) {
    if (nlt->flag & NLATRACK_ACTIVE) {
      return nlt;
    }
  }
  return nullptr;
}

NlaStrip *QKE_nlatrack_active_strip(NlaTrack *track)
{
  if (!track) {
    return nullptr;
  }
  for (NlaStrip *strip = static_cast<NlaStrip *>(track->strips.first); strip;
       strip = strip->next) {
    if (strip->flag & NLASTRIP_FLAG_ACTIVE) {
      return strip;
    }
  }
  return nullptr;
}

void QKE_nla_set_active_strip(AnimData *adt, NlaStrip *active)
{
  if (!adt) {
    return;
  }
  // Visits all tracks, since the active strip may change from one track to another. A null strip
  // just clears the mark everywhere.
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt; nlt = nlt->next) {
    for (NlaStrip *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;
         strip = strip->next) {
      if (strip == active) {
        strip->flag |= NLASTRIP_FLAG_ACTIVE;
      }
      else {
        strip->flag &= ~NLASTRIP_FLAG_ACTIVE;
      }
    }
  }
}

void QKE_nlatrack_toggle_solo(AnimData *adt, NlaTrack *track)
{
  if (!adt || !adt->nla_tracks.first) {
    return;
  }
  // At most one track keeps the solo mark, and the AnimData flag below has to agree with it,
  // because evaluation reads both. A null track switches solo off altogether.
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt; nlt = nlt->next) {
    if (nlt != track) {
      nlt->flag &= ~NLATRACK_SOLO;
    }
  }
  if (track) {
    track->flag ^= NLATRACK_SOLO;
    if (track->flag & NLATRACK_SOLO) {
      adt->flag |= ADT_NLA_SOLO_TRACK;
    }
    else {
      adt->flag &= ~ADT_NLA_SOLO_TRACK;
    }
  }
  else {
    adt->flag &= ~ADT_NLA_SOLO_TRACK;
  }
}

/* ---------------------------------------------------------------------- */
/* Validation                                                              */

static void nlastrip_add_control_curve(NlaStrip *strip, const char *path)
{
  // An existing curve for the path is kept, so repeated calls add no duplicates and lose no keys.
  if (QKE_fcurve_lookup(&strip->fcurves, path, 0)) {
    return;
  }
  FCurve *fcu = MEM_calloc_struct<FCurve>("NlaStrip FCurve");
  fcu->flag = FCURVE_VISIBLE | FCURVE_SELECTED | FCURVE_AUTO_HANDLES;
  // The curve gets its own copy of the path, independent of the string passed in.
  fcu->rna_path = QVI_str_dup(path);
  QVI_list_push_back(&strip->fcurves, fcu);
}

// Adds a curve for each value that the strip's flags mark as user controlled; evaluation later
// writes the result of these curves over the strip's fields.
void QKE_nlastrip_ensure_control_curves(NlaStrip *strip)
{
  if (!strip) {
    return;
  }
  if (strip->flag & NLASTRIP_FLAG_USR_INFLUENCE) {
    nlastrip_add_control_curve(strip, "influence");
  }
  if (strip->flag & NLASTRIP_FLAG_USR_TIME) {
    nlastrip_add_control_curve(strip, "strip_time");
  }
}

static bool nla_strip_name_taken(AnimData *adt, const NlaStrip *self, const char *name)
{
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt; nlt = nlt->next) {
    for (NlaStrip *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;
         strip = strip->next) {
      // The strip itself is passed over, as it may already be linked into a track and would clash
      // with its own name.
      if (strip != self && std::strcmp(strip->name, name) == 0) {
        return true;
      }
    }
  }
  return false;
}

void QKE_nlastrip_make_name_unique(AnimData *adt, NlaStrip *strip)
{
  if (!adt || !strip) {
    return;
  }
  // A default name is made up just for an empty one; a name already present is the starting point
  // for the search.
  if (!strip->name[0]) {
    switch (strip->type) {
      case NLASTRIP_TYPE_TRANSITION:
        QVI_str_copy_bounded(strip->name, "Transition", sizeof(strip->name));
        break;
      case NLASTRIP_TYPE_META:
        QVI_str_copy_bounded(strip->name, "Meta", sizeof(strip->name));
        break;
      case NLASTRIP_TYPE_CLIP:
        std::snprintf(strip->name, sizeof(strip->name), "Act: %s",
                      strip->act ? ANIM_ID_NAME(&strip->act->id) : "<None>");
        break;
      default:
        QVI_str_copy_bounded(strip->name, "NLA Strip", sizeof(strip->name));
        break;
    }
  }
  if (!nla_strip_name_taken(adt, strip, strip->name)) {
    return;
  }
  char base[64];
  QVI_str_copy_bounded(base, strip->name, sizeof(base));
  // The name is cut at its first dot so that numbers do not pile up: when "Walk.001" is taken, the
  // base is "Walk" and the search runs from "Walk.001" to "Walk.002".
  if (char *dot = std::strchr(base, '.')) {
    *dot = '\0';
  }
  char candidate[80];
  for (int number = 1; number <= 999; number++) {
    std::snprintf(candidate, sizeof(candidate), "%s.%03d", base, number);
    candidate[63] = '\0';
    if (!nla_strip_name_taken(adt, strip, candidate)) {
      break;
    }
  }
  QVI_str_copy_bounded(strip->name, candidate, sizeof(strip->name));
}

/* In track, a strip that ends strictly inside [start, end] (and is not directly followed by a
 * touching strip), and one that starts strictly inside it (not directly preceded by one). */
static void nlastrip_overlap_in_track(NlaTrack *nlt, const NlaStrip *strip, float *r_end_of,
                                      float *r_start_of, bool *r_have_end, bool *r_have_start)
{
  if (!nlt) {
    return;
  }
  for (NlaStrip *ns = static_cast<NlaStrip *>(nlt->strips.first); ns; ns = ns->next) {
    // The first match wins and the flags carry over between calls, so a match on the previous
    // track takes precedence over the next one.
    if (!*r_have_end && ns->end > strip->start && ns->end < strip->end &&
        !(ns->next && ns->next->start == ns->end)) {
      *r_end_of = ns->end;
      *r_have_end = true;
    }
    if (!*r_have_start && ns->start > strip->start && ns->start < strip->end &&
        !(ns->prev && ns->prev->end == ns->start)) {
      *r_start_of = ns->start;
      *r_have_start = true;
    }
  }
}

void QKE_nlastrip_auto_blend(NlaTrack *nlt, NlaStrip *strip)
{
  // Blends set by hand stay as they are when the flag is off, and a single track has no neighbours
  // to blend with.
  if (!nlt || !strip || !(strip->flag & NLASTRIP_FLAG_AUTO_BLENDS) || (!nlt->prev && !nlt->next)) {
    return;
  }
  float end_of = 0.0f, start_of = 0.0f;
  bool have_end = false, have_start = false;
  nlastrip_overlap_in_track(nlt->prev, strip, &end_of, &start_of, &have_end, &have_start);
  nlastrip_overlap_in_track(nlt->next, strip, &end_of, &start_of, &have_end, &have_start);
  // A strip that touches its predecessor in the same track gets no blend-in, as a fade would open
  // a dip at the border. The same holds for the blend-out below.
  if (strip->prev && strip->prev->end == strip->start) {
    strip->blendin = 0.0f;
  }
  else {
    // Blends cover the overlap with strips on neighbouring tracks. A strip from 20 to 60 with
    // neighbours at 0 to 30 and 50 to 80 gets 10 frames of each.
    strip->blendin = have_end ? end_of - strip->start : 0.0f;
  }
  if (strip->next && strip->next->start == strip->end) {
    strip->blendout = 0.0f;
  }
  else {
    strip->blendout = have_start ? strip->end - start_of : 0.0f;
  }
}

void QKE_nla_validate(AnimData *adt)
{
  if (!adt) {
    return;
  }
  NlaStrip *earliest = nullptr;
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt; nlt = nlt->next) {
    for (NlaStrip *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;
         strip = strip->next) {
      QKE_nlastrip_auto_blend(nlt, strip);
      // Found in a full pass of its own, because the extend modes below depend on the earliest
      // strip of all tracks. On a tie the first one met is kept.
      if (!earliest || strip->start < earliest->start) {
        earliest = strip;
      }
    }
  }
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt; nlt = nlt->next) {
    for (NlaStrip *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;
         strip = strip->next) {
      // Just the earliest strip may hold backwards as well; a full hold on a later one would cover
      // what comes before it. Strips that extend to nothing are left alone.
      if (strip->extendmode != NLASTRIP_EXTEND_NOTHING) {
        strip->extendmode = strip == earliest ? NLASTRIP_EXTEND_HOLD
                                              : NLASTRIP_EXTEND_HOLD_FORWARD;
      }
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Tweak mode and push-down                                                */

int QKE_nla_tweak_enter(AnimData *adt)
{
  if (!adt || !adt->nla_tracks.first) {
    return 0;
  }
  // Already in tweak mode: leaving now keeps the parked action from being overwritten and the user
  // count from rising twice.
  if (adt->flag & ADT_NLA_EDIT_ON) {
    return 1;
  }
  NlaTrack *activeTrack = QKE_nlatrack_active(&adt->nla_tracks);
  NlaStrip *activeStrip = QKE_nlatrack_active_strip(activeTrack);
  // Needs an active track, an active strip in that same track and an action on it; nothing has
  // been changed when this returns 0.
  if (!activeTrack || !activeStrip || !activeStrip->act) {
    if (anim_debug()) {
      std::printf("NLA tweakmode enter - neither active requirement found \n");
      std::printf("\tactiveTrack = %p, activeStrip = %p \n", static_cast<void *>(activeTrack),
                  static_cast<void *>(activeStrip));
    }
    return 0;
  }
  for (NlaTrack *nlt = activeTrack->prev; nlt; nlt = nlt->prev) {
    for (NlaStrip *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;
         strip = strip->next) {
      if (strip->act == activeStrip->act) {
        strip->flag |= NLASTRIP_FLAG_TWEAKUSER;
      }
      else {
        strip->flag &= ~NLASTRIP_FLAG_TWEAKUSER;
      }
    }
  }
  // The active track and all after it are disabled, and evaluation stops at the first disabled
  // track, so the tweaked action plays over the earlier tracks alone.
  for (NlaTrack *nlt = activeTrack; nlt; nlt = nlt->next) {
    nlt->flag |= NLATRACK_DISABLED;
  }
  // The AnimData's own action is parked with its user count untouched, since the pointer just
  // moves and comes back on exit.
  adt->tmpact = adt->action;
  adt->action = activeStrip->act;
  // The strip's action is now referenced twice, by the strip and by the AnimData; exit gives this
  // user back.
  activeStrip->act->id.us++;
  adt->actstrip = activeStrip;
  adt->flag |= ADT_NLA_EDIT_ON;
  return 1;
}

void QKE_nla_tweak_exit(AnimData *adt)
{
  if (!adt || !(adt->flag & ADT_NLA_EDIT_ON) || !adt->nla_tracks.first) {
    return;
  }
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt; nlt = nlt->next) {
    nlt->flag &= ~NLATRACK_DISABLED;
    for (NlaStrip *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;
         strip = strip->next) {
      strip->flag &= ~NLASTRIP_FLAG_TWEAKUSER;
    }
  }
  // Has to happen before the parked action is restored, or the wrong action would lose a user.
  if (adt->action) {
    adt->action->id.us--;
  }
  adt->flag &= ~ADT_NLA_EDIT_ON;
  adt->action = adt->tmpact;
  adt->tmpact = nullptr;
  adt->actstrip = nullptr;
}

void QKE_nla_action_pushdown(AnimData *adt)
{
  if (!adt || !adt->action) {
    return;
  }
  if (!QKE_action_has_keys(adt->action)) {
    std::printf("QKE_nla_action_pushdown(): action has no data \n");
    return;
  }
  NlaStrip *strip = QKE_nla_add_action_strip(adt, adt->action);
  if (!strip) {
    return;
  }
  // The new strip added a user of its own, so the AnimData's is dropped and the count ends where
  // it began.
  adt->action->id.us--;
  adt->action = nullptr;
  // A predecessor in the same track already proves an earlier strip. On other tracks the first
  // strip is enough to check, as strips are in time order.
  bool earlier = strip->prev != nullptr;
  for (NlaTrack *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt && !earlier;
       nlt = nlt->next) {
    const NlaStrip *first = static_cast<const NlaStrip *>(nlt->strips.first);
    if (first && first->start < strip->start) {
      earlier = true;
    }
  }
  // With something earlier in the stack, the new strip must not hold backwards over it, so it
  // extends forwards alone.
  if (earlier) {
    strip->extendmode = NLASTRIP_EXTEND_HOLD_FORWARD;
  }
  QKE_nla_set_active_strip(adt, strip);
}
