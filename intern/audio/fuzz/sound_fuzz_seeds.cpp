/* Writes the seeds of the sound reader's fuzz target into a folder: WAV files this program
 * writes itself in the sample formats, channel counts and rates a sound file commonly has, a
 * cut-off one, one whose header claims a rate of 1.7 GHz and one claiming more frames than it
 * holds. */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

struct Wav {
  const char *name;
  int format; /* 1 integer PCM, 3 IEEE float */
  int bits, channels, rate, frames;
  int claimed_frames; /* 0: the frames written */
  size_t cut;         /* bytes kept, 0: all */
};

void put(std::vector<unsigned char> &out, uint32_t value, int bytes)
{
  for (int i = 0; i < bytes; i++) {
    out.push_back((value >> (8 * i)) & 0xff);
  }
}

void tag(std::vector<unsigned char> &out, const char *code)
{
  out.insert(out.end(), code, code + 4);
}

std::vector<unsigned char> wav_bytes(const Wav &w)
{
  const int sample_bytes = w.bits / 8;
  const uint32_t data_bytes =
      uint32_t(w.claimed_frames ? w.claimed_frames : w.frames) * w.channels * sample_bytes;
  std::vector<unsigned char> out;
  tag(out, "RIFF");
  put(out, 36 + data_bytes, 4);
  tag(out, "WAVE");
  tag(out, "fmt ");
  put(out, 16, 4);
  put(out, uint32_t(w.format), 2);
  put(out, uint32_t(w.channels), 2);
  put(out, uint32_t(w.rate), 4);
  put(out, uint32_t(w.rate) * w.channels * sample_bytes, 4);
  put(out, uint32_t(w.channels * sample_bytes), 2);
  put(out, uint32_t(w.bits), 2);
  tag(out, "data");
  put(out, data_bytes, 4);
  for (int f = 0; f < w.frames; f++) {
    for (int c = 0; c < w.channels; c++) {
      const double v = 0.8 * std::sin(double(f) * (0.05 + 0.03 * c));
      if (w.format == 3) {
        const float x = float(v);
        uint32_t bits;
        static_assert(sizeof(bits) == sizeof(x));
        __builtin_memcpy(&bits, &x, sizeof(bits));
        put(out, bits, 4);
      }
      else if (w.bits == 8) {
        put(out, uint32_t(128 + int(v * 127)), 1);
      }
      else {
        const double scale = double((1u << (w.bits - 1)) - 1);
        put(out, uint32_t(int32_t(v * scale)), sample_bytes);
      }
    }
  }
  if (w.cut && w.cut < out.size()) {
    out.resize(w.cut);
  }
  return out;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const Wav seeds[] = {
      {"pcm8_mono", 1, 8, 1, 8000, 400, 0, 0},
      {"pcm16_mono", 1, 16, 1, 22050, 600, 0, 0},
      {"pcm16_stereo", 1, 16, 2, 44100, 500, 0, 0},
      {"pcm24_stereo", 1, 24, 2, 48000, 300, 0, 0},
      {"pcm32_six", 1, 32, 6, 48000, 120, 0, 0},
      {"float_stereo", 3, 32, 2, 96000, 300, 0, 0},
      {"pcm16_cut", 1, 16, 2, 44100, 500, 0, 700},
      {"pcm16_fast_rate", 1, 16, 1, 1700000000, 223, 0, 0},
      {"pcm16_claims_more", 1, 16, 1, 44100, 100, 20000000, 0},
  };
  int written = 0;
  for (const Wav &w : seeds) {
    const std::string path = std::string(argv[1]) + "/" + w.name + ".wav";
    const std::vector<unsigned char> bytes = wav_bytes(w);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
      std::perror(path.c_str());
      return 1;
    }
    written += std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
  }
  return written == int(sizeof(seeds) / sizeof(seeds[0])) ? 0 : 1;
}
