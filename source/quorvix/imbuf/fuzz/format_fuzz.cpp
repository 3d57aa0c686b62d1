/* libFuzzer targets of single format loaders, one program per format (QV_FUZZ_JPEG,
 * QV_FUZZ_OPENEXR, QV_FUZZ_TIFF, QV_FUZZ_BMP, QV_FUZZ_HDR, QV_FUZZ_IRIS,
 * QV_FUZZ_DDS, QV_FUZZ_DPX or QV_FUZZ_CINEON): the input is a file image in memory, decoded whole, header
 * only, or with metadata and multilayer handles by its length; multilayer handles are handed
 * over to layers and freed. A crash, a sanitizer report or a guarded block left allocated is a
 * finding. */
#include "IMB_exr.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "formats/cineon_dpx.h"
#include "formats/formats_intern.h"

#include "fuzz_blocks.h"

#include "MEM_fuzz_abort.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void *fuzz_add_layer(void *base, const char * /*name*/)
{
  return base;
}

static void fuzz_add_pass(void * /*base*/, void * /*layer*/, const char * /*name*/, float *rect,
                          int /*channels*/, const char * /*letters*/)
{
  MEM_free_block(rect);
}

static ImBuf *fuzz_load(const uint8_t *data, size_t size, int flags)
{
#if defined(QV_FUZZ_JPEG)
  return imb_loadjpeg(data, size, flags);
#elif defined(QV_FUZZ_OPENEXR)
  return imb_load_openexr(data, size, flags);
#elif defined(QV_FUZZ_BMP)
  return imb_loadbmp(data, size, flags);
#elif defined(QV_FUZZ_HDR)
  return imb_loadhdr(data, size, flags);
#elif defined(QV_FUZZ_IRIS)
  return longimagedata(data, size, flags);
#elif defined(QV_FUZZ_DDS)
  return imb_load_dds(data, size, flags);
#elif defined(QV_FUZZ_DPX)
  return imb_loaddpx(data, size, flags);
#elif defined(QV_FUZZ_CINEON)
  return imb_loadcineon(data, size, flags);
#elif defined(QV_FUZZ_TIFF)
  static const bool started = (libtiff_init(), true);
  (void)started;
  return imb_loadtiff(data, size, flags | IMBUF_PREFER_TX);
#endif
}

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const size_t blocks_before = MEM_blocks_in_use();
  static const uint8_t empty[4] = {};
  const int modes[3] = {IMBUF_BYTE_PIXELS, IMBUF_TEST,
                        IMBUF_BYTE_PIXELS | IMBUF_METADATA | IMBUF_MULTILAYER};
  /* Pictures of many megapixels are valid but make one input take seconds: past the header,
   * only small ones are decoded. DDS pixels are bounded by the data behind the header, so every
   * claim is decoded there and the check refusing a short file is reached by large claims. */
  ImBuf *probe = fuzz_load(size ? data : empty, size, IMBUF_TEST);
#if defined(QV_FUZZ_DDS)
  const bool small = probe != nullptr;
#else
  const bool small = probe && int64_t(probe->width) * probe->height <= (int64_t(1) << 22);
#endif
  if (probe && probe->owner_data) {
    IMB_exr_handle_free(probe->owner_data);
  }
  IMB_imbuf_release(probe);
  ImBuf *ibuf = small ? fuzz_load(size ? data : empty, size, modes[size % 3]) : nullptr;
  if (ibuf && ibuf->owner_data) {
    int dummy = 0;
    IMB_exr_multilayer_to_layers(ibuf->owner_data, &dummy, fuzz_add_layer, fuzz_add_pass);
    IMB_exr_handle_free(ibuf->owner_data);
    ibuf->owner_data = nullptr;
  }
  IMB_imbuf_release(ibuf);

  imb_fuzz_check_blocks(blocks_before, "decoding");
  return 0;
}
