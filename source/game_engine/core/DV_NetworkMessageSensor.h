/* Fires while messages for its owner's name, or for everybody, arrive in its scene's hub, and
 * once more in the first frame without; offers their bodies and subjects to scripts. */
#pragma once

#include "SCA_ISensor.h"
#include "TextString.h"

class CListValue;
class NG_NetScene;

class DV_NetworkMessageSensor : public SCA_ISensor
{
public:
  GUARDED_CLASS_ALLOC("DV_NetworkMessageSensor")

  /* An empty subject accepts any. */
  DV_NetworkMessageSensor(SCA_EventManager *manager, NG_NetScene *hub, SCA_IObject *owner,
                          const TextString &subject);
  ~DV_NetworkMessageSensor() override;

  bool EvaluateSensor() override;
  /* The invert option is not applied. */
  bool ReadsPositive() override { return m_up; }
  void ResetSensor() override { m_up = false; }
  void MoveToNetworkScene(NG_NetScene *hub) override { m_hub = hub; }
  CValue *MakeReplica() override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

  int FrameMessageCount() const { return m_frame_message_count; }
  CListValue *BodyList() const { return m_body_list; }
  CListValue *SubjectList() const { return m_subject_list; }

private:
  DV_NetworkMessageSensor(const DV_NetworkMessageSensor &other);
  void DropLists();

  NG_NetScene *m_hub;
  TextString m_subject;
  int m_frame_message_count = 0;
  bool m_up = false;
  CListValue *m_body_list = nullptr;
  CListValue *m_subject_list = nullptr;
};
