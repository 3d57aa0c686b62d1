/* Linking by name: one link operation that picks every material of a library document by name,
 * at 100, 1,000 and 10,000 materials. The cost per name should stay flat as the library grows
 * tenfold and a hundredfold. Before timing, every name must come back as its own material. */

#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "QKE_context.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_material.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "id_types.h"
#include "material_types.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

void register_types_once()
{
  static const bool done = [] {
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
    return true;
  }();
  (void)done;
}

std::string temp_path(const std::string &name)
{
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/qvo_bench_" + std::to_string(getpid()) + "_" + name;
}

/* A library of count materials, saved; then an empty current main to link into. */
struct LinkBench {
  std::string library;
  std::string document;
  std::vector<std::string> names;
  bool ok = false;

  explicit LinkBench(int count)
  {
    register_types_once();
    QKE_globals_init();
    for (int i = 0; i < count; i++) {
      std::string name = "Mat";
      name += std::to_string(i);
      names.push_back(name);
      QKE_material_add(name.c_str());
    }
    library = temp_path("library_" + std::to_string(count) + ".quorv");
    document = temp_path("document.quorv");
    ok = QVO_write_file(QKE_globals.main, library.c_str(), 0, nullptr) != 0;
    fresh_main();
  }
  ~LinkBench()
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    std::remove(library.c_str());
  }
  void fresh_main()
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QKE_globals_init();
    std::snprintf(QKE_globals.main->name, sizeof(QKE_globals.main->name), "%s", document.c_str());
  }

  /* One operation linking every name; the number of names that came back as themselves. */
  int link_all()
  {
    bContext *C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    QVO_DocumentHandle *handle = QVO_open_document_handle(library.c_str());
    int found = 0;
    if (handle) {
      Main *mainl = QVO_link_begin(C, handle, library.c_str(), nullptr);
      if (mainl) {
        for (const std::string &name : names) {
          ID *id = QVO_link_named(C, mainl, handle, name.c_str(), ID_MA, QVO_LINK_LINK);
          found += id && std::strcmp(id->name + 2, name.c_str()) == 0;
        }
        QVO_link_end(C, mainl, &handle, ID_MA, QVO_LINK_LINK);
      }
      QVO_close_document_handle(handle);
    }
    CTX_free(C);
    return found;
  }
};

void BM_LinkEveryMaterialByName(benchmark::State &state)
{
  LinkBench bench(int(state.range(0)));
  if (!bench.ok) {
    state.SkipWithError("the library could not be written");
    return;
  }
  if (bench.link_all() != int(bench.names.size())) {
    state.SkipWithError("a name did not come back as its material");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    bench.fresh_main();
    state.ResumeTiming();
    benchmark::DoNotOptimize(bench.link_all());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_LinkEveryMaterialByName)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
