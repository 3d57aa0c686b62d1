#include "HOOK_registry.h"

#include <cstring>

/* Constant-initialised, so tables registering from other static objects find it ready. */
static HOOK_Table *hook_tables = nullptr;
static int hook_conflicts = 0;

bool HOOK_table_register(HOOK_Table *table)
{
  for (const HOOK_Table *t = hook_tables; t; t = t->next) {
    if (t == table) {
      return true;
    }
  }
  table->next = hook_tables;
  hook_tables = table;
  return true;
}

const HOOK_Table *HOOK_tables_first()
{
  return hook_tables;
}

const HOOK_Table *HOOK_table_find(const char *name)
{
  for (const HOOK_Table *t = hook_tables; t; t = t->next) {
    if (std::strcmp(t->name, name) == 0) {
      return t;
    }
  }
  return nullptr;
}

const HOOK_Slot *HOOK_slot_find(const HOOK_Table *table, const char *name)
{
  for (int i = 0; i < table->slots_num; i++) {
    if (std::strcmp(table->slots[i].name, name) == 0) {
      return &table->slots[i];
    }
  }
  return nullptr;
}

bool HOOK_slot_filled(const HOOK_Table *table, const HOOK_Slot *slot)
{
  const char *base = static_cast<const char *>(table->data) + slot->offset;
  for (int i = 0; i < slot->count; i++) {
    void *value = nullptr;
    std::memcpy(&value, base + i * sizeof(void *), sizeof(void *));
    if (value == nullptr) {
      return false;
    }
  }
  return true;
}

int HOOK_conflicts_count()
{
  return hook_conflicts;
}

void HOOK_conflict_report(const char *table, const char *slot)
{
  hook_conflicts++;
  std::fprintf(stderr, "hook slot %s.%s: already holds another function, install refused\n",
               table, slot);
}

/* Waiting slots grouped by subsystem, the subsystems in the order first met. */
static void hook_list_waiting(FILE *out)
{
  int waiting = 0;
  const char *subsystems[64];
  int subsystems_num = 0;
  for (const HOOK_Table *t = hook_tables; t; t = t->next) {
    for (int i = 0; i < t->slots_num; i++) {
      const char *sub = t->slots[i].waits_for;
      if (!sub) {
        continue;
      }
      int k = 0;
      while (k < subsystems_num && std::strcmp(subsystems[k], sub) != 0) {
        k++;
      }
      if (k == subsystems_num && subsystems_num < 64) {
        subsystems[subsystems_num++] = sub;
      }
    }
  }
  for (int k = 0; k < subsystems_num; k++) {
    bool header = false;
    for (const HOOK_Table *t = hook_tables; t; t = t->next) {
      for (int i = 0; i < t->slots_num; i++) {
        const HOOK_Slot *s = &t->slots[i];
        if (!s->waits_for || std::strcmp(s->waits_for, subsystems[k]) != 0 ||
            HOOK_slot_filled(t, s)) {
          continue;
        }
        if (!header) {
          std::fprintf(out, "hook slots waiting for subsystem %s:\n", subsystems[k]);
          header = true;
        }
        std::fprintf(out, "  %s.%s (%s)\n", t->name, s->name, s->filled_by);
        waiting++;
      }
    }
  }
  /* The last line, which tells a reader of the output that the listing is complete. */
  std::fprintf(out, "hook slots: %d waiting for later subsystems\n", waiting);
}

int HOOK_check(FILE *out, bool list_waiting, bool background)
{
  int empty = 0;
  for (const HOOK_Table *t = hook_tables; t; t = t->next) {
    for (int i = 0; i < t->slots_num; i++) {
      const HOOK_Slot *s = &t->slots[i];
      if (s->waits_for && s->count && HOOK_slot_filled(t, s)) {
        /* Its module has landed: the mark has to go, or the waiting list lies. */
        empty++;
        if (out) {
          std::fprintf(out, "hook slot %s.%s is filled but still marked waiting for %s\n",
                       t->name, s->name, s->waits_for);
        }
        continue;
      }
      if (s->waits_for || (background && s->interactive) || HOOK_slot_filled(t, s)) {
        continue;
      }
      empty++;
      if (out) {
        std::fprintf(out, "hook slot %s.%s is empty (installed by %s)\n", t->name, s->name,
                     t->owner);
      }
    }
  }
  if (out && hook_conflicts) {
    std::fprintf(out, "hook slots: %d install(s) refused over a filled slot\n", hook_conflicts);
  }
  if (out && list_waiting) {
    hook_list_waiting(out);
  }
  return empty + hook_conflicts;
}
