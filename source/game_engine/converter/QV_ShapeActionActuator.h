/* Plays the shape-key animation of a mesh from the logic: the key's own curves set the key
 * values at the actuator's frame, mixed into the values shown before over the mix length; the
 * object's shape deformer then mixes the keys. */
#pragma once

#include "QV_BlendedActuator.h"

#include <vector>

class QV_ShapeActionActuator : public QV_BlendedActuator
{
public:
  GUARDED_CLASS_ALLOC("QV_ShapeActionActuator")

  enum { KIND = 20 };

  QV_ShapeActionActuator(SCA_IObject *owner, const TextString &property_name,
                         const TextString &frame_property_name, float start, float end,
                         bAction *action, short play_type, short blendin, short priority,
                         float stride);

  CValue *MakeReplica() override;

  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

protected:
  QV_ShapeActionActuator(const QV_ShapeActionActuator &other) = default;
  bool ApplyFrame(double time, bool &keepgoing) override;
  const char *Label() const override { return "Shape Action Actuator"; }

private:
  std::vector<float> m_blendshape;
};
