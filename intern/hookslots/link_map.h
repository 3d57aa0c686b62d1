/* The module that defines a function of the program, from the program's link map. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct HookFunctionPlace {
  /* The function's address as the link laid it out. */
  std::uintptr_t address;
  /* Its module's place in the stack and folder, as HOOK_module_of gives them; rank -1 while
   * no section of the map holds the address. */
  int rank;
  char folder[128];
};

/* The function's address in the link's layout (the program's load bias taken off); false for
 * a function of a shared library, which belongs to no module. */
bool hook_link_address(const void *fn, std::uintptr_t *r_address);
/* Places every address in the object file that holds it; false, with one line on err, when the
 * map cannot be read. */
bool hook_link_map_places(const char *map_path, HookFunctionPlace *places, int num, FILE *err);
