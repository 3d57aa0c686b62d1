/* The program registers the definitions in main() before RNA_init; a test executable does it
 * while it loads, before any fixture starts the runtime. */
#include "RNA_definitions.h"

namespace {
struct RegisterAtLoad {
  RegisterAtLoad()
  {
    RNA_definitions_register();
  }
} register_at_load;
} // namespace
