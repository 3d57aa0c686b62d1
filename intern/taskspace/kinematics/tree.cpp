/*
 * Builds segment trees and chains and solves their forward kinematics and Jacobians. Appending a
 * segment reserves a run of joint values for it, and the solvers use that numbering to pick values
 * and columns. Poses are composed along the path between a segment and its base. Jacobians are
 * gathered from the tip downwards in tip axes and turned into base axes in a single last step.
 */
#include "KINE_pose_helpers.h"
#include "KINE_tree.h"

namespace KINE {

void MotionJacobian::clearColumns()
{
  for (Motion &m : motions) {
    m = zeroMotion();
  }
}

void moveReferencePoint(const MotionJacobian &source, const Vec3 &v, MotionJacobian &destination)
{
  for (size_t i = 0; i < source.motions.size(); i++) {
    destination.motions[i] = movedTo(source.motions[i], v);
  }
}

// Source and destination may be the same object, as each column depends only on itself. The
// destination must already have enough columns.
void rotateColumns(const MotionJacobian &source, const Rot3 &R, MotionJacobian &destination)
{
  for (size_t i = 0; i < source.motions.size(); i++) {
    destination.motions[i] = rotatedBy(source.motions[i], R);
  }
}

Tree::Tree() { reset(); }

void Tree::reset()
{
  segments.clear();
  auto it = segments.emplace("root", TreeNode{}).first;
  it->second.segment = Segment(Joint(Fixed, 1.0, 0.0, 0.0, 0.0, 0.0), IdentityPose, zeroInertia());
  // Nodes refer to their key, parent and children by address, so the container must keep elements
  // in place while others are added.
  it->second.name = &it->first;
  jointCount = 0;
  segmentCount = 0;
}

// Segments are appended afresh instead of copying the nodes, whose pointers would lead back into
// the other tree.
Tree::Tree(const Tree &other)
{
  reset();
  appendTree(other, "", "root");
}

Tree &Tree::operator=(const Tree &other)
{
  if (this != &other) {
    reset();
    appendTree(other, "", "root");
  }
  return *this;
}

const TreeNode *Tree::find(const std::string &name) const
{
  auto it = segments.find(name);
  return it == segments.end() ? nullptr : &it->second;
}

bool Tree::appendSegment(const Segment &segment, const std::string &name,
                         const std::string &parentName)
{
  auto parent = segments.find(parentName);
  // An unknown parent or a name already in use is refused before anything changes.
  if (parent == segments.end() || segments.count(name) != 0) {
    return false;
  }
  auto it = segments.emplace(name, TreeNode{}).first;
  TreeNode &node = it->second;
  node.segment = segment;
  // Taken before jointCount grows: after segments with 1 and 3 values, the next one starts at 4. A
  // fixed segment takes no values, so its successor gets the same start.
  node.firstValue = int(jointCount);
  node.parent = &parent->second;
  node.name = &it->first;
  parent->second.children.push_back(&node);
  segmentCount++;
  jointCount += unsigned(segment.joint.dofCount());
  return true;
}

bool Tree::appendTree(const Tree &other, const std::string &prefix, const std::string &parentName)
{
  const TreeNode *root = other.root();
  return root != nullptr && appendSubtree(*root, prefix, parentName);
}

// Works depth first, a parent before its children, since appendSegment looks the parent up by its
// new, prefixed name. Value indices are therefore assigned in visiting order. On failure the
// segments appended so far remain.
bool Tree::appendSubtree(const TreeNode &node, const std::string &prefix,
                         const std::string &parentName)
{
  for (const TreeNode *child : node.children) {
    const std::string name = prefix + *child->name;
    if (!appendSegment(child->segment, name, parentName)) {
      return false;
    }
    if (!appendSubtree(*child, prefix, name)) {
      return false;
    }
  }
  return true;
}

void Chain::appendSegment(const Segment &segment)
{
  segments.push_back(segment);
  segmentCount++;
  jointCount += unsigned(segment.joint.dofCount());
}

// A negative segmentNumber means the whole chain and zero gives identity. The pose is reset before
// the checks, so after -1 it holds identity, not its previous value.
int ChainFkSolverPos_recursive::computePose(const JointValues &values, Pose &pose,
                                            int segmentNumber)
{
  pose = IdentityPose;
  if (segmentNumber < 0) {
    segmentNumber = int(chain_.segmentCount);
  }
  if (values.size() != chain_.jointCount || unsigned(segmentNumber) > chain_.segmentCount) {
    return -1;
  }
  unsigned k = 0;
  for (int i = 0; i < segmentNumber; i++) {
    const Segment &s = chain_.segmentAt(unsigned(i));
    pose = composePose(pose, s.tipPose(values.address(k)));
    k += unsigned(s.joint.dofCount());
  }
  return 0;
}

// Unlike the chain version, pose is written only on success. Asking for a segment relative to
// itself gives identity.
int TreeFkSolverPos_recursive::computePose(const JointValues &values, Pose &pose,
                                           const std::string &segmentName,
                                           const std::string &baseName)
{
  const TreeNode *node = tree_.find(segmentName);
  const TreeNode *base = tree_.find(baseName);
  if (values.size() != tree_.jointCount) {
    return -1;
  }
  if (node == nullptr) {
    return -2;
  }
  if (base == nullptr) {
    return -3;
  }
  /* Compose from the segment up to the base; a walk that reaches past "root" means the base
   * is not an ancestor. */
  Pose result = IdentityPose;
  for (const TreeNode *n = node; n != base; n = n->parent) {
    if (n == nullptr || n->parent == nullptr) {
      return -3;
    }
    // The walk goes upwards, so each parent's pose is multiplied on the left of what lies beyond
    // it.
    result = composePose(n->segment.tipPose(values.address(unsigned(n->firstValue))), result);
  }
  pose = result;
  return 0;
}

namespace {

/* Columns of one segment's joint values: its pose is composed onto T (the end tip relative to
 * the segment's base), then each value's motion is moved to the end tip and expressed in T's
 * axes. */
template<typename Store>
void segmentColumns(const Segment &s, const double *q, Pose &T, Store store)
{
  const Pose J = s.joint.poseAt(q);
  const Pose L = composePose(J, s.tip);
  // T has to include this segment before the loop, because T.p - L.p is the lever arm from this
  // segment's tip to the end tip, in the axes of the segment's base.
  T = composePose(L, T);
  Pose F = J;
  // Joint axes with the tip's position make jointMotion return the velocity at the tip. For a z
  // joint at zero with tip (1, 0, 0) and an end tip 1 further along x, it gives y velocity 1, and
  // the remaining lever arm raises it to 2.
  F.p = L.p;
  for (int d = 0; d < s.joint.dofCount(); d++) {
    store(d, rotatedBack(movedTo(s.jointMotion(F, 1.0, d), T.p - L.p), T.M));
  }
}

}  // namespace

int TreeJntToJacSolver::computeJacobian(const JointValues &values, MotionJacobian &jacobian,
                                        const std::string &segmentName)
{
  if (values.size() != tree_.jointCount || jacobian.columns != tree_.jointCount) {
    return -1;
  }
  const TreeNode *node = tree_.find(segmentName);
  if (node == nullptr) {
    return -2;
  }
  jacobian.clearColumns();
  Pose T = IdentityPose;
  // Stops at the root, which has no joint values. Segments off this path keep the zero columns set
  // above.
  for (const TreeNode *n = node; n->parent != nullptr; n = n->parent) {
    segmentColumns(n->segment, values.address(unsigned(n->firstValue)), T,
                   [&](int d, const Motion &m) { jacobian(unsigned(n->firstValue + d)) = m; });
  }
  // Columns were stored in end tip axes, which stay the same however many parents are added. Only
  // now is T.M the full rotation from tip to base, so one pass converts them.
  rotateColumns(jacobian, T.M, jacobian);
  return 0;
}

// Expects values and jacobian to match the chain's jointCount. The running pose and scratch motion
// are members, so one solver object can serve only one call at a time.
int ChainJacobianSolver::computeJacobian(const JointValues &values, MotionJacobian &jacobian)
{
  jacobian.clearColumns();
  pose_ = IdentityPose;
  int k = int(chain_.jointCount);
  for (int i = int(chain_.segmentCount) - 1; i >= 0; i--) {
    const Segment &s = chain_.segmentAt(unsigned(i));
    // Counts back to the first value of this segment: with 1, 3 and 2 values per segment, k goes
    // from 6 to 4, 1 and 0.
    k -= s.joint.dofCount();
    segmentColumns(s, values.address(unsigned(k)), pose_, [&](int d, const Motion &m) {
      work_ = m;
      jacobian(unsigned(k + d)) = work_;
    });
  }
  rotateColumns(jacobian, pose_.M, jacobian);
  return 0;
}

}  // namespace KINE
