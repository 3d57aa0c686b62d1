/* Constrains its owner every update: a local coordinate within limits, a local axis within an
 * angle band around a direction, a distance kept from the surface a ray hits, or a spring
 * field pushing a dynamic owner off the surface below it. */
#pragma once

#include "SCA_IActuator.h"

#include "MT_Vector3.h"

class DV_GameObject;
struct DV_ClientObjectInfo;
class DV_RayCast;

class DV_ConstraintActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_ConstraintActuator")

  enum { KIND = 10 };
  enum Mode {
    NONE = 0,
    LOCX = 1,
    LOCZ = 3,
    DIRPX = 7,
    DIRNZ = 12,
    ORIX = 13,
    ORIY = 14,
    ORIZ = 15,
    FHPX = 16,
    FHNZ = 21,
  };
  enum Option {
    NORMAL = 64,
    MATERIAL = 128,
    PERMANENT = 256,
    DISTANCE = 512,
    LOCAL = 1024,
    DOROTFH = 2048,
  };

  DV_ConstraintActuator(SCA_IObject *owner, int damp, int rotation_damp, float minimum,
                        float maximum, const MT_Vector3 &reference_direction, int mode, int time,
                        int option, const char *name);
  ~DV_ConstraintActuator() override = default;

  CValue *MakeReplica() override;
  bool Step(double current_time, bool frame) override;
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  static int CheckDirection(PyObjectPlus *self, const ScriptAttributeDef *def);

  /* Ray-cast callbacks: which bodies may be hit, and whether the first one qualifies. */
  bool NeedRayCast(DV_ClientObjectInfo *client);
  bool RayHit(DV_ClientObjectInfo *client, DV_RayCast *result, void *data);

  int Mode() const { return m_mode; }
  float Minimum() const { return m_minimum; }
  float Maximum() const { return m_maximum; }
  DV_GameObject *HitObject() const { return m_hit_object; }

protected:
  DV_ConstraintActuator(const DV_ConstraintActuator &other) = default;

  bool LocationLimit(DV_GameObject *owner, double filter);
  bool OrientationLimit(DV_GameObject *owner, double filter);
  bool DistanceKeeping(DV_GameObject *owner, double filter);
  bool ForceField(DV_GameObject *owner);

  int m_damp;
  int m_rotation_damp;
  float m_minimum;
  float m_maximum;
  float m_minimum_sine = 0.0f;
  float m_maximum_sine = 0.0f;
  float m_reference_direction[3];
  MT_Vector3 m_reference_vector;
  int m_mode;
  int m_active_time;
  int m_current_time = 0;
  int m_option;
  TextString m_name;
  DV_GameObject *m_hit_object = nullptr;
};
