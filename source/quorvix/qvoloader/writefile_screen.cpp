/* Type writers of the window layout, files only: the window managers with their windows, and the
 * screens with their vertices, edges and areas. Per area: the area record, its regions (each
 * followed by its panels), then per space the regions kept with that space and the space record
 * with what it owns, in the order the screen's direct linking relinks them.
 *
 * Neither type empties the write buffer at its end. Every screen and window manager is written,
 * whatever its user count. */

#include "screen_io.h"

#include "QVO_format.h"
#include "QVO_writefile.h"
#include "writefile_intern.h"

#include "QKE_main.h"

#include "MEM_guardedalloc.h"

#include "object_types.h"
#include "outliner_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cstdio>

/* Elements of a guarded array that a count stored beside it may claim: never more than the
 * array holds, so a count that ran ahead of its array cannot make the write read past it. */
static int qvo_count_within(const void *array, size_t element_size, int count)
{
  if (!array || count <= 0) {
    return 0;
  }
  const size_t held = MEM_block_length(array) / element_size;
  return int(std::min<size_t>(size_t(count), held));
}

/* ---------------------------------------------------------------------- */
/* Window managers                                                         */

void qvo_write_windowmanagers(WriteData *wd, ListBase *list)
{
  if (qvo_writer_is_undo(wd)) {
    return;
  }
  for (wmWindowManager *wm = static_cast<wmWindowManager *>(list->first); wm;
       wm = static_cast<wmWindowManager *>(wm->id.next)) {
    qvo_write_struct(wd, QVO_idcode_block_code(ID_WM), "wmWindowManager", 1, wm);
    /* Kept, although older writers left them out: the reader restores them for every block. */
    qvo_write_id_properties_of(wd, &wm->id);
    for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "wmWindow", 1, win);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Regions and spaces                                                      */

void qvo_write_region(WriteData *wd, ARegion *region, int spacetype)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "ARegion", 1, region);
  if (!region->regiondata) {
    return;
  }
  if (spacetype == SPACE_VIEW3D && region->regiontype == RGN_TYPE_WINDOW) {
    const RegionView3D *rv3d = static_cast<const RegionView3D *>(region->regiondata);
    qvo_write_struct(wd, QVO_CODE_DATA, "RegionView3D", 1, rv3d);
    qvo_write_struct(wd, QVO_CODE_DATA, "RegionView3D", 1, rv3d->localvd);
    qvo_write_struct(wd, QVO_CODE_DATA, "BoundBox", 1, rv3d->clipbb);
    return;
  }
  std::printf("regiondata write missing!\n");
}

static void qvo_write_dopesheet(WriteData *wd, const bDopeSheet *ads)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "bDopeSheet", 1, ads);
}

static void qvo_write_view3d(WriteData *wd, View3D *v3d)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "View3D", 1, v3d);
  for (BGpic *bgpic = static_cast<BGpic *>(v3d->bgpicbase.first); bgpic; bgpic = bgpic->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "BGpic", 1, bgpic);
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "View3D", 1, v3d->localvd);
}

/* The ghost curves are F-curves drawn behind the others while the editor runs: hidden for the
 * write, put back after it. */
static void qvo_write_space_ipo(WriteData *wd, SpaceIpo *sipo)
{
  const ListBase ghosts = sipo->ghostCurves;
  sipo->ghostCurves.first = sipo->ghostCurves.last = nullptr;
  qvo_write_struct(wd, QVO_CODE_DATA, "SpaceIpo", 1, sipo);
  sipo->ghostCurves = ghosts;
  qvo_write_dopesheet(wd, sipo->ads);
}

static void qvo_write_space_outliner(WriteData *wd, const SpaceOops *soops)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "SpaceOops", 1, soops);
  const TreeStore *ts = soops->treestore;
  if (!ts) {
    return;
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "TreeStore", 1, ts);
  qvo_write_struct(wd, QVO_CODE_DATA, "TreeStoreElem",
                   qvo_count_within(ts->data, sizeof(TreeStoreElem), ts->usedelem), ts->data);
}

/* The history before the space record; the scroll-back is not kept. */
static void qvo_write_space_console(WriteData *wd, const SpaceConsole *sconsole)
{
  for (const ConsoleLine *cl = static_cast<const ConsoleLine *>(sconsole->history.first); cl;
       cl = cl->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "ConsoleLine", 1, cl);
    if (cl->line && cl->len >= 0) {
      const size_t length = size_t(cl->len) + 1;
      qvo_write_raw_padded(wd, cl->line, length, cl->line,
                           std::min(length, MEM_block_length(cl->line)));
    }
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "SpaceConsole", 1, sconsole);
}

/* The space record (and what it owns) of an area's space list, by its spacetype. Types 0 and 7
 * and unknown ones store nothing: an area left without editors reads back with an info one. */
static void qvo_write_space(WriteData *wd, SpaceLink *sl)
{
  /* The struct written alone for the editors whose record owns nothing stored. */
  static const char *const plain_structs[] = {
      nullptr, nullptr,     nullptr,     nullptr,       "SpaceButs",  "SpaceFile",     nullptr,
      nullptr, "SpaceSeq",  "SpaceText", "SpaceImaSel", "SpaceSound", "SpaceAction",   nullptr,
      nullptr, "SpaceTime", "SpaceNode", "SpaceLogic",  nullptr,      "SpaceUserPref",
  };
  switch (sl->spacetype) {
  case SPACE_VIEW3D:
    qvo_write_view3d(wd, reinterpret_cast<View3D *>(sl));
    return;
  case SPACE_IPO:
    qvo_write_space_ipo(wd, reinterpret_cast<SpaceIpo *>(sl));
    return;
  case SPACE_OUTLINER:
    qvo_write_space_outliner(wd, reinterpret_cast<SpaceOops *>(sl));
    return;
  case SPACE_IMAGE: {
    const SpaceImage *sima = reinterpret_cast<const SpaceImage *>(sl);
    qvo_write_struct(wd, QVO_CODE_DATA, "SpaceImage", 1, sima);
    qvo_write_curvemapping(wd, sima->cumap);
    return;
  }
  case SPACE_NLA: {
    const SpaceNla *snla = reinterpret_cast<const SpaceNla *>(sl);
    qvo_write_struct(wd, QVO_CODE_DATA, "SpaceNla", 1, snla);
    qvo_write_dopesheet(wd, snla->ads);
    return;
  }
  case SPACE_SCRIPT: {
    /* The button references belong to the running script; they are dropped for good. */
    SpaceScript *scpt = reinterpret_cast<SpaceScript *>(sl);
    scpt->but_refs = nullptr;
    qvo_write_struct(wd, QVO_CODE_DATA, "SpaceScript", 1, scpt);
    return;
  }
  case SPACE_CONSOLE:
    qvo_write_space_console(wd, reinterpret_cast<SpaceConsole *>(sl));
    return;
  default:
    break;
  }
  const int count = int(sizeof(plain_structs) / sizeof(plain_structs[0]));
  if (sl->spacetype >= 0 && sl->spacetype < count && plain_structs[sl->spacetype]) {
    qvo_write_struct(wd, QVO_CODE_DATA, plain_structs[sl->spacetype], 1, sl);
  }
}

/* Whether qvo_write_space stores a record for the space type. */
static bool qvo_space_stored(int spacetype)
{
  switch (spacetype) {
  case SPACE_EMPTY:
  case SPACE_INFO:
    return false;
  default:
    return spacetype > SPACE_EMPTY && spacetype <= SPACE_USERPREF;
  }
}

/* The first space from sl on that stores a record, or null. */
static SpaceLink *qvo_stored_space_from(SpaceLink *sl)
{
  while (sl && !qvo_space_stored(sl->spacetype)) {
    sl = sl->next;
  }
  return sl;
}

/* ---------------------------------------------------------------------- */
/* Screens                                                                 */

static void qvo_write_area(WriteData *wd, ScrArea *area)
{
  qvo_write_struct(wd, QVO_CODE_DATA, "ScrArea", 1, area);
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    qvo_write_region(wd, region, area->spacetype);
    for (Panel *panel = static_cast<Panel *>(region->panels.first); panel; panel = panel->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "Panel", 1, panel);
    }
  }
  /* A reader's list walk ends at a space without a record: each stored space links past those
   * to the next stored one, for the time of its write, so the editors behind it are kept. */
  SpaceLink *prev_stored = nullptr;
  for (SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first); sl; sl = sl->next) {
    for (ARegion *region = static_cast<ARegion *>(sl->regionbase.first); region;
         region = region->next) {
      qvo_write_region(wd, region, sl->spacetype);
    }
    if (!qvo_space_stored(sl->spacetype)) {
      continue;
    }
    SpaceLink *const next = sl->next, *const prev = sl->prev;
    sl->next = qvo_stored_space_from(next);
    sl->prev = prev_stored;
    qvo_write_space(wd, sl);
    sl->next = next;
    sl->prev = prev;
    prev_stored = sl;
  }
}

void qvo_write_screens(WriteData *wd, ListBase *list)
{
  if (qvo_writer_is_undo(wd)) {
    return;
  }
  for (bScreen *screen = static_cast<bScreen *>(list->first); screen;
       screen = static_cast<bScreen *>(screen->id.next)) {
    qvo_write_struct(wd, QVO_CODE_SCREEN, "Screen", 1, screen);
    qvo_write_id_properties_of(wd, &screen->id);
    for (ScrVert *sv = static_cast<ScrVert *>(screen->vertbase.first); sv; sv = sv->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "ScrVert", 1, sv);
    }
    for (ScrEdge *se = static_cast<ScrEdge *>(screen->edgebase.first); se; se = se->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "ScrEdge", 1, se);
    }
    for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
      qvo_write_area(wd, area);
    }
  }
}

bScreen *qvo_current_screen_of_windows(Main *main)
{
  const wmWindowManager *wm =
      main ? static_cast<const wmWindowManager *>(main->window_managers.first) : nullptr;
  const wmWindow *win = wm ? static_cast<const wmWindow *>(wm->windows.first) : nullptr;
  return win ? win->screen : nullptr;
}
