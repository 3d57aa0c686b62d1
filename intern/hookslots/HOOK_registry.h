/* The registry of hook slots: the tables of function pointers through which a lower module
 * reaches a higher one.
 *
 * Every table lists its slots once, beside its definition, with HOOK_TABLE_BEGIN ... END; a
 * static object links it into the registry before main() runs, without allocating. The table's
 * module is the one whose file lists it; a slot's installer is the module whose file holds the
 * HOOK_SET that filled it. A slot that a module not built yet will fill names that module's
 * folder (HOOK_WAITS); any other slot must be filled once start-up is over, which
 * HOOK_check_empty verifies on every start-up.
 *
 * Install rule, for every table: HOOK_SET fills an empty slot; setting the function a slot
 * already holds changes nothing; setting a different function over a filled slot is refused,
 * keeps the first one, prints one line on standard error and counts as a conflict (a test that
 * runs the start-up fails on it). A module that deliberately wraps a filled slot uses
 * HOOK_REPLACE. Nothing else writes a slot, but test fixtures, which may assign slots directly
 * to put fakes in.
 *
 * A slot exists to reach up the stack (testing/layering/module_order.txt): a function of the
 * table's module or one below is called directly, and HOOK_report names such a fill. */
#pragma once

#include <cstddef>
#include <cstdio>

struct HOOK_Slot {
  const char *name;
  std::size_t offset;
  /* Pointers in the slot: 1, the length of an array slot, or 0 for a plain value that is not
   * checked. */
  int count;
  /* Null for a slot that must be filled; else the folder of the module, not built yet, that
   * will fill it. */
  const char *waits_for;
  /* Filled only by the interactive start-up (the interface toolkit starts with the window):
   * a background run leaves it empty. */
  bool interactive;
};

struct HOOK_Table {
  const char *name;
  /* The file that lists the table, for its module. */
  const char *file;
  void *data;
  std::size_t size;
  const HOOK_Slot *slots;
  int slots_num;
  /* Per pointer of the table, the file of the HOOK_SET or HOOK_REPLACE that filled it, or the
   * table's own file for a pointer its definition fills; null while nothing has. */
  const char **installers;
  HOOK_Table *next;
};

/* Links a table into the registry; called by HOOK_TABLE_END's static object. A table already
 * linked is not linked twice. Not thread-safe: registration runs before main(). */
bool HOOK_table_register(HOOK_Table *table);
/* The registered tables, most recent first; walk with ->next. */
const HOOK_Table *HOOK_tables_first();
/* The table registered under name, or null. */
const HOOK_Table *HOOK_table_find(const char *name);
/* The slot of table called name, or null. */
const HOOK_Slot *HOOK_slot_find(const HOOK_Table *table, const char *name);
/* True when every pointer of the slot is set. */
bool HOOK_slot_filled(const HOOK_Table *table, const HOOK_Slot *slot);
/* The file of the install that filled the slot's first pointer, or null. */
const char *HOOK_slot_installer(const HOOK_Table *table, const HOOK_Slot *slot);

/* Writes to r_folder the module folder of a source file, as testing/layering/module_order.txt
 * places it (the path may be absolute or relative, or lie in a build folder), and returns its
 * place in the stack, lowest first (the modules of one wildcard line share one), or -1 with
 * r_folder "?" for a file outside every module. */
int HOOK_module_of(const char *file, char *r_folder, std::size_t folder_size);

/* The check every start-up runs: one line on err per empty slot that does not wait ("hook slot
 * QKE_anim_curve_hooks.bezier_point_handles is empty"), not counting in background the slots
 * of the interactive start-up. Returns how many. */
int HOOK_check_empty(FILE *err, bool background);
/* What -d prints, returning the count of faults in it: every slot filled from the table's own
 * module or one below ("hook slot T.s of <module> is filled from <module>, at or below it"),
 * filled without an install ("... is filled without HOOK_SET"), filled while still marked
 * waiting, the installs refused, and then the waiting slots grouped by the module that will
 * fill them, ending with the line "hook slots: N waiting for modules not built yet". */
int HOOK_report(FILE *out, bool background);
/* Conflicts refused so far. */
int HOOK_conflicts_count();

/* Reports a refused install; used by HOOK_SET. */
void HOOK_conflict_report(const char *table, const char *slot);
/* Records file as the installer of the pointer at slot, in whichever table holds it. */
void HOOK_install_record(const void *slot, const char *file);

/* The install rule for one slot; see the top of this file. Returns false on a conflict. */
template<typename T, typename F>
inline bool HOOK_slot_install(const char *table, const char *slot, T &dst, const char *file,
                              F &&value)
{
  const T fn = value;
  if (dst == nullptr) {
    dst = fn;
    HOOK_install_record(&dst, file);
    return true;
  }
  if (dst == fn) {
    return true;
  }
  HOOK_conflict_report(table, slot);
  return false;
}

template<typename T, typename F> inline void HOOK_slot_replace(T &dst, const char *file, F &&value)
{
  dst = value;
  HOOK_install_record(&dst, file);
}

/* HOOK_SET(QKE_anim_curve_hooks, bezier_point_handles, QKE_bezier_handles_calc); the value may
 * be a captureless lambda, and the slot an element of an array slot. */
#define HOOK_SET(table, slot, ...) \
  HOOK_slot_install(#table, #slot, (table).slot, __FILE__, __VA_ARGS__)
/* Puts value in the slot whatever it held (a wrapper that calls the previous function). */
#define HOOK_REPLACE(table, slot, ...) HOOK_slot_replace((table).slot, __FILE__, __VA_ARGS__)

/* Modules not built yet, by the folder that will fill their slots. */
#define HOOK_SUB_FLUID "intern/fluid"
#define HOOK_SUB_GAME_CORE "source/game_engine/core"
#define HOOK_SUB_GAME_CONVERTER "source/game_engine/converter"

/* The listing of one table, beside its definition:
 *
 *   HOOK_TABLE_BEGIN(QKE_AnimCurveHooks, QKE_anim_curve_hooks)
 *     HOOK_SLOT(bezier_point_handles)
 *     HOOK_WAITS(fluid_bake, HOOK_SUB_FLUID)
 *   HOOK_TABLE_END(QKE_anim_curve_hooks)
 *
 * Every member must be listed: the sizes of the listed members must add up to the table's. */
#define HOOK_TABLE_BEGIN(Type, instance) \
  namespace hook_registry_##instance { \
  using TableType = Type; \
  static constexpr HOOK_Slot slots[] = {
#define HOOK_SLOT(member) \
  {#member, offsetof(TableType, member), int(sizeof(TableType::member) / sizeof(void *)), \
   nullptr, false},
/* A slot that only the interactive start-up fills. */
#define HOOK_WINDOW(member) \
  {#member, offsetof(TableType, member), int(sizeof(TableType::member) / sizeof(void *)), \
   nullptr, true},
/* A plain value member (a length, padding): listed so the sizes add up, never checked. */
#define HOOK_VALUE(member) {#member, offsetof(TableType, member), 0, nullptr, false},
#define HOOK_WAITS(member, folder) \
  {#member, offsetof(TableType, member), int(sizeof(TableType::member) / sizeof(void *)), \
   folder, false},
#define HOOK_TABLE_END(instance) \
  }; \
  static_assert(hook_slots_cover<TableType>(slots, sizeof(slots) / sizeof(slots[0])), \
                "every member of " #instance " is listed once, in order"); \
  static const char *installers[sizeof(TableType) / sizeof(void *) + 1] = {}; \
  static HOOK_Table table = {#instance, __FILE__, &(instance), sizeof(TableType), slots, \
                             int(sizeof(slots) / sizeof(slots[0])), installers, nullptr}; \
  [[maybe_unused]] static const bool registered = HOOK_table_register(&table); \
  }

/* Listed members run in order with no room for an unlisted pointer between them, and the last
 * one ends within the table's alignment of its end. */
template<typename T>
constexpr bool hook_slots_cover(const HOOK_Slot *slots, std::size_t num)
{
  std::size_t end = 0;
  for (std::size_t i = 0; i < num; i++) {
    if (slots[i].offset < end || slots[i].offset - end >= alignof(void *)) {
      return false;
    }
    end = slots[i].offset + (slots[i].count ? std::size_t(slots[i].count) * sizeof(void *) : 1);
  }
  return num > 0 && end <= sizeof(T) && sizeof(T) - end < alignof(T);
}
