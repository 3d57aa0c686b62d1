/*
 * Passes a screen filter setting on when triggered: motion blur goes to the rasterizer, other
 * modes below RAS_2DFILTER_NUMBEROFFILTERS go to the scene along with the shader text and property
 * names. Step returns false on every path.
 */
#include "SCA_2DFilterActuator.h"

#include "RAS_IRasterizer.h"
#include "SCA_IObject.h"
#include "SCA_IScene.h"

SCA_2DFilterActuator::SCA_2DFilterActuator(SCA_IObject *owner, int mode,
                                           short disable_motion_blur, float value,
                                           int pass_number, RAS_IRasterizer *rasterizer,
                                           SCA_IScene *scene)
    : SCA_IActuator(owner, 18), m_game_object(owner), m_mode(mode),
      m_disable_motion_blur(disable_motion_blur), m_value(value), m_pass_number(pass_number),
      m_rasterizer(rasterizer), m_scene(scene)
{
  if (owner != nullptr) {
    // Taken once at construction; Step passes on this list without asking the owner again.
    m_property_names = owner->PropertyNames();
  }
}

CValue *SCA_2DFilterActuator::MakeReplica()
{
  SCA_2DFilterActuator *replica = new SCA_2DFilterActuator(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
  }
  return replica;
}

bool SCA_2DFilterActuator::Step()
{
  // This also clears the posted events. A lone negative event changes nothing, so a filter set
  // earlier stays as it is.
  if (TakeNegativeOnly()) {
    return false;
  }
  if (m_mode == RAS_2DFILTER_MOTIONBLUR) {
    if (m_rasterizer != nullptr) {
      if (m_disable_motion_blur) {
        m_rasterizer->DisableMotionBlur();
      }
      else {
        m_rasterizer->EnableMotionBlur(m_value);
      }
    }
  }
  else if (m_mode < RAS_2DFILTER_NUMBEROFFILTERS && m_scene != nullptr) {
    m_scene->Update2DFilter(m_property_names, m_game_object, m_mode, m_pass_number,
                            m_shader_text);
  }
  return false;
}
