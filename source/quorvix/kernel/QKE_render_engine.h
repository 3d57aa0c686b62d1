/* Render engine kinds and the engine instance of one render: the renderer keeps the list and
 * calls an engine's render callback; the data-access layer registers script engines into it. */
#pragma once

#include "QKE_type_extension.h"

#include "listbase_types.h"

struct RenderEngine;
struct RenderSession;
struct Scene;

/* RenderEngineInfo.flag */
#define RE_INTERNAL 0x1
#define RE_GAME 0x2
#define RE_DO_PREVIEW 0x4
#define RE_DO_POSTPROCESS 0x8

/* One registered kind of engine (tag "python buttons engine" for script engines). */
struct RenderEngineInfo {
  RenderEngineInfo *next, *prev;
  char qv_idname[64]; /* what a scene's render settings name */
  char qv_label[64];
  int flag;
  int pad;
  void (*render)(RenderEngine *engine, Scene *scene);
  QKE_TypeExtension ext; /* empty for the built-in kinds */
};

struct RenderEngine {
  RenderEngineInfo *type;
  RenderSession *session;
  ListBase results; /* RenderResult begun and not yet ended */
};
