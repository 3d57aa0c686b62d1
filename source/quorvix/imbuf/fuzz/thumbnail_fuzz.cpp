/* libFuzzer target of the file browser's thumbnails: each input is a file in a folder being
 * browsed, thumbnailed at both sizes as a picture (as a movie when it starts as a RIFF file),
 * the stored thumbnails read back as the next visit reads them, then deleted. Thumbnails go to
 * a home folder of this process's own. A crash, a sanitizer report or a guarded block left
 * allocated is a finding. */
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_thumbs.h"

#include "fuzz_blocks.h"

#include "MEM_fuzz_abort.h"

#include "qv_fuzz_input_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string input_path;

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  const std::string home = qv_fuzz::scratch_folder("imbuf_thumbnail_fuzz");
  setenv("HOME", home.c_str(), 1);
  IMB_thumb_dirs_create();
  input_path = home + "/picture";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const size_t blocks_before = MEM_blocks_in_use();
  const bool movie = size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
  if (!movie) {
    /* Pictures of many megapixels are valid but make one input take seconds. */
    static const uint8_t empty = 0;
    ImBuf *probe = ibImageFromMemory(size ? data : &empty, size, IMBUF_TEST);
    const bool small = probe && int64_t(probe->width) * probe->height <= (int64_t(1) << 20);
    IMB_imbuf_release(probe);
    if (!small) {
      imb_fuzz_check_blocks(blocks_before, "probing");
      return 0;
    }
  }
  if (!qv_fuzz::write_input_file(input_path, data, size)) {
    return 0;
  }

  const int source = movie ? THB_SOURCE_MOVIE : THB_SOURCE_IMAGE;
  for (int thumb_size : {int(THB_NORMAL), int(THB_LARGE)}) {
    IMB_imbuf_release(IMB_thumb_manage(input_path.c_str(), thumb_size, source));
    IMB_imbuf_release(IMB_thumb_manage(input_path.c_str(), thumb_size, source));
  }
  for (int thumb_size : {int(THB_NORMAL), int(THB_LARGE), int(THB_FAIL)}) {
    IMB_thumb_delete(input_path.c_str(), thumb_size);
  }
  std::remove(input_path.c_str());
  imb_fuzz_check_blocks(blocks_before, "thumbnailing");
  return 0;
}
