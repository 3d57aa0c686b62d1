/* Armature data blocks in documents: the record with its properties and animation data, and its
 * bone tree (each bone, its properties, then its children); their restore, where parents are
 * taken from the tree itself and the runtime edit data stays cleared. */
#include "session_io.h"

#include "datablock_io.h"
#include "readfile_intern.h"
#include "readfile_library.h"
#include "writefile_intern.h"

#include "QVO_format.h"

#include "armature_types.h"
#include "bone_types.h"
#include "id_types.h"
#include "idprop_types.h"

static void qvo_write_bones(WriteData *wd, const ListBase *bones)
{
  for (const Bone *bone = static_cast<const Bone *>(bones->first); bone; bone = bone->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "Bone", 1, bone);
    qvo_write_id_property(wd, bone->prop);
    qvo_write_bones(wd, &bone->childbase);
  }
}

static void qvo_write_armatures(WriteData *wd, ListBase *list)
{
  for (bArmature *arm = static_cast<bArmature *>(list->first); arm;
       arm = static_cast<bArmature *>(arm->id.next)) {
    if (!qvo_writer_selects(wd, &arm->id)) {
      continue;
    }
    qvo_write_struct(wd, QVO_idcode_block_code(ID_AR), "bArmature", 1, arm);
    qvo_write_id_properties_of(wd, &arm->id);
    qvo_write_animdata(wd, arm->adt);
    qvo_write_bones(wd, &arm->bonebase);
  }
}

/* Bones of a relinked list: properties, children, and each child's parent is the bone whose list
 * holds it (a stored parent address is never trusted). */
static void qvo_restore_bones(FileData *fd, ListBase *bones, Bone *parent, int depth)
{
  qvo_relink_list(fd, bones, "Bone");
  for (Bone *bone = static_cast<Bone *>(bones->first); bone; bone = bone->next) {
    const Bone stored = qvo_take_pointers(fd, "Bone", bone);
    bone->next = stored.next;
    bone->prev = stored.prev;
    bone->parent = parent;
    qvo_terminate(bone->name);
    bone->prop = static_cast<IDProperty *>(qvo_new_struct_address(fd, stored.prop, "IDProperty", 1));
    if (bone->prop) {
      qvo_restore_idprops(fd, bone->prop, fd->flags & QVO_FD_SWITCH_ENDIAN);
    }
    bone->childbase = stored.childbase;
    if (depth < 10000) {
      qvo_restore_bones(fd, &bone->childbase, bone, depth + 1);
    }
    else {
      bone->childbase.first = bone->childbase.last = nullptr;
    }
  }
}

static void qvo_restore_armature(FileData *fd, Main * /*main*/, ID *id)
{
  bArmature *arm = reinterpret_cast<bArmature *>(id);
  const bArmature stored = qvo_take_pointers(fd, "bArmature", arm);
  arm->id = stored.id;
  arm->adt = stored.adt;
  qvo_restore_animdata(fd, &arm->adt);
  arm->bonebase = stored.bonebase;
  qvo_restore_bones(fd, &arm->bonebase, nullptr, 0);
  arm->act_bone = stored.act_bone;
  qvo_relink_shared(fd, reinterpret_cast<void **>(&arm->act_bone), "Bone", 1);
  /* edbo, act_edbone, sketch and chainbase are runtime: left cleared. */
}

static void qvo_resolve_armature(FileData *fd, Main * /*main*/, ID *id)
{
  bArmature *arm = reinterpret_cast<bArmature *>(id);
  qvo_resolve_animdata(fd, id, arm->adt);
}

void qvo_register_armature_io(void)
{
  if (QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(ID_AR)) {
    *slot = qvo_write_armatures;
  }
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_AR)) {
    slots->direct_link = qvo_restore_armature;
    slots->lib_link = qvo_resolve_armature;
  }
}
