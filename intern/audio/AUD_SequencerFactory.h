/* A sound assembled from clips on a timeline; each reader mixes the clips itself. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_IFactory.h"
#include "AUD_SoftwareMixer.h"

#include <list>
#include <memory>
#include <mutex>

struct AUD_SequencerClip {
  AUD_GUARDED_ALLOC("AUD_SequencerClip")
  /* The caller's slot: read at every block, so its content may change or be null. */
  AUD_IFactory **sound;
  float begin;
  float end;
  /* Seconds into the sound where the clip starts. */
  float skip;
  bool muted;
  void *data;
};

class AUD_SequencerReader;

class AUD_SequencerFactory : public AUD_IFactory {
 public:
  AUD_SequencerFactory(AUD_StreamSpecs specs, void *data, AUD_VolumeCallback volume);
  /* Readers still alive are detached and mix silence from then on. */
  ~AUD_SequencerFactory() override;
  AUD_IReader *create_reader() override;

  AUD_SequencerClip *add_clip(AUD_IFactory **sound, float begin, float end, float skip,
                              void *data);
  void remove_clip(AUD_SequencerClip *clip);
  void move_clip(AUD_SequencerClip *clip, float begin, float end, float skip);
  void mute_clip(AUD_SequencerClip *clip, bool muted);

  AUD_StreamSpecs get_specs() const
  {
    return m_specs;
  }
  const std::list<AUD_SequencerClip *> &get_clips() const
  {
    return m_clips;
  }
  void *get_data() const
  {
    return m_data;
  }
  AUD_VolumeCallback get_volume() const
  {
    return m_volume;
  }
  /* Called by a reader's destructor. */
  void remove_reader(AUD_SequencerReader *reader);

 private:
  AUD_StreamSpecs m_specs;
  std::list<AUD_SequencerClip *> m_clips;
  /* A device's thread deletes the readers of sounds that ended while the main thread makes
   * new ones: the list has its own lock. */
  std::mutex m_readers_lock;
  std::list<AUD_SequencerReader *> m_readers;
  void *m_data;
  AUD_VolumeCallback m_volume;
};

/* One clip as one reader of the sequencer plays it. */
struct AUD_ClipPlayer {
  AUD_GUARDED_ALLOC("AUD_ClipPlayer")
  /* The sound the reader was made from, compared with the slot's content at every block. */
  AUD_IFactory *sound;
  AUD_IReader *reader;
  AUD_SequencerClip *clip;
};

class AUD_SequencerReader : public AUD_IReader {
 public:
  explicit AUD_SequencerReader(AUD_SequencerFactory *factory);
  ~AUD_SequencerReader() override;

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
    return -1;
  }
  int get_position() override
  {
    return m_position;
  }
  AUD_StreamSpecs get_specs() override
  {
    return m_specs;
  }
  AUD_ReaderKind get_kind() override
  {
    return AUD_READER_STREAM;
  }
  bool notify(AUD_ReaderMessage &message) override;
  /* Always grants every frame asked for: the timeline has no end. */
  void read(int &length, sample_t *&buffer) override;

  /* Called by the factory. */
  void add_clip(AUD_SequencerClip *clip, bool with_reader);
  void remove_clip(AUD_SequencerClip *clip);
  void detach();

 private:
  AUD_IReader *make_reader(AUD_IFactory *sound);
  void free_players();

  AUD_SequencerFactory *m_factory;
  AUD_StreamSpecs m_specs;
  int m_position = 0;
  AUD_AlignedBuffer m_buffer;
  std::unique_ptr<AUD_SoftwareMixer> m_mixer;
  std::list<AUD_ClipPlayer *> m_players;
  void *m_data;
  AUD_VolumeCallback m_volume;
};
