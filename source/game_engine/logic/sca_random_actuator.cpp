/*
 * Draws a random value when stepped and writes it to a named property of the owner. Step gets the
 * value from DrawValue, looks the property up and assigns a bool, int or float according to the
 * kind drawn. The constructor and SetDistribution both end in EnforceLimits, which fits the
 * parameters to the distribution. The random source is reference counted and shared by an actuator
 * and its replicas, so a draw or reseed through one changes what the others get next.
 */
#include "SCA_RandomActuator.h"

#include "BoolValue.h"
#include "FloatValue.h"
#include "IntValue.h"
#include "SCA_IObject.h"
#include "SCA_RandomSource.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

SCA_RandomActuator::SCA_RandomActuator(SCA_IObject *owner, int seed, int distribution,
                                       float parameter1, float parameter2,
                                       const TextString &property_name)
    : SCA_IActuator(owner, 12), m_property_name(property_name), m_parameter1(parameter1),
      m_parameter2(parameter2), m_source(new SCA_RandomSource(seed)), m_distribution(distribution)
{
  EnforceLimits();
}

SCA_RandomActuator::~SCA_RandomActuator()
{
  if (m_source != nullptr) {
    m_source->ReleaseReference();
  }
}

CValue *SCA_RandomActuator::MakeReplica()
{
  SCA_RandomActuator *replica = new SCA_RandomActuator(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}

// Completes a member-wise copy. The copied source pointer needs a reference of its own because
// each destructor releases one, and the property cache is emptied so that the replica does its own
// lookup.
void SCA_RandomActuator::PrepareReplica()
{
  SCA_IActuator::PrepareReplica();
  m_property_cache = CValuePropertyCache{};
  if (m_source != nullptr) {
    m_source->AddReference();
  }
}

int SCA_RandomActuator::Seed() const
{
  return m_source ? m_source->Seed() : 0;
}

void SCA_RandomActuator::Reseed(int seed)
{
  if (m_source != nullptr) {
    m_source->Reseed(seed);
  }
}

void SCA_RandomActuator::SetDistribution(int distribution, float parameter1, float parameter2)
{
  m_distribution = distribution;
  m_parameter1 = parameter1;
  m_parameter2 = parameter2;
  EnforceLimits();
}

// Clamps only what the chosen distribution needs: a Bernoulli probability of 4 becomes 1, and a
// negative Poisson mean becomes 0. The other distributions keep their parameters as given.
void SCA_RandomActuator::EnforceLimits()
{
  switch (m_distribution) {
    case KX_RANDOMACT_BOOL_BERNOUILLI:
      m_parameter1 = std::clamp(m_parameter1, 0.0f, 1.0f);
      break;
    case KX_RANDOMACT_INT_POISSON:
    case KX_RANDOMACT_FLOAT_NEGATIVE_EXPONENTIAL:
      m_parameter1 = std::max(m_parameter1, 0.0f);
      break;
    case KX_RANDOMACT_FLOAT_NORMAL:
      m_parameter2 = std::max(m_parameter2, 0.0f);
      break;
    default:
      break;
  }
}

SCA_RandomActuator::Drawn SCA_RandomActuator::DrawValue()
{
  SCA_RandomSource &source = *m_source;
  switch (m_distribution) {
    case KX_RANDOMACT_BOOL_CONST:
      return Drawn::Bool(m_parameter1 >= 0.5f);
    case KX_RANDOMACT_BOOL_UNIFORM: {
      bool value;
      // One 32-bit draw serves 32 booleans, lowest bit first, each inverted. When the bits run
      // out, a new word is drawn and its bit 0 used at once, which is why the index restarts at 1.
      if (m_bit_index < 32) {
        value = !((uint32_t(m_current) >> m_bit_index) & 1u);
        m_bit_index++;
      }
      else {
        m_current = int(source.Draw());
        m_bit_index = 1;
        value = !(uint32_t(m_current) & 1u);
      }
      return Drawn::Bool(value);
    }
    case KX_RANDOMACT_BOOL_BERNOUILLI:
      return Drawn::Bool(source.DrawUnit() < m_parameter1);
    case KX_RANDOMACT_INT_CONST:
      return Drawn::Int(int64_t(std::floor(m_parameter1)));
    case KX_RANDOMACT_INT_UNIFORM:
      // The + 1 makes the upper bound inclusive: with bounds 1 and 6, a unit draw of 0.99 gives 1
      // + 0.99 * 6 = 6.94, which floors to 6.
      return Drawn::Int(int64_t(
          std::floor(m_parameter1 + source.DrawUnit() * (m_parameter2 - m_parameter1 + 1))));
    case KX_RANDOMACT_INT_POISSON: {
      // Counts how many unit draws can be multiplied before the product falls below e^-mean. For
      // mean 1 the threshold is about 0.368, so draws of 0.8, 0.7 and 0.5 give 0.8, 0.56 and 0.28,
      // and the result is 2. The FLT_MIN floor matters for a large mean, where exp underflows to 0
      // and the loop would never end.
      const float threshold = std::max(std::exp(-m_parameter1), FLT_MIN);
      int n = 0;
      for (float w = source.DrawUnit(); w >= threshold; w *= source.DrawUnit()) {
        n++;
      }
      return Drawn::Int(n);
    }
    case KX_RANDOMACT_FLOAT_CONST:
      return Drawn::Float(m_parameter1);
    case KX_RANDOMACT_FLOAT_UNIFORM:
      return Drawn::Float(m_parameter1 + source.DrawUnit() * (m_parameter2 - m_parameter1));
    case KX_RANDOMACT_FLOAT_NORMAL: {
      // Seed 0 fills the source with zeros and each draw is 0. A unit draw stuck at 0 gives s = 2
      // every time, so the loop below would never end; the mean is returned instead.
      if (source.Seed() == 0) {
        return Drawn::Float(m_parameter1);
      }
      float x, y, s;
      // Polar method: points in the square from -1 to 1 are drawn until one lies inside the unit
      // circle. The centre is refused too, because s = 0 would break the logarithm and the
      // division.
      do {
        x = 2 * source.DrawUnit() - 1;
        y = 2 * source.DrawUnit() - 1;
        s = x * x + y * y;
      } while (!(s > 0 && s < 1));
      return Drawn::Float(m_parameter2 * (x * std::sqrt(-2 * std::log(s) / s)) + m_parameter1);
    }
    case KX_RANDOMACT_FLOAT_NEGATIVE_EXPONENTIAL:
      // Inverse transform: a unit draw of 0.5 with mean 2 gives 0.693 * 2 = 1.386. Taking 1 - u
      // turns a draw of 0 into 0 instead of the logarithm of zero.
      return Drawn::Float(-std::log(1 - source.DrawUnit()) * m_parameter1);
    default: {
      // The flag is shared by all random actuators, so the message appears once per run of the
      // program, not once per actuator.
      static bool reported = false;
      if (!reported) {
        printf("RandomActuator '%s' has an unknown distribution.\n", ValueName().Text());
        reported = true;
      }
      return Drawn();
    }
  }
}

bool SCA_RandomActuator::Step()
{
  if (TakeNegativeOnly() || m_source == nullptr) {
    return false;
  }
  // The draw comes before the property lookup, so a missing property can still advance the shared
  // source.
  const Drawn drawn = DrawValue();
  CValue *property = m_owner ? m_owner->FindProperty(m_property_name, m_property_cache) : nullptr;
  if (property == nullptr) {
    return false;
  }
  /* Assigning copies the number or text out, so the value need not outlive the call. */
  switch (drawn.kind) {
    case Drawn::BOOL: {
      CBoolValue value(drawn.b);
      property->AssignFrom(&value);
      break;
    }
    case Drawn::INT: {
      CIntValue value(drawn.i);
      property->AssignFrom(&value);
      break;
    }
    case Drawn::FLOAT: {
      CFloatValue value(drawn.f);
      property->AssignFrom(&value);
      break;
    }
    default:
      break;
  }
  return false;
}
