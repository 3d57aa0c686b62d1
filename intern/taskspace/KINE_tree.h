/* Trees and chains of segments, their forward pose solvers and Jacobian solvers. Each solver
 * holds its own copy of the structure, taken when it is built. */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "KINE_joint.h"

namespace KINE {

// Keeps segments either in a tree keyed by name or in a plain sequence, and turns an array of
// joint values into segment poses and Jacobian columns. In a tree each node records where its
// joint's values begin in that array, while a chain has only the order of its segments to go by.
// The pose and Jacobian solvers work on the copy they hold, so a segment appended to the source
// afterwards is unknown to them and a new solver has to be built.
class MotionJacobian {
public:
  explicit MotionJacobian(unsigned columns = 0, unsigned blocks = 1)
      : columns(columns), blocks(blocks), motions(size_t(columns) * blocks)
  {
  }
  Motion &operator()(unsigned column) { return motions[column]; }
  const Motion &operator()(unsigned column) const { return motions[column]; }
  // Rows 0 to 2 are the linear part and 3 to 5 the angular part, so row 4 reads rot.y of that
  // column.
  double operator()(int row, unsigned column) const { return motions[column][row]; }
  void clearColumns();

  unsigned columns;
  unsigned blocks;
  // The index is not checked against columns: with 7 columns and 2 blocks, indices 0 to 13 all lie
  // inside the storage.
  std::vector<Motion> motions;
};

void moveReferencePoint(const MotionJacobian &source, const Vec3 &v, MotionJacobian &destination);
void rotateColumns(const MotionJacobian &source, const Rot3 &R, MotionJacobian &destination);

struct TreeNode {
  Segment segment;
  // Index into the JointValues array; a three-value joint with 2 here uses values 2, 3 and 4.
  int firstValue = 0;
  TreeNode *parent = nullptr;
  std::vector<TreeNode *> children;
  const std::string *name = nullptr;
};

class Tree {
public:
  Tree();
  // Copying cannot be memberwise, because the copied nodes would keep parent and children pointers
  // into the source tree.
  Tree(const Tree &other);
  Tree &operator=(const Tree &other);
  virtual ~Tree() = default;

  bool appendSegment(const Segment &segment, const std::string &name,
                     const std::string &parentName);
  bool appendTree(const Tree &other, const std::string &prefix, const std::string &parentName);
  bool appendSubtree(const TreeNode &node, const std::string &prefix,
                     const std::string &parentName);
  const TreeNode *find(const std::string &name) const;
  const TreeNode *root() const { return find("root"); }

  // A std::map leaves its elements where they are when others are inserted, so pointers to nodes
  // survive later appends.
  std::map<std::string, TreeNode> segments;
  unsigned jointCount = 0;
  unsigned segmentCount = 0;

private:
  void reset();
};

class Chain {
public:
  Chain() = default;
  virtual ~Chain() = default;

  void appendSegment(const Segment &segment);
  const Segment &segmentAt(unsigned i) const { return segments[i]; }

  std::vector<Segment> segments;
  unsigned jointCount = 0;
  unsigned segmentCount = 0;
};

class ChainFkSolverPos {
public:
  // There is no default segmentNumber here, so a call through this base must pass one; the -1
  // default applies only through the derived type.
  virtual int computePose(const JointValues &values, Pose &pose, int segmentNumber) = 0;
  virtual ~ChainFkSolverPos() = default;
};

class ChainFkSolverPos_recursive : public ChainFkSolverPos {
public:
  explicit ChainFkSolverPos_recursive(const Chain &chain) : chain_(chain) {}
  /* 0, or -1 on a size mismatch (pose left the identity). */
  int computePose(const JointValues &values, Pose &pose, int segmentNumber = -1) override;

private:
  Chain chain_;
};

class TreeFkSolverPos {
public:
  virtual int computePose(const JointValues &values, Pose &pose, const std::string &segmentName,
                          const std::string &baseName) = 0;
  virtual ~TreeFkSolverPos() = default;
};

class TreeFkSolverPos_recursive : public TreeFkSolverPos {
public:
  explicit TreeFkSolverPos_recursive(const Tree &tree) : tree_(tree) {}
  /* 0; -1 size mismatch, -2 unknown segment, -3 unknown base or a base that is not an
   * ancestor of the segment (pose untouched on failure). */
  int computePose(const JointValues &values, Pose &pose, const std::string &segmentName,
                  const std::string &baseName = "root") override;

private:
  Tree tree_;
};

class TreeJntToJacSolver {
public:
  explicit TreeJntToJacSolver(const Tree &tree) : tree_(tree) {}
  virtual ~TreeJntToJacSolver() = default;
  /* 0; -1 size mismatch, -2 unknown segment. */
  int computeJacobian(const JointValues &values, MotionJacobian &jacobian,
                      const std::string &segmentName);

private:
  Tree tree_;
};

class ChainJacobianSolver {
public:
  explicit ChainJacobianSolver(const Chain &chain) : chain_(chain) {}
  /* The caller passes jointCount values and columns. */
  int computeJacobian(const JointValues &values, MotionJacobian &jacobian);

private:
  Chain chain_;
  // Members rather than locals, so concurrent calls on one solver would share them.
  Motion work_;
  Pose pose_;
};

}  // namespace KINE
