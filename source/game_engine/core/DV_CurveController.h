/* What every animation-curve controller of a node shares: its interpolators (owned), the time
 * the next update evaluates them at, and whether that time changed since. None of them sets the
 * world transform itself, so the node's parent relation still runs after them. */
#pragma once

#include "DV_IInterpolator.h"
#include "SG_Controller.h"

#include <vector>

class DV_CurveController : public SG_Controller
{
public:
  ~DV_CurveController() override;

  /* field must be a double member of this controller. */
  void AddInterpolator(double *field, DV_IScalarInterpolator *curve);
  void SetSimulationTime(double time) override
  {
    m_animation_time = time;
    m_modified = true;
  }
  void SetOption(int, int) override {}
  bool IsModified() const { return m_modified; }
  double GetAnimationTime() const { return m_animation_time; }

protected:
  explicit DV_CurveController(bool modified, double time = 0.0)
      : m_modified(modified), m_animation_time(time)
  {
  }
  /* Every field but the node and the interpolators (CopyInterpolatorsTo gives those). */
  DV_CurveController(const DV_CurveController &other)
      : SG_Controller(), m_modified(other.m_modified), m_animation_time(other.m_animation_time)
  {
  }
  /* Runs the interpolators when modified; false when there was nothing to do. */
  bool Evaluate();
  /* The node is cleared; each interpolator of the copy writes the same field of the copy. */
  void CopyInterpolatorsTo(DV_CurveController *replica) const;
  template <typename T> friend SG_Controller *DV_ReplicateCurveController(const T *source);

  std::vector<DV_ScalarInterpolator *> m_interpolators;
  bool m_modified;
  double m_animation_time;
};

/* The common replica of a controller class with a copy constructor. */
template <typename T> SG_Controller *DV_ReplicateCurveController(const T *source)
{
  T *replica = new T(*source);
  if (replica != nullptr) {
    source->CopyInterpolatorsTo(replica);
  }
  return replica;
}
