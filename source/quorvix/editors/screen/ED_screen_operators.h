/* The screen's region, screen, scene and history operators. Main thread only. */
#pragma once

struct wmOperatorType;

/* RegionView3D.rflag bit quad view clears when it ends. */
#define RV3D_QUAD_CLIPPING 0x4

/* SCENE_OT_new's "type" values. */
enum {
  SCENE_NEW_EMPTY = 0,
  SCENE_NEW_LINK_OBJECTS,
  SCENE_NEW_LINK_OBJECT_DATA,
  SCENE_NEW_FULL_COPY
};

void SCREEN_OT_region_quadview(wmOperatorType *ot);
void SCREEN_OT_region_flip(wmOperatorType *ot);
void SCREEN_OT_header_flip(wmOperatorType *ot);
void SCREEN_OT_header_toolbox(wmOperatorType *ot);

void SCREEN_OT_screen_set(wmOperatorType *ot);
void SCREEN_OT_screen_full_area(wmOperatorType *ot);
void SCREEN_OT_back_to_previous(wmOperatorType *ot);
void SCREEN_OT_userpref_show(wmOperatorType *ot);
void SCREEN_OT_new(wmOperatorType *ot);
void SCREEN_OT_delete(wmOperatorType *ot);
void SCENE_OT_new(wmOperatorType *ot);
void SCENE_OT_delete(wmOperatorType *ot);

void SCREEN_OT_repeat_last(wmOperatorType *ot);
void SCREEN_OT_repeat_history(wmOperatorType *ot);
void SCREEN_OT_redo_last(wmOperatorType *ot);
