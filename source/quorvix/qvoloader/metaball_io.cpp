/* Metaball data blocks in documents: the record with its properties, material slots, animation
 * data and elements; their restore, the materials' library linking and expansion. */
#include "session_io.h"

#include "datablock_io.h"
#include "readfile_library.h"
#include "writefile_intern.h"

#include "QVO_format.h"

#include "MEM_guardedalloc.h"

#include "id_types.h"
#include "material_types.h"
#include "metaball_types.h"

#include <algorithm>

// Each selected block is written as its own record, followed by the data it points to. The reader
// later uses the addresses stored in the record to find those pieces again.
static void qvo_write_metaballs(WriteData *wd, ListBase *list)
{
  for (MetaBall *mb = static_cast<MetaBall *>(list->first); mb;
       mb = static_cast<MetaBall *>(mb->id.next)) {
    if (!qvo_writer_selects(wd, &mb->id)) {
      continue;
    }
    qvo_write_struct(wd, QVO_idcode_block_code(ID_MB), "MetaBall", 1, mb);
    qvo_write_id_properties_of(wd, &mb->id);
    qvo_write_pointer_array(wd, mb->totcol, mb->mat);
    qvo_write_animdata(wd, mb->adt);
    for (const MetaElem *ml = static_cast<MetaElem *>(mb->elems.first); ml; ml = ml->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "MetaElem", 1, ml);
    }
  }
}

static void qvo_restore_metaball(FileData *fd, Main * /*main*/, ID *id)
{
  MetaBall *mb = reinterpret_cast<MetaBall *>(id);
  // Keeps a copy with the stored addresses while the pointers in the block itself are cleared.
  // Each pointer that should survive therefore has to be put back explicitly below.
  const MetaBall stored = qvo_take_pointers(fd, "MetaBall", mb);
  mb->id = stored.id;
  mb->adt = stored.adt;
  qvo_restore_animdata(fd, &mb->adt);

  int totcol = mb->totcol;
  // The array is restored here, but its entries remain stored addresses until qvo_resolve_metaball
  // turns them into materials.
  mb->mat = reinterpret_cast<Material **>(qvo_new_pointer_array(fd, stored.mat, 0));
  if (mb->mat) {
    // The count is cut to what the array really holds, so later loops stay inside it. With 8-byte
    // pointers, a 24-byte block has 3 slots: a stored totcol of 5 becomes 3, and a negative one
    // becomes 0.
    totcol = std::clamp(totcol, 0, int(MEM_block_length(mb->mat) / sizeof(void *)));
  }
  // The MAXMAT limit is applied before narrowing to short. Without an array the count is 0,
  // whatever was stored.
  mb->totcol = short(mb->mat ? std::min(totcol, int(MAXMAT)) : 0);

  mb->elems = stored.elems;
  qvo_relink_list(fd, &mb->elems, "MetaElem");
  for (MetaElem *ml = static_cast<MetaElem *>(mb->elems.first); ml; ml = ml->next) {
    /* Evaluation data of a stored element are stale addresses. */
    ml->bb = nullptr;
    ml->mat = ml->imat = nullptr;
  }
  /* disp, editelems, bb and lastelem stay cleared; ipo waits for library linking. */
  mb->ipo = stored.ipo;
}

static void qvo_resolve_metaball(FileData *fd, Main * /*main*/, ID *id)
{
  MetaBall *mb = reinterpret_cast<MetaBall *>(id);
  qvo_resolve_animdata(fd, id, mb->adt);
  // Slots are resolved in place and may end up null, so the count stays the same and slot
  // positions keep their meaning.
  if (mb->mat) {
    for (int a = 0; a < mb->totcol; a++) {
      qvo_resolve_id(fd, id, &mb->mat[a], ID_MA, 1);
    }
  } else {
    mb->totcol = 0;
  }
  qvo_resolve_id(fd, id, &mb->ipo, ID_IP, 1);
}

// Brings in the blocks this metaball depends on, through its material slots and its animation
// data. Empty slots are skipped.
static void qvo_expand_metaball(FileData *fd, Main *main, ID *id)
{
  MetaBall *mb = reinterpret_cast<MetaBall *>(id);
  if (mb->mat) {
    for (int a = 0; a < mb->totcol; a++) {
      if (mb->mat[a]) {
        qvo_expand_pointer(fd, main, mb->mat[a]);
      }
    }
  }
  qvo_expand_animdata(fd, main, mb->adt);
}

void qvo_register_metaball_io(void)
{
  // A null slot means there is nowhere to register, so that step is passed over and the others
  // still happen.
  if (QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(ID_MB)) {
    *slot = qvo_write_metaballs;
  }
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_MB)) {
    slots->direct_link = qvo_restore_metaball;
    slots->lib_link = qvo_resolve_metaball;
  }
  if (QVO_ExpandFn *slot = qvo_expand_rule_slot(ID_MB)) {
    *slot = qvo_expand_metaball;
  }
}
