/*
 * Reduces sounds to short float arrays: low and high pairs for drawing a waveform, or control
 * values baked from a file. Both work on a mono mix and pull blocks through a reader made by a
 * chain of factories. The waveform fills the caller's array, while baking returns a new block that
 * the caller frees with MEM_free_block.
 */
#include "AUD_Waveform.h"
#include "AUD_BakeEffects.h"
#include "AUD_Buffer.h"
#include "AUD_ChannelMapperFactory.h"
#include "AUD_FileFactory.h"
#include "AUD_LinearResampleFactory.h"

#include <cmath>
#include <cstring>
#include <memory>

int AUD_sound_read_waveform(AUD_IFactory *sound, float *buffer, int n)
{
  AUD_IReader *reader = sound ? sound->create_reader() : nullptr;
  if (!reader) {
    return -1;
  }
  // The slice width comes from the total length, so a stream, whose length may be -1, is refused.
  if (reader->get_kind() != AUD_READER_BUFFER) {
    delete reader;
    return -1;
  }
  const int rate = reader->get_specs().rate;
  AUD_ChannelMapperFactory mono(reader, AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, rate, 1});
  std::unique_ptr<AUD_IReader> mixed(mono.create_reader());
  if (!mixed) {
    return -1;
  }
  const float width = float(mixed->get_length()) / float(n);
  for (int k = 0; k < n; k++) {
    // Flooring both edges makes neighbouring slices meet without gaps or overlaps: 7 frames into 2
    // pairs have width 3.5 and give 3, then 4.
    int frames = int(std::floor(width * (k + 1)) - std::floor(width * k));
    sample_t *data;
    mixed->read(frames, data);
    // An empty slice, from a width below 1 or an exhausted sound, ends the work; the return value
    // counts the pairs written.
    if (frames < 1) {
      return k;
    }
    float low = data[0], high = data[0];
    for (int j = 1; j < frames; j++) {
      low = std::min(low, data[j]);
      high = std::max(high, data[j]);
    }
    buffer[2 * k] = low;
    buffer[2 * k + 1] = high;
  }
  return n;
}

float *AUD_file_bake_samples(const char *path, float low, float high, float attack,
                             float release, float threshold, bool accumulate, bool additive,
                             bool square, float square_threshold, int rate, int *length)
{
  if (!path || rate <= 0) {
    return nullptr;
  }
  const AUD_OutputSpecs specs = {AUD_SAMPLE_FLOAT32, rate, 1};
  AUD_FileFactory file(path);
  AUD_ChannelMapperFactory mono(&file, specs);
  AUD_LowpassFactory lowpass(&mono, high, 1.0f);
  AUD_HighpassFactory highpass(&lowpass, low, 1.0f);
  AUD_EnvelopeFactory envelope(&highpass, attack, release, threshold, 0.1f);
  AUD_LinearResampleFactory resampled(&envelope, specs);
  AUD_SquareFactory squared(&resampled, square_threshold);
  AUD_IFactory *shaped = square ? static_cast<AUD_IFactory *>(&squared) : &resampled;
  AUD_AccumulatorFactory accumulated(shaped, additive);
  AUD_SumFactory summed(shaped);
  // For shaped values 1, 3, 2: additive alone gives running sums 1, 4, 6; accumulate gives summed
  // rises 1, 3, 3; both give 2, 6, 5.
  AUD_IFactory *last = accumulate ? static_cast<AUD_IFactory *>(&accumulated) :
                                    (additive ? static_cast<AUD_IFactory *>(&summed) : shaped);

  // Declared after the factories, so it is destroyed before them.
  std::unique_ptr<AUD_IReader> reader;
  try {
    reader.reset(last->create_reader());
  }
  catch (const AUD_Exception &) {
    return nullptr;
  }
  if (!reader) {
    return nullptr;
  }
  AUD_AlignedBuffer values;
  size_t count = 0;
  for (;;) {
    // Makes room for one more full block before each read, keeping the values gathered so far.
    values.resize((count + size_t(rate)) * sizeof(sample_t), true);
    int n = rate;
    sample_t *data;
    reader->read(n, data);
    if (n <= 0) {
      break;
    }
    memcpy(values.get_data() + count, data, size_t(n) * sizeof(sample_t));
    count += size_t(n);
  }
  // At least one float is requested, so an empty sound gives a block with length 0 and null is
  // left to mean failure.
  float *result = static_cast<float *>(
      MEM_alloc_block(sizeof(float) * (count ? count : 1), "AUD_file_bake_samples"));
  if (!result) {
    return nullptr;
  }
  memcpy(result, values.get_data(), sizeof(float) * count);
  *length = int(count);
  return result;
}
