/* A scene-graph node: a spatial with a parent and children, the place of one game object. */
#pragma once

#include "SG_Spatial.h"

#include <vector>

class SG_Node : public SG_Spatial
{
public:
  GUARDED_CLASS_ALLOC("SG_Node")

  /* Starts modified. */
  SG_Node(void *clientobj, void *clientinfo, const SG_CallbackSet &callbacks);
  ~SG_Node() override = default;

  void AddChildNode(SG_Node *child);
  /* The child's parent pointer stays; an absent child is no error. */
  void RemoveChildNode(SG_Node *child);
  void DetachFromParent();
  void ClearChildren() { m_children.clear(); }
  std::vector<SG_Node *> &GetChildren() { return m_children; }
  SG_Node *GetParent() const { return m_parent; }
  void SetParent(SG_Node *parent) { m_parent = parent; }
  SG_Node *GetRootNode();
  /* Found among the parents above node (node itself does not count). */
  bool IsAncestorOf(const SG_Node *node) const;

  /* A duplicate of this subtree through the replicate callback, or null when refused or when
   * only object-less nodes would remain. */
  SG_Node *MakeReplica();
  void ReplicateChildren(SG_Node *&duplicate);

  /* Children first, then the destruct callback (or deletion without one). */
  void Destruct() override;
  /* Recomputes this node and the children that need it, and takes it off the update list. */
  void UpdateWorld(double time, bool parentUpdated);
  void PropagateSimulationTime(double time, bool recurse);

private:
  SG_Node(const SG_Node &other);

  std::vector<SG_Node *> m_children;
  SG_Node *m_parent = nullptr;
};
