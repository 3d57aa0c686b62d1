/* libFuzzer target of the vector font outline reader: the input is a font file in memory, as a
 * text object's font or packed font is read: the outlines of its first 256 characters, then the
 * characters a text asks for later one by one. A crash, a sanitizer report or a guarded block
 * left allocated is a finding. */
#include "QKE_vfont.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include "packedfile_types.h"
#include "vfont_types.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  return 0;
}

/* Characters past the first 256 that a text may ask for: Latin Extended, the euro sign, the
 * replacement character and the last of the basic plane. */
static const unsigned long later_codes[] = {0x100, 0x17F, 0x20AC, 0xFFFD, 0xFFFF};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0 || size > size_t(INT32_MAX)) {
    return 0;
  }
  const size_t blocks_before = MEM_blocks_in_use();
  PackedFile pf = {};
  pf.size = int(size);
  pf.data = const_cast<uint8_t *>(data);
  VFont font = {};
  font.data = QKE_vfontdata_from_freetype(&pf);
  if (font.data) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) {
      FT_Face face = nullptr;
      if (FT_New_Memory_Face(library, data, FT_Long(size), 0, &face) == 0) {
        for (unsigned long code : later_codes) {
          QKE_freetype_char_convert(face, code, font.data);
        }
        FT_Done_Face(face);
      }
      FT_Done_FreeType(library);
    }
  }
  QKE_vfont_free_data(&font);
  MEM_fuzz_check_blocks(blocks_before, "reading the font");
  return 0;
}
