/* The animated channels of one animation data block as game interpolators: one per curve of its
 * action that has a data path, in curve order, shared by every game object converted from data
 * with that animation. The converter owns the lists. */
#pragma once

#include "DV_IScalarInterpolator.h"

#include <vector>

struct FCurve;
struct bAction;

class QV_ScalarInterpolator : public DV_IScalarInterpolator
{
public:
  GUARDED_CLASS_ALLOC("QV_ScalarInterpolator")

  explicit QV_ScalarInterpolator(FCurve *curve) : m_curve(curve) {}
  float GetValue(float time) override;
  FCurve *GetCurve() const { return m_curve; }

private:
  FCurve *m_curve;
};

class QV_InterpolatorList
{
public:
  GUARDED_CLASS_ALLOC("QV_InterpolatorList")

  explicit QV_InterpolatorList(bAction *action);
  ~QV_InterpolatorList();
  QV_InterpolatorList(const QV_InterpolatorList &) = delete;
  QV_InterpolatorList &operator=(const QV_InterpolatorList &) = delete;

  /* The first channel of that path and index; null when none animates it. */
  QV_ScalarInterpolator *GetScalarInterpolator(const char *path, int index) const;

private:
  std::vector<QV_ScalarInterpolator *> m_interpolators;
};
