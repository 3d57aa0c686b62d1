/* The texture, world and lamp updates, shared by their own types, the records they own and the
 * texture slots they hold. */
#include "notifier_codes.h"
#include "rna_internal.h"
#include "RNA_notifier.h"
#include "rna_shading_intern.h"

#include "QKE_depsgraph.h"

#include "scene_types.h"

void rna_texture_recalc_notify(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  DAG_tag_id_and_flush(ptr->owner_id, 0);
  rna_notifier_add_global(NOTIFY_TEXTURE, ptr->owner_id);
}

void rna_world_recalc_notify(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  DAG_tag_id_and_flush(ptr->owner_id, 0);
  rna_notifier_add_global(NOTIFY_WORLD, ptr->owner_id);
}

void rna_lamp_recalc_notify(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  DAG_tag_id_and_flush(ptr->owner_id, 0);
  const bool glsl = scene && scene->gm.matmode == 2;
  rna_notifier_add_global(glsl ? (NOTIFY_LAMP | NDATA_LIGHTING_DRAW) : (NOTIFY_LAMP | NDATA_LIGHTING), ptr->owner_id);
}
