/* The script view of one pose channel of an armature's game pose; its attributes read and write
 * the channel itself. */
#pragma once

#include "PyObjectPlus.h"

class QV_ArmatureObject;
struct bPoseChannel;

class QV_ArmatureChannel : public PyObjectPlus
{
public:
  GUARDED_CLASS_ALLOC("QV_ArmatureChannel")

  QV_ArmatureChannel(QV_ArmatureObject *armature, bPoseChannel *posechannel)
      : m_posechannel(posechannel), m_armature(armature)
  {
  }

  bPoseChannel *GetPoseChannel() const { return m_posechannel; }
  QV_ArmatureObject *GetArmature() const { return m_armature; }
  PyTypeObject *TypeRecord() override { return ScriptType(); }
  PyObject *SharedProxy() override;
  PyObject *ReprText() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  bPoseChannel *m_posechannel;
  QV_ArmatureObject *m_armature;
};
