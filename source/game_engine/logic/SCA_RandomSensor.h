/* Fires on changes of a pseudo-random bit stream, one bit every frequency + 1 evaluations.
 * Replicas share the generator. */
#pragma once

#include "SCA_ISensor.h"

#include <cstdint>

/* Takes single bits from a shared generator and holds the latest in m_last_draw, which
   ReadsPositive combines with invert. The word, bit position and counter belong to each sensor, so
   replicas advance separately while drawing from one sequence. */
class SCA_RandomSource;

class SCA_RandomSensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("SCA_RandomSensor")

  SCA_RandomSensor(const SCA_RandomSensor &other) = default;

  SCA_RandomSensor(SCA_EventManager *manager, SCA_IObject *owner, int seed);
  ~SCA_RandomSensor() override;

  bool EvaluateSensor() override;
  bool ReadsPositive() override { return m_last_draw != m_invert; }
  void ResetSensor() override;
  void PrepareReplica() override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  bool LastDraw() const { return m_last_draw; }
  int Seed() const;
  void Reseed(int seed);

private:
  uint32_t m_current = 0;
  int m_bit_index = 0;
  /* With a frequency of 2, a new bit comes on every third evaluation. */
  int m_counter = 0;
  SCA_RandomSource *m_source;
  bool m_last_draw = false;
};
