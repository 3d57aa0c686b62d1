/* Window-layout conversion of old screens.
 *
 * Documents before version 250 store areas whose editors (spaces) hold their own 2D views but no
 * regions. For every area, and every inactive space of an area, this builds the regions of the
 * current layout in a fixed order: the header (when the area has one), the side regions of the
 * editor's kind, then the main region, whose view settings come from the space's old view. The
 * grease-pencil records of old spaces become data blocks of their own. Later steps fix the
 * layout of documents of 250 to 252: stray and missing sequencer previews, the view rectangles
 * of channel editors, a 3D-view flag, image scopes and the node editors' zoom limits. */

#include "versioning.h"

#include "screen_io.h"

#include "QKE_colortools.h"
#include "QKE_id.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "outliner_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

/* Region kinds of the current layout beyond those the screen header names. */
static const short qvo_RGN_TOOL_PROPS = 6;
static const short qvo_RGN_PREVIEW = 7;

/* The region list of a space: the area's for its active (first) space, the space's own for the
 * others. */
static ListBase *qvo_space_regions(ScrArea *area, SpaceLink *sl)
{
  return sl == area->spacedata.first ? &area->regionbase : &sl->regionbase;
}

static ARegion *qvo_region_new(ListBase *regions, const char *tag, short regiontype,
                               short alignment)
{
  ARegion *region = MEM_calloc_struct<ARegion>(tag);
  if (!region) {
    return nullptr;
  }
  region->regiontype = regiontype;
  region->alignment = alignment;
  QVI_list_push_back(regions, region);
  return region;
}

static ARegion *qvo_first_region_of_type(ListBase *regions, short regiontype)
{
  for (ARegion *region : qvo_list<ARegion>(*regions)) {
    if (region->regiontype == regiontype) {
      return region;
    }
  }
  return nullptr;
}

/* The 2D view a space kept before views moved into regions; null for kinds without one. */
static View2D *qvo_space_old_view(SpaceLink *sl)
{
  switch (sl->spacetype) {
  case SPACE_IPO:
    return &reinterpret_cast<SpaceIpo *>(sl)->v2d;
  case SPACE_OUTLINER:
    return &reinterpret_cast<SpaceOops *>(sl)->v2d;
  case SPACE_BUTS:
    return &reinterpret_cast<SpaceButs *>(sl)->v2d;
  case SPACE_SEQ:
    return &reinterpret_cast<SpaceSeq *>(sl)->v2d;
  case SPACE_SOUND:
    return &reinterpret_cast<SpaceSound *>(sl)->v2d;
  case SPACE_NLA:
    return &reinterpret_cast<SpaceNla *>(sl)->v2d;
  case SPACE_TIME:
    return &reinterpret_cast<SpaceTime *>(sl)->v2d;
  case SPACE_NODE:
    return &reinterpret_cast<SpaceNode *>(sl)->v2d;
  default:
    return nullptr;
  }
}

/* The region's view becomes a copy of the space's old view. Tab offsets are owned by the view
 * they belong to, so the copy starts without them. */
static void qvo_copy_old_view(ARegion *region, SpaceLink *sl)
{
  if (const View2D *old = qvo_space_old_view(sl)) {
    region->v2d = *old;
    region->v2d.tab_offset = nullptr;
    region->v2d.tab_num = 0;
    region->v2d.tab_cur = 0;
  }
}

/* ---------------------------------------------------------------------- */
/* Regions of old areas                                                    */

static void qvo_version_area_header_region(ScrArea *area, ListBase *regions)
{
  ARegion *region = qvo_region_new(regions, "area region from do_versions", RGN_TYPE_HEADER,
                                   area->headertype == 1 ? 2 : 1);
  if (!region) {
    return;
  }
  region->v2d.keepzoom = 0x303;
  region->v2d.keepofs = 4;
  region->v2d.keeptot = 2;
  region->v2d.align = 10;
  region->v2d.flag = 12;
}

static void qvo_version_sequencer_preview_region(ARegion *region)
{
  region->regiontype = qvo_RGN_PREVIEW;
  region->flag |= 1;
  region->alignment = 1;
  View2D &v2d = region->v2d;
  v2d.minzoom = 0.00001f;
  v2d.maxzoom = 100000.0f;
  v2d.tot = {-960.0f, 960.0f, -540.0f, 540.0f};
  v2d.cur = v2d.tot;
  v2d.min[0] = v2d.min[1] = 0.0f;
  v2d.max[0] = v2d.max[1] = 12000.0f;
  v2d.keepzoom = 6;
  v2d.align = 0;
  v2d.keeptot = 0;
}

/* A new sequencer preview region before the list's first main region (at the end without one). */
static void qvo_insert_sequencer_preview(ListBase *regions)
{
  ARegion *region = MEM_calloc_struct<ARegion>("preview area for sequencer");
  if (!region) {
    return;
  }
  QVI_list_insert_before(regions, qvo_first_region_of_type(regions, RGN_TYPE_WINDOW), region);
  qvo_version_sequencer_preview_region(region);
}

static void qvo_version_side_regions(ListBase *regions, SpaceLink *sl)
{
  const char *tag = "area region from do_versions";
  ARegion *region = nullptr;
  switch (sl->spacetype) {
  case SPACE_VIEW3D:
    if ((region = qvo_region_new(regions, "toolbar for view3d", RGN_TYPE_TOOLS, 3))) {
      region->flag = 1;
    }
    if ((region = qvo_region_new(regions, "tool properties for view3d", qvo_RGN_TOOL_PROPS, 34))) {
      region->flag = 1;
    }
    if ((region = qvo_region_new(regions, "buttons for view3d", RGN_TYPE_UI, 4))) {
      region->flag = 1;
    }
    break;
  case SPACE_IPO:
    if ((region = qvo_region_new(regions, tag, RGN_TYPE_CHANNELS, 3))) {
      region->v2d.scroll = 10;
    }
    if ((region = qvo_region_new(regions, tag, RGN_TYPE_UI, 4))) {
      region->v2d.scroll = 2;
      region->v2d.flag = 1;
    }
    break;
  case SPACE_FILE:
    qvo_region_new(regions, "nodetree area for node", RGN_TYPE_CHANNELS, 3);
    qvo_region_new(regions, "ui area for file", RGN_TYPE_UI, 1);
    break;
  case SPACE_SEQ:
    qvo_insert_sequencer_preview(regions);
    break;
  case SPACE_ACTION:
    if ((region = qvo_region_new(regions, tag, RGN_TYPE_CHANNELS, 3))) {
      region->v2d.scroll = 8;
      region->v2d.flag = 2;
    }
    break;
  case SPACE_NLA:
    if ((region = qvo_region_new(regions, tag, RGN_TYPE_CHANNELS, 3))) {
      region->v2d.scroll = 8;
      region->v2d.flag = 2;
    }
    if ((region = qvo_region_new(regions, tag, RGN_TYPE_UI, 4))) {
      region->v2d.scroll = 2;
      region->v2d.flag = 1;
    }
    break;
  case SPACE_NODE:
    if ((region = qvo_region_new(regions, "nodetree area for node", RGN_TYPE_CHANNELS, 3))) {
      region->v2d.scroll = 10;
      region->v2d.flag = 2;
      region->flag = 1;
    }
    break;
  default:
    break;
  }
}

static void qvo_version_main_region(ListBase *regions, SpaceLink *sl, ScrArea *area,
                                    ARegion *region)
{
  View2D &v2d = region->v2d;
  switch (sl->spacetype) {
  case SPACE_VIEW3D:
    qvo_view3d_region_patch(regions, reinterpret_cast<View3D *>(sl));
    break;
  case SPACE_IPO:
    qvo_copy_old_view(region, sl);
    v2d.min[0] = v2d.min[1] = FLT_MIN;
    v2d.max[0] = 300000.0f;
    v2d.max[1] = FLT_MAX;
    v2d.scroll |= 0x69;
    break;
  case SPACE_OUTLINER:
    qvo_copy_old_view(region, sl);
    v2d.minzoom = v2d.maxzoom = 1.0f;
    v2d.scroll = short((v2d.scroll & ~1) | 0x12);
    v2d.keepzoom |= 0x302;
    v2d.align = 6;
    v2d.keeptot = 2;
    break;
  case SPACE_BUTS:
    qvo_copy_old_view(region, sl);
    v2d.scroll |= 0xA;
    break;
  case SPACE_FILE:
    v2d.tot = {0.0f, float(region->winx), 0.0f, float(region->winy)};
    v2d.cur = v2d.tot;
    region->regiontype = RGN_TYPE_WINDOW;
    v2d.scroll = 0x12;
    v2d.align = 6;
    v2d.keepzoom = 0x303;
    break;
  case SPACE_SEQ:
    qvo_copy_old_view(region, sl);
    v2d.scroll |= 0x69;
    v2d.flag |= 0x400;
    v2d.align = 8;
    break;
  case SPACE_TEXT:
    reinterpret_cast<SpaceText *>(sl)->flags |= 0x20;
    break;
  case SPACE_SOUND:
    qvo_copy_old_view(region, sl);
    v2d.scroll |= 0x49;
    break;
  case SPACE_ACTION:
    v2d.tot = {-20.0f, float(std::max<int>(area->winx, 120)), -float(area->winy) / 3.0f, 0.0f};
    v2d.cur = v2d.tot;
    v2d.min[0] = v2d.min[1] = 0.0f;
    v2d.max[0] = 300000.0f;
    v2d.max[1] = FLT_MAX;
    v2d.minzoom = 0.01f;
    v2d.maxzoom = 50.0f;
    v2d.scroll = 0x4A;
    v2d.keepzoom = 0x200;
    v2d.align = 4;
    v2d.flag = 2;
    break;
  case SPACE_NLA:
    qvo_copy_old_view(region, sl);
    v2d.scroll |= 0x4A;
    v2d.flag |= 2;
    v2d.tot.ymin = -float(area->winy) / 3.0f;
    v2d.tot.ymax = 0.0f;
    v2d.align = 4;
    break;
  case SPACE_TIME:
    qvo_copy_old_view(region, sl);
    v2d.tot.ymin = v2d.cur.ymin = -10.0f;
    v2d.min[1] = v2d.max[1] = 20.0f;
    v2d.scroll |= 0x48;
    v2d.align |= 8;
    v2d.keepofs |= 4;
    v2d.keepzoom |= 0x200;
    break;
  case SPACE_NODE:
    qvo_copy_old_view(region, sl);
    v2d.scroll = 10;
    v2d.keepzoom = 3;
    break;
  default:
    break;
  }
}

/* The regions of one space (none: an area without spaces), appended to regions. */
static void qvo_version_area_space_regions(ListBase *regions, SpaceLink *sl, ScrArea *area)
{
  if (sl) {
    qvo_version_side_regions(regions, sl);
  }
  ARegion *region = qvo_region_new(regions, "area region from do_versions", RGN_TYPE_WINDOW, 0);
  if (!region) {
    return;
  }
  region->winrct = area->totrct;
  if (sl) {
    qvo_version_main_region(regions, sl, area, region);
  }
}

static void qvo_version_screen_regions(bScreen *screen)
{
  for (ScrArea *area : qvo_list<ScrArea>(screen->areabase)) {
    SpaceLink *first = static_cast<SpaceLink *>(area->spacedata.first);
    if (area->headertype) {
      qvo_version_area_header_region(area, &area->regionbase);
    }
    qvo_version_area_space_regions(&area->regionbase, first, area);
    /* The old image browser is no editor any more; the area keeps naming its first space's
     * kind. */
    for (SpaceLink *sl : qvo_list<SpaceLink>(area->spacedata)) {
      if (sl->spacetype == SPACE_IMASEL) {
        sl->spacetype = SPACE_INFO;
      }
    }
    if (first) {
      area->spacetype = char(first->spacetype);
    }
    if (!first) {
      continue;
    }
    for (SpaceLink *sl = first->next; sl; sl = sl->next) {
      if (area->headertype) {
        qvo_version_area_header_region(area, &sl->regionbase);
      }
      qvo_version_area_space_regions(&sl->regionbase, sl, area);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Grease pencil of old spaces                                             */

/* record (a bGPdata, which begins with an ID header) becomes a data block of main. */
static void qvo_version_gpencil_to_datablock(Main *main, ID *record, const char *name)
{
  QVI_list_push_back(&main->gpencil, record);
  record->us = 1;
  record->flag = ID_FLAG_FAKEUSER;
  record->name[0] = 'G';
  record->name[1] = 'D';
  QVI_str_copy_bounded(record->name + 2, name, sizeof(record->name) - 2);
  record->newid = nullptr;
  record->lib = main->curlib;
  /* Names of a library's blocks are the library's and stay as they are. */
  QKE_id_assign_unique_name(&main->gpencil, record, nullptr);
  if (qvo_version_debug()) {
    std::printf("Converted GPencil to ID: %s\n", record->name + 2);
  }
}

static void qvo_version_space_gpencil(Main *main, bGPdata **gpd, const char *name)
{
  if (*gpd) {
    qvo_version_gpencil_to_datablock(main, reinterpret_cast<ID *>(*gpd), name);
    *gpd = nullptr;
  }
}

/* Image editors are left alone: their gpd is a pointer to a data block that direct linking
 * keeps as a stored address, not a record that could become one. */
static void qvo_version_screen_gpencil(bScreen *screen, Main *main)
{
  for (ScrArea *area : qvo_list<ScrArea>(screen->areabase)) {
    for (SpaceLink *sl : qvo_list<SpaceLink>(area->spacedata)) {
      switch (sl->spacetype) {
      case SPACE_VIEW3D:
        qvo_version_space_gpencil(main, &reinterpret_cast<View3D *>(sl)->gpd, "GPencil View3D");
        break;
      case SPACE_NODE:
        qvo_version_space_gpencil(main, &reinterpret_cast<SpaceNode *>(sl)->gpd, "GPencil Node");
        break;
      case SPACE_SEQ:
        qvo_version_space_gpencil(main, &reinterpret_cast<SpaceSeq *>(sl)->gpd, "GPencil Node");
        break;
      case SPACE_LOGIC:
        /* Nothing frees a logic editor's own record: it becomes a block like the others. */
        qvo_version_space_gpencil(main, &reinterpret_cast<SpaceLogic *>(sl)->gpd, "GPencil Logic");
        break;
      default:
        break;
      }
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Steps                                                                   */

void qvo_version_layout_regions(QVO_VersionContext *vc)
{
  for (bScreen *screen : qvo_list<bScreen>(vc->main->screens)) {
    qvo_version_screen_regions(screen);
    qvo_version_screen_gpencil(screen, vc->main);
  }
}

void qvo_version_layout_remove_temp_screens(QVO_VersionContext *vc)
{
  Main *main = vc->main;
  bScreen *screen = static_cast<bScreen *>(main->screens.first);
  while (screen) {
    bScreen *next = static_cast<bScreen *>(screen->id.next);
    if (screen->full != 3) {
      screen = next;
      continue;
    }
    for (wmWindowManager *wm : qvo_list<wmWindowManager>(main->window_managers)) {
      wmWindow *win = static_cast<wmWindow *>(wm->windows.first);
      while (win) {
        wmWindow *next_win = win->next;
        if (qvo_version_lookup_for(vc, wm->id.lib, win->screen, ID_SR) == &screen->id) {
          QVI_list_unlink(&wm->windows, win);
          MEM_free_block(win);
        }
        win = next_win;
      }
    }
    /* No map may hand out the freed screen to library linking. */
    if (vc->fd) {
      qvo_replace_placeholder_all(vc->fd, &vc->fd->mainlist, &screen->id, nullptr);
    }
    QKE_id_free_from_list(&main->screens, &screen->id);
    screen = next;
  }
}

/* Calls visit on every space of every screen of main with its area and its region list. */
template <typename Visit> static void qvo_for_each_space(Main *main, Visit visit)
{
  qvo_version_for_each_space(
      main, [&](ScrArea *area, SpaceLink *sl) { visit(area, sl, qvo_space_regions(area, sl)); });
}

void qvo_version_layout_remove_stray_previews(QVO_VersionContext *vc)
{
  qvo_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl, ListBase *regions) {
    if (sl->spacetype == SPACE_SEQ) {
      return;
    }
    if (ARegion *region = qvo_first_region_of_type(regions, qvo_RGN_PREVIEW)) {
      QKE_region_free_data(QKE_spacetype_find_by_id(SPACE_SEQ), region);
      QVI_list_unlink(regions, region);
      MEM_free_block(region);
    }
  });
}

void qvo_version_layout_sequencer_previews(QVO_VersionContext *vc)
{
  qvo_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl, ListBase *regions) {
    if (sl->spacetype != SPACE_SEQ) {
      return;
    }
    SpaceSeq *sseq = reinterpret_cast<SpaceSeq *>(sl);
    if (sseq->view == 0) {
      sseq->view = 1;
    }
    if (sseq->mainb == 0) {
      sseq->mainb = 1;
    }
    qvo_insert_sequencer_preview(regions);
  });
}

void qvo_version_layout_channel_views(QVO_VersionContext *vc)
{
  qvo_for_each_space(vc->main, [](ScrArea *area, SpaceLink *sl, ListBase *regions) {
    if (sl->spacetype != SPACE_ACTION && sl->spacetype != SPACE_NLA) {
      return;
    }
    for (ARegion *region : qvo_list<ARegion>(*regions)) {
      if (region->regiontype == RGN_TYPE_WINDOW) {
        region->v2d.tot.ymax = region->v2d.cur.ymax = 0.0f;
        region->v2d.tot.ymin = region->v2d.cur.ymin = -float(area->winy) / 3.0f;
      }
    }
  });
}

void qvo_version_layout_sequencer_previews_again(QVO_VersionContext *vc)
{
  qvo_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl, ListBase *regions) {
    if (sl->spacetype != SPACE_SEQ) {
      return;
    }
    if (ARegion *region = qvo_first_region_of_type(regions, qvo_RGN_PREVIEW)) {
      qvo_version_sequencer_preview_region(region);
    }
  });
}

void qvo_version_layout_view3d_flag2(QVO_VersionContext *vc)
{
  qvo_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl, ListBase *) {
    if (sl->spacetype == SPACE_VIEW3D) {
      reinterpret_cast<View3D *>(sl)->flag2 &= short(~4);
    }
  });
}

void qvo_version_layout_image_scopes(QVO_VersionContext *vc)
{
  qvo_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl, ListBase *) {
    if (sl->spacetype == SPACE_IMAGE) {
      QKE_scopes_init(&reinterpret_cast<SpaceImage *>(sl)->scopes);
    }
  });
}

void qvo_version_layout_node_zoom(QVO_VersionContext *vc)
{
  qvo_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl, ListBase *) {
    if (sl->spacetype != SPACE_NODE) {
      return;
    }
    View2D &v2d = reinterpret_cast<SpaceNode *>(sl)->v2d;
    v2d.minzoom = std::min(v2d.minzoom, 0.09f);
    v2d.maxzoom = std::max(v2d.maxzoom, 2.31f);
  });
}
