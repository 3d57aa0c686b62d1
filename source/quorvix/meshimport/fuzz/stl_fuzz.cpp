/* libFuzzer target of the foreign mesh readers: the input, under an STL name, is offered to the
 * file-type detection, which runs the text or binary reader. */
#include "import_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  import_fuzz::init(".stl");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  return import_fuzz::run(data, size, [](const char *path) { QKE_read_foreign_file(nullptr, path); });
}
