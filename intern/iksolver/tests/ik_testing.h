/* Shared by the handle tests: segment kinds by name and a fixture that frees what it made. */
#pragma once

#include "IK_QSegment.h"
#include "IK_solver.h"

#include <gtest/gtest.h>

#include <vector>

enum class IKKind { None, Null, Revolute, Swing, Elbow, Spherical, Translate };

inline IKKind ik_kind(const IK_QSegment *seg)
{
  if (!seg) {
    return IKKind::None;
  }
  if (dynamic_cast<const IK_QNullSegment *>(seg)) {
    return IKKind::Null;
  }
  if (dynamic_cast<const IK_QRevoluteSegment *>(seg)) {
    return IKKind::Revolute;
  }
  if (dynamic_cast<const IK_QSwingSegment *>(seg)) {
    return IKKind::Swing;
  }
  if (dynamic_cast<const IK_QElbowSegment *>(seg)) {
    return IKKind::Elbow;
  }
  if (dynamic_cast<const IK_QSphericalSegment *>(seg)) {
    return IKKind::Spherical;
  }
  if (dynamic_cast<const IK_QTranslateSegment *>(seg)) {
    return IKKind::Translate;
  }
  return IKKind::None;
}

inline const char *ik_kind_name(IKKind kind)
{
  switch (kind) {
  case IKKind::None:
    return "none";
  case IKKind::Null:
    return "null";
  case IKKind::Revolute:
    return "revolute";
  case IKKind::Swing:
    return "swing";
  case IKKind::Elbow:
    return "elbow";
  case IKKind::Spherical:
    return "spherical";
  case IKKind::Translate:
    return "translate";
  }
  return "?";
}

/* Bit a set for each axis a the segment has. */
inline unsigned ik_axes(const IK_QSegment *seg)
{
  unsigned axes = 0;
  for (int a = 0; a < 3; a++) {
    axes |= seg->HasAxis(a) ? 1u << a : 0u;
  }
  return axes;
}

inline const float ik_identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

/* Releases every segment made through make() when the test ends, in creation order: the
 * segments must cope with a parent going before its children. */
class IKSegments : public ::testing::Test
{
protected:
  void TearDown() override
  {
    for (IK_SegmentHandle seg : made_) {
      IK_SegmentRelease(seg);
    }
  }

  IK_SegmentHandle make(int flags)
  {
    IK_SegmentHandle seg = IK_SegmentFromFlags(flags);
    EXPECT_NE(seg, nullptr);
    made_.push_back(seg);
    return seg;
  }

  /* Makes a segment under parent, placed with an identity basis. */
  IK_SegmentHandle make_placed(int flags, IK_SegmentHandle parent, const float start[3],
                               float length)
  {
    IK_SegmentHandle seg = make(flags);
    IK_SegmentAttachTo(seg, parent);
    IK_SegmentPlace(seg, start, ik_identity, ik_identity, length);
    return seg;
  }

private:
  std::vector<IK_SegmentHandle> made_;
};
