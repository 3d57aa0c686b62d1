/*
 * Takes a random boolean at intervals and reports whether it differs from the one before.
 * EvaluateSensor uses up a 32-bit draw bit by bit, and ResetSensor starts over with a fresh one.
 * Replicas share the reference-counted source, so a draw by one advances the sequence for the
 * others.
 */
#include "SCA_RandomSensor.h"

#include "SCA_RandomSource.h"

SCA_RandomSensor::SCA_RandomSensor(SCA_EventManager *manager, SCA_IObject *owner, int seed)
    : SCA_ISensor(owner, manager), m_source(new SCA_RandomSource(seed))
{
  m_current = m_source ? m_source->Draw() : 0;
}

SCA_RandomSensor::~SCA_RandomSensor()
{
  if (m_source != nullptr) {
    m_source->ReleaseReference();
  }
}

void SCA_RandomSensor::PrepareReplica()
{
  SCA_ISensor::PrepareReplica();
  if (m_source != nullptr) {
    m_source->AddReference();
  }
}

CValue *SCA_RandomSensor::MakeReplica()
{
  SCA_RandomSensor *replica = new SCA_RandomSensor(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
    // The reset draws a new word, so the replica does not replay the bits copied from the
    // original.
    replica->ResetSensor();
  }
  return replica;
}

void SCA_RandomSensor::ResetSensor()
{
  m_bit_index = 0;
  m_counter = 0;
  m_last_draw = false;
  m_current = m_source ? m_source->Draw() : 0;
}

int SCA_RandomSensor::Seed() const
{
  return m_source ? m_source->Seed() : 0;
}

void SCA_RandomSensor::Reseed(int seed)
{
  if (m_source != nullptr) {
    // The word already held in m_current is still used up first; the new seed shows from the next
    // draw on.
    m_source->Reseed(seed);
  }
}

bool SCA_RandomSensor::EvaluateSensor()
{
  m_counter++;
  // A frequency of 0 takes a bit at each call, while 2 skips two calls and takes one on the third.
  if (m_counter <= m_frequency) {
    return false;
  }
  m_counter = 0;
  const bool old = m_last_draw;
  if (m_bit_index < 32) {
    m_last_draw = !((m_current >> m_bit_index) & 1u);
    m_bit_index++;
  }
  else {
    m_current = m_source ? m_source->Draw() : 0;
    m_bit_index = 1;
    m_last_draw = !(m_current & 1u);
  }
  return m_last_draw != old;
}
