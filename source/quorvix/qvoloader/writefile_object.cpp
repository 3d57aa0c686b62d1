/* The object type writer: each object's record ("OB"), then as "DATA" blocks what it owns, in
 * the order its direct linking relinks it: properties, animation data, materials, logic bricks,
 * pose, vertex groups, constraints, motion path, force field, soft bodies, particle systems and
 * modifiers (each with its type's settings records and point caches).
 *
 * Counts stored beside an array never make a block read past the array's allocation. */

#include "object_io.h"
#include "session_io.h"

#include "QVO_format.h"
#include "writefile_intern.h"

#include "QKE_modifier.h"

#include "MEM_guardedalloc.h"

#include "SDNA.h"

#include "deform_types.h"
#include "id_types.h"
#include "modifier_types.h"
#include "motionpath_types.h"
#include "object_types.h"
#include "physics_types.h"

#include <algorithm>
#include <cstdint>

/* count records of struct_name (element_size bytes each) at data, never more than it holds. */
static void qvo_write_struct_held(WriteData *wd, const char *struct_name, int64_t count,
                                  const void *data, size_t element_size)
{
  // The null test has to come before MEM_block_length is asked about data. A zero or negative
  // stored count ends here too, so no block is written for it.
  if (!data || count <= 0) {
    return;
  }
  // Integer division drops a partial record at the end of the allocation: a stored count of 10
  // over a block with room for 7.5 records writes 7. The INT32_MAX bound keeps the cast to int
  // from wrapping: 3,000,000,000 would turn negative, and qvo_write_struct writes nothing for a
  // count below 1.
  const int64_t held = int64_t(MEM_block_length(data) / element_size);
  qvo_write_struct(wd, QVO_CODE_DATA, struct_name, int(std::min({count, held, int64_t(INT32_MAX)})),
                   data);
}

/* length bytes of data, never more than it holds. */
static void qvo_write_raw_held(WriteData *wd, int64_t length, const void *data)
{
  if (!data || length <= 0) {
    return;
  }
  // The cap applies to the bytes read from data, before the primitive pads: 10 held bytes still
  // become a 12-byte block.
  qvo_write_raw(wd, QVO_CODE_DATA, size_t(std::min<int64_t>(length, MEM_block_length(data))), data);
}

/* ---------------------------------------------------------------------- */
/* Modifiers                                                               */

static void qvo_write_meshdeform(WriteData *wd, const MeshDeformModifierData *mmd)
{
  // Negative counts become 0 before any arithmetic, and 64-bit products keep large ones exact:
  // 200,000,000 cage vertices need 2,400,000,000 bytes, more than an int can hold.
  const int64_t totvert = std::max(mmd->totvert, 0);
  const int64_t totcagevert = std::max(mmd->totcagevert, 0);
  qvo_write_struct_held(wd, "MDefInfluence", mmd->totinfluence, mmd->bindinfluences,
                        sizeof(MDefInfluence));
  // The offsets array has one entry more than there are vertices, so 100 vertices give 101 ints,
  // or 404 bytes.
  qvo_write_raw_held(wd, (totvert + 1) * int64_t(sizeof(int)), mmd->bindoffsets);
  qvo_write_raw_held(wd, totcagevert * 3 * int64_t(sizeof(float)), mmd->bindcagecos);
  // The cell count is not stored but derived from dyngridsize, so it is held to the allocation
  // like the stored counts.
  qvo_write_struct_held(wd, "MDefCell", qvo_mdef_grid_cells(mmd->dyngridsize), mmd->dyngrid,
                        sizeof(MDefCell));
  qvo_write_struct_held(wd, "MDefInfluence", mmd->totinfluence, mmd->dyninfluences,
                        sizeof(MDefInfluence));
  qvo_write_raw_held(wd, totvert * int64_t(sizeof(int)), mmd->dynverts);
}

// Null settings need no test of their own, since qvo_write_struct skips null data. sim_parms is
// tested only because effector_weights is read through it.
static void qvo_write_cloth(WriteData *wd, ClothModifierData *cmd)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "ClothSimSettings", 1, cmd->sim_parms);
  qvo_write_struct(wd, QVO_CODE_DATA, "ClothCollSettings", 1, cmd->coll_parms);
  if (cmd->sim_parms) {
    qvo_write_struct(wd, QVO_CODE_DATA, "EffectorWeights", 1, cmd->sim_parms->effector_weights);
  }
  qvo_write_pointcaches(wd, &cmd->ptcaches);
}

static void qvo_write_smoke(WriteData *wd, SmokeModifierData *smd)
{
  // The type bits are tested in order and the first match decides: with the domain bit set, flow
  // and collision settings are not written, even when domain itself is null.
  if (smd->type & MOD_SMOKE_TYPE_DOMAIN) {
    if (SmokeDomainSettings *domain = smd->domain) {
      qvo_write_struct(wd, QVO_CODE_DATA, "SmokeDomainSettings", 1, domain);
      qvo_write_struct(wd, QVO_CODE_DATA, "EffectorWeights", 1, domain->effector_weights);
      qvo_write_pointcaches(wd, &domain->ptcaches[0]);
      // A domain carries two separate point cache lists, and both follow its settings record.
      qvo_write_pointcaches(wd, &domain->ptcaches[1]);
    }
  } else if (smd->type & MOD_SMOKE_TYPE_FLOW) {
    qvo_write_struct(wd, QVO_CODE_DATA, "SmokeFlowSettings", 1, smd->flow);
  } else if (smd->type & MOD_SMOKE_TYPE_COLL) {
    qvo_write_struct(wd, QVO_CODE_DATA, "SmokeCollSettings", 1, smd->coll);
  }
}

// Each modifier's record goes out before the blocks it owns. A type without a registry entry ends
// the whole walk, so the modifiers after it are not written either, while a struct missing from
// the schema skips just that one modifier.
void qvo_write_modifiers(WriteData *wd, ListBase *modifiers)
{
  for (ModifierData *md = static_cast<ModifierData *>(modifiers->first); md; md = md->next) {
    const ModifierTypeRecord *mti = QKE_modifier_typeinfo_get(md->type);
    if (!mti) {
      return;
    }
    const int index = SDNA_struct_index(wd->schema, mti->structName);
    if (index < 0) {
      /* The primitive reports the missing struct; the modifier's sub-blocks would be orphans. */
      qvo_write_struct(wd, QVO_CODE_DATA, mti->structName, 1, md);
      continue;
    }
    /* A record shorter than its type's struct would be read past its end: it ends the walk
     * like a type the registry does not know. */
    if (MEM_block_length(md) < size_t(SDNA_struct_length(wd->schema, index))) {
      return;
    }
    qvo_write_struct(wd, QVO_CODE_DATA, mti->structName, 1, md);
    // The casts below rely on the length check above: md is by now known to be at least as long as
    // the schema's struct for its type.
    switch (md->type) {
    case MODIFIER_TYPE_HOOK: {
      const HookModifierData *hmd = reinterpret_cast<const HookModifierData *>(md);
      qvo_write_raw_held(wd, int64_t(hmd->totindex) * int64_t(sizeof(int)), hmd->indexar);
      break;
    }
    case MODIFIER_TYPE_MESHDEFORM:
      qvo_write_meshdeform(wd, reinterpret_cast<const MeshDeformModifierData *>(md));
      break;
    case MODIFIER_TYPE_CLOTH:
      qvo_write_cloth(wd, reinterpret_cast<ClothModifierData *>(md));
      break;
    case MODIFIER_TYPE_FLUIDSIM:
      qvo_write_struct(wd, QVO_CODE_DATA, "FluidsimSettings", 1,
                       reinterpret_cast<const FluidsimModifierData *>(md)->fss);
      break;
    case MODIFIER_TYPE_SMOKE:
      qvo_write_smoke(wd, reinterpret_cast<SmokeModifierData *>(md));
      break;
    // Any other type gets its record alone.
    default:
      break;
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Objects                                                                 */

static void qvo_write_object_physics(WriteData *wd, Object *ob)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "PartDeflect", 1, ob->pd);
  // The soft body is tested here because its caches and weights are reached through it; the other
  // two pointers go straight to the primitive, which accepts null.
  if (SoftBody *sb = ob->soft) {
    qvo_write_struct(wd, QVO_CODE_DATA, "SoftBody", 1, sb);
    qvo_write_pointcaches(wd, &sb->ptcaches);
    qvo_write_struct(wd, QVO_CODE_DATA, "EffectorWeights", 1, sb->effector_weights);
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "BulletSoftBody", 1, ob->bsoft);
}

static void qvo_write_object(WriteData *wd, Object *ob)
{
  qvo_write_struct(wd, QVO_idcode_block_code(ID_OB), "Object", 1, ob);
  qvo_write_id_properties_of(wd, &ob->id);
  qvo_write_animdata(wd, ob->adt);
  // totcol is only a claim about the array: with 5 slots counted and a 24-byte block of 8-byte
  // pointers, 3 are written.
  if (ob->mat && ob->totcol > 0) {
    const int held = int(MEM_block_length(ob->mat) / sizeof(void *));
    qvo_write_pointer_array(wd, std::min(ob->totcol, held), ob->mat);
  }
  // One byte per material slot, so totcol serves directly as the byte length.
  qvo_write_raw_held(wd, ob->totcol, ob->matbits);
  qvo_write_logic_bricks(wd, ob);
  qvo_write_pose(wd, ob, ob->pose);
  for (bDeformGroup *dg = static_cast<bDeformGroup *>(ob->defbase.first); dg; dg = dg->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "bDeformGroup", 1, dg);
  }
  qvo_write_constraints(wd, &ob->constraints);
  if (const bMotionPath *mpath = ob->mpath) {
    qvo_write_struct(wd, QVO_CODE_DATA, "bMotionPath", 1, mpath);
    qvo_write_struct_held(wd, "bMotionPathVert", mpath->length, mpath->points,
                          sizeof(bMotionPathVert));
  }
  qvo_write_object_physics(wd, ob);
  qvo_write_particle_systems(wd, &ob->particlesystem);
  qvo_write_modifiers(wd, &ob->modifiers);
}

static void qvo_write_objects(WriteData *wd, ListBase *list)
{
  for (Object *ob = static_cast<Object *>(list->first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    // Objects that are not selected leave no blocks at all, neither the record nor what they own.
    if (qvo_writer_selects(wd, &ob->id)) {
      qvo_write_object(wd, ob);
    }
  }
  // Null data empties the buffer once after the whole list, also when no object was written.
  qvo_write_bytes(wd, nullptr, 0);
}

void qvo_register_object_writer(void)
{
  // The dispatch writes nothing for a type whose slot is null, so this has to run before the first
  // save for objects to be in the document.
  if (QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(ID_OB)) {
    *slot = qvo_write_objects;
  }
}
