/* Linking and appending data blocks by name from another document into the current main
 * database, in three steps over a document handle:
 *   1. begin: the current main is split into its library mains inside the handle's main list and
 *      the main of the chosen library is found or made;
 *   2. one call per chosen block reads it into that main (objects get a base in the scene);
 *   3. end: expansion and further libraries are read, the mains are joined and linked, new
 *      objects and groups get bases, and new top-level objects may move to the cursor.
 * Making appended data local is the kernel's, after the end step. */

#include "QVO_readfile.h"

#include "readfile_intern.h"
#include "readfile_library.h"

#include "QVO_format.h"
#include "main_split.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_report.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "group_types.h"
#include "id_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

/* ---------------------------------------------------------------------- */
/* Begin                                                                   */

/* True when library_path names the document at document_path (an unsaved document has none). */
static bool qvo_names_document(const char *document_path, const char *library_path)
{
  if (!document_path || document_path[0] == '\0') {
    return false;
  }
  char document[QVI_PATH_MAX], library[QVI_PATH_MAX];
  qvo_library_absolute_path(document, document_path, document_path);
  qvo_library_absolute_path(library, library_path, document_path);
  return std::strcmp(document, library) == 0;
}

Main *QVO_link_begin(bContext *C, QVO_DocumentHandle *handle, const char *library_path,
                     ReportList *reports)
{
  Main *mainvar = CTX_get_main(C);
  if (!handle || !mainvar || !library_path) {
    return nullptr;
  }
  /* Blocks read from the document itself would enter the main a second time as local data. */
  if (qvo_names_document(mainvar->name, library_path)) {
    QKE_report_list_add(reports, RPT_ERROR, "Cannot use current file as library");
    return nullptr;
  }
  if (!qvo_split_main(&handle->mainlist, mainvar)) {
    qvo_join_main(&handle->mainlist);
    QKE_report_list_add(reports, RPT_ERROR_OUT_OF_MEMORY, "Out of memory");
    return nullptr;
  }
  Main *mainl = qvo_find_main(handle, &handle->mainlist, library_path, mainvar->name);
  if (!mainl || !mainl->curlib) {
    qvo_join_main(&handle->mainlist);
    QKE_report_list_add(reports, RPT_ERROR_OUT_OF_MEMORY, "Out of memory");
    return nullptr;
  }
  mainl->versionfile = short(handle->fileversion);
  qvo_read_file_versions(handle, mainl);
  return mainl;
}

/* ---------------------------------------------------------------------- */
/* One block by name                                                       */

static void qvo_base_for_named_object(bContext *C, Scene *scene, Object *ob, short flag)
{
  Base *base = MEM_calloc_struct<Base>("app_nam_part");
  if (!base) {
    return;
  }
  QVI_list_push_back(&scene->base, base);
  if (flag & QVO_LINK_ACTIVE_LAYER) {
    const View3D *v3d = CTX_get_view3d_space(C);
    ob->lay = v3d ? v3d->layact : scene->lay;
  }
  base->lay = ob->lay;
  base->object = ob;
  ob->id.us++;
  if (flag & QVO_LINK_AUTOSELECT) {
    base->flag |= BA_SELECT;
    ob->flag = short(base->flag);
  }
}

ID *QVO_link_named(bContext *C, Main *mainl, QVO_DocumentHandle *handle, const char *name,
                   short idcode, short flag)
{
  if (!mainl || !handle || !name) {
    return nullptr;
  }
  /* Both lookups go through indexes, so that linking many names is not quadratic: the
   * document's blocks by name, and the library main's blocks by name (kept until the
   * expansion of QVO_link_end ends, which drops it). */
  BHead *bhead = qvo_find_bhead_by_short_name(handle, idcode, name);
  if (bhead) {
    char stored[24];
    if (!qvo_bhead_id_name(handle, bhead, stored)) {
      return nullptr;
    }
    stored[0] = char(idcode & 0xFF);
    stored[1] = char((idcode >> 8) & 0xFF);
    qvo_id_names_use(handle, true);
    ID *id = qvo_find_id_name(handle, mainl, stored);
    if (id) {
      std::printf("append: already linked\n");
      qvo_map_insert(handle->libmap, bhead->old, id, 1);
      if (id->flag & ID_FLAG_INDIRECT) {
        id->flag = short((id->flag & ~ID_FLAG_INDIRECT) | ID_FLAG_EXTERN);
      }
    } else {
      qvo_read_datablock(handle, mainl, bhead, QVO_ID_FLAG_TEST | ID_FLAG_EXTERN, &id);
    }
    Scene *scene = CTX_get_scene(C);
    if (id && idcode == ID_OB && scene) {
      qvo_base_for_named_object(C, scene, reinterpret_cast<Object *>(id), flag);
    }
    return id;
  }
  return nullptr;
}

/* ---------------------------------------------------------------------- */
/* End                                                                     */

static bool qvo_object_has_base(Main *mainvar, const Object *ob)
{
  for (Scene *sce = static_cast<Scene *>(mainvar->scenes.first); sce;
       sce = static_cast<Scene *>(sce->id.next)) {
    for (Base *base = static_cast<Base *>(sce->base.first); base; base = base->next) {
      if (base->object == ob) {
        return true;
      }
    }
  }
  return false;
}

/* Objects brought in indirectly get a base when nothing uses them, or, for a group appended from
 * lib, when the group is their only user and no scene shows them. group_append skips the
 * objects that were there before. */
static void qvo_give_base_to_objects(Main *mainvar, Scene *scene, const Library *lib,
                                     bool group_append)
{
  for (Object *ob = static_cast<Object *>(mainvar->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (!(ob->id.flag & ID_FLAG_INDIRECT)) {
      continue;
    }
    if (group_append && (ob->id.flag & ID_FLAG_PRE_EXISTING)) {
      continue;
    }
    const bool only_in_group = ob->id.us == 1 && lib && ob->id.lib == lib &&
                               (ob->flag & OB_FROMGROUP) && !qvo_object_has_base(mainvar, ob);
    if (ob->id.us != 0 && !only_in_group) {
      continue;
    }
    Base *base = MEM_calloc_struct<Base>("add_ext_base");
    if (!base) {
      return;
    }
    QVI_list_push_back(&scene->base, base);
    base->lay = ob->lay;
    base->object = ob;
    base->flag = ob->flag;
    ob->id.us = 1;
    ob->id.flag = short((ob->id.flag & ~ID_FLAG_INDIRECT) | ID_FLAG_EXTERN);
  }
}

/* An instancing empty per group the operation brought in directly, selected and active, at the
 * cursor. The kernel makes objects in its current main database, which is mainvar here. */
static void qvo_give_base_to_groups(Main *mainvar, Scene *scene)
{
  Main *current = QKE_globals.main;
  QKE_globals.main = mainvar;
  for (Group *group = static_cast<Group *>(mainvar->groups.first); group;
       group = static_cast<Group *>(group->id.next)) {
    if (group->id.flag & (ID_FLAG_INDIRECT | ID_FLAG_PRE_EXISTING)) {
      continue;
    }
    Object *ob = QKE_object_create_bare(OB_EMPTY, group->id.name + 2);
    if (!ob) {
      break;
    }
    ob->lay = scene->lay;
    Base *base = QKE_scene_add_base(scene, ob);
    if (base) {
      base->flag |= BA_SELECT;
      ob->flag = short(base->flag);
      scene->basact = base;
    }
    ob->recalc |= OB_RECALC_ALL;
    ob->transflag |= OB_DUPLIGROUP;
    /* The empty is a user of its group, so a save keeps the group with it. */
    ob->dup_group = group;
    group->id.us++;
    std::copy(scene->cursor, scene->cursor + 3, ob->loc);
  }
  QKE_globals.main = current;
}

static bool qvo_placed_object(const Base *base, const Library *lib)
{
  const Object *ob = base->object;
  return ob && ob->id.lib == lib && !ob->parent;
}

/* Moves the new top-level objects of lib so that the centre of their locations' box is the
 * cursor. An object shown by several bases moves once. */
static void qvo_place_at_cursor(Scene *scene, const Library *lib, short flag)
{
  if (!scene || (flag & QVO_LINK_LINK) || !(flag & QVO_LINK_AT_CURSOR)) {
    return;
  }
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  bool any = false;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!qvo_placed_object(base, lib)) {
      continue;
    }
    for (int i = 0; i < 3; i++) {
      min[i] = std::min(min[i], base->object->loc[i]);
      max[i] = std::max(max[i], base->object->loc[i]);
    }
    any = true;
  }
  if (!any) {
    return;
  }
  float offset[3];
  for (int i = 0; i < 3; i++) {
    offset[i] = scene->cursor[i] - (min[i] + max[i]) / 2.0f;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!qvo_placed_object(base, lib)) {
      continue;
    }
    bool moved = false;
    for (Base *earlier = static_cast<Base *>(scene->base.first); earlier != base && !moved;
         earlier = earlier->next) {
      moved = earlier->object == base->object;
    }
    if (moved) {
      continue;
    }
    for (int i = 0; i < 3; i++) {
      base->object->loc[i] += offset[i];
    }
  }
}

void QVO_link_end(bContext *C, Main *mainl, QVO_DocumentHandle **handle_p, short idcode, short flag)
{
  if (!mainl || !handle_p || !*handle_p) {
    return;
  }
  FileData *fd = *handle_p;
  Library *curlib = mainl->curlib;

  QVO_expand_main(fd, mainl);
  qvo_read_libraries(fd, &fd->mainlist);

  Main *mainvar = static_cast<Main *>(fd->mainlist.first);
  /* A document never saved has no folder ("<memory2>" for the start-up one): a path made
   * relative to it would resolve elsewhere once the document is saved, losing the library. */
  const bool document_in_folder = mainvar->name[0] == '/' ||
                                  (mainvar->name[0] != '\0' && mainvar->name[1] == ':');
  if ((flag & QVO_LINK_RELATIVE_PATH) && curlib && document_in_folder) {
    char name[QVI_PATH_MAX];
    std::memcpy(name, curlib->filename, QVI_PATH_MAX);
    name[QVI_PATH_MAX - 1] = '\0';
    if (QVI_path_make_relative(name, mainvar->name)) {
      std::memcpy(curlib->name, name, QVI_PATH_MAX);
    }
  }

  qvo_join_main(&fd->mainlist);
  qvo_resolve_all(fd, mainvar);
  if (QVO_read_hooks.verify_nodetrees) {
    QVO_read_hooks.verify_nodetrees(mainvar);
  }
  qvo_fix_library_paths(mainvar->name, mainvar);

  Scene *scene = CTX_get_scene(C);
  if (scene && idcode != ID_SC) {
    if (idcode == ID_GR) {
      if (flag & QVO_LINK_LINK) {
        qvo_give_base_to_objects(mainvar, scene, nullptr, false);
      } else {
        qvo_give_base_to_objects(mainvar, scene, curlib, true);
      }
      if (flag & QVO_LINK_INSTANCE_GROUPS) {
        qvo_give_base_to_groups(mainvar, scene);
      }
    } else {
      qvo_give_base_to_objects(mainvar, scene, nullptr, false);
    }
  }

  if (fd->flags & QVO_FD_SWITCH_ENDIAN) {
    qvo_filedata_free(fd);
    *handle_p = nullptr;
  }
  qvo_place_at_cursor(scene, curlib, flag);
}
