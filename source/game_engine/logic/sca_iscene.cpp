/*
 * Keeps a list of records that pair an object with a property name, where each record holds one
 * reference on its object that must be released, or handed on, together with the record.
 */
#include "SCA_IScene.h"

#include "SCA_IObject.h"

SCA_IScene::~SCA_IScene()
{
  ClearDebugProperties();
}

void SCA_IScene::NoteDebugProperty(SCA_IObject *object, const TextString &name)
{
  DebugProperty *record = new DebugProperty{object, name};
  if (record == nullptr) {
    return;
  }
  object->AddReference();
  m_debug_properties.push_back(record);
}

void SCA_IScene::ClearDebugProperties()
{
  for (DebugProperty *record : m_debug_properties) {
    record->object->ReleaseReference();
    delete record;
  }
  m_debug_properties.clear();
}

// Returns -1 when no record matched, otherwise the object's reference count after the last
// release.
int SCA_IScene::ForgetDebugProperties(SCA_IObject *object)
{
  int left = -1;
  for (size_t i = 0; i < m_debug_properties.size();) {
    DebugProperty *record = m_debug_properties[i];
    if (record->object != object) {
      i++;
      continue;
    }
    m_debug_properties.erase(m_debug_properties.begin() + long(i));
    delete record;
    left = object->ReleaseReference();
    // At zero no reference is left, so the object must not be released again.
    if (left == 0) {
      break;
    }
  }
  return left;
}

void SCA_IScene::TakeDebugPropertiesFrom(SCA_IScene &other)
{
  // The references move along with the records, so no count changes and nothing is deleted.
  m_debug_properties.insert(m_debug_properties.end(), other.m_debug_properties.begin(),
                            other.m_debug_properties.end());
  other.m_debug_properties.clear();
}
