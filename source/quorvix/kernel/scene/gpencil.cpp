/*
 * Keeps layers, frames and strokes as nested linked lists, and creates, finds and frees them.
 * QKE_gpencil_frame_create inserts frames by ascending number and refuses duplicates, and the
 * searches in QKE_gpencil_frame_at rely on that order to stop early. The layer's actframe holds
 * the result of the last lookup and is where the next one starts, so the functions that free
 * frames also reset it. Freeing runs from the strokes upward, and QKE_gpencil_idtype_init
 * registers it as the free callback for the ID_GD type.
 */
#include "QKE_gpencil.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

bGPdata *QKE_gpencil_data_create(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  bGPdata *gpd = reinterpret_cast<bGPdata *>(QKE_id_create_in_list(&main->gpencil, ID_GD, name));
  if (gpd) {
    gpd->flag = GP_DATA_VIEWALIGN | GP_DATA_DISPINFO | GP_DATA_EXPAND;
  }
  return gpd;
}

bGPDlayer *QKE_gpencil_layer_create(bGPdata *gpd)
{
  if (!gpd) {
    return nullptr;
  }
  bGPDlayer *layer = MEM_calloc_struct<bGPDlayer>("bGPDlayer");
  if (!layer) {
    return nullptr;
  }
  // The layer joins the list before it is named, because the name is made unique against the
  // members of that list.
  QVI_list_push_back(&gpd->layers, layer);
  layer->color[3] = 0.9f;
  layer->thickness = 3;
  QVI_list_make_unique_name(&gpd->layers, layer, "GP_Layer", '.', offsetof(bGPDlayer, info),
                            sizeof(layer->info));
  QKE_gpencil_layer_active_set(gpd, layer);
  return layer;
}

bGPDlayer *QKE_gpencil_layer_active_get(bGPdata *gpd)
{
  if (!gpd) {
    return nullptr;
  }
  for (bGPDlayer *layer = static_cast<bGPDlayer *>(gpd->layers.first); layer; layer = layer->next) {
    if (layer->flag & GP_LAYER_ACTIVE) {
      return layer;
    }
  }
  return nullptr;
}

// Clears the flag on every layer before setting it on one, so at most one layer of the list is
// active. A null active returns early and leaves the present choice alone.
void QKE_gpencil_layer_active_set(bGPdata *gpd, bGPDlayer *active)
{
  if (!gpd || !gpd->layers.first || !active) {
    return;
  }
  for (bGPDlayer *layer = static_cast<bGPDlayer *>(gpd->layers.first); layer; layer = layer->next) {
    layer->flag &= ~GP_LAYER_ACTIVE;
  }
  active->flag |= GP_LAYER_ACTIVE;
}

// No other layer is chosen afterwards, so QKE_gpencil_layer_active_get gives null until one is set
// or created.
void QKE_gpencil_layer_active_delete(bGPdata *gpd)
{
  bGPDlayer *layer = QKE_gpencil_layer_active_get(gpd);
  if (!layer) {
    return;
  }
  QKE_gpencil_layer_free_frames(layer);
  QVI_list_unlink(&gpd->layers, layer);
  MEM_free_block(layer);
}

// Numbers start at 1. With frames 1, 5 and 9, number 7 goes before 9, number 12 finds no greater
// frame and is appended, and number 5 is refused with null.
bGPDframe *QKE_gpencil_frame_create(bGPDlayer *layer, int framenum)
{
  if (!layer || framenum < 1) {
    return nullptr;
  }
  bGPDframe *after = nullptr; /* the first frame of a greater number */
  for (bGPDframe *frame = static_cast<bGPDframe *>(layer->frames.first); frame; frame = frame->next) {
    if (frame->framenum == framenum) {
      std::printf("Error: frame (%d) existed already for this layer \n", framenum);
      return nullptr;
    }
    if (frame->framenum > framenum) {
      after = frame;
      break;
    }
  }
  bGPDframe *frame = MEM_calloc_struct<bGPDframe>("bGPDframe");
  if (!frame) {
    return nullptr;
  }
  frame->framenum = framenum;
  if (after) {
    QVI_list_insert_before(&layer->frames, after, frame);
  }
  else {
    QVI_list_push_back(&layer->frames, frame);
  }
  return frame;
}

/* The found frame when it has the number, else a new one; made active. */
static void frame_take_or_add(bGPDlayer *layer, bGPDframe *found, int framenum)
{
  if (found && found->framenum == framenum) {
    layer->actframe = found;
  }
  else {
    // If the creation fails, actframe becomes null and QKE_gpencil_frame_at returns that null.
    layer->actframe = QKE_gpencil_frame_create(layer, framenum);
  }
}

bGPDframe *QKE_gpencil_frame_at(bGPDlayer *layer, int framenum, int add_new)
{
  if (!layer) {
    return nullptr;
  }
  if (framenum < 1) {
    framenum = 1;
  }
  bGPDframe *first = static_cast<bGPDframe *>(layer->frames.first);
  bGPDframe *last = static_cast<bGPDframe *>(layer->frames.last);
  bGPDframe *active = layer->actframe;
  if (active) {
    // A locked layer, or an active frame with GP_FRAME_PAINT set, keeps its frame whatever number
    // is asked for, even with add_new. This holds only while there is an active frame; otherwise
    // the search below runs.
    if ((layer->flag & (GP_LAYER_LOCKED | GP_LAYER_FRAMELOCK)) || (active->flag & GP_FRAME_PAINT)) {
      return active;
    }
    bGPDframe *found = nullptr;
    const bool forward = active->framenum < framenum;
    if (forward) {
      // With frames 1, 5, 9 and frame 1 active, number 7 stops at 5 because the next frame is past
      // 7. Number 12 finds nothing, since 9 has no next frame; the code below then adds a frame or
      // settles on the last one.
      for (bGPDframe *frame = active; frame; frame = frame->next) {
        if (frame->framenum == framenum || (frame->next && frame->next->framenum > framenum)) {
          found = frame;
          break;
        }
      }
    }
    else {
      for (bGPDframe *frame = active; frame; frame = frame->prev) {
        if (frame->framenum <= framenum) {
          found = frame;
          break;
        }
      }
    }
    if (add_new) {
      frame_take_or_add(layer, found, framenum);
    }
    else {
      layer->actframe = found ? found : (forward ? last : first);
    }
  }
  else if (first) {
    bGPDframe *found = nullptr;
    // Starts from the nearer end. With first 1 and last 20, number 15 is 5 from the end and 14
    // from the start, so the walk goes backwards. Both walks look for the last frame not beyond
    // the number.
    if (std::abs(framenum - last->framenum) < std::abs(framenum - first->framenum)) {
      for (bGPDframe *frame = last; frame; frame = frame->prev) {
        if (frame->framenum <= framenum) {
          found = frame;
          break;
        }
      }
    }
    else {
      for (bGPDframe *frame = first; frame && frame->framenum <= framenum; frame = frame->next) {
        found = frame;
      }
    }
    if (add_new) {
      frame_take_or_add(layer, found, framenum);
    }
    else if (found) {
      layer->actframe = found;
    }
    else {
      // Reached when the number lies before the first frame, such as 3 when the list starts at 10.
      // actframe is still null here and is what gets returned.
      std::printf("Error: cannot find appropriate gp-frame \n");
    }
  }
  else if (add_new) {
    layer->actframe = QKE_gpencil_frame_create(layer, framenum);
  }
  return layer->actframe;
}

void QKE_gpencil_frame_delete(bGPDlayer *layer, bGPDframe *frame)
{
  if (!layer || !frame) {
    return;
  }
  QKE_gpencil_frame_free_strokes(frame);
  QVI_list_unlink(&layer->frames, frame);
  MEM_free_block(frame);
  // Reset whichever frame was deleted, so the next lookup starts from an end of the list and not
  // from a freed frame.
  layer->actframe = nullptr;
}

void QKE_gpencil_frame_free_strokes(bGPDframe *frame)
{
  if (!frame) {
    return;
  }
  while (bGPDstroke *stroke = static_cast<bGPDstroke *>(frame->strokes.first)) {
    QVI_list_unlink(&frame->strokes, stroke);
    if (stroke->points) {
      MEM_free_block(stroke->points);
    }
    MEM_free_block(stroke);
  }
}

void QKE_gpencil_layer_free_frames(bGPDlayer *layer)
{
  if (!layer) {
    return;
  }
  while (bGPDframe *frame = static_cast<bGPDframe *>(layer->frames.first)) {
    QKE_gpencil_frame_free_strokes(frame);
    QVI_list_unlink(&layer->frames, frame);
    MEM_free_block(frame);
  }
  layer->actframe = nullptr;
}

void QKE_gpencil_layers_free(ListBase *list)
{
  if (!list) {
    return;
  }
  while (bGPDlayer *layer = static_cast<bGPDlayer *>(list->first)) {
    QKE_gpencil_layer_free_frames(layer);
    QVI_list_unlink(list, layer);
    MEM_free_block(layer);
  }
}

// Frees what the block contains but not the block itself.
void QKE_gpencil_data_free(bGPdata *gpd)
{
  if (gpd) {
    QKE_gpencil_layers_free(&gpd->layers);
  }
}

static void gpencil_free_id(ID *id)
{
  QKE_gpencil_data_free(reinterpret_cast<bGPdata *>(id));
}

void QKE_gpencil_idtype_init(void)
{
  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_GD)) {
    ops->free = gpencil_free_id;
  }
}
