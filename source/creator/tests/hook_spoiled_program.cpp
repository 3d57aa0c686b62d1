/* The program with one more table: one slot no module fills, which its start-up must refuse to
 * go on with, and one filled from the table's own module, which -d must name. */

#include "HOOK_registry.h"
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

int main(int argc, char **argv)
{
  HOOK_SET(spoiled_hooks, filled_from_its_own_module, [] {});
  creator_main(argc, const_cast<const char **>(argv));
}
