/* The audio library's resamplers and mixer beside libsamplerate and SDL2 doing the same work. */
#include "AUD_LinearResampleFactory.h"
#include "AUD_SRCResampleFactory.h"
#include "AUD_SoftwareMixer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <samplerate.h>
#include <vector>

namespace
{

// The resamplers thus turn 48000 * 60 = 2,880,000 frames into about 44100 * 60 = 2,646,000.
// Positions and lengths below count frames; buffers hold two interleaved samples for each frame.
const int source_rate = 48000, target_rate = 44100, channels = 2, seconds = 60;

/* A minute of stereo at 48000 Hz, read in blocks of 4096 frames like a device does. */
class ToneReader : public AUD_IReader {
 public:
  // Binds to the shared samples, so making a reader after the first costs no synthesis and copies
  // nothing.
  ToneReader() : m_data(tone())
  {
  }
  /* Made once: the timed loops only read it. */
  static const std::vector<float> &tone()
  {
    // A function-local static is filled on the first call and kept until exit, so references held
    // by readers stay valid. The sine runs over samples rather than frames, so left and right are
    // neighbouring points of one wave.
    static const std::vector<float> data = [] {
      std::vector<float> d(size_t(source_rate) * seconds * channels);
      for (size_t i = 0; i < d.size(); i++) {
        d[i] = float(std::sin(double(i) * 0.01));
      }
      return d;
    }();
    return data;
  }
  bool is_seekable() override
  {
    return true;
  }
  void seek(int position) override
  {
    m_position = position;
  }
  int get_length() override
  {
    return source_rate * seconds;
  }
  int get_position() override
  {
    return m_position;
  }
  AUD_StreamSpecs get_specs() override
  {
    return {source_rate, channels};
  }
  AUD_ReaderKind get_kind() override
  {
    return AUD_READER_BUFFER;
  }
  bool notify(AUD_ReaderMessage &) override
  {
    return false;
  }
  // Lends a pointer into the shared tone instead of copying, so a consumer must not write through
  // it: later readers would get the changed samples. The length is cut to what remains: 703 full
  // blocks of 4096 leave 2,880,000 - 2,879,488 = 512 frames for the next read, and after that the
  // length is 0.
  void read(int &length, sample_t *&buffer) override
  {
    length = std::max(0, std::min(length, get_length() - m_position));
    buffer = const_cast<float *>(m_data.data()) + size_t(m_position) * channels;
    m_position += length;
  }
  const std::vector<float> &m_data;
  int m_position = 0;
};

// Pulls the whole minute through a resampler built afresh in each iteration, so no filter state or
// read position carries over. Building and deleting the chain is part of the time.
template <typename Factory> void resample_all(benchmark::State &state)
{
  for (auto _ : state) {
    Factory factory(AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, target_rate, channels});
    factory.set_reader(new ToneReader());
    AUD_IReader *reader = factory.create_reader();
    long long total = 0;
    for (;;) {
      int n = 4096;
      sample_t *data;
      reader->read(n, data);
      total += n;
      // A block shorter than asked for is taken as the end of the stream; n has to be reset to
      // 4096 before each read because the call overwrites it.
      if (n < 4096) {
        break;
      }
    }
    benchmark::DoNotOptimize(total);
    delete reader;
  }
}

void BM_linear_resample_AUD(benchmark::State &state)
{
  resample_all<AUD_LinearResampleFactory>(state);
}

void BM_linear_resample_src_simple(benchmark::State &state)
{
  ToneReader tone;
  // Room for the expected 5,292,000 samples plus 1024 spare, which is 512 frames of slack for
  // rounding at the end.
  std::vector<float> out(size_t(target_rate) * seconds * channels + 1024);
  for (auto _ : state) {
    SRC_DATA data = {};
    data.data_in = tone.m_data.data();
    data.input_frames = source_rate * seconds;
    data.data_out = out.data();
    data.output_frames = long(out.size() / channels);
    // The ratio is output over input: 44100 / 48000 = 0.91875.
    data.src_ratio = double(target_rate) / source_rate;
    src_simple(&data, SRC_LINEAR, channels);
    benchmark::DoNotOptimize(data.output_frames_gen);
  }
}

void BM_src_reader_AUD(benchmark::State &state)
{
  resample_all<AUD_SRCResampleFactory>(state);
}

struct DirectInput {
  ToneReader tone;
  int block = 4096;
};

// Input callback for libsamplerate: it points the library at the next block and returns the frame
// count. A return of 0, which the reader gives once the tone is used up, tells the library that
// the input has ended.
long direct_input(void *data, float **frames)
{
  DirectInput *in = static_cast<DirectInput *>(data);
  int n = in->block;
  in->tone.read(n, *frames);
  return n;
}

void BM_src_callback_read(benchmark::State &state)
{
  DirectInput input;
  std::vector<float> out(4096 * channels);
  for (auto _ : state) {
    // The input outlives the iteration, so without the rewind every pass after the first would
    // find the tone already used up.
    input.tone.seek(0);
    int error = 0;
    SRC_STATE *src = src_callback_new(direct_input, SRC_SINC_MEDIUM_QUALITY, channels, &error,
                                      &input);
    long long total = 0;
    for (;;) {
      const long n = src_callback_read(src, double(target_rate) / source_rate, 4096, out.data());
      total += n;
      if (n < 4096) {
        break;
      }
    }
    src_delete(src);
    benchmark::DoNotOptimize(total);
  }
}

const int streams = 32, block = 4096;

// Stream s has s + 1 times the base frequency. At 0.05 each stream is quiet, but the low samples
// line up: near i = 72 the 32 streams add up to about 1.18, past full scale.
std::vector<std::vector<float>> stream_blocks()
{
  std::vector<std::vector<float>> blocks(streams, std::vector<float>(block * channels));
  for (int s = 0; s < streams; s++) {
    for (int i = 0; i < block * channels; i++) {
      blocks[s][i] = float(std::sin(i * 0.001 * (s + 1)) * 0.05);
    }
  }
  return blocks;
}

void BM_superpose_AUD(benchmark::State &state)
{
  const auto blocks = stream_blocks();
  AUD_SoftwareMixer mixer;
  mixer.setup({AUD_SAMPLE_S16, target_rate, channels});
  std::vector<int16_t> out(block * channels);
  for (auto _ : state) {
    for (const auto &b : blocks) {
      mixer.add(b.data(), 0, block, 1.0f);
    }
    mixer.superpose(reinterpret_cast<unsigned char *>(out.data()), block, 1.0f);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_superpose_SDL_MixAudioFormat(benchmark::State &state)
{
  /* SDL mixes device-format samples: the streams are S16 already, as SDL callers hold them. */
  const auto blocks = stream_blocks();
  std::vector<std::vector<int16_t>> s16(streams, std::vector<int16_t>(block * channels));
  for (int s = 0; s < streams; s++) {
    for (int i = 0; i < block * channels; i++) {
      // Scales to 16 bits and truncates towards zero: a peak of 0.05 becomes 1638.
      s16[s][i] = int16_t(blocks[s][i] * 32767);
    }
  }
  std::vector<int16_t> out(block * channels);
  for (auto _ : state) {
    // SDL adds each stream onto what the destination already holds, so it must be silent first or
    // the previous iteration's mix would stay in it.
    std::fill(out.begin(), out.end(), 0);
    for (const auto &b : s16) {
      // The length is in bytes: 8192 samples * 2 = 16384. The maximum volume leaves the samples
      // unscaled.
      SDL_MixAudioFormat(reinterpret_cast<Uint8 *>(out.data()),
                         reinterpret_cast<const Uint8 *>(b.data()), AUDIO_S16SYS,
                         Uint32(out.size() * 2), SDL_MIX_MAXVOLUME);
    }
    benchmark::DoNotOptimize(out.data());
  }
}

} // namespace

BENCHMARK(BM_linear_resample_AUD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_linear_resample_src_simple)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_src_reader_AUD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_src_callback_read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_superpose_AUD)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_superpose_SDL_MixAudioFormat)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
