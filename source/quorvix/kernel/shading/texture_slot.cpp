/* Texture slots of lamps, materials, worlds and objects, and their active slot. */

#include "QKE_texture.h"

#include "QKE_id.h"
#include "QKE_material.h"
#include "QKE_texture_hooks.h"

#include "lamp_types.h"
#include "material_types.h"
#include "node_types.h"
#include "object_types.h"
#include "world_types.h"

#include "MEM_guardedalloc.h"

// Fills texture slots with defaults and reads or sets the active slot of lamps, worlds and
// materials. The active index first becomes the address of a slot, or null when it is out of
// range; the helpers behind it pass null along, so getters return null and setters do nothing.
// Setters keep the texture's user count in step with the slots. Materials with nodes are looked up
// through their active nodes before any slot is used.
void QKE_mtex_reset_defaults(MTex *mtex)
{
  if (!mtex) {
    return;
  }
  mtex->texco = TEXCO_ORCO;
  mtex->mapto = MAP_COL;
  mtex->object = nullptr;
  mtex->tex = nullptr;
  mtex->projx = 1;
  mtex->projy = 2;
  mtex->projz = 3;
  mtex->mapping = MTEX_MAP_FLAT;
  mtex->blendtype = 0;
  mtex->ofs[0] = mtex->ofs[1] = mtex->ofs[2] = 0.0f;
  mtex->size[0] = mtex->size[1] = mtex->size[2] = 1.0f;
  mtex->texflag = MTEX_NEW_BUMP;
  mtex->colormodel = 0;
  mtex->normapspace = MTEX_NSPACE_TANGENT;
  mtex->r = 1.0f;
  mtex->g = 0.0f;
  mtex->b = 1.0f;
  mtex->k = 1.0f;
  mtex->def_var = 1.0f;

  mtex->colfac = mtex->varfac = mtex->norfac = 1.0f;
  mtex->dispfac = 0.2f; /* warpfac stays as it is */
  mtex->colspecfac = mtex->mirrfac = mtex->alphafac = 1.0f;
  mtex->difffac = mtex->specfac = mtex->emitfac = mtex->hardfac = 1.0f;
  mtex->raymirrfac = mtex->translfac = mtex->ambfac = 1.0f;
  mtex->colemitfac = mtex->colreflfac = mtex->coltransfac = 1.0f;
  mtex->densfac = mtex->scatterfac = mtex->reflfac = 1.0f;
  mtex->timefac = mtex->lengthfac = mtex->clumpfac = 1.0f;
  mtex->kinkfac = mtex->roughfac = mtex->padensfac = 1.0f;
  mtex->lifefac = mtex->sizefac = mtex->ivelfac = mtex->pvelfac = 1.0f;
  mtex->shadowfac = 1.0f;
  mtex->zenupfac = mtex->zendownfac = mtex->blendfac = 1.0f;
}

MTex *add_mtex(void)
{
  // Zeroed memory matters, because the defaults do not touch every field: warpfac, for one, starts
  // at 0. A failed allocation passes through the reset and comes back as null.
  MTex *mtex = MEM_calloc_struct<MTex>("add_mtex");
  QKE_mtex_reset_defaults(mtex);
  return mtex;
}

// Returns 1 for a lamp, material or world. Any other block, or null, gives 0 with null slots and
// active index 0. slots_out is required, active_out may be null.
int QKE_id_texture_slots_get(ID *id, MTex ***slots_out, short *active_out)
{
  MTex **slots = nullptr;
  short active = 0;
  const short code = id ? QKE_id_code(id) : 0;
  if (code == ID_LA) {
    Lamp *la = reinterpret_cast<Lamp *>(id);
    slots = la->mtex;
    active = la->texact;
  } else if (code == ID_MA) {
    Material *ma = reinterpret_cast<Material *>(id);
    slots = ma->mtex;
    active = ma->texact;
  } else if (code == ID_WO) {
    World *wo = reinterpret_cast<World *>(id);
    slots = wo->mtex;
    active = wo->texact;
  }
  *slots_out = slots;
  if (active_out) {
    *active_out = active;
  }
  return slots ? 1 : 0;
}

int QKE_id_active_slot_set(ID *id, int index)
{
  // The index is clamped, not refused: with 18 slots, 25 becomes 17 and -3 becomes 0. The clamped
  // value is returned even when the block has no slots to set.
  const int act = index < 0 ? 0 : (index > MAX_MTEX - 1 ? MAX_MTEX - 1 : index);
  const short code = id ? QKE_id_code(id) : 0;
  if (code == ID_LA) {
    reinterpret_cast<Lamp *>(id)->texact = short(act);
  } else if (code == ID_MA) {
    reinterpret_cast<Material *>(id)->texact = char(act);
  } else if (code == ID_WO) {
    reinterpret_cast<World *>(id)->texact = short(act);
  }
  return act;
}

/* An active index read from a document may lie outside the 18 slots. */
static MTex **qke_active_slot(MTex **slots, int act)
{
  // Gives the address of the slot pointer, not the slot, so that a setter can fill an empty slot
  // or clear a used one.
  return (act >= 0 && act < MAX_MTEX) ? &slots[act] : nullptr;
}

static Tex *qke_slot_texture(MTex **slot)
{
  return (slot && *slot) ? (*slot)->tex : nullptr;
}

Tex *QKE_lamp_active_slot_texture(Lamp *lamp)
{
  return lamp ? qke_slot_texture(qke_active_slot(lamp->mtex, lamp->texact)) : nullptr;
}

Tex *QKE_world_active_slot_texture(World *world)
{
  return world ? qke_slot_texture(qke_active_slot(world->mtex, world->texact)) : nullptr;
}

/* The slot loses its texture's user; a texture goes into the slot (made with texco when it was
 * empty, texco 0 keeping the slot defaults) with a user; no texture frees the slot. */
static void qke_active_slot_texture_set(MTex **slot, Tex *tex, short texco)
{
  if (!slot) {
    return;
  }
  if (*slot && (*slot)->tex) {
    QKE_id_user_decrement(&(*slot)->tex->id);
  }
  if (tex) {
    if (!*slot) {
      *slot = add_mtex();
      // The slot was empty, so no user has been taken away yet and returning here leaves all
      // counts as they were.
      if (!*slot) {
        return;
      }
      if (texco) {
        (*slot)->texco = texco;
      }
    }
    (*slot)->tex = tex;
    QKE_id_user_increment(&tex->id);
    return;
  }
  if (*slot) {
    // Only the slot is freed; the texture has already lost its user above.
    MEM_free_block(*slot);
    *slot = nullptr;
  }
}

// TEXCO_GLOB applies only to a slot made by this call; a slot that exists keeps its coordinates.
void QKE_lamp_active_slot_texture_set(Lamp *lamp, Tex *tex)
{
  if (lamp) {
    qke_active_slot_texture_set(qke_active_slot(lamp->mtex, lamp->texact), tex, TEXCO_GLOB);
  }
}

void QKE_world_active_slot_texture_set(World *world, Tex *tex)
{
  if (world) {
    qke_active_slot_texture_set(qke_active_slot(world->mtex, world->texact), tex, TEXCO_VIEW);
  }
}

// Null stands both for no active node and for nodes that cannot be asked: switched off, no tree,
// or no hook installed.
static bNode *qke_material_active_node(Material *ma, short code)
{
  if (!ma || !ma->use_nodes || !ma->nodetree || !QKE_texture_hooks.node_get_active_id) {
    return nullptr;
  }
  return QKE_texture_hooks.node_get_active_id(ma->nodetree, code);
}

// The address is returned so that the setter can replace the block the node points to.
static ID **qke_node_id(bNode *node)
{
  return node ? &node->id : nullptr;
}

bNode *QKE_material_texture_node_get(Material *ma)
{
  return qke_material_active_node(ma, ID_TE);
}

Tex *QKE_material_active_slot_texture(Material *ma)
{
  if (!ma) {
    return nullptr;
  }
  if (ma->use_nodes && ma->nodetree) {
    /* The texture node goes first: making a material node active clears the texture node's
     * active mark. */
    if (ID **node_id = qke_node_id(qke_material_active_node(ma, ID_TE))) {
      // An active texture node decides the answer even when it holds no texture; the slots are not
      // searched then.
      return reinterpret_cast<Tex *>(*node_id);
    }
    ID **material_id = qke_node_id(qke_material_active_node(ma, ID_MA));
    // The material of the active node takes over, and its own slots are read below. Its nodes, if
    // it has them, are not followed any further.
    ma = material_id ? reinterpret_cast<Material *>(*material_id) : nullptr;
    if (!ma) {
      return nullptr;
    }
  }
  return qke_slot_texture(qke_active_slot(ma->mtex, ma->texact));
}

void QKE_material_active_slot_texture_set(Material *ma, Tex *tex)
{
  if (!ma) {
    return;
  }
  if (ma->use_nodes && ma->nodetree) {
    if (ID **node_id = qke_node_id(qke_material_active_node(ma, ID_TE))) {
      // The node counts as a user of its block, so the old block gives one up and the new one
      // gains it.
      QKE_id_user_decrement(*node_id);
      *node_id = reinterpret_cast<ID *>(tex);
      QKE_id_user_increment(*node_id);
      return;
    }
    if (ID **material_id = qke_node_id(qke_material_active_node(ma, ID_MA))) {
      // Without an active material node, ma stays the material passed in and its own slots are
      // set.
      ma = reinterpret_cast<Material *>(*material_id);
    }
    if (!ma) {
      return;
    }
  }
  // 0 leaves a new slot with the default TEXCO_ORCO.
  qke_active_slot_texture_set(qke_active_slot(ma->mtex, ma->texact), tex, 0);
}

Tex *QKE_object_active_slot_texture(Object *ob)
{
  if (!ob) {
    return nullptr;
  }
  // A lamp object carries its slots on its data; other objects are asked through their active
  // material.
  if (ob->type == OB_LAMP) {
    return QKE_lamp_active_slot_texture(static_cast<Lamp *>(ob->data));
  }
  if (ob->totcol == 0) {
    return nullptr;
  }
  return QKE_material_active_slot_texture(QKE_object_material_get(ob, ob->actcol));
}
