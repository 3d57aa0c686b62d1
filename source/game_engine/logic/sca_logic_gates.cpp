/*
 * Each gate reduces the states of its linked sensors to one boolean and hands it to
 * SendToActuators. Two helpers do the reading: a count that stops at a limit, and an all-positive
 * test that stops at the first sensor that is not positive. With no sensors linked, AND, NOR and
 * XNOR send true, while OR, NAND and XOR send false.
 */
#include "SCA_LogicGates.h"

#include "SCA_ISensor.h"

namespace
{

/* Positive sensors counted up to the limit, in link order. */
int positive_count(const std::vector<SCA_ISensor *> &sensors, int limit)
{
  int count = 0;
  for (SCA_ISensor *sensor : sensors) {
    if (sensor->State() && ++count >= limit) {
      break;
    }
  }
  return count;
}

bool all_positive(const std::vector<SCA_ISensor *> &sensors)
{
  for (SCA_ISensor *sensor : sensors) {
    if (!sensor->State()) {
      return false;
    }
  }
  return true;
}

template <typename T> CValue *gate_replica(T *gate)
{
  // T is the concrete gate type, so its own copy constructor runs and the replica keeps its class.
  T *replica = new T(*gate);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}

}  // namespace

void SCA_ANDController::RunController(SCA_LogicManager *manager)
{
  SendToActuators(manager, all_positive(m_linked_sensors));
}

void SCA_ORController::RunController(SCA_LogicManager *manager)
{
  SendToActuators(manager, positive_count(m_linked_sensors, 1) >= 1);
}

void SCA_NANDController::RunController(SCA_LogicManager *manager)
{
  SendToActuators(manager, !m_linked_sensors.empty() && !all_positive(m_linked_sensors));
}

void SCA_NORController::RunController(SCA_LogicManager *manager)
{
  SendToActuators(manager, positive_count(m_linked_sensors, 1) == 0);
}

void SCA_XORController::RunController(SCA_LogicManager *manager)
{
  // A limit of 2 is enough to tell one from several: with states 1, 0, 1, 1 the count stops at the
  // third sensor with 2, and false is sent.
  SendToActuators(manager, positive_count(m_linked_sensors, 2) == 1);
}

void SCA_XNORController::RunController(SCA_LogicManager *manager)
{
  SendToActuators(manager, positive_count(m_linked_sensors, 2) != 1);
}

CValue *SCA_ANDController::MakeReplica()
{
  return gate_replica(this);
}
CValue *SCA_ORController::MakeReplica()
{
  return gate_replica(this);
}
CValue *SCA_NANDController::MakeReplica()
{
  return gate_replica(this);
}
CValue *SCA_NORController::MakeReplica()
{
  return gate_replica(this);
}
CValue *SCA_XORController::MakeReplica()
{
  return gate_replica(this);
}
CValue *SCA_XNORController::MakeReplica()
{
  return gate_replica(this);
}
