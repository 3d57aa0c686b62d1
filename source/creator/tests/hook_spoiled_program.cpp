/* The program with two more tables: one slot no module fills, which its start-up must refuse to
 * go on with; one filled from the table's own module, and one of a table as if listed in qvilib
 * that this file, above it, fills with a qvilib function: -d must name both fills. */

#include "HOOK_registry.h"
#include "QVI_string.h"
#include "creator_intern.h"

struct SpoiledHooks {
  void (*never_filled)();
  void (*filled_from_its_own_module)();
};

SpoiledHooks spoiled_hooks = {};

HOOK_TABLE_BEGIN(SpoiledHooks, spoiled_hooks)
  HOOK_SLOT(never_filled)
  HOOK_SLOT(filled_from_its_own_module)
HOOK_TABLE_END(spoiled_hooks)

struct SpoiledLowHooks {
  int (*compare)(const char *, const char *);
};

SpoiledLowHooks spoiled_low_hooks = {};

/* Listed by hand: HOOK_TABLE_END would place it in this file's module. */
static const HOOK_Slot spoiled_low_slots[] = {{"compare", 0, 1, nullptr, false}};
static const char *spoiled_low_installers[2] = {};
static HOOK_Table spoiled_low_table = {
    "spoiled_low_hooks", "source/quorvix/qvilib/spoiled_low_hooks.cpp", &spoiled_low_hooks,
    sizeof(SpoiledLowHooks), spoiled_low_slots, 1, spoiled_low_installers, nullptr};

int main(int argc, char **argv)
{
  /* A captureless lambda is the code of the file that writes it: this module's own. */
  HOOK_SET(spoiled_hooks, filled_from_its_own_module, [] {});
  HOOK_table_register(&spoiled_low_table);
  HOOK_SET(spoiled_low_hooks, compare, QVI_str_compare_nocase);
  creator_main(argc, const_cast<const char **>(argv));
}
