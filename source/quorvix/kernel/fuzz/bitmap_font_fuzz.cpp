/* libFuzzer target of the bitmap-font tables hidden in images: every picture loaded into an
 * image block is checked for one, so a downloaded picture's pixels reach the table reader. The
 * input's first byte chooses the width (a power of two) and the planes; the rest are the
 * pixels, top row last as pictures store them. A table found is looked up for every glyph the
 * game text draws. A crash, a sanitizer report or a guarded block left allocated is a
 * finding. */
#include "QKE_image_gen.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1) {
    return 0;
  }
  const int width = 8 << (data[0] & 3);
  const int planes = (data[0] & 4) ? 24 : 32;
  const size_t pixels = (size - 1) / 4;
  const int height = int(pixels / size_t(width));
  if (height < 1 || height > 256) {
    return 0;
  }
  const size_t blocks_before = MEM_blocks_in_use();
  ImBuf *ibuf = IMB_imbuf_create(width, height, planes, IMBUF_BYTE_PIXELS);
  if (ibuf) {
    std::memcpy(ibuf->byte_pixels, data + 1, size_t(width) * size_t(height) * 4);
    detectBitmapFont(ibuf);
    float values[9];
    for (unsigned int code = 0; code < 0x180; code++) {
      QKE_bitmap_font_glyph_matrix(ibuf, static_cast<unsigned short>(code), &values[0],
                                   &values[1], &values[2], &values[3], &values[4], &values[5],
                                   &values[6], &values[7], &values[8]);
    }
    if (ibuf->owner_data) {
      MEM_free_block(ibuf->owner_data);
      ibuf->owner_data = nullptr;
    }
    IMB_imbuf_release(ibuf);
  }
  MEM_fuzz_check_blocks(blocks_before, "reading the bitmap font");
  return 0;
}
