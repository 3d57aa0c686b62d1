/* The wrappers of each data block, so that freeing the block marks them: a wrapper holds no
 * reference to its data, and a script that kept one past the free gets ReferenceError instead of
 * reading freed memory. */
#include "qpy_intern.h"

#include <mutex>
#include <unordered_map>

/* The kernel frees blocks outside script entries too, so the table has its own lock. */
static std::mutex qpy_owner_mutex;
static std::unordered_map<ID *, QPy_OwnerLink *> qpy_owner_heads;

void qpy_owner_link_add(QPy_OwnerLink *link, ID *id)
{
  link->id = id;
  link->freed = 0;
  link->prev = nullptr;
  link->next = nullptr;
  if (!id) {
    return;
  }
  std::lock_guard<std::mutex> guard(qpy_owner_mutex);
  QPy_OwnerLink *&head = qpy_owner_heads[id];
  link->next = head;
  if (head) {
    head->prev = link;
  }
  head = link;
}

void qpy_owner_link_remove(QPy_OwnerLink *link)
{
  if (!link->id || link->freed) {
    link->id = nullptr;
    return;
  }
  std::lock_guard<std::mutex> guard(qpy_owner_mutex);
  if (link->prev) {
    link->prev->next = link->next;
  } else {
    auto found = qpy_owner_heads.find(link->id);
    if (found != qpy_owner_heads.end()) {
      if (link->next) {
        found->second = link->next;
      } else {
        qpy_owner_heads.erase(found);
      }
    }
  }
  if (link->next) {
    link->next->prev = link->prev;
  }
  link->id = nullptr;
  link->next = link->prev = nullptr;
}

void qpy_owner_links_mark_freed(ID *id)
{
  std::lock_guard<std::mutex> guard(qpy_owner_mutex);
  auto found = qpy_owner_heads.find(id);
  if (found == qpy_owner_heads.end()) {
    return;
  }
  for (QPy_OwnerLink *link = found->second, *next; link; link = next) {
    next = link->next;
    link->freed = 1;
    link->next = link->prev = nullptr;
  }
  qpy_owner_heads.erase(found);
}

bool qpy_owner_link_check(const QPy_OwnerLink *link, const char *what)
{
  if (!link->freed) {
    return false;
  }
  PyErr_Format(PyExc_ReferenceError, "%s: the data block it belongs to has been freed", what);
  return true;
}

void qpy_owner_links_forget_all(void)
{
  std::lock_guard<std::mutex> guard(qpy_owner_mutex);
  qpy_owner_heads.clear();
}
