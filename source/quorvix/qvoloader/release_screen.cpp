/* Records-level release of the window layout, for as long as the editors and the window manager
 * are not built: the kernel frees a screen's areas, regions and space records through the
 * space-type registry, and what a space or region owns through the editor's free. Where the
 * registry has no free for a space or region, this frees exactly the records a document stores
 * for it (and the reader makes), so freeing a read main leaves nothing behind.
 *
 * It runs in front of the kernel's screen free and leaves to the editors everything they free
 * themselves; a window manager is released by the window manager once it installs its own
 * release. */

#include "screen_io.h"

#include "QKE_colortools.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_report.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "outliner_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

/* ---------------------------------------------------------------------- */
/* Regions                                                                 */

/* The region type the kernel frees a region's data with: the space type's one of the region's
 * type, else its first (the registry's own fallback); a region without space type uses its
 * runtime type. */
static bool qvo_region_data_freed_by_kernel(const SpaceType *st, const ARegion *region)
{
  if (!st) {
    return region->type && region->type->free;
  }
  const ARegionType *art = static_cast<const ARegionType *>(st->regiontypes.first);
  for (const ARegionType *it = art; it; it = it->next) {
    if (it->regionid == region->regiontype) {
      art = it;
      break;
    }
  }
  return art && art->free;
}

static void qvo_release_region_data(ARegion *region, int spacetype)
{
  if (spacetype == SPACE_VIEW3D && region->regiontype == RGN_TYPE_WINDOW) {
    RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
    qvo_free_if_set(rv3d->localvd);
    qvo_free_if_set(rv3d->clipbb);
  }
  qvo_free_if_set(region->regiondata);
  region->regiondata = nullptr;
}

static void qvo_release_regions(ListBase *regions, int spacetype)
{
  const SpaceType *st = QKE_spacetype_find_by_id(spacetype);
  for (ARegion *region = static_cast<ARegion *>(regions->first); region; region = region->next) {
    if (region->regiondata && !qvo_region_data_freed_by_kernel(st, region)) {
      qvo_release_region_data(region, spacetype);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Spaces                                                                  */

static void qvo_release_console_lines(ListBase *lines)
{
  for (ConsoleLine *cl = static_cast<ConsoleLine *>(lines->first); cl; cl = cl->next) {
    qvo_free_if_set(cl->line);
  }
  QVI_list_free_links(lines);
}

static void qvo_release_space_data(SpaceLink *sl)
{
  switch (sl->spacetype) {
  case SPACE_VIEW3D: {
    View3D *v3d = reinterpret_cast<View3D *>(sl);
    /* A legacy picture is one the list does not hold (a read moves it into the list). */
    if (v3d->bgpic && QVI_list_index_of(&v3d->bgpicbase, v3d->bgpic) < 0) {
      MEM_free_block(v3d->bgpic);
    }
    v3d->bgpic = nullptr;
    QVI_list_free_links(&v3d->bgpicbase);
    qvo_free_if_set(v3d->localvd);
    v3d->localvd = nullptr;
    return;
  }
  case SPACE_IPO: {
    SpaceIpo *sipo = reinterpret_cast<SpaceIpo *>(sl);
    qvo_free_if_set(sipo->ads);
    sipo->ads = nullptr;
    return;
  }
  case SPACE_OUTLINER: {
    SpaceOops *soops = reinterpret_cast<SpaceOops *>(sl);
    if (soops->treestore) {
      qvo_free_if_set(soops->treestore->data);
      MEM_free_block(soops->treestore);
      soops->treestore = nullptr;
    }
    return;
  }
  case SPACE_IMAGE: {
    SpaceImage *sima = reinterpret_cast<SpaceImage *>(sl);
    QKE_curvemapping_destroy(sima->cumap);
    sima->cumap = nullptr;
    QKE_scopes_free(&sima->scopes);
    return;
  }
  case SPACE_NLA: {
    SpaceNla *snla = reinterpret_cast<SpaceNla *>(sl);
    qvo_free_if_set(snla->ads);
    snla->ads = nullptr;
    return;
  }
  case SPACE_CONSOLE: {
    SpaceConsole *sconsole = reinterpret_cast<SpaceConsole *>(sl);
    qvo_release_console_lines(&sconsole->scrollback);
    qvo_release_console_lines(&sconsole->history);
    return;
  }
  default:
    return;
  }
}

/* What the kernel's screen free would leave behind: data of spaces and regions whose editor has
 * no free registered. */
static void qvo_release_unfreed_layout(bScreen *screen)
{
  qvo_release_regions(&screen->regionbase, SPACE_EMPTY);
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    qvo_release_regions(&area->regionbase, area->spacetype);
    for (SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first); sl; sl = sl->next) {
      qvo_release_regions(&sl->regionbase, sl->spacetype);
      const SpaceType *st = QKE_spacetype_find_by_id(sl->spacetype);
      if (!st || !st->free) {
        qvo_release_space_data(sl);
      }
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Installation                                                            */

/* The screen free that was installed before this one (the kernel's), or null. */
static void (*qvo_screen_free_next)(ID *id) = nullptr;

static void qvo_release_screen(ID *id)
{
  bScreen *screen = reinterpret_cast<bScreen *>(id);
  qvo_release_unfreed_layout(screen);
  if (qvo_screen_free_next) {
    qvo_screen_free_next(id);
  } else {
    QKE_screen_free(screen);
  }
}

/* The windows and the report list; everything else a window manager holds is runtime state of
 * the window manager itself, which a read leaves empty. */
static void qvo_release_windowmanager(bContext * /*C*/, wmWindowManager *wm)
{
  QVI_list_free_links(&wm->windows);
  QKE_report_list_clear(&wm->reports);
}

void qvo_install_screen_release(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_SR);
  if (ops && ops->free != qvo_release_screen) {
    qvo_screen_free_next = ops->free;
    ops->free = qvo_release_screen;
  }
  /* The kernel offers no way to ask for the installed callback; the window manager's start-up
   * installs its own release after the reader's registration and so replaces this one. */
  QKE_set_windowmanager_free_callback(qvo_release_windowmanager);
}
