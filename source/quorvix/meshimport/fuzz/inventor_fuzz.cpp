/* libFuzzer target of the Inventor and VRML 1.0 reader, called without the header test so that
 * every input reaches the node scan. */
#include "import_fuzz.h"
#include "inventor_intern.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  import_fuzz::init(".iv");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  return import_fuzz::run(data, size, [](const char *path) {
    inventor_read(nullptr, path);
  });
}
