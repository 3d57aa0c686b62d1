/* IK trees: the chains of a pose's IK constraints grouped by root channel, in the legacy and the
 * Taskspace variant of joining a chain to a tree that is already there. */
#include "QKE_ik.h"
#include "ik_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "constraint_settings_types.h"
#include "constraint_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

int QKE_ik_constraint_starts_chain(const bConstraint *con, int legacy)
{
  if (!con || con->type != CONSTRAINT_TYPE_KINEMATIC || !con->data) {
    return 0;
  }
  const auto *data = static_cast<const bKinematicConstraint *>(con->data);
  if (data->flag & CONSTRAINT_IK_AUTO) {
    return 1;
  }
  /* An armature without a bone name gives no target point. */
  if (!data->tar || (data->tar->type == OB_ARMATURE && data->subtarget[0] == '\0')) {
    return 0;
  }
  if (con->flag & CONSTRAINT_DISABLE) {
    return 0;
  }
  if (legacy && ((con->flag & CONSTRAINT_OFF) || con->enforce == 0.0f)) {
    return 0;
  }
  return 1;
}

static PoseTarget *ik_target_new(bConstraint *con)
{
  auto *target = MEM_calloc_struct<PoseTarget>("posetarget");
  if (target) {
    target->constraint = con;
  }
  return target;
}

/* Channel positions. A channel is in a tree at most once: an appended channel is one the tree
 * did not hold, and each entry's parent entry is its parent channel. */

static unsigned int ik_position_hash(const bPoseChannel *pchan)
{
  const uint64_t h = (reinterpret_cast<uintptr_t>(pchan) >> 3) * 0x9E3779B97F4A7C15ull;
  return unsigned(h >> 32);
}

static void ik_position_place(PoseTreePosition *slots, unsigned int mask, bPoseChannel *pchan,
                              int index)
{
  unsigned int i = ik_position_hash(pchan) & mask;
  while (slots[i].pchan && slots[i].pchan != pchan) {
    i = (i + 1) & mask;
  }
  if (!slots[i].pchan) {
    slots[i].pchan = pchan;
    slots[i].index = index;
  }
}

/* Enters the channels from index first on, making the table fit (half full at most); on no
 * memory the table is dropped, which only makes lookups scan. */
static void ik_positions_add(PoseTree *tree, int first)
{
  const unsigned int needed = unsigned(tree->channel_count) * 2;
  if (tree->positions && tree->position_mask + 1 >= needed) {
    for (int i = first; i < tree->channel_count; i++) {
      ik_position_place(tree->positions, tree->position_mask, tree->channels[i], i);
    }
    return;
  }
  unsigned int slots = 64;
  while (slots < needed) {
    slots *= 2;
  }
  ik_free_block(tree->positions);
  tree->positions = MEM_calloc_array<PoseTreePosition>(size_t(slots), "ik tree positions");
  tree->position_mask = tree->positions ? slots - 1 : 0;
  if (!tree->positions) {
    return;
  }
  for (int i = 0; i < tree->channel_count; i++) {
    ik_position_place(tree->positions, tree->position_mask, tree->channels[i], i);
  }
}

/* The first index at or after from holding pchan, or channel_count. */
static int ik_tree_find(const PoseTree *tree, const bPoseChannel *pchan, int from)
{
  if (!tree->positions) {
    int next = from;
    while (next < tree->channel_count && tree->channels[next] != pchan) {
      next++;
    }
    return next;
  }
  for (unsigned int i = ik_position_hash(pchan) & tree->position_mask;;
       i = (i + 1) & tree->position_mask) {
    const PoseTreePosition &slot = tree->positions[i];
    if (!slot.pchan) {
      return tree->channel_count;
    }
    if (slot.pchan == pchan) {
      return slot.index >= from ? slot.index : tree->channel_count;
    }
  }
}

/* A tree holding the chain given root first. */
static PoseTree *ik_tree_new(bPoseChannel *const *root_first, int count,
                             const bKinematicConstraint *data)
{
  auto *tree = MEM_calloc_struct<PoseTree>("posetree");
  if (!tree) {
    return nullptr;
  }
  tree->kind = CONSTRAINT_TYPE_KINEMATIC;
  tree->channel_count = count;
  tree->channel_capacity = count;
  tree->channels = MEM_calloc_array<bPoseChannel *>(size_t(count), "ik tree pchan");
  tree->parent_index = MEM_calloc_array<int>(size_t(count), "ik tree parent");
  if (!tree->channels || !tree->parent_index) {
    ik_free_block(tree->channels);
    ik_free_block(tree->parent_index);
    ik_free_block(tree);
    return nullptr;
  }
  for (int i = 0; i < count; i++) {
    tree->channels[i] = root_first[i];
    tree->parent_index[i] = i - 1;
  }
  tree->max_iterations = data->iterations;
  tree->allow_stretch = (data->flag & CONSTRAINT_IK_STRETCH) ? 1 : 0;
  return tree;
}

/* Appends channels (root first) to the tree, the first under parent; 0 when out of memory, the
 * tree then unchanged. */
static int ik_tree_append(PoseTree *tree, bPoseChannel *const *channels, int count, int parent)
{
  if (count <= 0) {
    return 1;
  }
  const int total = tree->channel_count + count;
  /* The arrays grow by half again, so that many chains joining one tree cost linear time. */
  if (total > tree->channel_capacity) {
    const int capacity = std::max(total, tree->channel_capacity + tree->channel_capacity / 2);
    auto *new_channels = MEM_calloc_array<bPoseChannel *>(size_t(capacity), "ik tree pchan");
    auto *new_parents = MEM_calloc_array<int>(size_t(capacity), "ik tree parent");
    if (!new_channels || !new_parents) {
      ik_free_block(new_channels);
      ik_free_block(new_parents);
      return 0;
    }
    if (tree->channel_count) {
      memcpy(new_channels, tree->channels, sizeof(bPoseChannel *) * size_t(tree->channel_count));
      memcpy(new_parents, tree->parent_index, sizeof(int) * size_t(tree->channel_count));
    }
    ik_free_block(tree->channels);
    ik_free_block(tree->parent_index);
    tree->channels = new_channels;
    tree->parent_index = new_parents;
    tree->channel_capacity = capacity;
  }
  for (int i = 0; i < count; i++) {
    tree->channels[tree->channel_count + i] = channels[i];
    tree->parent_index[tree->channel_count + i] = i == 0 ? parent : tree->channel_count + i - 1;
  }
  const int first_new = tree->channel_count;
  tree->channel_count = total;
  if (tree->positions) {
    ik_positions_add(tree, first_new);
  }
  return 1;
}

static void ik_tree_join_settings(PoseTree *tree, const bKinematicConstraint *data)
{
  tree->max_iterations = std::max<int>(tree->max_iterations, data->iterations);
  /* A joining chain that stretches lets the tree stretch; each channel's own ikstretch still
   * decides whether it does. */
  if (data->flag & CONSTRAINT_IK_STRETCH) {
    tree->allow_stretch = 1;
  }
}

static bPoseChannel *ik_chain_start(bPoseChannel *tip, const bKinematicConstraint *data)
{
  return (data->flag & CONSTRAINT_IK_TIP) ? tip : tip->parent;
}

void QKE_ik_tree_build_legacy(Object * /*ob*/, bPoseChannel *tip)
{
  if (!tip) {
    return;
  }
  bConstraint *con = static_cast<bConstraint *>(tip->constraints.first);
  for (; con; con = con->next) {
    if (QKE_ik_constraint_starts_chain(con, 1)) {
      break;
    }
  }
  if (!con) {
    return;
  }
  const auto *data = static_cast<const bKinematicConstraint *>(con->data);

  /* Tip first. */
  bPoseChannel *chain[IK_LEGACY_MAX_CHAIN];
  int count = 0;
  for (bPoseChannel *pchan = ik_chain_start(tip, data); pchan; pchan = pchan->parent) {
    pchan->flag |= POSE_CHAIN;
    chain[count++] = pchan;
    if (count == data->rootbone || count == IK_LEGACY_MAX_CHAIN) {
      break;
    }
  }
  if (count == 0) {
    return;
  }
  bPoseChannel *root = chain[count - 1];

  /* A tree is joined when one of its targets has its tip outside this chain. */
  PoseTree *tree = nullptr;
  for (PoseTree *t = static_cast<PoseTree *>(root->iktree.first); t && !tree; t = t->next) {
    for (PoseTarget *target = static_cast<PoseTarget *>(t->target_list.first); target;
         target = target->next) {
      bPoseChannel *target_tip = t->channels[target->tip_index];
      if (target_tip->flag & POSE_CHAIN) {
        target_tip->flag &= ~POSE_CHAIN;
        continue;
      }
      tree = t;
      break;
    }
  }
  chain[0]->flag &= ~POSE_CHAIN;

  PoseTarget *target = ik_target_new(con);
  if (!target) {
    return;
  }
  bPoseChannel *root_first[IK_LEGACY_MAX_CHAIN];
  for (int i = 0; i < count; i++) {
    root_first[i] = chain[count - 1 - i];
  }

  if (!tree) {
    tree = ik_tree_new(root_first, count, data);
    if (!tree) {
      ik_free_block(target);
      return;
    }
    target->tip_index = count - 1;
    QVI_list_push_back(&root->iktree, tree);
  }
  else {
    ik_tree_join_settings(tree, data);
    const int shorter = std::min(count, tree->channel_count);
    int shared = 0;
    while (shared < shorter && tree->channels[shared] == root_first[shared]) {
      shared++;
    }
    const int old_count = tree->channel_count;
    if (!ik_tree_append(tree, root_first + shared, count - shared, shared - 1)) {
      ik_free_block(target);
      return;
    }
    target->tip_index = old_count - 1 + (count - shared);
    QVI_list_unlink(&root->iktree, tree);
    QVI_list_push_back(&root->iktree, tree);
  }
  QVI_list_push_back(&tree->target_list, target);
  root->flag |= POSE_TREE;
}

int QKE_ik_tree_build_taskspace(Object * /*ob*/, bPoseChannel *tip, bConstraint *con)
{
  if (!tip || !QKE_ik_constraint_starts_chain(con, 0)) {
    return 0;
  }
  const auto *data = static_cast<const bKinematicConstraint *>(con->data);
  bPoseChannel *start = ik_chain_start(tip, data);
  if (!start) {
    return 0;
  }

  int chain_length = data->rootbone;
  int count = 0;
  bPoseChannel *root = nullptr;
  for (bPoseChannel *pchan = start; pchan; pchan = pchan->parent) {
    root = pchan;
    count++;
    const bool in_other_chain = (pchan->flag & POSE_CHAIN) && !(pchan->flag & POSE_TREE);
    /* A chain ending inside another chain reaches on to that chain's root, but no further
     * than the cap: the chain is recorded in arrays of that size. */
    if (count == chain_length && in_other_chain && count < IK_TASKSPACE_MAX_CHAIN) {
      chain_length++;
      continue;
    }
    if (count == chain_length || count == IK_TASKSPACE_MAX_CHAIN ||
        (pchan->flag & POSE_TREE)) {
      break;
    }
  }
  if ((root->flag & POSE_CHAIN) && !(root->flag & POSE_TREE)) {
    return 0;
  }

  bPoseChannel *root_first[IK_TASKSPACE_MAX_CHAIN];
  /* Every channel of a tree was marked by the chain that brought it: one this chain marks
   * first is in no tree. */
  bool marked_before[IK_TASKSPACE_MAX_CHAIN];
  {
    bPoseChannel *pchan = start;
    for (int i = count - 1; i >= 0; i--, pchan = pchan->parent) {
      marked_before[i] = (pchan->flag & POSE_CHAIN) != 0;
      pchan->flag |= POSE_CHAIN;
      root_first[i] = pchan;
    }
  }

  PoseTarget *target = ik_target_new(con);
  if (!target) {
    return 0;
  }
  PoseTree *tree = static_cast<PoseTree *>(root->iktree.first);
  int made = 0;
  if (!tree) {
    tree = ik_tree_new(root_first, count, data);
    if (!tree) {
      ik_free_block(target);
      return 0;
    }
    target->tip_index = count - 1;
    QVI_list_push_back(&root->iktree, tree);
    made = 1;
  }
  else {
    ik_tree_join_settings(tree, data);
    /* The chain may pass tree channels that belong to other branches: skip those, so that
     * the channels the chain shares with the tree are matched wherever they sit. */
    const int shorter = std::min(count, tree->channel_count);
    int a = 0, t = 0;
    while (a < shorter && t < tree->channel_count) {
      int next = tree->channel_count;
      if (!marked_before[a]) {
        /* in no tree: not found */
      } else if (tree->channels[t] == root_first[a]) {
        next = t;
      } else {
        if (!tree->positions) {
          ik_positions_add(tree, 0);
        }
        next = ik_tree_find(tree, root_first[a], t);
      }
      if (next >= tree->channel_count) {
        break;
      }
      t = next;
      while (a < shorter && t < tree->channel_count && tree->channels[t] == root_first[a]) {
        a++;
        t++;
      }
    }
    const int old_count = tree->channel_count;
    if (!ik_tree_append(tree, root_first + a, count - a, t - 1)) {
      ik_free_block(target);
      return 0;
    }
    target->tip_index = old_count - 1 + (count - a);
  }
  QVI_list_push_back(&tree->target_list, target);
  root->flag |= POSE_TREE;
  return made;
}

void QKE_ik_tree_free(ListBase *list, PoseTree *tree)
{
  if (!tree) {
    return;
  }
  if (list) {
    QVI_list_unlink(list, tree);
  }
  QVI_list_free_links(&tree->target_list);
  ik_free_block(tree->channels);
  ik_free_block(tree->parent_index);
  ik_free_block(tree->basis_changes);
  ik_free_block(tree->positions);
  ik_free_block(tree);
}

void QKE_ik_trees_free(ListBase *list)
{
  while (list && list->first) {
    QKE_ik_tree_free(list, static_cast<PoseTree *>(list->first));
  }
}
