/* Object colour curves: channels without a curve give 0. */
#pragma once

#include "DV_CurveController.h"

#include "MT_Vector4.h"

/* Gathers the colour in m_rgba, which is public so that code building interpolators can aim them
   at its components. */
class DV_ObColorIpoSGController : public DV_CurveController
{
public:
  GUARDED_CLASS_ALLOC("DV_ObColorIpoSGController")

  DV_ObColorIpoSGController() : DV_CurveController(false) {}
  bool Update(double time) override;
  SG_Controller *MakeReplica(SG_IObject *) override { return DV_ReplicateCurveController(this); }

  MT_Vector4 m_rgba{0.0, 0.0, 0.0, 0.0};
};
