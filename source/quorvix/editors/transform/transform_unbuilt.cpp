/* Entries of the transform system that the run calls but whose modes, centre, conversion,
 * recalculation, orientations and snapping are not built yet. Each does nothing (snapping is
 * off, nothing is converted, so a run finds nothing to transform); delete an entry here when
 * the file that really builds it lands. */
#include "transform.h"

void trans_data_create(bContext * /*C*/, TransInfo * /*t*/) {}
void trans_elements_sort_by_distance(TransInfo * /*t*/) {}
void trans_data_recalc(TransInfo * /*t*/) {}
void trans_after_update(bContext * /*C*/, TransInfo * /*t*/) {}
void trans_autoik_chain_change(TransInfo * /*t*/, int /*delta*/) {}
void snap_init(TransInfo * /*t*/, wmOperator * /*op*/) {}
int snap_is_active(const TransInfo * /*t*/)
{
  return 0;
}
void snap_increment(TransInfo * /*t*/, float * /*values*/) {}
void snap_point_add(TransInfo * /*t*/) {}
void snap_point_remove(TransInfo * /*t*/) {}
void snap_draw(const bContext * /*C*/, TransInfo * /*t*/) {}
void transform_apply_snapping(TransInfo * /*t*/, float * /*vec*/) {}
int snap_uses_normal(const TransInfo * /*t*/)
{
  return 0;
}
int snap_normal_is_valid(const TransInfo * /*t*/)
{
  return 0;
}
int trans_uv_clip(TransInfo * /*t*/, float * /*vec*/)
{
  return 0;
}
