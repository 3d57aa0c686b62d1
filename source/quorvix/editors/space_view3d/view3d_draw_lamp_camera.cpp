/* Lamps, cameras and lattices, and the small shapes the other object drawers share: the
 * view-facing circle, the origin dot, wire cubes and the axis letters. */
#include "view3d_draw_object.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"
#include "QKE_deform.h"
#include "QKE_displist.h"
#include "QKE_lattice.h"
#include "QKE_modifier_stack.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "UI_glutil.h"
#include "UI_resources.h"
#include "camera_types.h"
#include "curve_types.h"
#include "deform_types.h"
#include "lamp_types.h"
#include "lattice_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "world_types.h"

#include "QKE_global.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {

constexpr int kCircleSegments = 32;

/* Lamp.mode bits. */
constexpr int kLampShadowBuffer = 0x1;
constexpr int kLampSphere = 0x40;
constexpr int kLampSquare = 0x80;
constexpr int kLampRayShadow = 0x2000;
constexpr int kLampShowCone = 0x20000;
// This one is compared with Lamp.type, not with the mode bits above. Such a lamp is drawn with the
// spot cone but gets neither the blend circle, the shaded volume nor the clip marks.
constexpr int kLampSpotLike = 5;

constexpr int kLatticeOutside = 0x2;

// The angle step is a full turn divided by 31, not 32, so entry 31 falls on entry 0 again. An open
// strip over the table is therefore already closed, and a loop merely adds a segment of no length.
struct CircleTable {
  float sine[kCircleSegments], cosine[kCircleSegments];
  CircleTable()
  {
    for (int i = 0; i < kCircleSegments; i++) {
      const double a = 2.0 * M_PI * i / double(kCircleSegments - 1);
      sine[i] = float(std::sin(a));
      cosine[i] = float(std::cos(a));
    }
  }
};
// The table is filled on the first call and shared by every later one.
const CircleTable &circle_table()
{
  static const CircleTable table;
  return table;
}

// The order matches the strip and line indices in cube_edges_draw: 0 to 3 go round the face at x =
// -1, and i + 4 is the same corner at x = 1.
constexpr float kCubeCorners[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1},
                                      {1, -1, -1},  {1, -1, 1},  {1, 1, 1},  {1, 1, -1}};

void cube_edges_draw(float s)
{
  static const int strip[10] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4};
  static const int lines[6] = {1, 5, 2, 6, 3, 7};
  glBegin(GL_LINE_STRIP);
  for (int i : strip) {
    glVertex3f(kCubeCorners[i][0] * s, kCubeCorners[i][1] * s, kCubeCorners[i][2] * s);
  }
  glEnd();
  glBegin(GL_LINES);
  for (int i : lines) {
    glVertex3f(kCubeCorners[i][0] * s, kCubeCorners[i][1] * s, kCubeCorners[i][2] * s);
  }
  glEnd();
}

void normalize_or_zero(float v[3])
{
  // A vector too short to have a usable direction becomes zero, which spares callers a division by
  // almost nothing; they must accept a zero result.
  if (QVI_v3_len_sq(v) > 1e-35f) {
    QVI_v3_normalize(v);
  }
  else {
    QVI_v3_zero(v);
  }
}

bool object_is_active_or_selected(Scene *scene, Object *ob)
{
  return (scene->basact && scene->basact->object == ob) || (ob->flag & BA_SELECT);
}

void line3(const float a[3], const float b[3])
{
  glBegin(GL_LINES);
  glVertex3fv(a);
  glVertex3fv(b);
  glEnd();
}

/* The silhouette directions of a cone of half-angle acos(c) along +z seen along view. */
void spot_volume_compute(const float view[3], float c, float side1[3], float side2[3])
{
  // Only the part of the view direction across the cone axis matters. Turning +z about it by plus
  // and minus the half angle gives the two edges. Seen straight along the axis it is zero, the
  // cross product vanishes and both sides collapse onto the z axis.
  float axis[3] = {view[0], view[1], 0.0f};
  normalize_or_zero(axis);
  const float angle = std::acos(c);
  const float l[3] = {0.0f, 0.0f, 1.0f};
  float cross[3];
  QVI_v3_cross(cross, axis, l);
  for (int i = 0; i < 3; i++) {
    side1[i] = l[i] * std::cos(angle) + cross[i] * std::sin(angle);
    side2[i] = l[i] * std::cos(angle) - cross[i] * std::sin(angle);
  }
}

void disk_outline_draw(float radius)
{
  GLUquadric *quadric = gluNewQuadric();
  if (!quadric) {
    return;
  }
  // The silhouette style leaves out the inner edges between segments, so just the rim is drawn.
  gluQuadricDrawStyle(quadric, GLU_SILHOUETTE);
  gluDisk(quadric, 0.0, radius, kCircleSegments, 1);
  gluDeleteQuadric(quadric);
}

// The apex sits at the origin and the rim at height h, so the matrix must be back at the lamp's
// own origin. The first rim point is sent again at the end because a triangle fan does not close
// itself.
void spot_cone_volume_draw(float h, float r, bool square)
{
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(0.0f, 0.0f, 0.0f);
  if (square) {
    glVertex3f(r, r, h);
    glVertex3f(-r, r, h);
    glVertex3f(-r, -r, h);
    glVertex3f(r, -r, h);
    glVertex3f(r, r, h);
  }
  else {
    const CircleTable &t = circle_table();
    for (int i = 0; i <= kCircleSegments; i++) {
      const int k = i % kCircleSegments;
      glVertex3f(r * t.cosine[k], r * t.sine[k], h);
    }
  }
  glEnd();
}

// Expects the lamp's object matrix to be loaded, with the light pointing down local -z. The dashed
// line style is whatever the caller has set.
void spot_draw(RegionView3D *rv3d, Object *ob, Lamp *la, bool volume)
{
  float view[3];
  for (int i = 0; i < 3; i++) {
    // Dotting the object's axes with the view's depth direction expresses that direction in the
    // lamp's own space, where the cone is computed.
    view[i] = rv3d->persmat[0][2] * ob->obmat[i][0] + rv3d->persmat[1][2] * ob->obmat[i][1] +
              rv3d->persmat[2][2] * ob->obmat[i][2];
  }
  // The spot size is the full opening in degrees, so dividing by 360 instead of 180 yields the
  // half angle. For a size of 90, c is cos 45 = 0.707, and with a distance of 10 both the depth
  // and the radius of the rim are about 7.07.
  const float c = std::cos(la->spotsize * float(M_PI) / 360.0f);
  float side1[3], side2[3];
  spot_volume_compute(view, c, side1, side2);
  // The sides have unit length along +z; the negative distance turns them to -z and makes them end
  // on the rim at height h.
  QVI_v3_scale(side1, side1, -la->dist);
  QVI_v3_scale(side2, side2, -la->dist);
  glBegin(GL_LINE_STRIP);
  glVertex3fv(side1);
  glVertex3f(0.0f, 0.0f, 0.0f);
  glVertex3fv(side2);
  glEnd();

  const float h = -la->dist * c;
  const float r = -la->dist * std::sqrt(1.0f - c * c);
  const float radius = std::fabs(r);
  const bool square = (la->mode & kLampSquare) != 0;
  glTranslatef(0.0f, 0.0f, h);
  if (square) {
    glBegin(GL_LINE_LOOP);
    glVertex3f(radius, radius, 0.0f);
    glVertex3f(-radius, radius, 0.0f);
    glVertex3f(-radius, -radius, 0.0f);
    glVertex3f(radius, -radius, 0.0f);
    glEnd();
  }
  else {
    disk_outline_draw(radius);
  }
  if (la->type == LA_SPOT) {
    // The inner circle shrinks with the square of the blend: a blend of 0.5 leaves 0.75 of the
    // radius. Blends of 0 and 1 give the full radius and nothing, and both are skipped.
    const float inner = radius * (1.0f - la->spotblend * la->spotblend);
    if (inner != 0.0f && inner != radius) {
      disk_outline_draw(inner);
    }
  }
  // Undone by hand because the volume below starts from the apex again.
  glTranslatef(0.0f, 0.0f, -h);

  if (volume) {
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glCullFace(GL_FRONT);
    // Two passes shade the cone. The back faces first multiply what is behind by 0.4, then the
    // front faces add 0.2, so where both cover a pixel of 0.5 it goes to 0.2 and then 0.4. Depth
    // writes are off so that neither pass hides the other.
    glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
    spot_cone_volume_draw(h, radius, square);
    glCullFace(GL_BACK);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(0.2f, 0.2f, 0.2f, 1.0f);
    spot_cone_volume_draw(h, radius, square);
    // The usual alpha blend function is put back, since other drawers here enable blending without
    // choosing one.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
  }
}

// Draws four drooping arcs, along +x, -x, +y and -y. Only the start depends on the radius; the
// steps are fixed, so each arc reaches 0.14 * 15 = 2.1 units further out. The dash pattern is left
// on for the caller to clear.
void hemi_arcs_draw(float radius)
{
  UI_gl_line_stipple_set(4);
  float direction = 1.0f;
  for (int arc = 0; arc < 4; arc++) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    const int axis = arc < 2 ? 0 : 1;
    v[axis] = direction * radius;
    float zd = 0.02f;
    glBegin(GL_LINE_STRIP);
    for (int step = 0; step < 6; step++) {
      if (step > 0) {
        // From a radius of 1 the first points are 1, 1.14 and 1.42 outwards at heights 0, -0.02
        // and -0.076, so the arc bends down faster and faster.
        v[axis] += direction * step * 0.14f;
        v[2] -= step * zd;
        zd *= 1.4f;
      }
      glVertex3fv(v);
    }
    glEnd();
    direction = -direction;
  }
}

// A point without weights and a point outside the group both count as 0.
float lattice_weight_of(const MDeformVert *dvert, int group)
{
  for (int i = 0; dvert && i < dvert->totweight; i++) {
    if (dvert->dw[i].def_nr == group) {
      return dvert->dw[i].weight;
    }
  }
  return 0.0f;
}

// A group of 0 or more requires lt->dvert, which is indexed without a test, and positions must
// cover every point of lt.
struct LatticeDrawState {
  Lattice *lt;
  const float *positions; /* 3 floats a point, or null */
  int group;              /* active group index, -1 without weight colouring */
};

void lattice_point_vertex(const LatticeDrawState &s, int index)
{
  if (s.group >= 0) {
    float r, g, b;
    QKE_weight_ramp_color(lattice_weight_of(&s.lt->dvert[index], s.group), &r, &g, &b);
    glColor3f(r, g, b);
  }
  glVertex3fv(s.positions ? s.positions + 3 * index : s.lt->def[index].vec);
}

void lattice_line(const LatticeDrawState &s, int a, int b)
{
  glBegin(GL_LINES);
  lattice_point_vertex(s, a);
  lattice_point_vertex(s, b);
  glEnd();
}

// With a single point along an axis, index 0 is both ends and counts as border.
bool lattice_on_border(int i, int n)
{
  return i == 0 || i == n - 1;
}

}  // namespace

// The sum is the w that co gets from the perspective matrix; multiplied by pixsize it gives the
// world length of one pixel at that depth. Marks scaled by it keep their size on screen. Behind
// the viewer of a perspective view it is not positive.
float view3d_pixel_size(RegionView3D *rv3d, const float co[3])
{
  return (rv3d->persmat[0][3] * co[0] + rv3d->persmat[1][3] * co[1] +
          rv3d->persmat[2][3] * co[2] + rv3d->persmat[3][3]) *
         rv3d->pixsize;
}

// The circle lies in the plane of the first two rows of mat, so the inverse view matrix makes it
// face the viewer. The rows are used as they are: any scale in them scales the radius.
void view3d_circle_draw(int primitive, const float centre[3], float radius, float mat[4][4])
{
  const CircleTable &t = circle_table();
  glBegin(primitive);
  for (int i = 0; i < kCircleSegments; i++) {
    float v[3];
    for (int k = 0; k < 3; k++) {
      v[k] = centre[k] + t.sine[i] * radius * mat[0][k] + t.cosine[i] * radius * mat[1][k];
    }
    glVertex3fv(v);
  }
  glEnd();
}

void view3d_object_centre_draw(RegionView3D *rv3d, int state, const float co[3], View3D *v3d,
                               int special)
{
  const float radius = view3d_pixel_size(rv3d, co) * QKE_userdef.obcenter_dia * 0.5f;
  // With a depth buffer in use the dot is forced to show through surfaces, and the usual
  // less-or-equal test is restored afterwards.
  if (v3d->zbuf) {
    glDepthFunc(GL_ALWAYS);
  }
  glEnable(GL_BLEND);
  if (special) {
    if (state == OB_CENTRE_ACTIVE || state == OB_CENTRE_SELECT) {
      glColor4ub(0x88, 0xFF, 0xFF, 155);
    }
    else {
      glColor4ub(0x55, 0xCC, 0xCC, 155);
    }
  }
  else {
    const int colour = state == OB_CENTRE_ACTIVE   ? THC_ACTIVE
                       : state == OB_CENTRE_SELECT ? THC_SELECT
                                                   : THC_TRANSFORM;
    UI_theme_color_apply_shade_alpha(colour, 0, -80);
  }
  view3d_circle_draw(GL_POLYGON, co, radius, rv3d->viewinv);
  UI_theme_color_apply_shade_alpha(THC_WIRE, 0, -30);
  view3d_circle_draw(GL_LINE_LOOP, co, radius, rv3d->viewinv);
  glDisable(GL_BLEND);
  if (v3d->zbuf) {
    glDepthFunc(GL_LEQUAL);
  }
}

void view3d_unit_cube_draw(void)
{
  cube_edges_draw(1.0f);
}

// The size is half an edge: 0.5 gives a cube with edges of length 1.
void view3d_cube_size_draw(float size)
{
  cube_edges_draw(size);
}

void view3d_axis_letter_draw(RegionView3D *rv3d, const float co[3], float mat[4][4], float size,
                             int letter)
{
  // The pixel term keeps the letter readable from afar and the constant gives it a minimum: at a
  // pixel size of 0.01 and size 1 the half height is 0.05 + 0.025 = 0.075.
  const float d = size * (5.0f * view3d_pixel_size(rv3d, co) + 0.025f);
  float inverse[4][4];
  // The first two rows of the inverse are the target's right and up directions seen from the space
  // being drawn in, so with a matrix leading to view space the letter faces the viewer.
  QVI_m4_invert(inverse, mat);
  float x[3], y[3];
  QVI_v3_copy(x, inverse[0]);
  QVI_v3_copy(y, inverse[1]);
  normalize_or_zero(x);
  normalize_or_zero(y);
  QVI_v3_scale(x, x, d);
  QVI_v3_scale(y, y, d);
  auto point = [&](float fx, float fy) {
    glVertex3f(co[0] + fx * x[0] + fy * y[0], co[1] + fx * x[1] + fy * y[1],
               co[2] + fx * x[2] + fy * y[2]);
  };
  if (letter == 0) {
    glBegin(GL_LINES);
    point(-1, -1);
    point(1, 1);
    point(-1, 1);
    point(1, -1);
    glEnd();
  }
  else if (letter == 1) {
    QVI_v3_scale(x, x, 0.75f);
    glBegin(GL_LINES);
    point(-1, -1);
    point(1, 1);
    point(-1, 1);
    point(0, 0);
    glEnd();
  }
  else {
    glBegin(GL_LINE_STRIP);
    // This shape starts at co and extends to one side, unlike the two centred ones, and serves for
    // any letter value other than 0 and 1.
    point(0, 1);
    point(2, 1);
    point(0, -1);
    point(2, -1);
    glEnd();
  }
}

// Must be called with the object's matrix loaded. Circles, rays and clip marks are drawn in world
// space under the view matrix, the cone and direction lines in object space. On return the view
// matrix is the one loaded, so callers have to load their own again.
void view3d_lamp_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int dt, int flag)
{
  Object *ob = base->object;
  Lamp *la = static_cast<Lamp *>(ob->data);
  if (!la) {
    return;
  }
  const bool spot_like = la->type == LA_SPOT || la->type == kLampSpotLike;
  const bool volume = la->type == LA_SPOT && (la->mode & kLampShowCone) && dt >= OB_SOLID &&
                      !(flag & OBDRAW_PICK) && !(QKE_globals.flags & GLOBAL_FLAG_PICK_SELECT);
  // A lamp with a shaded cone is put off as a whole, not just its cone, and nothing is drawn now.
  // The later transparent pass has transp set and comes through here to the end.
  if (volume && !v3d->transp) {
    ED_view3d_after_add(v3d, base, VIEW_AFTER_TRANSPARENT, flag);
    return;
  }

  glPushMatrix();
  glLoadMatrixf(&rv3d->viewmat[0][0]);
  const float *vec = ob->obmat[3];
  const float pixsize = view3d_pixel_size(rv3d, vec);
  const float lampsize = pixsize * QKE_userdef.obcenter_dia * 0.5f;
  float imat[4][4];
  // The first two rows are normalized so that the radii below are true world lengths.
  QVI_m4_copy(imat, rv3d->viewinv);
  QVI_v3_normalize(imat[0]);
  QVI_v3_normalize(imat[1]);
  float curcol[4];
  // The caller's colour is saved because the circles and the ground line change it; the last
  // statement restores it.
  glGetFloatv(GL_CURRENT_COLOR, curcol);
  glColor4f(curcol[0], curcol[1], curcol[2], 0.6f);

  float circrad = 0.0f;
  // The size is not positive for a lamp behind the viewer or a dot size of 0. The circles are then
  // left out and circrad stays 0 for the parts that build on it.
  if (lampsize > 0.0f) {
    // Lamp data with more than one user gets its own fixed colours for the dot, then the caller's
    // colour returns for the outer ring.
    const bool shared = la->id.us > 1;
    if (shared) {
      if (object_is_active_or_selected(scene, ob)) {
        glColor4ub(0x88, 0xFF, 0xFF, 155);
      }
      else {
        glColor4ub(0x77, 0xCC, 0xCC, 155);
      }
    }
    glEnable(GL_BLEND);
    view3d_circle_draw(GL_LINE_LOOP, vec, lampsize, imat);
    glDisable(GL_BLEND);
    view3d_circle_draw(GL_POLYGON, vec, lampsize, imat);
    if (shared) {
      glColor4f(curcol[0], curcol[1], curcol[2], 0.6f);
    }
    circrad = 3.0f * lampsize;
    view3d_circle_draw(GL_LINE_LOOP, vec, circrad, imat);
  }

  UI_gl_line_stipple_set(3);
  // Hemi lamps get no shadow ring. Ray shadows count for the other types, buffered shadows just
  // for spots; the ring lies 3 pixels outside the outer circle.
  if (la->type != LA_HEMI &&
      ((la->mode & kLampRayShadow) || ((la->mode & kLampShadowBuffer) && la->type == LA_SPOT))) {
    view3d_circle_draw(GL_LINE_LOOP, vec, circrad + 3.0f * pixsize, imat);
  }
  if (la->type == LA_SUN) {
    float axis[3];
    QVI_v3_copy(axis, imat[2]);
    normalize_or_zero(axis);
    float ray[3];
    QVI_v3_copy(ray, imat[0]);
    glBegin(GL_LINES);
    for (int i = 0; i < 8; i++) {
      float a[3], b[3];
      // Rays run from 1.2 to 2.5 times the outer radius, so a dot radius of 1 gives circrad 3 and
      // rays from 3.6 to 7.5. Each turn of 45 degrees about the view axis starts from the previous
      // ray, and eight of them make the full circle.
      QVI_v3_madd(a, vec, ray, 1.2f * circrad);
      QVI_v3_madd(b, vec, ray, 2.5f * circrad);
      glVertex3fv(a);
      glVertex3fv(b);
      /* 45 degrees about the view axis. */
      float cross[3];
      QVI_v3_cross(cross, axis, ray);
      const float dot = QVI_v3_dot(axis, ray);
      const float cs = float(M_SQRT1_2), sn = float(M_SQRT1_2);
      for (int k = 0; k < 3; k++) {
        ray[k] = ray[k] * cs + cross[k] * sn + axis[k] * dot * (1.0f - cs);
      }
    }
    glEnd();
  }
  if (la->type == LA_LOCAL && (la->mode & kLampSphere)) {
    view3d_circle_draw(GL_LINE_LOOP, vec, la->dist, imat);
  }
  // Back to the object's matrix, which the shapes along the lamp's own -z axis rely on.
  glPopMatrix();

  if (spot_like) {
    spot_draw(rv3d, ob, la, volume);
  }
  else if (la->type == LA_HEMI || la->type == LA_SUN) {
    const float a[3] = {0.0f, 0.0f, -circrad}, b[3] = {0.0f, 0.0f, -la->dist};
    line3(a, b);
    if (la->type == LA_HEMI) {
      hemi_arcs_draw(circrad);
    }
  }
  else if (la->type == LA_AREA) {
    UI_gl_line_stipple_set(3);
    const float hx = 0.5f * la->area_size;
    // The second side is used for shape 1 alone; other shapes are drawn as squares from the first.
    const float hy = 0.5f * (la->area_shape == 1 ? la->area_sizey : la->area_size);
    glBegin(GL_LINE_LOOP);
    glVertex3f(-hx, -hy, 0.0f);
    glVertex3f(-hx, hy, 0.0f);
    glVertex3f(hx, hy, 0.0f);
    glVertex3f(hx, -hy, 0.0f);
    glEnd();
    const float a[3] = {0.0f, 0.0f, -circrad}, b[3] = {0.0f, 0.0f, -la->dist};
    line3(a, b);
  }

  // World coordinates are needed again from here on, and this load is not undone.
  glLoadMatrixf(&rv3d->viewmat[0][0]);
  UI_gl_line_stipple_set(0);
  if (la->type == LA_SPOT && (la->mode & kLampShadowBuffer)) {
    float lvec[3];
    QVI_v3_negate(lvec, ob->obmat[2]);
    // With the object's scale removed, the clip values are world distances. A lamp at height 5
    // pointing straight down with clips of 1 and 4 gets marks at heights 4 and 1.
    normalize_or_zero(lvec);
    float start[3], end[3];
    QVI_v3_madd(start, vec, lvec, la->clipsta);
    QVI_v3_madd(end, vec, lvec, la->clipend);
    line3(start, end);
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    glVertex3fv(start);
    glVertex3fv(end);
    glEnd();
    glPointSize(1.0f);
  }

  UI_theme_color_apply_alpha(THC_LAMP);
  glEnable(GL_BLEND);
  const float ground[3] = {vec[0], vec[1], 0.0f};
  // The line to the ground plane starts at the edge of the outer circle on the side facing the
  // plane: at height 5 with a radius of 1 it starts at 4, at height -5 it starts at -4.
  const float top[3] = {vec[0], vec[1], vec[2] > 0.0f ? vec[2] - circrad : vec[2] + circrad};
  line3(top, ground);
  glPointSize(2.0f);
  glBegin(GL_POINTS);
  glVertex3fv(ground);
  glEnd();
  glPointSize(1.0f);
  glDisable(GL_BLEND);
  glColor4fv(curcol);
}

// Drawn in the object's matrix as loaded by the caller. Lighting and face culling are switched off
// and stay off, and showing limits or mist also leaves a different matrix loaded.
void view3d_camera_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob, int flag)
{
  Camera *cam = static_cast<Camera *>(ob->data);
  if (!cam) {
    return;
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  const bool through = rv3d->persp >= RV3D_CAMOB && v3d->camera == ob;
  float w, h, depth;
  if (through && cam->type == CAM_ORTHO) {
    w = 0.5f * cam->ortho_scale * 1.28f;
    h = 0.5f * cam->ortho_scale * 1.024f;
    // The frame is placed 0.1 beyond the near clip distance, where an orthographic view does not
    // cut it off.
    depth = -cam->clipsta - 0.1f;
  }
  else {
    const float f = through ? cam->clipsta + 0.1f : cam->drawsize;
    // The lens sets how far the frame lies from the apex while its width and height stay fixed. A
    // draw size of 1 with a lens of 32 gives a depth of -2 and half sides of 1.28 and 1.024; a
    // longer lens makes a narrower pyramid.
    depth = -f * cam->lens / 16.0f;
    w = f * 1.28f;
    h = f * 1.024f;
  }
  const float corners[5][3] = {
      {0.0f, 0.0f, 0.001f}, {w, h, depth}, {w, -h, depth}, {-w, -h, depth}, {-w, h, depth}};
  glBegin(GL_LINE_LOOP);
  for (int i = 1; i <= 4; i++) {
    glVertex3fv(corners[i]);
  }
  glEnd();
  // Looking through the camera, the frame is all that is wanted; the sides would start at the eye.
  if (through) {
    return;
  }
  static const int strip[6] = {2, 0, 1, 4, 0, 3};
  glBegin(GL_LINE_STRIP);
  for (int i : strip) {
    glVertex3fv(corners[i]);
  }
  glEnd();

  const float s = cam->drawsize;
  // The triangle marks the up side. It starts at 1.1 times the draw size, just above the frame's
  // edge at 1.024, and is filled for the view's current camera.
  const float tria[3][3] = {
      {-0.7f * s, 1.1f * s, depth}, {0.0f, 1.8f * s, depth}, {0.7f * s, 1.1f * s, depth}};
  glBegin(GL_LINE_LOOP);
  for (const float *v : tria) {
    glVertex3fv(v);
  }
  glEnd();
  if (v3d->camera == ob) {
    glBegin(GL_TRIANGLES);
    for (const float *v : tria) {
      glVertex3fv(v);
    }
    glEnd();
  }

  if (flag == 0 && (cam->flag & (CAM_SHOWLIMITS | CAM_SHOWMIST))) {
    float mat[4][4];
    QVI_m4_copy(mat, ob->obmat);
    // Clip, focus and mist values are plain distances, so the object's scale must not stretch
    // them.
    QVI_m4_normalize_axes(mat);
    glLoadMatrixf(&rv3d->viewmat[0][0]);
    glMultMatrixf(&mat[0][0]);
    auto axis_line = [](float start, float end) {
      glBegin(GL_LINES);
      glVertex3f(0.0f, 0.0f, -start);
      glVertex3f(0.0f, 0.0f, -end);
      glEnd();
      glPointSize(3.0f);
      glBegin(GL_POINTS);
      glVertex3f(0.0f, 0.0f, -start);
      glVertex3f(0.0f, 0.0f, -end);
      glEnd();
      glPointSize(1.0f);
    };
    if (cam->flag & CAM_SHOWLIMITS) {
      glColor3ub(255, 255, 119);
      axis_line(cam->clipsta, cam->clipend);
      const float focus = QKE_camera_dof_distance(ob);
      glBegin(GL_LINES);
      glVertex3f(-s, 0.0f, -focus);
      glVertex3f(s, 0.0f, -focus);
      glVertex3f(0.0f, -s, -focus);
      glVertex3f(0.0f, s, -focus);
      glEnd();
    }
    if ((cam->flag & CAM_SHOWMIST) && scene->world) {
      glColor3ub(255, 255, 255);
      // The mist distance is a length counted from its start: a start of 5 and a distance of 20
      // put the marks at 5 and 25.
      axis_line(scene->world->miststa, scene->world->miststa + scene->world->mistdist);
    }
  }
}

void view3d_lattice_draw(Scene *scene, View3D *v3d, Object *ob)
{
  Lattice *lt = static_cast<Lattice *>(ob->data);
  if (!lt) {
    return;
  }
  // The modifiers must be evaluated before the lookup below, or a fresh object would show its
  // undeformed points.
  if (!ob->disp.first) {
    QKE_lattice_eval_modifiers(scene, ob);
  }
  DisplayList *dl = QKE_displist_find_type(&ob->disp, DL_VERTS);
  // Both the edit copy and the object's edit mode are required, so another object on the same data
  // is drawn from the base lattice.
  const bool editing = lt->editlatt != nullptr && (ob->mode & OB_MODE_EDIT);
  Lattice *drawn = editing ? lt->editlatt : lt;
  /* Deformed positions only from a list made for this many points. */
  const int total = drawn->pntsu * drawn->pntsv * drawn->pntsw;
  LatticeDrawState s{drawn, dl && dl->verts && dl->points >= total ? dl->verts : nullptr, -1};
  if (editing) {
    glColor3ub(0, 64, 0);
    if (ob->defbase.first && s.lt->dvert && ob->actdef > 0) {
      // The active group is stored counting from 1, with 0 for none, while weights use indices
      // from 0. Smooth shading lets the two end colours blend along each line.
      s.group = ob->actdef - 1;
      glShadeModel(GL_SMOOTH);
    }
  }
  Lattice *l = s.lt;
  const int nu = l->pntsu, nv = l->pntsv, nw = l->pntsw;
  const bool outside = (l->flag & kLatticeOutside) != 0;
  if (!l->def) {
    return;
  }
  for (int w = 0; w < nw; w++) {
    for (int v = 0; v < nv; v++) {
      for (int u = 0; u < nu; u++) {
        // u runs fastest, then v, then w. In a 4 by 3 by 2 lattice, point (1, 2, 1) is 1 + 4 * (2
        // + 3) = 21; its lower neighbours are 20 along u, 17 along v and 9 along w.
        const int index = u + nu * (v + nv * w);
        // Lines go back to the lower neighbour, so each is drawn once. In outside mode a line
        // stays only if it lies on the surface, meaning one of the two other coordinates is at its
        // border.
        if (w > 0 && (!outside || lattice_on_border(u, nu) || lattice_on_border(v, nv))) {
          lattice_line(s, index - nu * nv, index);
        }
        if (v > 0 && (!outside || lattice_on_border(u, nu) || lattice_on_border(w, nw))) {
          lattice_line(s, index - nu, index);
        }
        if (u > 0 && (!outside || lattice_on_border(v, nv) || lattice_on_border(w, nw))) {
          lattice_line(s, index - 1, index);
        }
      }
    }
  }
  if (s.group >= 0) {
    glShadeModel(GL_FLAT);
  }
  if (!editing) {
    return;
  }
  if (v3d->zbuf) {
    // Control points show through solid surfaces while editing; the test is restored below under
    // the same condition.
    glDisable(GL_DEPTH_TEST);
  }
  // Selected points come in a second pass, so they end up on top of unselected ones at the same
  // place.
  for (int pass = 0; pass < 2; pass++) {
    UI_theme_color_apply(pass ? THC_VERTEX_SELECT : THC_VERTEX);
    glPointSize(float(UI_theme_value_get(THC_VERTEX_SIZE)));
    glBegin(GL_POINTS);
    for (int w = 0; w < nw; w++) {
      for (int v = 0; v < nv; v++) {
        for (int u = 0; u < nu; u++) {
          const int index = u + nu * (v + nv * w);
          const BPoint &bp = l->def[index];
          const bool inner = !lattice_on_border(u, nu) && !lattice_on_border(v, nv) &&
                             !lattice_on_border(w, nw);
          // Hidden points are skipped, as are inner ones in outside mode; the last test keeps the
          // points whose selection bit matches the pass.
          if (bp.hide || (outside && inner) || ((bp.f1 & 0x1) != 0) != (pass == 1)) {
            continue;
          }
          glVertex3fv(s.positions ? s.positions + 3 * index : bp.vec);
        }
      }
    }
    glEnd();
  }
  glPointSize(1.0f);
  if (v3d->zbuf) {
    glEnable(GL_DEPTH_TEST);
  }
}
