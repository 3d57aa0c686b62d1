/* Base of the factories that wrap another sound; the source is not owned. */
#pragma once

#include "AUD_IFactory.h"

class AUD_EffectFactory : public AUD_IFactory {
 public:
  explicit AUD_EffectFactory(AUD_IFactory *factory) : m_factory(factory) {}
  AUD_IFactory *get_factory() const
  {
    return m_factory;
  }

 protected:
  AUD_IReader *get_source_reader()
  {
    return m_factory ? m_factory->create_reader() : nullptr;
  }

  AUD_IFactory *m_factory;
};
