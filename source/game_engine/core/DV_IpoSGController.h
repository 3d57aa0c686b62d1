/* Location, rotation and scaling curves and their deltas, applied to the object's local
 * transform: absolutely, added to the pose the animation started from (in its axes when local),
 * or as force and torque on its physics body. */
#pragma once

#include "DV_CurveController.h"

#include "MT_Mat3.h"
#include "MT_Point3.h"
#include "MT_Vector3.h"

class DV_GameObject;

class DV_IpoSGController : public DV_CurveController
{
public:
  GUARDED_CLASS_ALLOC("DV_IpoSGController")

  enum Option { AS_FORCE = 1, ADDITIVE = 2, LOCAL = 3, RESET = 4 };
  /* Indices of the channel-active flags. */
  enum Channel {
    LOC_X = 0, LOC_Y, LOC_Z,
    DLOC_X, DLOC_Y, DLOC_Z,
    ROT_X, ROT_Y, ROT_Z,
    DROT_X, DROT_Y, DROT_Z,
    SIZE_X, SIZE_Y, SIZE_Z,
    DSIZE_X, DSIZE_Y, DSIZE_Z,
    CHANNEL_COUNT,
  };

  DV_IpoSGController() : DV_CurveController(true, 1.0) {}
  bool Update(double time) override;
  /* The replica drives the destination node's object. */
  SG_Controller *MakeReplica(SG_IObject *destination) override;
  void SetOption(int option, int value) override;
  void SetChannelActive(int channel, bool active) { m_channels[channel] = active; }
  void SetGameObject(DV_GameObject *object) { m_game_object = object; }

  MT_Vector3 m_loc{0.0, 0.0, 0.0};
  MT_Vector3 m_rot{0.0, 0.0, 0.0};
  MT_Vector3 m_size{1.0, 1.0, 1.0};
  MT_Vector3 m_dloc{0.0, 0.0, 0.0};
  MT_Vector3 m_drot{0.0, 0.0, 0.0};
  MT_Vector3 m_dsize{0.0, 0.0, 0.0};

private:
  bool m_channels[CHANNEL_COUNT] = {};
  bool m_as_force = false;
  bool m_additive = false;
  bool m_local = false;
  MT_Point3 m_start_location{0.0, 0.0, 0.0};
  MT_Mat3 m_start_orientation{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  MT_Vector3 m_start_scaling{1.0, 1.0, 1.0};
  bool m_start_captured = false;
  MT_Vector3 m_start_euler{0.0, 0.0, 0.0};
  bool m_start_euler_captured = false;
  DV_GameObject *m_game_object = nullptr;
};
