/*
 * Wraps the F-curves of an action in heap-allocated interpolators that the list owns, finds them
 * again by RNA path and array index, and evaluates them at a given time.
 */
#include "QV_InterpolatorList.h"

#include "QKE_fcurve.h"

#include "action_types.h"
#include "fcurve_types.h"

#include <cstring>

float QV_ScalarInterpolator::GetValue(float time)
{
  return QKE_fcurve_value_at(m_curve, time);
}

QV_InterpolatorList::QV_InterpolatorList(bAction *action)
{
  if (action == nullptr) {
    return;
  }
  for (FCurve *fcu = static_cast<FCurve *>(action->curves.first); fcu; fcu = fcu->next) {
    // Curves without a path are left out, so the strcmp in GetScalarInterpolator has no null path
    // to read.
    if (fcu->rna_path != nullptr) {
      m_interpolators.push_back(new QV_ScalarInterpolator(fcu));
    }
  }
}

QV_InterpolatorList::~QV_InterpolatorList()
{
  for (QV_ScalarInterpolator *interpolator : m_interpolators) {
    delete interpolator;
  }
}

QV_ScalarInterpolator *QV_InterpolatorList::GetScalarInterpolator(const char *path,
                                                                  int index) const
{
  // If two curves share path and index, the first one wins.
  for (QV_ScalarInterpolator *interpolator : m_interpolators) {
    const FCurve *fcu = interpolator->GetCurve();
    if (fcu->array_index == index && std::strcmp(fcu->rna_path, path) == 0) {
      return interpolator;
    }
  }
  return nullptr;
}
