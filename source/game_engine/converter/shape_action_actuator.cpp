/*
 * Evaluates an action on the shape keys of the owner's mesh and exposes the playback settings to
 * scripts. ApplyFrame claims the owner's action frame, finds the key through the owner's deformer
 * and writes the result into the mesh's own key blocks; turning those values into vertices is left
 * to the deformer. The attribute table binds script names to the fields ApplyFrame reads, so a
 * script's write counts from the next applied frame.
 */
#include "QV_ShapeActionActuator.h"

#include "DV_DravelEngine.h"
#include "QV_DeformableGameObject.h"
#include "QV_MeshDeformer.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include "QKE_animsys.h"

#include "anim_types.h"
#include "key_types.h"
#include "mesh_types.h"

QV_ShapeActionActuator::QV_ShapeActionActuator(SCA_IObject *owner,
                                               const TextString &property_name,
                                               const TextString &frame_property_name,
                                               float start, float end, bAction *action,
                                               short play_type, short blendin, short priority,
                                               float stride)
    : QV_BlendedActuator(owner, KIND, property_name, frame_property_name, start, end, action,
                         play_type, blendin, priority, stride)
{
}

// The copy starts with the original's frame and blend state, then PrepareReplica runs on it. The
// caller owns the result.
CValue *QV_ShapeActionActuator::MakeReplica()
{
  QV_ShapeActionActuator *replica = new QV_ShapeActionActuator(*this);
  if (replica == nullptr) {
    return nullptr;
  }
  replica->PrepareReplica();
  return replica;
}

bool QV_ShapeActionActuator::ApplyFrame(double time, bool &keepgoing)
{
  // An owner that is not deformable makes no claim, as the test stops at the null pointer. When
  // the claim is refused, keepgoing keeps the caller's value and no key is touched.
  auto *owner = dynamic_cast<QV_DeformableGameObject *>(Owner());
  if (owner == nullptr || !owner->ClaimActionFrame(this, m_priority, time)) {
    return false;
  }
  // A missing deformer, one of another kind, a null mesh and a mesh without keys all end as a null
  // key.
  auto *deformer = dynamic_cast<QV_MeshDeformer *>(owner->GetDeformer());
  Key *key = deformer != nullptr && deformer->GetMesh() != nullptr ? deformer->GetMesh()->key :
                                                                     nullptr;
  if (key == nullptr) {
    // Unlike a refused claim, a missing key also ends the playback.
    keepgoing = false;
    m_blendframe = 0.0f;
    return false;
  }
  if (m_blendin != 0.0f && m_blendframe == 0.0f) {
    owner->GetShape(m_blendshape);
    m_blendstart = float(time);
  }
  // The frame to evaluate is m_localtime; the time argument is in seconds and serves the claim and
  // the blend clock.
  QKE_animsys_eval_animdata(&key->id, key->adt, m_localtime, ADT_RECALC_ANIM);
  if (m_blendin != 0.0f && m_blendframe < m_blendin) {
    const float weight = 1.0f - m_blendframe / m_blendin;
    size_t i = 0;
    // Blocks and saved values pair up by list position. With 3 saved values and 5 blocks, the last
    // two keep their evaluated values.
    for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first);
         kb != nullptr && i < m_blendshape.size(); kb = kb->next, i++) {
      kb->curval = weight * m_blendshape[i] + (1.0f - weight) * kb->curval;
    }
    m_blendframe = float((time - m_blendstart) * DV_DravelEngine::GetAnimFrameRate());
    if (m_blendframe > m_blendin) {
      m_blendframe = m_blendin;
    }
  }
  m_lastUpdate = m_localtime;
  return true;
}

// New entries go before SCRIPT_ATTRIBUTE_NULL, which ends the table.
ScriptAttributeDef QV_ShapeActionActuator::Attributes[] = {
    SCRIPT_ATTRIBUTE_FLOAT_RW("frameStart", 0.0f, 300000.0f, QV_ShapeActionActuator,
                              m_startframe),
    SCRIPT_ATTRIBUTE_FLOAT_RW("frameEnd", 0.0f, 300000.0f, QV_ShapeActionActuator, m_endframe),
    SCRIPT_ATTRIBUTE_FLOAT_RW("blendIn", 0.0f, 300000.0f, QV_ShapeActionActuator, m_blendin),
    SCRIPT_ATTRIBUTE_FUNCTION("action", SCRIPT_ATTR_RW, QV_BlendedActuator::GetActionName,
                              QV_BlendedActuator::SetActionByName),
    SCRIPT_ATTRIBUTE_SHORT_RW("priority", 0, 100, false, QV_ShapeActionActuator, m_priority),
    SCRIPT_ATTRIBUTE("frame", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 300000.0f, false,
                     QV_ShapeActionActuator, m_localtime, 0, 1, QV_BlendedActuator::CheckFrame),
    SCRIPT_ATTRIBUTE_STRING_RW("propName", 0, 31, false, QV_ShapeActionActuator, m_propname),
    SCRIPT_ATTRIBUTE_STRING_RW("framePropName", 0, 31, false, QV_ShapeActionActuator,
                               m_framepropname),
    SCRIPT_ATTRIBUTE("blendTime", SCRIPT_ATTR_FLOAT, SCRIPT_ATTR_RW, 0, 0, 0.0f, 300000.0f, true,
                     QV_ShapeActionActuator, m_blendframe, 0, 1,
                     QV_BlendedActuator::CheckBlendTime),
    SCRIPT_ATTRIBUTE("mode", SCRIPT_ATTR_SHORT, SCRIPT_ATTR_RW, 0, 100, 0.0f, 0.0f, false,
                     QV_ShapeActionActuator, m_playtype, 0, 1, QV_BlendedActuator::CheckPlayType),
    SCRIPT_ATTRIBUTE_NULL,
};

SCRIPT_TYPE_RECORD(QV_ShapeActionActuator, SCA_ILogicBrick, nullptr, Attributes)
