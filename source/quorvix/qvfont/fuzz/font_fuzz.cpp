/* libFuzzer target of the interface font slots: the input is a font file in memory, as an
 * interface font chosen in the preferences or loaded by a script; it is sized at two
 * resolutions, measured, and drawn into byte and float pixel buffers with text of every width
 * of UTF-8 and kerned pairs. A crash, a sanitizer report or a guarded block left allocated is a
 * finding. */
#include "QVF_api.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  return 0;
}

static const char *const texts[] = {
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz"
    "{|}~",
    "AV To Wa fi \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD",
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0 || size > size_t(INT32_MAX)) {
    return 0;
  }
  const size_t blocks_before = MEM_blocks_in_use();
  if (QVF_library_init(11, 72) == 0) {
    const int slot = QVF_font_load_from_memory("fuzz", data, int(size));
    const int width = 96, height = 32, channels = 4;
    std::vector<float> fbuf(size_t(width * height * channels));
    std::vector<unsigned char> cbuf(size_t(width * height * channels));
    for (int dpi : {72, 144}) {
      QVF_size_set(slot, 11, dpi);
      QVF_buffer_set(slot, fbuf.data(), cbuf.data(), width, height, channels);
      QVF_buffer_color_set(slot, 1.0f, 0.5f, 0.25f, 1.0f);
      for (const char *text : texts) {
        float w = 0.0f, h = 0.0f;
        QVF_text_bounds(slot, text, &w, &h);
        QVF_text_width(slot, text);
        QVF_text_height(slot, text);
        QVF_pen_position_set(slot, 2.0f, 8.0f, 0.0f);
        QVF_text_draw_to_buffer(slot, text);
      }
      QVF_space_advance(slot);
    }
  }
  QVF_library_exit();
  MEM_fuzz_check_blocks(blocks_before, "the interface font");
  return 0;
}
