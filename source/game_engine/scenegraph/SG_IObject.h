/* What every scene-graph node carries besides its transform: the owner it stands for, the
 * owner's callbacks, and the controllers that may drive it. The two rings place it in the
 * scene's update list (SG_DList links) and reschedule queue (SG_QList links). */
#pragma once

#include "GuardedAllocation.h"
#include "SG_QList.h"

#include <vector>

class SG_Controller;
class SG_IObject;

/* Each gets the node, its client object and its client info. Any may be null. */
typedef void *(*SG_ReplicationNewCallback)(SG_IObject *node, void *clientobj, void *clientinfo);
typedef void *(*SG_DestructionNewCallback)(SG_IObject *node, void *clientobj, void *clientinfo);
typedef void (*SG_UpdateTransformCallback)(SG_IObject *node, void *clientobj, void *clientinfo);
typedef bool (*SG_ScheduleUpdateCallback)(SG_IObject *node, void *clientobj, void *clientinfo);
typedef bool (*SG_RescheduleUpdateCallback)(SG_IObject *node, void *clientobj, void *clientinfo);

struct SG_CallbackSet {
  /* Non-null keeps a fresh duplicate. */
  SG_ReplicationNewCallback replicate = nullptr;
  /* Called by Destruct instead of deleting the node. */
  SG_DestructionNewCallback destruct = nullptr;
  SG_UpdateTransformCallback transformChanged = nullptr;
  /* True when the node was added to the update list. */
  SG_ScheduleUpdateCallback schedule = nullptr;
  SG_RescheduleUpdateCallback reschedule = nullptr;
};

class SG_IObject : public SG_QList
{
public:
  GUARDED_CLASS_ALLOC("SG_IObject")

  SG_IObject(void *clientobj, void *clientinfo, const SG_CallbackSet &callbacks);
  /* Same owner and callbacks; no controllers, in no list. */
  SG_IObject(const SG_IObject &other);
  SG_IObject &operator=(const SG_IObject &) = delete;
  /* Deletes the controllers, then leaves both rings. */
  ~SG_IObject() override;

  virtual void Destruct() = 0;

  /* List order is evaluation order. */
  void AddController(SG_Controller *controller);
  /* Forgets the controllers without deleting them. */
  void RemoveAllControllers();
  void SetControllerTime(double time);
  std::vector<SG_Controller *> &GetControllers() { return m_controllers; }

  void *GetClientObject() const { return m_clientobj; }
  void SetClientObject(void *clientobj) { m_clientobj = clientobj; }
  void *GetClientInfo() const { return m_clientinfo; }
  void SetClientInfo(void *clientinfo) { m_clientinfo = clientinfo; }
  const SG_CallbackSet &GetCallbacks() const { return m_callbacks; }
  /* A sensor volume's node swaps the transform push for a body sync. */
  void SetTransformChangedCallback(SG_UpdateTransformCallback callback) { m_callbacks.transformChanged = callback; }

  /* The callbacks, skipped when unset (false then). */
  bool ActivateScheduleUpdateCallback();
  bool ActivateRescheduleUpdateCallback();
  void ActivateUpdateTransformCallback();

protected:
  void *m_clientobj;
  void *m_clientinfo;
  SG_CallbackSet m_callbacks;
  std::vector<SG_Controller *> m_controllers;
};
