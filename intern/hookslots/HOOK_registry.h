/* The registry of hook slots: the tables of function pointers through which a lower module
 * reaches a higher one.
 *
 * Every table lists its slots once, beside its definition, with HOOK_TABLE_BEGIN ... END; a
 * static object links it into the registry before main() runs, without allocating. The one
 * module that fills a table is its owner. A slot that a module not built yet will fill is
 * marked with that subsystem and the folder it will come from (HOOK_WAITS); any other slot must
 * be filled once start-up is over, which HOOK_check verifies.
 *
 * Install rule, for every table: HOOK_SET fills an empty slot; setting the function a slot
 * already holds changes nothing; setting a different function over a filled slot is refused,
 * keeps the first one, prints one line on standard error and counts as a conflict (a test that
 * runs the start-up fails on it). A module that deliberately wraps a filled slot uses
 * HOOK_REPLACE. Test fixtures may assign slots directly to put fakes in. */
#pragma once

#include <cstddef>
#include <cstdio>

struct HOOK_Slot {
  const char *name;
  std::size_t offset;
  /* Pointers in the slot: 1, the length of an array slot, or 0 for a plain value that is not
   * checked. */
  int count;
  /* Null for a slot that must be filled; else the subsystem it waits for ("16 scripting
   * layer") and the module folder that will fill it. */
  const char *waits_for;
  const char *filled_by;
  /* Filled only by the interactive start-up (the interface toolkit starts with the window):
   * a background run leaves it empty. */
  bool interactive;
};

struct HOOK_Table {
  const char *name;
  /* Module folder that installs the table, for the messages. */
  const char *owner;
  void *data;
  const HOOK_Slot *slots;
  int slots_num;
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

/* Counts what start-up left behind: empty slots not marked waiting (in background, not counting
 * the interactive ones), filled slots still marked waiting, and the conflicts refused since the
 * program began. With out, prints
 * one line per empty slot ("hook slot QKE_anim_curve_hooks.bezier_point_handles is empty
 * (installed by anim)"), and with list_waiting the waiting ones grouped by subsystem, ending
 * with the line "hook slots: N waiting for later subsystems". Returns the sum of both counts. */
int HOOK_check(FILE *out, bool list_waiting, bool background = false);
/* Conflicts refused so far. */
int HOOK_conflicts_count();

/* Reports a refused install; used by HOOK_SET. */
void HOOK_conflict_report(const char *table, const char *slot);

/* The install rule for one slot; see the top of this file. Returns false on a conflict. */
template<typename T, typename F>
inline bool HOOK_slot_install(const char *table, const char *slot, T &dst, F &&value)
{
  const T fn = value;
  if (dst == nullptr || dst == fn) {
    dst = fn;
    return true;
  }
  HOOK_conflict_report(table, slot);
  return false;
}

/* HOOK_SET(QKE_anim_curve_hooks, bezier_point_handles, QKE_bezier_handles_calc); the value may
 * be a captureless lambda. */
#define HOOK_SET(table, slot, ...) HOOK_slot_install(#table, #slot, (table).slot, __VA_ARGS__)
/* Puts value in the slot whatever it held (a wrapper that calls the previous function). */
#define HOOK_REPLACE(table, slot, ...) ((table).slot = (__VA_ARGS__))

/* Subsystems not built yet, with the folder that fills their slots. */
#define HOOK_SUB_EDITORS "10-28 editors", "source/quorvix/editors/<editor>"
#define HOOK_SUB_SCRIPTING "16 scripting layer", "source/quorvix/python"
#define HOOK_SUB_RNA_DEFS \
  "17 data access definitions for animation, simulation, scene and interface", \
      "source/quorvix/rna"
#define HOOK_SUB_MODIFIERS "18 modifiers and mesh operations", "source/quorvix/modifiers"
#define HOOK_SUB_BOOLEAN "18 modifiers and mesh operations", "intern/boolop"
#define HOOK_SUB_PHYSICS "19 physics kernel", "source/quorvix/physics"
#define HOOK_SUB_SMOKE "19 physics kernel", "intern/smoke"
#define HOOK_SUB_NODES "20 node library", "source/quorvix/nodes"
#define HOOK_SUB_OBJECT_EDIT "21 object and curve editing", "source/quorvix/editors/object"
#define HOOK_SUB_CURVE_EDIT "21 object and curve editing", "source/quorvix/editors/curve"
#define HOOK_SUB_METABALL_EDIT "21 object and curve editing", "source/quorvix/editors/metaball"
#define HOOK_SUB_LATTICE_EDIT "21 object and curve editing", "source/quorvix/editors/lattice"
#define HOOK_SUB_ARMATURE_EDIT "22 armature and pose editing", "source/quorvix/editors/armature"
#define HOOK_SUB_ANIM_EDITORS "23 animation editors", "source/quorvix/editors/animation"
#define HOOK_SUB_SCULPT_PAINT \
  "24 sculpt, paint and particle edit", "source/quorvix/editors/sculpt_and_paint"
#define HOOK_SUB_IMAGE_EDITORS \
  "25 image, UV and grease-pencil editors", "source/quorvix/editors/image_editor"
#define HOOK_SUB_UV_EDITING "25 image, UV and grease-pencil editors", "source/quorvix/editors/uv_editing"
#define HOOK_SUB_GREASE_PENCIL \
  "25 image, UV and grease-pencil editors", "source/quorvix/editors/grease_pencil"
#define HOOK_SUB_OUTLINER "26 data editors", "source/quorvix/editors/outliner"
#define HOOK_SUB_PROPERTIES "26 data editors", "source/quorvix/editors/properties"
#define HOOK_SUB_NODE_EDITOR "26 data editors", "source/quorvix/editors/node_editor"
#define HOOK_SUB_LOGIC_EDITOR "26 data editors", "source/quorvix/editors/logic_editor"
#define HOOK_SUB_FILE_EDITORS "27 text, console and file editors", "source/quorvix/editors/file_browser"
#define HOOK_SUB_TEXT_EDITOR "27 text, console and file editors", "source/quorvix/editors/text_editor"
#define HOOK_SUB_RENDER_OPS "27 text, console and file editors", "source/quorvix/editors/render"
#define HOOK_SUB_SEQUENCER "28 video sequencer", "source/quorvix/sequencer"
#define HOOK_SUB_SEQUENCER_EDITOR "28 video sequencer", "source/quorvix/editors/sequencer"
#define HOOK_SUB_AUDIO "29 audio library", "intern/audio"
#define HOOK_SUB_TASKSPACE "30 IK solvers", "intern/taskspace"
#define HOOK_SUB_FLUID "31 fluid solver core", "intern/fluid"
#define HOOK_SUB_FLUID_SCENE "32 fluid solver scene", "intern/fluid"
#define HOOK_SUB_COLLADA "33 COLLADA exchange", "source/quorvix/collada"
#define HOOK_SUB_GAME_CONVERTER "34 game engine converter", "source/game_engine/converter"
#define HOOK_SUB_GAME_ENGINE "35 game engine core and physics", "source/game_engine/core"
#define HOOK_SUB_GAME_LOGIC "36 game logic", "source/game_engine/logic"

/* The listing of one table, beside its definition:
 *
 *   HOOK_TABLE_BEGIN(QKE_AnimCurveHooks, QKE_anim_curve_hooks, "geometry")
 *     HOOK_SLOT(bezier_point_handles)
 *     HOOK_WAITS(pydriver_eval, HOOK_SUB_SCRIPTING)
 *   HOOK_TABLE_END(QKE_anim_curve_hooks)
 *
 * Every member must be listed: the sizes of the listed members must add up to the table's. */
#define HOOK_TABLE_BEGIN(Type, instance, owner_name) \
  namespace hook_registry_##instance { \
  using TableType = Type; \
  static constexpr const char *owner = owner_name; \
  static constexpr HOOK_Slot slots[] = {
#define HOOK_SLOT(member) \
  {#member, offsetof(TableType, member), int(sizeof(TableType::member) / sizeof(void *)), \
   nullptr, nullptr, false},
/* A slot that only the interactive start-up fills. */
#define HOOK_WINDOW(member) \
  {#member, offsetof(TableType, member), int(sizeof(TableType::member) / sizeof(void *)), \
   nullptr, nullptr, true},
/* A plain value member (a length, padding): listed so the sizes add up, never checked. */
#define HOOK_VALUE(member) {#member, offsetof(TableType, member), 0, nullptr, nullptr, false},
#define HOOK_WAITS(member, ...) HOOK_WAITS_(member, __VA_ARGS__)
#define HOOK_WAITS_(member, subsystem, folder) \
  {#member, offsetof(TableType, member), int(sizeof(TableType::member) / sizeof(void *)), \
   subsystem, folder, false},
#define HOOK_TABLE_END(instance) \
  }; \
  static_assert(hook_slots_cover<TableType>(slots, sizeof(slots) / sizeof(slots[0])), \
                "every member of " #instance " is listed once, in order"); \
  static HOOK_Table table = {#instance, owner, &(instance), slots, \
                             int(sizeof(slots) / sizeof(slots[0])), nullptr}; \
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
