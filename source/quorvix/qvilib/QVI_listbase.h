/* Operations on intrusive doubly linked lists (ListBase of records that begin
 * with a Link). Records are passed as untyped pointers to their start. Nothing
 * here allocates except where noted, and nothing checks that a record really
 * belongs to the list it is passed with: unlinking a stranger corrupts both
 * lists (use QVI_list_unlink_if_present when unsure). Not thread-safe: a list
 * belongs to one thread at a time. */
#pragma once

#include "listbase_types.h"

/* Returns 1 when a must come after b; any other value keeps their order. */
typedef int (*QVI_ListCompareFn)(void *a, void *b);

/* Appends link. Null list or link: nothing. */
void QVI_list_push_back(ListBase *list, void *link);
/* Prepends link. Null list or link: nothing. */
void QVI_list_push_front(ListBase *list, void *link);
/* Inserts new_link after prev_link (null: at the head; empty list: as the only link, prev_link
 * ignored). Returns new_link; null list or new_link: nothing happens. */
void *QVI_list_insert_after(ListBase *list, void *prev_link, void *new_link);
/* QVI_list_insert_after without a result. */
void QVI_list_insert_link(ListBase *list, void *prev_link, void *new_link);
/* Inserts new_link before next_link (null: at the tail; empty list: as the only link). Returns
 * new_link; null list or new_link: nothing happens. */
void *QVI_list_insert_before(ListBase *list, void *next_link, void *new_link);
/* Takes link out of the list; link's own next and prev are left as they were. Null: nothing. */
void QVI_list_unlink(ListBase *list, void *link);
/* Takes link out and frees it with the guarded allocator. Null list or link: nothing. */
void QVI_list_unlink_free(ListBase *list, void *link);
/* Takes link out when it is in the list and returns 1; 0 otherwise (also for null). */
int QVI_list_unlink_if_present(ListBase *list, void *link);
/* Frees every link with the guarded allocator and empties the list. Null: nothing. */
void QVI_list_free_links(ListBase *list);
/* Frees every link with free() (links that came from malloc) and empties the list. */
void QVI_list_free_links_system(ListBase *list);
/* Moves the whole source chain to the end of dst in constant time; src ends empty. */
void QVI_list_move_all_to_tail(ListBase *dst, ListBase *src);
/* Empties dst without freeing, then appends a MEM_duplicate_block copy of each src link. Only
 * next and prev of the copies are rewritten; other pointers are shared with the originals. The
 * caller owns (and frees) the copies. A copy that cannot be allocated is left out. */
void QVI_list_duplicate(ListBase *dst, const ListBase *src);
/* Number of links; 0 for null. */
int QVI_list_count(const ListBase *list);
/* Link at a 0-based index; null for a negative index, an index past the end or a null list. */
void *QVI_list_link_at(const ListBase *list, int index);
/* 0-based position of link; -1 when absent or when either is null. */
int QVI_list_index_of(const ListBase *list, const void *link);
/* First link whose zero-terminated char array at byte offset equals name (case-sensitive);
 * null when none or when list or name is null. */
void *QVI_list_find_name_at(const ListBase *list, const char *name, int offset);
/* 0-based position of the link QVI_list_find_name_at finds; -1 when none. */
int QVI_list_index_of_name_at(const ListBase *list, const char *name, int offset);
/* Stable insertion sort; quadratic, for short lists. Null list or compare: nothing. */
void QVI_list_sort_insertion(ListBase *list, QVI_ListCompareFn compare);
/* New zeroed LinkData holding data (guarded, caller frees); null for null data or on failure. */
LinkData *QVI_genericNodeN(void *data);
/* Makes the name at byte offset name_offset inside link (a char array of name_capacity bytes,
 * at most 128) unique within list by a delimiter and a three-digit number: Cube, Cube.001 ...
 * An empty name first receives default_name. Capacity above 128 or below 1, null link or null
 * default_name: nothing. Null list: only the default name is applied. */
void QVI_list_make_unique_name(ListBase *list, void *link, const char *default_name, char delimiter,
                               int name_offset, int name_capacity);
