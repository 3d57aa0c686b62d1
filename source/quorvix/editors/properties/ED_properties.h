/* The properties editor (space type 4, "Buttons"): one tab at a time of the data reached from
 * the scene or a pinned data block through a short chain of data-access pointers, the header's
 * tab buttons, the context panel with its pin, and the panel-arrangement and file-browse
 * operators. Main thread only. */
#pragma once

struct ARegion;
struct ContextDataResult;
struct ID;
struct Panel;
struct SpaceButs;
struct SpaceLink;
struct bContext;
struct uiBlock;
struct wmKeyConfig;
struct wmNoticeEntry;
struct wmWindowManager;
struct ScrArea;

/* SpaceButs.mainb: the tabs (11 names none). */
enum {
  BCONTEXT_RENDER = 0,
  BCONTEXT_SCENE = 1,
  BCONTEXT_WORLD = 2,
  BCONTEXT_OBJECT = 3,
  BCONTEXT_DATA = 4,
  BCONTEXT_MATERIAL = 5,
  BCONTEXT_TEXTURE = 6,
  BCONTEXT_PARTICLE = 7,
  BCONTEXT_PHYSICS = 8,
  BCONTEXT_BONE = 9,
  BCONTEXT_MODIFIER = 10,
  BCONTEXT_CONSTRAINT = 12,
  BCONTEXT_BONE_CONSTRAINT = 13,
  BCONTEXT_TOT = 14,
};

/* SpaceButs.flag */
#define SB_PIN_CONTEXT 0x2
#define SB_WORLD_TEX 0x4
#define SB_BRUSH_TEX 0x8
#define SB_SHADING_CONTEXT 0x10
#define SB_TEX_FLAGS (SB_WORLD_TEX | SB_BRUSH_TEX)

/* SpaceButs.align */
#define BUT_HORIZONTAL 1
#define BUT_VERTICAL 2
#define BUT_AUTO 3

/* Return values of the header's tab buttons. */
#define B_CONTEXT_SWITCH 101
#define B_BUTSPREVIEW 102

/* Fills the editors' registry slot of the properties editor. */
void ED_properties_hooks_install(void);
/* Registers the space type with its main and header region types and the context panel. */
void ED_spacetype_buttons(void);

/* Space callbacks. */
SpaceLink *buttons_space_new(const bContext *C);
void buttons_space_free(SpaceLink *sl);
void buttons_space_init(wmWindowManager *wm, ScrArea *area);
SpaceLink *buttons_space_duplicate(SpaceLink *sl);
void buttons_operatortypes_register(void);
void buttons_keymap_define(wmKeyConfig *keyconf);
void buttons_area_listener(ScrArea *area, wmNoticeEntry *note);

/* Region callbacks. */
void buttons_main_region_init(wmWindowManager *wm, ARegion *region);
void buttons_main_region_draw(const bContext *C, ARegion *region);
void buttons_header_region_init(wmWindowManager *wm, ARegion *region);
void buttons_header_region_draw(const bContext *C, ARegion *region);

/* Updates the tabs and defines the header's editor-type menu and one row button per available
 * tab in block; returns the header view's total width. */
int buttons_header_tabs_define(const bContext *C, uiBlock *block);
/* The header's block "header buttons" with those buttons, finished and drawn. */
void buttons_header_buttons_draw(const bContext *C, ARegion *region);
/* After a header button: world textures follow the world tab, previews are redone and the tab
 * becomes the user's choice. */
void buttons_header_handle(bContext *C, void *arg, int event);

/* The context panel's draw and the pin toggle's change function (arg1: the space). */
void buttons_context_panel_draw(const bContext *C, Panel *panel);
void buttons_pin_toggled(bContext *C, void *arg1, void *arg2);

/* Updates the available tabs, the data tab's icon, the tab shown, the shading bit and the
 * context path of the space. */
void buttons_tabs_update(const bContext *C, SpaceButs *sbuts);
/* The space type's context callback: 1 answered, 0 not a member here, -1 a member without
 * data. */
int buttons_context_member(const bContext *C, const char *member, ContextDataResult *result);
/* The owner data block of the deepest pointer of the space's path that has one, or null. */
ID *buttons_pin_target(const SpaceButs *sbuts);
