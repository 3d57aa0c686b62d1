/* The wrappers of each data block, so that freeing the block marks them: a wrapper holds no
 * reference to its data, and a script that kept one past the free gets ReferenceError instead of
 * reading freed memory. */
#include "qpy_intern.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <unordered_map>

/* The kernel frees blocks outside script entries too, so the table has its own lock. */
static std::mutex qpy_owner_mutex;
static std::unordered_map<ID *, QPy_OwnerLink *> qpy_owner_heads;
static std::atomic<unsigned> qpy_owner_epoch{0};

unsigned qpy_owner_links_epoch(void)
{
  return qpy_owner_epoch.load();
}

bool qpy_owner_links_freed_since(unsigned epoch, const char *prefix)
{
  if (qpy_owner_epoch.load() == epoch) {
    return false;
  }
  PyErr_Format(PyExc_ReferenceError, "%.200s%sdata was freed while the value was converted, "
               "nothing was written", prefix, prefix[0] ? " " : "");
  return true;
}

void qpy_owner_link_add(QPy_OwnerLink *link, ID *id, const void *data, const void *property)
{
  /* A wrapper of data outside any block (an operator and its properties) is kept under its own
   * address, for whoever frees that data to mark. */
  if (!id) {
    id = static_cast<ID *>(const_cast<void *>(data));
  }
  link->id = id;
  link->data = data;
  link->property = property;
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
  qpy_owner_epoch++;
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

/* Takes link out of head's list, marked as standing for freed data. */
static void qpy_owner_link_mark_part_freed(QPy_OwnerLink *&head, QPy_OwnerLink *link)
{
  if (link->prev) {
    link->prev->next = link->next;
  } else {
    head = link->next;
  }
  if (link->next) {
    link->next->prev = link->prev;
  }
  link->freed = 2;
  link->next = link->prev = nullptr;
}

/* Marks and unlinks the links in head's list that hit; true when the list became empty. */
static bool qpy_owner_list_mark_data(QPy_OwnerLink *&head, ID *id, const char *first, size_t size)
{
  for (QPy_OwnerLink *link = head, *next; link; link = next) {
    next = link->next;
    const char *data = static_cast<const char *>(link->data);
    const bool hit = first ? (data >= first && data < first + size) :
                             (data && data != reinterpret_cast<const char *>(id));
    if (hit) {
      qpy_owner_link_mark_part_freed(head, link);
    }
  }
  return head == nullptr;
}

void qpy_owner_links_mark_data_freed(ID *id, const void *begin, size_t size)
{
  qpy_owner_epoch++;
  const char *first = static_cast<const char *>(begin);
  std::lock_guard<std::mutex> guard(qpy_owner_mutex);
  if (!id) {
    if (!first) {
      return;
    }
    for (auto it = qpy_owner_heads.begin(); it != qpy_owner_heads.end();) {
      it = qpy_owner_list_mark_data(it->second, it->first, first, size) ?
               qpy_owner_heads.erase(it) :
               std::next(it);
    }
    return;
  }
  auto found = qpy_owner_heads.find(id);
  if (found != qpy_owner_heads.end() &&
      qpy_owner_list_mark_data(found->second, id, first, size)) {
    qpy_owner_heads.erase(found);
  }
}

void qpy_owner_links_mark_property_freed(const void *property)
{
  qpy_owner_epoch++;
  if (!property) {
    return;
  }
  std::lock_guard<std::mutex> guard(qpy_owner_mutex);
  for (auto it = qpy_owner_heads.begin(); it != qpy_owner_heads.end();) {
    QPy_OwnerLink *&head = it->second;
    for (QPy_OwnerLink *link = head, *next; link; link = next) {
      next = link->next;
      if (link->property == property) {
        qpy_owner_link_mark_part_freed(head, link);
      }
    }
    it = head ? std::next(it) : qpy_owner_heads.erase(it);
  }
}

bool qpy_owner_link_check(const QPy_OwnerLink *link, const char *what)
{
  if (!link->freed) {
    return qpy_thread_refused(what);
  }
  PyErr_Format(PyExc_ReferenceError,
               link->freed == 2 ? "%s: the data it stands for has been freed or moved" :
                                  "%s: the data block it belongs to has been freed",
               what);
  return true;
}

void qpy_owner_links_mark_all_freed(void)
{
  qpy_owner_epoch++;
  std::lock_guard<std::mutex> guard(qpy_owner_mutex);
  for (auto &head : qpy_owner_heads) {
    for (QPy_OwnerLink *link = head.second, *next; link; link = next) {
      next = link->next;
      link->freed = 1;
      link->next = link->prev = nullptr;
    }
  }
  qpy_owner_heads.clear();
}

void qpy_owner_links_forget_all(void)
{
  std::lock_guard<std::mutex> guard(qpy_owner_mutex);
  qpy_owner_heads.clear();
}
