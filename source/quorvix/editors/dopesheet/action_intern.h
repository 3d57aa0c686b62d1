/* Inside the dopesheet: its space flags and modes, row layout, region callbacks and the
 * selection helpers its operators share. Main thread. */
#pragma once

struct ARegion;
struct AnimFilterContext;
struct SpaceAction;
struct View2D;
struct bAnimListElem;
struct bContext;
struct wmNoticeEntry;
struct wmOperatorType;
struct rctf;

/* SpaceAction.flag */
#define SACTION_MOVING 0x1
#define SACTION_SLIDERS 0x2
#define SACTION_DRAWTIME 0x4
#define SACTION_NODRAWCFRANUM 0x100
#define SACTION_TEMP_NEEDCHANSYNC 0x200
#define SACTION_NOREALTIMEUPDATES 0x400
#define SACTION_MARKERS_MOVE 0x800

/* SpaceAction.mode */
#define SACTCONT_ACTION 0
#define SACTCONT_SHAPEKEY 1
#define SACTCONT_GPENCIL 2
#define SACTCONT_DOPESHEET 3

#define SACTSNAP_FRAME 2

/* Rows in view units: 16 high, 18 apart, the first centred at -16. */
#define ACHANNEL_HEIGHT 16.0f
#define ACHANNEL_HEIGHT_HALF 8.0f
#define ACHANNEL_STEP 18.0f
#define ACHANNEL_FIRST (-16.0f)
#define DOPESHEET_HEADER_HEIGHT 26
#define DOPESHEET_CHANNELS_WIDTH 200

/* Total height of count rows. */
float dopesheet_list_height(int count);
/* Whether the row centred at y shows: its lower or upper edge strictly inside the view. */
bool dopesheet_row_visible(const View2D *v2d, float y);

/* What the space listener does with a notifier. */
enum {
  DOPESHEET_NOTICE_NONE = 0,
  DOPESHEET_NOTICE_SYNC,    /* channel sync pending, then an area refresh */
  DOPESHEET_NOTICE_REFRESH, /* an area refresh */
  DOPESHEET_NOTICE_REDRAW,  /* the whole area redraws */
};
int dopesheet_space_notice_effect(const wmNoticeEntry *note);
bool dopesheet_main_region_listens(const wmNoticeEntry *note);
bool dopesheet_channel_region_listens(const wmNoticeEntry *note);
bool dopesheet_header_region_listens(const wmNoticeEntry *note);

void dopesheet_main_region_draw(const bContext *C, ARegion *region);
void dopesheet_channel_region_draw(const bContext *C, ARegion *region);
void draw_dopesheet_channel_list(const bContext *C, AnimFilterContext *ac, SpaceAction *saction,
                                 ARegion *region);
void draw_dopesheet_key_rows(AnimFilterContext *ac, SpaceAction *saction, ARegion *region);

/* ---- selection ---- */

void dopesheet_select_operatortypes(void);
void dopesheet_set_all_keys(AnimFilterContext *ac, bool test, short sel);
/* rect in view units; range mode 0 box, 1 frame range on every row, 2 whole rows. */
void dopesheet_border_select(AnimFilterContext *ac, const rctf *rect, short mode, short selectmode);
/* side 1 left of the current frame, 2 right. */
void dopesheet_select_side(AnimFilterContext *ac, short side, short selectmode);
/* The key click at region pixels (x, y). */
void mouse_action_keys(AnimFilterContext *ac, const int mval[2], short selectmode, bool column);
