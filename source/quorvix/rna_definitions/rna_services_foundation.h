/* The foundation library and the guarded allocator under the names the data-access definitions
 * use for them; the others (QVI_ghash_*, QVI_dynstr_*, QVI_list_*, MEM_alloc_block ...) match. */
#pragma once

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

inline int QVI_list_remove_if_present(ListBase *list, void *link)
{
  return QVI_list_unlink_if_present(list, link);
}

inline void MEM_blocks_print(void)
{
  MEM_print_block_list();
}
