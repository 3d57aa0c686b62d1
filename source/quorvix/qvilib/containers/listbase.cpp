#include "QVI_listbase.h"

#include "MEM_guardedalloc.h"

#include <cstdlib>
#include <cstring>

void QVI_list_push_back(ListBase *list, void *vlink)
{
  Link *link = static_cast<Link *>(vlink);
  if (list == nullptr || link == nullptr) {
    return;
  }
  link->next = nullptr;
  link->prev = static_cast<Link *>(list->last);
  if (list->last) {
    static_cast<Link *>(list->last)->next = link;
  } else {
    list->first = link;
  }
  list->last = link;
}

void QVI_list_push_front(ListBase *list, void *vlink)
{
  Link *link = static_cast<Link *>(vlink);
  if (list == nullptr || link == nullptr) {
    return;
  }
  link->next = static_cast<Link *>(list->first);
  link->prev = nullptr;
  if (list->first) {
    static_cast<Link *>(list->first)->prev = link;
  } else {
    list->last = link;
  }
  list->first = link;
}

/* Every insertion into an empty list ends here, whatever neighbour the caller named. */
static bool qvi_list_insert_into_empty(ListBase *list, Link *link)
{
  if (list->first != nullptr) {
    return false;
  }
  link->next = nullptr;
  link->prev = nullptr;
  list->first = link;
  list->last = link;
  return true;
}

void *QVI_list_insert_after(ListBase *list, void *vprev, void *vnew)
{
  Link *prev = static_cast<Link *>(vprev);
  Link *link = static_cast<Link *>(vnew);
  if (list == nullptr || link == nullptr) {
    return nullptr;
  }
  if (qvi_list_insert_into_empty(list, link)) {
    return link;
  }
  if (prev == nullptr) {
    QVI_list_push_front(list, link);
    return link;
  }
  link->prev = prev;
  link->next = prev->next;
  if (prev->next) {
    prev->next->prev = link;
  } else {
    list->last = link;
  }
  prev->next = link;
  return link;
}

void QVI_list_insert_link(ListBase *list, void *vprev, void *vnew)
{
  QVI_list_insert_after(list, vprev, vnew);
}

void *QVI_list_insert_before(ListBase *list, void *vnext, void *vnew)
{
  Link *next = static_cast<Link *>(vnext);
  Link *link = static_cast<Link *>(vnew);
  if (list == nullptr || link == nullptr) {
    return nullptr;
  }
  if (qvi_list_insert_into_empty(list, link)) {
    return link;
  }
  if (next == nullptr) {
    QVI_list_push_back(list, link);
    return link;
  }
  link->next = next;
  link->prev = next->prev;
  if (next->prev) {
    next->prev->next = link;
  } else {
    list->first = link;
  }
  next->prev = link;
  return link;
}

void QVI_list_unlink(ListBase *list, void *vlink)
{
  Link *link = static_cast<Link *>(vlink);
  if (list == nullptr || link == nullptr) {
    return;
  }
  if (link->next) {
    link->next->prev = link->prev;
  }
  if (link->prev) {
    link->prev->next = link->next;
  }
  if (list->last == link) {
    list->last = link->prev;
  }
  if (list->first == link) {
    list->first = link->next;
  }
}

void QVI_list_unlink_free(ListBase *list, void *link)
{
  /* With a null list the link may still sit in some list; freeing it would leave that list
   * pointing at freed memory. */
  if (list == nullptr || link == nullptr) {
    return;
  }
  QVI_list_unlink(list, link);
  MEM_free_block(link);
}

int QVI_list_unlink_if_present(ListBase *list, void *link)
{
  if (list == nullptr || link == nullptr) {
    return 0;
  }
  for (Link *walk = static_cast<Link *>(list->first); walk; walk = walk->next) {
    if (walk == link) {
      QVI_list_unlink(list, link);
      return 1;
    }
  }
  return 0;
}

void QVI_list_free_links(ListBase *list)
{
  if (list == nullptr) {
    return;
  }
  Link *link = static_cast<Link *>(list->first);
  while (link) {
    Link *next = link->next;
    MEM_free_block(link);
    link = next;
  }
  list->first = list->last = nullptr;
}

void QVI_list_free_links_system(ListBase *list)
{
  if (list == nullptr) {
    return;
  }
  Link *link = static_cast<Link *>(list->first);
  while (link) {
    Link *next = link->next;
    std::free(link);
    link = next;
  }
  list->first = list->last = nullptr;
}

void QVI_list_move_all_to_tail(ListBase *dst, ListBase *src)
{
  if (dst == nullptr || src == nullptr || src->first == nullptr || dst == src) {
    return;
  }
  if (dst->first == nullptr) {
    dst->first = src->first;
  } else {
    static_cast<Link *>(dst->last)->next = static_cast<Link *>(src->first);
    static_cast<Link *>(src->first)->prev = static_cast<Link *>(dst->last);
  }
  dst->last = src->last;
  src->first = src->last = nullptr;
}

void QVI_list_duplicate(ListBase *dst, const ListBase *src)
{
  if (dst == nullptr) {
    return;
  }
  /* Read the source before clearing dst, so that dst == src yields copies instead of an empty
   * list. */
  const Link *link = src ? static_cast<const Link *>(src->first) : nullptr;
  dst->first = dst->last = nullptr;
  for (; link; link = link->next) {
    QVI_list_push_back(dst, MEM_duplicate_block(link));
  }
}

int QVI_list_count(const ListBase *list)
{
  if (list == nullptr) {
    return 0;
  }
  int count = 0;
  for (const Link *link = static_cast<const Link *>(list->first); link; link = link->next) {
    count++;
  }
  return count;
}

void *QVI_list_link_at(const ListBase *list, int index)
{
  if (list == nullptr || index < 0) {
    return nullptr;
  }
  Link *link = static_cast<Link *>(list->first);
  while (link && index > 0) {
    link = link->next;
    index--;
  }
  return link;
}

int QVI_list_index_of(const ListBase *list, const void *vlink)
{
  if (list == nullptr || vlink == nullptr) {
    return -1;
  }
  int index = 0;
  for (const Link *link = static_cast<const Link *>(list->first); link; link = link->next) {
    if (link == vlink) {
      return index;
    }
    index++;
  }
  return -1;
}

static const char *qvi_link_name(const void *link, int offset)
{
  return static_cast<const char *>(link) + offset;
}

int QVI_list_index_of_name_at(const ListBase *list, const char *name, int offset)
{
  if (list == nullptr || name == nullptr) {
    return -1;
  }
  int index = 0;
  for (const Link *link = static_cast<const Link *>(list->first); link; link = link->next) {
    if (std::strcmp(qvi_link_name(link, offset), name) == 0) {
      return index;
    }
    index++;
  }
  return -1;
}

void *QVI_list_find_name_at(const ListBase *list, const char *name, int offset)
{
  if (list == nullptr || name == nullptr) {
    return nullptr;
  }
  for (Link *link = static_cast<Link *>(list->first); link; link = link->next) {
    if (std::strcmp(qvi_link_name(link, offset), name) == 0) {
      return link;
    }
  }
  return nullptr;
}

/* Insertion sort: each link from the second on is taken out and walked back past every
 * predecessor that must come after it. Stepping back only on an exact 1 keeps equal links in
 * their order. */
void QVI_list_sort_insertion(ListBase *list, QVI_ListCompareFn compare)
{
  if (list == nullptr || compare == nullptr || list->first == list->last) {
    return;
  }
  Link *current = static_cast<Link *>(list->first)->next;
  while (current) {
    Link *successor = current->next;
    Link *before = current->prev;
    QVI_list_unlink(list, current);
    while (before && compare(before, current) == 1) {
      before = before->prev;
    }
    QVI_list_insert_after(list, before, current);
    current = successor;
  }
}

LinkData *QVI_genericNodeN(void *data)
{
  if (data == nullptr) {
    return nullptr;
  }
  LinkData *node = MEM_calloc_struct<LinkData>("QVI_genericNodeN()");
  if (node) {
    node->data = data;
  }
  return node;
}

/* Unique names
 *
 * 1. An empty name takes the default name.
 * 2. A name no other link carries is kept.
 * 3. Otherwise the name is cut at its last delimiter and "name<delim>NNN" is tried for NNN from
 *    001 to 999; the first one no other link carries is stored.
 *
 * Names are compared as they will be stored: the base is shortened so that the delimiter and
 * the number fit in the capacity, since a number cut off by the copy would bring the clash
 * back. */

enum { QVI_UNIQUE_NAME_MAX = 128 };

static char *qvi_link_name_mut(void *link, int offset)
{
  return static_cast<char *>(link) + offset;
}

static bool qvi_name_taken(const ListBase *list, const void *self, const char *name, int offset,
                           int capacity)
{
  for (const Link *link = static_cast<const Link *>(list->first); link; link = link->next) {
    if (link != self && std::strncmp(qvi_link_name(link, offset), name, size_t(capacity)) == 0) {
      return true;
    }
  }
  return false;
}

/* Copies at most capacity-1 bytes and terminates, like the name arrays of stored records. */
static void qvi_name_store(char *dst, const char *src, int capacity)
{
  const size_t len = strnlen(src, size_t(capacity - 1));
  std::memmove(dst, src, len);
  dst[len] = '\0';
}

/* Shortens the base to at most max_len bytes without splitting a UTF-8 sequence. */
static void qvi_name_shorten(char *base, int max_len)
{
  if (max_len < 0) {
    max_len = 0;
  }
  size_t len = std::strlen(base);
  if (len <= size_t(max_len)) {
    return;
  }
  len = size_t(max_len);
  while (len > 0 && (static_cast<unsigned char>(base[len]) & 0xC0) == 0x80) {
    len--;
  }
  base[len] = '\0';
}

void QVI_list_make_unique_name(ListBase *list, void *link, const char *default_name, char delimiter,
                               int name_offset, int name_capacity)
{
  if (name_capacity > QVI_UNIQUE_NAME_MAX || name_capacity < 1 || link == nullptr ||
      default_name == nullptr) {
    return;
  }
  char *name = qvi_link_name_mut(link, name_offset);
  if (name[0] == '\0') {
    qvi_name_store(name, default_name, name_capacity);
  }
  if (list == nullptr || !qvi_name_taken(list, link, name, name_offset, name_capacity)) {
    return;
  }

  char base[QVI_UNIQUE_NAME_MAX];
  qvi_name_store(base, name, name_capacity);
  char *cut = std::strrchr(base, delimiter);
  if (cut && delimiter != '\0') {
    *cut = '\0';
  }
  /* Room for the delimiter and three digits. */
  char shortened[QVI_UNIQUE_NAME_MAX];
  std::memcpy(shortened, base, sizeof(base));
  qvi_name_shorten(shortened, name_capacity - 1 - 4);

  for (int number = 1; number <= 999; number++) {
    /* "%s%c%03d" built by hand: the shortened base leaves room, so nothing is cut. */
    char candidate[QVI_UNIQUE_NAME_MAX + 8];
    const size_t base_len = std::strlen(shortened);
    std::memcpy(candidate, shortened, base_len);
    candidate[base_len] = delimiter;
    candidate[base_len + 1] = char('0' + number / 100);
    candidate[base_len + 2] = char('0' + number / 10 % 10);
    candidate[base_len + 3] = char('0' + number % 10);
    candidate[base_len + 4] = '\0';
    candidate[name_capacity - 1] = '\0';
    if (!qvi_name_taken(list, link, candidate, name_offset, name_capacity)) {
      qvi_name_store(name, candidate, name_capacity);
      return;
    }
  }
  qvi_name_store(name, base, name_capacity);
}
