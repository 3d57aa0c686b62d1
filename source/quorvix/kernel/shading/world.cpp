/* World data blocks. */

#include "QKE_world.h"

#include "QKE_global.h"
#include "QKE_icons.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "texture_intern.h"

#include "scene_types.h"
#include "texture_types.h"

#include "MEM_guardedalloc.h"

#include <cstring>

// Creates, copies, empties and makes local the world data blocks, and installs these operations
// for generic block code. A world owns its slots but shares the textures in them, so a copy gets
// new slots and counts a user of each texture, and release undoes both. Making local uses the copy
// when local and library scenes share a world, and moves the local scenes over to it.
World *QKE_world_create(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  World *wo = reinterpret_cast<World *>(QKE_id_create_in_list(&main->worlds, ID_WO, name));
  if (!wo) {
    return nullptr;
  }
  wo->horr = wo->horg = wo->horb = 0.25f;
  wo->zenr = wo->zeng = wo->zenb = 0.1f;
  wo->skytype = 0;
  wo->aosamp = 5;
  wo->ao_indirect_bounces = 1;
  wo->ao_samp_method = 2;
  wo->stardist = 15.0f;
  wo->starsize = 2.0f;
  wo->exp = 0.0f;
  wo->exposure = 1.0f;
  wo->range = 1.0f;
  wo->aodist = 10.0f;
  wo->aoenergy = 1.0f;
  wo->aobias = 0.05f;
  wo->ao_env_energy = 1.0f;
  wo->ao_indirect_energy = 1.0f;
  wo->ao_approx_error = 0.25f;
  wo->preview = nullptr;
  return wo;
}

World *QKE_world_duplicate(World *world)
{
  if (!world) {
    return nullptr;
  }
  World *copy = reinterpret_cast<World *>(QKE_id_copy_generic(&world->id));
  if (!copy) {
    return nullptr;
  }
  for (int a = 0; a < 18; a++) {
    // Cleared before the allocation: if that fails, the copy has an empty slot and not the
    // source's, which would be freed twice.
    copy->mtex[a] = nullptr;
    const MTex *source = world->mtex[a];
    if (!source) {
      continue;
    }
    MTex *slot = MEM_calloc_struct<MTex>("copymaterial");
    if (!slot) {
      continue;
    }
    std::memcpy(slot, source, sizeof(MTex));
    copy->mtex[a] = slot;
    // The texture is shared by both slots, so only its count goes up.
    QKE_id_user_increment(reinterpret_cast<ID *>(slot->tex));
  }
  copy->preview = QKE_previewimg_copy(world->preview);
  return copy;
}

// The World block itself is not freed here, only what hangs on it.
void QKE_world_release_contents(World *world)
{
  if (!world) {
    return;
  }
  for (MTex *&slot : world->mtex) {
    if (!slot) {
      continue;
    }
    // The texture pointer is read from the slot, so its user goes before the slot is freed.
    QKE_id_user_decrement(reinterpret_cast<ID *>(slot->tex));
    MEM_free_block(slot);
    slot = nullptr;
  }
  QKE_previewimg_free(&world->preview);
  qke_tex_animdata_release(&world->id);
  QKE_icon_delete(&world->id);
  world->id.icon_id = 0;
}

/* 1. a local world stays; 2. one user, or only local scenes: the world becomes local; 3. local
 * and library scenes: the local scenes get a copy of their own. */
void QKE_world_localize(World *world)
{
  if (!world || !world->id.lib) {
    return;
  }
  // With a single user the scenes need no search.
  if (world->id.us == 1) {
    qke_tex_become_local(&world->id);
    return;
  }
  Main *main = QKE_globals.main;
  if (!main) {
    return;
  }
  bool local = false, library = false;
  // Only the scenes of the current main database are looked at, and the search asks which kinds of
  // scene use the world, not how many.
  for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce;
       sce = static_cast<Scene *>(sce->id.next)) {
    if (sce->world == world) {
      (sce->id.lib ? library : local) = true;
    }
  }
  if (!local) {
    return;
  }
  if (!library) {
    qke_tex_become_local(&world->id);
    return;
  }
  World *copy = QKE_world_duplicate(world);
  if (!copy) {
    return;
  }
  // Starts at 0 because each scene moved below brings its own user. With two local scenes and one
  // library scene, the copy ends with 2 users and the world goes from 3 to 1.
  copy->id.us = 0;
  for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce;
       sce = static_cast<Scene *>(sce->id.next)) {
    if (sce->world == world && !sce->id.lib) {
      sce->world = copy;
      copy->id.us++;
      world->id.us--;
    }
  }
}

static void qke_world_free_id(ID *id)
{
  // These wrappers rely on the ID being the first member of World.
  QKE_world_release_contents(reinterpret_cast<World *>(id));
}

static ID *qke_world_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(QKE_world_duplicate(reinterpret_cast<World *>(id)));
}

static void qke_world_make_local_id(ID *id)
{
  QKE_world_localize(reinterpret_cast<World *>(id));
}

// Called from QKE_texture_idtype_init, so the world type needs no set-up call of its own.
void QKE_world_idtype_init(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_WO);
  ops->free = qke_world_free_id;
  ops->copy = qke_world_copy_id;
  ops->make_local = qke_world_make_local_id;
}
