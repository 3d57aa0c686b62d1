/* Script render engines and the frame pipeline's public entries. An engine kind registered by
 * the data-access layer renders into results it begins and ends through the RE_engine_* calls.
 * Main thread (the thread driving the render). */
#pragma once

#include "listbase_types.h"

struct RenderEngine;
struct RenderResult;
struct RenderSession;
struct Main;
struct Scene;
struct bNodeTree;

/* RenderEngineInfo.flag */
#define RE_INTERNAL 0x1
#define RE_GAME 0x2
#define RE_DO_PREVIEW 0x4
#define RE_DO_POSTPROCESS 0x8

struct RenderEngineInfo {
  RenderEngineInfo *next, *prev;
  char qv_idname[64];
  char qv_label[64];
  int flag;
  int pad;
  void (*render)(RenderEngine *engine, Scene *scene);
  void *script_data; /* the script class, set by the registration */
  void *script_call; /* its call hook */
};

struct RenderEngine {
  RenderEngineInfo *type;
  RenderSession *session;
  ListBase results; /* RenderResult begun and not yet ended */
};

/* The registered kinds; "QUORVIX_RENDER" and "QUORVIX_GAME" are built in (without callback). */
ListBase *RE_engine_infos(void);
/* Frees the kinds registered besides the built-in ones. */
void RE_engine_infos_free(void);

RenderResult *RE_engine_begin_result(RenderEngine *engine, int x, int y, int w, int h);
void RE_engine_update_result(RenderEngine *engine, RenderResult *result);
void RE_engine_end_result(RenderEngine *engine, RenderResult *result);
int RE_engine_test_break(RenderEngine *engine);
void RE_engine_update_stats(RenderEngine *engine, const char *stats, const char *info);

/* Initialises the session from the scene's size (no border), sets scene, layers and camera and
 * runs the 3D render alone. */
void RE_render_3d_only(RenderSession *re, Main *main, Scene *scene);
/* The session named after scene_of_session (scene when null), initialised with its settings at
 * scene's size and border, with the result read back from its temporary file of sample 0. */
void RE_result_read_back(Scene *scene, Scene *scene_of_session);
/* Re-runs the full-sample merge of the session from the saved files of every scene that tree's
 * render-layer nodes read (scene for nodes without one). */
void RE_full_sample_merge(RenderSession *re, Scene *scene, bNodeTree *tree);
