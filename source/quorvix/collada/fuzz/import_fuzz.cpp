/* libFuzzer target of the COLLADA import: each input, written to a .dae file, is imported into
 * the scene of a fresh main database. A crash, a sanitizer report or a guarded block left
 * allocated is a finding. */
#include "COLLADA_import.h"

#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

/* The loader never frees its part loaders, nor what they hold, for the elements it is inside
 * when it stops: when its error handler stops it, and when libxml2 stops on a break inside an
 * otherwise whole document (a mutation makes one in most inputs). Those are the dependency's,
 * allocated under its frames; the import's own data is counted in guarded blocks below. */
extern "C" const char *__lsan_default_suppressions()
{
  return "leak:COLLADASaxFWL::\n"
         "leak:GeneratedSaxParser::\n";
}

namespace
{

std::string input_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  QKE_anim_hooks_install();
  const char *base = std::getenv("TMPDIR");
  input_path = std::string(base && base[0] ? base : "/tmp") + "/qcollada_fuzz_" +
               std::to_string(getpid()) + ".dae";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FILE *file = std::fopen(input_path.c_str(), "wb");
  if (file == nullptr) {
    return 0;
  }
  if (size > 0) {
    std::fwrite(data, 1, size, file);
  }
  std::fclose(file);

  QKE_main_destroy(QKE_globals.main);
  const size_t blocks_before = MEM_blocks_in_use();
  QKE_globals.main = MEM_calloc_struct<Main>("fuzz main");
  Scene *scene = QKE_scene_add("Scene");
  bContext *C = CTX_create();
  CTX_set_main(C, QKE_globals.main);
  CTX_set_scene(C, scene);
  collada_read_document(C, input_path.c_str());
  CTX_free(C);
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  if (MEM_blocks_in_use() != blocks_before) {
    std::fprintf(stderr, "importing left %zu guarded blocks allocated\n",
                 MEM_blocks_in_use() - blocks_before);
    MEM_print_block_statistics();
    std::abort();
  }
  QKE_globals.main = MEM_calloc_struct<Main>("fuzz main");
  std::remove(input_path.c_str());
  return 0;
}
