/* The blocks that point at a data block through the links its user count stands for. A count
 * can be cleared (a script's user_clear) while the links stay: freeing the block then would
 * leave them pointing at freed memory, so removal asks here first. */

#include "QKE_id_users.h"

#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"

#include "action_types.h"
#include "anim_types.h"
#include "brush_types.h"
#include "curve_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "node_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <initializer_list>

namespace
{

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

bool material_slots_use(Material *const *mat, int totcol, const ID *id)
{
  for (int a = 0; mat && a < totcol; a++) {
    if (mat[a] && &mat[a]->id == id) {
      return true;
    }
  }
  return false;
}

bool texture_slots_use(MTex *const *mtex, int count, const ID *id)
{
  for (int a = 0; a < count; a++) {
    if (mtex[a] && mtex[a]->tex && &mtex[a]->tex->id == id) {
      return true;
    }
  }
  return false;
}

bool tree_uses(const bNodeTree *ntree, const ID *id)
{
  if (!ntree) {
    return false;
  }
  for (const bNode *node = first<bNode>(ntree->nodes); node; node = node->next) {
    if (node->id == id) {
      return true;
    }
  }
  return false;
}

/* The AnimData pointer right after the header of the types that carry one. */
bool animation_uses(ID *block, const ID *id)
{
  if (!QKE_idtype_has_animdata(QKE_id_code(block))) {
    return false;
  }
  const AnimData *adt = *reinterpret_cast<AnimData *const *>(block + 1);
  return adt && adt->action && &adt->action->id == id;
}

bool object_uses(Object *ob, const ID *id)
{
  if (ob->data == id || (ob->action && &ob->action->id == id) ||
      material_slots_use(ob->mat, ob->totcol, id)) {
    return true;
  }
  for (ParticleSystem *psys = first<ParticleSystem>(ob->particlesystem); psys;
       psys = psys->next) {
    if (psys->part && &psys->part->id == id) {
      return true;
    }
  }
  return false;
}

bool curve_uses(const Curve *cu, const ID *id)
{
  for (const VFont *font : {cu->vfont, cu->vfontb, cu->vfonti, cu->vfontbi}) {
    if (font && reinterpret_cast<const ID *>(font) == id) {
      return true;
    }
  }
  return material_slots_use(cu->mat, cu->totcol, id);
}

bool tex_uses(const Tex *tex, const ID *id)
{
  return (tex->ima && &tex->ima->id == id) ||
         (tex->env && tex->env->ima && &tex->env->ima->id == id) || tree_uses(tex->nodetree, id);
}

bool scene_links(const Scene *sce, const ID *id)
{
  /* The graph of a sorted scene answers without a walk over every base. */
  if (QKE_id_code(id) == ID_OB &&
      DAG_scene_surely_lacks_object(sce, reinterpret_cast<const Object *>(id))) {
    return false;
  }
  for (const Base *base = first<Base>(sce->base); base; base = base->next) {
    if (base->object && &base->object->id == id) {
      return true;
    }
  }
  return false;
}

/* Whether block points at id through one of the links above. */
bool block_uses(ID *block, const ID *id)
{
  if (animation_uses(block, id)) {
    return true;
  }
  switch (QKE_id_code(block)) {
    case ID_OB:
      return object_uses(reinterpret_cast<Object *>(block), id);
    case ID_ME: {
      const Mesh *me = reinterpret_cast<const Mesh *>(block);
      return material_slots_use(me->mat, me->totcol, id);
    }
    case ID_CU:
      return curve_uses(reinterpret_cast<const Curve *>(block), id);
    case ID_MB: {
      const MetaBall *mb = reinterpret_cast<const MetaBall *>(block);
      return material_slots_use(mb->mat, mb->totcol, id);
    }
    case ID_MA: {
      const Material *ma = reinterpret_cast<const Material *>(block);
      return texture_slots_use(ma->mtex, MAX_MTEX, id) || tree_uses(ma->nodetree, id);
    }
    case ID_LA:
      return texture_slots_use(reinterpret_cast<const Lamp *>(block)->mtex, MAX_MTEX, id);
    case ID_WO: {
      const World *wo = reinterpret_cast<const World *>(block);
      return texture_slots_use(wo->mtex, int(sizeof(wo->mtex) / sizeof(wo->mtex[0])), id);
    }
    case ID_TE:
      return tex_uses(reinterpret_cast<const Tex *>(block), id);
    case ID_BR: {
      const Brush *br = reinterpret_cast<const Brush *>(block);
      return br->mtex.tex && &br->mtex.tex->id == id;
    }
    case ID_SC: {
      const Scene *sce = reinterpret_cast<const Scene *>(block);
      return (sce->world && &sce->world->id == id) || tree_uses(sce->nodetree, id) ||
             scene_links(sce, id);
    }
  }
  return false;
}

/* Whether blocks of list's kind can link id at all. Only scenes link an object (by their bases);
 * node trees, held by materials, textures and scenes, point at blocks of any kind. Removing
 * each of many objects so passes over the objects and meshes instead of walking them. */
bool list_may_link(const ListBase &list, const ID *id)
{
  const ID *block = first<ID>(list);
  if (!block) {
    return false;
  }
  if (QKE_id_code(id) != ID_OB) {
    return true;
  }
  const short code = QKE_id_code(block);
  return code == ID_SC || code == ID_MA || code == ID_TE;
}

} // namespace

int QKE_id_users_find(Main *main, const ID *id, void (*fn)(ID *user, void *data), void *data)
{
  if (!main || !id) {
    return 0;
  }
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  const int count = QKE_main_list_array(main, lists);
  int users = 0;
  for (int a = 0; a < count; a++) {
    if (!list_may_link(*lists[a], id)) {
      continue;
    }
    for (ID *block = first<ID>(*lists[a]); block; block = static_cast<ID *>(block->next)) {
      if (block != id && block_uses(block, id)) {
        users++;
        if (fn) {
          fn(block, data);
        }
      }
    }
  }
  return users;
}
