/* Writes a random value of a chosen distribution into an existing property of its object, once
 * per positive event. Replicas share the generator. */
#pragma once

#include "SCA_IActuator.h"

#include <cstdint>

/* Draws a value of the chosen distribution and carries it as a tagged Drawn from DrawValue to the
   code that stores it. The generator is reference counted and shared with replicas, so a draw by
   one holder advances the sequence for the others. The distribution, its parameters and the
   property name belong to each actuator. */
class SCA_RandomSource;

class SCA_RandomActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("SCA_RandomActuator")

  SCA_RandomActuator(const SCA_RandomActuator &other) = default;

  enum Distribution {
    KX_RANDOMACT_BOOL_CONST = 1,
    KX_RANDOMACT_BOOL_UNIFORM = 2,
    KX_RANDOMACT_BOOL_BERNOUILLI = 3,
    KX_RANDOMACT_INT_CONST = 4,
    KX_RANDOMACT_INT_UNIFORM = 5,
    KX_RANDOMACT_INT_POISSON = 6,
    KX_RANDOMACT_FLOAT_CONST = 7,
    KX_RANDOMACT_FLOAT_UNIFORM = 8,
    KX_RANDOMACT_FLOAT_NORMAL = 9,
    KX_RANDOMACT_FLOAT_NEGATIVE_EXPONENTIAL = 10,
  };

  SCA_RandomActuator(SCA_IObject *owner, int seed, int distribution, float parameter1,
                     float parameter2, const TextString &property_name);
  ~SCA_RandomActuator() override;

  bool Step() override;
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  /* The default copy constructor duplicates m_source without counting it, so a replica needs its
     own AddReference; otherwise the first release could delete a generator still in use. */
  void PrepareReplica() override;

  void SetDistribution(int distribution, float parameter1, float parameter2);
  int GetDistribution() const { return m_distribution; }
  float Parameter1() const { return m_parameter1; }
  float Parameter2() const { return m_parameter2; }
  int Seed() const;
  void Reseed(int seed);
  static int CheckProperty(PyObjectPlus *self, const ScriptAttributeDef *def);

private:
  /* Only the field named by kind has meaning: Int(7) sets i to 7 and leaves b false and f 0. The
     default NONE stands for no value. */
  struct Drawn {
    enum Kind { NONE, BOOL, INT, FLOAT } kind = NONE;
    bool b = false;
    int64_t i = 0;
    float f = 0;
    static Drawn Bool(bool value)
    {
      Drawn d;
      d.kind = BOOL;
      d.b = value;
      return d;
    }
    /* 64 bits hold a full unsigned draw: 4294967295 stays positive here, while a 32-bit int could
       not represent it. */
    static Drawn Int(int64_t value)
    {
      Drawn d;
      d.kind = INT;
      d.i = value;
      return d;
    }
    static Drawn Float(float value)
    {
      Drawn d;
      d.kind = FLOAT;
      d.f = value;
      return d;
    }
  };

  void EnforceLimits();
  Drawn DrawValue();

  TextString m_property_name;
  /* Reset whenever m_property_name is written. */
  CValuePropertyCache m_property_cache;
  float m_parameter1;
  float m_parameter2;
  SCA_RandomSource *m_source;
  /* Copied at replication and independent afterwards, unlike the shared m_source. */
  int m_bit_index = 0;
  int m_current = 0;
  int m_distribution;
};
