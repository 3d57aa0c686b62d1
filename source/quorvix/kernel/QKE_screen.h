/* The registry of space types (one per editor kind, each with its region types) and the data
 * side of screens: copying and freeing regions and space data, freeing screens, the layers a
 * screen shows, and keeping 3D views in step with their scene.
 *
 * Space types are filled by the editors and registered at start-up; the registry owns the
 * records from then on (guarded allocations) and frees them in QKE_spacetypes_free. Main thread
 * only. */
#pragma once

#include "QKE_context.h"
#include "QKE_type_extension.h"

#include "listbase_types.h"

struct ARegion;
struct Header;
struct MethodParameterList;
struct MethodRNA;
struct Menu;
struct MenuType;
struct Panel;
struct Scene;
struct ScrArea;
struct SpaceLink;
struct View3D;
struct bScreen;
struct uiLayout;
struct wmKeyConfig;
struct wmNoticeEntry;
struct wmWindow;
struct wmWindowManager;

/* Filled by the interface, which owns a panel's activedata. panel_handling_free: ends the drag
 * or animation handling of a panel about to be freed or whose region closes, with its timer
 * and handler. */
struct QKE_ScreenHooks {
  void (*panel_handling_free)(Panel *panel);
  /* Frees the button blocks of a region that is being freed. */
  void (*region_blocks_free)(ARegion *region);
};
extern QKE_ScreenHooks QKE_screen_hooks;

/* PanelType.flag */
enum { PANEL_TYPE_CLOSED = 0x1, PANEL_TYPE_NO_HEADER = 0x2 };

struct PanelType {
  PanelType *next, *prev;
  char idname[64];
  char label[64];
  char context[64];
  int space_type;
  int region_type;
  int (*poll)(const bContext *C, PanelType *pt);
  void (*draw_header)(const bContext *C, Panel *panel);
  void (*draw)(const bContext *C, Panel *panel);
  int flag;
  int pad;
  QKE_TypeExtension ext;
};

/* A registered menu (allocation tag "menutype"); the window manager's registry owns it once
 * added. */
struct MenuType {
  MenuType *next, *prev;
  char idname[64]; /* at most 63 characters */
  char label[64];  /* the title of its popups and the default name of its sub-menu items */
  /* Nonzero when the menu can show; null: always. */
  int (*poll)(const bContext *C, MenuType *mt);
  /* Fills menu->layout with the menu's items. */
  void (*draw)(const bContext *C, Menu *menu);
  QKE_TypeExtension ext;
};

/* What a menu type's draw callback fills. */
struct Menu {
  MenuType *type;
  uiLayout *layout;
};

/* What a header type's draw callback receives. */
struct Header {
  struct HeaderType *type;
  uiLayout *layout;
};

struct HeaderType {
  HeaderType *next, *prev;
  char idname[64];
  int space_type;
  int pad;
  void (*draw)(const bContext *C, Header *header);
  QKE_TypeExtension ext;
};

struct ARegionType {
  ARegionType *next, *prev;
  int regionid; /* RGN_TYPE_* */
  int keymapflag;
  void (*init)(wmWindowManager *wm, ARegion *region);
  void (*draw)(const bContext *C, ARegion *region);
  void (*listener)(ARegion *region, wmNoticeEntry *notifier);
  /* Frees the region's regiondata and clears the pointer; the region record stays. */
  void (*free)(ARegion *region);
  /* A new copy of regiondata. */
  void *(*duplicate)(void *regiondata);
  void (*operatortypes)(void);
  void (*keymap)(wmKeyConfig *keyconf);
  void (*cursor)(wmWindow *win, ScrArea *area, ARegion *region);
  ContextProviderFn context;
  ListBase drawcalls;   /* plain records, freed with the type */
  ListBase paneltypes;  /* PanelType */
  ListBase headertypes; /* HeaderType */
  int minsizex, minsizey;
  int prefsizex, prefsizey;
};

struct SpaceType {
  SpaceType *next, *prev;
  char name[64];
  int spaceid; /* SPACE_* */
  int iconid;
  SpaceLink *(*create)(const bContext *C);
  /* Frees what the space data owns, not the record. */
  void (*free)(SpaceLink *sl);
  /* An undo keeps the interface: lets go of what the space built from the previous document.
   * The last draw's buttons may still read it, so it is freed at the space's next refresh. */
  void (*undo_release)(SpaceLink *sl);
  void (*init)(wmWindowManager *wm, ScrArea *area);
  void (*listener)(ScrArea *area, wmNoticeEntry *notifier);
  void (*refresh)(const bContext *C, ScrArea *area);
  /* A new copy of the space data (its regions are copied by the caller). */
  SpaceLink *(*duplicate)(SpaceLink *sl);
  void (*operatortypes)(void);
  void (*keymap)(wmKeyConfig *keyconf);
  void (*dropboxes)(void);
  ContextProviderFn context;
  ListBase regiontypes; /* ARegionType */
  ListBase toolshelf;   /* plain records, freed with the type */
  int keymapflag;       /* default handlers of the type's areas */
  int pad;
};

/* Registry. */

/* Appends st (which the registry then owns); a type of the same spaceid is reported, removed
 * and freed first. Null: nothing. */
void QKE_spacetype_register(SpaceType *st);
/* The first registered type with spaceid id, or null. */
SpaceType *QKE_spacetype_find_by_id(int id);
/* st's region type of id; when missing, a console message and st's first region type (which
 * may be null). Null st: null. */
ARegionType *QKE_regiontype_find_by_id(SpaceType *st, int id);
/* The registry list (SpaceType records). */
ListBase *QKE_spacetypes_list(void);
/* Frees what st owns (region types with their lists, the toolshelf list), not st itself. */
void QKE_spacetype_free(SpaceType *st);
/* Frees every registered type and empties the registry; at exit. */
void QKE_spacetypes_free(void);

/* Regions and space data. */

/* A new region copying region (guarded, the caller owns it): its own region data, tab offsets
 * and panels; runtime lists cleared. st may be null (region data is then byte-copied). */
ARegion *QKE_region_copy(SpaceType *st, ARegion *region);
/* Empties dst and appends copies of the space data of src whose types can duplicate; st is not
 * used (each space data's own type is). */
void QKE_spacedata_copy_list(SpaceType *st, ListBase *dst, ListBase *src);
/* Frees what the region owns (through st's region type, or the region's own type when st is
 * null), not the record. */
void QKE_region_free_data(SpaceType *st, ARegion *region);
/* Frees every space data of list with its regions, and empties list. */
void QKE_spacedata_free_list(ListBase *list);
/* Frees the area's regions, space data and action zones; the record stays. */
void QKE_area_free_data(ScrArea *area);
/* Frees what a screen owns; the screen data-block free. */
void QKE_screen_free(bScreen *screen);
/* Installs the screen's data-block free in the per-type dispatch; call once at start-up. */
void QKE_screen_idtype_init(void);

/* Queries and 3D-view sync. */

/* The area's first region of regiontype, or null (also for a null area). */
ARegion *QKE_area_find_region_type(ScrArea *area, int regiontype);
/* The union of the layers of the screen's 3D views; the scene's layers when that is 0 or there
 * is no screen; 0 without either. */
int QKE_screen_visible_layers(bScreen *screen, Scene *scene);
/* A scene-locked 3D view outside local view takes the scene's layers and camera. */
void QKE_view3d_sync_to_scene(View3D *v3d, Scene *scene);
/* QKE_view3d_sync_to_scene for every 3D view of screen with its scene. */
void QKE_screen_view3d_sync(bScreen *screen);
/* The same for every screen of list (bScreen records) that shows scene. */
void QKE_screens_view3d_sync_scene(ListBase *screens, Scene *scene);
