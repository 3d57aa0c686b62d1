/* libFuzzer target of the sound reader: each input is a sound file, loaded from memory,
 * described, cached whole in memory, summarised as a waveform and, written to a file, baked to
 * control values. Whatever its header claims, a sound costs memory in proportion to the frames
 * it holds. A crash, a sanitizer report or a guarded block left allocated is a finding. */
#include "AUD_Interface.h"
#include "AUD_Waveform.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include "qv_fuzz_input_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static const std::string &fuzz_path()
{
  static const std::string path = qv_fuzz::input_file_path("qv_sound_fuzz", ".snd");
  return path;
}

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static const uint8_t empty = 0;
  const size_t blocks_before = MEM_blocks_in_use();
  if (AUD_IFactory *sound = AUD_sound_load_memory(size ? data : &empty, size)) {
    AUD_sound_get_description(sound);
    if (AUD_IFactory *cached = AUD_sound_buffer(sound)) {
      AUD_sound_get_description(cached);
      float waveform[2 * 50];
      AUD_sound_read_waveform(cached, waveform, 50);
      AUD_sound_free(cached);
    }
    AUD_sound_free(sound);
  }

  FILE *f = std::fopen(fuzz_path().c_str(), "wb");
  if (f) {
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    /* The bake's switches from the first byte, so every combination is reached. */
    const unsigned flags = size ? data[0] : 0;
    int length = 0;
    float *baked = written ? AUD_file_bake_samples(fuzz_path().c_str(), 20.0f, 2000.0f, 0.005f,
                                                   0.2f, 0.1f, flags & 1, flags & 2, flags & 4,
                                                   0.1f, 25, &length) :
                             nullptr;
    if (baked) {
      MEM_free_block(baked);
    }
  }

  MEM_fuzz_check_blocks(blocks_before, "the sound");
  return 0;
}
