/* Plug-in effects: opening the library a strip names, its variables, and the per-frame call. */

#include "SEQ_plugin.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_texture_plugin.h"
#include "QVI_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

/* SeqPluginVar.type */
#define SEQ_PLUGIN_VAR_FLOAT 0x80
// Two bits, so a test must compare with the whole mask; a type with just one of them set is not an
// integer.
#define SEQ_PLUGIN_VAR_INT 0x60

/* The first interface version whose per-frame entry takes the image records themselves. */
#define SEQ_PLUGIN_VERSION_RECORDS 5

// Prints a pending loader error and returns 1, or returns 0 when there is none. A symbol that is
// merely optional is looked up without this check.
static int seq_plugin_error_check(const PluginSeq *plugin, const char *symbol)
{
  const char *error = QKE_plugin_loader.error_text(plugin->handle);
  if (!error) {
    return 0;
  }
  std::printf("var1: %s, var2: %s, var3: %s\n", plugin->name, symbol, error);
  return 1;
}

static void *seq_plugin_symbol(PluginSeq *plugin, const char *name)
{
  return plugin->handle ? QKE_plugin_loader.symbol(plugin->handle, name) : nullptr;
}

/* Steps:
 * 1. forget every run-time pointer (the record may be a copy or read from a document);
 * 2. open nothing unless documents may run code, nothing for an empty name;
 * 3. check the version, take the description from "plugin_getinfo" and run its init;
 * 4. create the strip's private data when the library offers it. */
void seq_plugin_open(PluginSeq *plugin, const char *visible_name)
{
  // The defaults in data are left alone: this function resets run-time state, and the stored
  // variable values survive a reopen.
  plugin->doit = nullptr;
  plugin->pname = nullptr;
  plugin->varstr = nullptr;
  plugin->cfra = nullptr;
  plugin->version = 0;
  plugin->instance_private_data = nullptr;
  plugin->current_private_data = nullptr;
  plugin->callback = nullptr;
  plugin->handle = nullptr;
  // The name is used as a C string below, so it is terminated here whatever the record contained.
  plugin->name[sizeof(plugin->name) - 1] = '\0';

  if (!(QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC)) {
    std::printf("Sequence plug-in \"%s\" not loaded: automatic execution of scripts in documents "
                "is disabled\n",
                plugin->name);
    return;
  }
  if (plugin->name[0] == '\0') {
    return;
  }
  QKE_plugin_loader.error_text(nullptr);
  plugin->handle = QKE_plugin_loader.open(plugin->name);
  if (seq_plugin_error_check(plugin, plugin->name) || !plugin->handle) {
    return;
  }

  const char *version_name = "plugin_seq_getversion";
  void *version = seq_plugin_symbol(plugin, version_name);
  if (seq_plugin_error_check(plugin, version_name)) {
    // This and the later early returns leave doit null, which is how seq_plugin_new and
    // plugin_effect_execute recognise an unusable plug-in. The handle stays set for
    // seq_plugin_release to close.
    return;
  }
  if (version) {
    plugin->version = reinterpret_cast<int (*)(void)>(version)();
    if (plugin->version < 2 || plugin->version > 6) {
      std::printf("Plugin returned unrecognized version number\n");
      return;
    }
    // Versions 2 to 4 are recognised but refused with their own message.
    if (plugin->version < SEQ_PLUGIN_VERSION_RECORDS) {
      std::printf("%s: sequence plug-in version %d is not supported (5 and 6 are)\n",
                  plugin->name, plugin->version);
      return;
    }
    QKE_PluginInfo *info = MEM_calloc_struct<QKE_PluginInfo>("plugin_info");
    if (!info) {
      return;
    }
    if (void *getinfo = seq_plugin_symbol(plugin, "plugin_getinfo")) {
      reinterpret_cast<void (*)(QKE_PluginInfo *)>(getinfo)(info);
      plugin->pname = info->name;
      // Each variable takes one float-sized slot of data, so the count is limited to the number of
      // slots whatever the library reports.
      plugin->vars = std::clamp(info->nvars, 0, int(sizeof(plugin->data) / sizeof(float)));
      plugin->varstr = info->varstr;
      plugin->cfra = info->cfra;
      // Stored under a placeholder signature; plugin_effect_execute casts it back to SeqPluginDoit
      // before calling.
      plugin->doit = reinterpret_cast<int (*)()>(info->seq_doit);
      if (info->init) {
        info->init();
      }
    }
    MEM_free_block(info);
    if (char *seqname = static_cast<char *>(seq_plugin_symbol(plugin, "seqname"))) {
      QVI_str_copy_bounded(seqname, visible_name ? visible_name : "", 22);
    }
  }
  if (void *alloc = seq_plugin_symbol(plugin, "plugin_seq_alloc_private_data")) {
    plugin->instance_private_data = reinterpret_cast<void *(*)(void)>(alloc)();
  }
  // This is the address of a variable inside the library, not the data itself.
  // plugin_effect_execute points it at the strip's own data before each call.
  plugin->current_private_data = static_cast<void **>(seq_plugin_symbol(plugin,
                                                                        "plugin_private_data"));
}

static void seq_plugin_release(PluginSeq *plugin)
{
  if (plugin->handle) {
    // The release function lives in the library, so it has to run before the close.
    if (plugin->instance_private_data) {
      if (void *release = seq_plugin_symbol(plugin, "plugin_seq_free_private_data")) {
        reinterpret_cast<void (*)(void *)>(release)(plugin->instance_private_data);
      }
    }
    /* Each record opened the library itself; the loader counts the opens. */
    QKE_plugin_loader.close(plugin->handle);
  }
  MEM_free_block(plugin);
}

PluginSeq *seq_plugin_new(const char *path, const char *visible_name)
{
  PluginSeq *plugin = MEM_calloc_struct<PluginSeq>("PluginSeq");
  if (!plugin) {
    return nullptr;
  }
  QVI_str_copy_bounded(plugin->name, path ? path : "", 241);
  seq_plugin_open(plugin, visible_name);
  // A library that did not open or offers no per-frame entry is given up here: the record is
  // released and the caller gets null.
  if (!plugin->doit) {
    seq_plugin_release(plugin);
    return nullptr;
  }
  const auto *vars = static_cast<const QKE_PluginVar *>(plugin->varstr);
  for (int i = 0; vars && i < plugin->vars; i++) {
    if (vars[i].type & SEQ_PLUGIN_VAR_FLOAT) {
      plugin->data[i] = vars[i].def;
    }
    else if ((vars[i].type & SEQ_PLUGIN_VAR_INT) == SEQ_PLUGIN_VAR_INT) {
      const int value = int(vars[i].def);
      // Integers are stored as raw bits in the float slot, not as a converted float: a default of
      // 3.0 becomes the int 3. Code that reads the slot must go by the variable's type.
      std::memcpy(&plugin->data[i], &value, sizeof(value));
    }
  }
  return plugin;
}

void plugin_effect_init(Sequence *seq, const char *path)
{
  if (seq->plugin) {
    seq_plugin_release(seq->plugin);
  }
  // After a failed load the strip has no plug-in at all, since the previous one is already
  // released.
  seq->plugin = seq_plugin_new(path, seq->name + 2);
}

void plugin_effect_load(Sequence *seq)
{
  if (seq->plugin) {
    seq_plugin_open(seq->plugin, seq->name + 2);
  }
}

void plugin_effect_copy(Sequence *dst, Sequence *src)
{
  if (src->plugin) {
    // The duplicate keeps the variable values but also the source's handle and private data
    // pointers. Reopening replaces those with its own, so freeing one strip does not release what
    // the other uses.
    dst->plugin = static_cast<PluginSeq *>(MEM_duplicate_block(src->plugin));
    if (dst->plugin) {
      seq_plugin_open(dst->plugin, dst->name + 2);
    }
  }
}

void plugin_effect_free(Sequence *seq)
{
  if (seq->plugin) {
    seq_plugin_release(seq->plugin);
    seq->plugin = nullptr;
  }
}

void plugin_effect_execute(Scene *, Sequence *seq, int cfra, float fac, float facf, int width,
                           int height, int, ImBuf *in1, ImBuf *in2, ImBuf *in3, ImBuf *out)
{
  PluginSeq *plugin = seq->plugin;
  if (!plugin || !plugin->doit || plugin->version < SEQ_PLUGIN_VERSION_RECORDS) {
    return;
  }
  if (plugin->cfra) {
    *plugin->cfra = float(cfra);
  }
  // The name, frame and private data are variables of the library, which several strips may share,
  // so they are set again for this strip on each call.
  if (char *seqname = static_cast<char *>(seq_plugin_symbol(plugin, "seqname"))) {
    QVI_str_copy_bounded(seqname, seq->name + 2, 22);
  }
  if (plugin->current_private_data) {
    *plugin->current_private_data = plugin->instance_private_data;
  }
  // The output image comes before the third input in the plug-in's argument order.
  reinterpret_cast<SeqPluginDoit>(reinterpret_cast<void (*)(void)>(plugin->doit))(plugin->data, fac, facf, width, height, in1, in2,
                                               out, in3);
}
