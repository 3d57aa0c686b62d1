/* Editing the screen layout with the mouse: the action-zone operator that turns corner and
 * region-edge drags into synthetic events, and the operators that move edges, split, join,
 * swap and duplicate areas. Main thread only. */
#pragma once

struct ScrActionZone;
struct ScrArea;
struct bScreen;
struct wmOperatorType;

/* Synthetic events of recognised action-zone drags; they own their sActionzoneData. */
#define EVT_ACTIONZONE_AREA 20480
#define EVT_ACTIONZONE_REGION 20481

/* Modal values of the "Standard Modal Map". */
enum {
  KM_MODAL_CANCEL = 1,
  KM_MODAL_APPLY = 2,
  KM_MODAL_STEP10 = 3,
  KM_MODAL_STEP10_OFF = 4,
};

/* Allocation tag "sActionzoneData". */
struct sActionzoneData {
  ScrArea *area_from, *area_to;
  ScrActionZone *zone;
  int x, y;
  int gesture; /* 'n', 's', 'e', 'w' */
  int modifier;
};

/* The first area whose rectangle holds the point (bounds included), or null. */
ScrArea *screen_area_at(bScreen *screen, int x, int y);

void SCREEN_OT_actionzone(wmOperatorType *ot);
void SCREEN_OT_area_move(wmOperatorType *ot);
void SCREEN_OT_area_split(wmOperatorType *ot);
void SCREEN_OT_area_join(wmOperatorType *ot);
void SCREEN_OT_area_swap(wmOperatorType *ot);
void SCREEN_OT_area_dupli(wmOperatorType *ot);
void SCREEN_OT_region_scale(wmOperatorType *ot);
