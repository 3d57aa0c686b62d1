/* The keyframe copy/paste buffer: one per process, shared by every editor and window. Items are
 * matched to curves by path and index only; the owner and group are kept for reference. */
#include "ED_anim_api.h"
#include "ED_keyframes_general.h"
#include "ED_keyframing.h"

#include "MEM_guardedalloc.h"
#include "QKE_fcurve.h"
#include "QVI_listbase.h"
#include "QKE_report.h"
#include "QVI_string.h"
#include "RNA_define.h"

#include "curve_types.h"
#include "fcurve_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cstring>

namespace
{
// Copies selected keyframes out of a list of curve channels and later inserts them into matching
// curves, shifted so that the earliest copied key lands on the current frame. Each item owns its
// path string and a growable key array, and the lowest copied time is kept beside the list. A copy
// starts by freeing both, while a paste only reads them, so one copy can serve many pastes.
constexpr float COPYBUF_EMPTY_FRAME = 1000000000.0f;

ListBase copybuf = {};
// Starts at a large value so that the first copied key lowers it through std::min.
float copybuf_first_frame = COPYBUF_EMPTY_FRAME;

bool bezt_any_selected(const BezTriple &bezt)
{
  // One selected handle is enough, and the key is then copied whole.
  return (bezt.f1 | bezt.f2 | bezt.f3) & BEZT_SELECT;
}

/* Doubling keeps copying a long curve linear in its keys. */
bool copybuf_item_key_append(AnimCopybufItem *item, const BezTriple &bezt)
{
  if (item->totvert == item->bezt_capacity) {
    // Capacity runs 0, 8, 16, 32 and so on; a failed allocation leaves the item as it was.
    const int capacity = std::max(8, item->bezt_capacity * 2);
    BezTriple *grown = MEM_calloc_array<BezTriple>(size_t(capacity), "copybuf beztriple");
    if (!grown) {
      return false;
    }
    if (item->bezt) {
      std::memcpy(grown, item->bezt, sizeof(BezTriple) * size_t(item->totvert));
      MEM_free_block(item->bezt);
    }
    item->bezt = grown;
    item->bezt_capacity = capacity;
  }
  item->bezt[item->totvert++] = bezt;
  return true;
}

void bezt_offset(BezTriple &bezt, float offset)
{
  // Both handles move with the centre, so the curve keeps its shape around the key.
  bezt.vec[0][0] += offset;
  bezt.vec[1][0] += offset;
  bezt.vec[2][0] += offset;
}

// any_index drops the index test but not the path test, and a null path on either side never
// matches.
bool copybuf_item_matches(const AnimCopybufItem *item, const FCurve *fcu, bool any_index)
{
  if (!item->rna_path || !fcu->rna_path || std::strcmp(item->rna_path, fcu->rna_path) != 0) {
    return false;
  }
  return any_index || item->array_index == fcu->array_index;
}
} // namespace

void ANIM_keyframe_copybuf_free(void)
{
  for (auto *item = static_cast<AnimCopybufItem *>(copybuf.first); item;) {
    // Read before the item is freed, since the link lives inside it.
    auto *next = item->next;
    if (item->bezt) {
      MEM_free_block(item->bezt);
    }
    if (item->rna_path) {
      MEM_free_block(item->rna_path);
    }
    MEM_free_block(item);
    item = next;
  }
  copybuf = {};
  copybuf_first_frame = COPYBUF_EMPTY_FRAME;
}

const ListBase *ANIM_keyframe_copybuf_items(void)
{
  return &copybuf;
}

float ANIM_keyframe_copybuf_first_frame(void)
{
  return copybuf_first_frame;
}

int ANIM_keyframes_copy(AnimFilterContext * /*ac*/, ListBase *channels)
{
  ANIM_keyframe_copybuf_free();
  for (auto *ale = static_cast<bAnimListElem *>(channels ? channels->first : nullptr); ale;
       ale = ale->next) {
    FCurve *fcu = static_cast<FCurve *>(ale->key_data);
    if (!fcu || !fcu->bezt) {
      continue;
    }
    const BezTriple *begin = fcu->bezt, *end = fcu->bezt + fcu->totvert;
    // Curves without a selected key get no item, which matters because a paste treats a buffer of
    // one item differently.
    if (std::none_of(begin, end, bezt_any_selected)) {
      continue;
    }
    auto *item = MEM_calloc_struct<AnimCopybufItem>("AnimCopybufItem");
    if (!item) {
      break;
    }
    item->id = ale->id;
    item->grp = fcu->grp;
    item->rna_path = QVI_str_dup(fcu->rna_path);
    item->array_index = fcu->array_index;
    QVI_list_push_back(&copybuf, item);
    for (const BezTriple *bezt = begin; bezt != end; bezt++) {
      if (bezt_any_selected(*bezt) && copybuf_item_key_append(item, *bezt)) {
        copybuf_first_frame = std::min(copybuf_first_frame, bezt->vec[1][0]);
      }
    }
  }
  return copybuf.first ? 0 : -1;
}

int ANIM_keyframes_paste(AnimFilterContext *ac, ListBase *channels)
{
  if (!copybuf.first) {
    return -1;
  }
  const float cfra = ac && ac->scene ? float(ac->scene->r.cfra) : 0.0f;
  // With the earliest key at 10 and the current frame at 25 the offset is 15, so keys copied from
  // 10 and 14 go to 25 and 29.
  const float offset = cfra - copybuf_first_frame;
  // A single item may go to any curve with the same path, so a key copied from index 0 can be
  // pasted on index 2. With several items the index keeps them apart.
  const bool any_index = copybuf.first == copybuf.last;
  for (auto *ale = static_cast<bAnimListElem *>(channels ? channels->first : nullptr); ale;
       ale = ale->next) {
    FCurve *fcu = static_cast<FCurve *>(ale->data);
    if (!fcu) {
      continue;
    }
    AnimCopybufItem *item = static_cast<AnimCopybufItem *>(copybuf.first);
    while (item && !copybuf_item_matches(item, fcu, any_index)) {
      item = item->next;
    }
    if (!item) {
      continue;
    }
    for (int i = 0; i < item->totvert; i++) {
      /* Offset a copy so the buffer stays exact for the next paste. */
      BezTriple bezt = item->bezt[i];
      bezt_offset(bezt, offset);
      ANIM_fcurve_bezt_insert(fcu, &bezt, 0);
    }
    // Handles depend on neighbouring keys, so they are recalculated once, after all inserts into
    // this curve.
    QKE_fcurve_recalc_handles(fcu);
  }
  return 0;
}

bool ANIM_keyframes_copy_reporting(AnimFilterContext *ac, ListBase *channels, ReportList *reports)
{
  ANIM_keyframe_copybuf_free();
  if (ANIM_keyframes_copy(ac, channels) != 0) {
    QKE_report_list_add(reports, RPT_ERROR, "No keyframes copied to keyframes copy/paste buffer");
    return false;
  }
  return true;
}

bool ANIM_keyframes_paste_reporting(AnimFilterContext *ac, ListBase *channels,
                                    ReportList *reports)
{
  if (ANIM_keyframes_paste(ac, channels) != 0) {
    QKE_report_list_add(reports, RPT_ERROR, "No keyframes to paste");
    return false;
  }
  return true;
}

const EnumPropertyItem ANIM_extrapolation_type_items[] = {
    {0, "CONSTANT", 0, "Constant Extrapolation", ""},
    {1, "LINEAR", 0, "Linear Extrapolation", ""},
    {0, nullptr, 0, nullptr, nullptr}};
// The values agree with the modes that ANIM_keyframe_interpolation_get takes.
const EnumPropertyItem ANIM_interpolation_type_items[] = {{0, "CONSTANT", 0, "Constant", ""},
                                                          {1, "LINEAR", 0, "Linear", ""},
                                                          {2, "BEZIER", 0, "Bezier", ""},
                                                          {0, nullptr, 0, nullptr, nullptr}};
