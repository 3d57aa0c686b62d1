/* Library mains: the document writer and the library reader work on one main per library. */

#include "main_split.h"

#include "QKE_id.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <cstdio>

// Compares library addresses, not names, and returns the first match in list order. Null means no
// main was made for this library, which the caller has to handle.
static Main *qvo_main_of_library(ListBase *mainlist, const Library *lib)
{
  for (Main *m = static_cast<Main *>(mainlist->first); m; m = m->next) {
    if (m->curlib == lib) {
      return m;
    }
  }
  return nullptr;
}

/* Moves the library blocks of one list of the first main to the same list (index) of their
 * library's main. */
static void qvo_split_libdata(ListBase *mainlist, int list_index)
{
  Main *first = static_cast<Main *>(mainlist->first);
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  QKE_main_list_array(first, lists);
  ListBase *list = lists[list_index];

  ID *id = static_cast<ID *>(list->first);
  while (id) {
    // Taken before the move, because appending the block to another list rewrites its own next
    // link.
    ID *next = static_cast<ID *>(id->next);
    if (id->lib) {
      Main *libmain = qvo_main_of_library(mainlist, id->lib);
      // Moving a block within the first main would put it behind blocks still to be visited, and
      // the walk would meet it again.
      if (libmain && libmain != first) {
        ListBase *lib_lists[QKE_MAIN_LIST_ARRAY_LEN];
        QKE_main_list_array(libmain, lib_lists);
        QVI_list_unlink(list, id);
        QVI_list_push_back(lib_lists[list_index], id);
      } else {
        std::printf("error split_libdata\n");
      }
    }
    id = next;
  }
}

int qvo_split_main(ListBase *mainlist, Main *main)
{
  /* Library blocks leave the middle of the lists. */
  QKE_id_name_index_clear();
  // Whatever the list held before is dropped from it without being freed.
  mainlist->first = mainlist->last = main;
  main->next = main->prev = nullptr;

  for (Library *lib = static_cast<Library *>(main->libraries.first); lib;
       lib = static_cast<Library *>(lib->id.next)) {
    Main *libmain = MEM_calloc_struct<Main>("libmain");
    if (!libmain) {
      // No block has moved yet at this point, so the mains in the list are still empty apart from
      // the first.
      return 0;
    }
    libmain->curlib = lib;
    QVI_list_push_back(mainlist, libmain);
  }

  // Runs only once every library has its main, since each move looks its target up in mainlist.
  for (int a = 0; a < QKE_MAIN_LIST_COUNT; a++) {
    qvo_split_libdata(mainlist, a);
  }
  return 1;
}

void qvo_join_main(ListBase *mainlist)
{
  QKE_id_name_index_clear();
  Main *first = static_cast<Main *>(mainlist->first);
  if (!first) {
    return;
  }
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  QKE_main_list_array(first, lists);
  // Unlinking the main makes the one behind it the new first->next, so the loop ends when only the
  // first is left.
  while (Main *m = first->next) {
    ListBase *lib_lists[QKE_MAIN_LIST_ARRAY_LEN];
    QKE_main_list_array(m, lib_lists);
    for (int a = 0; a < QKE_MAIN_LIST_COUNT; a++) {
      // Local blocks come first afterwards, then those of each library in main order: local1,
      // libA1, local2 becomes local1, local2, libA1 after a split and a join.
      QVI_list_move_all_to_tail(lists[a], lib_lists[a]);
    }
    QVI_list_unlink(mainlist, m);
    // Frees the Main struct alone; its blocks now hang in the first main's lists.
    MEM_free_block(m);
  }
}
