/* Base of the conversion factories (channel mapper, resamplers, converter): the source is a
 * reader handed in once, or a factory. */
#pragma once

#include "AUD_IFactory.h"

class AUD_MixerFactory : public AUD_IFactory {
 public:
  AUD_MixerFactory(AUD_IReader *reader, AUD_OutputSpecs specs)
      : m_reader(reader), m_factory(nullptr), m_specs(specs)
  {
  }
  AUD_MixerFactory(AUD_IFactory *factory, AUD_OutputSpecs specs)
      : m_reader(nullptr), m_factory(factory), m_specs(specs)
  {
  }
  explicit AUD_MixerFactory(AUD_OutputSpecs specs)
      : m_reader(nullptr), m_factory(nullptr), m_specs(specs)
  {
  }
  ~AUD_MixerFactory() override
  {
    delete m_reader;
  }

  AUD_OutputSpecs get_specs() const
  {
    return m_specs;
  }
  /* Holds `reader` for the next create_reader, dropping one not taken. */
  void set_reader(AUD_IReader *reader)
  {
    delete m_reader;
    m_reader = reader;
  }

 protected:
  /* A held reader is handed out once; then the factory's readers. */
  AUD_IReader *get_source_reader()
  {
    if (m_reader) {
      AUD_IReader *reader = m_reader;
      m_reader = nullptr;
      return reader;
    }
    return m_factory ? m_factory->create_reader() : nullptr;
  }

  AUD_IReader *m_reader;
  AUD_IFactory *m_factory;
  AUD_OutputSpecs m_specs;
};
