/* What the NLA drawing shows, worked out without GL: colours, extension bands, repeat lines,
 * labels and the channel row layout. */
#include "ED_nla.h"

#include "ED_anim_api.h"

#include "QKE_id.h"
#include "UI_icons.h"
#include "UI_resources.h"
#include "UI_view2d.h"

#include "action_types.h"
#include "anim_types.h"
#include "id_types.h"
#include "screen_types.h"

#include <cmath>
#include <cstdio>

namespace
{
// Works out how parts of the NLA view look from strip, action and channel data, without drawing.
// Strip functions give body colour, hold bands, repeat lines and label text, while others cover
// the action line and the icons and indent of a channel row. Results are returned by value or
// written into buffers the caller owns, so no state passes between calls. The float comparison
// below decides both whether a gap follows a strip and whether a repeat count departs from one.
constexpr float FLT_EPS = 1.1920929e-7f;

// The tolerance is absolute, so it only absorbs rounding for values below about 1. At frame 100
// neighbouring floats already lie further apart than this, and two unequal frames there count as
// different.
bool differs(float a, float b)
{
  return std::fabs(a - b) >= FLT_EPS;
}

// Writes three components only; callers with an RGBA array must set the fourth themselves.
void rgb_set(float r_rgb[3], float r, float g, float b)
{
  r_rgb[0] = r;
  r_rgb[1] = g;
  r_rgb[2] = b;
}
} // namespace

bool nla_row_visible(const View2D *v2d, float y)
{
  const float lo = y - NLACHANNEL_HEIGHT_HALF, hi = y + NLACHANNEL_HEIGHT_HALF;
  // A row counts as visible when either its lower or its upper edge lies strictly inside the view,
  // so partly scrolled rows are still reported.
  return (lo > v2d->cur.ymin && lo < v2d->cur.ymax) || (hi > v2d->cur.ymin && hi < v2d->cur.ymax);
}

void nla_strip_body_colour(const NlaStrip *strip, const AnimData *adt, float r_rgb[3])
{
  const bool selected = strip->flag & NLASTRIP_FLAG_SELECT;
  // The type is tested first, so transitions and metas keep their own colours whatever their
  // active or tweak-user flags say.
  switch (strip->type) {
    case NLASTRIP_TYPE_TRANSITION:
      selected ? rgb_set(r_rgb, 0.18f, 0.46f, 0.86f) : rgb_set(r_rgb, 0.11f, 0.15f, 0.19f);
      return;
    case NLASTRIP_TYPE_META:
      selected ? rgb_set(r_rgb, 0.41f, 0.13f, 0.59f) : rgb_set(r_rgb, 0.2f, 0.15f, 0.26f);
      return;
    default:
      break;
  }
  // The active strip turns green only while its block is in tweak mode, matching the action line's
  // green below. This test precedes the tweak-user one, so a strip with both flags is green, not
  // red.
  if ((strip->flag & NLASTRIP_FLAG_ACTIVE) && adt && (adt->flag & ADT_NLA_EDIT_ON)) {
    rgb_set(r_rgb, 0.3f, 0.95f, 0.1f);
  } else if (strip->flag & NLASTRIP_FLAG_TWEAKUSER) {
    rgb_set(r_rgb, 0.85f, 0.0f, 0.0f);
  } else {
    UI_theme_color_get_float3(selected ? THC_STRIP_SELECT : THC_STRIP, r_rgb);
  }
}

void nla_actionline_colour(const AnimData *adt, const bAction *act, float r_rgba[4])
{
  if (adt && (adt->flag & ADT_NLA_EDIT_ON)) {
    rgb_set(r_rgba, 0.3f, 0.95f, 0.1f);
    r_rgba[3] = 0.3f;
  } else if (act) {
    rgb_set(r_rgba, 0.8f, 0.2f, 0.0f);
    r_rgba[3] = 0.4f;
  } else {
    rgb_set(r_rgba, 0.6f, 0.5f, 0.5f);
    r_rgba[3] = 0.3f;
  }
}

// Bands are spans of frames beside the strip. Extend mode NOTHING gives none, HOLD can give both,
// and other modes can only give the one after.
NlaExtendBands nla_strip_extend_bands(const NlaStrip *strip, const View2D *v2d)
{
  NlaExtendBands bands = {};
  if (strip->extendmode == NLASTRIP_EXTEND_NOTHING) {
    return bands;
  }
  // Only the first strip of a track may reach back to the left view edge; with a strip before it,
  // that space belongs to the earlier strip's after band.
  if (strip->extendmode == NLASTRIP_EXTEND_HOLD && !strip->prev) {
    bands.before = true;
    bands.before_x0 = v2d->cur.xmin;
    bands.before_x1 = strip->start;
  }
  const NlaStrip *next = strip->next;
  // The band runs to the next strip or to the right view edge. A strip ending at 50 with the next
  // starting at 60 gets 50 to 60; if the next starts at 50 there is no gap and no band.
  if (!next || differs(next->start, strip->end)) {
    bands.after = true;
    bands.after_x0 = strip->end;
    bands.after_x1 = next ? next->start : v2d->cur.xmax;
  }
  return bands;
}

// Writes at most max frames and returns how many were written. With an action range of 0 to 10,
// scale 2, repeat 3 and start 5, one pass lasts 20 frames and the lines fall at 25 and 45.
int nla_strip_repeat_lines(const NlaStrip *strip, float *r_frames, int max)
{
  if (strip->type != NLASTRIP_TYPE_CLIP || !differs(strip->repeat, 1.0f)) {
    return 0;
  }
  const float length = (strip->actend - strip->actstart) * strip->scale;
  /* A stored zero or negative length would never reach the end. */
  if (!(length > 0.0f)) {
    return 0;
  }
  int count = 0;
  for (int i = 1; float(i) < strip->repeat && count < max; i++) {
    const float x = strip->start + float(i) * length;
    // The stored end may be shorter than repeat times length, so lines at or past it are dropped.
    if (!(x < strip->end)) {
      break;
    }
    r_frames[count++] = x;
  }
  return count;
}

void nla_strip_label(const NlaStrip *strip, char *buf, size_t len)
{
  // The arrow shows playback direction, giving for example "Walk | 1.00 -> 25.00", or "<-" for a
  // reversed strip.
  const char *dir = (strip->flag & NLASTRIP_FLAG_REVERSE) ? "<-" : "->";
  if (strip->flag & NLASTRIP_FLAG_TEMP_META) {
    std::snprintf(buf, len, "Temp-Meta | %.2f %s %.2f", double(strip->start), dir,
                  double(strip->end));
  } else {
    /* The stored name need not be terminated. */
    std::snprintf(buf, len, "%.*s | %.2f %s %.2f", int(sizeof(strip->name) - 1), strip->name,
                  double(strip->start), dir, double(strip->end));
  }
}

void nla_actionline_name(const bAction *act, char *buf, size_t len)
{
  if (act) {
    // The text starts at the third character of the ID name. The limit is therefore the array size
    // less 3: two skipped characters and the last byte.
    std::snprintf(buf, len, "ActAction: <%.*s>", int(sizeof(act->id.name) - 3), act->id.name + 2);
  } else {
    std::snprintf(buf, len, "<No Action>");
  }
}

NlaChannelLayout nla_channel_layout(const bAnimListElem *ale)
{
  NlaChannelLayout lay = {};
  lay.drawn_here = ale->type == ANIMCHAN_NLATRACK || ale->type == ANIMCHAN_NLAACTION;
  int indent = 0;
  if (ale->id) {
    const short code = QKE_id_code(ale->id);
    if (code == ID_MA || code == ID_PA) {
      lay.offset = 21.0f;
      indent = 1;
    } else {
      lay.offset = 14.0f;
    }
  }
  // Rows owned by a material or particle setting end up at 21 + 7 = 28, other owned rows at 14,
  // and rows without an owner at 0.
  lay.offset += 7.0f * float(indent);
  if (ale->type == ANIMCHAN_NLATRACK) {
    const auto *nlt = static_cast<const NlaTrack *>(ale->data);
    lay.shade = indent ? -20 : 20;
    lay.special_icon = (nlt->flag & NLATRACK_SOLO) ? ICON_LAYER_ACTIVE : ICON_LAYER_USED;
    // An active track that is also disabled gets no mute or lock icon; both fields keep the zero
    // from the initialiser.
    const bool tweaked = (nlt->flag & NLATRACK_ACTIVE) && (nlt->flag & NLATRACK_DISABLED);
    if (!tweaked) {
      lay.mute_icon = (nlt->flag & NLATRACK_MUTED) ? ICON_MUTE_IPO_ON : ICON_MUTE_IPO_OFF;
      lay.lock_icon = (nlt->flag & NLATRACK_PROTECTED) ? ICON_LOCKED : ICON_UNLOCKED;
    }
  } else if (ale->type == ANIMCHAN_NLAACTION) {
    lay.special_icon = ICON_ACTION;
    const AnimData *adt = ale->adt;
    // An action in tweak mode shows two icons, the pin state and the edit mark. Otherwise a lone
    // freeze icon is shown, and a row without an action has none.
    if (ale->data && adt && (adt->flag & ADT_NLA_EDIT_ON)) {
      lay.tweak_icons[0] = (adt->flag & ADT_NLA_EDIT_NOMAP) ? ICON_PINNED : ICON_UNPINNED;
      lay.tweak_icons[1] = ICON_EDIT;
    } else if (ale->data) {
      lay.tweak_icons[0] = ICON_FREEZE;
    }
  }
  return lay;
}
