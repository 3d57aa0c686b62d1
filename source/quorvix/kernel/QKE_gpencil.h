/* Grease-pencil data blocks: creation, layers and the active layer, frames added in order and
 * looked up for a scene frame, and freeing. Main thread. */
#pragma once

#include "gpencil_types.h"

/* A new block in the current main database with flag 22 (cursor draw mode, bits 0x2 and 0x4);
 * null without a main database or on no memory. */
bGPdata *QKE_gpencil_data_create(const char *name);
/* A new layer "GP_Layer" (made unique with '.'), appended and made the only active one; null
 * without gpd or on no memory. */
bGPDlayer *QKE_gpencil_layer_create(bGPdata *gpd);
/* The first active layer, or null (also without gpd). */
bGPDlayer *QKE_gpencil_layer_active_get(bGPdata *gpd);
/* Makes layer the only active one; nothing when any argument is missing or gpd has no layers. */
void QKE_gpencil_layer_active_set(bGPdata *gpd, bGPDlayer *layer);
/* Frees the active layer with everything it holds; nothing without gpd or an active layer. */
void QKE_gpencil_layer_active_delete(bGPdata *gpd);

/* A new frame numbered framenum, inserted in order; null without a layer, for numbers below 1
 * and, after a console line, for a number the layer already has. */
bGPDframe *QKE_gpencil_frame_create(bGPDlayer *layer, int framenum);
/* Sets and returns the layer's active frame for scene frame framenum (below 1 is 1): the frame
 * showing at that frame, or with add_new the frame of exactly that number, made when missing.
 * A locked layer or a frame being painted keeps its active frame. Null without a layer or when
 * nothing fits (with a console line). */
bGPDframe *QKE_gpencil_frame_at(bGPDlayer *layer, int framenum, int add_new);
/* Frees frame with its strokes, which the layer then no longer has active. */
void QKE_gpencil_frame_delete(bGPDlayer *layer, bGPDframe *frame);

void QKE_gpencil_frame_free_strokes(bGPDframe *frame);
void QKE_gpencil_layer_free_frames(bGPDlayer *layer);
/* Frees every layer of list with all it holds; the list ends empty. */
void QKE_gpencil_layers_free(ListBase *list);
/* Frees the block's layers (not the record). */
void QKE_gpencil_data_free(bGPdata *gpd);

/* Fills the grease-pencil type's free slot; called by QKE_kernel_init. */
void QKE_gpencil_idtype_init(void);
