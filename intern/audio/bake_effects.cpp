/*
 * Sample-by-sample effects that turn a sound into control curves: running sums, squaring, an
 * envelope follower and a low- or high-pass filter. The shared read pulls a block from the source
 * reader and hands it to the subclass's process, which writes the same number of frames into the
 * effect's own buffer. Frames are interleaved, so channel c of frame j sits at j * m_channels + c.
 * Effects with memory keep it per channel between reads, so the result does not depend on how the
 * sound is cut into blocks, but blocks must be read in order.
 */
#include "AUD_BakeEffects.h"

#include <cmath>
#include <cstring>

void AUD_SampleEffectReader::read(int &length, sample_t *&buffer)
{
  sample_t *in;
  // The source may lower `length` to what it has left, so the buffer is sized only after this
  // call. A negative count is treated as an empty block.
  m_reader->read(length, in);
  if (length < 0) {
    length = 0;
  }
  m_buffer.ensure(size_t(length) * size_t(m_channels) * sizeof(sample_t));
  process(in, m_buffer.get_data(), length);
  buffer = m_buffer.get_data();
}

// Gives an effect `count` remembered values per channel, all starting as silence. It needs
// m_channels, which the base constructor has set by the time a subclass constructor calls this.
void AUD_SampleEffectReader::zeroed(AUD_AlignedBuffer &state, int count)
{
  state.resize(size_t(count) * size_t(m_channels) * sizeof(sample_t));
  memset(state.get_data(), 0, state.get_size());
}

AUD_SumReader::AUD_SumReader(AUD_IReader *reader) : AUD_SampleEffectReader(reader)
{
  zeroed(m_sums);
}

void AUD_SumReader::process(const sample_t *in, sample_t *out, int frames)
{
  sample_t *sums = m_sums.get_data();
  for (int c = 0; c < m_channels; c++) {
    for (int j = 0; j < frames; j++) {
      // Inputs 1, 2, 3 come out as 1, 3, 6, and the next block carries on from 6.
      sums[c] += in[j * m_channels + c];
      out[j * m_channels + c] = sums[c];
    }
  }
}

AUD_AccumulatorReader::AUD_AccumulatorReader(AUD_IReader *reader, bool additive)
    : AUD_SampleEffectReader(reader), m_additive(additive)
{
  zeroed(m_sums);
  zeroed(m_previous);
}

void AUD_AccumulatorReader::process(const sample_t *in, sample_t *out, int frames)
{
  sample_t *sums = m_sums.get_data();
  sample_t *previous = m_previous.get_data();
  for (int c = 0; c < m_channels; c++) {
    for (int j = 0; j < frames; j++) {
      const float x = in[j * m_channels + c];
      // Only rises are added; falls leave the sum alone. Inputs 1, 3, 2, 4 give 1, 3, 3, 5, and in
      // additive mode, where the current sample goes on top, 2, 6, 5, 9.
      if (x > previous[c]) {
        sums[c] += x - previous[c];
      }
      out[j * m_channels + c] = m_additive ? sums[c] + x : sums[c];
      previous[c] = x;
    }
  }
}

void AUD_SquareReader::process(const sample_t *in, sample_t *out, int frames)
{
  const int count = frames * m_channels;
  for (int i = 0; i < count; i++) {
    // With a threshold of 0.5, samples 0.7, 0.2 and -0.5 become 1, 0 and -1; a sample exactly on
    // the threshold counts as past it.
    out[i] = in[i] >= m_threshold ? 1.0f : (in[i] <= -m_threshold ? -1.0f : 0.0f);
  }
}

AUD_EnvelopeReader::AUD_EnvelopeReader(AUD_IReader *reader, float attack, float release,
                                       float threshold, float arthreshold)
    : AUD_SampleEffectReader(reader), m_threshold(threshold)
{
  const float rate = float(reader->get_specs().rate);
  // Chosen so that after `attack` seconds the distance to a steady input has shrunk to the
  // fraction arthreshold. At rate 100, attack 0.5 and arthreshold 0.1 that takes 50 frames, with a
  // factor of about 0.955 per frame.
  m_attack = std::pow(arthreshold, 1.0f / (rate * attack));
  m_release = std::pow(arthreshold, 1.0f / (rate * release));
  zeroed(m_envelopes);
}

void AUD_EnvelopeReader::process(const sample_t *in, sample_t *out, int frames)
{
  sample_t *envelopes = m_envelopes.get_data();
  for (int c = 0; c < m_channels; c++) {
    for (int j = 0; j < frames; j++) {
      float v = std::fabs(in[j * m_channels + c]);
      if (v < m_threshold) {
        v = 0.0f;
      }
      const float k = v > envelopes[c] ? m_attack : m_release;
      // Keeps the share k of the distance to v. From 0 towards 1 with k = 0.75 the envelope goes
      // 0.25, then 0.4375; a smaller k follows faster.
      envelopes[c] = v + k * (envelopes[c] - v);
      out[j * m_channels + c] = envelopes[c];
    }
  }
}

AUD_BiquadReader::AUD_BiquadReader(AUD_IReader *reader, float frequency, float Q, bool highpass)
    : AUD_SampleEffectReader(reader), m_position(0)
{
  zeroed(m_invalues, 3);
  zeroed(m_outvalues, 3);
  const double pi = 6.283185307179586 / 2;
  const double w0 = 2 * pi * frequency / reader->get_specs().rate;
  const double alpha = std::sin(w0) / (2 * Q);
  // Every coefficient is divided by n, which makes the factor of the current output 1, so process
  // needs no division. At a quarter of the rate with Q = 0.5, the low-pass weights are 0.25, 0.5,
  // 0.25 and both feedback terms are zero.
  const double n = 1 + alpha;
  const double c = std::cos(w0);
  m_coeff[0] = 0.0f;
  m_coeff[1] = float(-2 * c / n);
  m_coeff[2] = float((1 - alpha) / n);
  if (highpass) {
    // These three weights add up to zero, so a constant input is removed; the low-pass set below
    // passes it at gain 1.
    m_coeff[3] = m_coeff[5] = float((1 + c) / (2 * n));
    m_coeff[4] = float((-1 - c) / n);
  }
  else {
    m_coeff[3] = m_coeff[5] = float((1 - c) / (2 * n));
    m_coeff[4] = float((1 - c) / n);
  }
}

void AUD_BiquadReader::process(const sample_t *in, sample_t *out, int frames)
{
  sample_t *x = m_invalues.get_data();
  sample_t *y = m_outvalues.get_data();
  const int ch = m_channels;
  const float a1 = m_coeff[1], a2 = m_coeff[2], b0 = m_coeff[3], b1 = m_coeff[4],
              b2 = m_coeff[5];
  /* The ring advances once per frame, so every channel sees only its own history. */
  int p = m_position;
  for (int j = 0; j < frames; j++) {
    // The ring steps back one slot per frame, so p + 1 holds the previous frame and p + 2 the one
    // before. Starting at 0 the slots used are 0, 2, 1, then 0 again.
    const int p1 = (p + 1) % 3, p2 = (p + 2) % 3;
    for (int c = 0; c < ch; c++) {
      const float v = in[j * ch + c];
      x[p * ch + c] = v;
      const float r = b0 * v + b1 * x[p1 * ch + c] + b2 * x[p2 * ch + c] - a1 * y[p1 * ch + c] -
                      a2 * y[p2 * ch + c];
      y[p * ch + c] = r;
      out[j * ch + c] = r;
    }
    p = (p + 2) % 3;
  }
  m_position = p;
}
