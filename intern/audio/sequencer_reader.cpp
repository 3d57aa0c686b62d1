/*
 * Mixes the clips of a sequence into one block of float samples per read(). Each clip has a
 * player, which holds the clip's sound and a reader for it, opened when needed and replaced when
 * the clip points at another sound. read() works out which part of each clip falls in the block,
 * seeks and reads it, adds it to the mixer and finally superposes the lot. It grants the full
 * request even when no clip sounds, so a sequence never ends by itself.
 */
#include "AUD_SequencerFactory.h"

#include <algorithm>
#include <climits>
#include <cmath>

AUD_SequencerReader::AUD_SequencerReader(AUD_SequencerFactory *factory)
    : m_factory(factory), m_specs(factory->get_specs()), m_mixer(new AUD_SoftwareMixer()),
      m_data(factory->get_data()), m_volume(factory->get_volume())
{
  m_mixer->setup({AUD_SAMPLE_FLOAT32, m_specs.rate, m_specs.channels});
  for (AUD_SequencerClip *clip : factory->get_clips()) {
    // No sound is opened yet: the player starts with a null sound, which read() sees as a change
    // and opens then.
    add_clip(clip, false);
  }
}

AUD_SequencerReader::~AUD_SequencerReader()
{
  if (m_factory) {
    m_factory->remove_reader(this);
  }
  free_players();
}

AUD_IReader *AUD_SequencerReader::make_reader(AUD_IFactory *sound)
{
  if (!sound) {
    return nullptr;
  }
  /* Reading runs in the device's thread: a sound that cannot be read plays as silence. */
  try {
    return m_mixer->prepare(sound->create_reader());
  }
  catch (const AUD_Exception &) {
    return nullptr;
  }
}

static void free_player(AUD_ClipPlayer *player)
{
  delete player->reader;
  delete player;
}

void AUD_SequencerReader::free_players()
{
  for (AUD_ClipPlayer *player : m_players) {
    free_player(player);
  }
  m_players.clear();
}

void AUD_SequencerReader::detach()
{
  // With no factory and no players left, the reader can outlive the factory; read() goes on
  // advancing without any clip to mix.
  m_factory = nullptr;
  free_players();
}

void AUD_SequencerReader::add_clip(AUD_SequencerClip *clip, bool with_reader)
{
  AUD_ClipPlayer *player = new AUD_ClipPlayer{nullptr, nullptr, clip};
  if (with_reader && clip->sound && *clip->sound) {
    player->sound = *clip->sound;
    player->reader = make_reader(player->sound);
  }
  m_players.push_back(player);
}

void AUD_SequencerReader::remove_clip(AUD_SequencerClip *clip)
{
  for (auto it = m_players.begin(); it != m_players.end(); ++it) {
    if ((*it)->clip == clip) {
      free_player(*it);
      m_players.erase(it);
      return;
    }
  }
}

bool AUD_SequencerReader::notify(AUD_ReaderMessage &message)
{
  bool used = false;
  for (AUD_ClipPlayer *player : m_players) {
    if (player->reader) {
      // The call stands before the ||, so that a player is still notified after an earlier one has
      // used the message.
      used = player->reader->notify(message) || used;
    }
  }
  return used;
}

/* A clip's time in samples, held to the int range: a clip a day away at one frame per second
 * lies past it. */
static int sample_position(float samples)
{
  // Written as a negated comparison so that NaN, too, ends as INT_MIN and never reaches the cast
  // to int.
  if (!(samples > -2147483648.0f)) {
    return INT_MIN;
  }
  return samples < 2147483648.0f ? int(samples) : INT_MAX;
}

void AUD_SequencerReader::read(int &length, sample_t *&buffer)
{
  const int n = std::max(length, 0);
  m_buffer.ensure(size_t(n) * size_t(m_specs.channels) * sizeof(sample_t));
  const float rate = float(m_specs.rate);
  const int position = m_position;

  for (AUD_ClipPlayer *player : m_players) {
    AUD_SequencerClip *clip = player->clip;
    if (clip->muted) {
      continue;
    }
    AUD_IFactory *sound = clip->sound ? *clip->sound : nullptr;
    if (player->sound != sound) {
      delete player->reader;
      player->reader = nullptr;
      // Stored even if opening fails, so a sound that cannot be read is tried once and not again
      // on every block.
      player->sound = sound;
      player->reader = make_reader(sound);
    }
    if (!player->reader) {
      continue;
    }
    const int end = sample_position(std::floor(clip->end * rate));
    const int begin = sample_position(std::floor(clip->begin * rate));
    if (!(position < end && (long long)position + n > begin)) {
      continue;
    }
    // Frames of the block that pass before the clip starts. At rate 100, a clip from 2 s to 5 s
    // spans 200 to 500; a block of 100 at position 150 gets lead 50, starts in the sound at the
    // skip and asks for min(350, 100) - 50 = 50 frames.
    const int lead = int(std::max((long long)begin - position, 0LL));
    const int in_sound = sample_position(
        clip->skip * rate + float(std::max((long long)position - begin, 0LL)));
    int frames = int(std::min((long long)end - position, (long long)n)) - lead;
    // During steady playback the reader is already in place, and no seek is made.
    if (player->reader->get_position() != in_sound) {
      player->reader->seek(in_sound);
    }
    sample_t *data;
    player->reader->read(frames, data);
    const float volume = m_volume ? m_volume(m_data, clip->data, float(position) / rate) : 1.0f;
    m_mixer->add(data, lead, frames, volume);
  }
  m_mixer->superpose(reinterpret_cast<unsigned char *>(m_buffer.get_data()), n, 1.0f);
  m_position += n;
  length = n;
  buffer = m_buffer.get_data();
}
