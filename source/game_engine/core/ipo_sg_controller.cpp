/*
 * Applies evaluated curve channels to a game object as location, rotation and scaling, or as force
 * and torque. Update evaluates the curves, captures the object's start pose once time is above 0,
 * and then handles the three groups in turn. Additive and delta channels build on that captured
 * pose rather than the current one, so repeated updates do not pile up. SetOption selects the way
 * of combining and can request a new capture.
 */
#include "DV_IpoSGController.h"

#include "DV_EulerRotation.h"
#include "DV_GameObject.h"

// Points the copy at the destination's game object instead of the original's. Without a
// destination the pointer is null, and Update then applies nothing.
SG_Controller *DV_IpoSGController::MakeReplica(SG_IObject *destination)
{
  SG_Controller *replica = DV_ReplicateCurveController(this);
  if (replica != nullptr) {
    static_cast<DV_IpoSGController *>(replica)->m_game_object =
        destination != nullptr ? static_cast<DV_GameObject *>(destination->GetClientObject()) :
                                 nullptr;
  }
  return replica;
}

void DV_IpoSGController::SetOption(int option, int value)
{
  switch (option) {
    case AS_FORCE:
      m_as_force = value != 0;
      m_modified = true;
      break;
    case ADDITIVE:
      m_additive = value != 0;
      m_modified = true;
      break;
    case LOCAL:
      m_local = value != 0;
      m_modified = true;
      break;
    // Makes the next Update with a time above 0 capture the pose again. The Euler angles are not
    // captured anew, because their own flag stays set.
    case RESET:
      if (value != 0 && m_start_captured) {
        m_start_captured = false;
        m_modified = true;
      }
      break;
    default:
      break;
  }
}

// Returns false on every path, so the result does not tell whether anything was applied.
bool DV_IpoSGController::Update(double time)
{
  if (!Evaluate()) {
    return false;
  }
  SG_Spatial *node = static_cast<SG_Spatial *>(m_node);
  if (node == nullptr || m_game_object == nullptr) {
    m_modified = false;
    return false;
  }
  /* Time 0 is the reset of an animation, not its start. */
  if (!m_start_captured && time > 0.0) {
    m_start_location = node->GetLocalLocation();
    m_start_orientation = node->GetLocalRotation();
    m_start_scaling = node->GetLocalScaling();
    m_start_captured = true;
    if (!m_start_euler_captured) {
      m_start_euler = DV_EulerAngles(m_start_orientation);
      m_start_euler_captured = true;
    }
  }
  // The loops below index with LOC_X + i and the like, so the X, Y and Z channels of each group
  // must be consecutive.
  const bool *active = m_channels;

  if (active[LOC_X] || active[LOC_Y] || active[LOC_Z] || active[DLOC_X] || active[DLOC_Y] ||
      active[DLOC_Z]) {
    if (m_as_force) {
      if (m_game_object->GetPhysicsController() != nullptr) {
        // Local curves give the force along the object's own axes, and the world rotation turns it
        // into world axes.
        const MT_Vector3 force = m_local ? node->GetWorldRotation() * m_loc : m_loc;
        m_game_object->ApplyForce(force, false);
      }
    }
    /* Added to a start pose not yet captured (time 0), the result would move the object to
     * the origin, which the next update would then take as its start. */
    else if (!m_additive || m_start_captured) {
      // In additive mode p collects an offset from zero; otherwise it starts at the current
      // location, so axes without a curve stay where they are.
      MT_Point3 p = m_additive ? MT_Point3(0.0, 0.0, 0.0) : node->GetLocalLocation();
      for (int i = 0; i < 3; i++) {
        if (active[LOC_X + i]) {
          p[i] = m_loc[i] + (active[DLOC_X + i] ? m_dloc[i] : 0.0);
        }
        else if (active[DLOC_X + i] && m_start_captured) {
          // A delta without its main curve adds to the start: start 5 and delta 2 give 7. In
          // additive mode the start is added further down instead.
          p[i] = (m_additive ? 0.0 : m_start_location[i]) + m_dloc[i];
        }
      }
      if (m_additive) {
        if (m_local) {
          const MT_Vector3 turned = m_start_orientation * p;
          // The offset is turned and scaled by the start pose: start 10, scale 2, no rotation and
          // offset 3 give 16.
          p = MT_Point3(m_start_location[0] + m_start_scaling[0] * turned[0],
                        m_start_location[1] + m_start_scaling[1] * turned[1],
                        m_start_location[2] + m_start_scaling[2] * turned[2]);
        }
        else {
          p = MT_Point3(m_start_location + p);
        }
      }
      m_game_object->SetLocalLocation(p);
    }
  }

  const bool any_rotation = active[ROT_X] || active[ROT_Y] || active[ROT_Z];
  const bool any_delta_rotation = active[DROT_X] || active[DROT_Y] || active[DROT_Z];
  if (any_rotation || any_delta_rotation) {
    if (m_as_force) {
      const MT_Vector3 torque = m_local ? node->GetWorldRotation() * m_rot : m_rot;
      m_game_object->ApplyTorque(torque, false);
    }
    else if (!m_additive) {
      if (any_rotation && m_start_euler_captured) {
        MT_Vector3 angles;
        for (int i = 0; i < 3; i++) {
          // Axes without a curve keep their start angle. With start angles (0.5, 0, 0), a Z curve
          // of 1.0 and a Z delta of 0.25, the result is (0.5, 0, 1.25).
          angles[i] = (active[ROT_X + i] ? m_rot[i] : m_start_euler[i]) +
                      (active[DROT_X + i] ? m_drot[i] : 0.0);
        }
        m_game_object->SetLocalRotationMatrix(DV_EulerMatrix(angles));
      }
      else if (!any_rotation && m_start_captured) {
        MT_Vector3 angles;
        for (int i = 0; i < 3; i++) {
          angles[i] = active[DROT_X + i] ? m_drot[i] : 0.0;
        }
        m_game_object->SetLocalRotationMatrix(m_start_orientation * DV_EulerMatrix(angles));
      }
    }
    else if (m_start_captured) {
      MT_Vector3 angles;
      for (int i = 0; i < 3; i++) {
        angles[i] = (active[ROT_X + i] ? m_rot[i] : 0.0) + (active[DROT_X + i] ? m_drot[i] : 0.0);
      }
      const MT_Mat3 euler = DV_EulerMatrix(angles);
      // The order of the product decides the axes: with the start on the left the curves turn
      // about the object's own axes, with it on the right about its parent's.
      m_game_object->SetLocalRotationMatrix(m_local ? m_start_orientation * euler :
                                                      euler * m_start_orientation);
    }
  }

  if ((active[SIZE_X] || active[SIZE_Y] || active[SIZE_Z] || active[DSIZE_X] ||
       active[DSIZE_Y] || active[DSIZE_Z]) &&
      (!m_additive || m_start_captured)) {
    // Additive scaling is a factor on the start scale, hence the neutral 1: a curve of 1.5 on a
    // start scale of 2 gives 3.
    MT_Vector3 s = m_additive ? MT_Vector3(1.0, 1.0, 1.0) : node->GetLocalScaling();
    for (int i = 0; i < 3; i++) {
      if (active[SIZE_X + i]) {
        s[i] = m_size[i] + (active[DSIZE_X + i] ? m_dsize[i] : 0.0);
      }
      else if (active[DSIZE_X + i] && m_start_captured) {
        const double base = m_additive ? (i == 2 ? 1.0 : 0.0) : m_start_scaling[i];
        s[i] = base + m_dsize[i];
      }
    }
    if (m_additive) {
      s = MT_Vector3(m_start_scaling[0] * s[0], m_start_scaling[1] * s[1],
                     m_start_scaling[2] * s[2]);
    }
    m_game_object->SetLocalScaling(s);
  }

  m_modified = false;
  return false;
}
