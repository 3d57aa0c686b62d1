/* The physics settings of a document object that decide its collision shape and body. */
#pragma once

/* Plain data with a default for each field, so a fresh instance describes an object that is
   neither dynamic nor an actor, with a unit-extent box for its bounds. Nothing here checks that
   fields agree; whoever fills it must keep them consistent. */
class DV_GameObject;

enum DV_BoundKind {
  DV_BOUND_BOX = 0,
  DV_BOUND_SPHERE = 1,
  DV_BOUND_CYLINDER = 2,
  DV_BOUND_CONE = 3,
  DV_BOUND_MESH = 4,
  DV_BOUND_POLYTOPE = 5,
};

struct DV_PhysicsObjectSettings {
  bool m_dyna = false;
  bool m_softbody = false;
  double m_radius = 1.0;
  /* Rotates from collisions. */
  bool m_angular_rigidbody = false;
  bool m_in_active_layer = true;
  /* No contact response. */
  bool m_ghost = false;
  /* The object whose compound body this one belongs to. */
  DV_GameObject *m_dynamic_parent = nullptr;
  bool m_isactor = false;
  bool m_sensor = false;
  bool m_disableSleeping = false;
  bool m_hasCompoundChildren = false;
  bool m_isCompoundChild = false;

  int m_gamesoftFlag = 0;
  float m_soft_linStiff = 0.0f, m_soft_angStiff = 0.0f, m_soft_volume = 0.0f;
  int m_soft_viterations = 0, m_soft_piterations = 0, m_soft_diterations = 0, m_soft_citerations = 0;
  float m_soft_cluster[6] = {};
  float m_soft_coefficients[12] = {};
  int m_soft_collisionflags = 0;
  int m_soft_numclusteriterations = 0;
  float m_soft_welding = 0.0f;

  bool m_lockXaxis = false, m_lockYaxis = false, m_lockZaxis = false;
  bool m_lockXRotaxis = false, m_lockYRotaxis = false, m_lockZRotaxis = false;

  double m_margin = 0.06;
  float m_contactProcessingThreshold = 1e10f;

  int m_boundclass = DV_BOUND_BOX;
  /* The two members share storage: c.m_radius lies over box.m_center[0] and c.m_height over
     box.m_center[1]. Set m_boundclass together with the member that suits it. The initializer
     fills the first member, so box must stay first to match the DV_BOUND_BOX default. */
  union {
    struct {
      float m_center[3];
      float m_extends[3];
    } box;
    struct {
      float m_radius;
      float m_height;
    } c;
  } m_boundobject = {{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}};
};
