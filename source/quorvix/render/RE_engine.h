/* Script render engines and the frame pipeline's public entries. An engine kind registered by
 * the data-access layer renders into results it begins and ends through the RE_engine_* calls.
 * Main thread (the thread driving the render). */
#pragma once

#include "QKE_render_engine.h"

struct RenderEngine;
struct RenderResult;
struct RenderSession;
struct Main;
struct Scene;
struct bNodeTree;

/* The registered kinds; "QUORVIX_RENDER" and "QUORVIX_GAME" are built in (without callback). */
ListBase *RE_engine_infos(void);
/* Unlinks and frees the kinds registered besides the built-in ones, with their script classes
 * and struct types. */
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
