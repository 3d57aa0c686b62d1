/* The name index of the current main database's lists.
 *
 * A cache beside the data rather than data of its own: its memory comes from the standard
 * allocator, so that what callers count of the guarded allocator's blocks stays what their
 * blocks hold. Per list: every block it holds with the name it had when last seen, the number of local blocks
 * per exact name, the numbers in use per stem, and the local blocks in sorted order. The order
 * is only used while the list is sorted up to its first library block (as the kernel keeps it);
 * the sorted place of a block is then the first local block after it in that order. */

#include "id_name_index.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"

#include "QVI_listbase.h"
#include "QVI_string.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string_view>
#include <unordered_map>

namespace
{

/* Name text after the two code bytes, terminator included. */
constexpr size_t NAME_TEXT = MAX_ID_NAME_LEN + 1;
constexpr size_t NAME_FULL = sizeof(ID::name);

struct NameKey {
  char text[NAME_TEXT];
  explicit NameKey(const char *name) { QVI_str_copy_bounded(text, name, sizeof(text)); }
  bool operator==(const NameKey &other) const { return std::strcmp(text, other.text) == 0; }
};

struct NameKeyHash {
  size_t operator()(const NameKey &key) const
  {
    return std::hash<std::string_view>()(std::string_view(key.text));
  }
};

struct Entry {
  char name[NAME_FULL]; /* the full name, code included, as last seen */
  bool local;
  bool listed; /* counted in the names, stems and order (local blocks, once named) */
};

/* Local blocks sorted case-insensitively by their full names, each held folded once (as
 * QVI_str_compare_nocase_n folds every character it compares) so that the tree compares bytes. */
struct OrderItem {
  char folded[NAME_FULL];
  ID *id;
  OrderItem(const char *name, ID *block) : id(block)
  {
    size_t i = 0;
    for (; i + 1 < NAME_FULL && name[i]; i++) {
      folded[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
    }
    folded[i] = '\0';
  }
};
struct OrderLess {
  bool operator()(const OrderItem &a, const OrderItem &b) const
  {
    return std::strcmp(a.folded, b.folded) < 0;
  }
};

template <typename K, typename V, typename H = std::hash<K>, typename E = std::equal_to<K>>
using HashMap = std::unordered_map<K, V, H, E>;
/* number -> how many local blocks of the stem carry it */
using NumberCounts = std::map<int, int>;
using Order = std::multiset<OrderItem, OrderLess>;

}  // namespace

struct qke_NameIndex {
  void *first = nullptr, *last = nullptr; /* the list's ends as last seen */
  ID *first_library = nullptr;
  /* Local blocks come before every library block, in sorted order. */
  bool sorted = true;
  HashMap<ID *, Entry> blocks;
  HashMap<NameKey, int, NameKeyHash> names;
  HashMap<NameKey, NumberCounts, NameKeyHash> stems;
  Order order;
};

namespace
{

struct IndexTable {
  const Main *main = nullptr;
  qke_NameIndex *lists[QKE_MAIN_LIST_COUNT] = {};
};

IndexTable table;

void index_destroy(qke_NameIndex *index)
{
  delete index;
}

void table_clear()
{
  for (qke_NameIndex *&index : table.lists) {
    index_destroy(index);
    index = nullptr;
  }
  table.main = nullptr;
}

/* The slot of list among main's lists (they lie side by side from scenes to gpencil), or -1. */
int list_slot(const Main *main, const ListBase *list)
{
  if (!main || !list) {
    return -1;
  }
  const ListBase *begin = &main->scenes;
  const ListBase *end = &main->gpencil + 1;
  static_assert(offsetof(Main, gpencil) - offsetof(Main, scenes) ==
                    (QKE_MAIN_LIST_COUNT - 1) * sizeof(ListBase),
                "the lists of Main lie side by side");
  const auto address = reinterpret_cast<uintptr_t>(list);
  if (address < reinterpret_cast<uintptr_t>(begin) || address >= reinterpret_cast<uintptr_t>(end)) {
    return -1;
  }
  const uintptr_t offset = address - reinterpret_cast<uintptr_t>(begin);
  if (offset % sizeof(ListBase) != 0) {
    return -1;
  }
  return int(offset / sizeof(ListBase));
}

void split_name(const char *name, char *stem, int *number)
{
  QKE_id_name_split(name, stem, number);
}

/* Counts entry (of id) in the names, the stems and the order; hint: where in the order it
 * goes, when the caller knows. */
void entry_list(qke_NameIndex *index, ID *id, const Entry &entry, const Order::iterator *hint)
{
  index->names[NameKey(entry.name + 2)]++;
  char stem[NAME_TEXT];
  int number;
  split_name(entry.name + 2, stem, &number);
  NumberCounts &numbers = index->stems[NameKey(stem)];
  if (numbers.empty() || number > numbers.rbegin()->first) {
    numbers.emplace_hint(numbers.end(), number, 1); /* new numbers mostly count up */
  }
  else {
    numbers[number]++;
  }
  if (hint) {
    index->order.insert(*hint, OrderItem(entry.name, id));
  }
  else {
    index->order.insert(OrderItem(entry.name, id));
  }
}

void entry_unlist(qke_NameIndex *index, ID *id, const Entry &entry)
{
  auto name = index->names.find(NameKey(entry.name + 2));
  if (name != index->names.end() && --name->second <= 0) {
    index->names.erase(name);
  }
  char stem[NAME_TEXT];
  int number;
  split_name(entry.name + 2, stem, &number);
  auto numbers = index->stems.find(NameKey(stem));
  if (numbers != index->stems.end()) {
    auto count = numbers->second.find(number);
    if (count != numbers->second.end() && --count->second <= 0) {
      numbers->second.erase(count);
    }
    if (numbers->second.empty()) {
      index->stems.erase(numbers);
    }
  }
  auto range = index->order.equal_range(OrderItem(entry.name, id));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->id == id) {
      index->order.erase(it);
      break;
    }
  }
}

/* Takes id in as it is now, over what the index held of it. listed false: only known (a new
 * block, named and sorted next). */
void entry_add(qke_NameIndex *index, ID *id, bool listed = true,
               const Order::iterator *hint = nullptr)
{
  Entry entry;
  std::memcpy(entry.name, id->name, NAME_FULL);
  entry.name[NAME_FULL - 1] = '\0';
  entry.local = id->lib == nullptr;
  entry.listed = listed && entry.local;
  auto [slot, added] = index->blocks.try_emplace(id, entry);
  if (!added) {
    if (slot->second.listed) {
      entry_unlist(index, id, slot->second);
    }
    slot->second = entry;
  }
  if (entry.listed) {
    entry_list(index, id, entry, hint);
  }
}

/* Takes id out of the names, the stems and the order, keeping it known. */
void entry_hide(qke_NameIndex *index, ID *id)
{
  auto found = index->blocks.find(id);
  if (found != index->blocks.end() && found->second.listed) {
    entry_unlist(index, id, found->second);
    found->second.listed = false;
  }
}

/* Drops what the index holds of id (as it was last seen); false when it holds nothing. */
bool entry_remove(qke_NameIndex *index, ID *id)
{
  auto found = index->blocks.find(id);
  if (found == index->blocks.end()) {
    return false;
  }
  if (found->second.listed) {
    entry_unlist(index, id, found->second);
  }
  index->blocks.erase(found);
  return true;
}

void note_ends(qke_NameIndex *index, const ListBase *list)
{
  index->first = list->first;
  index->last = list->last;
}

/* Whether the list holds its local blocks sorted and before its first library block. */
void note_order(qke_NameIndex *index, const ListBase *list)
{
  index->first_library = nullptr;
  index->sorted = true;
  const ID *previous_local = nullptr;
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    if (id->lib) {
      if (!index->first_library) {
        index->first_library = id;
      }
      continue;
    }
    if (index->first_library ||
        (previous_local &&
         QVI_str_compare_nocase_n(previous_local->name, id->name, NAME_FULL) > 0)) {
      index->sorted = false;
      return;
    }
    previous_local = id;
  }
}

qke_NameIndex *index_build(const ListBase *list)
{
  qke_NameIndex *index = new (std::nothrow) qke_NameIndex();
  if (!index) {
    return nullptr;
  }
  try {
    size_t count = 0;
    for (Link *link = static_cast<Link *>(list->first); link; link = link->next) {
      count++;
    }
    index->blocks.reserve(count);
    index->names.reserve(count);
    for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
      entry_add(index, id);
    }
  } catch (const std::bad_alloc &) {
    index_destroy(index);
    return nullptr;
  }
  note_ends(index, list);
  note_order(index, list);
  return index;
}

qke_NameIndex *&table_slot(ListBase *list)
{
  static qke_NameIndex *none = nullptr;
  const int slot = list_slot(QKE_globals.main, list);
  if (slot < 0) {
    none = nullptr;
    return none;
  }
  return table.lists[slot];
}

/* Drops the list's index after a failed update; the next use builds it again. */
void index_drop(ListBase *list)
{
  qke_NameIndex *&index = table_slot(list);
  index_destroy(index);
  index = nullptr;
}

}  // namespace

qke_NameIndex *qke_name_index_get(ListBase *list, ID *appended)
{
  Main *main = QKE_globals.main;
  if (list_slot(main, list) < 0) {
    return nullptr;
  }
  if (table.main != main) {
    table_clear();
    table.main = main;
  }
  qke_NameIndex *&index = table_slot(list);
  if (index && (index->first != list->first || index->last != list->last)) {
    const bool just_appended = appended && list->last == appended && appended->prev &&
                               appended->prev == index->last && index->first == list->first &&
                               index->blocks.find(appended) == index->blocks.end();
    if (just_appended) {
      try {
        entry_add(index, appended, false);
      } catch (const std::bad_alloc &) {
        index_drop(list);
        return nullptr;
      }
      /* Out of place until the caller sorts it: the order is judged without it. */
      index->last = list->last;
      return index;
    }
    index_destroy(index);
    index = nullptr;
  }
  if (!index) {
    index = index_build(list);
  }
  return index;
}

bool qke_name_index_name_used(qke_NameIndex *index, const ID *id, const char *name)
{
  auto found = index->names.find(NameKey(name));
  if (found == index->names.end()) {
    return false;
  }
  int count = found->second;
  if (id) {
    auto self = index->blocks.find(const_cast<ID *>(id));
    if (self != index->blocks.end() && self->second.listed &&
        std::strcmp(self->second.name + 2, found->first.text) == 0) {
      count--;
    }
  }
  return count > 0;
}

int qke_name_index_stem_numbers(qke_NameIndex *index, const ID *id, const char *stem,
                                bool *in_use, int count)
{
  auto found = index->stems.find(NameKey(stem));
  if (found == index->stems.end()) {
    return -1;
  }
  const NumberCounts &numbers = found->second;
  /* id's own number does not count. */
  int own = -1;
  if (id) {
    auto self = index->blocks.find(const_cast<ID *>(id));
    if (self != index->blocks.end() && self->second.listed) {
      char own_stem[NAME_TEXT];
      int own_number;
      split_name(self->second.name + 2, own_stem, &own_number);
      if (std::strcmp(own_stem, stem) == 0) {
        own = own_number;
      }
    }
  }
  auto counted = [&](const std::pair<const int, int> &item) {
    return item.second - (item.first == own ? 1 : 0);
  };
  for (const auto &item : numbers) {
    if (item.first >= count) {
      break;
    }
    if (counted(item) > 0) {
      in_use[item.first] = true;
    }
  }
  for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
    if (counted(*it) > 0) {
      return it->first;
    }
  }
  return -1;
}

bool qke_name_index_sort(qke_NameIndex *index, ListBase *list, ID *id)
{
  if (id->lib || !index->sorted) {
    return false;
  }
  try {
    entry_hide(index, id);
    /* A block made local where it lay among the library blocks. */
    if (index->first_library == id) {
      index->first_library = static_cast<ID *>(id->next);
    }
    QVI_list_unlink(list, id);
    auto after = index->order.upper_bound(OrderItem(id->name, id));
    ID *before = nullptr;
    if (after != index->order.end()) {
      /* Equal names may sit in the list in another order than here: take the first. */
      before = after->id;
      while (before->prev) {
        ID *previous = static_cast<ID *>(before->prev);
        if (previous->lib || QVI_str_compare_nocase_n(previous->name, id->name, NAME_FULL) <= 0) {
          break;
        }
        before = previous;
      }
    } else {
      before = index->first_library;
    }
    if (before) {
      QVI_list_insert_before(list, before, id);
    } else {
      QVI_list_push_back(list, id);
    }
    entry_add(index, id, true, &after);
    note_ends(index, list);
    return true;
  } catch (const std::bad_alloc &) {
    /* Only taking id in again allocates, and id is in its place by then. */
    index_drop(list);
    return true;
  }
}

void qke_name_index_resync(qke_NameIndex *index, ListBase *list, ID *id)
{
  try {
    entry_add(index, id);
  } catch (const std::bad_alloc &) {
    index_drop(list);
    return;
  }
  note_ends(index, list);
  note_order(index, list);
}

void qke_name_index_forget_block(ListBase *list, ID *id)
{
  if (list_slot(QKE_globals.main, list) < 0 || table.main != QKE_globals.main) {
    return;
  }
  qke_NameIndex *&index = table_slot(list);
  if (!index) {
    return;
  }
  const bool current = index->first == list->first && index->last == list->last &&
                       index->blocks.find(id) != index->blocks.end();
  if (!current) {
    index_drop(list);
    return;
  }
  entry_remove(index, id);
  if (index->first_library == id) {
    index->first_library = static_cast<ID *>(id->next);
  }
  /* The ends once id is unlinked. */
  index->first = list->first == id ? id->next : list->first;
  index->last = list->last == id ? id->prev : list->last;
  if (index->blocks.empty()) {
    index_drop(list);
  }
}

void qke_name_index_forget_main(const Main *main)
{
  if (main && table.main == main) {
    table_clear();
  }
}

void QKE_id_name_index_clear(void)
{
  table_clear();
}
