/* Document reading at scale: a camera whose ID-property group holds 10k, 100k and 1M entries,
 * linked in block order and against it (every lookup misses the entry after the last hit), side
 * by side; and a document using 5k and 50k cameras of a library through placeholders, each
 * looked up far from the one before, or as many objects whose cameras expansion brings in. Both orders should take about the same time, and ten times
 * the entries about ten times the time. The result of every read is checked once. */

#include "large_documents.h"

#include "QVO_datablocks.h"
#include "QVO_readfile.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "camera_types.h"
#include "idprop_types.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace
{

void register_types_once()
{
  static const bool done = [] {
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
    QKE_globals_init();
    return true;
  }();
  (void)done;
}

std::string bench_path(const std::string &name)
{
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/qvo_read_bench_" + std::to_string(getpid()) + "_" +
         name;
}

void write_file(const std::string &path, const qvo_test::Bytes &bytes)
{
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

/* Built once per size and order, kept for the run. */
const qvo_test::Bytes &list_document(int count, bool reversed)
{
  static std::map<std::pair<int, bool>, qvo_test::Bytes> documents;
  auto it = documents.find({count, reversed});
  if (it == documents.end()) {
    it = documents.emplace(std::make_pair(count, reversed),
                           qvo_test::idprop_list_document(count, reversed))
             .first;
  }
  return it->second;
}

/* The entries the camera's group holds, in list order, checked against what was written. */
bool list_read_back(const QuorvFileData *qfd, int count, bool reversed)
{
  const Camera *cam = qfd ? static_cast<const Camera *>(qfd->main->cameras.first) : nullptr;
  const IDProperty *root = cam ? cam->id.properties : nullptr;
  if (!root) {
    return false;
  }
  int expected = reversed ? count - 1 : 0, seen = 0;
  for (const IDProperty *p = static_cast<const IDProperty *>(root->data.group.first); p;
       p = p->next, seen++) {
    if (p->data.val != expected) {
      return false;
    }
    expected += reversed ? -1 : 1;
  }
  return seen == count;
}

void BM_ReadPropertyList(benchmark::State &state)
{
  register_types_once();
  const int count = int(state.range(0));
  const bool reversed = state.range(1) != 0;
  const qvo_test::Bytes &bytes = list_document(count, reversed);
  bool checked = false;
  for (auto _ : state) {
    QuorvFileData *qfd = QVO_read_document_memory(bytes.data(), int64_t(bytes.size()), nullptr);
    if (!checked) {
      checked = true;
      if (!list_read_back(qfd, count, reversed)) {
        state.SkipWithError("the list did not read back");
      }
    }
    QVO_free_document_data(qfd);
  }
  state.counters["entries/s"] =
      benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadPropertyList)
    ->ArgNames({"entries", "reversed"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReadPlaceholders(benchmark::State &state)
{
  register_types_once();
  const int count = int(state.range(0));
  const bool objects = state.range(1) != 0;
  const std::string tag = std::to_string(count) + (objects ? "ob" : "ca");
  const std::string library = bench_path("lib" + tag + ".quorv");
  const std::string document = bench_path("doc" + tag + ".quorv");
  write_file(library, qvo_test::placeholder_library(count, objects));
  write_file(document, qvo_test::placeholder_document(library, count, objects));
  /* Quiet: the read prints the library it opens. */
  QKE_globals.background = 1;
  bool checked = false;
  for (auto _ : state) {
    QuorvFileData *qfd = QVO_read_document_file(document.c_str(), nullptr);
    if (!checked) {
      checked = true;
      if (!qfd || QVI_list_count(&qfd->main->cameras) != count ||
          QVI_list_count(&qfd->main->objects) != (objects ? count : 0)) {
        state.SkipWithError("the placeholders were not all read");
      }
    }
    QVO_free_document_data(qfd);
  }
  unlink(library.c_str());
  unlink(document.c_str());
  state.counters["placeholders/s"] =
      benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadPlaceholders)
    ->ArgNames({"placeholders", "expanded"})
    ->Args({5000, 0})
    ->Args({50000, 0})
    ->Args({5000, 1})
    ->Args({50000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
