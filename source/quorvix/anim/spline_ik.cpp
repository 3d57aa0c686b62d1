/* Spline IK: binding a chain's joints to fractions of a curve and fitting each bone between the
 * curve points of its head and tail. */

#include "QKE_spline_ik.h"

#include "QKE_armature.h"
#include "QKE_curve_path.h"

#include "MEM_guardedalloc.h"
#include "QKE_object_eval_hooks.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "constraint_types.h"
#include "curve_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

constexpr int CHANNEL_SPLINEIK = 0x20; /* bPoseChannel.constflag */
// Also sizes the stack arrays in splineik_tree_from_channel, so the chain length there must stay
// clamped to it.
constexpr int SPLINEIK_CHAIN_MAX = 255;

const Path *curve_path_of(const Object *ob)
{
  const Curve *cu = static_cast<const Curve *>(ob->data);
  return cu && cu->path && cu->path->point_count > 0 && cu->path->points ? cu->path : nullptr;
}

bConstraint *first_usable_constraint(bPoseChannel *pchan)
{
  for (bConstraint *con = static_cast<bConstraint *>(pchan->constraints.first); con;
       con = con->next) {
    // Constraints with zero influence or switched off are passed over, so a later usable one in
    // the list can still drive the chain.
    if (con->type != CONSTRAINT_TYPE_SPLINEIK || !con->data || con->enforce == 0.0f ||
        (con->flag & (CONSTRAINT_DISABLE | CONSTRAINT_OFF))) {
      continue;
    }
    const auto *data = static_cast<const bSplineIKConstraint *>(con->data);
    if (data->tar && data->tar->type == OB_CURVE && data->tar->data) {
      return con;
    }
  }
  return nullptr;
}

/* Fractions from 1 at the tip down to 0 at the root, by bone length or evenly. A stored binding
 * too short for the chain is made again rather than read past its end. */
bool bind_joints(bSplineIKConstraint *data, const float *lengths, int count, float total)
{
  if ((data->flag & SPLINEIK_BOUND) && data->points && data->numpoints >= count + 1) {
    return true;
  }
  // One more point than bones, since both ends of the chain need one. With chainlen 5 but only 3
  // bones there are 6 points, and those past the root keep the zero from the allocation.
  const int numpoints = std::max(int(data->chainlen), count) + 1;
  float *points = MEM_calloc_array<float>(size_t(numpoints), "Spline IK Binding");
  if (!points) {
    fprintf(stderr, "no memory for a spline-IK binding\n");
    return false;
  }
  // The old binding is freed only once the new array exists, so a failed allocation leaves it
  // intact.
  if (data->points) {
    MEM_free_block(data->points);
  }
  // A chain of zero total length falls back to even steps, which avoids dividing by zero. Lengths
  // 1, 1, 2 from the tip give 1, 0.75, 0.5, 0.
  const bool even = (data->flag & SPLINEIK_EVEN_DIVISIONS) || total == 0.0f;
  points[0] = 1.0f;
  for (int j = 0; j < count; j++) {
    const float step = even ? 1.0f / float(count) : lengths[j] / total;
    points[j + 1] = points[j] - step;
  }
  data->points = points;
  data->numpoints = short(numpoints);
  data->flag |= SPLINEIK_BOUND;
  return true;
}

/* The curve point at fraction t in the armature's space; 0 when the curve has no point there. */
int curve_point_in_armature(const bSplineIKConstraint *data, const Object *ob, float t,
                            float point[3], float *radius)
{
  float loc[4], dir[3];
  if (!QKE_curve_path_point_at(data->tar, t, loc, dir, nullptr, radius, nullptr)) {
    return 0;
  }
  QVI_v3_copy(point, loc);
  // With SPLINEIK_CHAIN_OFFSET the curve object's own transform is left out of the point's
  // position.
  if (!(data->flag & SPLINEIK_CHAIN_OFFSET)) {
    QVI_m4_transform_point(data->tar->obmat, point);
  }
  QVI_m4_transform_point(ob->imat, point);
  return 1;
}

void tree_release(SplineIKTree *tree)
{
  // Points usually belong to the constraint and must outlive the tree; the flag is set just for
  // the scaled copy.
  if (tree->free_points) {
    MEM_free_block(tree->points);
  }
  MEM_free_block(tree->chain);
  MEM_free_block(tree);
}

} // namespace

// pchan is the chain's tip. The tree is hung on the root's channel instead, because the pose loop
// meets the root first and has to solve the chain from there.
void splineik_tree_from_channel(Scene *scene, bPoseChannel *pchan)
{
  bConstraint *con = first_usable_constraint(pchan);
  if (!con) {
    return;
  }
  auto *data = static_cast<bSplineIKConstraint *>(con->data);
  if (!curve_path_of(data->tar) && QKE_object_eval_hooks.curve_build_displists) {
    QKE_object_eval_hooks.curve_build_displists(scene, data->tar, 0);
  }

  // A chainlen of 0 still gives a chain of one bone. The walk also ends early when the parents run
  // out, so count can be below limit.
  const int limit = std::clamp(int(data->chainlen), 1, SPLINEIK_CHAIN_MAX);
  bPoseChannel *chain[SPLINEIK_CHAIN_MAX];
  float lengths[SPLINEIK_CHAIN_MAX];
  float total = 0.0f;
  int count = 0;
  for (bPoseChannel *walk = pchan; walk && count < limit; walk = walk->parent) {
    chain[count] = walk;
    lengths[count] = walk->bone ? walk->bone->length : 0.0f;
    total += lengths[count];
    count++;
  }
  if (count == 0 || !bind_joints(data, lengths, count, total)) {
    return;
  }

  auto *tree = MEM_calloc_struct<SplineIKTree>("SplineIK Tree");
  auto **tree_chain = MEM_calloc_array<bPoseChannel *>(size_t(count), "SplineIK Chain");
  if (!tree || !tree_chain) {
    fprintf(stderr, "%s: no memory for a spline-IK tree\n", pchan->name);
    if (tree) {
      MEM_free_block(tree);
    }
    if (tree_chain) {
      MEM_free_block(tree_chain);
    }
    return;
  }
  std::copy(chain, chain + count, tree_chain);
  tree->type = CONSTRAINT_TYPE_SPLINEIK;
  tree->chainlen = count;
  tree->chain = tree_chain;
  tree->root = chain[count - 1];
  tree->con = con;
  tree->ik_data = data;
  tree->points = data->points;

  // Looked up again because the path may have been built just above. Scaling makes the bones cover
  // their own length of curve: a chain of 4 on a curve of 8 halves the fractions, so the tip sits
  // at 0.5. A longer chain gives fractions above 1, which the bone solve handles. The copy leaves
  // the stored binding unscaled.
  const Path *path = curve_path_of(data->tar);
  if ((data->flag & SPLINEIK_NO_STRETCH) && total != 0.0f && path && path->total_length > 0.0f) {
    float *scaled = static_cast<float *>(MEM_duplicate_block(data->points));
    if (scaled) {
      const float factor = total / path->total_length;
      for (int i = 0; i < data->numpoints; i++) {
        scaled[i] *= factor;
      }
      tree->points = scaled;
      tree->free_points = 1;
    }
  }

  QVI_list_push_back(&tree->root->iktree, tree);
  tree->root->flag |= POSE_IKSPLINE;
}

void splineik_init_trees(Scene *scene, Object *ob, float /*ctime*/)
{
  if (!ob || !ob->pose) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (pchan->constflag & CHANNEL_SPLINEIK) {
      splineik_tree_from_channel(scene, pchan);
    }
  }
}

void splineik_bone_solve(SplineIKTree *tree, Scene *scene, Object *ob, bPoseChannel *pchan,
                         int index, float ctime)
{
  const bSplineIKConstraint *data = tree->ik_data;
  // The ordinary solve comes first. It supplies the head, tail, rotation and scale that the fit
  // starts from and blends with.
  QKE_pose_channel_solve(scene, ob, pchan, ctime, 1);
  float head[3], tail[3], radius = 1.0f;
  QVI_v3_copy(head, pchan->pose_head);
  QVI_v3_copy(tail, pchan->pose_tail);

  const float head_pos = tree->points[index + 1];
  const float tail_pos = tree->points[index];
  // The bone starts at or beyond the curve's end, so it keeps its ordinary pose.
  if (head_pos >= 1.0f) {
    pchan->flag |= POSE_DONE_TREE;
    return;
  }
  /* A bone passing the curve's end reaches only as far along it as the curve goes. */
  const float tail_fac = tail_pos >= 1.0f ? (1.0f - head_pos) / (tail_pos - head_pos) : 1.0f;

  float point[3], rad;
  if (curve_point_in_armature(data, ob, tail_pos, point, &rad)) {
    float d[3];
    QVI_v3_sub(d, point, tail);
    QVI_v3_madd(tail, tail, d, tail_fac);
    radius = rad;
  }
  if (curve_point_in_armature(data, ob, head_pos, point, &rad)) {
    QVI_v3_copy(head, point);
    radius = (radius + rad) * 0.5f;
  }

  const float length = pchan->bone ? pchan->bone->length : 0.0f;
  float span[3];
  QVI_v3_sub(span, tail, head);
  const float stretch = length != 0.0f ? QVI_v3_length(span) / length : 0.0f;

  float old_scale[3], dmat[3][3], rmat[3][3], tmat[3][3];
  QVI_m4_axis_lengths(old_scale, pchan->pose_mat);
  QVI_m3_from_m4(dmat, pchan->pose_mat);
  QVI_m3_normalize_axes(dmat);
  float dir[3], axis[3];
  QVI_v3_normalize_to(dir, span);
  QVI_v3_cross(axis, dmat[1], dir);
  // Rounding can push the dot product slightly outside -1 to 1, where acos gives NaN. Influence
  // scales the angle: a turn of 90 degrees at 0.5 becomes 45.
  const float angle =
      std::acos(std::clamp(QVI_v3_dot(dmat[1], dir), -1.0f, 1.0f)) * tree->con->enforce;
  QVI_axis_angle_to_m3(rmat, axis, angle);
  QVI_m3_mul(tmat, rmat, dmat);
  QVI_m3_normalize_axes(tmat);
  // Y takes the ratio of fitted to rest length, so a bone of length 2 spanning 3 is scaled by 1.5.
  // X and Z are still at unit length here.
  QVI_v3_scale(tmat[1], tmat[1], stretch);

  switch (data->xzScaleMode) {
    case SPLINEIK_XZS_ORIGINAL:
      QVI_v3_scale(tmat[0], tmat[0], old_scale[0]);
      QVI_v3_scale(tmat[2], tmat[2], old_scale[2]);
      break;
    case SPLINEIK_XZS_VOLUMETRIC: {
      // The inverse of the stretch, so 2 gives 0.5. The clamp bounds it for nearly collapsed
      // bones, and a stretch of exactly 0 uses 1.
      const float scale =
          stretch != 0.0f ? std::clamp(1.0f / std::fabs(stretch), 0.0001f, 100000.0f) : 1.0f;
      QVI_v3_scale(tmat[0], tmat[0], scale);
      QVI_v3_scale(tmat[2], tmat[2], scale);
      break;
    }
    default:
      break;
  }
  if (!(data->flag & SPLINEIK_NO_CURVERADIUS)) {
    QVI_v3_scale(tmat[0], tmat[0], radius);
    QVI_v3_scale(tmat[2], tmat[2], radius);
  }

  // Chain offset keeps the head from the ordinary solve. So does partial influence on a bone with
  // a parent, which keeps it attached; a parentless bone slides towards the curve by the influence
  // instead.
  if (data->flag & SPLINEIK_CHAIN_OFFSET) {
    QVI_v3_copy(head, pchan->pose_head);
  }
  else if (tree->con->enforce < 1.0f) {
    if (pchan->parent) {
      QVI_v3_copy(head, pchan->pose_head);
    }
    else {
      float d[3];
      QVI_v3_sub(d, head, pchan->pose_head);
      QVI_v3_madd(head, pchan->pose_head, d, tree->con->enforce);
    }
  }

  QVI_m4_from_m3(pchan->pose_mat, tmat);
  QVI_v3_copy(pchan->pose_mat[3], head);
  QVI_v3_copy(pchan->pose_head, head);
  QVI_v3_copy(pchan->pose_tail, tail);
  // Tells the pose loop to skip this bone, as a plain solve would overwrite the fit.
  pchan->flag |= POSE_DONE_TREE;
}

void splineik_tree_execute(Scene *scene, Object *ob, bPoseChannel *root, float ctime)
{
  for (Link *link = static_cast<Link *>(root->iktree.first); link;) {
    Link *next = link->next;
    // The type is read before the kind of tree is known, so the trees on this list must share
    // their leading layout up to that field. Trees of another type stay linked.
    auto *tree = reinterpret_cast<SplineIKTree *>(link);
    if (tree->type == CONSTRAINT_TYPE_SPLINEIK) {
      // The chain is stored tip first, so counting down solves from root to tip and each bone
      // finds its parent already fitted.
      for (int i = tree->chainlen - 1; i >= 0; i--) {
        splineik_bone_solve(tree, scene, ob, tree->chain[i], i, ctime);
      }
      QVI_list_unlink(&root->iktree, tree);
      tree_release(tree);
    }
    link = next;
  }
}
