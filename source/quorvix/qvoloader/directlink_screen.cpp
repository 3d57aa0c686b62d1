/* Direct linking of screens and window managers.
 *
 * A screen read from a document:
 *   1. relinks its vertices (keeping, for each, the old address it was stored under), edges and
 *      areas; an edge gets its vertices from the screen's own vertex list only, and an edge
 *      naming no vertex of the screen is dropped;
 *   2. per area: its four corners must be vertices of the screen (else the area is dropped),
 *      its spaces are claimed as the struct each record really is, an area left without spaces
 *      gets an info space, the area's spacetype follows its first space, and the regions of the
 *      area and of every space are restored with the spacetype that owns them;
 *   3. per space, the rule of its editor: owned sub-records relinked, pointers to other data
 *      blocks left for library linking, everything the running editor owns cleared.
 *
 * Every record is first stripped of all its pointers (qvo_take_pointers) and gets back only the
 * ones a rule restores, so no old address survives in a field the rules do not know. */

#include "screen_io.h"
#include "session_io.h"

#include "readfile_intern.h"

#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "colortools_types.h"
#include "gpencil_types.h"
#include "object_types.h"
#include "outliner_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

/* View3D.flag bit a 3D view gets on every read. */
constexpr int QVO_VIEW3D_READ_FLAG = 8;
/* bScreen.handler value that a read clears in the first of the even entries holding it. */
constexpr int QVO_SCREEN_HANDLER_CLEARED = 3;

/* ---------------------------------------------------------------------- */
/* Lists whose members other records point into                            */

/* A relinked record with the old address it was stored under. */
struct qvo_KeyedRecord {
  uintptr_t old;
  void *record;
};

struct qvo_RecordKeys {
  qvo_KeyedRecord *items; /* sorted by old once the list is relinked */
  int count;
  int capacity;
};

static bool qvo_keys_append(qvo_RecordKeys *keys, const void *old, void *record)
{
  if (keys->count == keys->capacity) {
    const int capacity = keys->capacity ? keys->capacity * 2 : 16;
    qvo_KeyedRecord *grown =
        MEM_calloc_array<qvo_KeyedRecord>(size_t(capacity), "qvo screen record keys");
    if (!grown) {
      return false;
    }
    if (keys->items) {
      std::memcpy(grown, keys->items, sizeof(qvo_KeyedRecord) * size_t(keys->count));
      MEM_free_block(keys->items);
    }
    keys->items = grown;
    keys->capacity = capacity;
  }
  keys->items[keys->count++] = {uintptr_t(old), record};
  return true;
}

static void qvo_keys_free(qvo_RecordKeys *keys)
{
  if (keys->items) {
    MEM_free_block(keys->items);
  }
  *keys = {};
}

/* The member of the keyed list that was stored under old, or null. */
static void *qvo_keys_find(const qvo_RecordKeys *keys, const void *old)
{
  if (!old || keys->count == 0) {
    return nullptr;
  }
  const uintptr_t key = uintptr_t(old);
  const qvo_KeyedRecord *begin = keys->items;
  const qvo_KeyedRecord *end = begin + keys->count;
  const qvo_KeyedRecord *found = std::lower_bound(
      begin, end, key, [](const qvo_KeyedRecord &item, uintptr_t k) { return item.old < k; });
  return (found != end && found->old == key) ? found->record : nullptr;
}

/* Relinks list as qvo_relink_list does and remembers each member's old address, so pointers
 * into the list can be resolved to members of this very list (and to nothing else). A member
 * whose key cannot be kept (no memory) ends the list, as a missing record would. */
static void qvo_relink_keyed_list(FileData *fd, ListBase *list, const char *struct_name,
                                  qvo_RecordKeys *keys)
{
  *keys = {};
  const void *old = list->first;
  list->first = list->last = nullptr;
  while (Link *link = static_cast<Link *>(qvo_new_struct_address(fd, old, struct_name, 1))) {
    const void *next = link->next;
    if (!qvo_keys_append(keys, old, link)) {
      MEM_free_block(link);
      break;
    }
    QVI_list_push_back(list, link);
    old = next;
  }
  std::sort(keys->items, keys->items + keys->count,
            [](const qvo_KeyedRecord &a, const qvo_KeyedRecord &b) { return a.old < b.old; });
}

/* ---------------------------------------------------------------------- */
/* Regions                                                                 */

static RegionView3D *qvo_restore_region_view3d(FileData *fd, const void *old)
{
  RegionView3D *rv3d =
      static_cast<RegionView3D *>(qvo_new_struct_address(fd, old, "RegionView3D", 1));
  if (!rv3d) {
    return nullptr;
  }
  /* ri, retopo_view_data, depths, sms and smooth_timer belong to the running view. */
  const RegionView3D stored = qvo_take_pointers(fd, "RegionView3D", rv3d);
  rv3d->localvd =
      static_cast<RegionView3D *>(qvo_new_struct_address(fd, stored.localvd, "RegionView3D", 1));
  if (rv3d->localvd) {
    qvo_clear_record_pointers(fd, "RegionView3D", rv3d->localvd, 1);
  }
  rv3d->clipbb = static_cast<BoundBox *>(qvo_new_struct_address(fd, stored.clipbb, "BoundBox", 1));
  return rv3d;
}

static void qvo_restore_panels(FileData *fd, ListBase *panels)
{
  qvo_RecordKeys keys;
  qvo_relink_keyed_list(fd, panels, "Panel", &keys);
  for (Panel *panel = static_cast<Panel *>(panels->first); panel; panel = panel->next) {
    const Panel stored = qvo_take_pointers(fd, "Panel", panel);
    panel->next = stored.next;
    panel->prev = stored.prev;
    /* A tab holder in the same region only: the panel copy maps tabs by position there. */
    Panel *holder = static_cast<Panel *>(qvo_keys_find(&keys, stored.paneltab));
    panel->paneltab = holder != panel ? holder : nullptr;
    panel->runtime_flag = 0;
    qvo_terminate(panel->panelname);
    qvo_terminate(panel->tabname);
    qvo_terminate(panel->drawname);
  }
  qvo_keys_free(&keys);
}

void qvo_restore_region(FileData *fd, ARegion *region, int spacetype)
{
  const ARegion stored = qvo_take_pointers(fd, "ARegion", region);
  region->next = stored.next;
  region->prev = stored.prev;
  region->panels = stored.panels;
  qvo_restore_panels(fd, &region->panels);

  /* Only a 3D view's main region stores region data; anything else the file claims there would
   * reach some editor's region free as a record of its own kind. */
  if (spacetype == SPACE_VIEW3D && region->regiontype == RGN_TYPE_WINDOW) {
    region->regiondata = qvo_restore_region_view3d(fd, stored.regiondata);
  }
  region->v2d.tab_num = 0;
  region->v2d.tab_cur = 0;
  region->swinid = 0;
  region->swap = 0;
  region->do_draw = 0;
  region->drawrct = {};
}

void qvo_view3d_region_patch(ListBase *regions, View3D *v3d)
{
  if (!regions || !v3d) {
    return;
  }
  for (ARegion *region = static_cast<ARegion *>(regions->first); region; region = region->next) {
    if (region->regiontype != RGN_TYPE_WINDOW || region->regiondata) {
      continue;
    }
    RegionView3D *rv3d = MEM_calloc_struct<RegionView3D>("region v3d patch");
    if (!rv3d) {
      continue;
    }
    rv3d->persp = v3d->persp;
    rv3d->view = v3d->view;
    rv3d->dist = v3d->dist;
    std::copy(v3d->ofs, v3d->ofs + 3, rv3d->ofs);
    std::copy(v3d->viewquat, v3d->viewquat + 4, rv3d->viewquat);
    region->regiondata = rv3d;
  }
  if (v3d->twtype == 0) {
    v3d->twtype = 1;
  }
}

/* ---------------------------------------------------------------------- */
/* Spaces                                                                  */

struct qvo_SpaceStruct {
  int spacetype;
  const char *struct_name;
};

/* The struct each space type is stored as. */
static const qvo_SpaceStruct qvo_space_structs[] = {
    {SPACE_VIEW3D, "View3D"},          {SPACE_IPO, "SpaceIpo"},
    {SPACE_OUTLINER, "SpaceOops"},     {SPACE_BUTS, "SpaceButs"},
    {SPACE_FILE, "SpaceFile"},         {SPACE_IMAGE, "SpaceImage"},
    {SPACE_INFO, "SpaceInfo"},         {SPACE_SEQ, "SpaceSeq"},
    {SPACE_TEXT, "SpaceText"},         {SPACE_IMASEL, "SpaceImaSel"},
    {SPACE_SOUND, "SpaceSound"},       {SPACE_ACTION, "SpaceAction"},
    {SPACE_NLA, "SpaceNla"},           {SPACE_SCRIPT, "SpaceScript"},
    {SPACE_TIME, "SpaceTime"},         {SPACE_NODE, "SpaceNode"},
    {SPACE_LOGIC, "SpaceLogic"},       {SPACE_CONSOLE, "SpaceConsole"},
    {SPACE_USERPREF, "SpaceUserPref"},
};

/* The space stored under old, claimed as whichever space struct its record is; its spacetype
 * is set to that struct's, so the kernel and the editors never take it for another editor. */
static SpaceLink *qvo_claim_space(FileData *fd, const void *old)
{
  if (!old) {
    return nullptr;
  }
  for (const qvo_SpaceStruct &row : qvo_space_structs) {
    if (SpaceLink *sl =
            static_cast<SpaceLink *>(qvo_new_struct_address(fd, old, row.struct_name, 1))) {
      sl->spacetype = row.spacetype;
      return sl;
    }
  }
  return nullptr;
}

/* The list walk of qvo_relink_list over spaces of any editor; it ends at a space that is
 * missing (types 0 and 7 store none), of no space struct, or claimed before. */
static void qvo_relink_spaces(FileData *fd, ListBase *spaces)
{
  const void *old = spaces->first;
  spaces->first = spaces->last = nullptr;
  while (SpaceLink *sl = qvo_claim_space(fd, old)) {
    old = sl->next;
    QVI_list_push_back(spaces, sl);
  }
}

/* A space record stripped of its pointers but its links, with its own regions restored. */
template <typename T> static T qvo_take_space(FileData *fd, const char *struct_name, T *space)
{
  const T stored = qvo_take_pointers(fd, struct_name, space);
  space->next = stored.next;
  space->prev = stored.prev;
  space->regionbase = stored.regionbase;
  qvo_relink_list(fd, &space->regionbase, "ARegion");
  for (ARegion *region = static_cast<ARegion *>(space->regionbase.first); region;
       region = region->next) {
    qvo_restore_region(fd, region, space->spacetype);
  }
  return stored;
}

static bDopeSheet *qvo_restore_dopesheet(FileData *fd, const void *old)
{
  bDopeSheet *ads = static_cast<bDopeSheet *>(qvo_new_struct_address(fd, old, "bDopeSheet", 1));
  if (!ads) {
    return nullptr;
  }
  const bDopeSheet stored = qvo_take_pointers(fd, "bDopeSheet", ads);
  ads->source = stored.source; /* library linking */
  ads->filter_grp = stored.filter_grp;
  return ads;
}

static void qvo_restore_bgpic(FileData *fd, BGpic *bgpic)
{
  const BGpic stored = qvo_take_pointers(fd, "BGpic", bgpic);
  bgpic->next = stored.next;
  bgpic->prev = stored.prev;
  bgpic->ima = stored.ima; /* library linking */
  bgpic->iuser.ok = 1;
}

/* Before grease pencil became data blocks a space held its own record, which version patching
 * turns into one; later documents hold none there. */
static bGPdata *qvo_restore_space_gpencil(FileData *fd, const bGPdata *stored)
{
  if (fd->fileversion >= 250) {
    return nullptr;
  }
  bGPdata *gpd = static_cast<bGPdata *>(qvo_new_struct_address(fd, stored, "bGPdata", 1));
  if (gpd) {
    qvo_restore_gpencil_record(fd, gpd);
  }
  return gpd;
}

static void qvo_restore_view3d(FileData *fd, View3D *v3d)
{
  const View3D stored = qvo_take_space(fd, "View3D", v3d);
  v3d->flag |= QVO_VIEW3D_READ_FLAG;
  v3d->camera = stored.camera; /* library linking */
  v3d->ob_centre = stored.ob_centre;
  v3d->gpd = qvo_restore_space_gpencil(fd, stored.gpd);

  v3d->bgpicbase = stored.bgpicbase;
  qvo_relink_list(fd, &v3d->bgpicbase, "BGpic");
  if (BGpic *legacy = static_cast<BGpic *>(qvo_new_struct_address(fd, stored.bgpic, "BGpic", 1))) {
    QVI_list_push_back(&v3d->bgpicbase, legacy);
  }
  for (BGpic *bgpic = static_cast<BGpic *>(v3d->bgpicbase.first); bgpic; bgpic = bgpic->next) {
    qvo_restore_bgpic(fd, bgpic);
  }

  v3d->localvd = static_cast<View3D *>(qvo_new_struct_address(fd, stored.localvd, "View3D", 1));
  if (View3D *localvd = v3d->localvd) {
    const View3D local = qvo_take_pointers(fd, "View3D", localvd);
    localvd->camera = local.camera; /* library linking */
  }
  qvo_view3d_region_patch(&v3d->regionbase, v3d);
}

static void qvo_restore_space_ipo(FileData *fd, SpaceIpo *sipo)
{
  const SpaceIpo stored = qvo_take_space(fd, "SpaceIpo", sipo);
  sipo->ads = qvo_restore_dopesheet(fd, stored.ads);
}

static void qvo_restore_space_outliner(FileData *fd, SpaceOops *soops)
{
  const SpaceOops stored = qvo_take_space(fd, "SpaceOops", soops);
  qvo_terminate(soops->search_string);
  soops->search_tse.id = stored.search_tse.id; /* library linking */

  TreeStore *ts =
      static_cast<TreeStore *>(qvo_new_struct_address(fd, stored.treestore, "TreeStore", 1));
  soops->treestore = ts;
  if (!ts) {
    return;
  }
  const TreeStore stored_ts = qvo_take_pointers(fd, "TreeStore", ts);
  int used = ts->usedelem;
  ts->data = static_cast<TreeStoreElem *>(
      qvo_restore_struct_array(fd, stored_ts.data, "TreeStoreElem", &used));
  ts->usedelem = used;
  ts->totelem = used;
  if (ts->data) {
    /* Library linking resolves the owners of the used elements; the rest hold none. */
    const int held = int(MEM_block_length(ts->data) / sizeof(TreeStoreElem));
    for (int a = used; a < held; a++) {
      ts->data[a].id = nullptr;
    }
  }
  soops->storeflag |= STOREFLAG_COMPACT;
}

static void qvo_restore_space_image(FileData *fd, SpaceImage *sima)
{
  const SpaceImage stored = qvo_take_space(fd, "SpaceImage", sima);
  sima->image = stored.image; /* library linking */
  sima->gpd = stored.gpd;
  sima->cumap = stored.cumap;
  qvo_restore_curvemapping(fd, &sima->cumap);
  sima->iuser.ok = 1;
  /* The scope buffers are rebuilt from the shown image. */
  sima->scopes.waveform_tot = 0;
  sima->scopes.ok = 0;
}

/* Lines whose text is missing are dropped: every console operation edits the text in place. */
static void qvo_restore_console_lines(FileData *fd, ListBase *lines)
{
  qvo_relink_list(fd, lines, "ConsoleLine");
  ConsoleLine *cl = static_cast<ConsoleLine *>(lines->first);
  while (cl) {
    ConsoleLine *next = cl->next;
    const ConsoleLine stored = qvo_take_pointers(fd, "ConsoleLine", cl);
    cl->next = stored.next;
    cl->prev = stored.prev;
    size_t length = 0;
    cl->line = qvo_new_string_address(fd, stored.line, &length);
    if (!cl->line) {
      QVI_list_unlink(lines, cl);
      MEM_free_block(cl);
    } else {
      /* The text is what the record holds: its length and capacity follow it. */
      cl->len = int(std::strlen(cl->line));
      cl->len_alloc = int(std::min<size_t>(length - 1, INT32_MAX));
      cl->cursor = std::clamp(cl->cursor, 0, cl->len);
    }
    cl = next;
  }
}

static void qvo_restore_space_console(FileData *fd, SpaceConsole *sconsole)
{
  const SpaceConsole stored = qvo_take_space(fd, "SpaceConsole", sconsole);
  qvo_terminate(sconsole->prompt);
  qvo_terminate(sconsole->language);
  sconsole->scrollback = stored.scrollback;
  qvo_restore_console_lines(fd, &sconsole->scrollback);
  sconsole->history = stored.history;
  qvo_restore_console_lines(fd, &sconsole->history);
}

/* The rule of a space's editor; its spacetype already matches its record. */
static void qvo_restore_space(FileData *fd, SpaceLink *sl)
{
  switch (sl->spacetype) {
  case SPACE_VIEW3D:
    qvo_restore_view3d(fd, reinterpret_cast<View3D *>(sl));
    return;
  case SPACE_IPO:
    qvo_restore_space_ipo(fd, reinterpret_cast<SpaceIpo *>(sl));
    return;
  case SPACE_OUTLINER:
    qvo_restore_space_outliner(fd, reinterpret_cast<SpaceOops *>(sl));
    return;
  case SPACE_BUTS: {
    SpaceButs *sbuts = reinterpret_cast<SpaceButs *>(sl);
    const SpaceButs stored = qvo_take_space(fd, "SpaceButs", sbuts);
    sbuts->pinid = stored.pinid; /* library linking; path and ri are the editor's */
    return;
  }
  case SPACE_FILE:
    /* Parameters, file lists, histories, operator and layout belong to the running browser. */
    qvo_take_space(fd, "SpaceFile", reinterpret_cast<SpaceFile *>(sl));
    return;
  case SPACE_IMAGE:
    qvo_restore_space_image(fd, reinterpret_cast<SpaceImage *>(sl));
    return;
  case SPACE_INFO:
    qvo_take_space(fd, "SpaceInfo", reinterpret_cast<SpaceInfo *>(sl));
    return;
  case SPACE_SEQ: {
    SpaceSeq *sseq = reinterpret_cast<SpaceSeq *>(sl);
    const SpaceSeq stored = qvo_take_space(fd, "SpaceSeq", sseq);
    sseq->gpd = qvo_restore_space_gpencil(fd, stored.gpd);
    return;
  }
  case SPACE_TEXT: {
    SpaceText *st = reinterpret_cast<SpaceText *>(sl);
    const SpaceText stored = qvo_take_space(fd, "SpaceText", st);
    st->text = stored.text; /* library linking */
    qvo_terminate(st->findstr);
    qvo_terminate(st->replacestr);
    return;
  }
  case SPACE_IMASEL: {
    SpaceImaSel *simasel = reinterpret_cast<SpaceImaSel *>(sl);
    qvo_take_space(fd, "SpaceImaSel", simasel);
    qvo_terminate(simasel->dir);
    qvo_terminate(simasel->file);
    qvo_terminate(simasel->title);
    return;
  }
  case SPACE_SOUND: {
    SpaceSound *ssound = reinterpret_cast<SpaceSound *>(sl);
    const SpaceSound stored = qvo_take_space(fd, "SpaceSound", ssound);
    ssound->sound = stored.sound; /* library linking */
    return;
  }
  case SPACE_ACTION: {
    SpaceAction *saction = reinterpret_cast<SpaceAction *>(sl);
    const SpaceAction stored = qvo_take_space(fd, "SpaceAction", saction);
    saction->action = stored.action; /* library linking */
    saction->ads.source = stored.ads.source;
    saction->ads.filter_grp = stored.ads.filter_grp;
    return;
  }
  case SPACE_NLA: {
    SpaceNla *snla = reinterpret_cast<SpaceNla *>(sl);
    const SpaceNla stored = qvo_take_space(fd, "SpaceNla", snla);
    snla->ads = qvo_restore_dopesheet(fd, stored.ads);
    return;
  }
  case SPACE_SCRIPT: {
    SpaceScript *scpt = reinterpret_cast<SpaceScript *>(sl);
    const SpaceScript stored = qvo_take_space(fd, "SpaceScript", scpt);
    scpt->script = stored.script; /* library linking */
    return;
  }
  case SPACE_TIME:
    qvo_take_space(fd, "SpaceTime", reinterpret_cast<SpaceTime *>(sl));
    return;
  case SPACE_NODE: {
    /* The trees are taken from id by library linking; from is found again on every draw. */
    SpaceNode *snode = reinterpret_cast<SpaceNode *>(sl);
    const SpaceNode stored = qvo_take_space(fd, "SpaceNode", snode);
    snode->id = stored.id;
    snode->gpd = qvo_restore_space_gpencil(fd, stored.gpd);
    return;
  }
  case SPACE_LOGIC: {
    SpaceLogic *slogic = reinterpret_cast<SpaceLogic *>(sl);
    const SpaceLogic stored = qvo_take_space(fd, "SpaceLogic", slogic);
    slogic->gpd = qvo_restore_space_gpencil(fd, stored.gpd);
    return;
  }
  case SPACE_CONSOLE:
    qvo_restore_space_console(fd, reinterpret_cast<SpaceConsole *>(sl));
    return;
  case SPACE_USERPREF: {
    SpaceUserPref *spref = reinterpret_cast<SpaceUserPref *>(sl);
    qvo_take_space(fd, "SpaceUserPref", spref);
    qvo_terminate(spref->filter);
    return;
  }
  default:
    return;
  }
}

/* ---------------------------------------------------------------------- */
/* Screens                                                                 */

/* False when a corner is not a vertex of the screen: such an area cannot be laid out, and the
 * caller drops it before anything of it is claimed. */
static bool qvo_restore_area(FileData *fd, ScrArea *area, const qvo_RecordKeys *verts)
{
  const ScrArea stored = qvo_take_pointers(fd, "ScrArea", area);
  area->next = stored.next;
  area->prev = stored.prev;
  area->v1 = static_cast<ScrVert *>(qvo_keys_find(verts, stored.v1));
  area->v2 = static_cast<ScrVert *>(qvo_keys_find(verts, stored.v2));
  area->v3 = static_cast<ScrVert *>(qvo_keys_find(verts, stored.v3));
  area->v4 = static_cast<ScrVert *>(qvo_keys_find(verts, stored.v4));
  if (!area->v1 || !area->v2 || !area->v3 || !area->v4) {
    return false;
  }
  area->full = stored.full; /* library linking */

  area->spacedata = stored.spacedata;
  qvo_relink_spaces(fd, &area->spacedata);
  area->regionbase = stored.regionbase;
  qvo_relink_list(fd, &area->regionbase, "ARegion");

  if (!area->spacedata.first) {
    SpaceInfo *info = MEM_calloc_struct<SpaceInfo>("spaceinfo");
    if (info) {
      info->spacetype = SPACE_INFO;
      QVI_list_push_back(&area->spacedata, info);
    }
    area->spacetype = SPACE_INFO;
  }
  /* The area shows its first space: the two agree, or the region frees and every cast on the
   * area's spacetype would take the space for another editor. */
  SpaceLink *first = static_cast<SpaceLink *>(area->spacedata.first);
  if (first) {
    area->spacetype = char(first->spacetype);
  }
  for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
       region = region->next) {
    qvo_restore_region(fd, region, area->spacetype);
  }
  if (first && first->spacetype == SPACE_VIEW3D) {
    qvo_view3d_region_patch(&area->regionbase, reinterpret_cast<View3D *>(first));
  }
  for (SpaceLink *sl = first; sl; sl = sl->next) {
    qvo_restore_space(fd, sl);
  }
  return true;
}

/* Both vertices from the screen's own list, the lower address first; an edge missing its first
 * vertex reuses the second, one missing both is dropped (false). */
static bool qvo_restore_edge(FileData *fd, ScrEdge *edge, const qvo_RecordKeys *verts)
{
  const ScrEdge stored = qvo_take_pointers(fd, "ScrEdge", edge);
  edge->next = stored.next;
  edge->prev = stored.prev;
  ScrVert *v1 = static_cast<ScrVert *>(qvo_keys_find(verts, stored.v1));
  ScrVert *v2 = static_cast<ScrVert *>(qvo_keys_find(verts, stored.v2));
  if (uintptr_t(v1) > uintptr_t(v2)) {
    std::swap(v1, v2);
  }
  if (!v1) {
    std::printf("error reading screen... file corrupt\n");
    v1 = v2;
  }
  edge->v1 = v1;
  edge->v2 = v2;
  return v1 != nullptr;
}

void qvo_restore_screen(FileData *fd, Main * /*main*/, ID *id)
{
  bScreen *screen = reinterpret_cast<bScreen *>(id);
  const bScreen stored = qvo_take_pointers(fd, "Screen", screen);
  screen->id = stored.id;
  screen->scene = stored.scene; /* library linking */
  screen->mainwin = 0;
  screen->subwinactive = 0;
  screen->swap = 0;
  for (int a = 0; a < 8; a += 2) {
    if (screen->handler[a] == QVO_SCREEN_HANDLER_CLEARED) {
      screen->handler[a] = 0;
      break;
    }
  }

  screen->vertbase = stored.vertbase;
  qvo_RecordKeys verts;
  qvo_relink_keyed_list(fd, &screen->vertbase, "ScrVert", &verts);
  for (ScrVert *sv = static_cast<ScrVert *>(screen->vertbase.first); sv; sv = sv->next) {
    sv->newv = nullptr;
  }

  screen->edgebase = stored.edgebase;
  qvo_relink_list(fd, &screen->edgebase, "ScrEdge");
  ScrEdge *edge = static_cast<ScrEdge *>(screen->edgebase.first);
  while (edge) {
    ScrEdge *next = edge->next;
    if (!qvo_restore_edge(fd, edge, &verts)) {
      QVI_list_unlink(&screen->edgebase, edge);
      MEM_free_block(edge);
    }
    edge = next;
  }

  screen->areabase = stored.areabase;
  qvo_relink_list(fd, &screen->areabase, "ScrArea");
  ScrArea *area = static_cast<ScrArea *>(screen->areabase.first);
  while (area) {
    ScrArea *next = area->next;
    if (!qvo_restore_area(fd, area, &verts)) {
      std::printf("error reading screen... file corrupt\n");
      QVI_list_unlink(&screen->areabase, area);
      MEM_free_block(area);
    }
    area = next;
  }
  qvo_keys_free(&verts);
}

/* ---------------------------------------------------------------------- */
/* Window managers                                                         */

void qvo_restore_windowmanager(FileData *fd, Main * /*main*/, ID *id)
{
  wmWindowManager *wm = reinterpret_cast<wmWindowManager *>(id);
  const wmWindowManager stored = qvo_take_pointers(fd, "wmWindowManager", wm);
  wm->id = stored.id;
  wm->id.us = 1;
  wm->windows = stored.windows;
  qvo_relink_list(fd, &wm->windows, "wmWindow");
  for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    const wmWindow window = qvo_take_pointers(fd, "wmWindow", win);
    win->next = window.next;
    win->prev = window.prev;
    win->screen = window.screen; /* library linking */
    win->drawmethod = -1;
    win->drawfail = 0;
    qvo_terminate(win->screenname);
  }
  wm->initialized = 0;
  wm->op_undo_depth = 0;
  QKE_report_list_init(&wm->reports, RPT_STORE);
}
