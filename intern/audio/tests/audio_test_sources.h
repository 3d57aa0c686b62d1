/* Sources with known frames for the audio tests: a factory over given samples whose readers
 * can pretend to be streams or of unknown length, and record what they were asked for. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_IFactory.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace aud_test
{

struct SourceLog {
  std::vector<int> requests;
};

/* Frames come from `sample(frame, channel)` up to `frames` (which may be huge: nothing is kept
 * but one output buffer). */
class GeneratedReader : public AUD_IReader {
 public:
  GeneratedReader(AUD_StreamSpecs specs, long long frames,
                  std::function<float(long long, int)> sample, int reported_length,
                  AUD_ReaderKind kind, SourceLog *log)
      : m_specs(specs), m_frames(frames), m_sample(std::move(sample)),
        m_reported_length(reported_length), m_kind(kind), m_log(log)
  {
  }
  bool is_seekable() override
  {
    return true;
  }
  void seek(int position) override
  {
    m_position = std::clamp<long long>(position, 0, m_frames);
  }
  int get_length() override
  {
    return m_reported_length;
  }
  int get_position() override
  {
    return int(m_position);
  }
  AUD_StreamSpecs get_specs() override
  {
    return m_specs;
  }
  AUD_ReaderKind get_kind() override
  {
    return m_kind;
  }
  bool notify(AUD_ReaderMessage &) override
  {
    return false;
  }
  void read(int &length, sample_t *&buffer) override
  {
    if (m_log) {
      m_log->requests.push_back(length);
    }
    length = int(std::clamp<long long>(std::min<long long>(length, m_frames - m_position), 0,
                                       length < 0 ? 0 : length));
    m_buffer.ensure(size_t(length) * size_t(m_specs.channels) * sizeof(sample_t));
    buffer = m_buffer.get_data();
    for (int f = 0; f < length; f++) {
      for (int c = 0; c < m_specs.channels; c++) {
        buffer[f * m_specs.channels + c] = m_sample(m_position + f, c);
      }
    }
    m_position += length;
  }

 private:
  AUD_StreamSpecs m_specs;
  long long m_frames;
  std::function<float(long long, int)> m_sample;
  int m_reported_length;
  AUD_ReaderKind m_kind;
  SourceLog *m_log;
  long long m_position = 0;
  AUD_AlignedBuffer m_buffer;
};

class GeneratedFactory : public AUD_IFactory {
 public:
  GeneratedFactory(AUD_StreamSpecs specs, long long frames,
                   std::function<float(long long, int)> sample)
      : specs(specs), frames(frames), sample(std::move(sample)), reported_length(int(frames))
  {
  }
  /* Interleaved samples, one frame per `specs.channels` values. */
  GeneratedFactory(AUD_StreamSpecs specs, std::vector<float> samples)
      : GeneratedFactory(specs, (long long)(samples.size()) / specs.channels, nullptr)
  {
    sample = [samples, c = specs.channels](long long f, int ch) { return samples[f * c + ch]; };
  }
  AUD_IReader *create_reader() override
  {
    return new GeneratedReader(specs, frames, sample, reported_length, kind, &log);
  }

  AUD_StreamSpecs specs;
  long long frames;
  std::function<float(long long, int)> sample;
  int reported_length;
  AUD_ReaderKind kind = AUD_READER_STREAM;
  SourceLog log;
};

/* The bytes of a 16-bit mono WAV file of `frames` frames at `rate`, sample i = i * step. */
inline std::vector<unsigned char> wav_bytes(int rate, int frames, int step)
{
  std::vector<unsigned char> out;
  out.reserve(44 + 2 * size_t(frames));
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) {
      out.push_back((v >> (8 * i)) & 0xff);
    }
  };
  auto tag = [&](const char *t) {
    for (int i = 0; i < 4; i++) {
      out.push_back(static_cast<unsigned char>(t[i]));
    }
  };
  tag("RIFF");
  put(36 + 2 * frames, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(rate, 4);
  put(uint32_t(rate) * 2u, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(2 * frames, 4);
  for (int i = 0; i < frames; i++) {
    put(uint32_t(i * step), 2);
  }
  return out;
}

/* Reads everything (in requests of `step`) into one interleaved vector. */
inline std::vector<float> read_all(AUD_IReader *reader, int step = 4096)
{
  std::vector<float> out;
  const int channels = reader->get_specs().channels;
  for (;;) {
    int n = step;
    sample_t *data;
    reader->read(n, data);
    out.insert(out.end(), data, data + size_t(n) * channels);
    if (n < step) {
      return out;
    }
  }
}

} // namespace aud_test
