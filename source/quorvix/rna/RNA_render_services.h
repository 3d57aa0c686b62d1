/* What the render engine definitions need of the renderer, which sits above this layer: its list
 * of engine kinds and the calls a script engine makes while it renders. Filled at start-up;
 * unset slots make the methods do nothing (begin_result gives no result). */
#pragma once

struct ListBase;
struct RenderEngine;
struct RenderLayer;
struct RenderResult;
struct ReportList;

struct RNA_RenderHooks {
  /* The global list of RenderEngineInfo, built-in kinds first. */
  ListBase *(*engine_types)(void);
  RenderResult *(*result_begin)(RenderEngine *engine, int x, int y, int w, int h);
  void (*result_update)(RenderEngine *engine, RenderResult *result);
  void (*result_end)(RenderEngine *engine, RenderResult *result);
  int (*break_test)(RenderEngine *engine);
  void (*stats_update)(RenderEngine *engine, const char *stats, const char *info);
  /* Errors go to reports; the pixels stay as they were then. */
  void (*layer_rect_from_file)(RenderLayer *layer, ReportList *reports, const char *path);
  void (*result_read_exr_layers)(RenderResult *result, ReportList *reports, const char *path);
};

extern RNA_RenderHooks RNA_render_hooks;
