/* Texture plug-ins. */

#include "QKE_texture_plugin.h"

#include "QKE_global.h"

#include "MEM_guardedalloc.h"
#include "QVI_dynlib.h"

#include <algorithm>
#include <cstdio>

static void *qke_dynlib_open(const char *path)
{
  return QVI_dynlib_open(path);
}

static void *qke_dynlib_symbol(void *handle, const char *name)
{
  return QVI_dynlib_symbol(static_cast<QVIDynLib *>(handle), name);
}

static const char *qke_dynlib_error_text(void *handle)
{
  return QVI_dynlib_error_text(static_cast<QVIDynLib *>(handle));
}

static void qke_dynlib_close(void *handle)
{
  QVI_dynlib_close(static_cast<QVIDynLib *>(handle));
}

QKE_PluginLoader QKE_plugin_loader = {
    qke_dynlib_open,
    qke_dynlib_symbol,
    qke_dynlib_error_text,
    qke_dynlib_close,
};

int QKE_plugin_error_check(PluginTex *plugin, const char *symbol)
{
  const char *error = QKE_plugin_loader.error_text(plugin ? plugin->handle : nullptr);
  if (!error) {
    return 0;
  }
  std::printf("var1: %s, var2: %s, var3: %s\n", plugin ? plugin->name : "", symbol ? symbol : "",
              error);
  return 1;
}

typedef int (*qke_PluginVersionFn)(void);
typedef void (*qke_PluginInfoFn)(QKE_PluginInfo *info);

/* Reading the entry points:
 * 1. forget every entry point (the record may be a copy, or read from a document: its runtime
 *    pointers mean nothing here);
 * 2. open nothing unless documents may run code, and nothing for an empty name (which the
 *    loader would take as the program itself);
 * 3. open the library and check "plugin_tex_getversion" for a known version (2 to 6);
 * 4. let "plugin_getinfo" fill an information record, copy what textures use and run the
 *    plug-in's init. */
int QKE_texture_plugin_load(PluginTex *plugin)
{
  if (!plugin) {
    return QKE_PLUGIN_FAILED;
  }
  plugin->handle = nullptr;
  plugin->doit = nullptr;
  plugin->callback = nullptr;
  plugin->instance_init = nullptr;
  plugin->pname = nullptr;
  plugin->stnames = nullptr;
  plugin->varstr = nullptr;
  plugin->result = nullptr;
  plugin->cfra = nullptr;
  plugin->version = 0;
  /* A name read from a document need not be terminated. */
  plugin->name[sizeof(plugin->name) - 1] = '\0';

  if (!(QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC)) {
    std::printf("Texture plug-in \"%s\" not loaded: automatic execution of scripts in documents "
                "is disabled\n",
                plugin->name);
    return QKE_PLUGIN_DISABLED;
  }
  if (plugin->name[0] == '\0') {
    return QKE_PLUGIN_FAILED;
  }

  QKE_plugin_loader.error_text(nullptr);
  plugin->handle = QKE_plugin_loader.open(plugin->name);
  if (QKE_plugin_error_check(plugin, plugin->name) || !plugin->handle) {
    return QKE_PLUGIN_FAILED;
  }

  const char *version_name = "plugin_tex_getversion";
  void *version_symbol = QKE_plugin_loader.symbol(plugin->handle, version_name);
  if (QKE_plugin_error_check(plugin, version_name) || !version_symbol) {
    return QKE_PLUGIN_FAILED;
  }
  plugin->version = reinterpret_cast<qke_PluginVersionFn>(version_symbol)();
  if (plugin->version < 2 || plugin->version > 6) {
    std::printf("Plugin returned unrecognized version number\n");
    return QKE_PLUGIN_FAILED;
  }

  QKE_PluginInfo *info = MEM_calloc_struct<QKE_PluginInfo>("plugin_info");
  if (!info) {
    return QKE_PLUGIN_FAILED;
  }
  const char *info_name = "plugin_getinfo";
  void *info_symbol = QKE_plugin_loader.symbol(plugin->handle, info_name);
  int result = QKE_PLUGIN_FAILED;
  if (!QKE_plugin_error_check(plugin, info_name) && info_symbol) {
    info->instance_init = nullptr;
    reinterpret_cast<qke_PluginInfoFn>(info_symbol)(info);

    plugin->doit = info->tex_doit;
    plugin->callback = info->callback;
    plugin->stypes = info->stypes;
    /* data holds PLUGIN_TEX_MAX_VARS values whatever the library claims. */
    plugin->vars = std::clamp(info->nvars, 0, PLUGIN_TEX_MAX_VARS);
    plugin->pname = info->name;
    plugin->stnames = info->snames;
    plugin->varstr = info->varstr;
    plugin->result = info->result;
    plugin->cfra = info->cfra;
    plugin->instance_init = info->instance_init;
    if (info->init) {
      info->init();
    }
    result = QKE_PLUGIN_LOADED;
  }
  MEM_free_block(info);
  return result;
}

void QKE_texture_plugin_free(PluginTex *plugin)
{
  if (!plugin) {
    return;
  }
  /* Each record opened the library itself; the loader counts the opens. */
  if (plugin->handle) {
    QKE_plugin_loader.close(plugin->handle);
  }
  MEM_free_block(plugin);
}
