/* The game object of a mesh object: owns at most one deformer, which writes the object's own
 * vertices into its mesh slots, and arbitrates the shape actions of one frame. */
#pragma once

#include "DV_GameObject.h"

#include <vector>

class QV_BlendedActuator;

class QV_DeformableGameObject : public DV_GameObject
{
public:
  GUARDED_CLASS_ALLOC("QV_DeformableGameObject")

  QV_DeformableGameObject(Object *object, void *scene, const SG_CallbackSet &callbacks);
  ~QV_DeformableGameObject() override;

  RAS_Deformer *GetDeformer() override;
  /* Takes ownership and hands it to each of the object's mesh slots. */
  void SetDeformer(RAS_Deformer *deformer) override;
  void RelinkLogic(const std::map<SCA_IObject *, SCA_IObject *> &object_map) override;
  CValue *MakeReplica() override;

  double GetLastFrame() const { return m_lastframe; }
  void SetLastFrame(double time) { m_lastframe = time; }
  bool ClaimActionFrame(QV_BlendedActuator *actuator, short priority, double time);
  /* The current value of every relative shape key of the deformer's mesh; false when none. */
  bool GetShape(std::vector<float> &shape);
  Object *GetDeformedDocumentObject() const { return m_objDocument; }

protected:
  QV_DeformableGameObject(const QV_DeformableGameObject &other);

private:
  RAS_Deformer *m_pDeformer = nullptr;
  QV_BlendedActuator *m_activeAct = nullptr;
  double m_lastframe = 0.0;
  Object *m_objDocument;
  short m_activePriority = 9999;
};
