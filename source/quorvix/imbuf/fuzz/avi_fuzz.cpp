/* libFuzzer target of the AVI reader: the input is written to a file of this process, checked,
 * opened and its first frames read in every frame format. Frames of every size the reader takes
 * (up to 32767 x 32767) are tried: the pixel budget is raised past the largest, so that the
 * checks bounding a frame by its chunk are what keeps a header from making a run allocate
 * gigabytes. A crash, a sanitizer report or a guarded block left allocated is a finding. */
#include "IMB_avi.h"
#include "IMB_formats.h"

#include "fuzz_blocks.h"

#include "MEM_fuzz_abort.h"

#include "qv_fuzz_input_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static const std::string &fuzz_path()
{
  static const std::string path = qv_fuzz::input_file_path("qv_avi_fuzz", ".avi");
  return path;
}

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  static const int budget_megapixels = 32767 * 32767 / 1000000 + 1;
  IMB_userdef_pixel_limit = &budget_megapixels;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const size_t blocks_before = MEM_blocks_in_use();
  FILE *f = std::fopen(fuzz_path().c_str(), "wb");
  if (!f) {
    return 0;
  }
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) {
    return 0;
  }
  avi_movie_check(fuzz_path().c_str());
  AviMovieHandle movie;
  if (avi_movie_open(fuzz_path().c_str(), &movie) == AVI_ERROR_NONE) {
    const int stream = avi_movie_find_stream(&movie, AVI_FOURCC('v', 'i', 'd', 's'), 0);
    for (int frame = 0; stream >= 0 && frame < 4; frame++) {
      for (int format = 0; format < 4; format++) {
        void *buffer = avi_movie_read_frame(&movie, AviFrameFormat(format), frame, stream);
        if (buffer) {
          MEM_free_block(buffer);
        }
      }
    }
  }
  avi_movie_close(&movie);

  imb_fuzz_check_blocks(blocks_before, "reading");
  return 0;
}
