/* Every hook table as a fixture found it, put back when the fixture goes. What its set-up
 * installed (the reader's fallback releases, the animation kernel's functions) then leaves the
 * slots as empty as the next fixture expects them: installing over a filled slot is refused. */
#pragma once

#include "HOOK_registry.h"

#include <cstring>
#include <vector>

class KeptHookTables
{
public:
  KeptHookTables()
  {
    for (const HOOK_Table *t = HOOK_tables_first(); t != nullptr; t = t->next) {
      Kept &kept = m_tables.emplace_back();
      kept.table = t;
      const auto *data = static_cast<const char *>(t->data);
      kept.data.assign(data, data + t->size);
      kept.installers.assign(t->installers, t->installers + pointers(t));
    }
  }
  ~KeptHookTables()
  {
    for (const Kept &kept : m_tables) {
      std::memcpy(kept.table->data, kept.data.data(), kept.data.size());
      std::memcpy(static_cast<void *>(kept.table->installers), kept.installers.data(),
                  kept.installers.size() * sizeof(const char *));
    }
  }
  KeptHookTables(const KeptHookTables &) = delete;
  KeptHookTables &operator=(const KeptHookTables &) = delete;

private:
  struct Kept {
    const HOOK_Table *table;
    std::vector<char> data;
    std::vector<const char *> installers;
  };
  static size_t pointers(const HOOK_Table *t) { return t->size / sizeof(void *) + 1; }

  std::vector<Kept> m_tables;
};
