/* libFuzzer target of the DXF reader, called without the detection so that every input
 * reaches the group reader. */
#include "import_fuzz.h"
#include "import_intern.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  import_fuzz::init(".dxf");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  return import_fuzz::run(data, size, [](const char *path) {
    dxf_read(nullptr, path);
  });
}
