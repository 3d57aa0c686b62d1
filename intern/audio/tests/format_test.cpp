/* Sample conversion, aligned buffers, the converter, buffer readers and in-memory sounds. */
#include "AUD_BufferReader.h"
#include "AUD_ConverterFactory.h"
#include "AUD_ConverterFunctions.h"
#include "AUD_FileFactory.h"
#include "AUD_StreamBufferFactory.h"
#include "audio_test_sources.h"
#include "MEM_guardedalloc.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace aud_test;

TEST(AudioConvert, IntegerTargetsClampAndTruncate)
{
  const float in[] = {-1.0f, 0.0f, 1.0f, -2.0f, 2.0f, 0.5f, -0.5f};
  unsigned char u8[7];
  aud_float_to_u8(u8, in, 7);
  // Silence is 127. Half scale is cut, not rounded: 127 + 63.5 gives 190 and 127 - 63.5 gives 63.
  // Inputs at or past full scale land on 0 and 255.
  const unsigned char u8_want[] = {0, 127, 255, 0, 255, 190, 63};
  EXPECT_EQ(0, memcmp(u8, u8_want, 7));

  int16_t s16[7];
  aud_float_to_s16(reinterpret_cast<unsigned char *>(s16), in, 7);
  // Truncation goes toward zero on both sides: 0.5 * 32767 = 16383.5 becomes 16383, and its
  // negative becomes -16383. Full negative scale still reaches -32768.
  const int16_t s16_want[] = {-32768, 0, 32767, -32768, 32767, 16383, -16383};
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(s16[i], s16_want[i]) << "sample " << in[i];
  }

  int32_t s32[7];
  aud_float_to_s32(reinterpret_cast<unsigned char *>(s32), in, 7);
  // Half scale is exactly 2^30 here, not 1073741823 as the 16-bit pattern would suggest, because a
  // float cannot hold 2147483647 and rounds it to 2147483648.
  const int32_t s32_want[] = {INT32_MIN, 0, INT32_MAX, INT32_MIN, INT32_MAX, 1073741824,
                              -1073741824};
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(s32[i], s32_want[i]) << "sample " << in[i];
  }

  const float ends[] = {1.0f, -1.0f};
  unsigned char s24[6];
  aud_float_to_s24(s24, ends, 2);
  // Three packed bytes per sample, lowest first: 0x7fffff is the largest 24-bit value and 0x800000
  // the smallest.
  const unsigned char s24_want[] = {0xff, 0xff, 0x7f, 0x00, 0x00, 0x80};
  EXPECT_EQ(0, memcmp(s24, s24_want, 6));

  double f64[7];
  aud_float_to_f64(reinterpret_cast<unsigned char *>(f64), in, 7);
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(f64[i], double(in[i]));
  }

  /* A float file may hold NaN samples: they play as silence, not as a full-scale click. */
  const float nan[] = {NAN};
  // The first elements still hold full-scale results from the conversions above, so the silent
  // values checked below must come from converting the NaN.
  aud_float_to_u8(u8, nan, 1);
  EXPECT_EQ(u8[0], 127);
  aud_float_to_s16(reinterpret_cast<unsigned char *>(s16), nan, 1);
  EXPECT_EQ(s16[0], 0);
  aud_float_to_s32(reinterpret_cast<unsigned char *>(s32), nan, 1);
  EXPECT_EQ(s32[0], 0);
  aud_float_to_s24(s24, nan, 1);
  EXPECT_EQ(s24[0] | s24[1] | s24[2], 0);
}

TEST(AudioConvert, FormatCodesCarryTheSampleSize)
{
  const struct {
    int format;
    int size;
  } cases[] = {{AUD_SAMPLE_U8, 1}, {AUD_SAMPLE_S16, 2},     {AUD_SAMPLE_S24, 3},
               {AUD_SAMPLE_S32, 4}, {AUD_SAMPLE_FLOAT32, 4}, {AUD_SAMPLE_FLOAT64, 8}};
  for (const auto &c : cases) {
    // The size is read out of the format code itself, so two formats of equal size, such as 32-bit
    // integer and float, still need different codes.
    EXPECT_EQ(AUD_SAMPLE_SIZE(c.format), c.size);
    EXPECT_NE(aud_converter_for(c.format), nullptr);
  }
  // An unknown code gives null, which AUD_SoftwareMixer::superpose() tests for before it converts.
  EXPECT_EQ(aud_converter_for(0x99), nullptr);
}

TEST(AudioBuffer, AlignedAndKeepsThePrefixOnResize)
{
  AUD_AlignedBuffer buffer(100);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.get_data()) % 16, 0u);
  unsigned char *bytes = reinterpret_cast<unsigned char *>(buffer.get_data());
  for (int i = 0; i < 100; i++) {
    bytes[i] = static_cast<unsigned char>(i);
  }
  // Shrinking to 40 and growing back to 100 leaves only the first 40 bytes defined, so the loop
  // below checks no further. The data pointer is fetched again because a resize may move the
  // block.
  buffer.resize(40, true);
  EXPECT_EQ(buffer.get_size(), 40u);
  buffer.resize(100, true);
  bytes = reinterpret_cast<unsigned char *>(buffer.get_data());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 16, 0u);
  for (int i = 0; i < 40; i++) {
    EXPECT_EQ(bytes[i], i);
  }
  // ensure() only grows: a request for 10 bytes leaves the size at 100.
  buffer.ensure(10);
  EXPECT_EQ(buffer.get_size(), 100u);
}

TEST(AudioConverter, Float32PassesTheReaderAndOthersConvert)
{
  GeneratedFactory source({44100, 2}, {1.0f, -1.0f, 0.5f, 0.0f});
  AUD_ConverterFactory pass(AUD_OutputSpecs{AUD_SAMPLE_FLOAT32, 44100, 2});
  AUD_IReader *reader = source.create_reader();
  // The factory holds this reader until create_reader() hands it on. A float32 target needs no
  // wrapper, so the same pointer comes back and one delete frees everything.
  pass.set_reader(reader);
  AUD_IReader *same = pass.create_reader();
  EXPECT_EQ(same, reader);
  delete same;
  EXPECT_EQ(pass.create_reader(), nullptr) << "a held reader is handed out once";

  AUD_ConverterFactory to_s16(&source, AUD_OutputSpecs{AUD_SAMPLE_S16, 44100, 2});
  std::unique_ptr<AUD_IReader> converted(to_s16.create_reader());
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->get_specs().channels, 2);
  int n = 10;
  sample_t *data;
  converted->read(n, data);
  ASSERT_EQ(n, 2);
  // The reader interface still returns a sample_t pointer, but the memory now holds packed 16-bit
  // values: 2 frames of 2 channels take 8 bytes, so reading them as floats would give nonsense.
  const int16_t *s16 = reinterpret_cast<const int16_t *>(data);
  EXPECT_EQ(s16[0], 32767);
  EXPECT_EQ(s16[1], -32768);
  EXPECT_EQ(s16[2], 16383);
  EXPECT_EQ(s16[3], 0);
}

// Frame f of channel c holds f + 0.25 * c, so a single value names both its frame and its channel.
static std::unique_ptr<AUD_StreamBufferFactory> buffered_ramp(int frames, int channels)
{
  GeneratedFactory source({44100, channels}, frames,
                          [](long long f, int c) { return float(f) + c * 0.25f; });
  return std::make_unique<AUD_StreamBufferFactory>(&source);
}

TEST(AudioBufferReader, ReadsAndSeeksWithinTheBuffer)
{
  auto sound = buffered_ramp(15, 1);
  std::unique_ptr<AUD_IReader> reader(sound->create_reader());
  EXPECT_EQ(reader->get_kind(), AUD_READER_BUFFER);
  EXPECT_EQ(reader->get_length(), 15);
  // `first` is the value of the first frame granted, with -1 where no frame is, and `end` is the
  // position afterwards. Seeks are clamped to 0..15, so -5 reads from 0 and 1000 stands at the
  // end. A negative request grants nothing and leaves the position alone.
  struct {
    int seek, request, granted, first, end;
  } cases[] = {{10, 8, 5, 10, 15}, {15, 8, 0, -1, 15}, {-5, 3, 3, 0, 3}, {1000, 4, 0, -1, 15},
               {2, -4, 0, -1, 2}};
  for (const auto &c : cases) {
    reader->seek(c.seek);
    int n = c.request;
    sample_t *data;
    reader->read(n, data);
    EXPECT_EQ(n, c.granted) << "seek " << c.seek << " read " << c.request;
    if (c.first >= 0) {
      EXPECT_EQ(data[0], float(c.first));
    }
    EXPECT_EQ(reader->get_position(), c.end) << "seek " << c.seek << " read " << c.request;
  }
}

TEST(AudioStreamBuffer, KnownLengthAsksOnceForOneFrameMore)
{
  GeneratedFactory source({44100, 1}, 44100, [](long long f, int) { return float(f); });
  AUD_StreamBufferFactory sound(&source);
  // The first step is the smaller of 44100 + 1 and one chunk of 5292000 / 4 = 1323000 frames. The
  // source returns 44100 of the 44101 frames, and that short read ends the loop with no second
  // request.
  EXPECT_EQ(source.log.requests, std::vector<int>({44101}));
  std::unique_ptr<AUD_IReader> reader(sound.create_reader());
  EXPECT_EQ(reader->get_length(), 44100);
  EXPECT_EQ(read_all(reader.get()).back(), 44099.0f);
}

TEST(AudioStreamBuffer, ReservesForTheFramesPresentNotTheClaims)
{
  /* A 490-byte WAV of 223 frames claiming 1.7 GHz, and a source claiming 200M frames that holds
   * 10: the buffer grew by the claimed rate and length before (a 2 GiB and an 800 MB block). */
  const std::vector<unsigned char> wav = wav_bytes(1700000000, 223, 5);
  ASSERT_EQ(wav.size(), 490u);
  AUD_FileFactory fast_wav(wav.data(), wav.size());
  GeneratedFactory short_source({44100, 1}, 10, [](long long f, int) { return float(f); });
  short_source.reported_length = 200000000;
  const struct {
    const char *name;
    AUD_IFactory *source;
    int rate, frames;
  } rows[] = {{"wav claiming 1.7 GHz", &fast_wav, 1700000000, 223},
              {"length claiming 200M frames", &short_source, 44100, 10}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The peak is compared with what was in use beforehand, so memory held by other code does not
    // count.
    const size_t before = MEM_bytes_in_use();
    MEM_reset_peak_bytes();
    AUD_StreamBufferFactory sound(row.source);
    // The claim of 200 million frames is capped at one chunk of 5292000 bytes, which fits under 8
    // MiB (8388608 bytes). The block then shrinks to the 10 frames decoded.
    EXPECT_LT(MEM_peak_bytes() - before, size_t(8) << 20);
    EXPECT_EQ(sound.get_specs().rate, row.rate);
    std::unique_ptr<AUD_IReader> reader(sound.create_reader());
    EXPECT_EQ(reader->get_length(), row.frames);
  }
}

TEST(AudioStreamBuffer, UnknownLengthGrowsInChunks)
{
  GeneratedFactory source({44100, 2}, 1000000, [](long long f, int c) { return float(f * 2 + c); });
  source.reported_length = -1;
  AUD_StreamBufferFactory sound(&source);
  /* 5292000 bytes of stereo float frames each step. */
  EXPECT_EQ(source.log.requests, std::vector<int>({661500, 661500}));
  std::unique_ptr<AUD_IReader> reader(sound.create_reader());
  EXPECT_EQ(reader->get_length(), 1000000);
  int n = 1;
  sample_t *data;
  reader->seek(999999);
  reader->read(n, data);
  EXPECT_EQ(data[0], 1999998.0f);
  EXPECT_EQ(data[1], 1999999.0f);
}

TEST(AudioStreamBuffer, RefusesSoundsItCannotHold)
{
  /* No reader at all, and a sound past INT_MAX bytes (stereo: 268435455 frames at most). */
  AUD_FileFactory missing("/nonexistent/quorvix-no-such-sound.wav");
  // The factory reports its frame count as the length, so the length check refuses this sound
  // before any read.
  GeneratedFactory huge({44100, 2}, 300000000, [](long long, int) { return 0.0f; });
  AUD_IFactory *cases[] = {&missing, &huge, nullptr};
  for (AUD_IFactory *source : cases) {
    try {
      AUD_StreamBufferFactory sound(source);
      ADD_FAILURE() << "no exception";
    }
    catch (const AUD_Exception &e) {
      EXPECT_EQ(e.error, AUD_FAIL_READER);
    }
  }
  EXPECT_TRUE(huge.log.requests.empty()) << "refused before decoding";
}

TEST(AudioStreamBuffer, ReadersKeepTheDataAfterTheSoundGoes)
{
  auto sound = buffered_ramp(8, 2);
  std::unique_ptr<AUD_IReader> reader(sound->create_reader());
  // The reader was given the buffer as well as the specs, so destroying the factory must not free
  // the samples it reads.
  sound.reset();
  const std::vector<float> all = read_all(reader.get());
  ASSERT_EQ(all.size(), 16u);
  // The last of the 16 samples is frame 7 on channel 1: 7 + 0.25.
  EXPECT_EQ(all[15], 7.25f);
}

TEST(AudioFileFactory, UndecodableBytesGiveNoReader)
{
  const unsigned char junk[] = "this is no sound file at all";
  const struct {
    const unsigned char *data;
    size_t size;
  } cases[] = {{junk, sizeof(junk)}, {junk, 0}};
  for (const auto &c : cases) {
    AUD_FileFactory sound(c.data, c.size);
    // Constructing the factory succeeds even for junk; the failure appears only here, as a null
    // reader and not as an exception.
    EXPECT_EQ(sound.create_reader(), nullptr);
  }
}
