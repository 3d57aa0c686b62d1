/* The list of render engine types: the two built-in ones, and later those scripts register.
 * Main thread only. */
#pragma once

struct ListBase;

struct RenderEngineType {
  RenderEngineType *next, *prev;
  char idname[32]; /* at most 31 characters */
  char name[64];
  int flag; /* RE_ENGINE_* */
  int pad;
};

#define RE_ENGINE_BUILTIN 1

/* Appends "QUORVIX_RENDER" ("Quorvix Render") and "QUORVIX_GAME" ("Quorvix Game"), in that
 * order, unless the list already holds them. */
void RE_engine_types_register_builtin(void);
/* Frees the types that are not built in. */
void RE_engine_types_release_nonbuiltin(void);
/* Frees every type; at exit. */
void RE_engine_types_release_all(void);
/* The list (RenderEngineType, registration order). */
ListBase *RE_engine_types_list(void);
