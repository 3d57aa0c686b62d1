/*
 * Mixes a stream from its own channel count to a wanted one through a matrix of weights. The
 * factory builds and caches one matrix per input channel count; a reader copies it, scales the
 * rows and multiplies each frame by them. Because the copy belongs to the reader, the factory can
 * rebuild or free its own while readers live on.
 */
#include "AUD_ChannelMapperFactory.h"

#include <cstring>

AUD_ChannelMapperFactory::~AUD_ChannelMapperFactory()
{
  for (float *mapping : m_mapping) {
    if (mapping) {
      MEM_free_block(mapping);
    }
  }
}

const float *AUD_ChannelMapperFactory::get_mapping(int ic)
{
  if (ic < 1 || ic > max_channels) {
    return nullptr;
  }
  const int oc = m_specs.channels;
  float *&mapping = m_mapping[ic - 1];
  // A cached matrix fits only the output count it was built for, which m_rows records; a change of
  // m_specs.channels forces a rebuild.
  if (mapping && m_rows[ic - 1] == oc) {
    return mapping;
  }
  if (mapping) {
    MEM_free_block(mapping);
  }
  mapping = static_cast<float *>(
      MEM_alloc_block(sizeof(float) * size_t(oc > 0 ? oc : 1) * size_t(ic), "AUD_mapping"));
  if (!mapping) {
    throw std::bad_alloc();
  }
  m_rows[ic - 1] = oc;
  for (int o = 0; o < oc; o++) {
    for (int k = 0; k < ic; k++) {
      // Equal channel numbers pass straight through, and mono on either side connects to
      // everything: 2 to 1 gives {1, 1}, while 6 to 2 keeps just the first two inputs.
      mapping[o * ic + k] = (k == o || oc == 1 || ic == 1) ? 1.0f : 0.0f;
    }
  }
  return mapping;
}

AUD_IReader *AUD_ChannelMapperFactory::create_reader()
{
  AUD_IReader *reader = get_source_reader();
  if (!reader) {
    return nullptr;
  }
  const float *mapping = get_mapping(reader->get_specs().channels);
  if (!mapping || m_specs.channels < 1) {
    delete reader;
    return nullptr;
  }
  return new AUD_ChannelMapperReader(reader, mapping, m_specs.channels);
}

AUD_ChannelMapperReader::AUD_ChannelMapperReader(AUD_IReader *reader, const float *mapping,
                                                 int out_channels)
    : AUD_EffectReader(reader), m_out(out_channels), m_matrix(nullptr)
{
  const AUD_StreamSpecs specs = reader->get_specs();
  m_rate = specs.rate;
  m_in = specs.channels;
  const size_t count = size_t(m_in) * size_t(m_out);
  m_matrix = static_cast<float *>(MEM_alloc_block(sizeof(float) * count, "AUD_mapping"));
  if (!m_matrix) {
    throw std::bad_alloc();
  }
  memcpy(m_matrix, mapping, sizeof(float) * count);
  for (int o = 0; o < m_out; o++) {
    float *row = m_matrix + o * m_in;
    float sum = 0.0f;
    for (int k = 0; k < m_in; k++) {
      sum += row[k];
    }
    // Rows are scaled to sum to 1, so {1, 1} becomes {0.5, 0.5} and the mix gets no louder than
    // its inputs. An output with no input keeps its zeros and stays silent.
    if (sum > 0.0f) {
      for (int k = 0; k < m_in; k++) {
        row[k] /= sum;
      }
    }
  }
}

AUD_ChannelMapperReader::~AUD_ChannelMapperReader()
{
  MEM_free_block(m_matrix);
}

void AUD_ChannelMapperReader::read(int &length, sample_t *&buffer)
{
  sample_t *in;
  m_reader->read(length, in);
  m_buffer.ensure(size_t(length) * size_t(m_out) * sizeof(sample_t));
  sample_t *out = m_buffer.get_data();
  for (int j = 0; j < length; j++) {
    const sample_t *frame = in + size_t(j) * m_in;
    for (int o = 0; o < m_out; o++) {
      const float *row = m_matrix + o * m_in;
      float sum = 0.0f;
      int k = 0;
      for (; k + 4 <= m_in; k += 4) {
        sum += frame[k] * row[k] + frame[k + 1] * row[k + 1] + frame[k + 2] * row[k + 2] +
               frame[k + 3] * row[k + 3];
      }
      for (; k < m_in; k++) {
        sum += frame[k] * row[k];
      }
      out[size_t(j) * m_out + o] = sum;
    }
  }
  buffer = out;
}
