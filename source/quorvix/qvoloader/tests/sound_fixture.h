/* Sound round trips: the data-block fixture with the kernel's sound module behind the reader's
 * library linking, an audio library that notes which sources the read opened (the silent
 * library does the rest), and the release of the sounds' packed files and sources before the
 * fixture frees the blocks. */
#pragma once

#include "datablock_fixture.h"

#include "QKE_scene.h"
#include "QKE_sound.h"
#include "QKE_sound_audio.h"

#include "scene_types.h"
#include "sequence_types.h"
#include "sound_types.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qvo_soundtest
{

/* Sources the audio library was asked to open. */
struct OpenedSources {
  std::vector<std::string> files;
  std::vector<std::pair<const void *, int>> buffers;
  int buffered = 0;
  /* The source field of each sequencer entry added. */
  std::vector<AUD_Sound **> entry_sources;
};

inline OpenedSources &opened()
{
  static OpenedSources sources;
  return sources;
}

inline QKE_AudioLibrary noting_library()
{
  QKE_AudioLibrary lib = *QKE_audio_silent_library();
  /* Stands in for a decoder that finds every file: the documents' sound paths need not exist. */
  lib.AUD_factory_from_file = [](const char *path) {
    opened().files.push_back(path);
    return QKE_audio_silent_library()->AUD_factory_from_buffer(path, int(std::strlen(path)) + 1);
  };
  lib.AUD_factory_from_buffer = [](const void *bytes, int size) {
    opened().buffers.emplace_back(bytes, size);
    return QKE_audio_silent_library()->AUD_factory_from_buffer(bytes, size);
  };
  lib.AUD_factory_buffered = [](AUD_Sound *source) {
    opened().buffered++;
    return QKE_audio_silent_library()->AUD_factory_buffered(source);
  };
  lib.AUD_sequencer_add = [](AUD_Sound *sequencer, AUD_Sound **source_field, float start, float end,
                             float skip, void *data) {
    opened().entry_sources.push_back(source_field);
    return QKE_audio_silent_library()->AUD_sequencer_add(sequencer, source_field, start, end, skip,
                                                         data);
  };
  return lib;
}

/* The sounds' packed files and sources, and what the scenes own (their audio sequencers and
 * strips among it), through the kernel. */
inline void release_sounds(Main *m)
{
  if (!m) {
    return;
  }
  for (Scene *scene = static_cast<Scene *>(m->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    QKE_scene_free(scene);
  }
  for (bSound *sound = static_cast<bSound *>(m->sounds.first); sound;
       sound = static_cast<bSound *>(sound->id.next)) {
    QKE_sound_free_data(sound);
  }
}

struct SoundFixture : qvo_dbtest::DatablockFixture {
  QKE_SceneHooks saved_scene_hooks = {};

  void SetUp() override
  {
    DatablockFixture::SetUp();
    opened() = OpenedSources();
    QKE_audio = noting_library();
    saved_scene_hooks = QKE_scene_hooks;
    QKE_sound_idtype_init();
  }

  void TearDown() override
  {
    release_sounds(main);
    for (QuorvFileData *qfd : reads) {
      release_sounds(qfd->main);
    }
    DatablockFixture::TearDown();
    QKE_audio = *QKE_audio_silent_library();
    QKE_scene_hooks = saved_scene_hooks;
  }

  /* An empty main database in place of the test's. */
  void fresh_main()
  {
    release_sounds(main);
    qvo_dbtest::free_main(main);
    QKE_globals_init();
    main = QKE_globals.main;
  }

  bSound *add_sound(const char *name, const char *path)
  {
    bSound *sound = add<bSound>(ID_SO, name);
    std::strncpy(sound->name, path, sizeof(sound->name) - 1);
    sound->volume = 0.8f;
    sound->attenuation = 1.5f;
    sound->pitch = 1.25f;
    sound->min_gain = 0.1f;
    sound->max_gain = 0.9f;
    sound->distance = 3.0f;
    sound->flags = SOUND_FLAGS_3D;
    return sound;
  }
};

} // namespace qvo_soundtest
