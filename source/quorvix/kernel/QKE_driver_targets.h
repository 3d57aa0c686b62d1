/* Walking the targets of drivers. A variable's target count comes from the document, so every
 * walk is bounded by the stored array as well. */
#pragma once

#include "fcurve_types.h"

#include <algorithm>

/* The targets the variable uses: num_targets, clamped to 0..MAX_DRIVER_TARGETS. */
inline int QKE_driver_targets_used(const DriverVar *dvar)
{
  return std::clamp(int(dvar->num_targets), 0, MAX_DRIVER_TARGETS);
}

/* Calls fn(DriverTarget &) for each used target of each variable of the driver, in order. */
template<typename Fn> void QKE_driver_targets_foreach(ChannelDriver *driver, Fn &&fn)
{
  for (DriverVar *dvar = static_cast<DriverVar *>(driver->variables.first); dvar;
       dvar = dvar->next)
  {
    const int used = QKE_driver_targets_used(dvar);
    for (int i = 0; i < used; i++) {
      fn(dvar->targets[i]);
    }
  }
}
