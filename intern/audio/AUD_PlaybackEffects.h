/* Effects for playback: reverse, ping-pong (forward then reverse) and loop. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_EffectFactory.h"
#include "AUD_EffectReader.h"

class AUD_ReverseFactory : public AUD_EffectFactory {
 public:
  using AUD_EffectFactory::AUD_EffectFactory;
  /* Throws AUD_FAIL_READER for a source that is no buffer of known length. */
  AUD_IReader *create_reader() override;
};

class AUD_PingPongFactory : public AUD_EffectFactory {
 public:
  using AUD_EffectFactory::AUD_EffectFactory;
  /* Null when the source cannot be read backwards. */
  AUD_IReader *create_reader() override;
};

class AUD_LoopFactory : public AUD_EffectFactory {
 public:
  AUD_LoopFactory(AUD_IFactory *factory, int loop) : AUD_EffectFactory(factory), m_loop(loop) {}
  AUD_IReader *create_reader() override;

 private:
  int m_loop;
};

class AUD_ReverseReader : public AUD_EffectReader {
 public:
  explicit AUD_ReverseReader(AUD_IReader *reader);
  void seek(int position) override
  {
    m_position = position;
  }
  int get_length() override
  {
    return m_length;
  }
  int get_position() override
  {
    return m_position;
  }
  void read(int &length, sample_t *&buffer) override;

 private:
  int m_length;
  int m_position;
  AUD_AlignedBuffer m_buffer;
};

class AUD_LoopReader : public AUD_EffectReader {
 public:
  /* A negative loop count loops without end. */
  AUD_LoopReader(AUD_IReader *reader, int loop) : AUD_EffectReader(reader), m_loop(loop) {}
  AUD_ReaderKind get_kind() override;
  bool notify(AUD_ReaderMessage &message) override;
  void read(int &length, sample_t *&buffer) override;

 private:
  int m_loop;
  /* Frames still to play; negative: no limit. */
  int m_samples = -1;
  AUD_AlignedBuffer m_buffer;
};
