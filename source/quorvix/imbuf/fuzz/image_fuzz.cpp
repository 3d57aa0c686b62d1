/* libFuzzer target of the image decoders: the input is a file image in memory, decoded through
 * the format table (whole, header only, or with metadata and premultiplying, chosen by the
 * input's length), then written back as PNG into memory and freed. A crash, a sanitizer report
 * or a guarded block left allocated is a finding. */
#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "fuzz_blocks.h"

#include "MEM_fuzz_abort.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const size_t blocks_before = MEM_blocks_in_use();
  static const uint8_t empty = 0;
  const int modes[3] = {IMBUF_BYTE_PIXELS, IMBUF_TEST,
                        IMBUF_BYTE_PIXELS | IMBUF_METADATA | IMBUF_PREMULTIPLY};
  /* Pictures of many megapixels are valid but make one input take seconds: past the header,
   * only small ones are decoded. */
  ImBuf *probe = ibImageFromMemory(data ? data : &empty, size, IMBUF_TEST);
  const bool small = probe && int64_t(probe->width) * probe->height <= (int64_t(1) << 22);
  IMB_imbuf_release(probe);
  ImBuf *ibuf = small ? ibImageFromMemory(data ? data : &empty, size, modes[size % 3]) : nullptr;
  if (ibuf && ibuf->byte_pixels && ibuf->width <= 256 && ibuf->height <= 256) {
    ibuf->file_type = IMBUF_FTYPE_PNG;
    IMB_imbuf_save_file(ibuf, nullptr, IMBUF_ENCODED);
  }
  IMB_imbuf_release(ibuf);

  imb_fuzz_check_blocks(blocks_before, "decoding");
  return 0;
}
