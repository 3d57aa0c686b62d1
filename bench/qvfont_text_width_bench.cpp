/* Width of 10,000 interface strings at 11 points: the font library's cached glyph walk beside
 * HarfBuzz shaping (hb_shape on an hb_ft font of the same face and size). */
#include "QVF_api.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <string>
#include <vector>

// Times two ways of summing the widths of one generated list of strings. Both benches build the
// list through the same fixed-seed generator, so they measure identical text, and both set up the
// built-in font before their timed loop. The first then asks the font library for each width,
// while the second refills one HarfBuzz buffer per string and adds up the advances.
static std::vector<std::string> interface_strings()
{
  static const char *words[] = {"Location", "Rotation", "Scale", "Dimensions", "Delta", "Mode",
                                "Object",   "Mesh",     "Add",   "Subdivide",  "Smooth", "Edit",
                                "Render",   "Samples",  "Size",  "Clip Start", "Lens",  "Camera",
                                "Lamp",     "Énergie",  "Distance", "Material", "Specular"};
  const int n = int(sizeof(words) / sizeof(words[0]));
  std::vector<std::string> out;
  out.reserve(10000);
  unsigned seed = 12345;
  for (int i = 0; i < 10000; i++) {
    // The unsigned arithmetic wraps at 32 bits, so the sequence repeats on each run. The first
    // step gives 3554416254: shifted right by 8 and taken modulo 23 that is 5, "Mode", and with
    // bits 16 and 17 both clear the first string stays plain "Mode".
    seed = seed * 1103515245u + 12345u;
    std::string s = words[(seed >> 8) % unsigned(n)];
    if (seed & 0x10000) {
      s += ": " + std::to_string((seed >> 4) % 1000) + "." + std::to_string(seed % 100);
    }
    if (seed & 0x20000) {
      s = std::string(words[(seed >> 12) % unsigned(n)]) + " " + s;
    }
    out.push_back(s);
  }
  return out;
}

static void BM_QVF_text_width(benchmark::State &state)
{
  const std::vector<std::string> strings = interface_strings();
  QVF_library_init(11, 72);
  const int slot = QVF_font_load_from_memory("default", QVF_builtin_font_data(),
                                             QVF_builtin_font_size());
  QVF_size_set(slot, 11, 72);
  // This untimed pass measures each string once, so the timed loop starts with the glyphs already
  // visited.
  for (const std::string &s : strings) {
    QVF_text_width(slot, s.c_str());
  }
  for (auto _ : state) {
    float total = 0.0f;
    for (const std::string &s : strings) {
      total += QVF_text_width(slot, s.c_str());
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(strings.size()));
  // Google Benchmark may call this function several times while it picks an iteration count, so
  // each call must undo its own init.
  QVF_library_exit();
}
BENCHMARK(BM_QVF_text_width)->Unit(benchmark::kMillisecond);

static void BM_harfbuzz_shape_width(benchmark::State &state)
{
  const std::vector<std::string> strings = interface_strings();
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Memory_Face(library, QVF_builtin_font_data(), QVF_builtin_font_size(), 0, &face);
  // FreeType takes sizes in 1/64 point, so 11 * 64 is 704. Width 0 means the same as the height,
  // and 72 dpi makes a point one pixel, matching the other bench.
  FT_Set_Char_Size(face, 0, 11 * 64, 72, 72);
  hb_font_t *font = hb_ft_font_create_referenced(face);
  hb_buffer_t *buffer = hb_buffer_create();
  for (auto _ : state) {
    hb_position_t total = 0;
    for (const std::string &s : strings) {
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_utf8(buffer, s.c_str(), int(s.size()), 0, int(s.size()));
      // Clearing the buffer also drops its script, direction and language, so they are guessed
      // again from each new text, after it is added and before shaping.
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(font, buffer, nullptr, 0);
      unsigned int count = 0;
      const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &count);
      for (unsigned int i = 0; i < count; i++) {
        total += pos[i].x_advance;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(strings.size()));
  hb_buffer_destroy(buffer);
  // The HarfBuzz font holds a reference to the face, so it goes before the library that owns the
  // face.
  hb_font_destroy(font);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_harfbuzz_shape_width)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
