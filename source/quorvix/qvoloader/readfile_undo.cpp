/* Undo reads against the main database they replace (the old main): linked data and runtime
 * buffers are taken over from it instead of being read.
 *
 *   - proxies of linked objects are cleared (they are set again when the new main links);
 *   - every data block of the old main's library mains enters the library map as itself, so
 *     pointers to linked data resolve to what is in memory; the "ID" blocks of those are skipped,
 *     and a linked block no longer in memory (made local since the step) is read from its
 *     library again, as a document read would;
 *   - image buffers, GPU textures, render results and node previews enter the image map as
 *     themselves; what the new main takes over is removed from the old main afterwards, so it
 *     is not freed with it. */

#include "readfile_intern.h"
#include "readfile_library.h"

#include "QKE_main.h"

#include "QVI_listbase.h"

#include "id_types.h"
#include "image_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <initializer_list>

void qvo_undo_clear_proxies(Main *oldmain)
{
  if (!oldmain) {
    return;
  }
  for (Object *ob = static_cast<Object *>(oldmain->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->id.lib) {
      ob->proxy_from = nullptr;
    }
  }
}

void qvo_undo_prefill_libmap(FileData *fd, ListBase *mainlist)
{
  Main *first = static_cast<Main *>(mainlist->first);
  if (!first) {
    return;
  }
  for (Main *m = first->next; m; m = m->next) {
    ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
    const int count = QKE_main_list_array(m, lists);
    for (int a = 0; a < count; a++) {
      for (ID *id = static_cast<ID *>(lists[a]->first); id; id = static_cast<ID *>(id->next)) {
        qvo_map_insert(fd->libmap, id, id, ID_CODE(id->name[0], id->name[1]));
      }
    }
  }
}

Main *qvo_undo_library_main(FileData *fd, const BHead *bhead)
{
  for (ListBase *list : {fd->undo_mainlist, &fd->mainlist}) {
    for (Main *m = list ? static_cast<Main *>(list->first) : nullptr; m; m = m->next) {
      if (m->curlib && m->curlib == bhead->old) {
        return m;
      }
    }
  }
  return nullptr;
}

BHead *qvo_undo_read_linked_block(FileData *fd, Main *libmain, BHead *bhead)
{
  if (!libmain || qvo_map_lookup_lib(fd->libmap, bhead->old, nullptr, 0)) {
    return qvo_bhead_next(fd, bhead);
  }
  /* Read back at an earlier undo already: at another address than the one this step stored. */
  char name[24];
  if (qvo_bhead_id_name(fd, bhead, name)) {
    if (ID *id = qvo_main_find_id_name(libmain, name)) {
      qvo_map_insert(fd->libmap, bhead->old, id, 1);
      return qvo_bhead_next(fd, bhead);
    }
  }
  /* All library mains go, so that what the block brings along from any library is found in
   * memory too rather than read a second time. */
  Main *first = fd->undo_mainlist ? static_cast<Main *>(fd->undo_mainlist->first) : nullptr;
  while (Main *m = first ? first->next : nullptr) {
    QVI_list_unlink(fd->undo_mainlist, m);
    QVI_list_push_back(&fd->mainlist, m);
    fd->undo_mains_taken++;
  }
  return qvo_read_datablock(fd, libmain, bhead, QVO_ID_FLAG_READ | ID_FLAG_EXTERN, nullptr);
}

static void qvo_insert_self(OldNewMap *map, void *p)
{
  qvo_map_insert_record(map, p, p, 0, 0, -1, 0, 0);
}

static void qvo_visit_insert_preview(void **preview, void *user)
{
  qvo_insert_self(static_cast<OldNewMap *>(user), *preview);
}

static void qvo_visit_restore_preview(void **preview, void *user)
{
  *preview = qvo_new_image_address(static_cast<FileData *>(user), *preview);
}

void qvo_undo_make_image_map(FileData *fd, Main *oldmain)
{
  if (fd->imamap) {
    qvo_map_free(fd->imamap);
  }
  fd->imamap = qvo_map_new();
  if (!fd->imamap || !oldmain) {
    return;
  }
  for (Image *ima = static_cast<Image *>(oldmain->images.first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    for (Link *ibuf = static_cast<Link *>(ima->ibufs.first); ibuf; ibuf = ibuf->next) {
      qvo_insert_self(fd->imamap, ibuf);
    }
    qvo_insert_self(fd->imamap, ima->gputexture);
    for (RenderResult *render : ima->renders) {
      qvo_insert_self(fd->imamap, render);
    }
  }
  if (QVO_read_hooks.scene_node_previews) {
    for (Scene *sce = static_cast<Scene *>(oldmain->scenes.first); sce;
         sce = static_cast<Scene *>(sce->id.next)) {
      QVO_read_hooks.scene_node_previews(sce, qvo_visit_insert_preview, fd->imamap);
    }
  }
}

void qvo_undo_restore_image_map(FileData *fd, Main *oldmain)
{
  OldNewMap *map = fd->imamap;
  if (!map) {
    return;
  }
  for (int i = 0; i < map->nentries; i++) {
    if (map->entries[i].nr > 0) {
      map->entries[i].newp = nullptr;
    }
  }
  if (oldmain) {
    for (Image *ima = static_cast<Image *>(oldmain->images.first); ima;
         ima = static_cast<Image *>(ima->id.next)) {
      Link *ibuf = static_cast<Link *>(ima->ibufs.first);
      while (ibuf) {
        Link *next = ibuf->next;
        if (!qvo_new_image_address(fd, ibuf)) {
          QVI_list_unlink(&ima->ibufs, ibuf);
          ima->bindcode = 0;
          ima->gputexture = nullptr;
        }
        ibuf = next;
      }
      ima->gputexture = static_cast<GPUTexture *>(qvo_new_image_address(fd, ima->gputexture));
      for (RenderResult *&render : ima->renders) {
        render = static_cast<RenderResult *>(qvo_new_image_address(fd, render));
      }
    }
    if (QVO_read_hooks.scene_node_previews) {
      for (Scene *sce = static_cast<Scene *>(oldmain->scenes.first); sce;
           sce = static_cast<Scene *>(sce->id.next)) {
        QVO_read_hooks.scene_node_previews(sce, qvo_visit_restore_preview, fd);
      }
    }
  }
  qvo_map_free(fd->imamap);
  fd->imamap = nullptr;
}
