/* Effects that shape samples for baking: running sum, accumulator, square, envelope and the
 * second-order high-pass and low-pass filters. Seeking moves only the source; sums, envelopes
 * and filter histories run on. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_EffectFactory.h"
#include "AUD_EffectReader.h"

/* A reader that maps each read of its source into its own buffer. */
class AUD_SampleEffectReader : public AUD_EffectReader {
 public:
  /* The base is constructed first and throws on a null source, so get_specs() is never called
     through a null pointer here. */
  explicit AUD_SampleEffectReader(AUD_IReader *reader)
      : AUD_EffectReader(reader), m_channels(reader->get_specs().channels)
  {
  }
  void read(int &length, sample_t *&buffer) override;

 protected:
  /* Writes `frames` frames of `out` from `in`. */
  virtual void process(const sample_t *in, sample_t *out, int frames) = 0;
  /* A zeroed per-channel float block of `count` values per channel. */
  void zeroed(AUD_AlignedBuffer &state, int count = 1);

  /* Read once at construction, so per-channel state sized by it fits only while the source keeps
     its channel count. */
  int m_channels;
  AUD_AlignedBuffer m_buffer;
};

class AUD_SumReader : public AUD_SampleEffectReader {
 public:
  explicit AUD_SumReader(AUD_IReader *reader);

 protected:
  void process(const sample_t *in, sample_t *out, int frames) override;

 private:
  /* Held in the reader, not in process(), so that a sum can carry over from one block to the next. */
  AUD_AlignedBuffer m_sums;
};

class AUD_AccumulatorReader : public AUD_SampleEffectReader {
 public:
  AUD_AccumulatorReader(AUD_IReader *reader, bool additive);

 protected:
  void process(const sample_t *in, sample_t *out, int frames) override;

 private:
  bool m_additive;
  AUD_AlignedBuffer m_sums;
  AUD_AlignedBuffer m_previous;
};

/* Adds only a threshold and no per-channel state, so unlike its siblings it has no history that a
   seek could leave stale. */
class AUD_SquareReader : public AUD_SampleEffectReader {
 public:
  AUD_SquareReader(AUD_IReader *reader, float threshold)
      : AUD_SampleEffectReader(reader), m_threshold(threshold)
  {
  }

 protected:
  void process(const sample_t *in, sample_t *out, int frames) override;

 private:
  float m_threshold;
};

class AUD_EnvelopeReader : public AUD_SampleEffectReader {
 public:
  /* arthreshold has no field of its own, so it can take effect only during construction; the other
     three have fields that last as long as the reader. */
  AUD_EnvelopeReader(AUD_IReader *reader, float attack, float release, float threshold,
                     float arthreshold);

 protected:
  void process(const sample_t *in, sample_t *out, int frames) override;

 private:
  float m_threshold;
  float m_attack;
  float m_release;
  AUD_AlignedBuffer m_envelopes;
};

/* Second-order filter; every channel keeps its own input and output history. */
class AUD_BiquadReader : public AUD_SampleEffectReader {
 protected:
  /* Protected, so a filter is built through a subclass, which fixes the highpass flag. */
  AUD_BiquadReader(AUD_IReader *reader, float frequency, float Q, bool highpass);
  void process(const sample_t *in, sample_t *out, int frames) override;

 private:
  /* Slot-major: slot * channels + channel. */
  AUD_AlignedBuffer m_invalues;
  /* With two channels, channel 1 of slot 2 is value 2 * 2 + 1 = 5; the channels of one slot lie
     side by side. */
  AUD_AlignedBuffer m_outvalues;
  int m_position;
  /* One set serves all channels; only the histories are kept per channel. */
  float m_coeff[6];
};

/* Fixing the flag here leaves a constructor of source, frequency and Q, the form AUD_FilterFactory
   needs. */
class AUD_HighpassReader : public AUD_BiquadReader {
 public:
  AUD_HighpassReader(AUD_IReader *reader, float frequency, float Q)
      : AUD_BiquadReader(reader, frequency, Q, true)
  {
  }
};

class AUD_LowpassReader : public AUD_BiquadReader {
 public:
  AUD_LowpassReader(AUD_IReader *reader, float frequency, float Q)
      : AUD_BiquadReader(reader, frequency, Q, false)
  {
  }
};

/* The factories make one reader of the source each; null when the source gives none. */
template <typename Reader, typename... Params>
inline AUD_IReader *aud_wrap_reader(AUD_IReader *source, Params... params)
{
  /* The null test must come before the construction, since the reader's base throws on a null
     source. The new reader owns the source. Params follow the source in constructor order: a
     square factory with threshold 0.5 gives new AUD_SquareReader(source, 0.5f). */
  return source ? new Reader(source, params...) : nullptr;
}

class AUD_SumFactory : public AUD_EffectFactory {
 public:
  using AUD_EffectFactory::AUD_EffectFactory;
  AUD_IReader *create_reader() override
  {
    return aud_wrap_reader<AUD_SumReader>(get_source_reader());
  }
};

/* The flag is handed to each reader when it is made; a reader keeps no link back to this factory. */
class AUD_AccumulatorFactory : public AUD_EffectFactory {
 public:
  AUD_AccumulatorFactory(AUD_IFactory *factory, bool additive)
      : AUD_EffectFactory(factory), m_additive(additive)
  {
  }
  AUD_IReader *create_reader() override
  {
    return aud_wrap_reader<AUD_AccumulatorReader>(get_source_reader(), m_additive);
  }

 private:
  bool m_additive;
};

class AUD_SquareFactory : public AUD_EffectFactory {
 public:
  AUD_SquareFactory(AUD_IFactory *factory, float threshold)
      : AUD_EffectFactory(factory), m_threshold(threshold)
  {
  }
  AUD_IReader *create_reader() override
  {
    /* The source factory is asked for a fresh reader on every call, so it must still be alive
       here, and readers made earlier are not affected. */
    return aud_wrap_reader<AUD_SquareReader>(get_source_reader(), m_threshold);
  }

 private:
  float m_threshold;
};

class AUD_EnvelopeFactory : public AUD_EffectFactory {
 public:
  AUD_EnvelopeFactory(AUD_IFactory *factory, float attack, float release, float threshold,
                      float arthreshold)
      : AUD_EffectFactory(factory), m_attack(attack), m_release(release),
        m_threshold(threshold), m_arthreshold(arthreshold)
  {
  }
  AUD_IReader *create_reader() override
  {
    /* All four arguments are floats, so a swapped pair would still compile; the order must stay
       that of the AUD_EnvelopeReader constructor. */
    return aud_wrap_reader<AUD_EnvelopeReader>(get_source_reader(), m_attack, m_release,
                                               m_threshold, m_arthreshold);
  }

 private:
  float m_attack, m_release, m_threshold, m_arthreshold;
};

/* Reader must be constructible from a source reader and two floats, frequency before Q.
   AUD_BiquadReader itself does not qualify, as its constructor is protected. */
template <typename Reader> class AUD_FilterFactory : public AUD_EffectFactory {
 public:
  AUD_FilterFactory(AUD_IFactory *factory, float frequency, float Q)
      : AUD_EffectFactory(factory), m_frequency(frequency), m_Q(Q)
  {
  }
  AUD_IReader *create_reader() override
  {
    return aud_wrap_reader<Reader>(get_source_reader(), m_frequency, m_Q);
  }

 private:
  float m_frequency, m_Q;
};

using AUD_HighpassFactory = AUD_FilterFactory<AUD_HighpassReader>;
using AUD_LowpassFactory = AUD_FilterFactory<AUD_LowpassReader>;
