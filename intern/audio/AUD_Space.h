/* Shared vocabulary of the audio library: stream and output specs, sample format codes, the
 * reader kinds and messages, and the library's one exception. */
#pragma once

#include "MEM_guardedalloc.h"

#include <cstddef>
#include <new>

typedef float sample_t;

/* The low four bits of a format code are the size of one sample in bytes. */
enum AUD_SampleFormat {
  AUD_SAMPLE_U8 = 0x01,
  AUD_SAMPLE_S16 = 0x12,
  AUD_SAMPLE_S24 = 0x13,
  AUD_SAMPLE_S32 = 0x14,
  AUD_SAMPLE_FLOAT32 = 0x24,
  AUD_SAMPLE_FLOAT64 = 0x28,
};

inline int AUD_SAMPLE_SIZE(int format)
{
  return format & 0x0f;
}

enum AUD_ReaderKind {
  AUD_READER_BUFFER = 1,
  AUD_READER_STREAM = 2,
};

enum AUD_Error {
  AUD_FAIL_READER = 1,
  AUD_FAIL_SDL = 5,
  AUD_FAIL_OPENAL = 6,
};

enum AUD_MessageType {
  AUD_MESSAGE_LOOP = 1,
};

struct AUD_StreamSpecs {
  int rate;
  int channels;
};

struct AUD_OutputSpecs {
  int format;
  int rate;
  int channels;
};

struct AUD_ReaderMessage {
  int type;
  int loopcount;
  float time;
};

/* Position, velocity, then the orientation matrix row by row. */
struct AUD_3DState {
  float position[3];
  float velocity[3];
  float orientation[9];
};

/* The volume of a sequencer clip at a time in seconds on the sequencer's timeline. */
typedef float (*AUD_VolumeCallback)(void *data, void *clip_data, float time);

struct AUD_Exception {
  int error;
};

inline bool operator==(const AUD_StreamSpecs &a, const AUD_StreamSpecs &b)
{
  return a.rate == b.rate && a.channels == b.channels;
}

/* Class-level allocation through the guarded allocator, so a sound or reader left behind shows
 * up in the leak report under its tag. */
#define AUD_GUARDED_ALLOC(tag)                                                                     \
  static void *operator new(std::size_t size)                                                      \
  {                                                                                                \
    void *block = MEM_alloc_block(size, tag);                                                      \
    if (!block) {                                                                                  \
      throw std::bad_alloc();                                                                      \
    }                                                                                              \
    return block;                                                                                  \
  }                                                                                                \
  static void operator delete(void *block) noexcept                                                \
  {                                                                                                \
    if (block) {                                                                                   \
      MEM_free_block(block);                                                                       \
    }                                                                                              \
  }
