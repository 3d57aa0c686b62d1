/* Elements from the animation editors: key times of the dopesheet, keys and Bezier handles of
 * the graph editor (and their write-back with time snapping), strip ends of the NLA editor.
 * Keys of an action tweaked in the NLA are shown in scene time; "extend" runs take only what
 * lies on the mouse's side of the current frame. */
#include "transform.h"

#include "MEM_guardedalloc.h"
#include "QKE_fcurve.h"
#include "QKE_nla_strips.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "UI_view2d.h"

#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>

/* BezTriple.h1 / h2 */
constexpr int TRANS_HANDLE_AUTO = 1;
constexpr int TRANS_HANDLE_ALIGN = 3;

/* ---- The mouse side of the current frame ---- */

static float trans_cfra(const TransInfo *t)
{
  // Without a scene the current frame counts as 0, so the code below needs no test of its own.
  return t->scene ? float(t->scene->r.cfra) : 0.0f;
}

// Stores in side_of_frame which keys or strip ends the run may take: 'B' for both sides in every
// mode but TFM_TIME_EXTEND, otherwise 'R' or 'L' from the mouse position in view coordinates. The
// create functions call it before they count, because both of their passes filter by this value.
void trans_side_of_frame_set(TransInfo *t)
{
  if (t->mode != TFM_TIME_EXTEND) {
    t->side_of_frame = 'B';
    return;
  }
  float x = 0.0f, y = 0.0f;
  // With no view x stays 0, which gives 'L' for a current frame of 0 or later and 'R' for a
  // negative one.
  if (t->view) {
    UI_view2d_from_region_coords(static_cast<const View2D *>(t->view), t->mouse_pos[0],
                                 t->mouse_pos[1], &x, &y);
  }
  t->side_of_frame = x > trans_cfra(t) ? 'R' : 'L';
}

// Both comparisons include the current frame itself, so a key on it is taken whichever side the
// mouse is on. With cfra 20, a key at 20 passes for 'R' and for 'L', while one at 21 passes for
// 'R' but not for 'L'. frame and cfra must be in the same time, either action or scene.
int trans_frame_on_side(char side, float frame, float cfra)
{
  return side == 'B' || (side == 'R' && frame >= cfra) || (side == 'L' && frame <= cfra);
}

// A null result means that the channel needs no time mapping, and the callers then use the stored
// frames as they are. A hook that is not set counts the same way.
static AnimData *trans_channel_nla_mapping(TransAnimContext *ac, TransAnimChannel *ch)
{
  return TRANS_service_hooks.anim_nla_mapping_of_channel
             ? TRANS_service_hooks.anim_nla_mapping_of_channel(ac, ch)
             : nullptr;
}

/* The current frame in the channel's action time. */
static float trans_channel_cfra(const TransInfo *t, AnimData *adt)
{
  // Maps the one current frame into action time instead of each key into scene time, so that keys
  // can be compared with it by their stored frames.
  const float cfra = trans_cfra(t);
  return adt ? QKE_nla_tweak_time_remap(adt, cfra, NLATIME_CONVERT_UNMAP) : cfra;
}

// Null for other channel types. Counting and filling both pass over null, so a channel list may be
// mixed.
static FCurve *trans_channel_fcurve(TransAnimChannel *ch)
{
  return ch->type == TRANS_ANIMTYPE_FCURVE ? static_cast<FCurve *>(ch->key_data) : nullptr;
}

// Clears the x and y rows and leaves only a unit z axis, replacing whatever the element held
// before.
static void trans_axes_2d(TransData *td)
{
  std::memset(td->axes, 0, sizeof(td->axes));
  td->axes[2][2] = 1.0f;
}

/* ---- Dopesheet ---- */

int trans_fcurve_keys_count(FCurve *fcu, char side, float cfra)
{
  if (!fcu || !fcu->bezt) {
    return 0;
  }
  int count = 0;
  for (int i = 0; i < fcu->totvert; i++) {
    BezTriple *bezt = &fcu->bezt[i];
    if (!(bezt->f2 & BEZT_SELECT)) {
      continue;
    }
    // A selected key selects both of its handles, even when it lies on the side that is not taken.
    // Counting therefore changes the curve's selection.
    bezt->f1 |= BEZT_SELECT;
    bezt->f3 |= BEZT_SELECT;
    // These tests must match those in trans_fcurve_keys_fill, which writes one element per key
    // without checking the size of the arrays.
    if (trans_frame_on_side(side, bezt->vec[1][0], cfra)) {
      count++;
    }
  }
  return count;
}

// Writes one element per taken key and returns the position after the last one, where the next
// channel goes on; a curve without keys returns td unchanged. The elements must be zeroed
// beforehand, since flags are added with |= and just the x of center is set.
TransData *trans_fcurve_keys_fill(TransData *td, TransData2D *td2d, FCurve *fcu, AnimData *adt,
                                  char side, float cfra)
{
  if (!fcu || !fcu->bezt) {
    return td;
  }
  for (int i = 0; i < fcu->totvert; i++) {
    BezTriple *bezt = &fcu->bezt[i];
    if (!(bezt->f2 & BEZT_SELECT) || !trans_frame_on_side(side, bezt->vec[1][0], cfra)) {
      continue;
    }
    // The element edits the key's frame in the curve directly, in action time. link carries the
    // channel's mapping along for code that needs scene time.
    td->value = &bezt->vec[1][0];
    td->value_init = bezt->vec[1][0];
    td->center[0] = bezt->vec[1][0];
    td->flag |= TDF_SELECTED | TDF_MOVEHANDLE1 | TDF_MOVEHANDLE2;
    td->link = adt;
    QVI_m3_identity(td->to_global);
    QVI_m3_identity(td->from_global);
    // Both handles travel with the key. Their start positions are copied so that a new position
    // can be worked out from the start and not from the last step.
    td2d->handle1 = bezt->vec[0];
    td2d->handle2 = bezt->vec[2];
    QVI_v2_copy(td2d->handle1_init, bezt->vec[0]);
    QVI_v2_copy(td2d->handle2_init, bezt->vec[2]);
    td++;
    td2d++;
  }
  return td;
}

/* The channels of the run's animation editor with filter; false when there are none to read. */
static bool trans_anim_begin(TransInfo *t, TransAnimContext *ac, ListBase *channels, int filter)
{
  // On false the callers return at once and do not free the channel list.
  if (!trans_anim_context(t, ac)) {
    return false;
  }
  return trans_anim_channels(ac, channels, filter);
}

void trans_action_create(bContext * /*C*/, TransInfo *t)
{
  TransAnimContext ac;
  ListBase channels;
  trans_side_of_frame_set(t);
  if (!trans_anim_context(t, &ac)) {
    return;
  }
  const bool gpencil = ac.datatype == TRANS_ANIMCONT_GPENCIL;
  if (!trans_anim_channels(&ac, &channels, gpencil ? TRANS_ANIMFILTER_GPENCIL_EDIT
                                                    : TRANS_ANIMFILTER_KEYS_EDIT))
  {
    return;
  }
  // The first pass only counts, so that each array can be allocated once at its final size.
  int count = 0;
  for (auto *ch = static_cast<TransAnimChannel *>(channels.first); ch; ch = ch->next) {
    AnimData *adt = trans_channel_nla_mapping(&ac, ch);
    count += trans_fcurve_keys_count(trans_channel_fcurve(ch), t->side_of_frame,
                                     trans_channel_cfra(t, adt));
  }
  if (count == 0) {
    TRANS_service_hooks.anim_channels_free(&channels);
    return;
  }
  t->count = count;
  t->elements = MEM_calloc_array<TransData>(size_t(count), "TransData(Action Editor)");
  t->elements_2d = MEM_calloc_array<TransData2D>(size_t(count), "transdata2d");
  const bool slide = t->mode == TFM_TIME_SLIDE;
  if (gpencil) {
    /* Grease-pencil frames get their blocks; the range, when sliding, comes first. */
    const size_t size = size_t(count) * 8 + (slide ? 8 : 0);
    t->mode_data = MEM_alloc_block_zeroed(size, slide ? "TimeSlide + tGPFtransdata"
                                                      : "tGPFtransdata");
  }
  else if (slide) {
    t->mode_data = MEM_alloc_block_zeroed(2 * sizeof(float), "TimeSlide Min/Max");
  }

  TransData *td = t->elements;
  for (auto *ch = static_cast<TransAnimChannel *>(channels.first); ch; ch = ch->next) {
    AnimData *adt = trans_channel_nla_mapping(&ac, ch);
    // td - t->elements is the number of elements filled so far, which keeps the two arrays in
    // step: after a channel that gave 3 elements, the next one starts at index 3 in both.
    TransData *next = trans_fcurve_keys_fill(td, &t->elements_2d[td - t->elements],
                                             trans_channel_fcurve(ch), adt, t->side_of_frame,
                                             trans_channel_cfra(t, adt));
    td = next;
  }
  TRANS_service_hooks.anim_channels_free(&channels);

  // Has to follow the fill, because it reads the frames through value. The reversed start values
  // let the first key set both ends; keys at 10, 25 and 18 end up as 10 and 25.
  if (slide) {
    float *range = static_cast<float *>(t->mode_data);
    range[0] = FLT_MAX;
    range[1] = -FLT_MAX;
    for (int i = 0; i < t->count; i++) {
      const float frame = *t->elements[i].value;
      range[0] = frame < range[0] ? frame : range[0];
      range[1] = frame > range[1] ? frame : range[1];
    }
  }
}

/* ---- Graph editor ---- */

static bool trans_graph_moves_keys(int mode)
{
  return mode == TFM_TRANSLATION || mode == TFM_TIME_TRANSLATE || mode == TFM_TIME_SLIDE;
}

/* Which points of a key on the mouse side become elements. */
struct GraphKeyParts {
  bool handle1, handle2, key;
};

// Both passes of trans_graph_create ask this function, so the count and the fill agree. With a
// pivot other than individual centres, a key selected with both handles gives one element in a
// move and three in a rotation; a key with just one handle selected gives one in either.
static GraphKeyParts trans_graph_key_parts(const TransInfo *t, const BezTriple *bezt)
{
  const bool sel1 = bezt->f1 & BEZT_SELECT;
  const bool sel2 = bezt->f2 & BEZT_SELECT;
  const bool sel3 = bezt->f3 & BEZT_SELECT;
  const bool moves = trans_graph_moves_keys(t->mode);
  /* A moved key takes its selected handles along instead of giving them elements. */
  const bool handles = !(moves && sel2);
  GraphKeyParts parts;
  parts.handle1 = handles && sel1;
  parts.handle2 = handles && sel3;
  // In a rotation around individual centres the key stays put as the pivot, and just its selected
  // handles get elements.
  parts.key = sel2 && t->around != TRANS_AROUND_INDIVIDUAL;
  return parts;
}

static int trans_graph_key_count(const GraphKeyParts &parts)
{
  return int(parts.handle1) + int(parts.handle2) + int(parts.key);
}

// Fills one element for point 0 or 2 (a handle) or 1 (the key). It adds to the flags already
// there, because trans_graph_create sets the TDF_MOVEHANDLE bits and TDF_BEZTRIPLE before the
// call. The element must therefore start zeroed and must not be cleared here.
void trans_graph_key_fill(TransData *td, TransData2D *td2d, AnimData *adt, BezTriple *bezt,
                          int point_index, int selected, int is_handle, int int_values,
                          const float to_global[3][3], const float from_global[3][3])
{
  const float *point = bezt->vec[point_index];
  // loc becomes a working copy in scene time, while target further down points at the stored point
  // in action time. The centre is the key for handles too, so that they turn about their own key.
  if (adt) {
    td2d->loc[0] = QKE_nla_tweak_time_remap(adt, point[0], NLATIME_CONVERT_MAP);
    td2d->loc[1] = point[1];
    td2d->loc[2] = 0.0f;
    td->center[0] = QKE_nla_tweak_time_remap(adt, bezt->vec[1][0], NLATIME_CONVERT_MAP);
    td->center[1] = bezt->vec[1][1];
    td->center[2] = 0.0f;
  }
  else {
    td2d->loc[0] = point[0];
    td2d->loc[1] = point[1];
    td2d->loc[2] = 0.0f;
    QVI_v3_copy(td->center, bezt->vec[1]);
  }
  td2d->target = bezt->vec[point_index];
  // Points into elements_2d and not into the curve, so that array must stay where it is as long as
  // the elements are used. trans_graph_flush carries the result to the curve.
  td->loc = td2d->loc;
  QVI_v3_copy(td->loc_init, td2d->loc);
  td2d->handle1 = (td->flag & TDF_MOVEHANDLE1) ? bezt->vec[0] : nullptr;
  td2d->handle2 = (td->flag & TDF_MOVEHANDLE2) ? bezt->vec[2] : nullptr;
  if (td2d->handle1) {
    QVI_v2_copy(td2d->handle1_init, bezt->vec[0]);
  }
  if (td2d->handle2) {
    QVI_v2_copy(td2d->handle2_init, bezt->vec[2]);
  }
  trans_axes_2d(td);
  td->extension = nullptr;
  td->value = nullptr;
  td->link = adt;
  if (selected) {
    td->flag |= TDF_SELECTED;
    td->prop_dist = 0.0f;
  }
  else {
    td->prop_dist = FLT_MAX;
  }
  if (is_handle) {
    // Handles are exempt from the frame and marker snapping in trans_graph_flush.
    td->flag |= TDF_NOTIMESNAP;
  }
  if (int_values) {
    td->flag |= TDF_INTVALUES;
  }
  QVI_m3_copy(td->to_global, to_global);
  QVI_m3_copy(td->from_global, from_global);
}

// Keeps the handle types as values and also pointers to the fields in the key, so that they can be
// restored or changed through the element. The pointers hold as long as the curve's key array is
// not reallocated.
static void trans_handle_types_save(TransData *td, BezTriple *bezt)
{
  auto *h = MEM_calloc_struct<TransDataCurveHandleFlags>("CuHandle Data");
  h->ih1 = char(bezt->h1);
  h->ih2 = char(bezt->h2);
  h->h1 = reinterpret_cast<char *>(&bezt->h1);
  h->h2 = reinterpret_cast<char *>(&bezt->h2);
  td->handle_types = h;
  td->flag |= TDF_BEZTRIPLE;
}

/* Rotation and resize work in region pixels, so that both axes turn alike. */
static void trans_graph_matrices(const TransInfo *t, float to_global[3][3],
                                 float from_global[3][3])
{
  QVI_m3_identity(to_global);
  QVI_m3_identity(from_global);
  // Other modes, and runs without a view, work in curve units with identity matrices.
  if ((t->mode != TFM_ROTATION && t->mode != TFM_RESIZE) || !t->view) {
    return;
  }
  const auto *v2d = static_cast<const View2D *>(t->view);
  const float w = v2d->cur.xmax - v2d->cur.xmin, h = v2d->cur.ymax - v2d->cur.ymin;
  // Pixels per frame and per unit of value. A view showing 100 frames across 800 pixels gives 8,
  // so to_global scales x by 8 and from_global by 0.125. An empty range gives 0 instead of a
  // division by zero.
  const float scale[2] = {
      w != 0.0f ? float(v2d->mask.xmax - v2d->mask.xmin) / w : 0.0f,
      h != 0.0f ? float(v2d->mask.ymax - v2d->mask.ymin) / h : 0.0f,
  };
  for (int row = 0; row < 2; row++) {
    QVI_v3_scale(to_global[row], to_global[row], scale[row]);
    // For a scale of almost 0 the inverse row stays at identity, as the reciprocal would be
    // useless.
    if (std::fabs(scale[row]) > FLT_EPSILON) {
      QVI_v3_scale(from_global[row], from_global[row], 1.0f / scale[row]);
    }
  }
}

void trans_graph_create(bContext * /*C*/, TransInfo *t)
{
  TransAnimContext ac;
  ListBase channels;
  trans_side_of_frame_set(t);
  if (!trans_anim_begin(t, &ac, &channels, TRANS_ANIMFILTER_CURVES_EDIT)) {
    return;
  }
  const char side = t->side_of_frame;
  int count = 0;
  for (auto *ch = static_cast<TransAnimChannel *>(channels.first); ch; ch = ch->next) {
    FCurve *fcu = trans_channel_fcurve(ch);
    if (!fcu || !fcu->bezt) {
      continue;
    }
    // Mapped per channel, since each channel can have its own time mapping.
    const float cfra = trans_channel_cfra(t, trans_channel_nla_mapping(&ac, ch));
    for (int i = 0; i < fcu->totvert; i++) {
      const BezTriple *bezt = &fcu->bezt[i];
      if (trans_frame_on_side(side, bezt->vec[1][0], cfra)) {
        count += trans_graph_key_count(trans_graph_key_parts(t, bezt));
      }
    }
  }
  if (count == 0) {
    TRANS_service_hooks.anim_channels_free(&channels);
    return;
  }
  t->count = count;
  t->elements = MEM_calloc_array<TransData>(size_t(count), "TransData (Graph Editor)");
  t->elements_2d = MEM_calloc_array<TransData2D>(size_t(count), "TransData2D (Graph Editor)");

  float mtx[3][3], smtx[3][3];
  trans_graph_matrices(t, mtx, smtx);
  const bool turns = t->mode == TFM_ROTATION || t->mode == TFM_RESIZE;
  TransData *td = t->elements;
  TransData2D *td2d = t->elements_2d;
  for (auto *ch = static_cast<TransAnimChannel *>(channels.first); ch; ch = ch->next) {
    FCurve *fcu = trans_channel_fcurve(ch);
    if (!fcu || !fcu->bezt) {
      continue;
    }
    AnimData *adt = trans_channel_nla_mapping(&ac, ch);
    const float cfra = trans_channel_cfra(t, adt);
    const int int_values = (fcu->flag & FCURVE_INT_VALUES) ? 1 : 0;
    // Runs before the points are copied, so that loc and loc_init start from the values the hook
    // leaves in the curve.
    if (TRANS_service_hooks.anim_unit_mapping_apply_fcurve) {
      TRANS_service_hooks.anim_unit_mapping_apply_fcurve(
          t->scene, ch->id, fcu, TRANS_ANIM_UNITCONV_ONLYSEL | TRANS_ANIM_UNITCONV_SELVERTS);
    }
    for (int i = 0; i < fcu->totvert; i++) {
      BezTriple *bezt = &fcu->bezt[i];
      if (!trans_frame_on_side(side, bezt->vec[1][0], cfra)) {
        continue;
      }
      const GraphKeyParts parts = trans_graph_key_parts(t, bezt);
      const bool sel1 = bezt->f1 & BEZT_SELECT;
      const bool sel3 = bezt->f3 & BEZT_SELECT;
      bool saved = false;
      for (int point : {0, 2}) {
        if (!(point == 0 ? parts.handle1 : parts.handle2)) {
          continue;
        }
        // The saved types go to the first element the key gives. This has to happen before td++
        // below, or the record would land on the next element.
        if (!saved) {
          trans_handle_types_save(td, bezt);
          saved = true;
        }
        trans_graph_key_fill(td++, td2d++, adt, bezt, point, 1, 1, int_values, mtx, smtx);
      }
      if (parts.key) {
        // These flags must be set before trans_graph_key_fill, which takes the handle pointers and
        // their start positions from them.
        if (trans_graph_moves_keys(t->mode)) {
          td->flag |= (sel1 ? TDF_MOVEHANDLE1 : 0) | (sel3 ? TDF_MOVEHANDLE2 : 0);
        }
        if (!saved && !sel1 && !sel3) {
          trans_handle_types_save(td, bezt);
        }
        trans_graph_key_fill(td++, td2d++, adt, bezt, 1, 1, 0, int_values, mtx, smtx);
      }
      /* Turned automatic handles would be recomputed flat; aligned keeps the turn. */
      if (turns && (bezt->f2 & BEZT_SELECT) && sel1 && sel3 &&
          bezt->h1 == TRANS_HANDLE_AUTO && bezt->h2 == TRANS_HANDLE_AUTO)
      {
        // With both handles selected in a turning mode, trans_handle_types_save has already stored
        // the automatic types before they are overwritten here.
        bezt->h1 = bezt->h2 = TRANS_HANDLE_ALIGN;
      }
    }
    // Comes after the type change above, so that the handles are computed with the types they now
    // have.
    QKE_fcurve_recalc_handles(fcu);
  }
  TRANS_service_hooks.anim_channels_free(&channels);
}

// Writes the working copies back into the curves. The order matters: the frame is snapped in scene
// time, then mapped to action time for the key, and the handles are shifted last by the snapped
// distance.
void trans_graph_flush(TransInfo *t)
{
  const int snap = trans_time_snap_mode(t);
  const auto *sipo = static_cast<const SpaceIpo *>(trans_area_space(t));
  const bool seconds = t->spacetype == TRANS_SPACE_GRAPH && sipo &&
                       (sipo->flag & TRANS_SIPO_DRAWTIME);
  const float fps = trans_frames_per_second(t->scene);
  for (int i = 0; i < t->count && t->elements_2d; i++) {
    TransData *td = &t->elements[i];
    TransData2D *td2d = &t->elements_2d[i];
    // Elements without a target, such as those from trans_fcurve_keys_fill, edit the curve
    // directly and have nothing to write back.
    if (!td2d->target) {
      continue;
    }
    if (!(td->flag & TDF_NOTIMESNAP)) {
      // Rounds to the nearest whole frame or, when the editor shows seconds, to the nearest whole
      // second. At 24 frames per second, frame 40 gives 40 / 24 + 0.5 = 2.17, hence second 2 and
      // frame 48. The result is kept in loc, so the handle shift below includes it.
      if (snap == TRANS_AUTOSNAP_FRAME) {
        td2d->loc[0] = seconds ? std::floor(td2d->loc[0] / fps + 0.5f) * fps
                               : std::floor(td2d->loc[0] + 0.5f);
      }
      else if (snap == TRANS_AUTOSNAP_MARKER && t->scene &&
               TRANS_service_hooks.anim_markers_nearest_frame)
      {
        td2d->loc[0] = TRANS_service_hooks.anim_markers_nearest_frame(&t->scene->markers,
                                                                      td2d->loc[0]);
      }
    }
    auto *adt = static_cast<AnimData *>(td->link);
    td2d->target[0] = adt ? QKE_nla_tweak_time_remap(adt, td2d->loc[0], NLATIME_CONVERT_UNMAP)
                          : td2d->loc[0];
    // The fraction is cut off toward zero: 2.9 is stored as 2 and -2.9 as -2.
    td2d->target[1] = (td->flag & TDF_INTVALUES) ? std::trunc(td2d->loc[1]) : td2d->loc[1];
    // Computed from the start position plus the whole shift, so repeated flushes do not add up. If
    // loc goes from 10 to 13, a handle that began at 8 lands on 11.
    if ((td->flag & TDF_MOVEHANDLE1) && td2d->handle1) {
      td2d->handle1[0] = td2d->handle1_init[0] + td2d->loc[0] - td->loc_init[0];
      td2d->handle1[1] = td2d->handle1_init[1] + td2d->loc[1] - td->loc_init[1];
    }
    if ((td->flag & TDF_MOVEHANDLE2) && td2d->handle2) {
      td2d->handle2[0] = td2d->handle2_init[0] + td2d->loc[0] - td->loc_init[0];
      td2d->handle2[1] = td2d->handle2_init[1] + td2d->loc[1] - td->loc_init[1];
    }
  }
}

/* ---- NLA editor ---- */

static bool trans_nla_strip_counts(const NlaStrip *strip)
{
  // Transitions are left out even when selected. Both passes of trans_nla_create use this test,
  // which keeps the count right.
  return (strip->flag & NLASTRIP_FLAG_SELECT) && strip->type != NLASTRIP_TYPE_TRANSITION;
}

// Sets up one strip end. end points into the TransDataNla record and not into the strip, so the
// element changes the record alone; link leads back to that record.
static void trans_nla_end_fill(TransInfo *t, TransData *td, TransDataNla *tdn, float *end,
                               float y)
{
  // These modes move the end as a point with the current frame as its centre; the others change
  // just its frame, through value.
  if (t->mode == TFM_TRANSLATION || t->mode == TFM_TIME_EXTEND) {
    td->loc = end;
    QVI_v3_copy(td->loc_init, end);
    td->center[0] = trans_cfra(t);
    td->center[1] = y;
    td->center[2] = 0.0f;
    trans_axes_2d(td);
    td->prop_dist = 0.0f;
    td->extension = nullptr;
    td->value = nullptr;
  }
  else {
    td->value = &end[0];
    td->value_init = end[0];
  }
  td->flag |= TDF_SELECTED;
  td->factor = 1.0f;
  QVI_m3_identity(td->to_global);
  QVI_m3_identity(td->from_global);
  td->link = tdn;
}

void trans_nla_create(bContext * /*C*/, TransInfo *t)
{
  TransAnimContext ac;
  ListBase channels;
  trans_side_of_frame_set(t);
  if (!trans_anim_begin(t, &ac, &channels, TRANS_ANIMFILTER_NLA_TRACKS)) {
    return;
  }
  const char side = t->side_of_frame;
  const float cfra = trans_cfra(t);
  int count = 0;
  for (auto *ch = static_cast<TransAnimChannel *>(channels.first); ch; ch = ch->next) {
    if (ch->type != TRANS_ANIMTYPE_NLATRACK || !ch->data) {
      continue;
    }
    auto *track = static_cast<NlaTrack *>(ch->data);
    // Done in the counting pass before the strips are read, so that both passes go over the list
    // as this call leaves it.
    QKE_nlastrips_group_selected(&track->strips, 1);
    for (auto *strip = static_cast<NlaStrip *>(track->strips.first); strip; strip = strip->next)
    {
      if (trans_nla_strip_counts(strip)) {
        // Each end on the taken side is an element of its own. With the current frame at 20 and
        // side 'R', a strip from 10 to 40 gives 1; with 'B' it gives 2.
        count += trans_frame_on_side(side, strip->start, cfra) +
                 trans_frame_on_side(side, strip->end, cfra);
      }
    }
  }
  if (count == 0) {
    TRANS_service_hooks.anim_channels_free(&channels);
    return;
  }
  t->count = count;
  t->elements = MEM_calloc_array<TransData>(size_t(count), "TransData(NLA Editor)");
  // One record per element, although a strip with both ends taken fills just one of its two.
  auto *records = MEM_calloc_array<TransDataNla>(size_t(count), "TransDataNla (NLA Editor)");
  t->mode_data = records;

  TransData *td = t->elements;
  TransDataNla *tdn = records;
  for (auto *ch = static_cast<TransAnimChannel *>(channels.first); ch; ch = ch->next) {
    if (ch->type != TRANS_ANIMTYPE_NLATRACK || !ch->data) {
      continue;
    }
    auto *track = static_cast<NlaTrack *>(ch->data);
    int index = 0;
    for (auto *strip = static_cast<NlaStrip *>(track->strips.first); strip;
         strip = strip->next, index++)
    {
      if (!trans_nla_strip_counts(strip)) {
        continue;
      }
      const bool start_side = trans_frame_on_side(side, strip->start, cfra);
      const bool end_side = trans_frame_on_side(side, strip->end, cfra);
      // Such a strip added 0 to the count, so it must not use up a record.
      if (!start_side && !end_side) {
        continue;
      }
      const float y = float(index * TRANS_NLA_CHANNEL_STEP);
      tdn->id = ch->id;
      tdn->old_track = tdn->track = track;
      tdn->strip = strip;
      tdn->track_index = index;
      tdn->start[0] = strip->start;
      tdn->start[1] = y;
      tdn->end[0] = strip->end;
      tdn->end[1] = y;
      if (start_side) {
        tdn->handle = -1;
        trans_nla_end_fill(t, td++, tdn, tdn->start, y);
      }
      if (end_side) {
        // handle tells which ends are taken: -1 the start, 1 the end, 2 both. With both, the two
        // elements share this record through link.
        tdn->handle = start_side ? 2 : 1;
        trans_nla_end_fill(t, td++, tdn, tdn->end, y);
      }
      // A strip with both ends taken skips its second record, which stays zeroed. Code that walks
      // the records has to expect these blanks.
      tdn += (tdn->handle == 2) ? 2 : 1;
    }
  }
  TRANS_service_hooks.anim_channels_free(&channels);
}
