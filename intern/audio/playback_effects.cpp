/*
 * Builds readers that play a source backwards, forwards and then backwards, or repeatedly. The
 * factories wrap a reader taken from their source and pass a null one on as null. The wrapping
 * readers pull frames from the source inside read(), which may grant fewer frames than asked.
 * Reversal depends on seeking and on a known length, so it takes only buffer readers, while
 * looping seeks the source back to 0 when it runs short.
 */
#include "AUD_PlaybackEffects.h"
#include "AUD_DoubleReader.h"

#include <cstring>

AUD_IReader *AUD_ReverseFactory::create_reader()
{
  AUD_IReader *reader = get_source_reader();
  return reader ? new AUD_ReverseReader(reader) : nullptr;
}

AUD_IReader *AUD_PingPongFactory::create_reader()
{
  AUD_IReader *forward = get_source_reader();
  if (!forward) {
    return nullptr;
  }
  AUD_IReader *reverse = nullptr;
  try {
    // The reverse half needs a reader of its own, since each direction keeps its own place in the
    // source. A source that cannot be reversed throws here and ends as a null result.
    AUD_ReverseFactory backwards(m_factory);
    reverse = backwards.create_reader();
  }
  catch (const AUD_Exception &) {
    reverse = nullptr;
  }
  if (!reverse) {
    delete forward;
    return nullptr;
  }
  return new AUD_DoubleReader(forward, reverse);
}

AUD_IReader *AUD_LoopFactory::create_reader()
{
  AUD_IReader *reader = get_source_reader();
  return reader ? new AUD_LoopReader(reader, m_loop) : nullptr;
}

AUD_ReverseReader::AUD_ReverseReader(AUD_IReader *reader)
    : AUD_EffectReader(reader), m_length(reader->get_length()), m_position(0)
{
  if (reader->get_kind() != AUD_READER_BUFFER || m_length < 0) {
    throw AUD_Exception{AUD_FAIL_READER};
  }
}

void AUD_ReverseReader::read(int &length, sample_t *&buffer)
{
  if (length > m_length - m_position) {
    length = m_length - m_position;
  }
  if (length <= 0) {
    length = 0;
    buffer = m_buffer.get_data();
    return;
  }
  const int channels = m_reader->get_specs().channels;
  // Takes the block that ends where the last one began: with m_length 10, m_position 0 and length
  // 4 it reads frames 6 to 9 and hands them out as 9, 8, 7, 6.
  m_reader->seek(m_length - m_position - length);
  int granted = length;
  sample_t *in;
  m_reader->read(granted, in);
  m_buffer.ensure(size_t(length) * size_t(channels) * sizeof(sample_t));
  sample_t *out = m_buffer.get_data();
  // Frames the source failed to deliver are the last of the block, so reversed they come first: 3
  // of 4 granted gives one silent frame, then 8, 7, 6.
  const int silent = length - granted;
  memset(out, 0, size_t(silent) * size_t(channels) * sizeof(sample_t));
  for (int k = 0; k < granted; k++) {
    memcpy(out + size_t(silent + k) * channels, in + size_t(granted - 1 - k) * channels,
           size_t(channels) * sizeof(sample_t));
  }
  m_position += length;
  buffer = out;
}

AUD_ReaderKind AUD_LoopReader::get_kind()
{
  // An endless loop has no fixed length, so it counts as a stream and AUD_ReverseReader refuses
  // it.
  return m_loop < 0 ? AUD_READER_STREAM : m_reader->get_kind();
}

bool AUD_LoopReader::notify(AUD_ReaderMessage &message)
{
  if (message.type == AUD_MESSAGE_LOOP) {
    m_loop = message.loopcount;
    m_samples = int(message.time * m_reader->get_specs().rate);
    m_reader->notify(message);
    return true;
  }
  return m_reader->notify(message);
}

void AUD_LoopReader::read(int &length, sample_t *&buffer)
{
  if (length < 0) {
    length = 0;
  }
  // A negative m_samples means no time limit; otherwise it counts down to 0, after which reads
  // grant nothing.
  if (m_samples >= 0) {
    if (length > m_samples) {
      length = m_samples;
    }
    m_samples -= length;
  }
  const int wanted = length;
  m_reader->read(length, buffer);
  if (length == wanted || m_loop == 0) {
    return;
  }
  const size_t frame = size_t(m_reader->get_specs().channels) * sizeof(sample_t);
  m_buffer.ensure(size_t(wanted) * frame);
  unsigned char *out = reinterpret_cast<unsigned char *>(m_buffer.get_data());
  int filled = length;
  memcpy(out, buffer, size_t(filled) * frame);
  while (filled < wanted) {
    if (m_loop == 0) {
      break;
    }
    if (m_loop > 0) {
      m_loop--;
    }
    m_reader->seek(0);
    int more = wanted - filled;
    sample_t *in;
    m_reader->read(more, in);
    // An empty source would otherwise keep an endless loop spinning here.
    if (more <= 0) {
      break;
    }
    memcpy(out + size_t(filled) * frame, in, size_t(more) * frame);
    filled += more;
  }
  length = filled;
  buffer = m_buffer.get_data();
}
