/* Sends a message from its owner once per positive event: a fixed body, or the text of one of
 * the owner's properties. An empty receiver sends to everybody. */
#pragma once

#include "SCA_IActuator.h"
#include "TextString.h"

class NG_NetScene;

class DV_NetworkMessageActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_NetworkMessageActuator")

  static constexpr int KIND = 13;

  DV_NetworkMessageActuator(SCA_IObject *owner, NG_NetScene *hub, const TextString &receiver,
                            const TextString &subject, bool body_is_property,
                            const TextString &body);

  bool Step() override;
  void MoveToNetworkScene(NG_NetScene *hub) override { m_hub = hub; }
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  DV_NetworkMessageActuator(const DV_NetworkMessageActuator &other) = default;

  NG_NetScene *m_hub;
  TextString m_receiver;
  TextString m_subject;
  bool m_body_is_property;
  TextString m_body;
};
