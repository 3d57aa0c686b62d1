/* Empties (also object and bone axes), the edit display of curves, surfaces, texts and
 * metaballs, force-field shapes with their falloff limits, and the soft-body local frame. */
#include "view3d_draw_object.h"
#include "HOOK_registry.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"

#include "QKE_curve.h"
#include "QKE_curve_path.h"
#include "QKE_global.h"
#include "QKE_text_layout.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "UI_glutil.h"
#include "UI_resources.h"
#include "curve_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <initializer_list>

namespace {

// These values are compared directly with the drawtype passed to view3d_empty_draw. A value
// without a constant here, such as 1, falls through to its default case and draws the three
// lettered arrows.
constexpr int kEmptyPlainAxes = 2;
constexpr int kEmptyCircle = 3;
constexpr int kEmptySingleArrow = 4;
constexpr int kEmptyCube = 5;
constexpr int kEmptySphere = 6;
constexpr int kEmptyCone = 7;

// kHideHandles and kHideNormals are tested against the curve's drawflag, while kCurveFast is
// tested against its separate flag field, so the two sets of bits must not be mixed.
constexpr short kHideHandles = 0x1;
constexpr short kHideNormals = 0x2;
constexpr short kCurveFast = 0x200;

// Bits of MetaElem flag. The second has an effect on colour only together with the first: it picks
// which of the two rings of a selected element is shown bright.
constexpr short kMetaSelected = 0x1;
constexpr short kMetaRadius = 0x10;

constexpr int kFieldForce = 1;
constexpr int kFieldVortex = 2;
constexpr int kFieldWind = 4;
constexpr int kFieldGuide = 5;
constexpr int kFalloffSphere = 0;
constexpr int kFalloffTube = 1;
constexpr int kFalloffCone = 2;
// Bits of the force field's flag. The distance limits have their own bits, apart from those of the
// radius limits, because tube and cone falloffs can use either one alone.
constexpr int kFieldUseMax = 0x1;
constexpr int kFieldPositiveZ = 0x20;
constexpr int kFieldUseMin = 0x100;
constexpr int kFieldUseMaxRadius = 0x200;
constexpr int kFieldUseMinRadius = 0x400;

/* Table points k = 0..31 of the circle shapes: angle k * 2pi / 31, the last equal to the first. */
constexpr int kTablePoints = 32;
// The modulo lets a caller start anywhere and run past the end: a spiral starting at 16 reaches
// index 48, which reads as 16. Indices 31 and 32 both give the angle of point 0, so a walk across
// the seam stays on that angle for one step.
float table_sin(int k)
{
  return std::sin(float(k % kTablePoints) * 2.0f * float(M_PI) / float(kTablePoints - 1));
}
float table_cos(int k)
{
  return std::cos(float(k % kTablePoints) * 2.0f * float(M_PI) / float(kTablePoints - 1));
}

// Identity axes for rings that must lie in the object's own xy plane rather than face the view.
// Many calls share this array through a non-const parameter, so it must stay unmodified.
float g_unit_axes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

/* Rows 0 and 1: the view's screen axes in object space. */
void screen_axes(RegionView3D *rv3d, float r_axes[4][4])
{
  // Inverting the object-to-view matrix gives the view axes as object-space vectors, still
  // carrying the object's scale. Normalizing rows 0 and 1 makes a ring radius count in object
  // units. Rows 2 and 3 are left unnormalized.
  QVI_m4_invert(r_axes, rv3d->viewmatob);
  QVI_v3_normalize(r_axes[0]);
  QVI_v3_normalize(r_axes[1]);
}

/* The point at +x, -x, +y or -y (side 0 to 3) of a ring around c. */
void side_point(const float c[3], float radius, int side, float r_point[3])
{
  // The offset is along object x and y whatever axes the ring was drawn with, so the point lies on
  // the ring only when that ring is in the xy plane, as with g_unit_axes.
  r_point[0] = c[0] + (side == 0 ? radius : side == 1 ? -radius : 0.0f);
  r_point[1] = c[1] + (side == 2 ? radius : side == 3 ? -radius : 0.0f);
  r_point[2] = c[2];
}

void circle_loop(const float centre[3], float radius, float axes[4][4])
{
  view3d_circle_draw(GL_LINE_LOOP, centre, radius, axes);
}

void line_draw(const float a[3], const float b[3])
{
  glBegin(GL_LINES);
  glVertex3fv(a);
  glVertex3fv(b);
  glEnd();
}

/* Three unit circles (xy, then turned about y, then about x), compiled on first use. */
void unit_sphere_list_call()
{
  static GLuint list = 0;
  if (list) {
    glCallList(list);
    return;
  }
  list = glGenLists(1);
  // Compile-and-execute makes the first call draw as well as record, so the first sphere is not
  // lost. Later calls just replay the list.
  glNewList(list, GL_COMPILE_AND_EXECUTE);
  GLUquadricObj *q = gluNewQuadric();
  gluQuadricDrawStyle(q, GLU_SILHOUETTE);
  gluDisk(q, 0.0, 1.0, 16, 1);
  glRotatef(90, 0, 1, 0);
  gluDisk(q, 0.0, 1.0, 16, 1);
  glRotatef(90, 1, 0, 0);
  gluDisk(q, 0.0, 1.0, 16, 1);
  // Undoes the two turns in reverse order. They are recorded in the list, so without this each
  // replay would leave the current matrix rotated.
  glRotatef(-90, 1, 0, 0);
  glRotatef(-90, 0, 1, 0);
  gluDeleteQuadric(q);
  glEndList();
}

void empty_sphere_draw(float size)
{
  glPushMatrix();
  glScalef(size, size, size);
  unit_sphere_list_call();
  glPopMatrix();
}

void empty_cone_draw(float size)
{
  glPushMatrix();
  // The quadric runs along +z from radius 1 to 0, and the -90 degree turn about x maps +z to +y.
  // Since the scale is applied after that turn, the doubled y factor stretches the height: size
  // 0.5 gives a base of radius 0.5 at y = 0 and an apex at y = 1.
  glScalef(size, 2.0f * size, size);
  glRotatef(-90, 1, 0, 0);
  GLUquadricObj *q = gluNewQuadric();
  gluQuadricDrawStyle(q, GLU_SILHOUETTE);
  gluCylinder(q, 1.0, 0.0, 1.0, 8, 1);
  gluDeleteQuadric(q);
  glPopMatrix();
}

void empty_circle_draw(float size)
{
  glBegin(GL_LINE_LOOP);
  for (int k = 0; k < kTablePoints; k++) {
    // The ring lies in the xz plane. The last table point already repeats the first, so the edge
    // that the line loop adds to close it has no length.
    glVertex3f(size * table_cos(k), 0.0f, size * table_sin(k));
  }
  glEnd();
}

void single_arrow_draw(float s)
{
  const float tip[3] = {0, 0, s};
  const float origin[3] = {0, 0, 0};
  line_draw(tip, origin);
  // The head is a narrow pyramid over the last quarter of the shaft. For s = 2 its base is at z =
  // 1.5 with a half width of 0.07, and the tip is at z = 2.
  const float w = 0.035f * s, z = 0.75f * s;
  // The base corners, stored as one edge per side triangle. All four edges run the same way round,
  // so the faces share one winding.
  const float square[4][2][2] = {{{w, -w}, {w, w}},
                                 {{-w, -w}, {w, -w}},
                                 {{-w, w}, {-w, -w}},
                                 {{w, w}, {-w, w}}};
  glBegin(GL_TRIANGLES);
  for (const auto &side : square) {
    glVertex3fv(tip);
    glVertex3f(side[0][0], side[0][1], z);
    glVertex3f(side[1][0], side[1][1], z);
  }
  glEnd();
}

void arrows_draw(RegionView3D *rv3d, float mat[4][4], float s)
{
  for (int axis = 0; axis < 3; axis++) {
    // The arrowhead strokes spread along x, except for the x axis itself, which spreads along y.
    // Using the axis itself would collapse the head onto the shaft.
    const int next = axis == 0 ? 1 : 0;
    float tip[3] = {0, 0, 0}, origin[3] = {0, 0, 0};
    tip[axis] = s;
    line_draw(origin, tip);
    for (float sign : {1.0f, -1.0f}) {
      float head[3] = {0, 0, 0};
      head[axis] = 0.85f * s;
      head[next] = sign * 0.08f * s;
      line_draw(head, tip);
    }
    float letter[3] = {0, 0, 0};
    letter[axis] = 1.125f * s;
    // The matrix is used for the letter alone; the shaft and head are emitted in object space
    // under the current GL matrix.
    view3d_axis_letter_draw(rv3d, letter, mat, s, axis);
  }
}

}  // namespace

void view3d_object_empty_draw(RegionView3D *rv3d, int drawtype, float size)
{
  // Uses the view's current viewmatob, so that matrix must already be set for the object being
  // drawn.
  view3d_empty_draw(rv3d, rv3d->viewmatob, size, 0, drawtype);
}

namespace {

Object *active_object(Scene *scene)
{
  return scene->basact ? scene->basact->object : nullptr;
}

/* ---- Curves and surfaces in edit mode ---- */

bool handles_hidden(const Curve *cu)
{
  return cu->drawflag & kHideHandles;
}

void handle_colour(int type, int sel)
{
  // The handle type is added to a base colour id, so the four ids from each base must stay
  // consecutive and in the order of the handle types. The mask keeps the offset within 0 to 3.
  UI_theme_color_apply((sel ? THC_HANDLE_SEL_FREE : THC_HANDLE_FREE) + (type & 3));
}

void handle_line(const BezTriple *bezt, int which)
{
  glBegin(GL_LINES);
  // vec[1] is the control point and vec[0] and vec[2] are its handles, so both cases share the
  // middle entry.
  glVertex3fv(bezt->vec[which == 0 ? 0 : 1]);
  glVertex3fv(bezt->vec[which == 0 ? 1 : 2]);
  glEnd();
}

bool segment_between(const BPoint *a, const BPoint *b, int sel, bool *r_draw)
{
  if (a->hide || b->hide) {
    return *r_draw = false;
  }
  // A segment counts as selected when both ends are. One with a single selected end goes to the
  // unselected pass, so each visible segment is drawn in exactly one of the two passes.
  const bool both = (a->f1 & 1) && (b->f1 & 1);
  return *r_draw = sel ? both : !both;
}

void bp_segment(const BPoint *a, const BPoint *b)
{
  glBegin(GL_LINES);
  glVertex3fv(a->vec);
  glVertex3fv(b->vec);
  glEnd();
}

/* Every u and v segment between unhidden points; sel -1: all of them, else those of the pass. */
void nurbs_segments_draw(const Nurb *nu, int sel, int colour_u, int colour_v)
{
  // Points are stored row by row, pntsu to a row. A cyclic direction has one segment more, and the
  // modulo joins its last point to the first: 4 cyclic points give 4 segments, the last from 3 to
  // 0, while 4 open ones give 3.
  const bool cyclic_u = nu->flagu & 1, cyclic_v = nu->flagv & 1;
  bool draw = false;
  // A negative colour keeps the one already set, which is how the active outline draws both
  // directions in its own colour.
  if (colour_u >= 0) {
    UI_theme_color_apply(colour_u);
  }
  for (int v = 0; v < nu->pntsv; v++) {
    const BPoint *row = nu->bp + v * nu->pntsu;
    const int n = cyclic_u ? nu->pntsu : nu->pntsu - 1;
    for (int u = 0; u < n; u++) {
      const BPoint *a = row + u, *b = row + (u + 1) % nu->pntsu;
      if (sel < 0 ? !(a->hide || b->hide) : segment_between(a, b, sel, &draw)) {
        bp_segment(a, b);
      }
    }
  }
  // A single row is a plain curve with no segments across rows. Stopping here also keeps a cyclic
  // v flag from joining each point to itself.
  if (nu->pntsv <= 1) {
    return;
  }
  if (colour_v >= 0) {
    UI_theme_color_apply(colour_v);
  }
  for (int u = 0; u < nu->pntsu; u++) {
    const int n = cyclic_v ? nu->pntsv : nu->pntsv - 1;
    for (int v = 0; v < n; v++) {
      const BPoint *a = nu->bp + v * nu->pntsu + u;
      const BPoint *b = nu->bp + ((v + 1) % nu->pntsv) * nu->pntsu + u;
      if (sel < 0 ? !(a->hide || b->hide) : segment_between(a, b, sel, &draw)) {
        bp_segment(a, b);
      }
    }
  }
}

}  // namespace

// The matrix matters only to the arrows in the default case, where it places the letters. The
// other shapes depend on size alone, and flag is ignored.
void view3d_empty_draw(RegionView3D *rv3d, float mat[4][4], float size, int /*flag*/,
                       int drawtype)
{
  switch (drawtype) {
    case kEmptyPlainAxes:
      for (int axis = 0; axis < 3; axis++) {
        float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        a[axis] = -size;
        b[axis] = size;
        line_draw(a, b);
      }
      break;
    case kEmptyCircle:
      empty_circle_draw(size);
      break;
    case kEmptySingleArrow:
      single_arrow_draw(size);
      break;
    case kEmptyCube:
      view3d_cube_size_draw(size);
      break;
    case kEmptySphere:
      empty_sphere_draw(size);
      break;
    case kEmptyCone:
      empty_cone_draw(size);
      break;
    default:
      arrows_draw(rv3d, mat, size);
      break;
  }
}

// Wide lines meant to go underneath: view3d_curve_edit_draw calls this before the normal handles,
// which then leave a coloured border showing. It does not test nu->hide, so the caller must.
// Colour is left black and line width at 1.
void view3d_bezier_active_draw(Nurb *nu)
{
  UI_theme_color_apply(THC_ACT_SPLINE);
  glLineWidth(2);
  for (int i = 0; i < nu->pntsu; i++) {
    const BezTriple *bezt = nu->bezt + i;
    if (!bezt->hide) {
      handle_line(bezt, 0);
      handle_line(bezt, 1);
    }
  }
  glColor3ub(0, 0, 0);
  glLineWidth(1);
}

void view3d_bezier_handles_draw(Nurb *nu, int sel, int hide_handles)
{
  if (nu->hide || hide_handles || nu->type != CU_BEZIER) {
    return;
  }
  for (int i = 0; i < nu->pntsu; i++) {
    const BezTriple *bezt = nu->bezt + i;
    if (bezt->hide) {
      continue;
    }
    // The flag is masked to 0 or 1 before the comparison, so sel must be exactly 0 or 1. A control
    // point that matches the pass brings both handles with it, whatever their own flags; the
    // handle flags count only when it does not match.
    if ((bezt->f2 & 1) == sel) {
      handle_colour(bezt->h1, sel);
      handle_line(bezt, 0);
      handle_colour(bezt->h2, sel);
      handle_line(bezt, 1);
    }
    else if ((bezt->f1 & 1) == sel) {
      handle_colour(bezt->h1, sel);
      handle_line(bezt, 0);
    }
    else if ((bezt->f3 & 1) == sel) {
      handle_colour(bezt->h2, sel);
      handle_line(bezt, 1);
    }
  }
}

void view3d_nurb_points_draw(Nurb *nu, int sel, int hide_handles, void *lastsel)
{
  if (nu->hide) {
    return;
  }
  const int colour = sel ? THC_VERTEX_SELECT : THC_VERTEX;
  UI_theme_color_apply(colour);
  // Point size cannot change between glBegin and glEnd, so it is set beforehand. The current
  // colour can, which allows the switches to the last-selected colour inside the loop.
  glPointSize(float(UI_theme_value_get(THC_VERTEX_SIZE)));
  glBegin(GL_POINTS);
  if (nu->type == CU_BEZIER) {
    for (int i = 0; i < nu->pntsu; i++) {
      BezTriple *bezt = nu->bezt + i;
      if (bezt->hide) {
        continue;
      }
      // lastsel is compared by address and may refer to either kind of point. For a Bezier point
      // the match overrides f1, f2 and f3: its control point, and its handles if shown, all take
      // the last-selected colour.
      if (sel && bezt == lastsel) {
        UI_theme_color_apply(THC_LASTSEL_POINT);
        glVertex3fv(bezt->vec[1]);
        if (!hide_handles) {
          glVertex3fv(bezt->vec[0]);
          glVertex3fv(bezt->vec[2]);
        }
        // Restores the pass colour; otherwise the points that follow would also look
        // last-selected.
        UI_theme_color_apply(colour);
      }
      else if (hide_handles) {
        if ((bezt->f2 & 1) == sel) {
          glVertex3fv(bezt->vec[1]);
        }
      }
      else {
        if ((bezt->f1 & 1) == sel) {
          glVertex3fv(bezt->vec[0]);
        }
        if ((bezt->f2 & 1) == sel) {
          glVertex3fv(bezt->vec[1]);
        }
        if ((bezt->f3 & 1) == sel) {
          glVertex3fv(bezt->vec[2]);
        }
      }
    }
  }
  else {
    for (int i = 0; i < nu->pntsu * nu->pntsv; i++) {
      BPoint *bp = nu->bp + i;
      // Unlike the Bezier branch, the selection test comes first here, so a last-selected point
      // that is no longer selected does not get the special colour.
      if (bp->hide || (bp->f1 & 1) != sel) {
        continue;
      }
      if (sel && bp == lastsel) {
        UI_theme_color_apply(THC_LASTSEL_POINT);
        glVertex3fv(bp->vec);
        UI_theme_color_apply(colour);
      }
      else {
        glVertex3fv(bp->vec);
      }
    }
  }
  glEnd();
  glPointSize(1);
}

void view3d_poly_active_draw(Nurb *nu)
{
  UI_theme_color_apply(THC_ACT_SPLINE);
  glLineWidth(2);
  for (int v = 0; v < nu->pntsv; v++) {
    // Each row is its own strip or loop, so rows are not connected to one another.
    glBegin((nu->flagu & 1) ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (int u = 0; u < nu->pntsu; u++) {
      glVertex3fv(nu->bp[v * nu->pntsu + u].vec);
    }
    glEnd();
  }
  glColor3ub(0, 0, 0);
  glLineWidth(1);
}

void view3d_nurbs_active_draw(Nurb *nu)
{
  UI_theme_color_apply(THC_ACT_SPLINE);
  glLineWidth(2);
  nurbs_segments_draw(nu, -1, -1, -1);
  glColor3ub(0, 0, 0);
  glLineWidth(1);
}

void view3d_nurb_lines_draw(ListBase *nurbs, int sel, int actnu)
{
  int index = 0;
  // The index advances in the loop header, so splines skipped by continue are still counted. It
  // has to match actnu, which is a position in the whole list.
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next, index++) {
    if (nu->hide || !nu->bp || nu->type == CU_BEZIER) {
      continue;
    }
    const bool active = index == actnu;
    if (nu->type == CU_POLY) {
      // Poly splines have no selected segment colour, so they are drawn once, in the unselected
      // pass.
      if (sel) {
        continue;
      }
      if (active) {
        view3d_poly_active_draw(nu);
      }
      UI_theme_color_apply(THC_NURB_ULINE);
      for (int v = 0; v < nu->pntsv; v++) {
        glBegin((nu->flagu & 1) ? GL_LINE_LOOP : GL_LINE_STRIP);
        for (int u = 0; u < nu->pntsu; u++) {
          glVertex3fv(nu->bp[v * nu->pntsu + u].vec);
        }
        glEnd();
      }
      continue;
    }
    // The wide active outline goes down in the first pass only, before the thin lines. Repeating
    // it in the selected pass would cover the unselected lines already drawn.
    if (active && !sel) {
      view3d_nurbs_active_draw(nu);
    }
    nurbs_segments_draw(nu, sel, sel ? THC_NURB_SEL_ULINE : THC_NURB_ULINE,
                        sel ? THC_NURB_SEL_VLINE : THC_NURB_VLINE);
  }
}

void view3d_curve_edit_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int dt)
{
  Object *ob = base->object;
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu) {
    return;
  }
  ListBase *nurbs = cu->editnurb;
  const int hide = handles_hidden(cu);
  UI_theme_color_apply(THC_WIRE);
  view3d_displist_draw(scene, v3d, rv3d, base, dt);
  if (!nurbs) {
    return;
  }
  // Editing lines and points must show through the surface, so depth testing is off while they are
  // drawn. The code later turns it back on rather than restoring a saved state, so with zbuf set
  // it is expected to be on at entry.
  if (v3d->zbuf) {
    glDisable(GL_DEPTH_TEST);
  }
  int index = 0;
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next, index++) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      if (index == cu->actnu && !hide && !nu->hide) {
        view3d_bezier_active_draw(nu);
      }
      view3d_bezier_handles_draw(nu, 0, hide);
    }
  }
  // Without depth testing, later drawing wins. Unselected handles come first, then unselected and
  // selected lines, then for each spline its selected handles and unselected points. Selected
  // points wait until after the normals, so nothing here covers them.
  view3d_nurb_lines_draw(nurbs, 0, cu->actnu);
  view3d_nurb_lines_draw(nurbs, 1, cu->actnu);
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER && nu->bezt) {
      view3d_bezier_handles_draw(nu, 1, hide);
    }
    if (nu->bezt || nu->bp) {
      view3d_nurb_points_draw(nu, 0, hide, cu->lastsel);
    }
  }
  if (v3d->zbuf) {
    glEnable(GL_DEPTH_TEST);
  }

  const float normalsize = scene->toolsettings ? scene->toolsettings->normalsize : 0.0f;
  if ((cu->flag & CU_3D) && normalsize > 0.0015f && !(cu->drawflag & kHideNormals)) {
    UI_theme_color_apply(THC_WIRE);
    CurveBevelList *bl = static_cast<CurveBevelList *>(cu->bev.first);
    // Splines and bevel lists are matched purely by position, and the walk ends with the shorter
    // list.
    for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu && bl; nu = nu->next, bl = bl->next) {
      CurveBevelPoint *points = QKE_bevel_points(bl);
      // Thins out the marks on finely divided curves: a resolution of 12 gives a step of 1, and 32
      // gives a step of 3.
      const int skip = nu->resolu / 16 + 1;
      for (int i = 0; i < bl->count; i += skip) {
        const CurveBevelPoint &p = points[i];
        const float f = p.radius * normalsize;
        float a[3] = {f, 0, 0}, b[3] = {-f, 0, 0};
        QVI_quat_rotate_v3(p.orientation, a);
        QVI_quat_rotate_v3(p.orientation, b);
        for (int k = 0; k < 3; k++) {
          // The two arms start as +x and -x of length f, turned by the point's orientation, then
          // moved back by f times the direction. Joined through p.co, they form a V whose tip is
          // on the curve and points along it.
          a[k] += p.co[k] - f * p.direction[k];
          b[k] += p.co[k] - f * p.direction[k];
        }
        glBegin(GL_LINE_STRIP);
        glVertex3fv(a);
        glVertex3fv(p.co);
        glVertex3fv(b);
        glEnd();
      }
    }
  }

  if (v3d->zbuf) {
    glDisable(GL_DEPTH_TEST);
  }
  for (Nurb *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
    if (nu->bezt || nu->bp) {
      view3d_nurb_points_draw(nu, 1, hide, cu->lastsel);
    }
  }
  if (v3d->zbuf) {
    glEnable(GL_DEPTH_TEST);
  }
}

/* ---- Texts in edit mode ---- */

void view3d_text_cursor_draw(const float corners[4][2])
{
  glColor3ub(0, 0, 0);
  glEnable(GL_COLOR_LOGIC_OP);
  // GL_INVERT flips the pixels already in the buffer and ignores the drawing colour, so the cursor
  // contrasts with whatever is beneath it. Logic op has to be disabled afterwards, or later
  // drawing would invert too.
  glLogicOp(GL_INVERT);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; i++) {
    glVertex2fv(corners[i]);
  }
  glEnd();
  glDisable(GL_COLOR_LOGIC_OP);
}

void view3d_text_edit_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Base *base, int dt)
{
  Object *ob = base->object;
  Curve *cu = static_cast<Curve *>(ob->data);
  EditFont *ef = cu ? cu->editfont : nullptr;
  if (!ef) {
    return;
  }
  view3d_text_cursor_draw(ef->textcurs);
  if (cu->flag & kCurveFast) {
    glColor3ub(255, 255, 255);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_INVERT);
    view3d_displist_draw(scene, v3d, rv3d, base, OB_WIRE);
    glDisable(GL_COLOR_LOGIC_OP);
  }
  else {
    view3d_displist_draw(scene, v3d, rv3d, base, dt);
  }
  const float *orig = ob->orig;
  if (cu->linewidth != 0.0f) {
    UI_theme_color_apply(THC_WIRE);
    UI_gl_line_stipple_set(3);
    glBegin(GL_LINES);
    // A vertical guide at the line width, from one line above the origin to cu->lines lines below.
    // With linedist 1, fsize 1 and 3 lines, it runs from y = 1 to y = -3 relative to the origin.
    glVertex2f(orig[0] + cu->linewidth, orig[1] + cu->linedist * cu->fsize);
    glVertex2f(orig[0] + cu->linewidth, orig[1] - float(cu->lines) * cu->linedist * cu->fsize);
    glEnd();
    UI_gl_line_stipple_set(0);
  }
  UI_gl_line_stipple_set(3);
  // The loop condition also covers a missing box array. Boxes of zero width are skipped.
  for (int i = 0; cu->tb && i < cu->totbox; i++) {
    const TextBox &tb = cu->tb[i];
    if (tb.w == 0.0f) {
      continue;
    }
    // actbox counts from 1 while the array counts from 0.
    UI_theme_color_apply(i == cu->actbox - 1 ? THC_ACTIVE : THC_WIRE);
    // The top edge is raised by one font size above the box's stored y, and the box extends down
    // from there by tb.h.
    const float x = orig[0] + tb.x, y = orig[1] + tb.y + cu->fsize;
    glBegin(GL_LINE_STRIP);
    glVertex3f(x, y, 0.001f);
    glVertex3f(x + tb.w, y, 0.001f);
    glVertex3f(x + tb.w, y - tb.h, 0.001f);
    glVertex3f(x, y - tb.h, 0.001f);
    glVertex3f(x, y, 0.001f);
    glEnd();
  }
  UI_gl_line_stipple_set(0);

  int first = 0, last = 0;
  if (QKE_text_object_selection_range(ob, &first, &last) && cu->selboxes) {
    glColor3ub(255, 255, 255);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_INVERT);
    // Both ends of the range are included, and selboxes starts at the first selected character: a
    // range of 4 to 6 uses entries 0, 1 and 2.
    for (int i = 0; i <= last - first; i++) {
      const SelBox &sb = cu->selboxes[i];
      float w = sb.w;
      // A box is widened or narrowed to end where the next one on the same line begins. That
      // closes gaps and also prevents overlaps, which would be inverted twice and look unselected.
      // The last box of a line keeps its own width.
      if (i < last - first && cu->selboxes[i + 1].y == sb.y) {
        w = cu->selboxes[i + 1].x - sb.x;
      }
      glBegin(GL_QUADS);
      glVertex3f(sb.x, sb.y, 0.001f);
      glVertex3f(sb.x + w, sb.y, 0.001f);
      glVertex3f(sb.x + w, sb.y + sb.h, 0.001f);
      glVertex3f(sb.x, sb.y + sb.h, 0.001f);
      glEnd();
    }
    glDisable(GL_COLOR_LOGIC_OP);
  }
}

/* ---- Metaballs ---- */

int view3d_mball_draw(Scene *scene, ARegion * /*region*/, View3D *v3d, RegionView3D *rv3d,
                      Base *base, int dt)
{
  Object *ob = base->object;
  MetaBall *mb = static_cast<MetaBall *>(ob->data);
  if (!mb) {
    return 1;
  }
  const bool picking = QKE_globals.flags & GLOBAL_FLAG_PICK_SELECT;
  const bool editing = mb->editelems != nullptr;
  MetaElem *ml;
  if (editing) {
    UI_theme_color_apply(THC_WIRE);
    // In edit mode only the rings carry pick names, so the surface is left out while picking.
    if (!picking) {
      view3d_displist_draw(scene, v3d, rv3d, base, dt);
    }
    ml = static_cast<MetaElem *>(mb->editelems->first);
  }
  else {
    // Duplicated instances skip the display list here but still get their rings.
    if (!(base->flag & BA_FROMDUPLI)) {
      view3d_displist_draw(scene, v3d, rv3d, base, dt);
    }
    ml = static_cast<MetaElem *>(mb->elems.first);
  }
  if (!ml) {
    return 1;
  }
  if (base->flag & BA_SELECT) {
    UI_theme_color_apply(ob == active_object(scene) ? THC_ACTIVE : THC_SELECT);
  }
  else {
    UI_theme_color_apply(THC_WIRE);
  }
  float axes[4][4];
  screen_axes(rv3d, axes);
  short code = 1;
  for (; ml; ml = ml->next) {
    const float centre[3] = {ml->x, ml->y, ml->z};
    if (editing) {
      // For a selected element kMetaRadius decides which ring is bright: the radius ring if set,
      // the stiffness ring if clear. An unselected element has both rings dark. These colours
      // replace the theme colour chosen above.
      if ((ml->flag & kMetaSelected) && (ml->flag & kMetaRadius)) {
        glColor3ub(240, 160, 160);
      }
      else {
        glColor3ub(160, 48, 48);
      }
    }
    if (picking) {
      // Each ring gets its own pick name, and the element keeps a copy so that a hit can be traced
      // back to it. While editing, the first element gets 1 and 2 and the next 3 and 4; outside
      // edit mode each uses a single name. Numbering restarts at 1 on every call.
      ml->selcol1 = code;
      glLoadName(GLuint(code++));
    }
    circle_loop(centre, ml->rad, axes);
    if (editing) {
      if (!(ml->flag & kMetaSelected) || (ml->flag & kMetaRadius)) {
        glColor3ub(48, 160, 48);
      }
      else {
        glColor3ub(160, 240, 160);
      }
      if (picking) {
        ml->selcol2 = code;
        glLoadName(GLuint(code++));
      }
      // The arctangent maps any stiffness from 0 up into the range from 0 to just below the
      // radius, so this ring stays inside the other: s = 1 puts it at half the radius.
      circle_loop(centre, ml->rad * std::atan(ml->s) / float(M_PI_2), axes);
    }
  }
  return 0;
}

/* ---- Force fields ---- */

void view3d_field_spiral_draw(const float centre[3], float axes[4][4], float size, int start,
                              int grow)
{
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i <= kTablePoints; i++) {
    // The radius changes by 1/32 of size per step, outwards from 0 when grow is set, otherwise
    // inwards from 31/32 of size. The angle always advances the same way, so grow alone changes
    // the look of the spiral.
    const float r = grow ? size * float(i) / float(kTablePoints)
                         : size * float(kTablePoints - 1 - i) / float(kTablePoints);
    const int k = start + i;
    float v[3];
    for (int c = 0; c < 3; c++) {
      v[c] = centre[c] + r * (table_sin(k) * axes[0][c] + table_cos(k) * axes[1][c]);
    }
    glVertex3fv(v);
  }
  glEnd();
}

void view3d_field_tube_draw(const float centre[3], float axes[4][4], float radius, float dist,
                            int positive_z)
{
  const float top[3] = {centre[0], centre[1], centre[2] + dist};
  // With positive_z the lower ring sits at the centre and the tube covers only +z; otherwise it
  // spans dist to either side.
  const float bottom[3] = {centre[0], centre[1], centre[2] + (positive_z ? 0.0f : -dist)};
  circle_loop(top, radius, axes);
  circle_loop(bottom, radius, axes);
  for (int side = 0; side < 4; side++) {
    float a[3], b[3];
    side_point(top, radius, side, a);
    side_point(bottom, radius, side, b);
    line_draw(a, b);
  }
}

void view3d_field_cone_draw(const float centre[3], float axes[4][4], float radius, float height,
                            int positive_z)
{
  for (float sign : {1.0f, -1.0f}) {
    // The upper half comes first in the list, so stopping here leaves just that cone.
    if (sign < 0 && positive_z) {
      break;
    }
    const float ring[3] = {centre[0], centre[1], centre[2] + sign * height};
    circle_loop(ring, radius, axes);
    for (int side = 0; side < 4; side++) {
      float a[3];
      side_point(ring, radius, side, a);
      // Every line starts at the centre, so the apexes of both cones meet there.
      line_draw(centre, a);
    }
  }
}

void view3d_force_field_draw(Scene *scene, View3D * /*v3d*/, RegionView3D *rv3d, Base *base)
{
  Object *ob = base->object;
  PartDeflect *pd = ob->pd;
  if (!pd) {
    return;
  }
  const float size = ob->type == OB_EMPTY ? ob->empty_drawsize : 1.0f;
  int colour = THC_WIRE;
  // An object in edit mode keeps the wire colour even if its base is selected.
  if ((base->flag & BA_SELECT) && ob != scene->obedit) {
    colour = ob == active_object(scene) ? THC_ACTIVE : THC_SELECT;
  }
  auto mixed = [&](float fac) { UI_theme_color_mix_apply(colour, THC_BACK, fac); };
  float screen[4][4];
  screen_axes(rv3d, screen);
  float centre[3] = {0, 0, 0};

  if (pd->forcefield == kFieldWind) {
    const float f = 0.1f * pd->f_strength;
    mixed(0.5f);
    for (int i = 0; i < 4; i++) {
      // Four rings at heights 0, 0.5f, f and 1.5f: a strength of 10 gives f = 1 and rings at 0,
      // 0.5, 1 and 1.5. Negative strength stacks them along -z.
      const float c[3] = {0, 0, 0.5f * float(i) * f};
      circle_loop(c, size, g_unit_axes);
    }
  }
  else if (pd->forcefield == kFieldForce) {
    const float f = pd->f_power;
    mixed(0.5f);
    circle_loop(centre, size, screen);
    // The mix factor follows the force's power, so the outer rings show the falloff. At power 0
    // all three rings use 0.5; at power 2 this ring gets about 0.72 and the next 0.8. As the power
    // grows, both approach 0.9.
    mixed(0.9f - 0.4f / std::pow(1.5f, f));
    circle_loop(centre, 1.5f * size, screen);
    mixed(0.9f - 0.4f / std::pow(2.0f, f));
    circle_loop(centre, 2.0f * size, screen);
  }
  else if (pd->forcefield == kFieldVortex) {
    mixed(0.7f);
    const int grow = pd->f_strength < 0.0f;
    // Two arms start 15 table steps apart, about 174 degrees, so they lie almost opposite each
    // other. The sign of the strength chooses whether they grow or shrink.
    view3d_field_spiral_draw(centre, g_unit_axes, size, 1, grow);
    view3d_field_spiral_draw(centre, g_unit_axes, size, 16, grow);
  }
  else if (pd->forcefield == kFieldGuide && ob->type == OB_CURVE) {
    Curve *cu = static_cast<Curve *>(ob->data);
    float end[4], start[4], dir[3];
    // The path must be enabled and built, and both end points must evaluate, before anything is
    // drawn. Path points have four components, hence the larger arrays; dir is only there to
    // receive output.
    if ((cu->flag & CU_PATH) && cu->path &&
        QKE_curve_path_point_at(ob, 1.0f, end, dir, nullptr, nullptr, nullptr) &&
        QKE_curve_path_point_at(ob, 0.0f, start, dir, nullptr, nullptr, nullptr)) {
      UI_gl_line_stipple_set(3);
      mixed(0.5f);
      circle_loop(end, pd->f_strength, screen);
      UI_gl_line_stipple_set(0);
      circle_loop(start, pd->f_strength, screen);
      // Moves the falloff shapes drawn below to the start of the path. For every other field they
      // stay at the object's origin.
      QVI_v3_copy(centre, start);
    }
  }

  UI_gl_line_stipple_set(3);
  mixed(0.5f);
  const bool positive_z = pd->flag & kFieldPositiveZ;
  if (pd->falloff == kFalloffSphere) {
    if (pd->flag & kFieldUseMax) {
      circle_loop(centre, pd->maxdist, screen);
    }
    if (pd->flag & kFieldUseMin) {
      circle_loop(centre, pd->mindist, screen);
    }
  }
  else if (pd->falloff == kFalloffTube || pd->falloff == kFalloffCone) {
    const bool tube = pd->falloff == kFalloffTube;
    const struct {
      int radius_flag, dist_flag;
      float radius, dist;
    } limits[2] = {{kFieldUseMaxRadius, kFieldUseMax, pd->maxrad, pd->maxdist},
                   {kFieldUseMinRadius, kFieldUseMin, pd->minrad, pd->mindist}};
    // The maximum and minimum limits go through the same code, each drawn if it has a radius or a
    // distance enabled.
    for (const auto &l : limits) {
      const bool has_radius = pd->flag & l.radius_flag, has_dist = pd->flag & l.dist_flag;
      if (!has_radius && !has_dist) {
        continue;
      }
      // A disabled radius counts as 1 and a disabled distance as 0. A tube with only a radius
      // limit therefore becomes a flat ring at the centre.
      const float radius = has_radius ? l.radius : 1.0f;
      const float dist = has_dist ? l.dist : 0.0f;
      if (tube) {
        view3d_field_tube_draw(centre, g_unit_axes, radius, dist, positive_z);
      }
      else {
        // For a cone the radius setting is an angle in degrees and the distance is the slant
        // length. An angle of 30 with a distance of 4 gives a ring of radius 2 at a height of
        // about 3.46.
        const float angle = radius * float(M_PI) / 180.0f;
        view3d_field_cone_draw(centre, g_unit_axes, std::sin(angle) * dist,
                               std::cos(angle) * dist, positive_z);
      }
    }
  }
  UI_gl_line_stipple_set(0);
}

/* ---- Soft-body local frame ---- */

void view3d_softbody_frame_draw(float mat[3][3], const float centre[3], float side_factor,
                                float pos_factor, float half_length)
{
  static const unsigned char colours[3][4] = {
      {127, 0, 0, 155}, {0, 127, 0, 155}, {0, 0, 127, 155}};
  auto through = [&](const float local[3], float out[3]) {
    for (int k = 0; k < 3; k++) {
      // The rows of mat are the images of the local axes, so any rotation or scale in it shapes
      // the drawn frame, with centre added last.
      out[k] = centre[k] + mat[0][k] * local[0] + mat[1][k] * local[1] + mat[2][k] * local[2];
    }
  };
  for (int axis = 0; axis < 3; axis++) {
    glColor4ubv(colours[axis]);
    float a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, pa[3], pb[3];
    a[axis] = -half_length;
    b[axis] = half_length;
    through(a, pa);
    through(b, pb);
    line_draw(pa, pb);
    const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
    const float side = side_factor * half_length;
    for (int corner = 0; corner < 4; corner++) {
      float c[3] = {0, 0, 0}, pc[3];
      // The arrowhead consists of four lines from the corners of a square to the positive end of
      // the axis. The two low bits of corner choose the signs on the other two axes, so 0 to 3
      // visit each corner once.
      c[axis] = pos_factor * half_length;
      c[o1] = (corner & 1) ? side : -side;
      c[o2] = (corner & 2) ? side : -side;
      through(c, pc);
      line_draw(pc, pb);
    }
  }
}

// Requires ob->soft to be set, as it is read without a test.
void view3d_object_softbody_frame_draw(Object *ob)
{
  SoftBody *sb = ob->soft;
  float mat[3][3];
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      mat[r][c] = 0.0f;
      for (int k = 0; k < 3; k++) {
        // Builds lrot times lscale. Because the drawing code multiplies local vectors by rows,
        // they are rotated first and scaled second; swapping the factors would change the frame
        // whenever the scale is uneven.
        mat[r][c] += sb->lrot[r][k] * sb->lscale[k][c];
      }
    }
  }
  // With these factors each axis runs from -4 to 4 before the matrix is applied, and its arrowhead
  // starts at 2 with corners 2 to either side.
  view3d_softbody_frame_draw(mat, sb->lcom, 0.5f, 0.5f, 4.0f);
}
