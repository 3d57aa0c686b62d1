/*
 * Lets a wheel's motion state outlive its scene node, or the node outlive it. A controller
 * attached to the node reports the node's end, and whichever side dies first clears the pointer
 * the other holds. Once the node is gone, reads answer an identity transform and writes are
 * ignored.
 */
#include "DV_WheelMotionState.h"

#include "SG_Controller.h"
#include "SG_Spatial.h"

/* Drives nothing; it only lives and dies with the node. */
class DV_WheelNodeWatch : public SG_Controller
{
public:
  explicit DV_WheelNodeWatch(DV_WheelMotionState *wheel) : m_wheel(wheel) {}
  ~DV_WheelNodeWatch() override
  {
    // Null when the wheel was destroyed first and called WheelGone.
    if (m_wheel != nullptr) {
      m_wheel->NodeGone();
    }
  }

  bool Update(double) override { return false; }
  void SetSimulationTime(double) override {}
  /* A copy of the wheel object is no wheel. */
  SG_Controller *MakeReplica(SG_IObject *) override { return nullptr; }
  void SetOption(int, int) override {}

  void WheelGone() { m_wheel = nullptr; }

private:
  DV_WheelMotionState *m_wheel;
};

DV_WheelMotionState::DV_WheelMotionState(SG_Spatial *node)
    : DV_MotionState(node), m_watch(new DV_WheelNodeWatch(this))
{
  m_watch->SetNode(node);
  node->AddController(m_watch);
}

DV_WheelMotionState::~DV_WheelMotionState()
{
  /* The watch stays with the node, which deletes it. */
  if (m_watch != nullptr) {
    // Without this the watch would later call NodeGone on a deleted wheel.
    m_watch->WheelGone();
  }
}

void DV_WheelMotionState::NodeGone()
{
  m_node = nullptr;
  // The watch is being destroyed at this point, so the wheel's destructor must not reach it.
  m_watch = nullptr;
}

void DV_WheelMotionState::readPosition(float &x, float &y, float &z)
{
  // The outputs are set first, so the caller gets defined values even without a node.
  x = y = z = 0.0f;
  if (m_node != nullptr) {
    DV_MotionState::readPosition(x, y, z);
  }
}

void DV_WheelMotionState::readScaling(float &x, float &y, float &z)
{
  x = y = z = 1.0f;
  if (m_node != nullptr) {
    DV_MotionState::readScaling(x, y, z);
  }
}

void DV_WheelMotionState::readOrientationMatrix(float *ori)
{
  for (int i = 0; i < 12; i++) {
    // Indices 0, 5 and 10 become 1: the diagonal of a 3x3 rotation stored with a stride of four
    // floats.
    ori[i] = i % 5 == 0 ? 1.0f : 0.0f;
  }
  if (m_node != nullptr) {
    DV_MotionState::readOrientationMatrix(ori);
  }
}

void DV_WheelMotionState::readOrientationQuat(float &x, float &y, float &z, float &w)
{
  x = y = z = 0.0f;
  // With x, y and z at 0 this is the quaternion of no rotation.
  w = 1.0f;
  if (m_node != nullptr) {
    DV_MotionState::readOrientationQuat(x, y, z, w);
  }
}

void DV_WheelMotionState::writeOrientationQuat(float x, float y, float z, float w)
{
  if (m_node != nullptr) {
    DV_MotionState::writeOrientationQuat(x, y, z, w);
  }
}

void DV_WheelMotionState::writeOrientationMatrix(const float *ori)
{
  if (m_node != nullptr) {
    DV_MotionState::writeOrientationMatrix(ori);
  }
}

void DV_WheelMotionState::writePosition(float x, float y, float z)
{
  if (m_node != nullptr) {
    DV_MotionState::writePosition(x, y, z);
  }
}
