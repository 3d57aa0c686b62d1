/*
 * Writes curve values into double fields, with one interpolator joining each field to its curve.
 * Evaluate runs them at the current animation time, but leaves the modified flag for its caller to
 * clear.
 */
#include "DV_CurveController.h"

#include <cstdint>

// The interpolators are owned here; the curves they read are not deleted.
DV_CurveController::~DV_CurveController()
{
  for (DV_ScalarInterpolator *interpolator : m_interpolators) {
    delete interpolator;
  }
}

void DV_CurveController::AddInterpolator(double *field, DV_IScalarInterpolator *curve)
{
  m_interpolators.push_back(new DV_ScalarInterpolator(field, curve));
}

bool DV_CurveController::Evaluate()
{
  if (!m_modified) {
    return false;
  }
  for (const DV_ScalarInterpolator *interpolator : m_interpolators) {
    interpolator->Execute(float(m_animation_time));
  }
  return true;
}

void DV_CurveController::CopyInterpolatorsTo(DV_CurveController *replica) const
{
  replica->ClearNode();
  // The list is emptied without deleting, since a member-wise copy holds pointers that still
  // belong to the original.
  replica->m_interpolators.clear();
  // The targets are fields inside the controller itself, so each is moved by the distance between
  // the two objects. A field 40 bytes into the original maps to the one 40 bytes into the replica.
  // This requires both to be of the same class.
  const intptr_t shift = reinterpret_cast<const char *>(replica) -
                         reinterpret_cast<const char *>(this);
  for (const DV_ScalarInterpolator *interpolator : m_interpolators) {
    double *field = reinterpret_cast<double *>(reinterpret_cast<char *>(interpolator->GetTarget()) +
                                               shift);
    replica->AddInterpolator(field, interpolator->GetCurve());
  }
}
