/* Update callbacks that several data-block types share: recalculation tags on the owner and
 * the notifier that tells the editors. */
#include "notifier_codes.h"
#include "rna_internal.h"
#include "RNA_notifier.h"

#include "QKE_depsgraph.h"

void rna_object_recalc_transform(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 1);
  }
}

void rna_object_recalc_geometry(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 2);
  }
  rna_notifier_add_global(NOTIFY_OBJECT | NDATA_DRAW, ptr->owner_id);
}

void rna_object_relations_changed(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 1);
  }
  if (scene) {
    DAG_sort_scene_bases(scene);
  }
}

void rna_id_recalc_geometry(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  if (ptr->owner_id) {
    DAG_tag_id_and_flush(ptr->owner_id, 2);
  }
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, ptr->owner_id);
}

void rna_id_selection_changed(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, ptr->owner_id);
}
