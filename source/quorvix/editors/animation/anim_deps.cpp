/* After keys moved: the owners' animation re-evaluates, through the property's own update when
 * a curve names one, else by tagging the owner for everything. */
#include "ED_anim_api.h"
#include "ED_anim_install.h"
#include "anim_filter_intern.h"

#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "RNA_access.h"

#include "anim_types.h"
#include "fcurve_types.h"
#include "object_types.h"

void ANIM_id_tag_anim_update(Scene * /*scene*/, ID *id)
{
  if (AnimData *adt = anim_filter_id_animdata(id)) {
    adt->recalc |= ADT_RECALC_ANIM;
  }
  DAG_tag_id_and_flush(id, OB_RECALC_ALL);
}

void ANIM_channel_tag_update(Scene *scene, ID *id, FCurve *fcu)
{
  if (!id) {
    return;
  }
  if (AnimData *adt = anim_filter_id_animdata(id)) {
    adt->recalc |= ADT_RECALC_ANIM;
  }
  if (fcu && fcu->rna_path) {
    PointerRNA id_ptr, ptr;
    PropertyRNA *prop = nullptr;
    RNA_pointer_make_for_id(id, &id_ptr);
    if (RNA_path_resolve_to_property(&id_ptr, fcu->rna_path, &ptr, &prop) && prop) {
      RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
    }
    return;
  }
  DAG_tag_id_and_flush(id, OB_RECALC_ALL);
}
