/* Library linking of window managers and screens, and the re-attachment of a kept user interface
 * to a main database read without one.
 *
 * Both resolve pointers to data blocks only through lookups that check the block's code, so a
 * space never holds a data block of another type than its field promises. Pointers that the
 * editors rebuild while they run (file lists, preview renders, outliner rows) are cleared. */

#include "datablock_io.h"
#include "screen_io.h"

#include "QVO_readfile.h"
#include "readfile_intern.h"

#include "QKE_colortools.h"
#include "QKE_main.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"

#include "colortools_types.h"
#include "id_types.h"
#include "material_types.h"
#include "object_types.h"
#include "outliner_types.h"
#include "scene_types.h"
#include "script_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "texture_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <cstring>

/* Documents before this version store properties editors without a usable view. */
constexpr int QVO_BUTS_VIEW_VERSION = 132;

/* The node tree of the data block a node editor edits; null for a block without one. */
static bNodeTree *qvo_nodetree_of(ID *id)
{
  if (!id) {
    return nullptr;
  }
  switch (ID_CODE(id->name[0], id->name[1])) {
  case ID_MA:
    return reinterpret_cast<Material *>(id)->nodetree;
  case ID_SC:
    return reinterpret_cast<Scene *>(id)->nodetree;
  case ID_TE:
    return reinterpret_cast<Tex *>(id)->nodetree;
  default:
    return nullptr;
  }
}

static void qvo_buts_view_defaults(View2D *v2d)
{
  v2d->tot = {0.0f, 1279.0f, 0.0f, 228.0f};
  v2d->min[0] = 256.0f;
  v2d->min[1] = 42.0f;
  v2d->max[0] = 2048.0f;
  v2d->max[1] = 450.0f;
  v2d->minzoom = 0.5f;
  v2d->maxzoom = 1.21f;
  v2d->scroll = 0;
  v2d->keeptot = 1;
  v2d->keepzoom = 1;
}

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

void qvo_resolve_windowmanager(FileData *fd, Main * /*main*/, ID *id)
{
  wmWindowManager *wm = reinterpret_cast<wmWindowManager *>(id);
  for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
    win->screen = reinterpret_cast<bScreen *>(qvo_new_lib_address(fd, nullptr, win->screen, ID_SR));
  }
}

static void qvo_resolve_dopesheet(FileData *fd, const ID *owner, bDopeSheet *ads)
{
  if (!ads) {
    return;
  }
  qvo_resolve_id(fd, owner, &ads->source, 0, 0);
  qvo_resolve_id(fd, owner, &ads->filter_grp, ID_GR, 0);
}

static void qvo_resolve_view3d(FileData *fd, const ID *owner, View3D *v3d)
{
  qvo_resolve_id(fd, owner, &v3d->camera, ID_OB, 0);
  qvo_resolve_id(fd, owner, &v3d->ob_centre, ID_OB, 0);
  /* The legacy single picture was moved into the list by direct linking. */
  v3d->bgpic = nullptr;
  for (BGpic *bgpic = static_cast<BGpic *>(v3d->bgpicbase.first); bgpic; bgpic = bgpic->next) {
    qvo_resolve_id(fd, owner, &bgpic->ima, ID_IM, 1);
  }
  if (v3d->localvd) {
    qvo_resolve_id(fd, owner, &v3d->localvd->camera, ID_OB, 0);
  }
}

static void qvo_resolve_outliner(FileData *fd, SpaceOops *soops)
{
  soops->tree.first = soops->tree.last = nullptr;
  /* Store owners are not all data blocks; those that are not resolve to none. */
  soops->search_tse.id = qvo_new_lib_address(fd, nullptr, soops->search_tse.id, 0);
  if (TreeStore *ts = soops->treestore) {
    for (int a = 0; a < ts->usedelem; a++) {
      ts->data[a].id = qvo_new_lib_address(fd, nullptr, ts->data[a].id, 0);
    }
  }
}

static void qvo_resolve_space(FileData *fd, const ID *owner, SpaceLink *sl, int fileversion)
{
  switch (sl->spacetype) {
  case SPACE_VIEW3D:
    qvo_resolve_view3d(fd, owner, reinterpret_cast<View3D *>(sl));
    return;
  case SPACE_IPO:
    qvo_resolve_dopesheet(fd, owner, reinterpret_cast<SpaceIpo *>(sl)->ads);
    return;
  case SPACE_OUTLINER:
    qvo_resolve_outliner(fd, reinterpret_cast<SpaceOops *>(sl));
    return;
  case SPACE_BUTS: {
    SpaceButs *sbuts = reinterpret_cast<SpaceButs *>(sl);
    sbuts->ri = nullptr;
    qvo_resolve_id(fd, owner, &sbuts->pinid, 0, 0);
    sbuts->mainbo = sbuts->mainb;
    sbuts->mainbuser = sbuts->mainb;
    if (fileversion < QVO_BUTS_VIEW_VERSION) {
      qvo_buts_view_defaults(&sbuts->v2d);
    }
    return;
  }
  case SPACE_FILE: {
    SpaceFile *sfile = reinterpret_cast<SpaceFile *>(sl);
    sfile->files = nullptr;
    sfile->params = nullptr;
    sfile->op = nullptr;
    sfile->layout = nullptr;
    sfile->folders_prev = nullptr;
    sfile->folders_next = nullptr;
    return;
  }
  case SPACE_IMAGE: {
    SpaceImage *sima = reinterpret_cast<SpaceImage *>(sl);
    qvo_resolve_id(fd, owner, &sima->image, ID_IM, 1);
    qvo_resolve_id(fd, owner, &sima->gpd, ID_GD, 1);
    return;
  }
  case SPACE_TEXT:
    qvo_resolve_id(fd, owner, &reinterpret_cast<SpaceText *>(sl)->text, ID_TX, 0);
    return;
  case SPACE_IMASEL: {
    SpaceImaSel *simasel = reinterpret_cast<SpaceImaSel *>(sl);
    simasel->files = nullptr;
    simasel->returnfunc = nullptr;
    simasel->menup = nullptr;
    simasel->pupmenu = nullptr;
    simasel->img = nullptr;
    return;
  }
  case SPACE_SOUND:
    qvo_resolve_id(fd, owner, &reinterpret_cast<SpaceSound *>(sl)->sound, ID_SO, 1);
    return;
  case SPACE_ACTION: {
    SpaceAction *saction = reinterpret_cast<SpaceAction *>(sl);
    qvo_resolve_id(fd, owner, &saction->action, ID_AC, 0);
    qvo_resolve_dopesheet(fd, owner, &saction->ads);
    return;
  }
  case SPACE_NLA:
    qvo_resolve_dopesheet(fd, owner, reinterpret_cast<SpaceNla *>(sl)->ads);
    return;
  case SPACE_SCRIPT: {
    SpaceScript *sscript = reinterpret_cast<SpaceScript *>(sl);
    if (sscript->script) {
      qvo_resolve_id(fd, owner, &sscript->script, ID_PY, 0);
      if (sscript->script) {
        qvo_script_runtime_clear(sscript->script);
      }
    }
    return;
  }
  case SPACE_NODE: {
    SpaceNode *snode = reinterpret_cast<SpaceNode *>(sl);
    qvo_resolve_id(fd, owner, &snode->id, 0, 0);
    snode->nodetree = qvo_nodetree_of(snode->id);
    return;
  }
  default:
    return;
  }
}

void qvo_resolve_screen(FileData *fd, Main * /*main*/, ID *id)
{
  bScreen *screen = reinterpret_cast<bScreen *>(id);
  screen->id.us = 1;
  qvo_resolve_id(fd, &screen->id, &screen->scene, ID_SC, 0);
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    qvo_resolve_id(fd, &screen->id, &area->full, ID_SR, 0);
    for (SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first); sl; sl = sl->next) {
      qvo_resolve_space(fd, &screen->id, sl, fd->fileversion);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Restoring screens by name                                               */

/* Two libraries name the same library document: both none, or the same resolved path (the old
 * main's Library records are not the new main's). */
static bool qvo_same_library(const Library *a, const Library *b)
{
  if (!a || !b) {
    return a == b;
  }
  return a == b || std::strcmp(a->filename, b->filename) == 0;
}

/* The block of newmain with old's code, name and library, or null (also for a null old); with
 * user, a block found without users gets one. old still lives in the previous main. */
static ID *qvo_id_by_name(Main *newmain, const ID *old, bool user)
{
  if (!old) {
    return nullptr;
  }
  ListBase *list = QKE_main_list_of_idcode(newmain, ID_CODE(old->name[0], old->name[1]));
  if (!list) {
    return nullptr;
  }
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    if (std::strcmp(id->name, old->name) == 0 && qvo_same_library(id->lib, old->lib)) {
      if (user && id->us == 0) {
        id->us = 1;
      }
      return id;
    }
  }
  return nullptr;
}

template <typename T> static void qvo_restore_by_name(Main *newmain, T **field, bool user)
{
  *field = reinterpret_cast<T *>(qvo_id_by_name(newmain, reinterpret_cast<ID *>(*field), user));
}

/* Store element types whose owner in the key is a data block; the others own animation data,
 * strips, tracks, key maps or data-access records, which cannot be looked up by name. */
static bool qvo_tree_element_owner_is_id(short type)
{
  switch (type) {
  case 0:
  case 2:
  case 3:
  case 4:
  case 5:
  case 6:
  case 7:
  case 8:
  case 9:
  case 10:
  case 11:
  case 13:
  case 14:
  case 18:
  case 19:
  case 20:
  case 21:
  case 22:
  case 23:
  case 24:
  case 25:
  case 29:
    return true;
  default:
    return false;
  }
}

static void qvo_restore_tree_element(Main *newmain, TreeStoreElem *tse)
{
  if (!qvo_tree_element_owner_is_id(tse->type)) {
    tse->id = nullptr;
    return;
  }
  qvo_restore_by_name(newmain, &tse->id, false);
}

static void qvo_restore_view3d_by_name(Main *newmain, View3D *v3d, Scene *scene)
{
  if (v3d->scenelock) {
    v3d->camera = nullptr;
  } else {
    qvo_restore_by_name(newmain, &v3d->camera, true);
  }
  if (!v3d->camera && scene) {
    v3d->camera = scene->camera;
  }
  qvo_restore_by_name(newmain, &v3d->ob_centre, true);
  for (BGpic *bgpic = static_cast<BGpic *>(v3d->bgpicbase.first); bgpic; bgpic = bgpic->next) {
    qvo_restore_by_name(newmain, &bgpic->ima, true);
  }
  if (v3d->localvd) {
    v3d->localvd->camera = scene ? scene->camera : nullptr;
  } else if (v3d->scenelock && scene) {
    v3d->lay = scene->lay;
  }
  if (!(v3d->layact & v3d->lay)) {
    v3d->layact = v3d->lay;
  }
}

static void qvo_restore_space_by_name(Main *newmain, SpaceLink *sl, Scene *scene)
{
  switch (sl->spacetype) {
  case SPACE_VIEW3D:
    qvo_restore_view3d_by_name(newmain, reinterpret_cast<View3D *>(sl), scene);
    return;
  case SPACE_IPO:
  case SPACE_NLA: {
    bDopeSheet *ads = sl->spacetype == SPACE_IPO ? reinterpret_cast<SpaceIpo *>(sl)->ads
                                                 : reinterpret_cast<SpaceNla *>(sl)->ads;
    if (ads) {
      qvo_restore_by_name(newmain, &ads->source, true);
      qvo_restore_by_name(newmain, &ads->filter_grp, false);
    }
    return;
  }
  case SPACE_OUTLINER: {
    SpaceOops *soops = reinterpret_cast<SpaceOops *>(sl);
    qvo_restore_tree_element(newmain, &soops->search_tse);
    if (TreeStore *ts = soops->treestore) {
      for (int a = 0; a < ts->usedelem; a++) {
        qvo_restore_tree_element(newmain, &ts->data[a]);
      }
    }
    /* The tree's names and data point into the previous main, which is about to be freed. */
    soops->storeflag |= STOREFLAG_TREE_STALE;
    return;
  }
  case SPACE_BUTS:
    qvo_restore_by_name(newmain, &reinterpret_cast<SpaceButs *>(sl)->pinid, false);
    return;
  case SPACE_FILE: {
    SpaceFile *sfile = reinterpret_cast<SpaceFile *>(sl);
    /* The parameters are the browser's own, not the previous main's: dropped they were lost,
     * and freed here the shown header's fields still read them until the next draw. The list
     * is read anew; the browser frees the old one once nothing drawn reads it. */
    const SpaceType *st = QKE_spacetype_find_by_id(SPACE_FILE);
    if (st && st->undo_release) {
      st->undo_release(sl);
    }
    sfile->files = nullptr;
    sfile->folders_prev = nullptr;
    sfile->folders_next = nullptr;
    sfile->op = nullptr;
    return;
  }
  case SPACE_IMAGE: {
    SpaceImage *sima = reinterpret_cast<SpaceImage *>(sl);
    qvo_restore_by_name(newmain, &sima->image, true);
    qvo_restore_by_name(newmain, &sima->gpd, true);
    /* The previous main's scene; the next draw sets the current one. */
    sima->iuser.scene = nullptr;
    /* The scopes showed the old main's image: freed rather than dropped, they are the
     * space's own buffers. */
    QKE_scopes_free(&sima->scopes);
    sima->scopes.ok = 0;
    return;
  }
  case SPACE_TEXT: {
    SpaceText *st = reinterpret_cast<SpaceText *>(sl);
    qvo_restore_by_name(newmain, &st->text, true);
    if (!st->text) {
      st->text = static_cast<Text *>(newmain->texts.first);
    }
    return;
  }
  case SPACE_SOUND:
    qvo_restore_by_name(newmain, &reinterpret_cast<SpaceSound *>(sl)->sound, true);
    return;
  case SPACE_ACTION: {
    SpaceAction *saction = reinterpret_cast<SpaceAction *>(sl);
    qvo_restore_by_name(newmain, &saction->action, true);
    qvo_restore_by_name(newmain, &saction->ads.source, true);
    qvo_restore_by_name(newmain, &saction->ads.filter_grp, false);
    return;
  }
  case SPACE_SCRIPT: {
    SpaceScript *sscript = reinterpret_cast<SpaceScript *>(sl);
    qvo_restore_by_name(newmain, &sscript->script, true);
    if (sscript->script) {
      qvo_script_runtime_clear(sscript->script);
    }
    return;
  }
  case SPACE_NODE: {
    SpaceNode *snode = reinterpret_cast<SpaceNode *>(sl);
    qvo_restore_by_name(newmain, &snode->id, true);
    snode->nodetree = qvo_nodetree_of(snode->id);
    snode->edittree = nullptr;
    return;
  }
  default:
    return;
  }
}

void qvo_screen_restore_by_name(Main *newmain, bScreen *curscreen, Scene *curscene)
{
  if (!newmain) {
    return;
  }
  for (wmWindowManager *wm = static_cast<wmWindowManager *>(newmain->window_managers.first); wm;
       wm = static_cast<wmWindowManager *>(wm->id.next)) {
    for (wmWindow *win = static_cast<wmWindow *>(wm->windows.first); win; win = win->next) {
      qvo_restore_by_name(newmain, &win->screen, true);
      if (!win->screen) {
        win->screen = curscreen;
      }
      if (win->screen) {
        win->screen->winid = short(win->winid);
      }
    }
  }
  for (bScreen *screen = static_cast<bScreen *>(newmain->screens.first); screen;
       screen = static_cast<bScreen *>(screen->id.next)) {
    const Scene *oldscene = screen->scene;
    qvo_restore_by_name(newmain, &screen->scene, true);
    if (!screen->scene) {
      screen->scene = curscene;
    }
    if (screen->scene && oldscene && screen->scene != oldscene) {
      std::memcpy(screen->scene->cursor, oldscene->cursor, sizeof(oldscene->cursor));
    }
    for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
      for (SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first); sl; sl = sl->next) {
        qvo_restore_space_by_name(newmain, sl, screen->scene);
      }
    }
  }
}
