/* Lamp energy, colour and distance curves, written into the lamp's light record. */
#pragma once

#include "DV_CurveController.h"

class DV_LightIpoSGController : public DV_CurveController
{
public:
  GUARDED_CLASS_ALLOC("DV_LightIpoSGController")

  enum { ENERGY = 1, COLOUR = 2, DISTANCE = 4 };

  DV_LightIpoSGController() : DV_CurveController(true) {}
  bool Update(double time) override;
  SG_Controller *MakeReplica(SG_IObject *) override { return DV_ReplicateCurveController(this); }
  void SetModifyFlags(int flags) { m_modify = flags; }

  double m_energy = 0.0;
  double m_col_rgb[3] = {0.0, 0.0, 0.0};
  double m_dist = 0.0;

private:
  int m_modify = 0;
};
