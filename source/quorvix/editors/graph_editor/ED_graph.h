/* The graph editor (space type 2, "Graph"): F-curves drawn over time, in animation or drivers
 * mode, with its space type, drawing, polls and keymaps. Main thread. */
#pragma once

struct SpaceLink;
struct bContext;
struct wmKeyConfig;

/* Fills the editors' registry slot of the graph editor. */
void ED_graph_hooks_install(void);
/* Registers the space type with its main, header, channel and buttons region types. */
void ED_spacetype_ipo(void);

/* The graph editor's operator types and its two keymaps. */
void graphedit_operatortypes(void);
void graphedit_keymap(wmKeyConfig *keyconf);

