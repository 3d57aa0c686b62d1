/* Motion paths of objects and pose bones, and what pose mode adds around the pose: ghosts of it at
 * other frames, the IK rotation limits of selected chain bones and the paths of pose channels. */
#include "view3d_draw_armature.h"
#include "view3d_draw_object.h"
#include "view3d_text_cache.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_armature.h"
#include "QKE_nla_strips.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "UI_resources.h"
#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "motionpath_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace {

// Compared as a whole value with path_type; the four constants after it are bits tested in
// path_viewflag.
constexpr int kPathCurrentFrame = 1;
constexpr int kPathFrameNumbers = 0x1;
constexpr int kPathHighlightKeys = 0x2;
constexpr int kPathKeyNumbers = 0x4;
constexpr int kPathAllActionKeys = 0x8;
// A bit of bArmature.flag, while the next constant is a bit of Object.ipoflag.
constexpr int kArmGhostOnlySelected = 0x1000;
constexpr int kObGhosting = 0x400;

void text_add(const float co[3], int number)
{
  char label[32];
  std::snprintf(label, sizeof(label), "%d", number);
  view3d_cached_text_add(co, label, 0, 0);
}

// Adds the key times of the curves as whole frames to keys. The set sorts them and merges
// duplicates, so two curves keyed at 10.2 and 9.8 give one frame 10. A null group takes the curves
// of all groups.
void keys_of_curves(const ListBase &curves, const bActionGroup *only, std::set<int> &keys)
{
  for (const FCurve *fcu = static_cast<const FCurve *>(curves.first); fcu; fcu = fcu->next) {
    if (only && fcu->grp != only) {
      continue;
    }
    // Curves without bezt data add nothing, whatever their totvert says.
    for (int i = 0; i < fcu->totvert && fcu->bezt; i++) {
      keys.insert(int(std::lround(fcu->bezt[i].vec[1][0])));
    }
  }
}

// Compares exactly, without a tolerance, so even a tiny movement counts as a different place.
bool same_place(const float a[3], const float b[3])
{
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

/* The 0..1 place of frame within [from, to]. */
float place(int frame, int from, int to)
{
  // An empty or reversed range gives 0, which also avoids a division by zero.
  return to > from ? float(frame - from) / float(to - from) : 0.0f;
}

// A bone is shown if neither hide flag is set and it shares at least one layer with the armature.
// BONE_HIDDEN_PG is the flag that view3d_ghost_bones_tag sets for the time of the ghosts.
bool pose_channel_shown(const bArmature *arm, const bPoseChannel *pchan)
{
  const Bone *bone = pchan->bone;
  return bone && !(bone->flag & (BONE_HIDDEN_P | BONE_HIDDEN_PG)) && (bone->layer & arm->layer);
}

/* The state ghost drawing changes, kept to be restored. */
struct GhostState {
  Object *ob;
  bArmature *arm;
  bPose *pose;
  int cfra, mode, flag, ipoflag;
};

// Swaps in a copy of the pose so that solving other frames cannot disturb the real one, and turns
// off pose mode, names and axes for the ghosts. Callers make their early returns before this call,
// as after it ghosts_end has to run.
GhostState ghosts_begin(Scene *scene, View3D *v3d, Object *ob, bool ipo_bit)
{
  bArmature *arm = static_cast<bArmature *>(ob->data);
  // Saved before anything changes; the lines below alter the mode, flag, pose and ipoflag recorded
  // here.
  GhostState st{ob, arm, ob->pose, scene->r.cfra, ob->mode, arm->flag, ob->ipoflag};
  ob->mode &= ~OB_MODE_POSE;
  arm->flag &= ~(ARM_DRAWNAMES | ARM_DRAWAXES);
  bPose *copy = nullptr;
  copy_pose(&copy, ob->pose, 1);
  ob->pose = copy;
  // Runs after the swap, so it is the copy's channels that are linked to the armature's bones. The
  // tagging that follows reads those bone pointers.
  QKE_pose_rebuild_channels(ob, arm);
  view3d_ghost_bones_tag(ob, 0);
  if (ipo_bit) {
    ob->ipoflag |= kObGhosting;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Without the depth test the ghosts blend over each other and the scene instead of being cut off
  // by it.
  if (v3d->zbuf) {
    glDisable(GL_DEPTH_TEST);
  }
  return st;
}

// Draws the pose at another frame: set the frame, evaluate the animation there, solve the pose,
// then draw it, each step using the one before. It must run between ghosts_begin and ghosts_end,
// which protect the pose and restore the frame.
void ghost_draw(Scene *scene, View3D *v3d, ARegion *region, Base *base, int frame, float f)
{
  Object *ob = base->object;
  // The alpha offset falls with the root of f: 0 gives -128, 0.25 gives -188 and 1 gives -248, so
  // ghosts with a larger f are fainter.
  UI_theme_color_apply_shade_alpha(THC_WIRE, 0, -128 - int(120.0f * std::sqrt(f)));
  scene->r.cfra = frame;
  if (ob->adt) {
    QKE_animsys_eval_animdata(&ob->id, ob->adt, float(frame), 1);
  }
  QKE_pose_solve(scene, ob);
  view3d_pose_draw(region, scene, v3d, base, OB_WIRE);
}

void ghosts_end(Scene *scene, View3D *v3d, const GhostState &st)
{
  glDisable(GL_BLEND);
  if (v3d->zbuf) {
    glEnable(GL_DEPTH_TEST);
  }
  // Clears the temporary hide flags through the channels of the copy, so it has to come before the
  // copy is destroyed.
  view3d_ghost_bones_tag(st.ob, 1);
  QKE_pose_destroy(st.ob->pose);
  st.ob->pose = st.pose;
  scene->r.cfra = st.cfra;
  st.arm->flag = st.flag;
  st.ob->mode = st.mode;
  st.ob->ipoflag = short(st.ipoflag);
  // Rebuilds once the original pose is back on the object, so that its channels are linked to the
  // bones again.
  QKE_pose_rebuild_channels(st.ob, st.arm);
}

}  // namespace

// Loads the view matrix alone, without an object matrix, because path points are drawn as world
// positions. view3d_motion_paths_end must follow to pop the matrix and restore the depth test.
void view3d_motion_paths_begin(Scene *, View3D *v3d, ARegion *region)
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  if (v3d->zbuf) {
    glDisable(GL_DEPTH_TEST);
  }
  glPushMatrix();
  glLoadMatrixf(&rv3d->viewmat[0][0]);
}

void view3d_motion_paths_end(Scene *, View3D *v3d, ARegion *)
{
  if (v3d->zbuf) {
    glEnable(GL_DEPTH_TEST);
  }
  glPopMatrix();
}

// Gives the frames to draw, with the end exclusive, and the index of the first point. For a path
// starting at 15 and ending at 100, current frame 20 with 10 frames either side gives 15 to 30 and
// index 0. If the current frame lies far past the path, the end is raised to the start and the
// span is empty.
void view3d_motion_path_range(const bAnimVizSettings *avs, const bMotionPath *mpath, int cfra,
                              int *r_sfra, int *r_efra, int *r_first)
{
  if (avs->path_type == kPathCurrentFrame) {
    const int sfra = std::max(cfra - avs->path_bc, mpath->start_frame);
    const int efra = std::min(cfra + avs->path_ac, mpath->end_frame);
    *r_sfra = sfra;
    *r_efra = std::max(efra, sfra);
    *r_first = sfra - mpath->start_frame;
  }
  else {
    *r_sfra = mpath->start_frame;
    *r_efra = mpath->start_frame + mpath->length;
    *r_first = 0;
  }
}

// Draws one path in layers: the line, small points, brighter points at each step, the current
// frame, and then labels and keys as the view flags ask. Expects the matrix from
// view3d_motion_paths_begin. A path that is missing, has no points or has an empty span is
// skipped.
void view3d_motion_path_draw(Scene *scene, View3D *, ARegion *, Object *ob, bPoseChannel *pchan,
                             const bAnimVizSettings *avs, bMotionPath *mpath)
{
  if (!mpath || !mpath->points || mpath->length <= 0) {
    return;
  }
  const int cfra = scene->r.cfra;
  int sfra, efra, first;
  view3d_motion_path_range(avs, mpath, cfra, &sfra, &efra, &first);
  // The span may reach beyond the stored points, so it is also limited by what is left after
  // first. This keeps the verts indices below in bounds.
  int len = std::min(efra - sfra, mpath->length - first);
  if (first < 0 || len <= 0) {
    return;
  }
  const bMotionPathVert *verts = mpath->points + first;
  const bool selected = pchan ? (pchan->bone && (pchan->bone->flag & BONE_SELECTED))
                              : (ob->flag & 0x1);
  // Smooth shading blends the vertex colours along the line; flat shading is restored after it.
  glShadeModel(GL_SMOOTH);
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < len; i++) {
    const int frame = sfra + i;
    if (frame == cfra) {
      UI_theme_color_mix_shade_apply(THC_CFRAME, THC_BACK, selected ? 0.5f : 0.99f, 10);
    }
    else {
      /* q is 0 next to the current frame, so the path fades away from it. */
      const float q = frame < cfra ? place(frame, cfra - 1, sfra) : place(frame, cfra + 1, efra - 1);
      // With q between 0 and 1, a selected path gets factors from 0.75 down to 0.25, and an
      // unselected one from 0.92 down to 0.68, a narrower range.
      const float fac = selected ? (1.0f - q) * 0.5f + 0.25f : (1.0f - q) * 0.24f + 0.68f;
      UI_theme_color_mix_apply(frame < cfra ? THC_WIRE : THC_BONE_POSE, THC_BACK, fac);
    }
    glVertex3fv(verts[i].co);
  }
  glEnd();
  glShadeModel(GL_FLAT);

  glPointSize(1.0f);
  glBegin(GL_POINTS);
  for (int i = 0; i < len; i++) {
    glVertex3fv(verts[i].co);
  }
  glEnd();
  // A step of 0 would keep the loops below from ever ending.
  const int step = std::max<int>(avs->path_step, 1);
  UI_theme_color_apply(THC_TEXT_HI);
  glBegin(GL_POINTS);
  for (int i = 0; i < len; i += step) {
    glVertex3fv(verts[i].co);
  }
  glEnd();

  // The current frame may lie outside the drawn span, so it is checked before being used as an
  // index.
  if ((avs->path_viewflag & kPathHighlightKeys) && cfra >= sfra && cfra - sfra < len) {
    UI_theme_color_apply(THC_CFRAME);
    glPointSize(6.0f);
    glBegin(GL_POINTS);
    glVertex3fv(verts[cfra - sfra].co);
    glEnd();
    glPointSize(1.0f);
    UI_theme_color_apply(THC_TEXT_HI);
  }
  if (avs->path_viewflag & kPathFrameNumbers) {
    for (int i = 0; i < len; i += step) {
      bool label = i == 0;
      // Later labels are skipped where the point equals both neighbours one step away, so a
      // resting stretch is not covered in numbers. The bounds keep both neighbours valid: with a
      // step of 10 and 50 points, only 20 and 30 are tested.
      if (!label && i > step && i < len - step) {
        label = !same_place(verts[i].co, verts[i - step].co) ||
                !same_place(verts[i].co, verts[i + step].co);
      }
      if (label) {
        text_add(verts[i].co, sfra + i);
      }
    }
  }
  if (avs->path_viewflag & kPathHighlightKeys) {
    std::set<int> keys;
    bAction *act = ob->adt ? ob->adt->action : nullptr;
    if (act) {
      // A bone's path marks only the keys in the action group named after its channel, unless the
      // flag asks for those of the whole action. Without such a group nothing is marked.
      if (pchan && !(avs->path_viewflag & kPathAllActionKeys)) {
        if (bActionGroup *grp = QKE_action_group_lookup(act, pchan->name)) {
          keys_of_curves(act->curves, grp, keys);
        }
      }
      else {
        keys_of_curves(act->curves, nullptr, keys);
      }
    }
    UI_theme_color_apply(THC_VERTEX_SELECT);
    glPointSize(4.0f);
    glBegin(GL_POINTS);
    for (int i = 0; i < len; i++) {
      if (keys.count(sfra + i)) {
        glVertex3fv(verts[i].co);
      }
    }
    glEnd();
    glPointSize(1.0f);
    if (avs->path_viewflag & kPathKeyNumbers) {
      for (int i = 0; i < len; i++) {
        if (keys.count(sfra + i)) {
          text_add(verts[i].co, sfra + i);
        }
      }
    }
  }
}

// Draws the object's own path with the object's settings. A null mpath is fine, as the path
// drawing returns early.
void view3d_object_motion_path_draw(Scene *scene, View3D *v3d, ARegion *region, Object *ob)
{
  view3d_motion_paths_begin(scene, v3d, region);
  view3d_motion_path_draw(scene, v3d, region, ob, nullptr, &ob->avs, ob->mpath);
  view3d_motion_paths_end(scene, v3d, region);
}

// Shares one matrix set-up between all channel paths and takes the settings from the pose, not the
// object. Only the layer decides here; hidden bones still show their paths.
void view3d_pose_motion_paths_draw(Object *ob, Scene *scene, View3D *v3d, ARegion *region)
{
  const bArmature *arm = static_cast<const bArmature *>(ob->data);
  view3d_motion_paths_begin(scene, v3d, region);
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (pchan->bone && (pchan->bone->layer & arm->layer) && pchan->mpath) {
      view3d_motion_path_draw(scene, v3d, region, ob, pchan, &ob->pose->avs, pchan->mpath);
    }
  }
  view3d_motion_paths_end(scene, v3d, region);
}

// With show_again 0 it hides the unselected bones on visible layers, and with 1 it clears that
// flag on the bones of all channels. It does nothing unless the armature ghosts selected bones
// only, so that flag must not change between the two calls.
void view3d_ghost_bones_tag(Object *ob, int show_again)
{
  const bArmature *arm = static_cast<const bArmature *>(ob->data);
  if (!(arm->flag & kArmGhostOnlySelected) || !ob->pose) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    Bone *bone = pchan->bone;
    if (!bone) {
      continue;
    }
    if (show_again) {
      bone->flag &= ~BONE_HIDDEN_PG;
    }
    else if ((bone->layer & arm->layer) && !(bone->flag & BONE_SELECTED)) {
      bone->flag |= BONE_HIDDEN_PG;
    }
  }
}

// Ghosts a fixed frame range with the end excluded. From 1 to 11 in steps of 5 it draws frames 1
// and 6 with f of 1.0 and 0.5, so the earliest ghost is the faintest.
void view3d_ghosts_range_draw(Scene *scene, View3D *v3d, ARegion *region, Base *base)
{
  Object *ob = base->object;
  const bArmature *arm = static_cast<const bArmature *>(ob->data);
  if (arm->ghostsf >= arm->ghostef) {
    return;
  }
  const int step = std::max<int>(arm->ghostsize, 1);
  const GhostState st = ghosts_begin(scene, v3d, ob, true);
  for (int frame = arm->ghostsf; frame < arm->ghostef; frame += step) {
    ghost_draw(scene, v3d, region, base, frame,
               float(arm->ghostef - frame) / float(arm->ghostef - arm->ghostsf));
  }
  ghosts_end(scene, v3d, st);
}

// Ghosts the keyed frames, here with both ends of the range included. They come out of the set in
// ascending order, and f grows with the position: four keys give 0, 0.25, 0.5 and 0.75, so later
// keys are fainter.
void view3d_ghosts_keys_draw(Scene *scene, View3D *v3d, ARegion *region, Base *base)
{
  Object *ob = base->object;
  const bArmature *arm = static_cast<const bArmature *>(ob->data);
  bAction *act = ob->adt ? ob->adt->action : nullptr;
  if (!act) {
    return;
  }
  std::set<int> all;
  keys_of_curves(act->curves, nullptr, all);
  std::vector<int> keys;
  for (int k : all) {
    if (k >= arm->ghostsf && k <= arm->ghostef) {
      keys.push_back(k);
    }
  }
  if (keys.empty()) {
    return;
  }
  const GhostState st = ghosts_begin(scene, v3d, ob, true);
  for (size_t i = 0; i < keys.size(); i++) {
    ghost_draw(scene, v3d, region, base, keys[i], float(i) / float(keys.size()));
  }
  ghosts_end(scene, v3d, st);
}

// Collects scene frames and their f values around the current action time, stepping outwards. At
// time 13 with 3 steps of size 5 the offset is 3: the times ahead are 15, 20 and 25, and those
// behind are 9, 4 and -1, before the action's range cuts them.
void view3d_ghost_frames_around(int cfra, float action_start, float action_end, float action_cfra,
                                int ghostep, int ghostsize,
                                std::vector<std::pair<float, float>> &r_ghosts,
                                float (*to_scene)(void *user, float time), void *user)
{
  const int size = std::max(ghostsize, 1);
  // The extra 0.5 lets the last step pass the loop's less-than test: with 3 steps of 5, c = 15 is
  // below 15.5 and 20 is not.
  const float range = float(ghostep) * float(size) + 0.5f;
  const float offset = std::fmod(action_cfra, float(size));
  for (int c = size; float(c) < range; c += size) {
    const float ahead = float(c) - offset;
    const float behind = float(c) + offset - float(size) + 1.0f;
    for (auto [d, t] : {std::pair{ahead, action_cfra + ahead}, std::pair{behind, action_cfra - behind}}) {
      if (t < action_start || t > action_end) {
        continue;
      }
      // Tests against the action's range use action time, but the ghost is drawn in scene time, so
      // the conversion comes in between. Without a converter the time is used as it is.
      const float frame = to_scene ? to_scene(user, t) : t;
      // Compares the truncated frame, as the drawing truncates it too; a ghost on the current
      // frame would only cover the real pose.
      if (int(frame) == cfra) {
        continue;
      }
      r_ghosts.push_back({frame, d / range});
    }
  }
}

void view3d_ghosts_around_draw(Scene *scene, View3D *v3d, ARegion *region, Base *base)
{
  Object *ob = base->object;
  const bArmature *arm = static_cast<const bArmature *>(ob->data);
  bAction *act = ob->adt ? ob->adt->action : nullptr;
  if (!act) {
    return;
  }
  float start = 0.0f, end = 0.0f;
  QKE_action_key_range(act, &start, &end, 0);
  // An action whose keys span no time has no other pose to show.
  if (start == end) {
    return;
  }
  // The last argument gives the direction: 0 goes from scene to action time, and 1, in the
  // callback below, goes back.
  const float action_cfra = QKE_nla_tweak_time_remap(ob->adt, float(scene->r.cfra), 0);
  std::vector<std::pair<float, float>> ghosts;
  view3d_ghost_frames_around(
      scene->r.cfra, start, end, action_cfra, arm->ghostep, arm->ghostsize, ghosts,
      [](void *user, float t) {
        return QKE_nla_tweak_time_remap(static_cast<Object *>(user)->adt, t, 1);
      },
      ob);
  if (ghosts.empty()) {
    return;
  }
  // Unlike the other two ghost modes, this one leaves the object's ipoflag alone.
  const GhostState st = ghosts_begin(scene, v3d, ob, false);
  for (auto [frame, f] : ghosts) {
    ghost_draw(scene, v3d, region, base, int(frame), f);
  }
  ghosts_end(scene, v3d, st);
}

// x and z are sines of half angles. While x * x + z * z is at most 1 the point lies on the unit
// sphere. No rotation gives (0, -1, 0); a quarter turn about x, with x = 0.707, gives about (0, 0,
// 1).
void view3d_ik_limit_vertex(float x, float z)
{
  const float s = 1.0f - x * x - z * z;
  // Beyond that limit the root would be of a negative number, so w is set to 0.
  const float w = s < 0.0f ? 0.0f : 2.0f * std::sqrt(s);
  glVertex3f(-z * w, 1.0f - 2.0f * s, x * w);
}

// Fills one quarter of the limit area as 15 by 15 quads and outlines its outer edge. The signs of
// sx and sz choose the quarter.
void view3d_ik_limit_patch_draw(float sx, float sz)
{
  float sines[16];
  for (int i = 0; i < 16; i++) {
    // Sixteen steps of 6 degrees run from 0 to 90, so the factors go from 0 to 1 and lie closer
    // together near the outer edge.
    sines[i] = std::sin(float(i) * 6.0f * float(M_PI) / 180.0f);
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The translucent patch must not write depth, or it would hide what is drawn behind it later.
  glDepthMask(GL_FALSE);
  glColor4ub(70, 70, 70, 50);
  glBegin(GL_QUADS);
  for (int i = 0; i < 15; i++) {
    for (int j = 0; j < 15; j++) {
      const float x0 = sx * sines[i], x1 = sx * sines[i + 1];
      const float z0 = sz * sines[j], z1 = sz * sines[j + 1];
      view3d_ik_limit_vertex(x0, z0);
      view3d_ik_limit_vertex(x1, z0);
      view3d_ik_limit_vertex(x1, z1);
      view3d_ik_limit_vertex(x0, z1);
    }
  }
  glEnd();
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glColor3ub(0, 0, 0);
  glBegin(GL_LINE_STRIP);
  // Goes along the edge at full sz, then back down the edge at full sx, leaving the two inner
  // edges open because neighbouring patches meet there.
  for (int i = 0; i < 16; i++) {
    view3d_ik_limit_vertex(sx * sines[i], sz);
  }
  for (int j = 15; j >= 0; j--) {
    view3d_ik_limit_vertex(sx, sz * sines[j]);
  }
  glEnd();
}

// Shows the limits of selected, visible bones that have an X or Z limit and are marked as part of
// an IK chain. The matrix of each channel is pushed and popped, so the next one starts from the
// same space.
void view3d_ik_limits_draw(Base *base, RegionView3D *)
{
  Object *ob = base->object;
  const bArmature *arm = static_cast<const bArmature *>(ob->data);
  constexpr int kLimitX = 0x8, kLimitZ = 0x20;
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (!pose_channel_shown(arm, pchan) || !(pchan->bone->flag & BONE_SELECTED) ||
        !(pchan->ikflag & (kLimitX | kLimitZ)) ||
        !(pchan->constflag & (PCHAN_DRAW_IK | PCHAN_DRAW_IK_TARGET))) {
      continue;
    }
    glPushMatrix();
    glTranslatef(pchan->pose_mat[3][0], pchan->pose_mat[3][1], pchan->pose_mat[3][2]);
    if (pchan->parent) {
      float m[4][4];
      QVI_m4_copy(m, pchan->parent->pose_mat);
      // The position is already set by the translation above, so only the parent's rotation and
      // scale may be applied here.
      m[3][0] = m[3][1] = m[3][2] = 0.0f;
      glMultMatrixf(&m[0][0]);
    }
    float bone_mat[4][4];
    // Adds the bone's rest orientation. The limits are thus shown relative to rest, not to the
    // bone's current rotation.
    QVI_m4_from_m3(bone_mat, pchan->bone->bone_mat);
    glMultMatrixf(&bone_mat[0][0]);
    const float scale = pchan->bone->length * pchan->size[1];
    glScalef(scale, scale, scale);
    const float deg = 180.0f / float(M_PI);
    if ((pchan->ikflag & kLimitX) && (pchan->ikflag & kLimitZ)) {
      // view3d_ik_limit_vertex puts the unrotated direction at y = -1, so y is mirrored to bring
      // it onto the bone's axis.
      glScalef(1.0f, -1.0f, 1.0f);
      // Each pair of an X and a Z limit gives one quarter patch. The angles are halved because the
      // vertex formula takes half-angle sines; a limit of 0 leaves no area and is skipped.
      for (float xl : {pchan->limitmin[0], pchan->limitmax[0]}) {
        for (float zl : {pchan->limitmin[2], pchan->limitmax[2]}) {
          const float sx = std::sin(xl / 2.0f), sz = std::sin(zl / 2.0f);
          if (sx != 0.0f && sz != 0.0f) {
            view3d_ik_limit_patch_draw(sx, sz);
          }
        }
      }
      // Mirroring y a second time undoes the first, so that the arcs below are drawn in the normal
      // space.
      glScalef(1.0f, -1.0f, 1.0f);
    }
    if (pchan->ikflag & kLimitZ) {
      glPushMatrix();
      // The arc is drawn symmetrically and then turned to the middle of the limits. With limits of
      // -30 and 60 degrees, mid is 15 and half is 45, so it runs from -45 to 45 before the turn.
      const float mid = (pchan->limitmin[2] + pchan->limitmax[2]) / 2.0f;
      const float half = (pchan->limitmax[2] - pchan->limitmin[2]) / 2.0f;
      // The limits are in radians, while glRotatef takes degrees.
      glRotatef(mid * deg, 0, 0, 1);
      glColor3ub(50, 50, 255);
      glBegin(GL_LINE_STRIP);
      for (int k = 0; k <= 32; k++) {
        const float phi = -half + 2.0f * half * float(k) / 32.0f;
        glVertex3f(std::sin(phi), std::cos(phi), 0.0f);
      }
      glEnd();
      glPopMatrix();
    }
    if (pchan->ikflag & kLimitX) {
      glPushMatrix();
      const float mid = (pchan->limitmin[0] + pchan->limitmax[0]) / 2.0f;
      const float half = (pchan->limitmax[0] - pchan->limitmin[0]) / 2.0f;
      glRotatef(mid * deg, 1, 0, 0);
      glColor3ub(255, 50, 50);
      glBegin(GL_LINE_STRIP);
      for (int k = 0; k <= 32; k++) {
        // Here the angle is measured from the z axis, so a quarter turn is added to centre the arc
        // on y, the bone's axis.
        const float phi = float(M_PI) / 2.0f - half + 2.0f * half * float(k) / 32.0f;
        glVertex3f(0.0f, std::sin(phi), std::cos(phi));
      }
      glEnd();
      glPopMatrix();
    }
    glPopMatrix();
  }
}
