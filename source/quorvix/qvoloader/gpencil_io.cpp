/* Grease-pencil data blocks in documents: the record with its properties, then every layer,
 * each layer's frames, each frame's strokes and each stroke's points. Reading relinks the whole
 * tree and the layers' active frames; nothing in it refers to other blocks. */
#include "session_io.h"

#include "datablock_io.h"
#include "writefile_intern.h"

#include "QVO_format.h"

#include "QKE_gpencil.h"
#include "QKE_idtype.h"

#include "gpencil_types.h"
#include "id_types.h"

// Saves each selected block as a depth-first run of records and rebuilds the tree from them on
// reading. Restoring works from the top down: a layer's frames can be walked only after their list
// is relinked, and the strokes of a frame only after that. The functions here are reached through
// the slots filled by qvo_register_gpencil_io, apart from qvo_restore_gpencil_record, which other
// files can also call directly.
static void qvo_write_gpencils(WriteData *wd, ListBase *list)
{
  for (bGPdata *gpd = static_cast<bGPdata *>(list->first); gpd;
       gpd = static_cast<bGPdata *>(gpd->id.next)) {
    if (!qvo_writer_selects(wd, &gpd->id)) {
      continue;
    }
    qvo_write_struct(wd, QVO_idcode_block_code(ID_GD), "bGPdata", 1, gpd);
    qvo_write_id_properties_of(wd, &gpd->id);
    for (const bGPDlayer *layer = static_cast<bGPDlayer *>(gpd->layers.first); layer;
         layer = layer->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "bGPDlayer", 1, layer);
      for (const bGPDframe *frame = static_cast<bGPDframe *>(layer->frames.first); frame;
           frame = frame->next) {
        qvo_write_struct(wd, QVO_CODE_DATA, "bGPDframe", 1, frame);
        for (const bGPDstroke *stroke = static_cast<bGPDstroke *>(frame->strokes.first); stroke;
             stroke = stroke->next) {
          qvo_write_struct(wd, QVO_CODE_DATA, "bGPDstroke", 1, stroke);
          // The points go out as one array, so a stroke of 12 points adds one block of 12 records;
          // a null array or a count of zero or less adds none.
          if (stroke->points && stroke->totpoints > 0) {
            qvo_write_struct(wd, QVO_CODE_DATA, "bGPDspoint", stroke->totpoints, stroke->points);
          }
        }
      }
    }
  }
}

void qvo_restore_gpencil_record(FileData *fd, bGPdata *gpd)
{
  const bGPdata stored = qvo_take_pointers(fd, "bGPdata", gpd);
  gpd->id = stored.id;
  /* sbuffer, the drawing tool's stroke, stays cleared. */
  gpd->sbuffer_size = 0;
  // The list head still holds stored addresses here, so it must be relinked before the loop below
  // follows it.
  gpd->layers = stored.layers;
  qvo_relink_list(fd, &gpd->layers, "bGPDlayer");
  for (bGPDlayer *layer = static_cast<bGPDlayer *>(gpd->layers.first); layer; layer = layer->next) {
    qvo_terminate(layer->info);
    // The stored address is set aside and the field nulled first, so a layer whose active frame is
    // not found ends with null, not an old address.
    const void *actframe = layer->actframe;
    layer->actframe = nullptr;
    qvo_relink_global_list(fd, &layer->frames, "bGPDframe");
    bGPDframe *active = static_cast<bGPDframe *>(qvo_new_global_address(fd, actframe, "bGPDframe"));
    /* Only a frame of this layer can be its active one. */
    for (bGPDframe *frame = static_cast<bGPDframe *>(layer->frames.first); frame; frame = frame->next) {
      // If the lookup gave null, or a frame that sits in another layer's list, no frame matches
      // and actframe stays null.
      if (frame == active) {
        layer->actframe = active;
      }
    }
    for (bGPDframe *frame = static_cast<bGPDframe *>(layer->frames.first); frame; frame = frame->next) {
      qvo_relink_list(fd, &frame->strokes, "bGPDstroke");
      for (bGPDstroke *stroke = static_cast<bGPDstroke *>(frame->strokes.first); stroke;
           stroke = stroke->next) {
        // The count is passed by address and stored back, so totpoints follows what the restore
        // call leaves in it.
        int count = stroke->totpoints;
        stroke->points = static_cast<bGPDspoint *>(
            qvo_restore_struct_array(fd, stroke->points, "bGPDspoint", &count));
        stroke->totpoints = count;
      }
    }
  }
}

static void qvo_restore_gpencil(FileData *fd, Main * /*main*/, ID *id)
{
  qvo_restore_gpencil_record(fd, reinterpret_cast<bGPdata *>(id));
}

static void qvo_release_gpencil(ID *id)
{
  QKE_gpencil_data_free(reinterpret_cast<bGPdata *>(id));
}

void qvo_register_gpencil_io(void)
{
  if (QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(ID_GD)) {
    *slot = qvo_write_gpencils;
  }
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_GD)) {
    slots->direct_link = qvo_restore_gpencil;
  }
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_GD);
  // A free callback that is already set is kept, while the writer and reader slots above are
  // overwritten.
  if (ops && !ops->free) {
    ops->free = qvo_release_gpencil;
  }
}
