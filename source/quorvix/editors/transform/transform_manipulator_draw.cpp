/* Drawing the manipulator's translate, rotate and scale handles with GL and GLU, for display and
 * into the GL selection buffer (handle names loaded only while picking). */
#include "transform.h"

#include "ED_view3d.h"
#include "QKE_global.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "UI_resources.h"

#include "view3d_types.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

// Each draw routine returns early when its handle bits are absent from drawflags, then switches
// depth testing off, draws circles that face the viewer, and draws the per-axis handles inside
// twmat's space. Display and picking run through the same geometry; picking additionally loads a
// name before each handle, so the order of load_name and shape calls decides what a hit reports.
// The GL matrix stack, current colour, name and front-face winding are state shared between the
// helpers. The modelview must hold the plain view matrix on entry, and draw_end puts it back along
// with the depth test.
static const char kAxisLetters[3] = {'x', 'y', 'z'};

static bool picking()
{
  return (QKE_globals.flags & GLOBAL_FLAG_PICK_SELECT) != 0;
}

// Sets the name that hits on the following geometry are reported under, until the next call.
// glLoadName replaces the top of the name stack, so the picking caller must have pushed an entry
// first. Outside picking the call does nothing.
static void load_name(int name)
{
  if (picking()) {
    glLoadName(GLuint(name));
  }
}

// Reloads the view matrix instead of popping, because the translate, scale and cylinder routines
// multiply twmat straight onto the current matrix. Depth testing comes back only when the view
// itself uses it.
static void draw_end(View3D *v3d, RegionView3D *rv3d)
{
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&rv3d->viewmat[0][0]);
  if (v3d->zbuf) {
    glEnable(GL_DEPTH_TEST);
  }
}

// Fades an axis as it turns towards the line of sight: opaque above 20 degrees, invisible below 5,
// linear between. An angle of 12.5 gives 7.5 * 255 / 15 = 127.5, cut to 127.
int manip_axis_alpha(float angle)
{
  if (angle > 20.0f) {
    return 255;
  }
  if (angle < 5.0f) {
    return 0;
  }
  return int((angle - 5.0f) * 255.0f / 15.0f);
}

int manip_matrix_is_flipped(const float mat[4][4])
{
  return QVI_m4_is_negative(mat);
}

// A mirrored matrix reverses the winding of what is drawn through it, so the front face must be
// swapped to match. The setting is not part of the matrix stack; the draw routines put GL_CCW back
// themselves.
static void front_face_for(const float mat[4][4])
{
  glFrontFace(manip_matrix_is_flipped(mat) ? GL_CW : GL_CCW);
}

// Tints the centre colour by orientation mode: local lightens by 55, normal darkens by 55, others
// leave it alone. The tests come before the arithmetic so the byte cannot wrap: 230 becomes 255
// and 40 becomes 0.
static unsigned char shade_channel(unsigned char c, int twmode)
{
  if (twmode == TRANS_ORIENT_LOCAL) {
    return c > 200 ? 255 : (unsigned char)(c + 55);
  }
  if (twmode == TRANS_ORIENT_NORMAL) {
    return c <= 54 ? 0 : (unsigned char)(c - 55);
  }
  return c;
}

void manip_color_get(View3D *v3d, char axis, int colcode, int alpha, unsigned char r_col[4])
{
  r_col[3] = (unsigned char)alpha;
  // Ghost wins over the axis letter and replaces the requested alpha with 70.
  if (colcode == MANIP_COLOR_GHOST) {
    r_col[0] = r_col[1] = r_col[2] = 0;
    r_col[3] = 70;
    return;
  }
  unsigned char theme[3];
  // The theme colour is fetched just for the two cases that read it, the moving colour and the
  // centre letter 'c'. A new letter that ends in the default branch below would need to be added
  // here too.
  if (colcode == MANIP_COLOR_MOVING || axis == 'c') {
    UI_theme_color_get_bytes3(THC_TRANSFORM, theme);
  }
  if (colcode == MANIP_COLOR_MOVING) {
    r_col[0] = theme[0];
    r_col[1] = theme[1];
    r_col[2] = theme[2];
    return;
  }
  switch (axis) {
    case 'x':
      r_col[0] = 220, r_col[1] = 0, r_col[2] = 0;
      break;
    case 'y':
      r_col[0] = 0, r_col[1] = 220, r_col[2] = 0;
      break;
    case 'z':
      r_col[0] = 30, r_col[1] = 30, r_col[2] = 220;
      break;
    default:
      for (int i = 0; i < 3; i++) {
        r_col[i] = shade_channel(theme[i], v3d->twmode);
      }
      break;
  }
}

static void manip_set_color(View3D *v3d, char axis, int colcode, int alpha)
{
  unsigned char col[4];
  manip_color_get(v3d, axis, colcode, alpha, col);
  glColor4ubv(col);
}

static void theme_color_apply(int colorid)
{
  unsigned char col[3];
  UI_theme_color_get_bytes3(colorid, col);
  glColor3ubv(col);
}

/* A circle of radius in the XY plane. */
static void circle_draw(float radius)
{
  // The line loop joins the last point to the first, so the loop stops one short of repeating the
  // start. Point 0 lies at (0, radius) and point 8 at (radius, 0).
  static constexpr int kSegments = 32;
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < kSegments; i++) {
    const double a = 2.0 * M_PI * i / kSegments;
    glVertex3f(float(std::sin(a)) * radius, float(std::cos(a)) * radius, 0.0f);
  }
  glEnd();
}

/* Moves to the manipulator's origin turned to face the viewer; the manipulator's size. */
static float manip_screen_aligned(RegionView3D *rv3d, const float mat[4][4])
{
  glTranslatef(mat[3][0], mat[3][1], mat[3][2]);
  // Rounding can push the w of a unit quaternion just past 1, where acos returns NaN and would
  // spoil the whole matrix; hence the clamp.
  const float w = std::fmax(-1.0f, std::fmin(1.0f, rv3d->viewquat[0]));
  // w is the cosine of half the turn, so the full angle in degrees is 2 * acos(w) * 180 / pi. The
  // minus sign undoes the view's rotation: w = 0.7071 gives -90 degrees.
  glRotatef(-360.0f * std::acos(w) / float(M_PI), rv3d->viewquat[1], rv3d->viewquat[2],
            rv3d->viewquat[3]);
  // The length of the X axis stands for the size of the whole manipulator.
  return QVI_v3_length(mat[0]);
}

/* A circle of factor times the manipulator's size facing the viewer at its origin. */
static void facing_circle_draw(RegionView3D *rv3d, float factor)
{
  // Origin and size are taken from twmat here, so callers draw this circle before multiplying
  // twmat onto the stack; afterwards both would be applied twice.
  glPushMatrix();
  const float size = manip_screen_aligned(rv3d, rv3d->twmat);
  circle_draw(factor * size);
  glPopMatrix();
}

// Gives one rotation ring its own orthogonal copy of the matrix, so a skewed twmat does not
// distort it. With ortho set the caller has already put twmat on the stack and nothing is done.
// The winding is set again per ring because each copy is made separately.
static void manip_ortho_front_push(const float mat[4][4], int ortho, int axis)
{
  if (ortho) {
    return;
  }
  float omat[4][4];
  QVI_m4_copy(omat, mat);
  QVI_m4_orthogonalize(omat, axis);
  glPushMatrix();
  glMultMatrixf(&omat[0][0]);
  front_face_for(omat);
}

// Must receive the same ortho value as the matching push, or the matrix stack goes out of balance.
static void manip_ortho_front_pop(int ortho)
{
  if (!ortho) {
    glPopMatrix();
  }
}

/* Axis lines from 0.2 to 1 along the requested axes (in the manipulator's space). */
static void manip_draw_axes(View3D *v3d, RegionView3D *rv3d, int colcode, int flagx, int flagy,
                            int flagz)
{
  const int flags[3] = {flagx, flagy, flagz};
  static const int move[3] = {MANIP_MOVE_X, MANIP_MOVE_Y, MANIP_MOVE_Z};
  static const int scale[3] = {MANIP_SCALE_X, MANIP_SCALE_Y, MANIP_SCALE_Z};
  for (int i = 0; i < 3; i++) {
    if (!flags[i]) {
      continue;
    }
    // The scale name is chosen if the scale bit is present, otherwise the move name. The rotate
    // routines also come here with their own bits, but only while not picking, so the name has no
    // effect for them.
    load_name((flags[i] & scale[i]) ? scale[i] : move[i]);
    manip_set_color(v3d, kAxisLetters[i], colcode, manip_axis_alpha(rv3d->twangle[i]));
    float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.0f, 0.0f};
    // Starting at 0.2 keeps the line out of the centre circle, which has the same radius.
    a[i] = 0.2f;
    b[i] = 1.0f;
    glBegin(GL_LINES);
    glVertex3fv(a);
    glVertex3fv(b);
    glEnd();
  }
}

/* A torus section of ring segments first..last (all: no caps) out of ring_segments. */
static void manip_partial_donut(float tube, float ring, int first, int last, int sides,
                                int ring_segments)
{
  // A full ring, such as 0..48 of 48, has no open ends to close; a shorter section does.
  const bool caps = !(first == 0 && last == ring_segments);
  const double ring_step = 2.0 * M_PI / ring_segments, side_step = 2.0 * M_PI / sides;
  // theta runs around the ring and phi around the tube. The tube's cosine widens or narrows the
  // distance from the ring's centre, while its sine becomes the height in Z.
  auto ring_vertex = [&](double theta, double phi, bool normal) {
    const float ct = float(std::cos(theta)), st = float(std::sin(theta));
    const float cp = float(std::cos(phi)), sp = float(std::sin(phi));
    const float dist = ring + tube * cp;
    if (normal) {
      glNormal3f(ct * cp, -st * cp, sp);
    }
    glVertex3f(ct * dist, -st * dist, tube * sp);
  };
  auto cap = [&](double theta) {
    glBegin(GL_POLYGON);
    for (int j = sides; j >= 0; j--) {
      ring_vertex(theta, side_step * (sides - j + 1), false);
    }
    glEnd();
  };
  // The half-segment offset centres the middle segment on the +X axis. With 64 segments of 5.625
  // degrees, segment 32 covers -2.8 to +2.8 degrees, so section 31..33 spans about 8.4 degrees to
  // either side of +X.
  double theta = M_PI + 0.5 * ring_step;
  for (int i = ring_segments - 1; i >= 0; i--) {
    const double next = theta + ring_step;
    // i counts down while theta grows, so segment first is reached last and its open end lies at
    // next. The open end of segment last lies at its own theta.
    if (caps && i == first) {
      cap(next);
    }
    if (i >= first && i <= last) {
      glBegin(GL_QUAD_STRIP);
      // sides + 1 steps are made so that the last pair lands a full turn after the first and
      // closes the tube.
      for (int j = sides; j >= 0; j--) {
        const double phi = side_step * (sides - j + 1);
        // The order within each pair sets the winding of the strip; swapping the two calls would
        // turn the surface inside out.
        ring_vertex(next, phi, true);
        ring_vertex(theta, phi, true);
      }
      glEnd();
    }
    if (caps && i == last) {
      cap(theta);
    }
    theta = next;
  }
}

static void manip_draw_cone(GLUquadricObj *quadric, float length, float radius)
{
  // Centres the cone on the current origin: base at -length / 2, tip at +length / 2. The closing
  // translate cancels this one, so the caller's matrix is unchanged.
  glTranslatef(0.0f, 0.0f, -0.5f * length);
  gluCylinder(quadric, radius, 0.0, length, 8, 1);
  // A GLU disk faces +Z by default, which here is into the cone. The orientation is flipped for
  // the base and then restored, because the same quadric draws the next handle.
  gluQuadricOrientation(quadric, GLU_INSIDE);
  gluDisk(quadric, 0.0, radius, 8, 1);
  gluQuadricOrientation(quadric, GLU_OUTSIDE);
  glTranslatef(0.0f, 0.0f, 0.5f * length);
}

static void manip_draw_cylinder(GLUquadricObj *quadric, float length, float radius)
{
  glTranslatef(0.0f, 0.0f, -0.5f * length);
  gluCylinder(quadric, radius, radius, length, 8, 1);
  gluQuadricOrientation(quadric, GLU_INSIDE);
  gluDisk(quadric, 0.0, radius, 8, 1);
  gluQuadricOrientation(quadric, GLU_OUTSIDE);
  // Moves up to the far end, where the disk already faces outwards. The three shifts, -0.5, +1 and
  // -0.5 lengths, add up to zero.
  glTranslatef(0.0f, 0.0f, length);
  gluDisk(quadric, 0.0, radius, 8, 1);
  glTranslatef(0.0f, 0.0f, -0.5f * length);
}

static void manip_draw_solid_cube(float half)
{
  static const float normals[6][3] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0},
                                      {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  /* Corner signs per face, counter-clockwise seen from outside. */
  static const signed char faces[6][4][3] = {
      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
      {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
      {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},
      {{1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}},
      {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
      {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
  };
  glBegin(GL_QUADS);
  for (int f = 0; f < 6; f++) {
    // One normal serves the four corners that follow, so the rows of normals and faces must stay
    // in the same order.
    glNormal3fv(normals[f]);
    for (int c = 0; c < 4; c++) {
      glVertex3f(half * faces[f][c][0], half * faces[f][c][1], half * faces[f][c][2]);
    }
  }
  glEnd();
}

/* Turns that carry the Z-axis shape onto X (90 about Y) and Y (-90 about X). */
static void turn_to_axis(int axis, float sign)
{
  // Axis 2 needs no turn, since the shapes are built along Z.
  if (axis == 0) {
    glRotatef(sign * 90.0f, 0.0f, 1.0f, 0.0f);
  }
  else if (axis == 1) {
    glRotatef(sign * -90.0f, 1.0f, 0.0f, 0.0f);
  }
}

/* ---- The kinds ---- */

void manip_draw_translate(View3D *v3d, RegionView3D *rv3d, int drawflags, int combination,
                          int colcode)
{
  if (!(drawflags & MANIP_MOVE_ALL)) {
    return;
  }
  // Sizes are fractions of the manipulator's unit length: a handle size of 25 gives a cone 0.25
  // long with a base radius of 0.0625.
  const float H = float(QKE_userdef.tw_handlesize);
  const float L = 0.01f * H, W = 0.25f * L;
  glDisable(GL_DEPTH_TEST);
  GLUquadricObj *quadric = gluNewQuadric();
  gluQuadricDrawStyle(quadric, GLU_FILL);

  load_name(MANIP_MOVE_ALL);
  manip_set_color(v3d, 'c', colcode, 255);
  facing_circle_draw(rv3d, 0.2f);

  glMultMatrixf(&rv3d->twmat[0][0]);
  front_face_for(rv3d->twmat);
  // Drops the centre handle's name, so that geometry drawn before the next name is not reported as
  // a centre hit.
  load_name(-1);
  // When scaling is combined in, manip_draw_scale draws the axis lines; drawing them here as well
  // would double them. The ghost is the exception.
  if (!(combination & V3D_MANIP_SCALE) || colcode == MANIP_COLOR_GHOST) {
    manip_draw_axes(v3d, rv3d, colcode, drawflags & MANIP_MOVE_X, drawflags & MANIP_MOVE_Y,
                    drawflags & MANIP_MOVE_Z);
  }
  float D = 1.0f;
  // Rotation is tested first so that its larger offset wins when both are combined. With L = 0.25
  // the cone is centred at 1.5, outside the view ring at 1.2; with scaling alone it is centred at
  // 1.125, so its base sits exactly at the axis end.
  if (combination & V3D_MANIP_ROTATE) {
    D = 1.0f + 2.0f * L;
  }
  else if (combination & V3D_MANIP_SCALE) {
    D = 1.0f + 0.5f * L;
  }
  static const int order[3] = {2, 0, 1};
  static const int names[3] = {MANIP_MOVE_X, MANIP_MOVE_Y, MANIP_MOVE_Z};
  for (const int axis : order) {
    if (!(drawflags & names[axis])) {
      continue;
    }
    glPushMatrix();
    turn_to_axis(axis, 1.0f);
    glTranslatef(0.0f, 0.0f, D);
    load_name(names[axis]);
    manip_set_color(v3d, kAxisLetters[axis], colcode, manip_axis_alpha(rv3d->twangle[axis]));
    manip_draw_cone(quadric, L, W);
    glPopMatrix();
  }
  glFrontFace(GL_CCW);
  gluDeleteQuadric(quadric);
  draw_end(v3d, rv3d);
}

void manip_draw_scale(View3D *v3d, RegionView3D *rv3d, int drawflags, int combination,
                      int colcode)
{
  if (!(drawflags & MANIP_SCALE_ALL)) {
    return;
  }
  const float H = float(QKE_userdef.tw_handlesize);
  const float K = 0.75f * 0.0025f * H;
  glDisable(GL_DEPTH_TEST);
  // Combined with other handles, the cubes move inwards to leave the axis end free. A handle size
  // of 25 gives K = 0.046875 and D = 0.8125. Alone, the cubes sit at 1 and the centre circle is
  // drawn too.
  float D = 1.0f - 4.0f * K;
  if (!(combination & (V3D_MANIP_TRANSLATE | V3D_MANIP_ROTATE))) {
    load_name(MANIP_SCALE_ALL);
    manip_set_color(v3d, 'c', colcode, 255);
    facing_circle_draw(rv3d, 0.2f);
    D = 1.0f;
  }
  glMultMatrixf(&rv3d->twmat[0][0]);
  front_face_for(rv3d->twmat);
  manip_draw_axes(v3d, rv3d, colcode, drawflags & MANIP_SCALE_X, drawflags & MANIP_SCALE_Y,
                  drawflags & MANIP_SCALE_Z);
  static const int order[3] = {2, 0, 1};
  static const int names[3] = {MANIP_SCALE_X, MANIP_SCALE_Y, MANIP_SCALE_Z};
  for (const int axis : order) {
    if (!(drawflags & names[axis])) {
      continue;
    }
    glPushMatrix();
    // A cube looks the same along the three axes, so it is shifted into place without being
    // turned.
    float offset[3] = {0.0f, 0.0f, 0.0f};
    offset[axis] = D;
    glTranslatef(offset[0], offset[1], offset[2]);
    load_name(names[axis]);
    manip_set_color(v3d, kAxisLetters[axis], colcode, manip_axis_alpha(rv3d->twangle[axis]));
    manip_draw_solid_cube(K);
    glPopMatrix();
  }
  glFrontFace(GL_CCW);
  draw_end(v3d, rv3d);
}

void manip_draw_rotate(View3D *v3d, RegionView3D *rv3d, int drawflags, int combination)
{
  if (!(drawflags & (MANIP_ROT_ALL))) {
    return;
  }
  const float H = float(QKE_userdef.tw_handlesize);
  const float R = 0.0033f * H, T = 0.65f * R;
  // Debug value 2 replaces the clipped rings with plain axis lines; the grips are drawn either
  // way.
  const bool arcs = QKE_globals.debug_value != 2;
  const int ortho = QVI_m4_is_orthogonal(rv3d->twmat);
  glDisable(GL_DEPTH_TEST);

  glPushMatrix();
  glTranslatef(rv3d->twmat[3][0], rv3d->twmat[3][1], rv3d->twmat[3][2]);
  const float size = QVI_v3_length(rv3d->twmat[0]);
  if (arcs) {
    /* Set here, before the facing turn, so that it keeps the half of each ring facing the
     * viewer. */
    const GLdouble plane[4] = {rv3d->viewinv[2][0], rv3d->viewinv[2][1], rv3d->viewinv[2][2],
                               -0.02 * size};
    // GL stores the plane in eye space using the matrix of this moment, so later matrix changes do
    // not move it. It keeps points at least 0.02 * size from the origin towards the viewer,
    // slightly less than half a ring.
    glClipPlane(GL_CLIP_PLANE0, plane);
  }
  const float w = std::fmax(-1.0f, std::fmin(1.0f, rv3d->viewquat[0]));
  glRotatef(-360.0f * std::acos(w) / float(M_PI), rv3d->viewquat[1], rv3d->viewquat[2],
            rv3d->viewquat[3]);
  // The backdrop circle has no name of its own; during picking it would count as a hit on
  // whichever name was current.
  if (arcs && !picking()) {
    UI_theme_color_apply_shade(THC_BACK, -30);
    circle_draw(size);
  }
  if (drawflags & MANIP_ROT_TRACKBALL) {
    load_name(MANIP_ROT_TRACKBALL);
    theme_color_apply(THC_TRANSFORM);
    circle_draw(0.2f * size);
  }
  if (drawflags & MANIP_ROT_VIEW) {
    load_name(MANIP_ROT_VIEW);
    theme_color_apply(THC_TRANSFORM);
    circle_draw(1.2f * size);
  }
  glPopMatrix();

  if (ortho) {
    glPushMatrix();
    glMultMatrixf(&rv3d->twmat[0][0]);
    front_face_for(rv3d->twmat);
  }
  static const int names[3] = {MANIP_ROT_X, MANIP_ROT_Y, MANIP_ROT_Z};
  static const int ring_order[3] = {2, 0, 1};
  if (arcs) {
    glEnable(GL_CLIP_PLANE0);
    for (const int axis : ring_order) {
      if (!(drawflags & names[axis])) {
        continue;
      }
      // The matrix for the axis goes on first and the turn second, so the ring is turned inside
      // the manipulator's space.
      manip_ortho_front_push(rv3d->twmat, ortho, axis);
      glPushMatrix();
      turn_to_axis(axis, 1.0f);
      load_name(names[axis]);
      manip_set_color(v3d, kAxisLetters[axis], MANIP_COLOR_AXES, 255);
      manip_partial_donut(0.25f * T, 1.0f, 0, 48, 8, 48);
      glPopMatrix();
      manip_ortho_front_pop(ortho);
    }
    // Clipping ends before the grips, which are therefore drawn whole even on the far side.
    glDisable(GL_CLIP_PLANE0);
  }
  else if (!picking() && !(combination & V3D_MANIP_SCALE)) {
    if (!ortho) {
      glPushMatrix();
      glMultMatrixf(&rv3d->twmat[0][0]);
    }
    manip_draw_axes(v3d, rv3d, MANIP_COLOR_AXES, drawflags & MANIP_ROT_X,
                    drawflags & MANIP_ROT_Y, drawflags & MANIP_ROT_Z);
    if (!ortho) {
      glPopMatrix();
    }
  }

  /* The grips: short torus sections across each ring. */
  static const int grip_order[3] = {2, 1, 0};
  for (const int axis : grip_order) {
    if (!(drawflags & names[axis])) {
      continue;
    }
    manip_ortho_front_push(rv3d->twmat, ortho, axis);
    glPushMatrix();
    // The grip is built on +X of a ring around Z. These turns carry it to +Z for the Y ring and to
    // +Y for the X ring, so the three grips sit on different axes and do not overlap. turn_to_axis
    // would not place them this way.
    if (axis == 1) {
      glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
      glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    }
    else if (axis == 0) {
      glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
      glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    }
    load_name(names[axis]);
    manip_set_color(v3d, kAxisLetters[axis], MANIP_COLOR_AXES, 255);
    manip_partial_donut(0.7f * T, 1.0f, 31, 33, 8, 64);
    glPopMatrix();
    manip_ortho_front_pop(ortho);
  }
  if (ortho) {
    glPopMatrix();
  }
  // The last ring may have left clockwise winding set, which would affect whatever is drawn next.
  glFrontFace(GL_CCW);
  draw_end(v3d, rv3d);
}

void manip_draw_rotate_cylinders(View3D *v3d, RegionView3D *rv3d, int moving, int drawflags,
                                 int combination, int colcode)
{
  if (!(drawflags & MANIP_ROT_ALL)) {
    return;
  }
  const float H = float(QKE_userdef.tw_handlesize);
  const float L = 0.01f * H, W = 0.25f * L;
  if (moving) {
    colcode = MANIP_COLOR_MOVING;
  }
  glDisable(GL_DEPTH_TEST);
  GLUquadricObj *quadric = gluNewQuadric();
  gluQuadricDrawStyle(quadric, GLU_FILL);
  // Drawn before twmat is multiplied in, as facing_circle_draw needs the plain view matrix.
  if (drawflags & MANIP_ROT_VIEW) {
    load_name(MANIP_ROT_VIEW);
    theme_color_apply(THC_TRANSFORM);
    facing_circle_draw(rv3d, 1.2f);
  }
  glMultMatrixf(&rv3d->twmat[0][0]);
  front_face_for(rv3d->twmat);
  if (!picking() && !(combination & V3D_MANIP_SCALE)) {
    manip_draw_axes(v3d, rv3d, colcode, drawflags & MANIP_ROT_X, drawflags & MANIP_ROT_Y,
                    drawflags & MANIP_ROT_Z);
  }
  static const int order[3] = {2, 0, 1};
  static const int names[3] = {MANIP_ROT_X, MANIP_ROT_Y, MANIP_ROT_Z};
  for (const int axis : order) {
    if (!(drawflags & names[axis])) {
      continue;
    }
    glPushMatrix();
    turn_to_axis(axis, 1.0f);
    // The cylinder is centred on the axis end: with a handle size of 25 it reaches from 0.875 to
    // 1.125.
    glTranslatef(0.0f, 0.0f, 1.0f);
    load_name(names[axis]);
    manip_set_color(v3d, kAxisLetters[axis], colcode, 255);
    manip_draw_cylinder(quadric, L, 0.8f * W);
    glPopMatrix();
  }
  glFrontFace(GL_CCW);
  gluDeleteQuadric(quadric);
  draw_end(v3d, rv3d);
}
