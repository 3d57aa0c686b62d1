/* Texture plug-ins: dynamic libraries named by plug-in textures, with the entry points
 * "plugin_tex_getversion" and "plugin_getinfo" and the records exchanged with them.
 *
 * A library named by a document is code the document brings along, so it is opened only while
 * the user permits automatic execution of scripts in documents (QKE_GFLAG_SCRIPT_AUTOEXEC);
 * otherwise the texture stays without a plug-in and says so on the console. Main thread only. */
#pragma once

#include "texture_types.h"

/* One variable a plug-in offers (112 bytes; the plug-in's own layout). */
struct QKE_PluginVar {
  int type;
  char name[16];
  float def, min, max;
  char tip[80];
};

/* What "plugin_getinfo" fills in (the plug-in's own layout: one word per field, pointers native
 * size, so 48 bytes on 32-bit hosts and 88 here). */
struct QKE_PluginInfo {
  char *name;
  char *snames; /* sub-type names */
  int stypes;
  int nvars;
  QKE_PluginVar *varstr;
  float *result;
  float *cfra;
  void (*init)(void);
  void (*callback)(void);
  int (*tex_doit)(void);
  void (*seq_doit)(void); /* not used by textures */
  void (*instance_init)(void *data);
};

static_assert(sizeof(QKE_PluginVar) == 112, "plug-in variable description layout");

/* The dynamic-library loader plug-ins are opened with; QVI_dynlib (QVI_dynlib.h) by default.
 * An embedder (or a test) may install another, e.g. one serving plug-ins linked into the
 * program. error_text returns the pending error and clears it, null when there is none. */
struct QKE_PluginLoader {
  void *(*open)(const char *path);
  void *(*symbol)(void *handle, const char *name);
  const char *(*error_text)(void *handle);
  void (*close)(void *handle);
};

extern QKE_PluginLoader QKE_plugin_loader;

/* Outcome of QKE_texture_plugin_load. */
#define QKE_PLUGIN_LOADED 0
#define QKE_PLUGIN_DISABLED 1 /* automatic execution of scripts is off: nothing was opened */
#define QKE_PLUGIN_FAILED 2   /* the library, a symbol or the version was not usable */

/* Opens the library named by plugin->name and reads its entry points into plugin (vars clamped
 * to 0..PLUGIN_TEX_MAX_VARS); stypes and the variable values are kept. On anything but
 * QKE_PLUGIN_LOADED the record has no entry points (doit null); errors are printed. */
int QKE_texture_plugin_load(PluginTex *plugin);
/* Takes the loader's pending error text; without one returns 0, else prints
 * "var1: %s, var2: %s, var3: %s\n" (plug-in name, symbol, error) and returns 1. */
int QKE_plugin_error_check(PluginTex *plugin, const char *symbol);
/* Closes the plug-in's library and frees the record. Null: nothing. */
void QKE_texture_plugin_free(PluginTex *plugin);
