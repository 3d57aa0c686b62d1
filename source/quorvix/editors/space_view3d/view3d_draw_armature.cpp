/* Armature objects: the order of passes over pose channels (object and pose mode) or edit bones
 * (edit mode), bone colours by state and bone group, pick names of bones and joints, dashed
 * relationship and IK lines, and bone names and axes. */
#include "view3d_draw_armature.h"
#include "view3d_draw_object.h"
#include "view3d_object_flags.h"
#include "view3d_text_cache.h"

#include "ED_view3d.h"
#include "QKE_armature.h"
#include "QKE_editbone.h"
#include "QKE_global.h"
#include "QKE_modifier.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "UI_glutil.h"
#include "UI_resources.h"
#include "armature_types.h"
#include "bone_types.h"
#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "theme_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

constexpr int kBoneHiddenEdit = 0x400;
constexpr int kBoneDrawWire = 0x20000;
constexpr int kArmNoCustomShapes = 0x400;
constexpr int kArmGroupColours = 0x800;
constexpr int kPchanStride = 0x1000;
constexpr int kIkTip = 0x1;
constexpr int kIkTemporary = 0x8;

enum { DRAW_OCTAHEDRAL = 0, DRAW_STICK = 1, DRAW_BBONE = 2, DRAW_ENVELOPE = 3 };
enum { GHOST_CURRENT_FRAME = 0, GHOST_RANGE = 1, GHOST_KEYS = 2 };

// Colours of the bone being drawn, or null for the plain theme colours. It is chosen per bone by
// view3d_bone_colour_set_select and read by view3d_bone_colour_apply. It points into the theme or
// a bone group and owns nothing, and view3d_pose_draw resets it so that no later drawing picks up
// an old choice.
const ThemeWireColor *g_colour_set = nullptr;

}  // namespace


namespace {

bool picking() { return (QKE_globals.flags & GLOBAL_FLAG_PICK_SELECT) != 0; }

void colour_bytes(const unsigned char c[3], int offset)
{
  unsigned char out[3];
  view3d_colour_shade_bytes(c, offset, out);
  glColor3ubv(out);
}

void theme_shade(int colorid, int offset) { UI_theme_color_apply_shade(colorid, offset); }

/* Constraint colours in the order they are checked; false when no flag matched. */
bool constraint_colour(int constflag, int alpha, bool with_other)
{
  unsigned char c[3];
  // The first matching flag wins, so a channel with both PCHAN_DRAW_IK_TARGET and PCHAN_DRAW_IK
  // gets 255, 150, 0. With a flag word of 0 the current GL colour is left alone.
  if (constflag & PCHAN_DRAW_STRIDE) {
    c[0] = 0, c[1] = 0, c[2] = 200;
  }
  else if (constflag & PCHAN_DRAW_IK_TARGET) {
    c[0] = 255, c[1] = 150, c[2] = 0;
  }
  else if (constflag & PCHAN_DRAW_IK) {
    c[0] = 255, c[1] = 255, c[2] = 0;
  }
  else if (constflag & PCHAN_DRAW_SPLINE_IK) {
    c[0] = 200, c[1] = 255, c[2] = 0;
  }
  else if (constflag & PCHAN_DRAW_CONSTRAINED) {
    c[0] = 0, c[1] = 255, c[2] = 120;
  }
  else if (constflag && with_other) {
    if (alpha < 255) {
      UI_theme_color_apply_alpha(THC_BONE_POSE);
    }
    else {
      UI_theme_color_apply(THC_BONE_POSE);
    }
    return true;
  }
  else {
    return false;
  }
  glColor4ub(c[0], c[1], c[2], GLubyte(alpha));
  return true;
}

/* Whether a bone takes part in pose drawing. */
bool pose_bone_drawn(const bArmature *arm, const bPoseChannel *pchan)
{
  const Bone *bone = pchan->bone;
  // A channel without a bone is skipped here, which is why the other pose helpers can use
  // pchan->bone without a test once this has returned true.
  return bone && !(bone->flag & (BONE_HIDDEN_P | BONE_HIDDEN_PG)) && (bone->layer & arm->layer);
}

bool edit_bone_drawn(const bArmature *arm, const EditBone *ebone)
{
  return (ebone->layer & arm->layer) && !(ebone->flag & kBoneHiddenEdit);
}

int pose_bone_flag(const bArmature *arm, const bPoseChannel *pchan)
{
  const Bone *bone = pchan->bone;
  // Works on a copy of the flags, so the bone keeps its own. A bone whose parent is hidden is
  // treated as unconnected, which also makes the pose pass draw its dashed line. The active mark
  // needs the bone to be selected as well.
  int flag = bone->flag;
  if (bone->parent && (bone->parent->flag & (BONE_HIDDEN_P | BONE_HIDDEN_PG))) {
    flag &= ~BONE_CONNECTED;
  }
  if (bone == arm->act_bone && (bone->flag & BONE_SELECTED)) {
    flag |= BONE_DRAW_ACTIVE;
  }
  return flag;
}

int edit_bone_flag(const bArmature *arm, const EditBone *ebone)
{
  // The edit mode counterpart also treats a parent on a switched-off layer as missing, not just a
  // hidden one.
  int flag = ebone->flag;
  if (ebone->parent &&
      (!(ebone->parent->layer & arm->layer) || (ebone->parent->flag & kBoneHiddenEdit))) {
    flag &= ~BONE_CONNECTED;
  }
  if (ebone == arm->act_edbone && (ebone->flag & BONE_SELECTED)) {
    flag |= BONE_DRAW_ACTIVE;
  }
  return flag;
}

int pose_constraint_flag(const bPoseChannel *pchan)
{
  // Adds drawing bits derived from the channel's own flags to the constraint bits. One of the
  // three lowest flag bits is enough to count as keyed.
  int flag = pchan->constflag;
  if (pchan->flag & 0x7) {
    flag |= PCHAN_DRAW_KEYED;
  }
  if (pchan->flag & kPchanStride) {
    flag |= PCHAN_DRAW_STRIDE;
  }
  return flag;
}

void screen_matrices(RegionView3D *rv3d, Object *ob, BoneScreenMatrices &screen)
{
  // Builds the object-to-view matrix with the object's scale divided out, and its inverse. The
  // length of the first axis stands for the scale: with length 2 the nine rotation entries are
  // halved, while the translation row stays. A zero scale skips the division.
  QVI_m4_copy(screen.smat, rv3d->viewmatob);
  const float scale = QVI_v3_length(ob->obmat[0]);
  if (scale != 0.0f) {
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++) {
        screen.smat[i][j] /= scale;
      }
    }
  }
  QVI_m4_invert(screen.imat, screen.smat);
}

void dashed_line(const float a[3], const float b[3])
{
  // Each bit of the pattern covers three pixels, so 0xAAAA gives gaps and dashes of three pixels
  // each. Stippling is switched off again at once, since bone outlines drawn afterwards would be
  // dashed too.
  glLineStipple(3, 0xAAAA);
  glEnable(GL_LINE_STIPPLE);
  glBegin(GL_LINES);
  glVertex3fv(a);
  glVertex3fv(b);
  glEnd();
  glDisable(GL_LINE_STIPPLE);
}

bool custom_shapes_on(const bArmature *arm) { return !(arm->flag & kArmNoCustomShapes); }

float *pose_matrix_of(bPoseChannel *pchan, bool custom)
{
  // A custom shape may be placed by another channel. The override applies only when custom shapes
  // are in use; otherwise the channel's own matrix is taken.
  bPoseChannel *m = (custom && pchan->custom_tx) ? pchan->custom_tx : pchan;
  return &m->pose_mat[0][0];
}

/* Names and axes of the bones, after the passes. */
template <typename Each>
void names_and_axes_draw(const bArmature *arm, View3D *v3d, RegionView3D *rv3d, int dt,
                         Each &&each)
{
  // The caller passes a walker that hands each visible bone to the lambda below, so pose channels
  // and edit bones share this code. Nothing is drawn while picking, as names and axes are not
  // meant to be hit.
  if (!(arm->flag & (ARM_DRAWNAMES | ARM_DRAWAXES)) || picking()) {
    return;
  }
  if (v3d->zbuf) {
    // Names and axes should show through the bones, so the depth test is off for the loop and
    // comes back only if the view uses it.
    glDisable(GL_DEPTH_TEST);
  }
  each([&](int boneflag, const float head[3], const float tail[3], const char *name,
           const float mat[4][4], float length) {
    // Selection decides the colour only in pose and edit mode. An armature in object mode with a
    // wire draw type keeps whatever colour is current.
    if (arm->flag & (ARM_DRAW_POSE | ARM_DRAW_EDIT)) {
      UI_theme_color_apply((boneflag & BONE_SELECTED) ? THC_TEXT_HI : THC_TEXT);
    }
    else if (dt > OB_WIRE) {
      UI_theme_color_apply(THC_TEXT);
    }
    if (arm->flag & ARM_DRAWNAMES) {
      float mid[3];
      QVI_v3_midpoint(mid, head, tail);
      view3d_cached_text_add(mid, name, 10, 0);
    }
    if ((arm->flag & ARM_DRAWAXES) && mat) {
      float m[4][4], letters[4][4];
      QVI_m4_copy(m, mat);
      // Moves the origin along the bone's Y axis from head to tail. For a bone of length 2 with a
      // unit axis the axes sit 2 units up and are drawn with size 0.5.
      QVI_v3_madd(m[3], m[3], m[1], length);
      QVI_m4_mul(letters, m, rv3d->viewmatob);
      glPushMatrix();
      glMultMatrixf(&m[0][0]);
      view3d_empty_draw(rv3d, letters, 0.25f * length, 0, OB_ARROWS);
      glPopMatrix();
    }
  });
  if (v3d->zbuf) {
    glEnable(GL_DEPTH_TEST);
  }
}

}  // namespace

void view3d_colour_shade_bytes(const unsigned char in[3], int offset, unsigned char out[3])
{
  for (int i = 0; i < 3; i++) {
    // The sum is made as an int and clamped before it is narrowed: 20 with offset -50 becomes 0
    // instead of wrapping round to 226.
    out[i] = (unsigned char)std::clamp(int(in[i]) + offset, 0, 255);
  }
}

const ThemeWireColor *view3d_bone_colour_set(void) { return g_colour_set; }

void view3d_bone_colour_set_select(Object *ob, bPoseChannel *pchan)
{
  // Cleared first, so each early return below means plain theme colours and never the set of the
  // bone before.
  g_colour_set = nullptr;
  const bArmature *arm = static_cast<const bArmature *>(ob->data);
  if (!arm || !(arm->flag & kArmGroupColours) || !ob->pose || pchan->agrp_index <= 0) {
    return;
  }
  const bActionGroup *grp = static_cast<const bActionGroup *>(ob->pose->agroups.first);
  // Group numbers count from 1, and 0 or less means no group. For number 3 the loop takes two
  // steps from the first group; a number past the end of the list leads to null and theme colours.
  for (int i = 1; grp && i < pchan->agrp_index; i++) {
    grp = grp->next;
  }
  if (!grp) {
    return;
  }
  // A positive customCol picks a set from the theme, counted from 1 and checked against the table
  // size. The value -1 uses the colours stored in the group itself, and 0 leaves the theme colours
  // on.
  if (grp->customCol > 0) {
    const bTheme *theme = static_cast<const bTheme *>(QKE_userdef.themes.first);
    if (theme && grp->customCol <= int(sizeof(theme->tarm) / sizeof(theme->tarm[0]))) {
      g_colour_set = &theme->tarm[grp->customCol - 1];
    }
  }
  else if (grp->customCol == -1) {
    g_colour_set = &grp->cs;
  }
}

int view3d_bone_colour_apply(int kind, int boneflag, int constflag)
{
  // Sets the GL colour for one part of a bone. The group's set comes first if there is one, then
  // the theme; within both, active goes before selected and selected before the plain state.
  const ThemeWireColor *set = g_colour_set;
  const bool active = boneflag & BONE_DRAW_ACTIVE, selected = boneflag & BONE_DRAW_SELECTED;
  switch (kind) {
    case BONE_COLOUR_NORMAL:
      if (set) {
        if (active) {
          glColor3ubv(set->active);
        }
        else if (selected) {
          glColor3ubv(set->select);
        }
        else {
          colour_bytes(set->solid, -50);
        }
      }
      else if (active) {
        theme_shade(THC_BONE_POSE, 40);
      }
      else if (selected) {
        UI_theme_color_apply(THC_BONE_POSE);
      }
      else {
        UI_theme_color_apply(THC_WIRE);
      }
      return 1;
    case BONE_COLOUR_SOLID:
      if (set) {
        glColor3ubv(set->solid);
      }
      else {
        UI_theme_color_apply(THC_BONE_SOLID);
      }
      return 1;
    case BONE_COLOUR_CONSTRAINT:
      // A group's set can refuse constraint colours. Returning 0 without touching the colour tells
      // the caller that no constraint colour was applied.
      if (set && !(set->flag & 0x1)) {
        return 0;
      }
      constraint_colour(constflag, 80, true);
      return 1;
    case BONE_COLOUR_SPHERE_BASE:
      if (set) {
        glColor3ubv(active ? set->active : selected ? set->select : set->solid);
      }
      else if (active) {
        theme_shade(THC_BONE_POSE, 40);
      }
      else {
        UI_theme_color_apply(selected ? THC_BONE_POSE : THC_BONE_SOLID);
      }
      return 1;
    case BONE_COLOUR_SPHERE_END:
      if (set) {
        if (active) {
          colour_bytes(set->active, 10);
        }
        else {
          colour_bytes(selected ? set->select : set->solid, -30);
        }
      }
      else if (active) {
        theme_shade(THC_BONE_POSE, 10);
      }
      else {
        theme_shade(selected ? THC_BONE_POSE : THC_BONE_SOLID, -30);
      }
      return 0;
    case BONE_COLOUR_LINE:
      if (set) {
        // A group's set without bit 0x1 keeps its solid colour even on constrained bones, here
        // with an alpha of 204 out of 255.
        if (!constflag || !(set->flag & 0x1)) {
          glColor4ub(set->solid[0], set->solid[1], set->solid[2], 204);
        }
        else {
          constraint_colour(constflag, 255, true);
        }
      }
      else if (!constflag) {
        theme_shade(THC_BACK, -30);
      }
      else {
        constraint_colour(constflag, 255, true);
      }
      return 1;
    default:
      return 0;
  }
}

void view3d_ik_lines_draw(bPoseChannel *pchan, int only_temporary)
{
  for (bConstraint *con = static_cast<bConstraint *>(pchan->constraints.first); con;
       con = con->next) {
    // A constraint without influence or without settings gets no line.
    if (con->enforce == 0.0f || !con->data) {
      continue;
    }
    const float *start = nullptr;
    bPoseChannel *from = nullptr;
    int chain = 0;
    if (con->type == CONSTRAINT_TYPE_KINEMATIC) {
      const bKinematicConstraint *ik = static_cast<const bKinematicConstraint *>(con->data);
      // The temporary filter concerns only this constraint type; spline IK lines are drawn whether
      // or not it is set.
      if (only_temporary && !(ik->flag & kIkTemporary)) {
        continue;
      }
      // Without the tip flag the chain starts at the parent, so a root bone has no chain to show
      // and is skipped.
      if (ik->flag & kIkTip) {
        from = pchan;
      }
      else {
        from = pchan->parent;
      }
      if (!from) {
        continue;
      }
      start = from->pose_tail;
      chain = ik->rootbone;
    }
    else if (con->type == CONSTRAINT_TYPE_SPLINEIK) {
      const bSplineIKConstraint *sik = static_cast<const bSplineIKConstraint *>(con->data);
      from = pchan;
      start = pchan->pose_tail;
      chain = sik->chainlen;
    }
    else {
      continue;
    }
    bPoseChannel *end = from;
    // Counts the bones of the chain, the starting one included. With a length of 3 the loop climbs
    // twice and stops at the third bone. Length 0 never matches the count, so the walk goes up to
    // the root, and the limit of 255 steps ends it in very long chains.
    for (int count = 1; end->parent && count != chain && count <= 255; count++) {
      end = end->parent;
    }
    dashed_line(start, end->pose_head);
  }
}

void view3d_pose_draw(ARegion *region, Scene *scene, View3D *v3d, Base *base, int dt)
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  Object *ob = base->object;
  bArmature *arm = static_cast<bArmature *>(ob->data);
  const bool pose = (arm->flag & ARM_DRAW_POSE) != 0;
  // Pick codes hold the object's code in the low 16 bits and the channel's position above them.
  // With selcol 5 the third channel has 0x20005. Outside pose mode the code is -1 throughout,
  // which means no names are loaded here.
  const int first_code = pose ? base->selcol : -1;
  auto next_code = [&](int code) { return code == -1 ? -1 : code + 0x10000; };

  float line_width = 1.0f;
  glGetFloatv(GL_LINE_WIDTH, &line_width);
  // Bit 0x1 allows dashed lines at all, and bit 0x2 allows the parent lines and all IK lines. A
  // line width above 1.1 clears the first bit and so stops both kinds; hidden help lines clear the
  // second and leave only temporary IK lines.
  int dashed = 3;
  if (line_width > 1.1f) {
    dashed &= 0x2;
  }
  if (v3d->flag & V3D_HIDE_HELPLINES) {
    dashed &= ~0x2;
  }

  // The distance shapes are blended and drawn before the bones with the depth test off, so the
  // bones come out on top of them. Only selected bones that deform get one.
  if (arm->drawtype == DRAW_ENVELOPE && pose) {
    BoneScreenMatrices screen;
    screen_matrices(rv3d, ob, screen);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (v3d->zbuf) {
      glDisable(GL_DEPTH_TEST);
    }
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
         pchan = pchan->next) {
      if (pose_bone_drawn(arm, pchan) && (pchan->bone->flag & BONE_SELECTED) &&
          !(pchan->bone->flag & BONE_NO_DEFORM)) {
        view3d_envelope_distance_draw(nullptr, pchan, screen);
      }
    }
    if (v3d->zbuf) {
      glEnable(GL_DEPTH_TEST);
    }
    glDisable(GL_BLEND);
  }

  glEnable(GL_CULL_FACE);
  const bool customs = custom_shapes_on(arm);
  // Set when the solid pass meets a custom shape that wants to be drawn as wire. It keeps the
  // codes alive for the second pass, where that shape is drawn.
  bool custom_wire_pending = false;
  int code = first_code, last = -1;
  auto chans = [&]() { return static_cast<bPoseChannel *>(ob->pose->chanbase.first); };

  if (dt > OB_WIRE) {
    for (bPoseChannel *pchan = chans(); pchan; pchan = pchan->next) {
      if (pose_bone_drawn(arm, pchan)) {
        const int boneflag = pose_bone_flag(arm, pchan);
        const int constflag = pose_constraint_flag(pchan);
        const bool custom = pchan->custom && customs;
        // The bone's matrix applies only between push and pop, so that each channel starts again
        // from the object's matrix.
        glPushMatrix();
        glMultMatrixf(pose_matrix_of(pchan, custom));
        view3d_bone_colour_set_select(ob, pchan);
        if (custom) {
          if (pchan->bone->flag & kBoneDrawWire) {
            custom_wire_pending = true;
          }
          else {
            view3d_custom_bone_draw(code, pchan->custom, scene, v3d, rv3d, OB_SOLID, arm->flag,
                                    boneflag, pchan->bone->length);
          }
        }
        else if (arm->drawtype == DRAW_ENVELOPE) {
          view3d_envelope_solid_draw(nullptr, pchan, OB_SOLID, arm->flag, boneflag, code);
        }
        else if (arm->drawtype == DRAW_BBONE) {
          view3d_bbone_draw(nullptr, boneflag, arm->flag, OB_SOLID, constflag, code, pchan);
        }
        else if (arm->drawtype == DRAW_OCTAHEDRAL) {
          view3d_octahedral_bone_draw(code, OB_SOLID, boneflag, arm->flag, constflag,
                                      pchan->bone->length);
        }
        glPopMatrix();
      }
      // The code moves on for hidden bones too, because it stands for the position in the channel
      // list and not for the number of bones drawn.
      last = code;
      code = next_code(code);
    }
    // The solid bones have already been drawn with their names. Going back to the object's own
    // name, 0x20005 & 0xFFFF = 5, and setting the code to -1 keeps the wire pass from loading bone
    // names again. Stick bones are not drawn by the solid pass, so they still need their codes.
    if (arm->drawtype != DRAW_STICK && !custom_wire_pending) {
      if (last != -1) {
        glLoadName(GLuint(last & 0xFFFF));
      }
      code = -1;
    }
  }

  if (customs && (custom_wire_pending || dt <= OB_WIRE)) {
    // The custom wire pass walks the list from the start, so the codes restart with it and match
    // the same channels as before.
    code = first_code;
    last = -1;
    for (bPoseChannel *pchan = chans(); pchan; pchan = pchan->next) {
      if (pose_bone_drawn(arm, pchan) && pchan->custom &&
          (dt <= OB_WIRE || (pchan->bone->flag & kBoneDrawWire))) {
        glPushMatrix();
        glMultMatrixf(pose_matrix_of(pchan, true));
        view3d_bone_colour_set_select(ob, pchan);
        view3d_custom_bone_draw(code, pchan->custom, scene, v3d, rv3d, OB_WIRE, arm->flag,
                                pose_bone_flag(arm, pchan), pchan->bone->length);
        glPopMatrix();
      }
      last = code;
      code = next_code(code);
    }
    if (custom_wire_pending) {
      if (last != -1) {
        glLoadName(GLuint(last & 0xFFFF));
      }
      code = -1;
    }
  }

  // Solid bones in object mode need no outline, so this pass is skipped for them. Sticks are drawn
  // only here, whatever the draw type.
  if (!(dt > OB_WIRE && !pose && arm->drawtype != DRAW_STICK)) {
    bool offset = false;
    if (arm->drawtype == DRAW_STICK || dt <= OB_WIRE) {
      code = first_code;
    }
    else if (pose) {
      // Outlines lie exactly on the solid surfaces drawn before, so they are shifted a little to
      // keep the two from fighting for the same depth. The call with zeros after the loop ends the
      // shift.
      UI_gl_polygon_offset(rv3d->dist, 1.0f);
      offset = true;
    }
    for (bPoseChannel *pchan = chans(); pchan; pchan = pchan->next) {
      if (pose_bone_drawn(arm, pchan)) {
        const int boneflag = pose_bone_flag(arm, pchan);
        const int constflag = pose_constraint_flag(pchan);
        const bool custom = pchan->custom && customs;
        if ((dashed & 0x1) && pchan->parent) {
          if ((dashed & 0x2) && !(boneflag & BONE_CONNECTED)) {
            UI_theme_color_apply(THC_WIRE);
            if (pose && code != -1) {
              // A hit on the dashed line counts as a hit on the bone it belongs to, so its name is
              // loaded before the line is drawn.
              glLoadName(GLuint(code & 0xFFFF));
            }
            dashed_line(pchan->pose_head, pchan->parent->pose_tail);
          }
          if (pose && (boneflag & BONE_SELECTED)) {
            if (pchan->constflag & PCHAN_DRAW_IK) {
              if (pchan->constflag & PCHAN_DRAW_IK_TARGET) {
                glColor3ub(200, 120, 0);
              }
              else {
                glColor3ub(200, 200, 50);
              }
            }
            else if (pchan->constflag & PCHAN_DRAW_SPLINE_IK) {
              glColor3ub(150, 200, 50);
            }
            if (code != -1) {
              glLoadName(GLuint(code & 0xFFFF));
            }
            // With the help lines hidden the second argument becomes 1, and kinematic lines are
            // then limited to the temporary ones.
            view3d_ik_lines_draw(pchan, !(dashed & 0x2));
          }
        }
        glPushMatrix();
        // Envelope outlines are worked out from the screen matrices, so they are drawn in the
        // armature's space and not in the bone's.
        if (arm->drawtype != DRAW_ENVELOPE) {
          glMultMatrixf(&pchan->pose_mat[0][0]);
        }
        view3d_bone_colour_set_select(ob, pchan);
        if (!custom) {
          if (arm->drawtype == DRAW_ENVELOPE) {
            if (dt < OB_SOLID) {
              BoneScreenMatrices screen;
              screen_matrices(rv3d, ob, screen);
              view3d_envelope_wire_draw(nullptr, pchan, arm->flag, boneflag, code, screen);
            }
          }
          else if (arm->drawtype == DRAW_STICK) {
            view3d_line_bone_draw(pchan, arm->flag, boneflag, constflag, code, nullptr);
          }
          else if (arm->drawtype == DRAW_BBONE) {
            view3d_bbone_draw(nullptr, boneflag, arm->flag, OB_WIRE, constflag, code, pchan);
          }
          else {
            view3d_octahedral_bone_draw(code, OB_WIRE, boneflag, arm->flag, constflag,
                                        pchan->bone->length);
          }
        }
        glPopMatrix();
      }
      code = next_code(code);
    }
    if (offset) {
      UI_gl_polygon_offset(0.0f, 0.0f);
    }
  }
  glDisable(GL_CULL_FACE);
  // Edit bones never select a group set, so a leftover pointer would colour them like the last
  // pose bone.
  g_colour_set = nullptr;

  if (pose) {
    view3d_ik_limits_draw(base, rv3d);
  }
  names_and_axes_draw(arm, v3d, rv3d, dt, [&](auto &&draw_one) {
    for (bPoseChannel *pchan = chans(); pchan; pchan = pchan->next) {
      if (pose_bone_drawn(arm, pchan)) {
        // Outside pose mode no matrix is passed, which leaves out the axes but still allows the
        // names.
        draw_one(pchan->bone->flag, pchan->pose_head, pchan->pose_tail, pchan->name,
                 pose ? pchan->pose_mat : nullptr, pchan->bone->length);
      }
    }
  });
}

// Gives the bone's rest matrix: the rotation comes from the head to tail direction and the roll,
// and the head becomes the origin. The length is measured before the direction is normalized,
// since it is lost afterwards. A bone from (0, 0, 0) to (0, 3, 0) has length 3 and direction (0,
// 1, 0).
void view3d_edit_bone_matrix(const EditBone *ebone, float mat[4][4], float *r_length)
{
  float dir[3], rot[3][3];
  QVI_v3_sub(dir, ebone->tail, ebone->head);
  *r_length = QVI_v3_length(dir);
  QVI_v3_normalize(dir);
  QKE_bone_axis_roll_to_mat3(dir, ebone->roll, rot);
  QVI_m4_from_m3(mat, rot);
  QVI_v3_copy(mat[3], ebone->head);
}

void view3d_edit_armature_draw(ARegion *region, Object *ob, View3D *v3d, int dt)
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  bArmature *arm = static_cast<bArmature *>(ob->data);
  auto bones = [&]() { return static_cast<EditBone *>(arm->edbo->first); };
  const int sel_bits = BONE_DRAW_SELECTED | BONE_DRAW_SELECTED_HEAD | BONE_DRAW_SELECTED_TAIL;

  if (arm->drawtype == DRAW_ENVELOPE) {
    BoneScreenMatrices screen;
    screen_matrices(rv3d, ob, screen);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (v3d->zbuf) {
      glDisable(GL_DEPTH_TEST);
    }
    for (EditBone *eb = bones(); eb; eb = eb->next) {
      // Selecting just the head or the tail is enough to show the distance shape; in pose mode the
      // bone itself must be selected.
      if (edit_bone_drawn(arm, eb) && !(eb->flag & BONE_NO_DEFORM) && (eb->flag & sel_bits)) {
        view3d_envelope_distance_draw(eb, nullptr, screen);
      }
    }
    if (v3d->zbuf) {
      glEnable(GL_DEPTH_TEST);
    }
    glDisable(GL_BLEND);
  }

  if (dt > OB_WIRE && arm->drawtype != DRAW_STICK) {
    int index = 0;
    // The index grows for skipped bones as well, so it names the position in the edit bone list.
    for (EditBone *eb = bones(); eb; eb = eb->next, index++) {
      if (!edit_bone_drawn(arm, eb)) {
        continue;
      }
      const int boneflag = edit_bone_flag(arm, eb);
      float mat[4][4], length;
      view3d_edit_bone_matrix(eb, mat, &length);
      glPushMatrix();
      glMultMatrixf(&mat[0][0]);
      if (arm->drawtype == DRAW_ENVELOPE) {
        view3d_envelope_solid_draw(eb, nullptr, OB_SOLID, arm->flag, boneflag, index);
      }
      else if (arm->drawtype == DRAW_BBONE) {
        view3d_bbone_draw(eb, boneflag, arm->flag, OB_SOLID, 0, index, nullptr);
      }
      else {
        view3d_octahedral_bone_draw(index, OB_SOLID, boneflag, arm->flag, 0, length);
      }
      glPopMatrix();
    }
  }

  // Clears the name left by the last solid bone, which would otherwise be credited with hits on
  // what is drawn next.
  glLoadName(GLuint(-1));
  const bool no_codes = (arm->drawtype == DRAW_STICK && !picking()) || dt > OB_WIRE;
  const bool offset = dt > OB_WIRE;
  if (offset) {
    UI_gl_polygon_offset(rv3d->dist, 1.0f);
  }
  BoneScreenMatrices screen;
  screen_matrices(rv3d, ob, screen);
  int index = 0;
  for (EditBone *eb = bones(); eb; eb = eb->next, index++) {
    if (!edit_bone_drawn(arm, eb)) {
      continue;
    }
    const int boneflag = edit_bone_flag(arm, eb);
    const int code = no_codes ? -1 : index;
    if (arm->drawtype != DRAW_ENVELOPE) {
      float mat[4][4], length;
      view3d_edit_bone_matrix(eb, mat, &length);
      glPushMatrix();
      glMultMatrixf(&mat[0][0]);
      if (arm->drawtype == DRAW_STICK) {
        view3d_line_bone_draw(nullptr, arm->flag, boneflag, 0, code, eb);
      }
      else if (arm->drawtype == DRAW_BBONE) {
        view3d_bbone_draw(eb, boneflag, arm->flag, OB_WIRE, 0, code, nullptr);
      }
      else {
        view3d_octahedral_bone_draw(code, OB_WIRE, boneflag, arm->flag, 0, length);
      }
      glPopMatrix();
    }
    else if (dt <= OB_WIRE) {
      view3d_envelope_wire_draw(eb, nullptr, arm->flag, boneflag, code, screen);
    }
    if (eb->parent) {
      // The line to the parent carries the name -1, so a hit on it is not taken for the bone whose
      // name was loaded last.
      UI_theme_color_apply(THC_WIRE);
      glLoadName(GLuint(-1));
      dashed_line(eb->parent->tail, eb->head);
    }
  }
  if (offset) {
    UI_gl_polygon_offset(0.0f, 0.0f);
  }
  names_and_axes_draw(arm, v3d, rv3d, dt, [&](auto &&draw_one) {
    for (EditBone *eb = bones(); eb; eb = eb->next) {
      if (edit_bone_drawn(arm, eb)) {
        float mat[4][4], length;
        view3d_edit_bone_matrix(eb, mat, &length);
        draw_one(eb->flag, eb->head, eb->tail, eb->name, mat, length);
      }
    }
  });
}

int view3d_armature_draw(Scene *scene, View3D *v3d, ARegion *region, Base *base, int dt,
                         int flag)
{
  // Returns 1 when there is nothing to draw, because of the render override, missing armature data
  // or an empty pose, and 0 after drawing.
  if (v3d->flag2 & V3D_RENDER_OVERRIDE) {
    return 1;
  }
  Object *ob = base->object;
  bArmature *arm = static_cast<bArmature *>(ob->data);
  if (!arm) {
    return 1;
  }
  if (dt > OB_WIRE && arm->drawtype != DRAW_STICK) {
    const float black[4] = {0, 0, 0, 1};
    // With colour tracking on, this order matters: specular follows the colour while black is set
    // and then keeps it, and the switch to diffuse makes later bone colours affect only the
    // diffuse part.
    glColorMaterial(GL_FRONT_AND_BACK, GL_SPECULAR);
    glColor4fv(black);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    // A negative scale reverses the winding of each face. Since the pose pass culls back faces,
    // the front side has to be swapped with it; the normal setting comes back at the end.
    glFrontFace((ob->transflag & OB_NEG_SCALE) ? GL_CW : GL_CCW);
  }
  int result = 0;
  if (arm->edbo) {
    // The mode bits in arm->flag are set only for the time of the draw. The drawing functions read
    // them to choose colours, names and pick codes, so a bit left behind would make the next draw
    // look like pose or edit mode.
    arm->flag |= ARM_DRAW_EDIT;
    view3d_edit_armature_draw(region, ob, v3d, dt);
    arm->flag &= ~ARM_DRAW_EDIT;
  }
  else if (!ob->pose || !ob->pose->chanbase.first) {
    result = 1;
  }
  else {
    Object *active = scene->basact ? scene->basact->object : nullptr;
    const bool weight_paint_of_this = active && (active->mode & OB_MODE_WEIGHT_PAINT) &&
                                      QKE_modifier_selected_armature_object(active) == ob;
    // Instances never count as being in pose mode, so they are drawn like in object mode, without
    // pick codes, ghosts or motion paths.
    if (!(base->flag & BA_FROMDUPLI)) {
      if (picking()) {
        // While picking in weight paint mode only the armature that belongs to the painted object
        // offers its bones. In other modes the armature's own pose mode decides.
        if (active && (active->mode & OB_MODE_WEIGHT_PAINT)) {
          if (weight_paint_of_this) {
            arm->flag |= ARM_DRAW_POSE;
          }
        }
        else if (ob->mode & OB_MODE_POSE) {
          arm->flag |= ARM_DRAW_POSE;
        }
      }
      else if (ob->mode & OB_MODE_POSE) {
        // Ghosts are drawn before ARM_DRAW_POSE is set and before the real pose, so the current
        // bones are drawn after them.
        if (arm->ghosttype == GHOST_RANGE) {
          view3d_ghosts_range_draw(scene, v3d, region, base);
        }
        else if (arm->ghosttype == GHOST_KEYS) {
          view3d_ghosts_keys_draw(scene, v3d, region, base);
        }
        else if (arm->ghosttype == GHOST_CURRENT_FRAME && arm->ghostep) {
          view3d_ghosts_around_draw(scene, v3d, region, base);
        }
        if (!(flag & OBDRAW_BACKGROUND_SET)) {
          // Pose mode alone is not enough outside picking: the armature must also be the active
          // object or belong to the object being weight painted. Armatures in a background set get
          // neither the pose look nor motion paths.
          if (ob == active || weight_paint_of_this) {
            arm->flag |= ARM_DRAW_POSE;
          }
          view3d_pose_motion_paths_draw(ob, scene, v3d, region);
        }
      }
    }
    view3d_pose_draw(region, scene, v3d, base, dt);
    arm->flag &= ~ARM_DRAW_POSE;
    if (ob->mode & OB_MODE_POSE) {
      // Bone drawing leaves some bone's colour current, so the wire colour is set for whatever is
      // drawn next.
      UI_theme_color_apply(THC_WIRE);
    }
  }
  glFrontFace(GL_CCW);
  return result;
}
