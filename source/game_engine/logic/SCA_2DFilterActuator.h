/* Switches motion blur, or updates one of the scene's post-process filters, once per positive
 * event. */
#pragma once

#include "SCA_IActuator.h"

#include <vector>

class RAS_IRasterizer;
class SCA_IScene;

class SCA_2DFilterActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("SCA_2DFilterActuator")

  enum { RAS_2DFILTER_MOTIONBLUR = 1, RAS_2DFILTER_NUMBEROFFILTERS = 13 };

  /* Memberwise: the copy starts with the source's rasterizer and scene pointers, and its own
     copies of the texts. */
  SCA_2DFilterActuator(const SCA_2DFilterActuator &other) = default;
  SCA_2DFilterActuator(SCA_IObject *owner, int mode, short disable_motion_blur, float value,
                       int pass_number, RAS_IRasterizer *rasterizer, SCA_IScene *scene);

  bool Step() override;
  CValue *MakeReplica() override;
  /* Swaps the scene pointer only; the rasterizer stays the one given at construction. */
  void MoveToScene(SCA_IScene *scene) override { m_scene = scene; }
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];
  /* The constructor takes no shader text, so a filter that needs one must get it through this call
     afterwards. */
  void AssignShaderText(const TextString &text) { m_shader_text = text; }

private:
  std::vector<TextString> m_property_names;
  SCA_IObject *m_game_object;
  int m_mode;
  short m_disable_motion_blur;
  float m_value;
  int m_pass_number;
  TextString m_shader_text;
  RAS_IRasterizer *m_rasterizer;
  SCA_IScene *m_scene;
};
