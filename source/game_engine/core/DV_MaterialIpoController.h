/* Material colour and factor curves, for the materials of the object's first mesh: one
 * material by its name hash, or all of them (hash 0). */
#pragma once

#include "DV_CurveController.h"

#include "MT_Vector3.h"
#include "MT_Vector4.h"

class DV_MaterialIpoController : public DV_CurveController
{
public:
  GUARDED_CLASS_ALLOC("DV_MaterialIpoController")

  explicit DV_MaterialIpoController(unsigned int name_hash)
      : DV_CurveController(true), m_material_hash(name_hash)
  {
  }
  bool Update(double time) override;
  SG_Controller *MakeReplica(SG_IObject *) override { return DV_ReplicateCurveController(this); }
  unsigned int MaterialHash() const { return m_material_hash; }

  MT_Vector4 m_rgba{0.0, 0.0, 0.0, 0.0};
  MT_Vector3 m_specrgb{0.0, 0.0, 0.0};
  double m_hard = 0.0;
  double m_spec = 0.0;
  double m_ref = 0.0;
  double m_emit = 0.0;
  double m_alpha = 0.0;

private:
  unsigned int m_material_hash;
};
