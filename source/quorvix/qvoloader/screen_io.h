/* The window layout in documents: window managers with their windows, and screens with their
 * vertices, edges, areas, regions, panels and the editors (spaces) of each area. Written only to
 * files, never to undo steps. Reading keeps the stored layout and drops what only the running
 * window manager means (OS windows, handlers, timers, drawing state); a damaged layout is
 * repaired so that every edge and area names vertices of its screen and every area shows an
 * editor.
 *
 * The direct-link rules take everything read as untrusted (datablock_io.h): each space is
 * claimed as the struct its record really is, and the spacetype stored in it and in its area is
 * made to agree with that struct, so nothing downstream reads a record as the wrong editor. */
#pragma once

#include "datablock_io.h"

struct ARegion;
struct Main;
struct View3D;
struct bScreen;

/* ---------------------------------------------------------------------- */
/* Writing                                                                 */

/* The type writers of "WM" and "SR" (the screen's record under "SN"); nothing for an undo step. */
void qvo_write_windowmanagers(WriteData *wd, ListBase *list);
void qvo_write_screens(WriteData *wd, ListBase *list);
/* The region record and, for the view state of a 3D view's main region (spacetype 1, region
 * type 0), its region data; other region data prints "regiondata write missing!" and is left
 * out. The caller writes the panels. */
void qvo_write_region(WriteData *wd, ARegion *region, int spacetype);
/* The screen of the first window of the first window manager of main; null without one: the
 * document's current screen. */
bScreen *qvo_current_screen_of_windows(Main *main);

/* ---------------------------------------------------------------------- */
/* Direct linking                                                          */

/* Every main region (type 0) of regions without region data gets a new RegionView3D ("region v3d
 * patch") holding v3d's perspective, view, distance, offset and rotation; then a twtype of 0 in
 * v3d becomes 1. Used by version patching too. Null regions or v3d: nothing. */
void qvo_view3d_region_patch(ListBase *regions, View3D *v3d);
/* Restores one region read with the data block: panels relinked (a tab link only to a panel of
 * the same region), region data kept only as a 3D view main region's view state, runtime fields
 * cleared. */
void qvo_restore_region(FileData *fd, ARegion *region, int spacetype);
/* The direct-link slots of "SR" and "WM". */
void qvo_restore_screen(FileData *fd, Main *main, ID *id);
void qvo_restore_windowmanager(FileData *fd, Main *main, ID *id);

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

/* The lib-link slots of "SR" and "WM". */
void qvo_resolve_screen(FileData *fd, Main *main, ID *id);
void qvo_resolve_windowmanager(FileData *fd, Main *main, ID *id);

/* ---------------------------------------------------------------------- */
/* Freeing                                                                 */

/* Installs the records-level release of what the editors not registered yet would free (space
 * data and region data of their records) in front of the kernel's screen free, and the release
 * of window managers (their windows and reports). Safe to call again. */
void qvo_install_screen_release(void);
