/* libFuzzer target of the point cache's frame files: each input is frame 1 of a disk-cached
 * particle system, as a downloaded project's cache folder holds it. It is read exactly, read
 * between itself and a frame 2 the program wrote, tested for existence, and read as the
 * stored, LZO or LZMA streams of a compressed cache. The particle count and the kinds of data
 * stored follow the input's length. A crash, a sanitizer report or a guarded block left
 * allocated is a finding. */
#include "disk_cache_fuzz.h"

#include "MEM_fuzz_abort.h"

#include "qv_fuzz_input_file.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  disk_cache_fuzz_document("qphysics_pointcache_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const size_t blocks_before = MEM_blocks_in_use();
  {
    DiskCacheParticles cache(1 + int(size % 4), short(size / 4 % 3), short(size / 12 % 3));
    if (QKE_ptcache_write_frame(&cache.pid, 2) == 1) {
      if (qv_fuzz::write_input_file(cache.frame_path(1), data, size)) {
        QKE_ptcache_read_frame(&cache.pid, 1.0f, 25.0f);
        QKE_ptcache_read_frame(&cache.pid, 1.5f, 25.0f);
        QKE_ptcache_frame_exists(&cache.pid, 1);
        if (PTCacheFile *pf = ptcache_disk_open(&cache.pid, PTCACHE_FILE_READ, 1)) {
          std::vector<unsigned char> out(4096);
          for (size_t expected : {size_t(256), size_t(4096), size_t(16)}) {
            if (ptcache_stream_read(pf, out.data(), expected) != 0) {
              break;
            }
          }
          ptcache_disk_close(pf);
        }
      }
      QKE_ptcache_clear(&cache.pid, PTCACHE_CLEAR_ALL, 0);
    }
  }
  MEM_fuzz_check_blocks(blocks_before, "reading the point cache frame");
  return 0;
}
