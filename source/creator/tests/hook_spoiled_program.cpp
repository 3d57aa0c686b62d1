/* The program with one more table, whose slot no module fills: its start-up must refuse to go
 * on. */

#include "HOOK_registry.h"
#include "creator_intern.h"

struct SpoiledHooks {
  void (*never_filled)();
};

SpoiledHooks spoiled_hooks = {};

HOOK_TABLE_BEGIN(SpoiledHooks, spoiled_hooks)
  HOOK_SLOT(never_filled)
HOOK_TABLE_END(spoiled_hooks)

int main(int argc, char **argv)
{
  creator_main(argc, const_cast<const char **>(argv));
}
