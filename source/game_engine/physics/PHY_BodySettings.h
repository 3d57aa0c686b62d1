/* A body's mass, drag and speed limits as the converter reads them from a document object. */
#pragma once

struct PHY_BodySettings {
  double m_mass = 1.0;
  double m_inertia = 1.0;
  /* One minus the damping. */
  double m_lin_drag = 0.96;
  double m_ang_drag = 0.9;
  double m_friction_scaling[3] = {1.0, 1.0, 1.0};
  double m_clamp_vel_min = -1.0;
  double m_clamp_vel_max = -1.0;
  bool m_do_anisotropic = false;
  bool m_do_fh = false;
  bool m_do_rot_fh = false;
};
