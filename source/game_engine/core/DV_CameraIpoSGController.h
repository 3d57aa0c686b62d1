/* Camera lens and clipping curves; a change makes the renderer compute a new projection. */
#pragma once

#include "DV_CurveController.h"

class DV_CameraIpoSGController : public DV_CurveController
{
public:
  GUARDED_CLASS_ALLOC("DV_CameraIpoSGController")

  enum { LENS = 1, CLIP_START = 2, CLIP_END = 4 };

  DV_CameraIpoSGController() : DV_CurveController(true) {}
  bool Update(double time) override;
  SG_Controller *MakeReplica(SG_IObject *) override { return DV_ReplicateCurveController(this); }
  void SetModifyFlags(int flags) { m_modify = flags; }

  double m_lens = 0.0;
  double m_clipstart = 0.0;
  double m_clipend = 0.0;

private:
  int m_modify = 0;
};
