/*
 * Keeps the list of clips that make up a sequence and passes changes to it on to the readers
 * playing it. The factory owns the clips, while readers hold only pointers to them, so a clip must
 * leave every reader before it is deleted. Readers belong to their callers and are merely
 * registered here, under m_readers_lock, until they are destroyed or detached.
 */
#include "AUD_SequencerFactory.h"

#include <algorithm>

AUD_SequencerFactory::AUD_SequencerFactory(AUD_StreamSpecs specs, void *data,
                                           AUD_VolumeCallback volume)
    : m_specs(specs), m_data(data), m_volume(volume)
{
}

AUD_SequencerFactory::~AUD_SequencerFactory()
{
  const std::lock_guard<std::mutex> guard(m_readers_lock);
  // Detaching frees the players that point at the clips deleted below, and clears the reader's
  // factory pointer so that its destructor does not call remove_reader() on a dead factory.
  for (AUD_SequencerReader *reader : m_readers) {
    reader->detach();
  }
  m_readers.clear();
  for (AUD_SequencerClip *clip : m_clips) {
    delete clip;
  }
}

AUD_IReader *AUD_SequencerFactory::create_reader()
{
  AUD_SequencerReader *reader = new AUD_SequencerReader(this);
  const std::lock_guard<std::mutex> guard(m_readers_lock);
  m_readers.push_back(reader);
  return reader;
}

AUD_SequencerClip *AUD_SequencerFactory::add_clip(AUD_IFactory **sound, float begin, float end,
                                                  float skip, void *data)
{
  AUD_SequencerClip *clip = new AUD_SequencerClip{sound, begin, end, skip, false, data};
  m_clips.push_back(clip);
  const std::lock_guard<std::mutex> guard(m_readers_lock);
  for (AUD_SequencerReader *reader : m_readers) {
    reader->add_clip(clip, true);
  }
  return clip;
}

void AUD_SequencerFactory::remove_clip(AUD_SequencerClip *clip)
{
  auto it = std::find(m_clips.begin(), m_clips.end(), clip);
  if (it == m_clips.end()) {
    return;
  }
  {
    const std::lock_guard<std::mutex> guard(m_readers_lock);
    for (AUD_SequencerReader *reader : m_readers) {
      reader->remove_clip(clip);
    }
  }
  m_clips.erase(it);
  delete clip;
}

void AUD_SequencerFactory::move_clip(AUD_SequencerClip *clip, float begin, float end, float skip)
{
  // Readers share this clip object, so their next read() works with the new times without being
  // told.
  clip->begin = begin;
  clip->end = end;
  clip->skip = skip;
}

void AUD_SequencerFactory::mute_clip(AUD_SequencerClip *clip, bool muted)
{
  clip->muted = muted;
}

void AUD_SequencerFactory::remove_reader(AUD_SequencerReader *reader)
{
  const std::lock_guard<std::mutex> guard(m_readers_lock);
  m_readers.remove(reader);
}
