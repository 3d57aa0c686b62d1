/* The outliner editor (space type 3, "Outliner"): the document's data as a tree of rows whose
 * open, selected and renamed state lives in a store saved with the space. Main thread. */
#pragma once

struct ARegion;
struct SpaceLink;
struct bContext;
struct wmKeyConfig;
struct wmNoticeEntry;

/* Fills the editors' registry slot of the outliner. */
void ED_outliner_hooks_install(void);
/* Registers the space type with its main and header region types. */
void ED_spacetype_outliner(void);

SpaceLink *outliner_space_new(const bContext *C);
/* Frees the tree, then the store. */
void outliner_space_free(SpaceLink *sl);
/* A copy with its display mode and filter, an empty tree and no store. */
SpaceLink *outliner_space_duplicate(SpaceLink *sl);
/* The outliner's operator types, in their fixed order. */
void outliner_operatortypes_register(void);
/* The "Outliner" key map; items marked to be ensured are added only once. */
void outliner_keymap_define(wmKeyConfig *keyconf);

/* Whether a notifier redraws the main or the header region. */
bool outliner_main_region_listens(const wmNoticeEntry *note);
bool outliner_header_region_listens(const wmNoticeEntry *note);

/* Rebuilds the tree, sizes the view to it and draws the rows, leaving their positions in the
 * elements for the hit tests. */
void outliner_main_region_draw(const bContext *C, ARegion *region);
