/* Name indexes of ID-property groups, kept for the length of a scope.
 *
 * Groups are lists searched by name, so writing every member of a large group costs the square
 * of its size. A group's members change through many hands (the kernel, readers, scripts), and
 * nothing tells this module when, so an index lives only inside a scope whose opener promises
 * that no member is added, removed or renamed except by this module's own stores:
 * 1. the first search of a group of at least kIndexedLength members inside a scope builds an
 *    index of the group (name -> first member of that name, as the list search finds);
 * 2. stores into an indexed group (rna_idprop_group_replace) keep its index current;
 * 3. closing the outermost scope frees every index. */

#include "RNA_access.h"
#include "rna_internal.h"

#include "QKE_idprop.h"
#include "QVI_ghash.h"

#include "MEM_guardedalloc.h"

namespace
{

/* Below this a list search is as quick as a hash probe. */
constexpr int kIndexedLength = 16;

/* Per thread: a job thread evaluating animation (a render of frames) opens its own scopes
 * without racing the main thread's. */
thread_local int scope_depth = 0;
thread_local GHash *group_indexes = nullptr; /* group -> GHash of member name -> member */
/* The index last used: a run of writes stays in one group. */
thread_local IDProperty *last_group = nullptr;
thread_local GHash *last_index = nullptr;

GHash *index_build(IDProperty *group)
{
  GHash *index = QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare,
                                  "rna_idprop_index names");
  for (IDProperty *member = static_cast<IDProperty *>(group->data.group.first); member;
       member = member->next) {
    if (!QVI_ghash_haskey(index, member->name)) {
      QVI_ghash_insert(index, member->name, member);
    }
  }
  return index;
}

/* The group's index, built on request; null when there is none. */
GHash *index_of(IDProperty *group, bool build)
{
  if (group == last_group) {
    return last_index;
  }
  GHash *index = group_indexes ? static_cast<GHash *>(QVI_ghash_lookup(group_indexes, group))
                               : nullptr;
  if (!index && build) {
    if (!group_indexes) {
      group_indexes = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare,
                                       "rna_idprop_index groups");
    }
    index = index_build(group);
    QVI_ghash_insert(group_indexes, group, index);
  }
  if (index) {
    last_group = group;
    last_index = index;
  }
  return index;
}

void index_free(void *index)
{
  QVI_ghash_delete(static_cast<GHash *>(index), nullptr, nullptr);
}

} // namespace

void RNA_idprop_index_begin(void)
{
  scope_depth++;
}

void RNA_idprop_index_end(void)
{
  if (scope_depth == 0 || --scope_depth > 0) {
    return;
  }
  QVI_ghash_delete(group_indexes, nullptr, index_free);
  group_indexes = nullptr;
  last_group = nullptr;
  last_index = nullptr;
}

IDProperty *rna_idprop_group_find(IDProperty *group, const char *name)
{
  /* Stores only lengthen a group inside a scope, so a short one has no index yet. */
  if (scope_depth == 0 || !group || group->type != IDP_GROUP || !name ||
      group->len < kIndexedLength) {
    return IDP_group_find_by_name(group, name);
  }
  return static_cast<IDProperty *>(QVI_ghash_lookup(index_of(group, true), name));
}

void rna_idprop_group_replace(IDProperty *group, IDProperty *member)
{
  GHash *index = (scope_depth > 0 && group && member) ? index_of(group, false) : nullptr;
  /* The entry goes while the member it names is alive: its key is that member's name. */
  if (index) {
    QVI_ghash_remove(index, member->name, nullptr, nullptr);
  }
  IDP_group_replace(group, member);
  /* The member took the place of the first of its name, or joined at the end as the only one:
   * either way it is now the first. */
  if (index) {
    QVI_ghash_insert(index, member->name, member);
  }
}
