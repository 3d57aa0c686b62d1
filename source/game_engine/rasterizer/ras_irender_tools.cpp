/*
 * Remembers the current client object and the lamps in use as plain pointers, without owning them.
 */
#include "RAS_IRenderTools.h"

#include <algorithm>

void RAS_IRenderTools::SetClientObject(RAS_IRasterizer *rasty, void *obj)
{
  (void)rasty;
  if (m_clientobject != obj) {
    m_clientobject = obj;
  }
}

void RAS_IRenderTools::AddLight(void *lamp)
{
  m_lights.push_back(lamp);
}

void RAS_IRenderTools::RemoveLight(void *lamp)
{
  // A lamp added twice needs two removals, and an unknown one is ignored.
  auto it = std::find(m_lights.begin(), m_lights.end(), lamp);
  if (it != m_lights.end()) {
    m_lights.erase(it);
  }
}
