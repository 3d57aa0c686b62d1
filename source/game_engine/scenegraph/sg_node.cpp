/*
 * Links spatial nodes into a tree and walks it recursively to update, replicate and destroy
 * subtrees. An update handles a node before its children, because their world transforms may
 * depend on it. Replication first copies a node with its links, then puts replicas in place of the
 * copied children. Destruction leaves the final delete to the destruct callback when one is set.
 */
#include "SG_Node.h"
#include "SG_ParentRelation.h"

#include <algorithm>

SG_Node::SG_Node(void *clientobj, void *clientinfo, const SG_CallbackSet &callbacks)
    : SG_Spatial(clientobj, clientinfo, callbacks)
{
  // Set directly instead of through LocalChanged, so constructing a node calls no schedule
  // callback.
  m_modified = true;
}

// A shallow copy: it lists the original's own children and parent until ReplicateChildren replaces
// those links.
SG_Node::SG_Node(const SG_Node &other)
    : SG_Spatial(other), m_children(other.m_children), m_parent(other.m_parent)
{
}

void SG_Node::AddChildNode(SG_Node *child)
{
  m_children.push_back(child);
  child->m_parent = this;
}

// Leaves the child's m_parent as it was; DetachFromParent clears that link itself.
void SG_Node::RemoveChildNode(SG_Node *child)
{
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it != m_children.end()) {
    m_children.erase(it);
  }
}

void SG_Node::DetachFromParent()
{
  if (m_parent != nullptr) {
    m_parent->RemoveChildNode(this);
    m_parent = nullptr;
  }
}

SG_Node *SG_Node::GetRootNode()
{
  SG_Node *node = this;
  while (node->m_parent != nullptr) {
    node = node->m_parent;
  }
  return node;
}

bool SG_Node::IsAncestorOf(const SG_Node *node) const
{
  for (const SG_Node *up = node->m_parent; up != nullptr; up = up->m_parent) {
    if (up == this) {
      return true;
    }
  }
  return false;
}

SG_Node *SG_Node::MakeReplica()
{
  SG_Node *duplicate = new SG_Node(*this);
  if (duplicate == nullptr) {
    return nullptr;
  }
  ReplicateChildren(duplicate);
  return duplicate;
}

void SG_Node::ReplicateChildren(SG_Node *&duplicate)
{
  if (m_callbacks.replicate != nullptr &&
      m_callbacks.replicate(duplicate, m_clientobj, m_clientinfo) == nullptr) {
    // A null answer from the callback rejects the replica. The pointer is a reference, so
    // MakeReplica then returns null and the parent's loop skips this child.
    delete duplicate;
    duplicate = nullptr;
    return;
  }
  // The top replica stays a root; a nested one gets its new parent from the loop of the calling
  // level.
  duplicate->m_parent = nullptr;
  if (!m_children.empty()) {
    duplicate->m_children.clear();
    for (SG_Node *child : m_children) {
      SG_Node *replica = child->MakeReplica();
      if (replica != nullptr) {
        duplicate->m_children.push_back(replica);
        replica->m_parent = duplicate;
      }
    }
  }
  /* An object-less node survives only as the parent of duplicated children. */
  if (duplicate->m_children.empty() && duplicate->GetClientObject() == nullptr) {
    delete duplicate;
    duplicate = nullptr;
  }
}

void SG_Node::Destruct()
{
  delete m_relation;
  // Nulled because ~SG_Spatial deletes m_relation again.
  m_relation = nullptr;
  for (SG_Node *child : m_children) {
    child->Destruct();
  }
  m_children.clear();
  if (m_callbacks.destruct != nullptr) {
    m_callbacks.destruct(this, m_clientobj, m_clientinfo);
  }
  else {
    delete this;
  }
}

void SG_Node::UpdateWorld(double time, bool parentUpdated)
{
  // UpdateSpatial can change this call's own copy of parentUpdated, which then goes down to the
  // children; siblings still get the caller's value.
  if (UpdateSpatial(m_parent, time, parentUpdated)) {
    ActivateUpdateTransformCallback();
  }
  /* Reached through its parent: not processed again from the list. */
  Delink();
  for (SG_Node *child : m_children) {
    child->UpdateWorld(time, parentUpdated);
  }
}

void SG_Node::PropagateSimulationTime(double time, bool recurse)
{
  SetControllerTime(time);
  if (recurse) {
    for (SG_Node *child : m_children) {
      child->PropagateSimulationTime(time, recurse);
    }
  }
}
