/* The environment's controllers ordered by address in one array: the step walks them several
 * times per frame, which a tree of nodes makes slow. */
#pragma once

#include <algorithm>
#include <vector>

class CcdPhysicsController;

class CcdControllerSet
{
public:
  /* True when it was not in the set. */
  bool insert(CcdPhysicsController *ctrl)
  {
    auto it = std::lower_bound(m_items.begin(), m_items.end(), ctrl);
    if (it != m_items.end() && *it == ctrl) {
      return false;
    }
    m_items.insert(it, ctrl);
    return true;
  }
  /* The number erased, 0 or 1. */
  size_t erase(CcdPhysicsController *ctrl)
  {
    auto it = std::lower_bound(m_items.begin(), m_items.end(), ctrl);
    if (it == m_items.end() || *it != ctrl) {
      return 0;
    }
    m_items.erase(it);
    return 1;
  }
  size_t count(CcdPhysicsController *ctrl) const
  {
    return std::binary_search(m_items.begin(), m_items.end(), ctrl) ? 1 : 0;
  }
  bool empty() const { return m_items.empty(); }
  size_t size() const { return m_items.size(); }
  std::vector<CcdPhysicsController *>::const_iterator begin() const { return m_items.begin(); }
  std::vector<CcdPhysicsController *>::const_iterator end() const { return m_items.end(); }

private:
  std::vector<CcdPhysicsController *> m_items;
};
