/* The shapes standing for one bone: joints, octahedra, sticks, B-bone boxes, envelopes and custom
 * shapes. Each is drawn in the bone's own space; the fixed shapes are sized by scaling the
 * matrix. */
#include "view3d_draw_armature.h"
#include "view3d_draw_object.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"
#include "QKE_armature_deform.h"
#include "QKE_global.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "UI_resources.h"
#include "bone_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "view3d_types.h"

#include "QKE_editbone.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <initializer_list>

namespace {

// Measured in units of the bone's length: the callers scale the matrix by that length before
// drawing joints, so a bone 2 long gets joints of radius 0.1.
constexpr float kJointRadius = 0.05f;

bool picking() { return (QKE_globals.flags & GLOBAL_FLAG_PICK_SELECT) != 0; }

// A code of -1 means the bone takes no part in picking, so the name already loaded stays.
// glLoadName is not allowed between glBegin and glEnd, which is why callers set the name ahead of
// each primitive.
void pick_name(int code)
{
  if (code != -1) {
    glLoadName(GLuint(code));
  }
}

/* The fixed shapes are drawn immediately: replayed from GL lists they were lost in the window
 * drawing (Mesa llvmpipe), crashed GL selection and leaked in GL feedback. */
template <typename Fn> void shape_draw(Fn &&build)
{
  build();
}

// The caller owns the quadric and must release it with gluDeleteQuadric.
GLUquadric *quadric_new(GLenum style)
{
  GLUquadric *q = gluNewQuadric();
  gluQuadricDrawStyle(q, style);
  return q;
}

// Three silhouette disks, each leaving just its rim, stand for a sphere. They lie in the xy, yz
// and xz planes, the second rotation being applied on top of the first.
void wire_joint_draw()
{
  shape_draw([] {
    GLUquadric *q = quadric_new(GLU_SILHOUETTE);
    /* The rotations turn only the joint's circles; the bone drawn after it keeps its frame. */
    glPushMatrix();
    gluDisk(q, 0.0, kJointRadius, 16, 1);
    glRotatef(90, 0, 1, 0);
    gluDisk(q, 0.0, kJointRadius, 16, 1);
    glRotatef(90, 1, 0, 0);
    gluDisk(q, 0.0, kJointRadius, 16, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
  });
}

void solid_joint_draw()
{
  shape_draw([] {
    GLUquadric *q = quadric_new(GLU_FILL);
    gluQuadricNormals(q, GLU_SMOOTH);
    gluSphere(q, kJointRadius, 8, 5);
    gluDeleteQuadric(q);
  });
}

// Corner 0 is the head, 1 to 4 form a square ring a tenth of the way along, and 5 is the tail at y
// = 1. The index tables below depend on this order.
constexpr float kOctCorners[6][3] = {{0, 0, 0},     {0.1f, 0.1f, 0.1f},  {0.1f, 0.1f, -0.1f},
                                     {-0.1f, 0.1f, -0.1f}, {-0.1f, 0.1f, 0.1f}, {0, 1, 0}};

void wire_octahedron_draw()
{
  shape_draw([] {
    // With its closing edge this loop covers the eight edges that meet the head or the tail; the
    // second loop adds the four of the ring, so none of the twelve is drawn twice.
    static const int loop1[8] = {0, 1, 5, 3, 0, 4, 5, 2};
    static const int loop2[4] = {1, 2, 3, 4};
    glBegin(GL_LINE_LOOP);
    for (int i : loop1) {
      glVertex3fv(kOctCorners[i]);
    }
    glEnd();
    glBegin(GL_LINE_LOOP);
    for (int i : loop2) {
      glVertex3fv(kOctCorners[i]);
    }
    glEnd();
  });
}

// One normal for the whole triangle gives flat facets. Its sign follows the corner order: {2, 1,
// 0} yields a normal towards +x and -y, out of the shape, and swapping two corners would turn it
// inwards and spoil the lighting.
void face_normal(const float a[3], const float b[3], const float c[3])
{
  float e1[3], e2[3], n[3];
  QVI_v3_sub(e1, a, b);
  QVI_v3_sub(e2, b, c);
  QVI_v3_cross(n, e1, e2);
  QVI_v3_normalize(n);
  glNormal3fv(n);
}

void solid_octahedron_draw()
{
  shape_draw([] {
    static const int tris[8][3] = {{2, 1, 0}, {3, 2, 0}, {4, 3, 0}, {1, 4, 0},
                                   {5, 1, 2}, {5, 2, 3}, {5, 3, 4}, {5, 4, 1}};
    glBegin(GL_TRIANGLES);
    for (const auto &t : tris) {
      face_normal(kOctCorners[t[0]], kOctCorners[t[1]], kOctCorners[t[2]]);
      for (int i : t) {
        glVertex3fv(kOctCorners[i]);
      }
    }
    glEnd();
  });
}

// x and z run from -1 to 1 but y from 0 to 1, so a scale of (width, length, depth) makes width and
// depth half sizes: a width of 0.1 gives a box 0.2 across, starting at the head.
constexpr float kBoxCorners[8][3] = {{-1, 0, -1}, {-1, 0, 1}, {-1, 1, 1}, {-1, 1, -1},
                                     {1, 0, -1},  {1, 0, 1},  {1, 1, 1},  {1, 1, -1}};

void wire_box_draw()
{
  shape_draw([] {
    // The strip traces nine edges: the x = -1 face, the edge from 0 to 4, and the x = 1 face. The
    // three remaining edges joining the two faces come from the separate lines.
    static const int strip[10] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4};
    static const int lines[6] = {1, 5, 2, 6, 3, 7};
    glBegin(GL_LINE_STRIP);
    for (int i : strip) {
      glVertex3fv(kBoxCorners[i]);
    }
    glEnd();
    glBegin(GL_LINES);
    for (int i : lines) {
      glVertex3fv(kBoxCorners[i]);
    }
    glEnd();
  });
}

void solid_box_draw()
{
  shape_draw([] {
    struct Face {
      float n[3];
      int v[4];
    };
    static const Face faces[6] = {{{-1, 0, 0}, {0, 1, 2, 3}}, {{0, -1, 0}, {0, 4, 5, 1}},
                                  {{1, 0, 0}, {4, 7, 6, 5}},  {{0, 1, 0}, {7, 3, 2, 6}},
                                  {{0, 0, 1}, {1, 5, 6, 2}},  {{0, 0, -1}, {7, 4, 0, 3}}};
    glBegin(GL_QUADS);
    for (const Face &f : faces) {
      glNormal3fv(f.n);
      for (int i : f.v) {
        glVertex3fv(kBoxCorners[i]);
      }
    }
    glEnd();
  });
}

// One byte per row, so GL must read these with an unpack alignment of 1; at the default of 4 it
// would expect padded rows and read past the arrays.
const GLubyte kHeadBitmap[8] = {0x00, 0x18, 0x3C, 0x7E, 0x7E, 0x3C, 0x18, 0x00};
const GLubyte kHeadOutline[8] = {0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x3C};
const GLubyte kTailBitmap[8] = {0x00, 0x00, 0x10, 0x38, 0x7C, 0x38, 0x10, 0x00};
const GLubyte kTailOutline[8] = {0x00, 0x38, 0x7C, 0xFE, 0xFE, 0xFE, 0x7C, 0x38};

// The offset of 4, 4 centres the 8 by 8 bitmap on the point, and its size is in pixels whatever
// the matrix scale. GL takes the bitmap's colour at glRasterPos, so the colour must be set before
// this call.
void bitmap_at(float y, const GLubyte *bits)
{
  glRasterPos3f(0.0f, y, 0.0f);
  glBitmap(8, 8, 4, 4, 0, 0, bits);
}

bool pose_mode(int armflag) { return (armflag & ARM_DRAW_POSE) != 0; }
bool edit_mode(int armflag) { return (armflag & ARM_DRAW_EDIT) != 0; }

// Solid joints ignore selbit. Wire joints use it in edit mode, while in pose or object mode they
// keep the colour the caller has set.
void joint_colour(int dt, int armflag, int boneflag, int selbit)
{
  if (dt > OB_WIRE) {
    if (pose_mode(armflag)) {
      view3d_bone_colour_apply(BONE_COLOUR_SOLID, boneflag, 0);
    }
    else {
      UI_theme_color_apply(THC_BONE_SOLID);
    }
  }
  else if (edit_mode(armflag)) {
    UI_theme_color_apply((boneflag & selbit) ? THC_VERTEX_SELECT : THC_VERTEX);
  }
}

void edit_wire_colour(int boneflag)
{
  // The active bit is tested first because a bone can carry both bits, and the active colour must
  // win over the darker selected one.
  if (boneflag & BONE_DRAW_ACTIVE) {
    UI_theme_color_apply(THC_EDGE_SELECT);
  }
  else if (boneflag & BONE_DRAW_SELECTED) {
    UI_theme_color_apply_shade(THC_EDGE_SELECT, -20);
  }
  else {
    UI_theme_color_apply(THC_WIRE);
  }
}

void lit_begin()
{
  // Lets the theme colours, set through the current colour, drive the lit material; with lighting
  // on and this off they would have no effect. Pair with lit_end, or later wires are drawn lit.
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
}

void lit_end()
{
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
}

/* Envelope radii and length of a pose channel's bone or an edit bone. */
struct EnvelopeSizes {
  float head[3], tail[3];
  float rad_head, rad_tail, dist, length;
};

// The edit bone wins when both are given; without it pchan and its bone must be non-null.
EnvelopeSizes envelope_sizes(EditBone *ebone, bPoseChannel *pchan)
{
  EnvelopeSizes s{};
  if (ebone) {
    QVI_v3_copy(s.head, ebone->head);
    QVI_v3_copy(s.tail, ebone->tail);
    s.length = QVI_v3_dist(ebone->head, ebone->tail);
    // A connected bone shares its joint with the parent, so it takes the parent's tail radius:
    // with 0.2 there and 0.1 as its own head radius, it uses 0.2 and the outlines meet without a
    // step.
    s.rad_head = (ebone->parent && (ebone->flag & BONE_CONNECTED)) ? ebone->parent->rad_tail
                                                                   : ebone->rad_head;
    s.rad_tail = ebone->rad_tail;
    s.dist = ebone->dist;
  }
  else {
    const Bone *bone = pchan->bone;
    QVI_v3_copy(s.head, pchan->pose_head);
    QVI_v3_copy(s.tail, pchan->pose_tail);
    // This is the bone's stored length, not the distance between the posed head and tail.
    s.length = bone->length;
    s.rad_head = (bone->parent && (bone->flag & BONE_CONNECTED)) ? bone->parent->rad_tail
                                                                 : bone->rad_head;
    s.rad_tail = bone->rad_tail;
    s.dist = bone->dist;
  }
  return s;
}

// z runs along the bone here, since the envelope code has turned the quadric's axis onto it. The
// translation is undone by its opposite, leaving the matrix ready for the next part.
void sphere_at(GLUquadric *q, float z, float radius)
{
  glTranslatef(0.0f, 0.0f, z);
  gluSphere(q, radius, 16, 10);
  glTranslatef(0.0f, 0.0f, -z);
}

/* The bone's direction on screen and its screen-facing side; false when it is zero. */
bool screen_direction(const EnvelopeSizes &s, const BoneScreenMatrices &screen, float dir[3],
                      float side[3])
{
  // The bone vector goes into view space, loses its depth and comes back, which leaves the part
  // lying in the screen plane. A view-space (3, 4, 12) becomes (3, 4, 0) and is then normalised to
  // (0.6, 0.8, 0).
  float d[3];
  QVI_v3_sub(d, s.tail, s.head);
  QVI_m4_transform_direction(screen.smat, d);
  d[2] = 0.0f;
  QVI_m4_transform_direction(screen.imat, d);
  // A bone pointing straight along the view axis, or one of zero length, has no direction on
  // screen. dir and side are then left unset, so callers must test the result.
  if (QVI_v3_normalize(d) == 0.0f) {
    return false;
  }
  // The third row of the inverse is the view's depth axis in the bone's coordinates; crossing the
  // direction with it gives a side that is perpendicular to the bone and still in the screen
  // plane.
  float view_axis[3] = {screen.imat[2][0], screen.imat[2][1], screen.imat[2][2]};
  QVI_v3_cross(side, d, view_axis);
  QVI_v3_normalize(side);
  QVI_v3_copy(dir, d);
  return true;
}

}  // namespace

// Filled on the first call and kept in static storage, so the pointer stays valid. Entries are
// (sin, cos), starting at (0, 1).
const float (*view3d_bone_circle_table(void))[2]
{
  static float table[32][2];
  static bool made = false;
  if (!made) {
    for (int k = 0; k < 32; k++) {
      // Dividing by 31 rather than 32 puts the last entry back on the first. A step is about 11.6
      // degrees, so entry 15 lies at about 174 degrees, just short of half a turn.
      const double a = 2.0 * M_PI * k / 31.0;
      table[k][0] = float(std::sin(a));
      table[k][1] = float(std::cos(a));
    }
    made = true;
  }
  return table;
}

// Needs a matrix already scaled to the bone's length, since the tail is taken to be at y = 1. The
// tip's name is still loaded on return, so callers load the body's name before drawing on.
void view3d_bone_joints_draw(int code, int boneflag, int dt, int armflag)
{
  auto joint = [dt] { dt > OB_WIRE ? solid_joint_draw() : wire_joint_draw(); };
  // A connected bone leaves out its head joint, which coincides with the parent's tail. For a code
  // of 3 the root name is 0x10000003 and the tip name 0x20000003.
  if (!(boneflag & BONE_CONNECTED)) {
    pick_name(code == -1 ? -1 : code | BONE_PICK_ROOT);
    joint_colour(dt, armflag, boneflag, BONE_DRAW_SELECTED_HEAD);
    joint();
  }
  pick_name(code == -1 ? -1 : code | BONE_PICK_TIP);
  joint_colour(dt, armflag, boneflag, BONE_DRAW_SELECTED_TAIL);
  glTranslatef(0.0f, 1.0f, 0.0f);
  joint();
  glTranslatef(0.0f, -1.0f, 0.0f);
}

void view3d_octahedral_bone_draw(int code, int dt, int boneflag, int armflag, int constflag,
                                 float length)
{
  // There is no push here, so the scale remains on the matrix after the call; the caller has to
  // save and restore it.
  glScalef(length, length, length);
  const bool solid = dt > OB_WIRE;
  if (solid) {
    lit_begin();
    UI_theme_color_apply(THC_BONE_SOLID);
  }
  if (pose_mode(armflag)) {
    view3d_bone_colour_apply(solid ? BONE_COLOUR_SOLID : BONE_COLOUR_NORMAL, boneflag, constflag);
  }
  view3d_bone_joints_draw(code, boneflag, dt, armflag);
  // The joints have changed the pick name, and possibly the colour, so both are set again before
  // the body.
  pick_name(code == -1 ? -1 : code | BONE_PICK_BODY);
  if (solid) {
    if (pose_mode(armflag)) {
      view3d_bone_colour_apply(BONE_COLOUR_SOLID, boneflag, constflag);
    }
    else {
      UI_theme_color_apply(THC_BONE_SOLID);
    }
    solid_octahedron_draw();
    lit_end();
    return;
  }
  if (edit_mode(armflag)) {
    edit_wire_colour(boneflag);
  }
  else if (pose_mode(armflag) && constflag) {
    // In a wire view a constrained bone gets a translucent filled body first, then its outline
    // over it in the normal colour. When no constraint colour applies, the fill is skipped.
    if (view3d_bone_colour_apply(BONE_COLOUR_CONSTRAINT, boneflag, constflag)) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      solid_octahedron_draw();
      glDisable(GL_BLEND);
    }
    view3d_bone_colour_apply(BONE_COLOUR_NORMAL, boneflag, constflag);
  }
  wire_octahedron_draw();
}

void view3d_line_bone_draw(bPoseChannel *pchan, int armflag, int boneflag, int constflag,
                           int code, EditBone *ebone)
{
  float length = 0.0f;
  if (pchan) {
    length = pchan->bone->length;
  }
  else if (ebone) {
    length = QVI_v3_dist(ebone->head, ebone->tail);
  }
  // The joint bitmaps have one-byte rows, which GL reads correctly only with this alignment.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPushMatrix();
  glScalef(length, length, length);
  const bool pick = picking();
  const bool connected = (boneflag & BONE_CONNECTED) != 0;
  if (pose_mode(armflag) || edit_mode(armflag)) {
    glLineWidth(4.0f);
    if (pose_mode(armflag)) {
      view3d_bone_colour_apply(BONE_COLOUR_NORMAL, boneflag, constflag);
    }
    else {
      UI_theme_color_apply(THC_WIRE);
    }
    if (!connected) {
      // While picking, joints are plain points instead of bitmaps, each under its own name, so
      // that a hit can tell head, body and tail apart.
      if (pick) {
        pick_name(code == -1 ? -1 : code | BONE_PICK_ROOT);
        glBegin(GL_POINTS);
        glVertex3f(0, 0, 0);
        glEnd();
      }
      else {
        bitmap_at(0.0f, kHeadOutline);
      }
    }
    pick_name(code == -1 ? -1 : code | BONE_PICK_BODY);
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 1, 0);
    glEnd();
    if (pick) {
      pick_name(code == -1 ? -1 : code | BONE_PICK_TIP);
      glBegin(GL_POINTS);
      glVertex3f(0, 1, 0);
      glEnd();
    }
    else {
      bitmap_at(1.0f, kTailOutline);
    }
    // The inner line is named by the low 16 bits of the code, without a joint or body bit.
    pick_name(code == -1 ? -1 : code & 0xFFFF);
    if (pose_mode(armflag)) {
      view3d_bone_colour_apply(BONE_COLOUR_LINE, boneflag, constflag);
    }
  }
  glLineWidth(2.0f);
  // Head, line and tail each take a colour from their own selection bit, so a bone with only its
  // head selected shows just that end highlighted.
  if (!connected && !pick) {
    if (edit_mode(armflag)) {
      UI_theme_color_apply((boneflag & BONE_DRAW_SELECTED_HEAD) ? THC_VERTEX_SELECT : THC_VERTEX);
    }
    bitmap_at(0.0f, kHeadBitmap);
  }
  if (edit_mode(armflag)) {
    if (boneflag & BONE_DRAW_SELECTED) {
      UI_theme_color_apply(THC_EDGE_SELECT);
    }
    else {
      UI_theme_color_apply_shade(THC_BACK, -30);
    }
  }
  glBegin(GL_LINES);
  glVertex3f(0, 0, 0);
  glVertex3f(0, 1, 0);
  glEnd();
  if (!pick) {
    if (edit_mode(armflag)) {
      UI_theme_color_apply((boneflag & BONE_DRAW_SELECTED_TAIL) ? THC_VERTEX_SELECT : THC_VERTEX);
    }
    bitmap_at(1.0f, kTailBitmap);
  }
  glLineWidth(1.0f);
  glPopMatrix();
}

// Expects the bone's own unscaled space, because width, length and depth are applied here. Edit
// bones pass a null pchan and so get one straight box, even if the bone has segments.
void view3d_bbone_segments_draw(bPoseChannel *pchan, int dt, float width, float length,
                                float depth)
{
  auto box = [dt] { dt > OB_WIRE ? solid_box_draw() : wire_box_draw(); };
  if (pchan && pchan->bone && pchan->bone->segments > 1) {
    // The array has room for BBONE_SEGMENTS_MAX matrices, so a bone's segment count must not
    // exceed that.
    Mat4 mats[BBONE_SEGMENTS_MAX];
    bbone_spline_matrices(pchan, 0, mats);
    const int segments = pchan->bone->segments;
    // Each box covers an equal share of the length: 2 over 4 segments gives 0.5 each.
    const float seg_length = length / float(segments);
    for (int i = 0; i < segments; i++) {
      glPushMatrix();
      // The segment matrix is multiplied in before the scale, so the scale sizes only the box and
      // does not distort the segment's position or bend.
      glMultMatrixf(&mats[i].mat[0][0]);
      glScalef(width, seg_length, depth);
      box();
      glPopMatrix();
    }
    return;
  }
  glPushMatrix();
  glScalef(width, length, depth);
  box();
  glPopMatrix();
}

void view3d_bbone_draw(EditBone *ebone, int boneflag, int armflag, int dt, int constflag,
                       int code, bPoseChannel *pchan)
{
  float xwidth = 0.0f, length = 0.0f, zwidth = 0.0f;
  if (pchan) {
    xwidth = pchan->bone->xwidth;
    length = pchan->bone->length;
    zwidth = pchan->bone->zwidth;
  }
  else if (ebone) {
    xwidth = ebone->xwidth;
    length = QVI_v3_dist(ebone->head, ebone->tail);
    zwidth = ebone->zwidth;
  }
  const bool solid = dt > OB_WIRE;
  if (edit_mode(armflag)) {
    // The joints need a matrix scaled evenly by the length, while the box is sized by width,
    // length and depth; the push and pop keep the two apart.
    glPushMatrix();
    glScalef(length, length, length);
    view3d_bone_joints_draw(code, boneflag, dt, armflag);
    glPopMatrix();
    // Ends the box where the tail joint begins: for a length of 2 the joint's radius is 0.1 and
    // the box stops at 1.9. Pose mode draws no joints and keeps the full length.
    length *= 0.95f;
  }
  if (pose_mode(armflag)) {
    view3d_bone_colour_apply(solid ? BONE_COLOUR_SOLID : BONE_COLOUR_NORMAL, boneflag, constflag);
  }
  else if (edit_mode(armflag)) {
    if (solid) {
      UI_theme_color_apply(THC_BONE_SOLID);
    }
    else {
      edit_wire_colour(boneflag);
    }
  }
  pick_name(code == -1 ? -1 : code | BONE_PICK_BODY);
  if (solid) {
    lit_begin();
    if (pose_mode(armflag)) {
      view3d_bone_colour_apply(BONE_COLOUR_SOLID, boneflag, constflag);
    }
    else {
      UI_theme_color_apply(THC_BONE_SOLID);
    }
    view3d_bbone_segments_draw(pchan, dt, xwidth, length, zwidth);
    lit_end();
    return;
  }
  if (pose_mode(armflag) && constflag) {
    if (view3d_bone_colour_apply(BONE_COLOUR_CONSTRAINT, boneflag, constflag)) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // OB_SOLID is passed in place of dt to get filled boxes in a wire view; the wire boxes
      // follow on top.
      view3d_bbone_segments_draw(pchan, OB_SOLID, xwidth, length, zwidth);
      glDisable(GL_BLEND);
    }
    view3d_bone_colour_apply(BONE_COLOUR_NORMAL, boneflag, constflag);
  }
  view3d_bbone_segments_draw(pchan, dt, xwidth, length, zwidth);
}

void view3d_envelope_solid_draw(EditBone *ebone, bPoseChannel *pchan, int dt, int armflag,
                                int boneflag, int code)
{
  const EnvelopeSizes s = envelope_sizes(ebone, pchan);
  const bool solid = dt == OB_SOLID;
  glPushMatrix();
  // Quadrics are built along +z; this turns that axis onto the bone's +y, so z below is the
  // distance from the head.
  glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
  GLUquadric *q = quadric_new(solid ? GLU_FILL : GLU_SILHOUETTE);
  if (solid) {
    lit_begin();
    gluQuadricNormals(q, GLU_SMOOTH);
  }
  // Colours an end sphere. In object mode without solid drawing no branch applies and the caller's
  // colour stays.
  auto end_colour = [&](int selbit) {
    if (pose_mode(armflag)) {
      view3d_bone_colour_apply(BONE_COLOUR_SPHERE_END, boneflag, 0);
    }
    else if (edit_mode(armflag) && (boneflag & selbit)) {
      UI_theme_color_apply(THC_VERTEX_SELECT);
    }
    else if (edit_mode(armflag) || solid) {
      UI_theme_color_apply_shade(THC_BONE_SOLID, -30);
    }
  };
  if (!(boneflag & BONE_CONNECTED)) {
    end_colour(BONE_DRAW_SELECTED_HEAD);
    pick_name(code == -1 ? -1 : code | BONE_PICK_ROOT);
    sphere_at(q, 0.0f, s.rad_head);
  }
  end_colour(BONE_DRAW_SELECTED_TAIL);
  pick_name(code == -1 ? -1 : code | BONE_PICK_TIP);
  sphere_at(q, s.length, s.rad_tail);
  if (pose_mode(armflag)) {
    view3d_bone_colour_apply(BONE_COLOUR_SPHERE_BASE, boneflag, 0);
  }
  else if (edit_mode(armflag) && (boneflag & BONE_DRAW_SELECTED)) {
    UI_theme_color_apply(THC_SELECT);
  }
  else if (edit_mode(armflag) || solid) {
    UI_theme_color_apply(THC_BONE_SOLID);
  }
  const float head = s.rad_head, tail = s.rad_tail, length = s.length;
  // r1 and r2 are the radii of the straight taper from head to tail, taken where the body starts
  // and stops: at head, and at length - tail. With head 0.2, tail 0.1 and length 1, f1 is 0.8 and
  // f2 0.9, giving r1 = 0.18 at 0.2 and r2 = 0.11 at 0.9. A zero length skips the division.
  const float f1 = length > 0.0f ? (length - head) / length : 0.0f;
  const float f2 = length > 0.0f ? (length - tail) / length : 0.0f;
  const float r1 = head * f1 + tail * (1.0f - f1);
  const float r2 = head * (1.0f - f2) + tail * f2;
  // The cylinder fits only while the end spheres do not touch. Otherwise a single sphere goes
  // midway between the two cut points: head 0.6, tail 0.5 and length 1 put it at 0.55.
  if (length > head + tail) {
    pick_name(code == -1 ? -1 : code | BONE_PICK_BODY);
    // Pulls the filled cylinder slightly towards the viewer in depth, so it wins over the sphere
    // surfaces it runs into instead of flickering with them.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -1.0f);
    glTranslatef(0.0f, 0.0f, head);
    gluCylinder(q, r1, r2, length - head - tail, 16, 1);
    glTranslatef(0.0f, 0.0f, -head);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Spheres of the cylinder's own end radii round off its open ends.
    sphere_at(q, length - tail, r2);
    sphere_at(q, head, r1);
  }
  else {
    sphere_at(q, (head + length - tail) / 2.0f, r1);
  }
  if (solid) {
    lit_end();
  }
  gluDeleteQuadric(q);
  glPopMatrix();
}

void view3d_envelope_wire_draw(EditBone *ebone, bPoseChannel *pchan, int armflag, int boneflag,
                               int code, const BoneScreenMatrices &screen)
{
  // Circles and lines are placed at the stored head and tail positions, so the matrix must be that
  // of the space holding those positions, not one moved to the bone's head.
  const EnvelopeSizes s = envelope_sizes(ebone, pchan);
  float imat[4][4];
  QVI_m4_copy(imat, screen.imat);
  if (edit_mode(armflag)) {
    UI_theme_color_apply((boneflag & BONE_DRAW_SELECTED_HEAD) ? THC_VERTEX_SELECT : THC_VERTEX);
  }
  else if (pose_mode(armflag)) {
    view3d_bone_colour_apply(BONE_COLOUR_NORMAL, boneflag, 0);
  }
  if (!(boneflag & BONE_CONNECTED)) {
    pick_name(code == -1 ? -1 : code | BONE_PICK_ROOT);
    view3d_circle_draw(GL_LINE_LOOP, s.head, s.rad_head, imat);
  }
  if (edit_mode(armflag)) {
    UI_theme_color_apply((boneflag & BONE_DRAW_SELECTED_TAIL) ? THC_VERTEX_SELECT : THC_VERTEX);
  }
  pick_name(code == -1 ? -1 : code | BONE_PICK_TIP);
  view3d_circle_draw(GL_LINE_LOOP, s.tail, s.rad_tail, imat);
  if (edit_mode(armflag)) {
    UI_theme_color_apply((boneflag & BONE_DRAW_SELECTED) ? THC_SELECT : THC_WIRE);
  }
  float dir[3], side[3];
  // Seen end on, the bone has no sides to draw and the circles alone stand for it.
  if (!screen_direction(s, screen, dir, side)) {
    return;
  }
  pick_name(code == -1 ? -1 : code | BONE_PICK_BODY);
  glBegin(GL_LINES);
  // One line on each side joins the two circles, offset by each end's own radius: 0.2 at the head
  // and 0.1 at the tail give a taper.
  for (float sign : {1.0f, -1.0f}) {
    float a[3], b[3];
    QVI_v3_madd(a, s.head, side, sign * s.rad_head);
    QVI_v3_madd(b, s.tail, side, sign * s.rad_tail);
    glVertex3fv(a);
    glVertex3fv(b);
  }
  glEnd();
}

// Fills a band of width dist around the outline, starting at the bone's radius. Like the wire
// outline, it uses the stored head and tail positions.
void view3d_envelope_distance_draw(EditBone *ebone, bPoseChannel *pchan,
                                   const BoneScreenMatrices &screen)
{
  const EnvelopeSizes s = envelope_sizes(ebone, pchan);
  float d[3], n[3];
  if (!screen_direction(s, screen, d, n)) {
    return;
  }
  const float(*table)[2] = view3d_bone_circle_table();
  // Emits one inner and one outer vertex; the quad strip joins each such pair to the one before.
  auto pair = [](const float centre[3], float inner, float outer, const float v[3]) {
    float a[3], b[3];
    QVI_v3_madd(a, centre, v, inner);
    QVI_v3_madd(b, centre, v, outer);
    glVertex3fv(a);
    glVertex3fv(b);
  };
  // At k = 0 this is the side vector; as k grows it swings backwards along the bone for sign -1,
  // or forwards for sign 1, to nearly the opposite side at k = 15.
  auto dir_at = [&](int k, float sign, float v[3]) {
    for (int c = 0; c < 3; c++) {
      v[c] = n[c] * table[k][1] + sign * d[c] * table[k][0];
    }
  };
  // The low alpha shows as translucent only if the caller has blending enabled.
  glColor4ub(255, 255, 255, 50);
  glBegin(GL_QUAD_STRIP);
  float v[3];
  for (int k = 0; k < 16; k++) {
    dir_at(k, -1.0f, v);
    pair(s.head, s.rad_head, s.rad_head + s.dist, v);
  }
  // Runs backwards so the strip crosses to the tail on the side where the head's arc ended, then
  // rounds the tail to the first side. Counting upwards would make the band cross itself.
  for (int k = 15; k >= 0; k--) {
    dir_at(k, 1.0f, v);
    pair(s.tail, s.rad_tail, s.rad_tail + s.dist, v);
  }
  // Repeats the first pair to close the band along the remaining side.
  dir_at(0, -1.0f, v);
  pair(s.head, s.rad_head, s.rad_head + s.dist, v);
  glEnd();
}

// Meshes and empties are drawn; an object of another type leaves nothing on screen.
void view3d_bone_shape_object_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob,
                                   int dt, int pose)
{
  (void)pose;
  if (ob->type == OB_MESH) {
    view3d_mesh_instance_draw(ob, scene, v3d, rv3d, dt, 0);
  }
  else if (ob->type == OB_EMPTY) {
    view3d_empty_draw(rv3d, rv3d->viewmatob, ob->empty_drawsize, 0, ob->empty_drawtype);
  }
}

void view3d_custom_bone_draw(int code, Object *shape, Scene *scene, View3D *v3d,
                             RegionView3D *rv3d, int dt, int armflag, int boneflag, float length)
{
  if (!shape) {
    return;
  }
  glPushMatrix();
  // A shape is modelled for a bone of length 1: a point at y = 1 lands on the tail, at 2 for a
  // bone 2 long. The push above keeps this scale from the caller.
  glScalef(length, length, length);
  if (pose_mode(armflag)) {
    view3d_bone_colour_apply(BONE_COLOUR_NORMAL, boneflag, 0);
  }
  pick_name(code == -1 ? -1 : code | BONE_PICK_BODY);
  view3d_bone_shape_object_draw(scene, v3d, rv3d, shape, dt, pose_mode(armflag));
  glPopMatrix();
}
