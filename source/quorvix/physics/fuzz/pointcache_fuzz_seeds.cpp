/* Writes the seeds of the point cache fuzz target into a folder: the frame files the program
 * writes for every particle count and kind of stored data the target uses, and files of
 * streams the program writes stored, with LZO and with LZMA. */
#include "disk_cache_fuzz.h"

#include <filesystem>
#include <vector>

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string work = disk_cache_fuzz_document("qphysics_pointcache_fuzz_seeds");
  int written = 0;
  auto keep = [&](const std::string &from, const std::string &name) {
    std::error_code error;
    std::filesystem::copy_file(from, folder + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, error);
    written += error ? 0 : 1;
  };
  /* The target's settings of a length, as the length it reads them from. */
  for (int count = 1; count <= 4; count++) {
    for (short rotmode = 0; rotmode < 3; rotmode++) {
      for (short avemode = 0; avemode < 3; avemode++) {
        DiskCacheParticles cache(count, rotmode, avemode);
        if (QKE_ptcache_write_frame(&cache.pid, 1) == 1) {
          keep(cache.frame_path(1), "particles_" + std::to_string(count) + "_" +
                                        std::to_string(rotmode) + std::to_string(avemode) +
                                        ".qphys");
        }
      }
    }
  }
  std::vector<unsigned char> smooth(4096), work_buffer(ptcache_stream_capacity(4096));
  for (size_t i = 0; i < smooth.size(); i++) {
    smooth[i] = static_cast<unsigned char>(i / 97);
  }
  for (int mode : {PTCACHE_COMPRESS_NO, PTCACHE_COMPRESS_LZO, PTCACHE_COMPRESS_LZMA}) {
    DiskCacheParticles cache(1, 0, 0);
    PTCacheFile *pf = ptcache_disk_open(&cache.pid, PTCACHE_FILE_WRITE, 1);
    bool ok = pf != nullptr;
    for (size_t length : {size_t(256), size_t(4096), size_t(16)}) {
      ok = ok && ptcache_stream_write(pf, smooth.data(), length, work_buffer.data(), mode) == 0;
    }
    if (pf && ptcache_disk_close(pf, ok) == 1 && ok) {
      keep(cache.frame_path(1), "streams_" + std::to_string(mode) + ".qphys");
    }
  }
  std::filesystem::remove_all(work);
  std::printf("%d seeds\n", written);
  return written > 0 ? 0 : 1;
}
