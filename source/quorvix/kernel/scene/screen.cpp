/* The space-type registry and the data side of screens, areas, regions and 3D views. */

#include "QKE_screen.h"
#include "HOOK_registry.h"

#include "QKE_id.h"
#include "QKE_idtype.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <cstdio>

// Registered space types in registration order. The list owns its entries: QKE_spacetype_register
// replaces one by id and QKE_spacetypes_free releases them all.
static ListBase qke_spacetypes = {nullptr, nullptr};

// Starts with all hooks null, so the freeing code below tests each one before calling it.
QKE_ScreenHooks QKE_screen_hooks = {};
HOOK_TABLE_BEGIN(QKE_ScreenHooks, QKE_screen_hooks)
  HOOK_WINDOW(panel_handling_free)
  HOOK_WINDOW(region_blocks_free)
HOOK_TABLE_END(QKE_screen_hooks)

/* Registry. */

void QKE_spacetype_free(SpaceType *st)
{
  // Frees what st owns but not st itself; both callers release that block afterwards.
  if (!st) {
    return;
  }
  // Works from the inside out: the panel and header lists hang off the region types, so they must
  // go before the regiontypes links do.
  for (ARegionType *art = static_cast<ARegionType *>(st->regiontypes.first); art; art = art->next) {
    QVI_list_free_links(&art->drawcalls);
    for (PanelType *pt = static_cast<PanelType *>(art->paneltypes.first); pt; pt = pt->next) {
      // The ext data has its own free callback, which must run while the panel type still exists
      // to reach it.
      if (pt->ext.free) {
        pt->ext.free(pt->ext.data);
      }
    }
    for (HeaderType *ht = static_cast<HeaderType *>(art->headertypes.first); ht; ht = ht->next) {
      if (ht->ext.free) {
        ht->ext.free(ht->ext.data);
      }
    }
    QVI_list_free_links(&art->paneltypes);
    QVI_list_free_links(&art->headertypes);
  }
  QVI_list_free_links(&st->regiontypes);
  QVI_list_free_links(&st->toolshelf);
}

void QKE_spacetypes_free(void)
{
  // Reading st->next after the call is valid because only the contents of st are gone; the links
  // are released together below.
  for (SpaceType *st = static_cast<SpaceType *>(qke_spacetypes.first); st; st = st->next) {
    QKE_spacetype_free(st);
  }
  QVI_list_free_links(&qke_spacetypes);
}

SpaceType *QKE_spacetype_find_by_id(int id)
{
  for (SpaceType *st = static_cast<SpaceType *>(qke_spacetypes.first); st; st = st->next) {
    if (st->spaceid == id) {
      return st;
    }
  }
  return nullptr;
}

ARegionType *QKE_regiontype_find_by_id(SpaceType *st, int id)
{
  // An unknown id gives the first region type of st rather than null, so the result may have
  // another regionid. Null comes back only for a null st or an empty list.
  if (!st) {
    return nullptr;
  }
  for (ARegionType *art = static_cast<ARegionType *>(st->regiontypes.first); art; art = art->next) {
    if (art->regionid == id) {
      return art;
    }
  }
  std::printf("Error, region type missing in - name:\"%s\", id:%d\n", st->name, st->spaceid);
  return static_cast<ARegionType *>(st->regiontypes.first);
}

ListBase *QKE_spacetypes_list(void)
{
  return &qke_spacetypes;
}

void QKE_spacetype_register(SpaceType *st)
{
  if (!st) {
    return;
  }
  // One entry per spaceid: an earlier type with the same id is unlinked and freed, so pointers to
  // it must not be kept. The list takes over st, which has to be a different block from the old
  // entry.
  SpaceType *old = QKE_spacetype_find_by_id(st->spaceid);
  if (old) {
    std::printf("error: redefinition of spacetype %s\n", old->name);
    QVI_list_unlink(&qke_spacetypes, old);
    QKE_spacetype_free(old);
    MEM_free_block(old);
  }
  QVI_list_push_back(&qke_spacetypes, st);
}

/* Regions and space data. */

ARegion *QKE_region_copy(SpaceType *st, ARegion *region)
{
  // The block copy is shallow, so until the steps below are done the copy still shares the
  // source's pointers.
  ARegion *copy = static_cast<ARegion *>(MEM_duplicate_block(region));
  if (!copy) {
    return nullptr;
  }
  // The list links, handlers and UI blocks stay with the source. Left in place, both regions would
  // refer to the same items and freeing one would break the other.
  copy->next = copy->prev = nullptr;
  copy->handlers.first = copy->handlers.last = nullptr;
  copy->uiblocks.first = copy->uiblocks.last = nullptr;
  copy->swinid = 0;

  // The region type's duplicate callback knows about nested data; without a type or callback a
  // flat block copy is made.
  if (region->regiondata) {
    ARegionType *art = st ? QKE_regiontype_find_by_id(st, region->regiontype) : nullptr;
    copy->regiondata = (art && art->duplicate) ? art->duplicate(region->regiondata)
                                               : MEM_duplicate_block(region->regiondata);
  }
  // Each region needs its own array, because QKE_region_free_data frees it.
  if (region->v2d.tab_offset) {
    copy->v2d.tab_offset = static_cast<float *>(MEM_duplicate_block(region->v2d.tab_offset));
  }

  QVI_list_duplicate(&copy->panels, &region->panels);
  /* A tab link into the source region points to the copy at the same position. */
  for (Panel *panel = static_cast<Panel *>(copy->panels.first); panel; panel = panel->next) {
    /* The handling record of a dragged or animated panel belongs to the source's handler. */
    panel->activedata = nullptr;
    // Both panel lists have the same order, so they are walked in step. With source panels A, B, C
    // and B tabbed to A, the copy of B first points to A, matches at position 0 and is turned to
    // the copy of A. A null link matches nothing and stays null.
    Panel *source = static_cast<Panel *>(region->panels.first);
    Panel *target = static_cast<Panel *>(copy->panels.first);
    while (source && target) {
      if (panel->paneltab == source) {
        panel->paneltab = target;
        break;
      }
      source = source->next;
      target = target->next;
    }
  }
  return copy;
}

static void qke_region_copy_list(SpaceType *st, ListBase *dst, ListBase *src)
{
  // Whatever dst held is dropped without being freed, so pass an empty or uninitialised list.
  dst->first = dst->last = nullptr;
  for (ARegion *region = static_cast<ARegion *>(src->first); region; region = region->next) {
    QVI_list_push_back(dst, QKE_region_copy(st, region));
  }
}

void QKE_spacedata_copy_list(SpaceType * /*st*/, ListBase *dst, ListBase *src)
{
  // Each space is duplicated by its own registered type. Spaces whose type is unregistered or has
  // no duplicate callback are left out, so dst can end up shorter than src.
  dst->first = dst->last = nullptr;
  for (SpaceLink *sl = static_cast<SpaceLink *>(src->first); sl; sl = sl->next) {
    SpaceType *own = QKE_spacetype_find_by_id(sl->spacetype);
    if (!own || !own->duplicate) {
      continue;
    }
    SpaceLink *copy = own->duplicate(sl);
    if (!copy) {
      continue;
    }
    QVI_list_push_back(dst, copy);
    // Runs after duplicate because it overwrites the region list heads that callback left in the
    // copy.
    qke_region_copy_list(own, &copy->regionbase, &sl->regionbase);
  }
}

void QKE_region_free_data(SpaceType *st, ARegion *region)
{
  // Empties the region without freeing its block. With no space type given, as for regions owned
  // directly by a screen, the type stored in the region supplies the free callback.
  if (st) {
    ARegionType *art = QKE_regiontype_find_by_id(st, region->regiontype);
    if (art && art->free) {
      art->free(region);
    }
    // The callback is expected to clear regiondata; a pointer still set is reported here, not
    // freed.
    if (region->regiondata) {
      std::printf("regiondata free error\n");
    }
  } else if (region->type && region->type->free) {
    region->type->free(region);
  }
  if (region->v2d.tab_offset) {
    MEM_free_block(region->v2d.tab_offset);
    region->v2d.tab_offset = nullptr;
  }
  // Handling records are released through the hook while their panels still exist.
  for (Panel *panel = static_cast<Panel *>(region->panels.first); panel; panel = panel->next) {
    if (panel->activedata && QKE_screen_hooks.panel_handling_free) {
      QKE_screen_hooks.panel_handling_free(panel);
    }
  }
  QVI_list_free_links(&region->panels);
  if (region->uiblocks.first && QKE_screen_hooks.region_blocks_free) {
    QKE_screen_hooks.region_blocks_free(region);
  }
}

static void qke_region_list_free(SpaceType *st, ListBase *regions)
{
  for (ARegion *region = static_cast<ARegion *>(regions->first); region; region = region->next) {
    QKE_region_free_data(st, region);
  }
  QVI_list_free_links(regions);
}

void QKE_spacedata_free_list(ListBase *list)
{
  // Regions go before the space's own free callback. For an unregistered type st is null, so the
  // regions fall back on their stored type and the space gets no callback.
  for (SpaceLink *sl = static_cast<SpaceLink *>(list->first); sl; sl = sl->next) {
    SpaceType *st = QKE_spacetype_find_by_id(sl->spacetype);
    qke_region_list_free(st, &sl->regionbase);
    if (st && st->free) {
      st->free(sl);
    }
  }
  QVI_list_free_links(list);
}

void QKE_area_free_data(ScrArea *area)
{
  // The area's own regions are freed by the type it currently shows, while the spaces in spacedata
  // each use theirs. The area block is left to the caller.
  SpaceType *st = QKE_spacetype_find_by_id(area->spacetype);
  qke_region_list_free(st, &area->regionbase);
  QKE_spacedata_free_list(&area->spacedata);
  QVI_list_free_links(&area->actionzones);
}

void QKE_screen_free(bScreen *screen)
{
  if (!screen) {
    return;
  }
  // Screen regions belong to no space, hence the null type. The screen block itself is not freed.
  qke_region_list_free(nullptr, &screen->regionbase);
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    QKE_area_free_data(area);
  }
  QVI_list_free_links(&screen->vertbase);
  QVI_list_free_links(&screen->edgebase);
  QVI_list_free_links(&screen->areabase);
}

static void qke_screen_free_id(ID *id)
{
  // The cast relies on the ID being at the start of bScreen.
  QKE_screen_free(reinterpret_cast<bScreen *>(id));
}

void QKE_screen_idtype_init(void)
{
  QKE_idtype_ops(ID_SR)->free = qke_screen_free_id;
}

/* Queries and 3D-view sync. */

ARegion *QKE_area_find_region_type(ScrArea *area, int regiontype)
{
  if (!area) {
    return nullptr;
  }
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    if (region->regiontype == regiontype) {
      return region;
    }
  }
  return nullptr;
}

int QKE_screen_visible_layers(bScreen *screen, Scene *scene)
{
  // Combines the layers of all 3D view areas, so views showing 1 and 4 give 5. The scene's layers
  // are used when there is no screen or the views add up to 0.
  const int scene_layers = scene ? scene->lay : 0;
  if (!screen) {
    return scene_layers;
  }
  int layers = 0;
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    // Only the first space of an area counts, and it is read as a View3D only once the area's type
    // confirms it.
    const View3D *v3d = static_cast<const View3D *>(area->spacedata.first);
    if (area->spacetype == SPACE_VIEW3D && v3d) {
      layers |= v3d->lay;
    }
  }
  return layers ? layers : scene_layers;
}

void QKE_view3d_sync_to_scene(View3D *v3d, Scene *scene)
{
  // Only views locked to the scene follow it, and not while they have a localvd.
  if (!v3d || !scene || !v3d->scenelock || v3d->localvd) {
    return;
  }
  v3d->lay = scene->lay;
  v3d->camera = scene->camera;
  // Without a camera there is nothing to look through, so window regions in camera view switch to
  // perspective.
  if (!v3d->camera) {
    for (ARegion *region = static_cast<ARegion *>(v3d->regionbase.first); region;
         region = region->next) {
      RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
      if (region->regiontype == RGN_TYPE_WINDOW && rv3d && rv3d->persp == RV3D_CAMOB) {
        rv3d->persp = RV3D_PERSP;
      }
    }
  }
  // The active layer must be among the visible ones, otherwise the lowest visible one takes over:
  // lay 6 with layact 1 gives layact 2. With lay 0 no bit matches and layact is kept.
  if (!(v3d->lay & v3d->layact)) {
    const unsigned int lay = static_cast<unsigned int>(v3d->lay);
    for (int bit = 0; bit < 32; bit++) {
      if (lay & (1u << bit)) {
        v3d->layact = static_cast<int>(1u << bit);
        break;
      }
    }
  }
}

void QKE_screen_view3d_sync(bScreen *screen)
{
  if (!screen) {
    return;
  }
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    // Goes through all spaces of the area, not just the first, so 3D views that are not showing
    // are synced too.
    for (SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first); sl; sl = sl->next) {
      if (sl->spacetype == SPACE_VIEW3D) {
        QKE_view3d_sync_to_scene(reinterpret_cast<View3D *>(sl), screen->scene);
      }
    }
  }
}

void QKE_screens_view3d_sync_scene(ListBase *screens, Scene *scene)
{
  if (!screens) {
    return;
  }
  for (bScreen *screen = static_cast<bScreen *>(screens->first); screen;
       screen = static_cast<bScreen *>(screen->id.next)) {
    if (screen->scene == scene) {
      QKE_screen_view3d_sync(screen);
    }
  }
}
