/* Library linking of objects: every pointer to another data block (data, parent, proxy,
 * materials, legacy strips and channels, physics groups and textures, the modifiers' data
 * blocks) is resolved, with the pose, constraints, logic bricks and particle systems handed to
 * their own files. Objects whose data vanished become empties; a proxy that is local loses its
 * link on both sides. Both are told on the console, and a read in which any object lost its
 * data ends with one warning report. */

#include "object_io.h"
#include "session_io.h"

#include "readfile_intern.h"

#include "QKE_id.h"
#include "QKE_modifier.h"
#include "QKE_object_hooks.h"
#include "QKE_report.h"

#include "id_types.h"
#include "modifier_types.h"
#include "object_legacy_types.h"
#include "object_types.h"
#include "physics_types.h"

#include <climits>
#include <cstdio>
#include <set>

/* Objects that lost their data in the current pass of library linking; one pass runs at a
 * time per reading thread, and the pass's end reports and resets it. */
static thread_local int qvo_objects_lost_data = 0;

/* The ID code of an object type's data, or 0 for a type whose data may be anything. */
static short qvo_obdata_code(short type)
{
  switch (type) {
  case OB_MESH:
    return ID_ME;
  case OB_CURVE:
  case OB_SURFACE:
  case OB_TEXT:
    return ID_CU;
  case OB_META:
    return ID_MB;
  case OB_LAMP:
    return ID_LA;
  case OB_CAMERA:
    return ID_CA;
  case OB_LATTICE:
    return ID_LT;
  case OB_ARMATURE:
    return ID_AR;
  default:
    return 0;
  }
}

static const char *qvo_library_name(const ID *id)
{
  return id->lib ? id->lib->name : "<NONE>";
}

/* A proxy stands for an object of a library; one that names local data is cut loose. */
static void qvo_resolve_proxy(FileData *fd, Object *ob)
{
  qvo_resolve_id(fd, &ob->id, &ob->proxy, ID_OB, 1);
  Object *proxy = ob->proxy;
  if (!proxy) {
    return;
  }
  if (proxy->id.lib) {
    proxy->proxy_from = ob;
    proxy->recalc = OB_RECALC_ALL;
    ob->recalc = OB_RECALC_ALL;
    return;
  }
  /* The user taken for the link goes with it. */
  QKE_id_user_decrement(&proxy->id);
  proxy->proxy_from = nullptr;
  ob->proxy = nullptr;
  std::printf("Proxy lost from  object %s lib %s\n", ob->id.name + 2, qvo_library_name(&ob->id));
}

/* Data that vanished from its library leaves an empty behind. */
static void qvo_resolve_obdata(FileData *fd, Object *ob)
{
  const void *stored = ob->data;
  qvo_resolve_id(fd, &ob->id, &ob->data, qvo_obdata_code(ob->type), 1);
  if (ob->data || !stored) {
    return;
  }
  if (ob->id.lib) {
    std::printf("Can't find obdata of %s lib %s\n", ob->id.name + 2, ob->id.lib->name);
  } else {
    std::printf("Object %s lost data.\n", ob->id.name + 2);
  }
  ob->type = OB_EMPTY;
  if (ob->pose) {
    if (QKE_object_hooks.pose_destroy) {
      QKE_object_hooks.pose_destroy(ob->pose);
    }
    ob->pose = nullptr;
    ob->mode &= ~OB_MODE_POSE;
  }
  qvo_objects_lost_data++;
}

static void qvo_resolve_legacy(FileData *fd, Object *ob)
{
  for (bConstraintChannel *chan = static_cast<bConstraintChannel *>(ob->constraintChannels.first);
       chan; chan = chan->next) {
    qvo_resolve_id(fd, &ob->id, &chan->ipo, ID_IP, 1);
  }
  for (bActionStrip *strip = static_cast<bActionStrip *>(ob->nlastrips.first); strip;
       strip = strip->next) {
    qvo_resolve_id(fd, &ob->id, &strip->object, ID_OB, 0);
    qvo_resolve_id(fd, &ob->id, &strip->act, ID_AC, 1);
    qvo_resolve_id(fd, &ob->id, &strip->ipo, ID_IP, 0);
    for (bActionModifier *amod = static_cast<bActionModifier *>(strip->modifiers.first); amod;
         amod = amod->next) {
      qvo_resolve_id(fd, &ob->id, &amod->ob, ID_OB, 0);
    }
  }
  for (Effect *eff = static_cast<Effect *>(ob->effect.first); eff; eff = eff->next) {
    if (eff->type == EFF_PARTICLE) {
      qvo_resolve_id(fd, &ob->id, &reinterpret_cast<PartEff *>(eff)->group, ID_GR, 1);
    }
  }
  /* Version patching moves an object's own fluid settings into a modifier; any left over keep
   * no stored address. */
  if (ob->fluidsimSettings) {
    ob->fluidsimSettings->ipo = nullptr;
  }
}

static void qvo_resolve_effector_group(FileData *fd, const ID *owner, EffectorWeights *weights)
{
  if (weights) {
    qvo_resolve_id(fd, owner, &weights->group, ID_GR, 0);
  }
}

/* Every modifier of a kind is resolved, not only the first, so no stored address survives
 * in a second one of a damaged document. */
static void qvo_resolve_physics(FileData *fd, Object *ob)
{
  const ID *owner = &ob->id;
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_FLUIDSIM) {
      FluidsimModifierData *fluidmd = reinterpret_cast<FluidsimModifierData *>(md);
      if (fluidmd->fss) {
        qvo_resolve_id(fd, owner, &fluidmd->fss->ipo, ID_IP, 1);
      }
    } else if (md->type == MODIFIER_TYPE_SMOKE) {
      SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
      if (smd->type == MOD_SMOKE_TYPE_DOMAIN && smd->domain) {
        qvo_resolve_id(fd, owner, &smd->domain->coll_group, ID_GR, 1);
        qvo_resolve_id(fd, owner, &smd->domain->eff_group, ID_GR, 1);
        qvo_resolve_id(fd, owner, &smd->domain->fluid_group, ID_GR, 1);
        qvo_resolve_effector_group(fd, owner, smd->domain->effector_weights);
      }
    } else if (md->type == MODIFIER_TYPE_CLOTH) {
      ClothModifierData *cmd = reinterpret_cast<ClothModifierData *>(md);
      if (cmd->sim_parms) {
        qvo_resolve_effector_group(fd, owner, cmd->sim_parms->effector_weights);
      }
      if (cmd->coll_parms) {
        qvo_resolve_id(fd, owner, &cmd->coll_parms->group, ID_GR, 0);
      }
    }
  }
  if (ob->pd) {
    qvo_resolve_id(fd, owner, &ob->pd->tex, ID_TE, 1);
  }
  if (ob->soft) {
    qvo_resolve_effector_group(fd, owner, ob->soft->effector_weights);
  }
}

/* The registry's walkers carry no ID code: the object pointers are those the object walk
 * reports, and an object found that way gains no user; any other pointer must name a block
 * that is not an object and gains one. */
struct qvo_ModifierLinks {
  FileData *fd;
  Object *ob;
  std::set<void *> object_slots;
};

static void qvo_note_object_slot(void *user, Object * /*ob*/, Object **slot)
{
  static_cast<qvo_ModifierLinks *>(user)->object_slots.insert(slot);
}

static void qvo_resolve_modifier_id(void *user, Object * /*ob*/, ID **slot)
{
  qvo_ModifierLinks *links = static_cast<qvo_ModifierLinks *>(user);
  if (links->object_slots.count(slot)) {
    qvo_resolve_id(links->fd, &links->ob->id, slot, ID_OB, 0);
    return;
  }
  qvo_resolve_id(links->fd, &links->ob->id, slot, 0, 0);
  ID *found = *slot;
  if (!found) {
    return;
  }
  if (ID_CODE(found->name[0], found->name[1]) == ID_OB) {
    *slot = nullptr;
    return;
  }
  if (found->us < SHRT_MAX) {
    found->us++;
  }
}

static void qvo_resolve_modifiers(FileData *fd, Object *ob)
{
  qvo_ModifierLinks links = {fd, ob, {}};
  QKE_modifiers_for_each_object(ob, qvo_note_object_slot, &links);
  QKE_modifiers_for_each_data_block(ob, qvo_resolve_modifier_id, &links);
}

static void qvo_resolve_object(FileData *fd, Main * /*main*/, ID *id)
{
  Object *ob = reinterpret_cast<Object *>(id);
  qvo_resolve_animdata(fd, id, ob->adt);

  /* Curves, action, parent, tracking target, pose library, dupli group and proxy. */
  qvo_resolve_id(fd, id, &ob->ipo, ID_IP, 1);
  qvo_resolve_id(fd, id, &ob->action, ID_AC, 1);
  qvo_resolve_id(fd, id, &ob->parent, ID_OB, 0);
  qvo_resolve_id(fd, id, &ob->track, ID_OB, 0);
  qvo_resolve_id(fd, id, &ob->poselib, ID_AC, 1);
  qvo_resolve_id(fd, id, &ob->dup_group, ID_GR, 1);
  qvo_resolve_proxy(fd, ob);
  qvo_resolve_id(fd, id, &ob->proxy_group, ID_OB, 0);

  /* Object data, materials and grease pencil. */
  qvo_resolve_obdata(fd, ob);
  for (int a = 0; ob->mat && a < ob->totcol; a++) {
    qvo_resolve_id(fd, id, &ob->mat[a], ID_MA, 1);
  }
  qvo_resolve_id(fd, id, &ob->gpd, ID_GD, 1);
  ob->duplilist = nullptr;

  /* Pose, constraints and older data. */
  qvo_resolve_pose(fd, ob, ob->pose);
  qvo_resolve_constraints(fd, id, &ob->constraints);
  qvo_resolve_legacy(fd, ob);

  /* Logic bricks. */
  qvo_resolve_logic_bricks(fd, ob);

  /* Physics, particle systems and modifiers. */
  qvo_resolve_physics(fd, ob);
  qvo_resolve_particlesystems(fd, ob, &ob->particlesystem);
  qvo_resolve_modifiers(fd, ob);
}

static void qvo_resolve_objects_done(FileData *fd, Main * /*main*/)
{
  if (qvo_objects_lost_data > 0) {
    QKE_report_list_add(fd->reports, RPT_WARNING, "Warning in console");
  }
  qvo_objects_lost_data = 0;
}

void qvo_register_object_lib_link(void)
{
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_OB)) {
    slots->lib_link = qvo_resolve_object;
    slots->lib_link_done = qvo_resolve_objects_done;
  }
}
