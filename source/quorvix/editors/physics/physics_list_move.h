/* Moving and picking the current element of the physics buttons' lists (targets, duplication
 * objects, boid states and rules), which all mark it with flag bit 0x1. */
#pragma once

#include "QVI_listbase.h"
#include "listbase_types.h"

/* The first element with the current bit, or null. */
template<typename T> T *physics_list_current(ListBase *list)
{
  for (T *e = static_cast<T *>(list->first); e; e = e->next) {
    if (e->flag & 0x1) {
      return e;
    }
  }
  return nullptr;
}

/* Moves the first current element that has a neighbour that way: up goes after its previous
 * one's previous (the head when none), down after its next. 0 when nothing moved. */
template<typename T> int physics_list_move_current(ListBase *list, bool up)
{
  for (T *e = static_cast<T *>(list->first); e; e = e->next) {
    if (!(e->flag & 0x1) || !(up ? e->prev : e->next)) {
      continue;
    }
    T *after = up ? e->prev->prev : e->next;
    QVI_list_unlink(list, e);
    QVI_list_insert_after(list, after, e);
    return 1;
  }
  return 0;
}

/* Clears the current bit of every element. */
template<typename T> void physics_list_clear_current(ListBase *list)
{
  for (T *e = static_cast<T *>(list->first); e; e = e->next) {
    e->flag &= ~0x1;
  }
}
