/* Dragging inside normal balls, HSV fields and wheels, colour bands, curve mappings and the
 * image scopes. Each handler has one modal state (BSTATE_NUM_EDIT) that consumes every event,
 * runs its drag step on pointer moves and applies live; the release exits. */
#include "UI_color_edit.h"

#include "MEM_guardedalloc.h"
#include "QKE_colorband.h"
#include "QKE_colortools.h"
#include "QVI_math_color.h"
#include "RNA_access.h"
#include "UI_draw.h"
#include "UI_interface.h"
#include "WM_event_types.h"
#include "colortools_types.h"
#include "interface_draw.h"
#include "interface_intern.h"
#include "rect_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// Block coordinates are what the handlers compare with but->x1 to but->y2. Without a region the
// window position is used as it stands. The cast to int drops the fraction toward zero, so the
// drag code works in whole units.
void event_block_coords(const uiBut *but, const uiHandleButtonData *data, const wmEvent *event,
                        int *mx, int *my)
{
  float x = event->win_x, y = event->win_y;
  if (data->region) {
    ui_window_to_block_coords(data->region, but->block, &x, &y);
  }
  *mx = int(x);
  *my = int(y);
}

bool is_press(const wmEvent *event, int kind)
{
  return event->kind == kind && event->state == WM_EVENT_PRESS;
}

bool is_release(const wmEvent *event, int kind)
{
  return event->kind == kind && event->state == WM_EVENT_RELEASE;
}

// Start and last are both set to the press position, so a pointer move that reports the same spot
// is not taken as movement, and steps that work with differences begin from a delta of zero.
void drag_begin(bContext *C, uiBut *but, uiHandleButtonData *data, int mx, int my)
{
  data->drag_start_x = data->drag_last_x = mx;
  data->drag_start_y = data->drag_last_y = my;
  uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
}

// Compares with the last position a drag step stored, not with the previous event. A step that
// returns without storing the position is therefore offered the whole distance again on the next
// move.
bool moved(const uiHandleButtonData *data, int mx, int my)
{
  return mx != data->drag_last_x || my != data->drag_last_y;
}

// The flags are set before the state change, so they are already in place for whatever the switch
// to BSTATE_EXIT runs.
void cancel_exit(bContext *C, uiBut *but, uiHandleButtonData *data)
{
  data->cancelled = 1;
  data->cancelled_by_escape = 1;
  uiButSetHandleState(C, but, BSTATE_EXIT);
}

void rgb_to_hsv_v(const float rgb[3], float hsv[3])
{
  QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &hsv[0], &hsv[1], &hsv[2]);
}

void hsv_to_rgb_v(const float hsv[3], float rgb[3])
{
  QVI_color_hsv_to_rgb(hsv[0], hsv[1], hsv[2], &rgb[0], &rgb[1], &rgb[2]);
}

/* The property's default colour into out; false for properties with fewer than 3 elements. */
bool default_color_get(uiBut *but, float out[3])
{
  if (!but->prop_ref || RNA_property_value_type(but->prop_ref) != PROP_FLOAT) {
    return false;
  }
  // Colours may carry a fourth element. The buffer holds the whole array and only the first three
  // values are copied to out, which stays untouched on every false return.
  const int len = RNA_property_array_count(&but->prop_owner, but->prop_ref);
  if (len < 3) {
    return false;
  }
  float *values = static_cast<float *>(
      MEM_alloc_block_zeroed(sizeof(float) * size_t(len), "reset_defaults - float"));
  if (!values) {
    return false;
  }
  RNA_property_float_default_array_read(&but->prop_owner, but->prop_ref, values);
  std::memcpy(out, values, sizeof(float) * 3);
  MEM_free_block(values);
  return true;
}

/* ZERO on a colour field: one HSV component (2 value, 1 saturation) from the default colour. */
int reset_component(bContext *C, uiBut *but, uiHandleButtonData *data, int component)
{
  float def[3];
  if (!default_color_get(but, def)) {
    return HANDLER_PASS;
  }
  float def_hsv[3], rgb[3], hsv[3];
  rgb_to_hsv_v(def, def_hsv);
  ui_get_but_vectorf(but, rgb);
  rgb_to_hsv_v(rgb, hsv);
  hsv[component] = def_hsv[component];
  hsv_to_rgb_v(hsv, rgb);
  ui_set_but_vectorf(but, rgb);
  // Keeps the edit copy equal to the property, since the HSV drag steps start from edit_vector and
  // not from the property.
  std::memcpy(data->edit_vector, rgb, sizeof(rgb));
  RNA_property_update_in_context(C, &but->prop_owner, but->prop_ref);
  ui_but_update(but);
  return HANDLER_CONSUMED;
}

/* The modal state shared by every type: pointer moves run step, the release exits. */
template <typename Step>
int num_edit_event(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event,
                   bool escape_cancels, Step step)
{
  // Normal balls, colour bands and curves pass false here. For them Escape falls through to the
  // end, where it is consumed without any effect.
  if (escape_cancels && is_press(event, ESC)) {
    cancel_exit(C, but, data);
    return HANDLER_CONSUMED;
  }
  int mx, my;
  event_block_coords(but, data, event, &mx, &my);
  if (event->kind == MOUSEMOVE && moved(data, mx, my)) {
    // A step returns 0 when it changed nothing, and the live apply is then skipped. The step
    // itself stores drag_last_x and drag_last_y, which moved() reads on the next event.
    if (step(mx, my)) {
      uiButApplyLive(C, but->block, but, data);
    }
  }
  else if (is_release(event, LEFTMOUSE)) {
    uiButSetHandleState(C, but, BSTATE_EXIT);
  }
  return HANDLER_CONSUMED;
}

/* The press that starts a drag: the drag begins at the pointer and its first step applies. */
template <typename Drag>
int press_drag_start(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event,
                     Drag drag)
{
  int mx, my;
  event_block_coords(but, data, event, &mx, &my);
  // Must come before the first step: the steps read drag_start and drag_last, and the scopes
  // choose between resizing and zooming from drag_start_y.
  drag_begin(C, but, data, mx, my);
  if (drag(but, data, mx, my)) {
    uiButApplyLive(C, but->block, but, data);
  }
  return HANDLER_CONSUMED;
}

CurveMapping *curve_mapping(uiBut *but)
{
  return static_cast<CurveMapping *>(but->data);
}

// Gives block units per curve unit, so dividing a pointer delta by the zoom yields a curve delta.
// A button 200 wide showing x from 0 to 0.5 has a zoomx of 400, and a move of 40 is then 0.1 on
// the curve. A view rectangle without extent gives no finite result, which uiCurveDrag tests for.
void curve_zoom(const uiBut *but, const CurveMapping *cumap, float *zoomx, float *zoomy)
{
  *zoomx = (but->x2 - but->x1) / (cumap->curr.xmax - cumap->curr.xmin);
  *zoomy = (but->y2 - but->y1) / (cumap->curr.ymax - cumap->curr.ymin);
}

// The clamp keeps an out-of-range cur from indexing outside the CM_TOT curves.
CurveMap *curve_shown(CurveMapping *cumap)
{
  return &cumap->cm[std::clamp(cumap->cur, 0, CM_TOT - 1)];
}

// An index outside the points clears the whole selection and selects nothing. Other flag bits of
// the points are kept.
void curve_select_only(CurveMap *cuma, int index)
{
  for (int i = 0; i < cuma->totpoint; i++) {
    cuma->curve[i].flag &= short(~CUMA_SELECT);
  }
  if (index >= 0 && index < cuma->totpoint) {
    cuma->curve[index].flag |= CUMA_SELECT;
  }
}

} // namespace

// Fills the buffers that the drag steps depend on, so it has to run before the first step. Vector
// types get two copies: vector_before stays at the starting value, which uiNormalDrag measures
// from, while edit_vector is rewritten by each step. Bands and curves are edited in place through
// the pointer in but->data, without a copy.
void uiColorEditDragStart(uiHandleButtonData *data, uiBut *but)
{
  switch (but->type) {
    case BTYPE_NORMAL:
    case BTYPE_HSVCUBE:
    case BTYPE_HSVCIRCLE:
      ui_get_but_vectorf(but, data->vector_before);
      std::memcpy(data->edit_vector, data->vector_before, sizeof(data->edit_vector));
      but->editing_vector = data->edit_vector;
      break;
    case BTYPE_COLORBAND:
      data->edit_colorband = but->data;
      but->editing_colorband = static_cast<ColorBand *>(but->data);
      break;
    case BTYPE_CURVE:
      data->edit_curves = but->data;
      break;
    default:
      break;
  }
}

/* Normal ball: the pointer offset moves a point over the sphere's disc of radius r; past the
 * rim it is mirrored back onto the back half. */

int uiNormalDrag(uiBut *but, uiHandleButtonData *data, int mx, int my)
{
  const float r = but->x2 - but->x1;
  const float *before = data->vector_before;
  float ofs[2] = {0.0f, 0.0f};
  // Turns the starting normal back into a position on the plane, so the ball does not jump on the
  // press. A front-facing normal lies inside the disc at r times its x and y.
  if (before[2] > 0.0f) {
    ofs[0] = r * before[0];
    ofs[1] = r * before[1];
  }
  else if (before[2] > -1.0f) {
    // A back-facing normal lies outside the rim, at distance 2r - r * len, the inverse of the
    // mirroring below. With r = 100 and (0.6, 0, -0.8) the offset is 200 - 60 = 140. The test on
    // len avoids dividing by zero.
    const float len = std::sqrt(before[0] * before[0] + before[1] * before[1]);
    if (len > 0.0f) {
      const float m = r / len;
      ofs[0] = 2.0f * m * before[0] - r * before[0];
      ofs[1] = 2.0f * m * before[1] - r * before[1];
    }
  }
  const float p[2] = {ofs[0] + float(mx - data->drag_start_x),
                      ofs[1] + float(my - data->drag_start_y)};
  const float len2 = p[0] * p[0] + p[1] * p[1];
  float *vec = data->edit_vector;
  if (len2 < r * r) {
    vec[0] = p[0];
    vec[1] = p[1];
    vec[2] = std::sqrt(r * r - len2);
  }
  else if (len2 > 0.0f) {
    // Scales the point to the distance 2r - |p|, so it moves back toward the centre as the pointer
    // moves away from the rim. For r = 100 and p = (140, 0), f is about 0.43, q is (60, 0) and z
    // is -80, which normalises to (0.6, 0, -0.8). Beyond 2r the factor turns negative and the
    // point crosses to the opposite side; from 3r on the test below fails.
    const float f = 2.0f * r / std::sqrt(len2) - 1.0f;
    const float q[2] = {p[0] * f, p[1] * f};
    const float qlen2 = q[0] * q[0] + q[1] * q[1];
    if (qlen2 < r * r) {
      vec[0] = q[0];
      vec[1] = q[1];
      vec[2] = -std::sqrt(r * r - qlen2);
    }
  }
  // The vector is still scaled by r at this point. A length near zero is stored as a plain zero
  // vector instead of being divided by.
  const float l2 = vec[0] * vec[0] + vec[1] * vec[1] + vec[2] * vec[2];
  if (l2 < 1e-35f) {
    vec[0] = vec[1] = vec[2] = 0.0f;
  }
  else {
    const float inv = 1.0f / std::sqrt(l2);
    vec[0] *= inv;
    vec[1] *= inv;
    vec[2] *= inv;
  }
  data->drag_last_x = mx;
  data->drag_last_y = my;
  return 1;
}

int uiHandleNormalButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C)
{
  if (data->state == BSTATE_HOVER) {
    if (!is_press(event, LEFTMOUSE)) {
      return HANDLER_PASS;
    }
    return press_drag_start(C, but, data, event, uiNormalDrag);
  }
  if (data->state == BSTATE_NUM_EDIT) {
    return num_edit_event(C, but, data, event, false,
                          [&](int mx, int my) { return uiNormalDrag(but, data, mx, my); });
  }
  return HANDLER_PASS;
}

/* HSV fields: the pointer's fractions across and up set the channels of the field's layout. */

int uiHsvCubeDrag(uiBut *but, uiHandleButtonData *data, int mx, int my)
{
  float hsv[3];
  rgb_to_hsv_v(data->edit_vector, hsv);
  const float w = but->x2 - but->x1, h = but->y2 - but->y1;
  // Fractions are clamped, so a pointer dragged outside the field holds the nearest edge. A field
  // without width or height gives 0 instead of a division by zero.
  const float fx = w != 0.0f ? std::clamp((float(mx) - but->x1) / w, 0.0f, 1.0f) : 0.0f;
  const float fy = h != 0.0f ? std::clamp((float(my) - but->y1) / h, 0.0f, 1.0f) : 0.0f;
  switch (int(but->extra1)) {
    case 0:
      hsv[2] = fx;
      hsv[1] = fy;
      break;
    case 1:
      hsv[0] = fx;
      hsv[2] = fy;
      break;
    case 2:
      hsv[0] = fx;
      hsv[1] = fy;
      break;
    case 3:
      hsv[0] = fx;
      break;
    case 4:
      hsv[1] = fx;
      break;
    case 5:
      hsv[2] = fx;
      break;
    case 9: {
      // Here the value spans the soft range instead of 0 to 1: with limits 0 and 2, a quarter of
      // the way up gives 0.5.
      float v = but->soft_min + fy * (but->soft_max - but->soft_min);
      if (ui_but_color_managed(but)) {
        v = QVI_color_srgb_to_linear(v);
      }
      // The conversion to linear raises values above 1, so 2 becomes more than 4. The cap brings
      // the result back within the soft maximum.
      hsv[2] = std::min(v, but->soft_max);
      break;
    }
    default:
      break;
  }
  hsv_to_rgb_v(hsv, data->edit_vector);
  data->drag_last_x = mx;
  data->drag_last_y = my;
  return 1;
}

int uiHandleHsvCubeButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                          bContext *C)
{
  if (data->state == BSTATE_HOVER) {
    if (is_press(event, LEFTMOUSE)) {
      return press_drag_start(C, but, data, event, uiHsvCubeDrag);
    }
    // Only layout 9 resets its value with ZERO; the other layouts pass the key on.
    if (is_press(event, ZERO) && but->extra1 == 9.0f) {
      return reset_component(C, but, data, 2);
    }
    return HANDLER_PASS;
  }
  if (data->state == BSTATE_NUM_EDIT) {
    return num_edit_event(C, but, data, event, true,
                          [&](int mx, int my) { return uiHsvCubeDrag(but, data, mx, my); });
  }
  return HANDLER_PASS;
}

int uiHsvCircleDrag(uiBut *but, uiHandleButtonData *data, int mx, int my)
{
  float hsv[3];
  rgb_to_hsv_v(data->edit_vector, hsv);
  /* A hue can be picked for black only with some value. */
  if (but->extra2 == 1.0f && hsv[2] == 0.0f) {
    // At value 0 the conversion to RGB gives black whatever the hue and saturation, so the picked
    // hue would be lost when the next step converts edit_vector back. The small value keeps it
    // recoverable.
    hsv[2] = 0.0001f;
  }
  // The initialiser lists both x limits first and then both y limits, unlike the usual corner
  // order.
  const rcti rect = {int(but->x1), int(but->x2), int(but->y1), int(but->y2)};
  UI_color_wheel_hs_at(&hsv[0], &hsv[1], &rect, float(mx), float(my));
  hsv_to_rgb_v(hsv, data->edit_vector);
  data->drag_last_x = mx;
  data->drag_last_y = my;
  return 1;
}

// Writes but->hsv to the property. With data given, edit_vector follows, so a drag that goes on
// after a wheel step continues from the new colour. data may be null when no edit is running.
void uiButApplyHsv(uiBut *but, uiHandleButtonData *data)
{
  float rgb[3] = {0.0f, 0.0f, 0.0f};
  hsv_to_rgb_v(but->hsv, rgb);
  ui_set_but_vectorf(but, rgb);
  if (data) {
    std::memcpy(data->edit_vector, rgb, sizeof(rgb));
  }
}

int uiHandleHsvCircleButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                            bContext *C)
{
  if (data->state == BSTATE_HOVER) {
    if (is_press(event, LEFTMOUSE)) {
      return press_drag_start(C, but, data, event, uiHsvCircleDrag);
    }
    if (is_press(event, ZERO)) {
      return reset_component(C, but, data, 1);
    }
    return HANDLER_PASS;
  }
  if (data->state == BSTATE_NUM_EDIT) {
    // The wheel changes the value while the mouse button is held on the colour wheel, 0.05 per
    // event and limited to 0 to 1, so 0.98 goes up to 1.0. It is handled before num_edit_event,
    // which would consume it without effect. While hovering, wheel events are passed on.
    if (event->kind == WHEELUPMOUSE || event->kind == WHEELDOWNMOUSE) {
      const float step = event->kind == WHEELUPMOUSE ? 0.05f : -0.05f;
      but->hsv[2] = std::clamp(but->hsv[2] + step, 0.0f, 1.0f);
      uiButApplyHsv(but, data);
      uiButApplyLive(C, but->block, but, data);
      return HANDLER_CONSUMED;
    }
    return num_edit_event(C, but, data, event, true,
                          [&](int mx, int my) { return uiHsvCircleDrag(but, data, mx, my); });
  }
  return HANDLER_PASS;
}

/* Colour bands. */

int uiColorStopCompare(const void *a, const void *b)
{
  const CBData *x = static_cast<const CBData *>(a);
  const CBData *y = static_cast<const CBData *>(b);
  if (x->pos > y->pos) {
    return 1;
  }
  if (x->pos < y->pos) {
    return -1;
  }
  return 0;
}

// Sorts the stops by position while cur keeps naming the same stop. Each stop is tagged with its
// old index, the tag travels with it through the sort, and the stop whose tag equals the old cur
// gives the new one. For positions 0.2, 0.9, 0.5 and cur 1, the order becomes 0.2, 0.5, 0.9 and
// cur becomes 2. Tags are needed because positions can be equal and qsort promises no order among
// equal elements.
void uiColorbandSort(ColorBand *coba)
{
  const int tot = std::min(int(coba->tot), MAXCOLORBAND);
  if (tot < 2) {
    return;
  }
  for (int a = 0; a < tot; a++) {
    coba->data[a].cur = a;
  }
  std::qsort(coba->data, size_t(tot), sizeof(CBData), uiColorStopCompare);
  for (int a = 0; a < tot; a++) {
    if (coba->data[a].cur == coba->cur) {
      coba->cur = short(a);
      break;
    }
  }
}

// Moves the stop by the horizontal delta since the last step, so it keeps its distance to the
// pointer instead of jumping under it. On a band 200 wide, a move of 10 adds 0.05. Vertical
// movement alone returns 0 and applies nothing.
int uiColorbandDrag(uiBut *but, uiHandleButtonData *data, int mx)
{
  ColorBand *coba = static_cast<ColorBand *>(data->edit_colorband);
  CBData *stop = static_cast<CBData *>(data->drag_color_stop);
  if (mx == data->drag_last_x || !coba || !stop) {
    return 0;
  }
  const float width = but->x2 - but->x1;
  if (width != 0.0f) {
    stop->pos = std::clamp(stop->pos + float(mx - data->drag_last_x) / width, 0.0f, 1.0f);
  }
  uiColorbandSort(coba);
  // The sort moves stops between array places, so the old pointer may now address a different
  // stop. It is taken again from cur, which the sort has kept on the dragged one.
  data->drag_color_stop = &coba->data[std::clamp(int(coba->cur), 0, MAXCOLORBAND - 1)];
  data->drag_last_x = mx;
  return 1;
}

int uiHandleColorbandButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                            bContext *C)
{
  if (data->state == BSTATE_HOVER) {
    ColorBand *coba = static_cast<ColorBand *>(but->data);
    if (!is_press(event, LEFTMOUSE) || !coba) {
      return HANDLER_PASS;
    }
    int mx, my;
    event_block_coords(but, data, event, &mx, &my);
    const float width = but->x2 - but->x1;
    if (event->ctrl_key) {
      /* The last of the 32 places stays free. */
      if (coba->tot >= 0 && coba->tot < MAXCOLORBAND - 1 && width != 0.0f) {
        const float pos = (float(mx) - but->x1) / width;
        float col[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The new stop takes the colour the band already has at that position, so adding it there
        // does not bring in a foreign colour.
        QKE_colorband_evaluate(coba, pos, col);
        CBData &stop = coba->data[coba->tot];
        stop = {col[0], col[1], col[2], col[3], pos, 0};
        // cur must name the new stop before the sort, which then carries the selection to its
        // sorted place. The stop was written to the first free place, index tot, before tot grows
        // to include it.
        coba->cur = coba->tot;
        coba->tot++;
        uiColorbandSort(coba);
      }
      // Adding a stop ends the interaction at once; no drag follows, even when the band had no
      // room.
      uiButSetHandleState(C, but, BSTATE_EXIT);
      return HANDLER_CONSUMED;
    }
    data->drag_start_x = data->drag_last_x = mx;
    data->drag_start_y = data->drag_last_y = my;
    int best = -1, best_dist = 0;
    const int tot = std::clamp(int(coba->tot), 0, MAXCOLORBAND);
    for (int a = 0; a < tot; a++) {
      int dist = std::abs(int(but->x1 + width * coba->data[a].pos) - mx);
      if (a == coba->cur) {
        // The handicap lets a stop hidden under the active one be picked: at the same position the
        // active stop counts 5 and the other 0. The active stop itself is still hit up to 6 away,
        // any other up to 11.
        dist += 5;
      }
      if (dist < 12 && (best < 0 || dist < best_dist)) {
        best = a;
        best_dist = dist;
      }
    }
    // With no stop near the pointer cur stays, and the drag then moves the current stop from
    // wherever it is.
    if (best >= 0) {
      coba->cur = short(best);
    }
    uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
    data->edit_colorband = coba;
    data->drag_color_stop = &coba->data[std::clamp(int(coba->cur), 0, MAXCOLORBAND - 1)];
    return HANDLER_CONSUMED;
  }
  if (data->state == BSTATE_NUM_EDIT) {
    return num_edit_event(C, but, data, event, false,
                          [&](int mx, int) { return uiColorbandDrag(but, data, mx); });
  }
  return HANDLER_PASS;
}

/* Curve mappings: points are picked within about 14 pixels, or inserted where the pointer is
 * near the curve's line; elsewhere the drag pans the view. */

int uiCurveDrag(uiBut *but, uiHandleButtonData *data, int snap, int mx, int my)
{
  CurveMapping *cumap = curve_mapping(but);
  if (!cumap) {
    return 0;
  }
  CurveMap *cuma = curve_shown(cumap);
  float zoomx, zoomy;
  curve_zoom(but, cumap, &zoomx, &zoomy);
  // Both branches divide by the zoom, so a button or view without a usable size ends the step
  // before infinity or NaN can reach the points or the view.
  if (!std::isfinite(zoomx) || !std::isfinite(zoomy) || zoomx == 0.0f || zoomy == 0.0f) {
    return 0;
  }
  // Snapping waits until the pointer is 3 away from the press, so a ctrl-click does not pull the
  // point onto the grid.
  if (snap) {
    const float dx = float(mx - data->drag_start_x), dy = float(my - data->drag_start_y);
    if (std::sqrt(dx * dx + dy * dy) < 3.0f) {
      snap = 0;
    }
  }
  if (data->drag_point_index >= 0) {
    const float dx = float(mx - data->drag_last_x) / zoomx;
    const float dy = float(my - data->drag_last_y) / zoomy;
    bool point_moved = false;
    for (int i = 0; i < cuma->totpoint; i++) {
      CurveMapPoint &p = cuma->curve[i];
      if (!(p.flag & CUMA_SELECT)) {
        continue;
      }
      const float x0 = p.x, y0 = p.y;
      p.x += dx;
      p.y += dy;
      if (snap) {
        // Rounds to the nearest eighth: 0.3 * 8 + 0.5 = 2.9, floored to 2, gives 0.25.
        p.x = 0.125f * std::floor(0.5f + p.x * 8.0f);
        p.y = 0.125f * std::floor(0.5f + p.y * 8.0f);
      }
      if (p.x != x0 || p.y != y0) {
        point_moved = true;
      }
    }
    QKE_curvemapping_changed(cumap, 0);
    data->drag_changed = 1;
    // The last position is deliberately left alone here. While snapping, a small delta is rounded
    // away, and keeping the old position lets deltas add up until they reach the next grid line.
    // From 0.25 the point jumps to 0.375 once the pointer has covered 0.0625.
    if (!point_moved) {
      return 0;
    }
    data->drag_last_x = mx;
    data->drag_last_y = my;
    return 1;
  }
  float offsx = float(mx - data->drag_last_x) / zoomx;
  float offsy = float(my - data->drag_last_y) / zoomy;
  rctf &curr = cumap->curr;
  const rctf &clipr = cumap->clipr;
  // Shortens the pan so that the view stops at the clip rectangle. With curr.xmin 0.1, clipr.xmin
  // 0 and an offset of 0.3, the offset becomes 0.1 and the view ends exactly at 0. Both edges then
  // shift by the same amount, which keeps the zoom unchanged.
  if (cumap->flag & CUMA_DO_CLIP) {
    if (curr.xmin - offsx < clipr.xmin) {
      offsx = curr.xmin - clipr.xmin;
    }
    else if (curr.xmax - offsx > clipr.xmax) {
      offsx = curr.xmax - clipr.xmax;
    }
    if (curr.ymin - offsy < clipr.ymin) {
      offsy = curr.ymin - clipr.ymin;
    }
    else if (curr.ymax - offsy > clipr.ymax) {
      offsy = curr.ymax - clipr.ymax;
    }
  }
  curr.xmin -= offsx;
  curr.xmax -= offsx;
  curr.ymin -= offsy;
  curr.ymax -= offsy;
  data->drag_last_x = mx;
  data->drag_last_y = my;
  return 1;
}

// Decides what the coming drag will do by setting drag_point_index: a point that was hit, a point
// inserted on the line, or -1 for a pan. No drag step runs on the press itself.
static void curve_press(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event)
{
  CurveMapping *cumap = curve_mapping(but);
  CurveMap *cuma = curve_shown(cumap);
  int mx, my;
  event_block_coords(but, data, event, &mx, &my);
  float zoomx, zoomy;
  curve_zoom(but, cumap, &zoomx, &zoomy);
  // The pointer in curve coordinates. For a button 200 wide showing 0 to 1, a press 50 from the
  // left edge gives 0.25.
  const float fx = (float(mx) - but->x1) / zoomx + cumap->curr.xmin;
  const float fy = (float(my) - but->y1) / zoomy + cumap->curr.ymin;
  // Inserting comes before the search, so the search can find the new point under the pointer and
  // the drag can go on with it.
  if (event->ctrl_key) {
    QKE_curvemap_insert(cuma, fx, fy);
    QKE_curvemapping_changed(cumap, 0);
  }
  int sel = -1;
  // A squared distance, which spares the square root: 200 is about 14.1 squared. Measuring in
  // button space keeps the reach the same at any zoom.
  float best = 200.0f;
  for (int i = 0; i < cuma->totpoint; i++) {
    const float px = but->x1 + zoomx * (cuma->curve[i].x - cumap->curr.xmin);
    const float py = but->y1 + zoomy * (cuma->curve[i].y - cumap->curr.ymin);
    const float d2 = (px - float(mx)) * (px - float(mx)) + (py - float(my)) * (py - float(my));
    if (d2 < best) {
      best = d2;
      sel = i;
    }
  }
  if (sel < 0 && !cuma->table) {
    QKE_curvemap_make_table(cuma, &cumap->clipr);
  }
  if (sel < 0 && cuma->table) {
    // The table has CM_TABLE + 1 samples, hence the inclusive bound. The tolerance of 0.05 is in
    // curve units, so on screen it widens as the view zooms in.
    for (int i = 0; i <= CM_TABLE; i++) {
      if (std::fabs(cuma->table[i].x - fx) < 0.05f && std::fabs(cuma->table[i].y - fy) < 0.05f) {
        QKE_curvemap_insert(cuma, fx, fy);
        QKE_curvemapping_changed(cumap, 0);
        for (int a = 0; a < cuma->totpoint; a++) {
          // The insertion does not report an index, so the new point is looked up by its exact x.
          // If no point has it, sel stays -1 and the press becomes a pan.
          if (cuma->curve[a].x == fx) {
            sel = a;
          }
        }
        break;
      }
    }
  }
  if (sel < 0) {
    /* A pan: nothing will be applied. */
    data->cancelled = 1;
  }
  else if (event->shift_key) {
    cuma->curve[sel].flag ^= CUMA_SELECT;
  }
  else {
    curve_select_only(cuma, sel);
  }
  data->drag_point_index = sel;
  data->drag_changed = 0;
  drag_begin(C, but, data, mx, my);
}

int uiHandleCurveButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C)
{
  CurveMapping *cumap = curve_mapping(but);
  if (!cumap) {
    return HANDLER_PASS;
  }
  if (data->state == BSTATE_HOVER) {
    if (!is_press(event, LEFTMOUSE)) {
      return HANDLER_PASS;
    }
    curve_press(C, but, data, event);
    return HANDLER_CONSUMED;
  }
  if (data->state != BSTATE_NUM_EDIT) {
    return HANDLER_PASS;
  }
  // Handled here because num_edit_event would only exit on the release, while a moved curve first
  // needs its closing QKE_curvemapping_changed call with 1 in place of the 0 used during the drag.
  if (is_release(event, LEFTMOUSE)) {
    if (data->drag_point_index >= 0) {
      if (data->drag_changed) {
        QKE_curvemapping_changed(cumap, 1);
      }
      else if (!event->shift_key) {
        // A click without a drag step leaves just the clicked point selected. The index is still
        // valid because no step has called QKE_curvemapping_changed since the press.
        curve_select_only(curve_shown(cumap), data->drag_point_index);
      }
    }
    uiButSetHandleState(C, but, BSTATE_EXIT);
    return HANDLER_CONSUMED;
  }
  return num_edit_event(C, but, data, event, false, [&](int mx, int my) {
    // ctrl is read from each event, so snapping can be switched on and off in the middle of a
    // drag.
    return uiCurveDrag(but, data, event->ctrl_key != 0, mx, my);
  });
}

/* Scopes: a drag that starts at the bottom grip resizes, elsewhere it zooms. */

static bool scope_resizes(const uiBut *but, const uiHandleButtonData *data)
{
  return float(data->drag_start_y) < but->y1 + 9.0f;
}

// Pulling the bottom edge down enlarges the scope: at a height of 100, a press at y 5 and the
// pointer at -15 give 120.
static int scope_height(const uiBut *but, const uiHandleButtonData *data, int my)
{
  return int(but->y2 - but->y1) + (data->drag_start_y - my);
}

int uiHistogramDrag(uiBut *but, uiHandleButtonData *data, int mx, int my)
{
  Histogram *hist = static_cast<Histogram *>(but->data);
  if (!hist) {
    return 0;
  }
  const float dy = float(my - data->drag_last_y);
  if (scope_resizes(but, data)) {
    hist->height = scope_height(but, data, my);
  }
  else {
    // Within the allowed range ymax is at least 1, so the min() yields 1 and each unit of movement
    // changes ymax by 0.5: from 1, a move up of 10 gives 6. A stored value below 1 takes smaller
    // steps but is raised to 1 by the clamp.
    hist->ymax = std::clamp(hist->ymax + 0.5f * std::min(hist->ymax * hist->ymax, 1.0f) * dy,
                            1.0f, 100.0f);
  }
  data->drag_last_x = mx;
  data->drag_last_y = my;
  return 1;
}

int uiWaveformDrag(uiBut *but, uiHandleButtonData *data, int mx, int my)
{
  Scopes *scopes = static_cast<Scopes *>(but->data);
  if (!scopes) {
    return 0;
  }
  const float dy = float(my - data->drag_last_y);
  if (scope_resizes(but, data)) {
    scopes->wavefrm_height = scope_height(but, data, my);
  }
  else {
    // A move of 200 changes the factor by 1.0, within the limits 0.5 and 2.
    scopes->wavefrm_yfac = std::clamp(scopes->wavefrm_yfac + dy / 200.0f, 0.5f, 2.0f);
  }
  data->drag_last_x = mx;
  data->drag_last_y = my;
  return 1;
}

int uiVectorscopeDrag(uiBut *but, uiHandleButtonData *data, int mx, int my)
{
  Scopes *scopes = static_cast<Scopes *>(but->data);
  if (!scopes) {
    return 0;
  }
  // There is nothing to zoom here, so a drag that starts above the grip changes no setting; it
  // still tracks the pointer and returns 1.
  if (scope_resizes(but, data)) {
    scopes->vecscope_height = scope_height(but, data, my);
  }
  data->drag_last_x = mx;
  data->drag_last_y = my;
  return 1;
}

// Shared event handling for the three scopes; drag is the scope's own step. zero_value points at
// the setting that ZERO puts back to 1.0. With a null pointer the key is passed on, as for the
// vectorscope or a button without data.
template <typename Drag>
static int scope_event(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C,
                       Drag drag, float *zero_value)
{
  if (data->state == BSTATE_HOVER) {
    if (is_press(event, LEFTMOUSE)) {
      return press_drag_start(C, but, data, event, drag);
    }
    if (is_press(event, ZERO) && zero_value) {
      *zero_value = 1.0f;
      uiButSetHandleState(C, but, BSTATE_EXIT);
      return HANDLER_CONSUMED;
    }
    return HANDLER_PASS;
  }
  if (data->state == BSTATE_NUM_EDIT) {
    return num_edit_event(C, but, data, event, true,
                          [&](int mx, int my) { return drag(but, data, mx, my); });
  }
  return HANDLER_PASS;
}

int uiHandleHistogramButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                            bContext *C)
{
  Histogram *hist = static_cast<Histogram *>(but->data);
  // The address is taken only when there is data. Without it the drag step returns 0, so a press
  // still enters the edit state but applies nothing.
  return scope_event(event, but, data, C, uiHistogramDrag, hist ? &hist->ymax : nullptr);
}

int uiHandleWaveformButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                           bContext *C)
{
  Scopes *scopes = static_cast<Scopes *>(but->data);
  return scope_event(event, but, data, C, uiWaveformDrag,
                     scopes ? &scopes->wavefrm_yfac : nullptr);
}

int uiHandleVectorscopeButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                              bContext *C)
{
  return scope_event(event, but, data, C, uiVectorscopeDrag, nullptr);
}
