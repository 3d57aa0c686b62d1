/* The persistent store behind the rows and the small tree walks. Store lookups go through a
 * side index hashed by key, so a rebuild stays linear in the rows while claiming the same store
 * element the first-unused scan of the array would. */
#include "outliner_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "id_types.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{

struct StoreKey {
  const void *id;
  int type, nr;
  bool operator==(const StoreKey &o) const { return id == o.id && type == o.type && nr == o.nr; }
};

struct StoreKeyHash {
  size_t operator()(const StoreKey &k) const
  {
    return std::hash<const void *>()(k.id) ^ (size_t(k.type) * 0x9e3779b97f4a7c15ull) ^
           (size_t(uint16_t(k.nr)) << 20);
  }
};

/* The store indices of one key, ascending; the ones before `next` are claimed in this build. */
struct KeySlots {
  std::vector<int> indices;
  size_t next = 0;
};

/* Index of one store; rebuilt whenever the array it was made for changed behind its back. */
struct StoreIndex {
  const TreeStoreElem *data = nullptr;
  int usedelem = 0;
  std::unordered_map<StoreKey, KeySlots, StoreKeyHash> keys;
};

std::unordered_map<const TreeStore *, StoreIndex> &store_indices()
{
  static std::unordered_map<const TreeStore *, StoreIndex> indices;
  return indices;
}

StoreKey key_of(const TreeStoreElem &tselem)
{
  return {tselem.id, tselem.type, tselem.type == OE_ID ? 0 : tselem.nr};
}

StoreIndex &index_of(TreeStore *ts)
{
  StoreIndex &index = store_indices()[ts];
  if (index.data != ts->data || index.usedelem != ts->usedelem) {
    index.keys.clear();
    for (int i = 0; i < ts->usedelem; i++) {
      index.keys[key_of(ts->data[i])].indices.push_back(i);
    }
    index.data = ts->data;
    index.usedelem = ts->usedelem;
  }
  return index;
}

void index_forget(const TreeStore *ts)
{
  store_indices().erase(ts);
}

} // namespace

TreeStoreElem *outliner_store_elem(const SpaceOops *soops, const TreeElem *te)
{
  const TreeStore *ts = soops ? soops->treestore : nullptr;
  if (!te || !ts || !ts->data || te->store_index < 0 || te->store_index >= ts->usedelem) {
    return nullptr;
  }
  return &ts->data[te->store_index];
}

bool outliner_element_closed(const SpaceOops *soops, const TreeElem *te)
{
  const TreeStoreElem *tselem = outliner_store_elem(soops, te);
  return !tselem || (tselem->flag & STORE_CLOSED);
}

void outliner_store_validate(SpaceOops *soops)
{
  TreeStore *ts = soops->treestore;
  if (!ts) {
    return;
  }
  const bool sound = ts->totelem >= 0 && ts->usedelem >= 0 && ts->usedelem <= ts->totelem &&
                     (ts->data != nullptr || ts->totelem == 0);
  if (!sound) {
    if (ts->data) {
      MEM_free_block(ts->data);
    }
    ts->data = nullptr;
    ts->totelem = ts->usedelem = 0;
    index_forget(ts);
  }
}

void outliner_store_find_or_add(SpaceOops *soops, int type, TreeElem *te, void *owner, int nr)
{
  if (!soops->treestore) {
    soops->treestore = MEM_calloc_struct<TreeStore>("treestore");
  }
  outliner_store_validate(soops);
  TreeStore *ts = soops->treestore;
  StoreIndex &index = index_of(ts);
  const StoreKey key = {owner, type, type == OE_ID ? 0 : nr};
  KeySlots &slots = index.keys[key];
  while (slots.next < slots.indices.size()) {
    TreeStoreElem &tselem = ts->data[slots.indices[slots.next]];
    if (tselem.used == 0 && key_of(tselem) == key) {
      tselem.used = 1;
      te->store_index = slots.indices[slots.next];
      slots.next++;
      return;
    }
    slots.next++;
  }

  if (ts->usedelem == ts->totelem) {
    auto *grown = MEM_calloc_array<TreeStoreElem>(size_t(ts->totelem) + 128, "treestore data");
    if (ts->data) {
      std::memcpy(grown, ts->data, sizeof(TreeStoreElem) * size_t(ts->totelem));
      MEM_free_block(ts->data);
    }
    ts->data = grown;
    ts->totelem += 128;
  }
  TreeStoreElem &tselem = ts->data[ts->usedelem];
  tselem.type = short(type);
  tselem.nr = type == OE_ID ? 0 : short(nr);
  tselem.id = static_cast<ID *>(owner);
  tselem.flag = STORE_CLOSED;
  tselem.used = 0;
  te->store_index = ts->usedelem;
  /* Not claimed: a second element of this key in the same build takes it. */
  slots.indices.push_back(ts->usedelem);
  ts->usedelem++;
  index.data = ts->data;
  index.usedelem = ts->usedelem;
}

void outliner_store_clean(SpaceOops *soops)
{
  TreeStore *ts = soops->treestore;
  if (!ts) {
    return;
  }
  outliner_store_validate(soops);
  for (int i = 0; i < ts->usedelem; i++) {
    ts->data[i].used = 0;
  }
  index_forget(ts);
  if (!(soops->storeflag & STOREFLAG_COMPACT)) {
    return;
  }
  int unused = 0;
  for (int i = 0; i < ts->usedelem; i++) {
    unused += ts->data[i].id == nullptr;
  }
  if (unused == 0) {
    return;
  }
  if (unused == ts->usedelem) {
    MEM_free_block(ts->data);
    ts->data = nullptr;
    ts->usedelem = ts->totelem = 0;
    return;
  }
  const int remaining = ts->usedelem - unused;
  auto *kept = MEM_calloc_array<TreeStoreElem>(size_t(remaining), "new tselem");
  int n = 0;
  for (int i = 0; i < ts->usedelem; i++) {
    if (ts->data[i].id) {
      kept[n++] = ts->data[i];
    }
  }
  MEM_free_block(ts->data);
  ts->data = kept;
  ts->usedelem = ts->totelem = remaining;
}

void outliner_store_free(SpaceOops *soops)
{
  if (TreeStore *ts = soops->treestore) {
    index_forget(ts);
    if (ts->data) {
      MEM_free_block(ts->data);
    }
    MEM_free_block(ts);
    soops->treestore = nullptr;
  }
}

void outliner_element_free(TreeElem *te)
{
  outliner_tree_free(&te->subtree);
  if ((te->flag & ELEM_OWNS_NAME) && te->name) {
    MEM_free_block(te->name);
  }
  MEM_free_block(te);
}

void outliner_tree_free(ListBase *list)
{
  while (auto *te = static_cast<TreeElem *>(list->first)) {
    QVI_list_unlink(list, te);
    outliner_element_free(te);
  }
}

void outliner_rows_height(const SpaceOops *soops, const ListBase *list, int *h)
{
  for (auto *te = static_cast<TreeElem *>(list->first); te; te = te->next) {
    if (!outliner_element_closed(soops, te)) {
      outliner_rows_height(soops, &te->subtree, h);
    }
    *h += OUTLINER_ROW_HEIGHT;
  }
}

void outliner_rows_width(const SpaceOops *soops, const ListBase *list, int *w, int startx)
{
  for (auto *te = static_cast<TreeElem *>(list->first); te; te = te->next) {
    if (!outliner_element_closed(soops, te)) {
      outliner_rows_width(soops, &te->subtree, w, startx + OUTLINER_INDENT);
    }
    if (startx + 100 > *w) {
      *w = startx + 100;
    }
  }
}

TreeElem *outliner_find_by_store_index(const ListBase *list, int store_index)
{
  for (auto *te = static_cast<TreeElem *>(list->first); te; te = te->next) {
    if (te->store_index == store_index) {
      return te;
    }
    if (TreeElem *found = outliner_find_by_store_index(&te->subtree, store_index)) {
      return found;
    }
  }
  return nullptr;
}

TreeElem *outliner_find_for_store_elem(const SpaceOops *soops, const TreeStoreElem *tse)
{
  const TreeStore *ts = soops->treestore;
  if (!tse || !tse->id || !ts) {
    return nullptr;
  }
  for (int i = 0; i < ts->usedelem; i++) {
    const TreeStoreElem &t = ts->data[i];
    if (t.id == tse->id && t.type == tse->type && (t.type == OE_ID || t.nr == tse->nr)) {
      for (auto *te = static_cast<TreeElem *>(soops->tree.first); te; te = te->next) {
        if (te->store_index == i) {
          return te;
        }
      }
      return outliner_find_by_store_index(&soops->tree, i);
    }
  }
  return nullptr;
}

ID *outliner_find_ancestor_id(const SpaceOops *soops, const TreeElem *te, short idcode)
{
  for (const TreeElem *p = te ? te->parent : nullptr; p; p = p->parent) {
    const TreeStoreElem *tselem = outliner_store_elem(soops, p);
    if (tselem && tselem->type == OE_ID && p->idcode == idcode) {
      return tselem->id;
    }
  }
  return nullptr;
}

int outliner_max_depth(const SpaceOops *soops, const ListBase *list, int depth)
{
  int deepest = depth;
  for (auto *te = static_cast<TreeElem *>(list->first); te; te = te->next) {
    const int d = outliner_max_depth(soops, &te->subtree, depth + 1);
    deepest = d > deepest ? d : deepest;
  }
  return deepest;
}

int outliner_flag_depth(const SpaceOops *soops, const ListBase *list, short flag, int level)
{
  for (auto *te = static_cast<TreeElem *>(list->first); te; te = te->next) {
    const TreeStoreElem *tselem = outliner_store_elem(soops, te);
    if (tselem && (tselem->flag & flag)) {
      return level;
    }
    if (int found = outliner_flag_depth(soops, &te->subtree, flag, level + 1)) {
      return found;
    }
  }
  return 0;
}

void outliner_flag_set_all(const SpaceOops *soops, const ListBase *list, short flag, bool set)
{
  for (auto *te = static_cast<TreeElem *>(list->first); te; te = te->next) {
    if (TreeStoreElem *tselem = outliner_store_elem(soops, te)) {
      tselem->flag = set ? short(tselem->flag | flag) : short(tselem->flag & ~flag);
    }
    outliner_flag_set_all(soops, &te->subtree, flag, set);
  }
}

TreeElem *outliner_row_at(TreeElem *te, float y)
{
  if (y > te->ys && y < te->ys + OUTLINER_ROW_HEIGHT) {
    return te;
  }
  for (auto *child = static_cast<TreeElem *>(te->subtree.first); child; child = child->next) {
    if (TreeElem *found = outliner_row_at(child, y)) {
      return found;
    }
  }
  return nullptr;
}
