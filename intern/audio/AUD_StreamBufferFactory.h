/* Holds a whole sound decoded in memory and makes buffer readers over it. */
#pragma once

#include "AUD_Buffer.h"
#include "AUD_IFactory.h"

class AUD_StreamBufferFactory : public AUD_IFactory {
 public:
  /* Throws AUD_FAIL_READER when the source makes no reader or decodes past INT_MAX bytes. */
  explicit AUD_StreamBufferFactory(AUD_IFactory *factory);
  AUD_IReader *create_reader() override;
  AUD_StreamSpecs get_specs() const
  {
    return m_specs;
  }

 private:
  AUD_BufferShare m_buffer;
  AUD_StreamSpecs m_specs;
};
