/* Radial control: the property set, the invoke that places the centre, the modal step, the
 * paint-cursor drawing and the header text. */

#include "WM_radial_control_api.h"

#include "WM_cursors.h"
#include "WM_draw_api.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

namespace
{

// Turns radians into degrees: an initial angle of 1.5708 becomes 90 when the control starts.
constexpr double kRadToDeg = 57.29577951308232;
// Distance in pixels that stands for the whole strength range, and the radius of the guide circles
// wherever a mode does not set its own.
constexpr float kRadius = 200.0f;

// Item table for the "mode" property. The entry with a null identifier ends it, so new modes go
// above that one.
const EnumPropertyItem radial_control_modes[] = {
    {WM_RADIALCONTROL_SIZE, "SIZE", 0, "Size", ""},
    {WM_RADIALCONTROL_STRENGTH, "STRENGTH", 0, "Strength", ""},
    {WM_RADIALCONTROL_ANGLE, "ANGLE", 0, "Angle", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Upper limit used for clamping in the modal step: strength runs to 1, angle to 360 degrees, and
// size, like any other mode value, to 200 pixels.
float mode_maximum(int mode)
{
  switch (mode) {
    case WM_RADIALCONTROL_STRENGTH:
      return 1.0f;
    case WM_RADIALCONTROL_ANGLE:
      return 360.0f;
    default:
      return 200.0f;
  }
}

// Uploads the float pixels as a single-channel alpha texture, one float per pixel, and returns its
// name. An image without float pixels or with an empty side gives 0, which the drawing and the
// cleanup both read as "no texture".
unsigned int alpha_texture_upload(const ImBuf *ibuf)
{
  if (!ibuf->float_pixels || ibuf->width <= 0 || ibuf->height <= 0) {
    return 0;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, ibuf->width, ibuf->height, 0, GL_ALPHA, GL_FLOAT,
               ibuf->float_pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// Draws around the current origin, so the caller translates first. The 40 points lie 9 degrees
// apart; the last is at 351 degrees and the line loop closes the gap back to the first.
void circle_draw(float radius)
{
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 40; i++) {
    const double a = 2.0 * M_PI * i / 40.0;
    glVertex2f(float(std::cos(a) * radius), float(std::sin(a) * radius));
  }
  glEnd();
}

// Paint-cursor callback; custom_data is the control's state, which must outlive the cursor. Size
// shows the current and the initial value as two circles, strength shrinks one circle as the value
// grows, and angle keeps both at the fixed radius.
void radial_control_draw(bContext *C, int, int, void *custom_data)
{
  const auto *rc = static_cast<const wmRadialControl *>(custom_data);
  ARegion *region = CTX_get_region(C);
  float r1 = kRadius, r2 = kRadius, half = kRadius;
  float texture_alpha = 1.0f;
  switch (rc->mode) {
    case WM_RADIALCONTROL_SIZE:
      r1 = rc->value;
      r2 = rc->initial_value;
      half = rc->value;
      break;
    case WM_RADIALCONTROL_STRENGTH:
      // Mirrors the mapping in the modal step: a strength of 0.75 gives (1 - 0.75) * 200 = 50,
      // which is also the pointer's distance from the centre at that value.
      r1 = (1.0f - rc->value) * kRadius;
      texture_alpha = rc->value + 0.5f;
      break;
    default:
      break;
  }
  // The centre is kept in window coordinates while drawing happens in region coordinates, so the
  // region's corner is subtracted. Without a region the window's own origin serves.
  const int ox = region ? region->winrct.xmin : 0;
  const int oy = region ? region->winrct.ymin : 0;

  glPushMatrix();
  glTranslatef(float(rc->center_x - ox), float(rc->center_y - oy), 0.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);

  glColor4ub(255, 255, 255, 128);
  if (rc->mode == WM_RADIALCONTROL_ANGLE) {
    glBegin(GL_LINES);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(kRadius, 0.0f);
    glEnd();
  }
  if (rc->texture) {
    if (rc->mode == WM_RADIALCONTROL_ANGLE) {
      // The rotation stays in force for the textured quad below, so the image turns together with
      // the second line. It lasts until glPopMatrix.
      glRotatef(rc->value, 0.0f, 0.0f, 1.0f);
      glBegin(GL_LINES);
      glVertex2f(0.0f, 0.0f);
      glVertex2f(kRadius, 0.0f);
      glEnd();
    }
    glBindTexture(GL_TEXTURE_2D, rc->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    // Black with the texture's alpha as coverage, so the image appears as a dark stamp. Strength
    // adds 0.5 to keep it visible near zero; OpenGL clamps sums above 1 when blending.
    glColor4f(0.0f, 0.0f, 0.0f, texture_alpha);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-half, -half);
    glTexCoord2f(1, 0);
    glVertex2f(half, -half);
    glTexCoord2f(1, 1);
    glVertex2f(half, half);
    glTexCoord2f(0, 1);
    glVertex2f(-half, half);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glColor4ub(255, 255, 255, 128);
  circle_draw(r1);
  circle_draw(r2);

  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
  glPopMatrix();
}

void region_redraw_tag(bContext *C)
{
  if (ARegion *region = CTX_get_region(C); region && WM_draw_hooks.region_tag_redraw) {
    WM_draw_hooks.region_tag_redraw(region);
  }
}

// Ends the control once. The cursor goes first, because its callback reads the state freed below,
// and clearing customdata makes a later call return at once.
void radial_control_end(bContext *C, wmOperator *op)
{
  auto *rc = static_cast<wmRadialControl *>(op->customdata);
  if (!rc) {
    return;
  }
  WM_paint_cursor_remove(CTX_get_window_manager(C), rc->cursor);
  if (rc->texture) {
    GLuint texture = rc->texture;
    glDeleteTextures(1, &texture);
  }
  MEM_free_block(rc);
  op->customdata = nullptr;
}

/* Pointer moves in integer arithmetic for size and angle, tenths for strength. */
float snapped(int mode, float value)
{
  if (mode == WM_RADIALCONTROL_STRENGTH) {
    return std::ceil(value * 10.0f) / 10.0f;
  }
  // Rounds to the nearest ten through integer division: 123.7 becomes 123, then 128 / 10 * 10 =
  // 120, while 125 gives 130. Strength above rounds up instead, so 0.42 becomes 0.5.
  return float((int(value) + 5) / 10 * 10);
}

} // namespace

// Adds the properties that the control's functions share. The caller supplies "mode" and
// "initial_value"; the control writes "new_value" and "initial_mouse" back for the operator's own
// code to read.
void WM_op_props_define_radial_control(wmOperatorType *type)
{
  void *props = type->props_struct;
  RNA_def_float_prop(props, "initial_value", 0.0f, 0.0f, FLT_MAX, "Initial Value", "", 0.0f,
                     FLT_MAX);
  RNA_def_float_prop(props, "new_value", 0.0f, 0.0f, FLT_MAX, "New Value", "", 0.0f, FLT_MAX);
  RNA_def_enum(props, "mode", radial_control_modes, 0, "Mode", "");
  static const int zero[2] = {0, 0};
  RNA_def_int_xyz_prop(props, "initial_mouse", 2, zero, INT_MIN, INT_MAX, "initial_mouse", "",
                       INT_MIN, INT_MAX);
}

// Places the centre so that the pointer already sits at the initial value, which keeps the value
// from jumping on the first move. On entry op->customdata may hold an ImBuf; it is released here
// and the control's state takes its place.
int WM_radial_control_begin(bContext *C, wmOperator *op, const wmEvent *event)
{
  const int mode = RNA_enum_get(op->ptr, "mode");
  const float initial = RNA_float_get(op->ptr, "initial_value");
  float value = initial;
  double cx = event->win_x, cy = event->win_y;
  switch (mode) {
    case WM_RADIALCONTROL_STRENGTH:
      // With an initial strength of 0.25 the centre lands 150 pixels left of the pointer, and the
      // modal step turns that back into 1 - 150 / 200 = 0.25.
      cx -= (1.0 - initial) * kRadius;
      break;
    case WM_RADIALCONTROL_ANGLE:
      // "initial_value" is in radians for angles, whereas the stored value and "new_value" are in
      // degrees from here on.
      cx -= std::cos(initial) * kRadius;
      cy -= std::sin(initial) * kRadius;
      value = float(initial * kRadToDeg);
      break;
    default:
      cx -= initial;
      break;
  }

  auto *rc = MEM_calloc_struct<wmRadialControl>("radial control");
  rc->mode = mode;
  rc->initial_value = value;
  rc->value = value;
  rc->max_value = mode_maximum(mode);
  rc->center_x = int(cx);
  rc->center_y = int(cy);

  // The image is needed only for the upload, so it is released even when no texture could be made
  // from it.
  if (auto *ibuf = static_cast<ImBuf *>(op->customdata)) {
    rc->texture = alpha_texture_upload(ibuf);
    IMB_imbuf_release(ibuf);
  }
  const int mouse[2] = {rc->center_x, rc->center_y};
  RNA_int_set_array(op->ptr, "initial_mouse", mouse);
  RNA_float_set(op->ptr, "new_value", value);
  // Must follow the image handling, which still reads customdata as an ImBuf, and precede the
  // modal step below, which expects the control's state there.
  op->customdata = rc;

  wmOperatorType *ot = op->type;
  rc->cursor = WM_paint_cursor_add(CTX_get_window_manager(C), ot ? ot->on_poll : nullptr,
                                   radial_control_draw, rc);
  WM_event_add_modal_op_handler(C, op);
  WM_radial_control_step(C, op, event);
  return OPERATOR_RUNNING_MODAL;
}

// Handles one event while the control runs. Moves update "new_value", a left click or keypad Enter
// runs the operator's on_exec, and a right click or Escape cancels. Any final result also frees
// the state, so rc must not be used after that.
int WM_radial_control_step(bContext *C, wmOperator *op, const wmEvent *event)
{
  auto *rc = static_cast<wmRadialControl *>(op->customdata);
  if (!rc) {
    return OPERATOR_CANCELLED;
  }
  float value = RNA_float_get(op->ptr, "new_value");
  int result = OPERATOR_RUNNING_MODAL;
  switch (event->kind) {
    case LEFTMOUSE:
    case NUMPAD_ENTER:
      if (op->type && op->type->on_exec) {
        op->type->on_exec(C, op);
      }
      result = OPERATOR_FINISHED;
      break;
    case RIGHTMOUSE:
    case ESC:
      result = OPERATOR_CANCELLED;
      break;
    case MOUSEMOVE: {
      const double dx = rc->center_x - event->win_x;
      const double dy = rc->center_y - event->win_y;
      const double distance = std::sqrt(dx * dx + dy * dy);
      switch (rc->mode) {
        case WM_RADIALCONTROL_STRENGTH:
          value = float(1.0 - distance / kRadius);
          break;
        case WM_RADIALCONTROL_ANGLE:
          // Gives whole degrees, counted anticlockwise from the right. With the pointer straight
          // above the centre, dx is 0 and dy negative, atan2 gives -90 degrees, the sign flips to
          // 90, and 180 - 90 = 90.
          value = float(180.0 - std::trunc(std::atan2(dy, dx) * -kRadToDeg));
          break;
        default:
          value = float(distance);
          break;
      }
      if (event->ctrl_key) {
        value = snapped(rc->mode, value);
      }
      // Clamping comes after snapping, so rounding cannot push the value past the limit. A pointer
      // more than 200 pixels away would give a negative strength and is held at 0.
      value = std::fmin(std::fmax(value, 0.0f), rc->max_value);
      rc->value = value;
      RNA_float_set(op->ptr, "new_value", value);
      break;
    }
    default:
      break;
  }
  region_redraw_tag(C);
  if (result != OPERATOR_RUNNING_MODAL) {
    radial_control_end(C, op);
  }
  return result;
}

void WM_radial_control_string(wmOperator *op, char *buffer, int maxlen)
{
  const int mode = RNA_enum_get(op->ptr, "mode");
  const int value = int(RNA_float_get(op->ptr, "new_value"));
  const char *format = mode == WM_RADIALCONTROL_STRENGTH ? "Strength: %d"
                       : mode == WM_RADIALCONTROL_ANGLE  ? "Angle: %d"
                                                         : "Size: %d";
  // snprintf ends the text within maxlen bytes, cutting it if needed.
  std::snprintf(buffer, size_t(maxlen), format, value);
}
