/* Keying sets of a scene in documents: written after the scene's animation data, restored with
 * their paths, their data blocks resolved in library linking. */

#include "scene_io.h"

#include "QVO_format.h"
#include "readfile_intern.h"
#include "writefile_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "anim_types.h"
#include "id_types.h"

// Saves, restores, resolves and frees a list of keying sets, each function walking the sets and
// then the paths inside them. Reading takes two steps in a fixed order: qvo_restore_keyingsets
// rebuilds the lists and strings but leaves a stored address in each path's id, which
// qvo_resolve_keyingsets later replaces. The list passed to the restore must already be linked, as
// the walk starts at its first set.
void qvo_write_keyingsets(WriteData *wd, const ListBase *keyingsets)
{
  for (const KeyingSet *ks = static_cast<const KeyingSet *>(keyingsets->first); ks; ks = ks->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "KeyingSet", 1, ks);
    for (const KS_Path *path = static_cast<const KS_Path *>(ks->paths.first); path;
         path = path->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "KS_Path", 1, path);
      qvo_write_string(wd, path->rna_path);
    }
  }
}

void qvo_restore_keyingsets(FileData *fd, ListBase *keyingsets)
{
  for (KeyingSet *ks = static_cast<KeyingSet *>(keyingsets->first); ks; ks = ks->next) {
    const KeyingSet stored = qvo_take_pointers(fd, "KeyingSet", ks);
    // The links are put back before anything else because the loop itself moves on through
    // ks->next.
    ks->next = stored.next;
    ks->prev = stored.prev;
    qvo_terminate(ks->name);
    qvo_terminate(ks->typeinfo);
    ks->paths = stored.paths;
    qvo_relink_list(fd, &ks->paths, "KS_Path");
    int count = 0;
    for (KS_Path *path = static_cast<KS_Path *>(ks->paths.first); path; path = path->next) {
      const KS_Path stored_path = qvo_take_pointers(fd, "KS_Path", path);
      path->next = stored_path.next;
      path->prev = stored_path.prev;
      path->id = stored_path.id; /* library linking */
      path->rna_path = qvo_new_string_address(fd, stored_path.rna_path, nullptr);
      qvo_terminate(path->group);
      count++;
    }
    // Zero and the count itself are both accepted: with 3 paths, 0 to 3 are kept, while -1 or 4
    // becomes 0.
    if (ks->active_path < 0 || ks->active_path > count) {
      ks->active_path = 0;
    }
  }
}

void qvo_resolve_keyingsets(FileData *fd, const ID *owner, ListBase *keyingsets)
{
  for (KeyingSet *ks = static_cast<KeyingSet *>(keyingsets->first); ks; ks = ks->next) {
    for (KS_Path *path = static_cast<KS_Path *>(ks->paths.first); path; path = path->next) {
      // Code 0 lets a path name a block of any type, and user 0 means the path takes no user on
      // it.
      qvo_resolve_id(fd, owner, &path->id, 0, 0);
    }
  }
}

void qvo_release_keyingsets(ListBase *keyingsets)
{
  for (KeyingSet *ks = static_cast<KeyingSet *>(keyingsets->first); ks;) {
    KeyingSet *next = ks->next;
    for (KS_Path *path = static_cast<KS_Path *>(ks->paths.first); path;) {
      // The next link is read before the path is freed; its id is left alone, since no user was
      // taken for it.
      KS_Path *next_path = path->next;
      if (path->rna_path) {
        MEM_free_block(path->rna_path);
      }
      MEM_free_block(path);
      path = next_path;
    }
    MEM_free_block(ks);
    ks = next;
  }
  // Emptying the head leaves no pointer to freed sets, so a second call finds nothing to free.
  keyingsets->first = keyingsets->last = nullptr;
}
