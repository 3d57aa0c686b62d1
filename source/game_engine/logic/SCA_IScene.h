/* The game scene as the logic sees it; the engine's scene implements it. */
#pragma once

#include "GuardedAllocation.h"
#include "TextString.h"

#include <vector>

class CValue;
class SCA_IObject;
class RAS_MeshObject;

class SCA_IScene
{
public:
  GUARDED_CLASS_ALLOC("SCA_IScene")

  struct DebugProperty {
    GUARDED_CLASS_ALLOC("SCA_DebugProp")
    SCA_IObject *object;
    TextString name;
  };

  SCA_IScene() = default;
  SCA_IScene(const SCA_IScene &) = delete;
  SCA_IScene &operator=(const SCA_IScene &) = delete;
  virtual ~SCA_IScene();

  virtual SCA_IObject *AddReplicaObject(CValue *source, CValue *reference, int lifespan) = 0;
  virtual void RemoveObject(CValue *object) = 0;
  /* Removed after the frame's actuators ran. */
  virtual void DelayedRemoveObject(CValue *object) = 0;
  virtual void ReplaceMesh(CValue *object, void *mesh, bool use_gfx, bool use_phys) = 0;
  virtual void Update2DFilter(const std::vector<TextString> & /*property_names*/,
                              void * /*game_object*/, int /*filter_mode*/, int /*pass*/,
                              const TextString & /*text*/)
  {
  }

  void NoteDebugProperty(SCA_IObject *object, const TextString &name);
  void ClearDebugProperties();
  /* Drops the records of an object leaving the scene with their references: what the last
   * release left of its references, -1 when it had none. */
  int ForgetDebugProperties(SCA_IObject *object);
  /* Other's records, with their references, follow this scene's; other is left without any. */
  void TakeDebugPropertiesFrom(SCA_IScene &other);
  const std::vector<DebugProperty *> &DebugProperties() const { return m_debug_properties; }

private:
  std::vector<DebugProperty *> m_debug_properties;
};
