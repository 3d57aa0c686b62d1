/* The voxel file reader on arbitrary bytes. Input: one byte choosing the format (bit 0: bytes
 * instead of the headed floats) and the frame (the other bits), three bytes of the user's grid
 * size for byte files, then the file. */
#include "RE_texture_caches.h"

#include "MEM_guardedalloc.h"
#include "MEM_fuzz_abort.h"
#include "texture_types.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 4) {
    return 0;
  }
  VoxelData vd;
  std::memset(&vd, 0, sizeof(vd));
  vd.file_format = (data[0] & 1) ? TEX_VD_RAW_8BIT : TEX_VD_QUORVIXVOXEL;
  for (int i = 0; i < 3; i++) {
    vd.resol[i] = data[1 + i];
  }
  const int frame = data[0] >> 1;
  FILE *file = fmemopen(const_cast<uint8_t *>(data + 4), size - 4, "rb");
  if (file == nullptr) {
    return 0;
  }
  if (voxel_data_read_file(&vd, file, frame)) {
    const uint64_t n = uint64_t(vd.resol[0]) * vd.resol[1] * vd.resol[2];
    volatile float sum = 0.0f;
    for (uint64_t i = 0; i < n; i++) {
      sum = sum + vd.dataset[i];
    }
    MEM_free_block(vd.dataset);
  }
  std::fclose(file);
  return 0;
}
