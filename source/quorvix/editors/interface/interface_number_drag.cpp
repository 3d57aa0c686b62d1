/* Number fields, sliders and scroll bars: their event handlers and the arithmetic that turns
 * pointer movement into values. */
#include "UI_number_drag.h"

#include "UI_color_edit.h"
#include "UI_interface.h"
#include "UI_text_edit.h"
#include "interface_intern.h"

#include "QKE_global.h"
#include "WM_event_types.h"
#include "userdef_types.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

/* Pixels the pointer must move before a press becomes a drag. */
constexpr int DRAG_THRESHOLD = 4;

// Separates the types that edit a single number from the rest, which uiDragEditStart hands over to
// the color editing code.
static bool is_drag_type(int type)
{
  switch (type) {
    case BTYPE_NUMBER:
    case BTYPE_NUMBER_ABS:
    case BTYPE_SLIDER:
    case BTYPE_NUMSLIDER:
    case BTYPE_HSVSLIDER:
    case BTYPE_SCROLL:
      return true;
    default:
      return false;
  }
}

// Needs both the user preference and a number field. It switches two things together:
// uiHandleNumberButton then passes window x instead of block x, and uiNumDrag adds pixel distance
// to the start value instead of moving a fraction of the range.
static bool continuous_grab(const uiBut *but)
{
  return (QKE_userdef.uiflag & USER_CONTINUOUS_MOUSE) &&
         (but->type == BTYPE_NUMBER || but->type == BTYPE_NUMBER_ABS);
}

// From here on editing_value points into data, so data must stay alive until uiDragEditStop clears
// the pointer. drag_start_x and drag_last_x are left alone, because the handlers set them from the
// press before they enter BSTATE_NUM_EDIT.
void uiDragEditStart(uiHandleButtonData *data, uiBut *but)
{
  if (!is_drag_type(but->type)) {
    uiColorEditDragStart(data, but);
    return;
  }
  const double value = ui_but_get_value(but);
  data->edit_value = data->value_before = data->drag_start_value = value;
  but->editing_value = &data->edit_value;
  const float range = but->soft_max - but->soft_min;
  // The fraction is the value's place in the soft range: 2.5 in 0 to 10 gives 0.25. An empty range
  // would divide by zero, so it counts as 0.
  data->drag_fraction = range == 0.0f ? 0.0f : float((value - but->soft_min) / range);
  data->drag_start_fraction = data->drag_fraction;
  data->drag_pending = 1;
  data->drag_changed = 0;
}

void uiDragEditStop(uiHandleButtonData *data, uiBut *but)
{
  but->editing_value = nullptr;
  but->editing_vector = nullptr;
  but->editing_colorband = nullptr;
  but->editing_curvemap = nullptr;
  data->drag_start_x = 0;
  data->drag_last_x = 0;
  data->drag_changed = 0;
  data->drag_color_stop = nullptr;
  data->drag_point_index = 0;
}

/* Snapping. */

float uiSnapFloat(float value, float soft_min, float soft_max, float range, int snap)
{
  // The soft ends pass through unrounded; otherwise rounding down would make an end such as 2.55
  // unreachable while snapping.
  if (snap == 0 || value == soft_min || value == soft_max) {
    return value;
  }
  // Snap 1 is the coarse grid and any other nonzero value a grid ten times finer; both widen with
  // the range. In a range of 10, 7.36 becomes 7 with snap 1 and 7.3 with snap 2. Rounding goes
  // down, so the result can fall below soft_min and callers have to clamp it.
  if (snap == 1) {
    if (range < 2.1f) {
      return std::floor(value * 10.0f) * 0.1f;
    }
    if (range < 21.0f) {
      return std::floor(value);
    }
    return std::floor(value / 10.0f) * 10.0f;
  }
  if (range < 2.1f) {
    return std::floor(value * 100.0f) * 0.01f;
  }
  if (range < 21.0f) {
    return std::floor(value * 10.0f) * 0.1f;
  }
  return std::floor(value);
}

int uiSnapInt(int value, float soft_min, float soft_max, int snap)
{
  if (snap == 0 || float(value) == soft_min || float(value) == soft_max) {
    return value;
  }
  // Integer division cuts towards zero: 37 gives 30 and -37 gives -30. Unlike in uiSnapFloat, snap
  // 2 is the wider grid here.
  return snap == 1 ? (value / 10) * 10 : (value / 100) * 100;
}

/* Number drag. */

static int num_drag_continuous(uiBut *but, uiHandleButtonData *data, int x, float factor,
                               int snap)
{
  const float softmin = but->soft_min, softmax = but->soft_max;
  const float range = softmax - softmin;
  double value;
  if (ui_but_is_float(but)) {
    // With extra1 at 10 and factor 1 a pixel is worth 0.1, so 30 pixels add 3 to the start value.
    const float step = factor * but->extra1 * 0.01f;
    value = uiSnapFloat(float(data->drag_start_value + double(x - data->drag_start_x) * step),
                        softmin, softmax, range, snap);
    if (value < softmin) {
      if (step != 0.0f) {
        // Past a limit the drag start moves by the overshoot, so that turning back takes effect at
        // once. With start value 1, soft_min 0 and step 0.1, a pointer 20 pixels left of the start
        // gives -1; the start moves 10 pixels left and the same pointer position now gives 0.
        data->drag_start_x -= int(float(softmin - value) / step);
      }
      value = softmin;
    }
    else if (value > softmax) {
      if (step != 0.0f) {
        data->drag_start_x += int(float(value - softmax) / step);
      }
      value = softmax;
    }
    data->drag_last_x = x;
    if (value == data->edit_value) {
      return 0;
    }
  }
  else {
    // Integers take their rate from the range alone, without factor: 16 pixels per unit up to a
    // range of 32, two up to 256 and one beyond that.
    const float step = range > 256.0f ? 1.0f : range > 32.0f ? 0.5f : 0.0625f;
    int v = int(data->drag_start_value + double(x - data->drag_start_x) * step);
    v = uiSnapInt(v, softmin, softmax, snap);
    if (float(v) < softmin) {
      data->drag_start_x -= int((softmin - float(v)) / step);
      v = int(softmin);
    }
    else if (float(v) > softmax) {
      data->drag_start_x += int((float(v) - softmax) / step);
      v = int(softmax);
    }
    data->drag_last_x = x;
    if (v == int(data->edit_value)) {
      return 0;
    }
    value = v;
  }
  data->edit_value = value;
  // Stays set for the rest of the drag, even if the value returns to where it began; the release
  // handlers use it to tell a drag from a click.
  data->drag_changed = 1;
  return 1;
}

int uiNumDrag(uiBut *but, uiHandleButtonData *data, int x, float factor, int snap)
{
  if (x == data->drag_last_x) {
    return 0;
  }
  if (data->drag_pending) {
    // After a press at 100, 103 is still a click and 104 starts the drag. Moving drag_start_x to
    // that point keeps the continuous mode from jumping by the threshold distance.
    if (std::abs(x - data->drag_start_x) < DRAG_THRESHOLD) {
      return 0;
    }
    data->drag_pending = 0;
    data->drag_start_x = x;
  }
  if (continuous_grab(but)) {
    return num_drag_continuous(but, data, x, factor, snap);
  }
  const float softmin = but->soft_min, softmax = but->soft_max;
  const float range = softmax - softmin;
  const bool is_float = ui_but_is_float(but);
  // Pointer travel that covers the whole range. Small integer ranges need less of it, and a factor
  // of 0.1 stretches 500 pixels to 5000.
  float pixels = is_float ? 500.0f : range < 25.0f ? 50.0f : range < 100.0f ? 200.0f : 500.0f;
  pixels /= factor;
  float step = float(x - data->drag_last_x) / pixels;
  // Wide ranges speed up with distance from the drag start: a float moves at a fifth of full speed
  // 100 pixels away and at full speed at 500, an integer at 250.
  if (is_float && range > 11.0f) {
    step *= 0.002f * float(std::abs(data->drag_start_x - x));
  }
  else if (!is_float && range > 129.0f) {
    step *= 0.004f * float(std::abs(data->drag_start_x - x));
  }
  // The fraction keeps the unsnapped position, so movements too small to reach the next snapped
  // value still add up.
  data->drag_fraction = std::clamp(data->drag_fraction + step, 0.0f, 1.0f);
  data->drag_last_x = x;
  const float value = softmin + range * data->drag_fraction;
  if (!is_float) {
    int v = int(std::floor(value + 0.5f));
    v = uiSnapInt(v, softmin, softmax, snap);
    // Snapping can leave the range: with soft_min 15, 17 snaps to 10 and is brought back to 15.
    v = std::clamp(v, int(softmin), int(softmax));
    if (v == int(data->edit_value)) {
      return 0;
    }
    data->edit_value = v;
  }
  else {
    const float v = std::clamp(uiSnapFloat(value, softmin, softmax, range, snap), softmin, softmax);
    if (double(v) == data->edit_value) {
      return 0;
    }
    data->edit_value = v;
  }
  data->drag_changed = 1;
  return 1;
}

/* Slider drag. */

int uiSliderDrag(uiBut *but, uiHandleButtonData *data, int x, int fine, int snap)
{
  // The position is absolute: distance from the press plus the fraction at the press. There is no
  // threshold as in uiNumDrag, so the first movement that changes the value counts as a drag.
  const float softmin = but->soft_min, softmax = but->soft_max;
  const float range = softmax - softmin;
  const float width = but->x2 - but->x1, height = but->y2 - but->y1;
  float pixels;
  if (but->type == BTYPE_HSVSLIDER) {
    pixels = width / 2.0f - 5.0f * but->aspect;
  }
  else if (but->type == BTYPE_SCROLL) {
    // The negative height makes downward movement raise the value of a vertical bar. extra1
    // shortens the travel: range 90, extra1 10 and a width of 200 give 180 pixels for the whole
    // range.
    const float size = width > height ? width : -height;
    pixels = range * size / (range + but->extra1);
  }
  else {
    pixels = width - 5.0f * but->aspect;
  }
  float f = float(x - data->drag_start_x) / pixels + data->drag_start_fraction;
  if (fine) {
    // Only the distance from the start fraction is divided, so nothing jumps at the press point:
    // start 0.5 and 0.7 under the pointer give 0.52.
    f = data->drag_start_fraction + (f - data->drag_start_fraction) / 10.0f;
  }
  f = std::clamp(f, 0.0f, 1.0f);
  float v = softmin + f * range;
  int iv = int(std::floor(v + 0.5f));
  // The same grids as uiSnapFloat, with fine choosing the narrower one; integers snap to tens
  // either way. The clamps below bring back results rounded under soft_min.
  if (snap && v != softmin && v != softmax) {
    if (ui_but_is_float(but)) {
      if (fine) {
        v = range < 2.1f ? std::floor(v * 100.0f) * 0.01f :
            range >= 21.0f ? std::floor(v) :
                             std::floor(v * 10.0f) * 0.1f;
      }
      else {
        v = range < 2.1f ? std::floor(v * 10.0f) * 0.1f :
            range >= 21.0f ? std::floor(v / 10.0f) * 10.0f :
                             std::floor(v);
      }
    }
    else {
      iv = (iv / 10) * 10;
    }
  }
  if (ui_but_is_float(but)) {
    v = std::clamp(v, softmin, softmax);
    if (double(v) == data->edit_value) {
      return 0;
    }
    data->edit_value = v;
  }
  else {
    iv = std::clamp(iv, int(softmin), int(softmax));
    if (iv == int(std::floor(data->edit_value + 0.5))) {
      return 0;
    }
    data->edit_value = iv;
  }
  data->drag_changed = 1;
  return 1;
}

/* Handlers. */

static int event_x(const uiBut *but, const uiHandleButtonData *data, const wmEvent *event,
                   bool window_x)
{
  // Window x serves continuous dragging, where only differences count. Comparing with the button's
  // rectangle needs block coordinates.
  if (window_x || !data->region) {
    return event->win_x;
  }
  float x = event->win_x, y = event->win_y;
  ui_window_to_block_coords(data->region, but->block, &x, &y);
  return int(x);
}

static int event_y(const uiBut *but, const uiHandleButtonData *data, const wmEvent *event)
{
  float x = event->win_x, y = event->win_y;
  if (data->region) {
    ui_window_to_block_coords(data->region, but->block, &x, &y);
  }
  return int(y);
}

static void set_cancelled(uiHandleButtonData *data)
{
  // Both flags are set for escape, while a click that would step past a limit sets cancelled
  // alone.
  data->cancelled = 1;
  data->cancelled_by_escape = 1;
}

/* Escape during a drag: the value from before the drag comes back. */
static bool escape_exit(bContext *C, uiBut *but, uiHandleButtonData *data, const wmEvent *event)
{
  if (event->kind != ESC) {
    return false;
  }
  set_cancelled(data);
  uiButSetHandleState(C, but, BSTATE_EXIT);
  return true;
}

static int text_state_event(bContext *C, uiBut *but, uiHandleButtonData *data,
                            const wmEvent *event)
{
  // Shared tail of the number and slider handlers; states other than the two text states let the
  // event pass.
  if (data->state == BSTATE_TEXT_EDIT) {
    return uiTextEditEvent(C, but, data, event);
  }
  if (data->state == BSTATE_TEXT_SELECT) {
    return uiTextSelectEvent(C, but, data, event);
  }
  return HANDLER_PASS;
}

static bool is_enter(const wmEvent *event) { return event->kind == RET || event->kind == NUMPAD_ENTER; }

static void negate(bContext *C, uiBut *but, uiHandleButtonData *data)
{
  // edit_value is read between the two state changes, so it must hold the button's value by the
  // time the first one returns.
  uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
  data->edit_value = -data->edit_value;
  uiButSetHandleState(C, but, BSTATE_EXIT);
}

/* A click at x on a number field: the outer thirds step, the middle one types. */
static void number_click(bContext *C, uiBut *but, uiHandleButtonData *data, int x)
{
  const float w = but->x2 - but->x1;
  // With x1 at 0 and a width of 120, x below 37 steps down, above 83 steps up, and anything
  // between opens text editing.
  const bool low = float(x) < but->x1 + w / 3.0f - 3.0f;
  const bool high = float(x) > but->x1 + 2.0f * w / 3.0f + 3.0f;
  if (!low && !high) {
    uiButSetHandleState(C, but, BSTATE_TEXT_EDIT);
    return;
  }
  // A released press arrives here already in BSTATE_NUM_EDIT; the wheel and enter come straight
  // from hovering.
  if (data->state != BSTATE_NUM_EDIT) {
    uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
  }
  if (ui_but_is_float(but)) {
    const double step = double(but->extra1) * 0.01;
    data->edit_value = low ? std::max(data->edit_value - step, double(but->soft_min)) :
                             std::min(data->edit_value + step, double(but->soft_max));
  }
  else {
    const int v = int(data->edit_value) + (low ? -1 : 1);
    // An integer step past a limit cancels the edit, while the float branch above stops at the
    // limit.
    if (float(v) < but->soft_min || float(v) > but->soft_max) {
      data->cancelled = 1;
    }
    else {
      data->edit_value = v;
    }
  }
  uiButSetHandleState(C, but, BSTATE_EXIT);
}

int uiHandleNumberButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C)
{
  const bool grab = continuous_grab(but);
  const int x = event_x(but, data, event, grab);
  if (data->state == BSTATE_HOVER) {
    if ((event->kind == WHEELDOWNMOUSE || event->kind == WHEELUPMOUSE) && event->alt_key) {
      // The button's edge stands in for the pointer, so the wheel steps wherever the pointer is
      // over the field.
      number_click(C, but, data, int(event->kind == WHEELDOWNMOUSE ? but->x1 : but->x2));
      return HANDLER_CONSUMED;
    }
    if (event->state != WM_EVENT_PRESS) {
      return HANDLER_PASS;
    }
    if ((event->kind == LEFTMOUSE || is_enter(event)) && event->ctrl_key) {
      uiButSetHandleState(C, but, BSTATE_TEXT_EDIT);
      return HANDLER_CONSUMED;
    }
    if (event->kind == LEFTMOUSE) {
      // Both start at the press, so uiNumDrag sees no movement until the pointer really moves.
      data->drag_start_x = data->drag_last_x = x;
      uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
      return HANDLER_CONSUMED;
    }
    if (is_enter(event)) {
      number_click(C, but, data, event_x(but, data, event, false));
      return HANDLER_CONSUMED;
    }
    if (event->kind == MINUS) {
      negate(C, but, data);
      return HANDLER_CONSUMED;
    }
    return HANDLER_PASS;
  }
  if (data->state == BSTATE_NUM_EDIT) {
    if (escape_exit(C, but, data, event)) {
      return HANDLER_CONSUMED;
    }
    if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
      // x may be in window coordinates here, so a click gets its position converted again to be
      // compared with the thirds of the field.
      if (data->drag_changed) {
        uiButSetHandleState(C, but, BSTATE_EXIT);
      }
      else {
        number_click(C, but, data, event_x(but, data, event, false));
      }
    }
    else if (event->kind == MOUSEMOVE) {
      // Shift and alt combine: together they give 0.005.
      float factor = 1.0f;
      if (event->shift_key) {
        factor *= 0.1f;
      }
      if (event->alt_key) {
        factor /= 20.0f;
      }
      const int snap = event->ctrl_key ? (event->shift_key ? 2 : 1) : 0;
      if (uiNumDrag(but, data, x, factor, snap)) {
        uiButApplyLive(C, but->block, but, data);
      }
    }
    return HANDLER_CONSUMED;
  }
  return text_state_event(C, but, data, event);
}

/* Steps a slider towards block x p. */
static void slider_step(bContext *C, uiBut *but, uiHandleButtonData *data, float p)
{
  uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
  const float range = but->soft_max - but->soft_min;
  // p at x1 gives soft_min as the target and p at x2 soft_max, so the edges mean down and up. At
  // 0.5 in 0 to 1, x2 leads to 0.51.
  const double target = but->soft_min + (p - but->x1) / (but->x2 - but->x1) * range;
  double value;
  if (ui_but_is_float(but)) {
    value = data->edit_value + (target > data->edit_value ? 0.01 : -0.01);
  }
  else {
    const int v = int(data->edit_value);
    value = v + (target > v ? 1 : -1);
  }
  // A value already at the limit it is pushed towards ends up here, and the edit is cancelled.
  if (value < but->soft_min || value > but->soft_max) {
    data->cancelled = 1;
  }
  else {
    data->edit_value = value;
  }
  uiButSetHandleState(C, but, BSTATE_EXIT);
}

int uiHandleSliderButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C)
{
  const int x = event_x(but, data, event, false);
  if (data->state == BSTATE_HOVER) {
    if ((event->kind == WHEELDOWNMOUSE || event->kind == WHEELUPMOUSE) && event->alt_key) {
      slider_step(C, but, data, event->kind == WHEELDOWNMOUSE ? but->x1 : but->x2);
      return HANDLER_CONSUMED;
    }
    if (event->state != WM_EVENT_PRESS) {
      return HANDLER_PASS;
    }
    if ((event->kind == LEFTMOUSE || is_enter(event)) && event->ctrl_key) {
      uiButSetHandleState(C, but, BSTATE_TEXT_EDIT);
      return HANDLER_CONSUMED;
    }
    if (event->kind == LEFTMOUSE && event->alt_key) {
      const float mid = (but->x1 + but->x2) / 2.0f;
      slider_step(C, but, data, float(x) < mid ? but->x1 : but->x2);
      return HANDLER_CONSUMED;
    }
    if (event->kind == LEFTMOUSE) {
      data->drag_start_x = data->drag_last_x = x;
      uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
      return HANDLER_CONSUMED;
    }
    if (is_enter(event)) {
      uiButSetHandleState(C, but, BSTATE_TEXT_EDIT);
      return HANDLER_CONSUMED;
    }
    if (event->kind == MINUS) {
      negate(C, but, data);
      return HANDLER_CONSUMED;
    }
    return HANDLER_PASS;
  }
  if (data->state == BSTATE_NUM_EDIT) {
    if (escape_exit(C, but, data, event)) {
      return HANDLER_CONSUMED;
    }
    if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
      // A press without a change opens text editing wherever it landed; unlike number fields,
      // sliders have no stepping zones.
      uiButSetHandleState(C, but, data->drag_changed ? BSTATE_EXIT : BSTATE_TEXT_EDIT);
    }
    else if (event->kind == MOUSEMOVE) {
      if (uiSliderDrag(but, data, x, event->shift_key != 0, event->ctrl_key != 0)) {
        uiButApplyLive(C, but->block, but, data);
      }
    }
    return HANDLER_CONSUMED;
  }
  return text_state_event(C, but, data, event);
}

int uiHandleScrollButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C)
{
  // Must agree with the comparison in uiSliderDrag, which picks the sign of the travel from it.
  // For a vertical bar drag_start_x holds a y coordinate.
  const bool horizontal = (but->x2 - but->x1) > (but->y2 - but->y1);
  const int coord = horizontal ? event_x(but, data, event, false) : event_y(but, data, event);
  if (data->state == BSTATE_HOVER) {
    if (event->kind == LEFTMOUSE && event->state == WM_EVENT_PRESS) {
      data->drag_start_x = data->drag_last_x = coord;
      uiButSetHandleState(C, but, BSTATE_NUM_EDIT);
      return HANDLER_CONSUMED;
    }
    return HANDLER_PASS;
  }
  if (data->state == BSTATE_NUM_EDIT) {
    if (escape_exit(C, but, data, event)) {
      return HANDLER_CONSUMED;
    }
    if (event->kind == LEFTMOUSE && event->state == WM_EVENT_RELEASE) {
      uiButSetHandleState(C, but, BSTATE_EXIT);
    }
    else if (event->kind == MOUSEMOVE) {
      if (uiSliderDrag(but, data, coord, 0, 0)) {
        uiButApplyLive(C, but->block, but, data);
      }
    }
    return HANDLER_CONSUMED;
  }
  return HANDLER_PASS;
}

