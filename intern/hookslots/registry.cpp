#include "HOOK_registry.h"

#include "HOOK_link_map.h"
#include "hook_module_order.h"
#include "link_map.h"

#include "MEM_guardedalloc.h"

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
  /* Constant initialisation has run: what a slot holds now, its own file put in. */
  for (int i = 0; i < table->slots_num; i++) {
    const HOOK_Slot *s = &table->slots[i];
    for (int k = 0; k < s->count; k++) {
      void *value = nullptr;
      const std::size_t at = s->offset + std::size_t(k) * sizeof(void *);
      std::memcpy(&value, static_cast<const char *>(table->data) + at, sizeof(void *));
      if (value) {
        table->installers[at / sizeof(void *)] = table->file;
      }
    }
  }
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

const char *HOOK_slot_installer(const HOOK_Table *table, const HOOK_Slot *slot)
{
  return slot->count ? table->installers[slot->offset / sizeof(void *)] : nullptr;
}

void HOOK_install_record(const void *slot, const char *file)
{
  const char *at = static_cast<const char *>(slot);
  for (HOOK_Table *t = hook_tables; t; t = t->next) {
    const char *base = static_cast<const char *>(t->data);
    if (at >= base && at < base + t->size) {
      const std::size_t index = std::size_t(at - base) / sizeof(void *);
      t->installers[index] = file;
      return;
    }
  }
}

/* True when path names a file inside folder: it starts with "folder/" or holds "/folder/"
 * (an absolute path, one relative to a build folder, or a generated file's place in one). With
 * r_rest, where the part after the folder's slash begins. */
static bool path_in_folder(const char *path, const char *folder, const char **r_rest)
{
  const std::size_t len = std::strlen(folder);
  for (const char *p = path; p; p = std::strchr(p + 1, '/')) {
    const char *start = p == path && *p != '/' ? p : p + 1;
    if (std::strncmp(start, folder, len) == 0 && start[len] == '/') {
      *r_rest = start + len + 1;
      return true;
    }
  }
  return false;
}

int HOOK_module_of(const char *file, char *r_folder, std::size_t folder_size)
{
  int best = -1;
  std::size_t best_len = 0;
  const char *rest = nullptr;
  for (int i = 0; file && i < hook_module_order_num; i++) {
    const HookModuleLine &line = hook_module_order[i];
    const std::size_t len = std::strlen(line.folder);
    if (!line.wildcard && len > best_len && path_in_folder(file, line.folder, &rest)) {
      best = i;
      best_len = len;
    }
  }
  if (best >= 0) {
    std::snprintf(r_folder, folder_size, "%s", hook_module_order[best].folder);
    return best;
  }
  for (int i = 0; file && i < hook_module_order_num; i++) {
    const HookModuleLine &line = hook_module_order[i];
    if (line.wildcard && path_in_folder(file, line.folder, &rest)) {
      const char *slash = std::strchr(rest, '/');
      if (slash) {
        std::snprintf(r_folder, folder_size, "%s/%.*s", line.folder, int(slash - rest), rest);
        return i;
      }
    }
  }
  std::snprintf(r_folder, folder_size, "?");
  return -1;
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

int HOOK_check_empty(FILE *err, bool background)
{
  int empty = 0;
  for (const HOOK_Table *t = hook_tables; t; t = t->next) {
    for (int i = 0; i < t->slots_num; i++) {
      const HOOK_Slot *s = &t->slots[i];
      if (!s->count || s->waits_for || (background && s->interactive) || HOOK_slot_filled(t, s)) {
        continue;
      }
      empty++;
      if (err) {
        std::fprintf(err, "hook slot %s.%s is empty\n", t->name, s->name);
      }
    }
  }
  return empty;
}

/* A slot whose fills -d judges: filled, and not waiting for a module to come. */
static bool hook_slot_judged(const HOOK_Table *t, const HOOK_Slot *s)
{
  return s->count && !s->waits_for && HOOK_slot_filled(t, s);
}

/* At or below the table's module: lower in the stack, or the same module (the sub-folders of
 * one wildcard line share a place but are different modules). */
static bool hook_module_at_or_below(int rank, const char *folder, int table_rank,
                                    const char *table_module)
{
  return rank >= 0 &&
         (rank < table_rank || (rank == table_rank && std::strcmp(folder, table_module) == 0));
}

/* Filled slots that point down the stack or bypass the install rule. With places, one per
 * pointer of the judged slots in the order of the walk, the function's own module counts too. */
static int hook_report_fills(FILE *out, const HookFunctionPlace *places)
{
  int faults = 0;
  int place = 0;
  for (const HOOK_Table *t = hook_tables; t; t = t->next) {
    char table_module[256], installer_module[256];
    const int table_rank = HOOK_module_of(t->file, table_module, sizeof(table_module));
    for (int i = 0; i < t->slots_num; i++) {
      const HOOK_Slot *s = &t->slots[i];
      if (!s->count || !HOOK_slot_filled(t, s)) {
        continue;
      }
      if (s->waits_for) {
        /* Its module has landed: the mark has to go, or the waiting list lies. */
        faults++;
        std::fprintf(out, "hook slot %s.%s is filled but still marked waiting for %s\n", t->name,
                     s->name, s->waits_for);
        continue;
      }
      const HookFunctionPlace *slot_places = places ? places + place : nullptr;
      place += s->count;
      /* Every pointer of an array slot may come from another module: each line once. */
      char seen[8][1024];
      int seen_num = 0;
      for (int k = 0; k < s->count; k++) {
        const char *file = t->installers[s->offset / sizeof(void *) + std::size_t(k)];
        if (!file) {
          faults++;
          std::fprintf(out, "hook slot %s.%s of %s is filled without HOOK_SET\n", t->name,
                       s->name, table_module);
          break;
        }
        const int rank = HOOK_module_of(file, installer_module, sizeof(installer_module));
        const HookFunctionPlace *fn =
            slot_places && slot_places[k].rank >= 0 ? &slot_places[k] : nullptr;
        const bool low =
            hook_module_at_or_below(rank, installer_module, table_rank, table_module) ||
            (fn && hook_module_at_or_below(fn->rank, fn->folder, table_rank, table_module));
        if (!low) {
          continue;
        }
        char text[1024];
        if (fn) {
          std::snprintf(text, sizeof(text),
                        "hook slot %s.%s of %s is filled from %s with a function of %s, at or "
                        "below it\n",
                        t->name, s->name, table_module, installer_module, fn->folder);
        }
        else {
          std::snprintf(text, sizeof(text),
                        "hook slot %s.%s of %s is filled from %s, at or below it\n", t->name,
                        s->name, table_module, installer_module);
        }
        bool reported = false;
        for (int j = 0; j < seen_num; j++) {
          reported |= std::strcmp(seen[j], text) == 0;
        }
        if (reported) {
          continue;
        }
        if (seen_num < 8) {
          std::memcpy(seen[seen_num++], text, sizeof(text));
        }
        faults++;
        std::fputs(text, out);
      }
    }
  }
  return faults;
}

/* Each pointer of the judged slots, in the order hook_report_fills walks them, placed in the
 * module that defines its function; null when the map cannot be read or nothing is filled. */
static HookFunctionPlace *hook_places_find(const char *map_path, FILE *err)
{
  int num = 0;
  for (const HOOK_Table *t = hook_tables; t; t = t->next) {
    for (int i = 0; i < t->slots_num; i++) {
      num += hook_slot_judged(t, &t->slots[i]) ? t->slots[i].count : 0;
    }
  }
  if (num == 0) {
    return nullptr;
  }
  HookFunctionPlace *places = static_cast<HookFunctionPlace *>(
      MEM_alloc_block_zeroed(sizeof(HookFunctionPlace) * std::size_t(num), "HookFunctionPlace"));
  if (!places) {
    std::fprintf(err, "%s: no memory to read the link map\n", map_path);
    return nullptr;
  }
  int place = 0;
  for (const HOOK_Table *t = hook_tables; t; t = t->next) {
    for (int i = 0; i < t->slots_num; i++) {
      const HOOK_Slot *s = &t->slots[i];
      if (!hook_slot_judged(t, s)) {
        continue;
      }
      for (int k = 0; k < s->count; k++) {
        void *fn = nullptr;
        std::memcpy(&fn,
                    static_cast<const char *>(t->data) + s->offset + std::size_t(k) * sizeof(void *),
                    sizeof(void *));
        if (!hook_link_address(fn, &places[place].address)) {
          places[place].address = UINTPTR_MAX; /* beyond every section: no module's */
        }
        place++;
      }
    }
  }
  if (!hook_link_map_places(map_path, places, num, err)) {
    MEM_free_block(places);
    return nullptr;
  }
  return places;
}

/* Waiting slots grouped by the module that will fill them, in the order first met. */
static void hook_list_waiting(FILE *out)
{
  int waiting = 0;
  const char *folders[64];
  int folders_num = 0;
  for (const HOOK_Table *t = hook_tables; t; t = t->next) {
    for (int i = 0; i < t->slots_num; i++) {
      const char *folder = t->slots[i].waits_for;
      if (!folder) {
        continue;
      }
      int k = 0;
      while (k < folders_num && std::strcmp(folders[k], folder) != 0) {
        k++;
      }
      if (k == folders_num && folders_num < 64) {
        folders[folders_num++] = folder;
      }
    }
  }
  for (int k = 0; k < folders_num; k++) {
    bool header = false;
    for (const HOOK_Table *t = hook_tables; t; t = t->next) {
      for (int i = 0; i < t->slots_num; i++) {
        const HOOK_Slot *s = &t->slots[i];
        if (!s->waits_for || std::strcmp(s->waits_for, folders[k]) != 0 ||
            HOOK_slot_filled(t, s)) {
          continue;
        }
        if (!header) {
          std::fprintf(out, "hook slots waiting for %s:\n", folders[k]);
          header = true;
        }
        std::fprintf(out, "  %s.%s\n", t->name, s->name);
        waiting++;
      }
    }
  }
  /* The last line, which tells a reader of the output that the listing is complete. */
  std::fprintf(out, "hook slots: %d waiting for modules not built yet\n", waiting);
}

static int hook_report(FILE *out, bool background, const HookFunctionPlace *places)
{
  int faults = HOOK_check_empty(out, background) + hook_report_fills(out, places);
  if (hook_conflicts) {
    std::fprintf(out, "hook slots: %d install(s) refused over a filled slot\n", hook_conflicts);
  }
  hook_list_waiting(out);
  return faults + hook_conflicts;
}

int HOOK_report(FILE *out, bool background)
{
  return hook_report(out, background, nullptr);
}

int HOOK_report_with_link_map(FILE *out, FILE *err, bool background, const char *map_path)
{
  HookFunctionPlace *places = hook_places_find(map_path, err);
  const int faults = hook_report(out, background, places);
  if (places) {
    MEM_free_block(places);
  }
  return faults;
}
