/* Name indexes of large ID-property groups (see idprop_group_index.h).
 *
 * The indexes are shared by every thread (a render job's animation reads the groups the main
 * thread writes), behind one lock. They use the standard allocator: they are caches, not data,
 * and a group nobody frees through the kernel leaves its index behind without a leak report of
 * its own. */

#include "idprop_group_index.h"

#include "idprop_types.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace
{

struct GroupIndex {
  /* Keys view the members' own names. */
  std::unordered_map<std::string_view, IDProperty *> names;
  /* What the group looked like when the index last saw it. */
  int len = 0;
  void *first = nullptr;
  void *last = nullptr;
  /* A document may hold two members of one name; removing one of them drops the index. */
  bool duplicates = false;
};

std::mutex indexes_lock;
std::unordered_map<const IDProperty *, GroupIndex> indexes;
/* Lets the calls that change groups skip the lock while nothing is indexed. */
std::atomic<size_t> indexed_groups{0};

std::string_view name_of(const IDProperty *prop)
{
  return std::string_view(prop->name, strnlen(prop->name, sizeof(prop->name)));
}

void snapshot(GroupIndex &index, const IDProperty *group)
{
  index.len = group->len;
  index.first = group->data.group.first;
  index.last = group->data.group.last;
}

bool current(const GroupIndex &index, const IDProperty *group)
{
  return index.len == group->len && index.first == group->data.group.first &&
         index.last == group->data.group.last;
}

void build(GroupIndex &index, const IDProperty *group)
{
  index.names.clear();
  index.duplicates = false;
  index.names.reserve(size_t(group->len));
  for (IDProperty *member = static_cast<IDProperty *>(group->data.group.first); member;
       member = member->next) {
    if (!index.names.emplace(name_of(member), member).second) {
      index.duplicates = true;
    }
  }
  snapshot(index, group);
}

/* The index of group, if it has one; the lock is held. */
GroupIndex *existing(const IDProperty *group)
{
  auto found = indexes.find(group);
  return found == indexes.end() ? nullptr : &found->second;
}

void drop(const IDProperty *group)
{
  if (indexes.erase(group) > 0) {
    indexed_groups.store(indexes.size());
  }
}

/* Runs change on group's index, under the lock, when it has one. */
template <typename Change> void with_index(const IDProperty *group, Change change)
{
  if (indexed_groups.load() == 0) {
    return;
  }
  std::lock_guard<std::mutex> guard(indexes_lock);
  if (GroupIndex *index = existing(group)) {
    change(*index);
  }
}

} // namespace

IDProperty *qke_idp_index_find(IDProperty *group, const char *name, bool *searched)
{
  *searched = false;
  if (group->len < IDP_GROUP_INDEXED_LENGTH) {
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(indexes_lock);
  GroupIndex *index = existing(group);
  if (!index) {
    index = &indexes[group];
    indexed_groups.store(indexes.size());
    build(*index, group);
  } else if (!current(*index, group)) {
    build(*index, group);
  }
  *searched = true;
  const std::string_view key(name, strnlen(name, sizeof(group->name)));
  auto found = index->names.find(key);
  return found == index->names.end() ? nullptr : found->second;
}

void qke_idp_index_appended(IDProperty *group, IDProperty *prop)
{
  with_index(group, [&](GroupIndex &index) {
    /* A group changed behind the index before this is indexed again by its next search. */
    if (index.len + 1 != group->len || prop->prev != index.last) {
      drop(group);
      return;
    }
    if (!index.names.emplace(name_of(prop), prop).second) {
      index.duplicates = true;
    }
    snapshot(index, group);
  });
}

void qke_idp_index_replaced(IDProperty *group, IDProperty *old, IDProperty *replacement)
{
  with_index(group, [&](GroupIndex &index) {
    if (index.len != group->len) {
      drop(group);
      return;
    }
    auto found = index.names.find(name_of(old));
    if (found != index.names.end() && found->second == old) {
      /* The key views old's name, which goes with old. */
      index.names.erase(found);
      index.names.emplace(name_of(replacement), replacement);
    } else if (!index.duplicates) {
      drop(group);
      return;
    }
    /* Otherwise old was a later member of its name, which the index does not hold. */
    snapshot(index, group);
  });
}

void qke_idp_index_removed(IDProperty *group, IDProperty *prop)
{
  with_index(group, [&](GroupIndex &index) {
    auto found = index.names.find(name_of(prop));
    if (index.duplicates || index.len != group->len + 1 || found == index.names.end() ||
        found->second != prop) {
      drop(group);
      return;
    }
    index.names.erase(found);
    snapshot(index, group);
  });
}

void qke_idp_index_forget(IDProperty *group)
{
  if (indexed_groups.load() == 0) {
    return;
  }
  std::lock_guard<std::mutex> guard(indexes_lock);
  drop(group);
}

void qke_idp_index_member_renaming(const IDProperty *prop)
{
  if (indexed_groups.load() == 0) {
    return;
  }
  /* The keys view the members' names, so the renamed one's key would change under the map. The
   * member does not say whose it is: any index that holds it (or may, past a duplicate) goes. */
  std::lock_guard<std::mutex> guard(indexes_lock);
  for (auto it = indexes.begin(); it != indexes.end();) {
    const auto found = it->second.names.find(name_of(prop));
    const bool holds = found != it->second.names.end() && found->second == prop;
    it = holds || it->second.duplicates ? indexes.erase(it) : std::next(it);
  }
  indexed_groups.store(indexes.size());
}
