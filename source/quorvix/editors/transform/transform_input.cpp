/* Mouse input of a transform run: ten ways of turning the mouse position into the mode's values
 * (vector, spring, angle, trackball, ratios of the region, motion along a view axis, a ratio
 * between two points), the shift precision that slows each of them from where shift was
 * pressed, and the help line drawn at the cursor. */
#include "transform.h"

#include "ED_view3d.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_math_vector.h"
#include "UI_glutil.h"
#include "UI_resources.h"
#include "WM_event_types.h"

#include "object_types.h"
#include "screen_types.h"

#include <GL/gl.h>

#include <cmath>

// The distance up to where shift was pressed counts in full and only the rest is slowed, so
// pressing shift does not make the value jump. With start x 100, shift pressed at 150 and the
// mouse at 200, the result is the vector for 50 pixels plus a tenth of the vector for the other
// 50.
static void input_vector(TransInfo *t, TransMouseInput *mi, const short mval[2], float out[3])
{
  if (mi->precision) {
    float fine[3] = {0.0f, 0.0f, 0.0f};
    trans_pixel_delta_to_vector(t, out, mi->precision_start[0] - t->start_mouse[0],
                                mi->precision_start[1] - t->start_mouse[1]);
    trans_pixel_delta_to_vector(t, fine, mval[0] - mi->precision_start[0],
                                mval[1] - mi->precision_start[1]);
    QVI_v3_madd(out, out, fine, 0.1f);
  }
  else {
    trans_pixel_delta_to_vector(t, out, mval[0] - t->start_mouse[0],
                                mval[1] - t->start_mouse[1]);
  }
}

static float input_center_dist(const TransMouseInput *mi, float x, float y)
{
  const float dx = float(mi->center[0]) - x, dy = float(mi->center[1]) - y;
  return std::sqrt(dx * dx + dy * dy);
}

// The value is the mouse's distance from the centre divided by the distance at the start, so it
// begins at 1 and reaches 2 twice as far out. With factor 100, shift pressed at distance 150 and
// the mouse at 200, the slowed distance is 150 + 50 / 10 = 155 and the value 1.55. Only out[0] is
// written.
static void input_spring(TransInfo * /*t*/, TransMouseInput *mi, const short mval[2],
                         float out[3])
{
  float ratio = input_center_dist(mi, mval[0], mval[1]);
  if (mi->precision) {
    const float r = input_center_dist(mi, mi->precision_start[0], mi->precision_start[1]);
    ratio = r + (ratio - r) / 10.0f;
  }
  out[0] = ratio / mi->factor;
}

static void input_spring_flip(TransInfo *t, TransMouseInput *mi, const short mval[2],
                              float out[3])
{
  input_spring(t, mi, mval, out);
  /* The mouse crossed to the other side of the centre. */
  const int sx = mi->center[0] - mi->start[0], sy = mi->center[1] - mi->start[1];
  const int mx = mi->center[0] - mval[0], my = mi->center[1] - mval[1];
  // The dot product of the two offsets turns negative once the mouse is more than 90 degrees round
  // the centre from the start. With the centre at (0, 0), the start at (100, 0) and the mouse at
  // (-50, 20) it is -5000, so the ratio of about 0.54 becomes -0.54. At exactly 90 degrees the
  // value stays positive.
  if (sx * mx + sy * my < 0) {
    out[0] = -out[0];
  }
}

// Vertical motion goes to out[0] and horizontal motion to out[1], with opposite signs: at the
// factor of 0.01 set for this mode, 50 pixels to the right give out[1] = 0.5, while a y that is 50
// larger gives out[0] = -0.5.
static void input_trackball(TransInfo * /*t*/, TransMouseInput *mi, const short mval[2],
                            float out[3])
{
  if (mi->precision) {
    // Both terms are start minus mouse, as in the branch without shift. Start y 100, shift pressed
    // at 140 and the mouse at 160 give (-20 * 0.1 - 40) * 0.01 = -0.42, against -0.6 at full
    // speed.
    out[0] = (float(mi->precision_start[1] - mval[1]) * 0.1f +
              float(mi->start[1] - mi->precision_start[1])) *
             mi->factor;
    out[1] = (float(mi->precision_start[0] - mi->start[0]) +
              float(mval[0] - mi->precision_start[0]) * 0.1f) *
             mi->factor;
  }
  else {
    out[0] = float(mi->start[1] - mval[1]) * mi->factor;
    out[1] = float(mval[0] - mi->start[0]) * mi->factor;
  }
}

/* 0 at a tenth of the region's size from its start, 1 at a tenth from its end. */
static float input_ratio(int size, float pos)
{
  // For size 1000 the pad is 100 and the span 800, so position 500 gives 0.5. The result is not
  // clamped: position 1000 gives 1.125 and position 0 gives -0.125. A size of 0 makes the span 0,
  // which is caught before the division.
  const int pad = size / 10;
  const int span = size - 2 * pad;
  return span != 0 ? (pos - float(pad)) / float(span) : 0.0f;
}

// Reads where the mouse is in the region, not how far it has moved, so the value at the start
// depends on where the run began. Without a region the size is 0 and so is the value.
static void input_horizontal_ratio(TransInfo *t, TransMouseInput *mi, const short mval[2],
                                   float out[3])
{
  float x = mval[0];
  if (mi->precision) {
    x = float(mi->precision_start[0]) + float(mval[0] - mi->precision_start[0]) / 10.0f;
  }
  out[0] = input_ratio(t->region ? t->region->winx : 0, x);
}

static void input_vertical_ratio(TransInfo *t, TransMouseInput *mi, const short mval[2],
                                 float out[3])
{
  // Shift pressed at y 500 with the mouse now at 600 is read as y 510, which in a region 1000 high
  // gives (510 - 100) / 800 = 0.5125.
  float y = mval[1];
  if (mi->precision) {
    y = float(mi->precision_start[1]) + float(mval[1] - mi->precision_start[1]) / 10.0f;
  }
  out[0] = input_ratio(t->region ? t->region->winy : 0, y);
}

// Takes the motion from input_vector, which already applies the shift precision, and keeps only
// the part along one row of viewinv: row 0 for the horizontal input, row 1 for the vertical one.
// The dot product gives the sign back, so motion against the axis is negative.
static void input_view_axis_absolute(TransInfo *t, TransMouseInput *mi, const short mval[2],
                                     float out[3], int row)
{
  float vec[3], proj[3];
  input_vector(t, mi, mval, vec);
  QVI_v3_project_onto(proj, vec, t->viewinv[row]);
  out[0] = 2.0f * QVI_v3_dot(t->viewinv[row], proj);
}

static void input_horizontal_absolute(TransInfo *t, TransMouseInput *mi, const short mval[2],
                                      float out[3])
{
  input_view_axis_absolute(t, mi, mval, out, 0);
}

static void input_vertical_absolute(TransInfo *t, TransMouseInput *mi, const short mval[2],
                                    float out[3])
{
  input_view_axis_absolute(t, mi, mval, out, 1);
}

/* The angle accumulates the turn from the previous position, so it can pass ±π. */
static void input_angle(TransInfo * /*t*/, TransMouseInput *mi, const short mval[2],
                        float out[3])
{
  // This input keeps state between calls: the running total lives in mi->data, and mi->start moves
  // along as the position the next step is measured from. The result therefore depends on the
  // calls before it, not just on mval.
  double *accumulator = static_cast<double *>(mi->data);
  const double qx = mi->start[0] - mi->center[0], qy = mi->start[1] - mi->center[1];
  const double mx = mval[0] - mi->center[0], my = mval[1] - mi->center[1];
  const double dx = mval[0] - mi->start[0], dy = mval[1] - mi->start[1];
  const double a = std::sqrt(qx * qx + qy * qy);
  const double b = std::sqrt(mx * mx + my * my);
  double ab = a * b;
  if (ab == 0.0) {
    ab = 1.0;
  }
  // Law of cosines for the triangle of centre, previous position and mouse. Offsets (100, 0) and
  // (0, 100) are 20000 apart squared, so the numerator is 0 and the turn is a quarter circle.
  const double cosine = (qx * qx + qy * qy + mx * mx + my * my - (dx * dx + dy * dy)) / (2.0 * ab);
  // Rounding can push the quotient just past 1 or -1, where acos returns NaN, and a NaN would stay
  // in the accumulator for the rest of the run.
  double delta = cosine <= -1.0 ? M_PI : cosine >= 1.0 ? 0.0 : std::acos(cosine);
  // A positive cross product is a counter-clockwise turn, which counts as negative: going from
  // (100, 0) to (0, 100) adds -π/2.
  if (qx * my - qy * mx > 0.0) {
    delta = -delta;
  }
  if (delta == 0.0) {
    /* Near cos 1 the arc cosine has no precision left: use the chord of the scaled vectors. */
    const double sqx = b != 0.0 ? qx / b : 0.0, sqy = b != 0.0 ? qy / b : 0.0;
    const double smx = a != 0.0 ? mx / a : 0.0, smy = a != 0.0 ? my / a : 0.0;
    const double cx = sqx - smx, cy = sqy - smy;
    delta = std::sqrt(cx * cx + cy * cy);
    if (sqx * smy - sqy * smx > 0.0) {
      delta = -delta;
    }
  }
  // Only the current step is slowed, so precision_start is not needed and the total does not jump
  // when shift is pressed or released.
  if (mi->precision) {
    delta /= 30.0;
  }
  // A step that gave no turn leaves the start where it was, so the next step still includes that
  // motion.
  if (delta != 0.0) {
    mi->start[0] = mval[0];
    mi->start[1] = mval[1];
  }
  if (accumulator) {
    *accumulator += delta;
    out[0] = float(*accumulator);
  }
}

// Projects the mouse onto the line through the two custom points, in units of their distance: 0 at
// the second point, -1 at the first and positive beyond the second. For points (100, 0) and (300,
// 0) with the mouse at (200, 0) this is 200 * -100 / 200 / 200 = -0.5.
static void input_custom_ratio(TransInfo * /*t*/, TransMouseInput *mi, const short mval[2],
                               float out[3])
{
  const short *points = static_cast<const short *>(mi->data);
  // No points have been stored, so out keeps its old contents.
  if (!points) {
    return;
  }
  const short dx = short(points[2] - points[0]), dy = short(points[3] - points[1]);
  const float length = std::sqrt(float(dx) * float(dx) + float(dy) * float(dy));
  int px = mval[0], py = mval[1];
  if (mi->precision) {
    px = int(float(mi->precision_start[0]) + float(mval[0] - mi->precision_start[0]) / 10.0f);
    py = int(float(mi->precision_start[1]) + float(mval[1] - mi->precision_start[1]) / 10.0f);
  }
  if (length == 0.0f) {
    /* Two equal points give no direction to slide along. */
    out[0] = 0.0f;
    return;
  }
  const float along = float(dx) * float(px - points[2]) + float(dy) * float(py - points[3]);
  out[0] = along / length / length;
}

// Has to run before trans_mouse_input_mode_set, which derives the factor from center and start. It
// does not touch mi->data, which must already be null or an allocated block because later calls
// reuse or free it. It clears post_op, so a post function has to be set afterwards.
void trans_mouse_input_init(TransInfo * /*t*/, TransMouseInput *mi, const int center[2],
                            const short start[2])
{
  mi->factor = 0.0f;
  mi->precision = 0;
  mi->center[0] = center[0];
  mi->center[1] = center[1];
  mi->start[0] = start[0];
  mi->start[1] = start[1];
  mi->post_op = nullptr;
}

// Ends by running the chosen input at the start position, so t->values is filled before the mouse
// moves. Whatever that input or post_op reads must be in place by then, such as the points for
// INPUT_CUSTOM_RATIO.
void trans_mouse_input_mode_set(TransInfo *t, TransMouseInput *mi, int mode)
{
  switch (mode) {
    case INPUT_VECTOR:
      mi->apply_op = input_vector;
      t->help_line = HLP_NONE;
      break;
    case INPUT_SPRING:
    case INPUT_SPRING_FLIP:
      mi->factor = input_center_dist(mi, mi->start[0], mi->start[1]);
      // input_spring divides by this distance.
      if (mi->factor == 0.0f) {
        mi->factor = 1.0f; /* started on the centre */
      }
      mi->apply_op = mode == INPUT_SPRING ? input_spring : input_spring_flip;
      t->help_line = HLP_SPRING;
      break;
    case INPUT_ANGLE:
      // The accumulator and the custom points share this one pointer. A block left by either is
      // reused without reallocation, which works where a double and four shorts both take 8 bytes.
      if (!mi->data) {
        mi->data = MEM_alloc_block_zeroed(sizeof(double), "angle accumulator");
      }
      else {
        /* A switch back into the mode, or the block held custom points: start from 0. */
        *static_cast<double *>(mi->data) = 0.0;
      }
      mi->apply_op = input_angle;
      t->help_line = HLP_ANGLE;
      break;
    case INPUT_TRACKBALL:
      mi->factor = 0.01f;
      mi->apply_op = input_trackball;
      t->help_line = HLP_TRACKBALL;
      break;
    case INPUT_HORIZONTAL_RATIO:
      mi->factor = float(mi->center[0] - mi->start[0]);
      mi->apply_op = input_horizontal_ratio;
      t->help_line = HLP_HARROW;
      break;
    case INPUT_HORIZONTAL_ABSOLUTE:
      mi->apply_op = input_horizontal_absolute;
      t->help_line = HLP_HARROW;
      break;
    case INPUT_VERTICAL_RATIO:
      mi->factor = float(mi->center[1] - mi->start[1]);
      mi->apply_op = input_vertical_ratio;
      t->help_line = HLP_VARROW;
      break;
    case INPUT_VERTICAL_ABSOLUTE:
      mi->apply_op = input_vertical_absolute;
      t->help_line = HLP_VARROW;
      break;
    case INPUT_CUSTOM_RATIO:
      mi->apply_op = input_custom_ratio;
      t->help_line = HLP_NONE;
      break;
    default:
      mi->apply_op = nullptr;
      break;
  }
  trans_mouse_input_apply(t, mi, mi->start, t->values);
}

void trans_mouse_input_post_set(TransMouseInput *mi, void (*post)(TransInfo *t, float values[3]))
{
  mi->post_op = post;
}

// The coordinates are copied, so the caller's arrays need not outlive the call. The order matters:
// the ratio is 0 at second and -1 at first.
void trans_mouse_input_custom_points(TransInfo * /*t*/, TransMouseInput *mi,
                                     const short first[2], const short second[2])
{
  if (!mi->data) {
    mi->data = MEM_alloc_block_zeroed(sizeof(short) * 4, "custom points");
  }
  short *points = static_cast<short *>(mi->data);
  if (!points) {
    return;
  }
  points[0] = first[0];
  points[1] = first[1];
  points[2] = second[0];
  points[3] = second[1];
}

// post_op gets the array the input has just written and can change it in place. Inputs that write
// only out[0] leave the other two values as they were.
void trans_mouse_input_apply(TransInfo *t, TransMouseInput *mi, const short mval[2],
                             float values[3])
{
  if (mi->apply_op) {
    mi->apply_op(t, mi, mval, values);
  }
  if (mi->post_op) {
    mi->post_op(t, values);
  }
}

// Returns 1 for a press or release of either shift key and 0 for any other event. TM_PRECISION and
// mi->precision change together.
int trans_mouse_input_event(TransInfo *t, TransMouseInput *mi, const wmEvent *event)
{
  if (event->kind != LEFT_SHIFT && event->kind != RIGHT_SHIFT) {
    return 0;
  }
  if (event->state == WM_EVENT_PRESS) {
    t->modifiers |= TM_PRECISION;
    mi->precision = 1;
    // The event is in window pixels while mval and start are relative to the region, so the
    // region's origin is taken off.
    const int ox = t->region ? t->region->winrct.xmin : 0;
    const int oy = t->region ? t->region->winrct.ymin : 0;
    mi->precision_start[0] = short(event->win_x - ox);
    mi->precision_start[1] = short(event->win_y - oy);
    return 1;
  }
  if (event->state == WM_EVENT_RELEASE) {
    t->modifiers &= ~TM_PRECISION;
    // From here the inputs other than the angle count the whole distance at full speed again,
    // including the part that was slowed.
    mi->precision = 0;
    return 1;
  }
  return 0;
}

// Clearing the pointer makes a second call harmless and lets a later mode set allocate a new
// block.
void trans_mouse_input_free(TransMouseInput *mi)
{
  if (mi->data) {
    MEM_free_block(mi->data);
    mi->data = nullptr;
  }
}

/* ---- The help line ----
 * In window pixels around the mouse: a dashed line to the centre with arrows for the spring and
 * angle modes, arrow pairs for the ratio and trackball modes. */

static void helpline_arrow(int dir, int x, int y, int offset, int length, int head)
{
  /* dir: 0 left, 1 right, 2 up, 3 down */
  const int sx = dir == 0 ? -1 : dir == 1 ? 1 : 0;
  // (sx, sy) is the unit direction, and swapping its parts gives the sideways offset of the two
  // barbs. Pointing right from (100, 50) with offset 5, length 10 and head 5, the shaft runs from
  // (105, 50) to (115, 50) and the barbs end at (110, 55) and (110, 45).
  const int sy = dir == 2 ? 1 : dir == 3 ? -1 : 0;
  const int x0 = x + sx * offset, y0 = y + sy * offset;
  const int x1 = x + sx * (offset + length), y1 = y + sy * (offset + length);
  glBegin(GL_LINES);
  glVertex2i(x0, y0);
  glVertex2i(x1, y1);
  glVertex2i(x1, y1);
  glVertex2i(x1 - sx * head + sy * head, y1 - sy * head + sx * head);
  glVertex2i(x1, y1);
  glVertex2i(x1 - sx * head - sy * head, y1 - sy * head - sx * head);
  glEnd();
}

static void helpline_arc_head(float cx, float cy, float r, float angle, float dir)
{
  const float x = cx + r * std::cos(angle), y = cy + r * std::sin(angle);
  /* the tangent at the arc's end, pointing on along the arc */
  const float tx = -std::sin(angle) * dir, ty = std::cos(angle) * dir;
  // The normal at the arc's end: each barb goes 5 units back along the tangent and 5 outwards or
  // inwards along this.
  const float nx = std::cos(angle), ny = std::sin(angle);
  glBegin(GL_LINES);
  glVertex2f(x, y);
  glVertex2f(x - 5.0f * tx + 5.0f * nx, y - 5.0f * ty + 5.0f * ny);
  glVertex2f(x, y);
  glVertex2f(x - 5.0f * tx - 5.0f * nx, y - 5.0f * ty - 5.0f * ny);
  glEnd();
}

// Eleven points make ten segments with both ends included. from may be larger than to, which draws
// the arc clockwise.
static void helpline_arc(float cx, float cy, float r, float from, float to)
{
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i <= 10; i++) {
    const float a = from + (to - from) * float(i) / 10.0f;
    glVertex2f(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  glEnd();
}

static void helpline_axis_colour(char axis)
{
  unsigned char grid[3], col[3];
  UI_theme_color_get_bytes3(THC_GRID, grid);
  UI_theme_axis_color_make(grid, col, axis);
  glColor3ubv(col);
}

// customdata must be the TransInfo of the run, and x and y are window pixels.
void trans_helpline_draw(bContext * /*C*/, int x, int y, void *customdata)
{
  TransInfo *t = static_cast<TransInfo *>(customdata);
  if (!t || t->help_line == HLP_NONE || !t->region) {
    return;
  }
  float centre[3] = {t->center[0], t->center[1], t->center[2]};
  // In edit and pose mode t->center is in the object's own space and has to go through obmat
  // before it can be projected.
  Object *space_ob = (t->flag & TF_EDIT) ? t->obedit : (t->flag & TF_POSE) ? t->pose_object : nullptr;
  if (space_ob) {
    const float(*m)[4] = space_ob->obmat;
    const float c[3] = {centre[0], centre[1], centre[2]};
    for (int i = 0; i < 3; i++) {
      centre[i] = c[0] * m[0][i] + c[1] * m[1][i] + c[2] * m[2][i] + m[3][i];
    }
  }
  int px[2] = {0, 0};
  trans_project_int(t, centre, px);
  // The projected point is relative to the region, so its origin is added to match x and y.
  const float cx = float(px[0] + t->region->winrct.xmin);
  const float cy = float(px[1] + t->region->winrct.ymin);
  const float mx = float(x), my = float(y);

  glPushMatrix();
  switch (t->help_line) {
    case HLP_SPRING: {
      UI_theme_color_apply(THC_WIRE);
      UI_gl_line_stipple_set(3);
      glBegin(GL_LINES);
      glVertex2f(mx, my);
      glVertex2f(cx, cy);
      glEnd();
      UI_gl_line_stipple_set(0);
      const float angle = std::atan2(my - cy, mx - cx) * 180.0f / float(M_PI);
      glTranslatef(mx, my, 0.0f);
      // The arrows are drawn along the local y axis, so the turn is 90 degrees less than the
      // line's angle. With the mouse straight to the right of the centre the angle is 0, and the
      // up arrow turned by -90 points right, away from the centre.
      glRotatef(angle - 90.0f, 0.0f, 0.0f, 1.0f);
      glLineWidth(3.0f);
      helpline_arrow(2, 0, 0, 5, 10, 5);
      helpline_arrow(3, 0, 0, 5, 10, 5);
      break;
    }
    case HLP_ANGLE: {
      UI_theme_color_apply(THC_WIRE);
      UI_gl_line_stipple_set(3);
      glBegin(GL_LINES);
      glVertex2f(mx, my);
      glVertex2f(cx, cy);
      glEnd();
      UI_gl_line_stipple_set(0);
      const float r = std::sqrt((mx - cx) * (mx - cx) + (my - cy) * (my - cy));
      if (r > 0.0f) {
        const float angle = std::atan2(my - cy, mx - cx);
        // An arc of n pixels at radius r spans n / r radians: at r = 100 the arcs run from 0.05 to
        // 0.15 to either side of the mouse. Below a radius of about 19 both caps apply, so the
        // arrows do not wrap round the centre.
        const float outer = std::fmin(15.0f / r, float(M_PI) / 4.0f);
        const float inner = std::fmin(5.0f / r, float(M_PI) / 12.0f);
        glLineWidth(3.0f);
        helpline_arc(cx, cy, r, angle - inner, angle - outer);
        helpline_arc_head(cx, cy, r, angle - outer, -1.0f);
        helpline_arc(cx, cy, r, angle + inner, angle + outer);
        helpline_arc_head(cx, cy, r, angle + outer, 1.0f);
      }
      break;
    }
    case HLP_HARROW:
      UI_theme_color_apply(THC_WIRE);
      glLineWidth(3.0f);
      helpline_arrow(1, int(mx), int(my), 5, 10, 5);
      helpline_arrow(0, int(mx), int(my), 5, 10, 5);
      break;
    case HLP_VARROW:
      UI_theme_color_apply(THC_WIRE);
      glLineWidth(3.0f);
      helpline_arrow(2, int(mx), int(my), 5, 10, 5);
      helpline_arrow(3, int(mx), int(my), 5, 10, 5);
      break;
    case HLP_TRACKBALL:
      glLineWidth(3.0f);
      helpline_axis_colour('X');
      helpline_arrow(1, int(mx), int(my), 5, 10, 5);
      helpline_arrow(0, int(mx), int(my), 5, 10, 5);
      helpline_axis_colour('Y');
      helpline_arrow(2, int(mx), int(my), 5, 10, 5);
      helpline_arrow(3, int(mx), int(my), 5, 10, 5);
      break;
    default:
      break;
  }
  // The spring case moves and turns the matrix, and several cases widen the lines, so both are put
  // back for whatever is drawn next.
  glPopMatrix();
  glLineWidth(1.0f);
}
