/* Internals of the logic editor shared by its space, operators, brick window, states and links. */
#pragma once

#include "ED_logic.h"

#include "QKE_sca.h"

#include "RNA_types.h"

struct ARegion;
struct bActuator;
struct bContext;
struct bController;
struct bSensor;
struct Main;
struct Object;
struct ScrArea;
struct SpaceLogic;
struct uiBlock;
struct uiLayout;
struct wmKeyConfig;
struct wmNoticeEntry;
struct wmOperatorType;

/* SpaceLogic.scaflag: the filter toggles of the three columns. */
#define BUTS_SENS_SEL 1
#define BUTS_SENS_ACT 2
#define BUTS_SENS_LINK 4
#define BUTS_CONT_SEL 8
#define BUTS_CONT_ACT 16
#define BUTS_CONT_LINK 32
#define BUTS_ACT_SEL 64
#define BUTS_ACT_ACT 128
#define BUTS_ACT_LINK 256
#define BUTS_SENS_STATE 512
#define BUTS_ACT_STATE 1024
#define LOGIC_SCAFLAG_ALL 2047
/* The "Sel" and "Act" bits of all columns: the objects unique brick names are checked against. */
#define LOGIC_FILTER_NAMES 219

/* Object.scaflag */
#define OB_SHOWSENS 0x40
#define OB_SHOWACT 0x80
#define OB_ADDSENS 0x100
#define OB_ADDCONT 0x200
#define OB_ADDACT 0x400
#define OB_SHOWCONT 0x800
#define OB_ALLSTATE 0x1000
#define OB_INITSTBIT 0x2000
#define OB_DEBUGSTATE 0x4000

/* Object.scavisflag (run time) */
#define OB_VIS_SENS 1
#define OB_VIS_CONT 2
#define OB_VIS_ACT 4

/* Brick flag bits beyond the kernel's shown and new bits. */
#define LOGIC_BRICK_DEL 0x2
#define ACT_LINKED 0x8
#define ACT_VISIBLE 0x10
#define SENS_VISIBLE 0x10
#define CONT_PRIO 0x10
#define LOGIC_BRICK_PIN 0x20

/* All 30 logic states. */
#define OB_MAX_STATES 30
#define OB_STATE_ALL 0x3fffffff

/* The most objects the columns show, and the largest link array kept. */
#define LOGIC_MAX_OBJECTS 24
#define LOGIC_MAX_LINKS 32767

/* Block events of the brick window. */
enum {
  B_ADD_SENS = 2703,
  B_CHANGE_SENS = 2704,
  B_DEL_SENS = 2705,
  B_ADD_CONT = 2706,
  B_CHANGE_CONT = 2707,
  B_DEL_CONT = 2708,
  B_ADD_ACT = 2709,
  B_CHANGE_ACT = 2710,
  B_DEL_ACT = 2711,
  B_SOUNDACT_BROWSE = 2712,
  B_SET_STATE_BIT = 2718,
  B_INIT_STATE_BIT = 2719,
};

/* ---- space (space_logic.cpp) ---- */

/* Whether a main or properties region redraws on the notifier. */
bool logic_region_listens(const wmNoticeEntry *note);
void logic_header_region_draw(const bContext *C, ARegion *region);
void logic_operatortypes(void);
void logic_keymap(wmKeyConfig *keyconf);
/* The area's properties region, or a hidden one inserted after the header; null without
 * a header. */
ARegion *logic_properties_region_find_or_add(ScrArea *area);

/* ---- brick operators (logic_ops.cpp) ---- */

/* Makes name unique among the game properties and bricks of the objects the name filter
 * gathers; name holds 32 bytes. */
void logic_make_unique_brick_name(bContext *C, char *name);
/* The kind names of collapsed headers; "unknown" for values outside the tables. */
const char *logic_sensor_kind_name(int type);
const char *logic_controller_kind_name(int type);
const char *logic_actuator_kind_name(int type);
/* The lowest of the 30 state bits set in state, else state 1; examined_bits 30 or 32. */
int logic_first_state_bit(int state, int examined_bits);
/* Frees the controller (actuator) after taking it out of every sensor's (controller's) links
 * and out of its owner's list. */
void logic_controller_remove(Object *owner, bController *cont);
void logic_actuator_remove(Object *owner, bActuator *act);
void logic_sensor_remove(Object *owner, bSensor *sens);

/* ---- brick window (logic_window.cpp) ---- */

/* The objects the filter bits select (at most 24, main-database order) in a new "idar" array,
 * or null with count 0. */
Object **logic_gather_objects(bContext *C, int *r_count, short filter);
void logic_brick_event(bContext *C, void *arg, int event);
void logic_move_sensor(bContext *C, bSensor *sens, bool up);
void logic_move_controller(bContext *C, bController *cont, bool up);
void logic_move_actuator(bContext *C, bActuator *act, bool up);
/* Column popup menus: events 0 to 3 over the gathered objects; column 0 sensors, 1 controllers,
 * 2 actuators. */
void logic_column_menu_event(bContext *C, int column, int event);
/* The popup of a column's head button; arg: the column as a pointer-sized value. */
uiBlock *logic_column_menu(bContext *C, ARegion *region, void *arg);
/* The main region's brick editor; the drawing follows the window manager's debug value. */
void logic_draw_bricks(const bContext *C, ARegion *region);
void logic_draw_bricks_old_style(bContext *C, ARegion *region);
void logic_draw_bricks_layouts(bContext *C, ARegion *region);
/* Both drawings: the block "buttonswin %p" with the event handler and the gathered objects
 * (visibility bits cleared); the end composes the link lines, draws and frees the array. */
uiBlock *logic_bricks_begin(const bContext *C, ARegion *region, Object ***r_objects,
                            int *r_count);
void logic_bricks_end(const bContext *C, uiBlock *block, Object **objects);
/* Whether a collapsed or drawn sensor is shown under the State filter (data-access rule). */
bool logic_sensor_shown_by_state(const SpaceLogic *slogic, const Object *ob, const bSensor *sens,
                                 uiBlock *block);

/* ---- states (logic_state.cpp) ---- */

/* The 1-based number of the mask's lowest state bit, 0 without one, as text. */
void logic_state_index_label(int state_mask, char *out, int size);
/* A toggle changed bit in *state: keeps only that bit unless shift held and states remain. */
void logic_state_changed(int *state, int bit, bool shift);
/* The object state menu: 0 set all, 1 recall init state, 2 store init state. */
void logic_object_state_menu_event(Object *ob, int event);
/* Events 2718 and 2719 over every object of main. */
void logic_state_request_event(Main *main, int event);
/* Old-style state panel below an object row, and the state grid of 30 toggles on bits: groups
 * of five 65 apart, tooltips from ob's controllers; exclusive buttons follow the object state
 * rule (a plain click keeps only that state, Shift toggles, never empty). */
void logic_state_panel_old_style(bContext *C, uiBlock *block, Object *ob, int y);
void logic_state_grid(uiBlock *block, int *bits, int x, int top_y, int bottom_y, Object *ob,
                      bool object_state);
/* The old-style state index button of a controller, opening its state menu. */
struct uiBut *logic_controller_state_button(uiBlock *block, bController *cont, int x, int y);
/* The data-access state box of the controllers column. */
void logic_state_box_layout(uiLayout *layout, Object *ob);
/* Name of the first controller of ob in the state bit (list order), or "". */
const char *logic_state_tooltip(const Object *ob, int bit);

/* ---- links (logic_links.cpp) ---- */

void LOGIC_OT_links_cut(wmOperatorType *ot);
/* Cuts every link line of the region's blocks crossing the path (view coordinates). */
int logic_links_cut(ARegion *region, const float (*path)[2], int count);

/* ---- panels (logic_panels_*.cpp) ---- */

/* Event 2712: the chosen sound of the first object's sound actuators. */
void logic_sound_actuator_browse(Main *main);

/* Old-style kind panels below a brick's row at y; return the panel height. */
int logic_sensor_panel_old_style(bContext *C, uiBlock *block, Object *ob, bSensor *sens, int x,
                                 int y, int width);
int logic_controller_panel_old_style(uiBlock *block, bController *cont, int x, int y, int width);
int logic_actuator_panel_old_style(bContext *C, uiBlock *block, Object *ob, bActuator *act,
                                   int x, int y, int width);
/* Data-access kind panels. */
void logic_sensor_panel_layout(uiLayout *layout, PointerRNA *ptr, Object *ob);
void logic_controller_panel_layout(uiLayout *layout, PointerRNA *ptr);
void logic_actuator_panel_layout(bContext *C, uiLayout *layout, PointerRNA *ptr, Object *ob);
