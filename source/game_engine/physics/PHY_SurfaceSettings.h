/* What a body's surface does to what touches it: bounce, friction and the surface spring. */
#pragma once

struct PHY_SurfaceSettings {
  double m_restitution = 0.0;
  double m_friction = 0.5;
  double m_fh_spring = 0.0;
  double m_fh_damping = 0.0;
  double m_fh_distance = 0.0;
  bool m_fh_normal = false;
};
