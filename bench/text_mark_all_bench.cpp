/* The text editor's Mark All where the found string occurs many times: on one long line (a
 * minified file) and once on each of many lines (a name used on every line of a long script). */
#include "ED_text.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_text.h"
#include "QVI_string.h"
#include "text_find.h"

#include "space_editors_types.h"
#include "text_types.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void mark_all(benchmark::State &state, const std::string &body, const char *found)
{
  QKE_globals_init();
  QKE_kernel_init();
  QKE_text_idtype_init();
  Text *text = QKE_text_add_empty("Text");
  QKE_text_write(text, body.c_str());
  auto *st = reinterpret_cast<SpaceText *>(text_space_new(nullptr));
  st->text = text;
  st->flags = ST_FIND_WRAP;
  QVI_str_copy_bounded(st->findstr, found, sizeof(st->findstr));
  const char colour[4] = {1, 2, 3, 4};
  for (auto _ : state) {
    QKE_text_move_text_start(text, 0);
    text_find_replace(st, nullptr, TEXT_MARK_ALL, colour);
    benchmark::DoNotOptimize(text->markers.first);
  }
  text_space_free(reinterpret_cast<SpaceLink *>(st));
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
}

void BM_MarkAllOnOneLine(benchmark::State &state)
{
  std::string body;
  for (int i = 0; i < int(state.range(0)); i++) {
    body += "{\"k\":1},";
  }
  mark_all(state, body, "\"k\"");
}
BENCHMARK(BM_MarkAllOnOneLine)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_MarkAllOncePerLine(benchmark::State &state)
{
  std::string body;
  for (int i = 0; i < int(state.range(0)); i++) {
    body += "value = self.x + 1\n";
  }
  mark_all(state, body, "self");
}
BENCHMARK(BM_MarkAllOncePerLine)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
