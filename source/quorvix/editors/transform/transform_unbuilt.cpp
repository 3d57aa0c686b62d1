/* Entries of the transform system that the run calls but whose modes, centre, conversion,
 * orientations and snapping are not built yet. Each does nothing (snapping is
 * off, nothing is converted, so a run finds nothing to transform); delete an entry here when
 * the file that really builds it lands. */
#include "transform.h"

void trans_seq_create(bContext * /*C*/, TransInfo * /*t*/) {}
