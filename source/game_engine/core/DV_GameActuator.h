/* Asks the engine, once per positive event, to start another game document, restart or quit
 * the game, or saves or loads the globalDict file; it never stays active. */
#pragma once

#include "SCA_IActuator.h"
#include "TextString.h"

class DV_DravelEngine;

class DV_GameActuator : public SCA_IActuator
{
public:
  GUARDED_CLASS_ALLOC("DV_GameActuator")

  static constexpr int KIND = 16;
  enum Mode {
    DV_GAME_NODEF = 0,
    DV_GAME_LOAD = 1,
    DV_GAME_START = 2,
    DV_GAME_RESTART = 3,
    DV_GAME_QUIT = 4,
    DV_GAME_SAVECFG = 5,
    DV_GAME_LOADCFG = 6,
  };

  DV_GameActuator(SCA_IObject *owner, int mode, const TextString &file_name, SCA_IScene *scene,
                  DV_DravelEngine *engine);

  bool Step() override;
  CValue *MakeReplica() override;
  void MoveToScene(SCA_IScene *scene) override { m_scene = scene; }
  PyTypeObject *TypeRecord() override;
  static PyTypeObject *ScriptType();
  static ScriptAttributeDef Attributes[];

private:
  DV_GameActuator(const DV_GameActuator &other) = default;

  int m_mode;
  TextString m_file_name;
  SCA_IScene *m_scene;
  DV_DravelEngine *m_engine;
};
