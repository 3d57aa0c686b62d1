/* Plug-in effects: a dynamic library the user named runs the strip's pixel operation. A library
 * is code from outside the program, so it is opened only while automatic execution of scripts
 * in documents is allowed (QKE_GFLAG_SCRIPT_AUTOEXEC), as texture plug-ins are; otherwise the
 * strip shows "Plugin" and a transparent black image. Interface versions 5 and 6 are served:
 * the older ones see image records less their first two words, which this program's records
 * do not keep. Main thread only. */
#pragma once

#include "sequence_types.h"

struct ImBuf;
struct Scene;

/* The entry "plugin_getinfo" fills: the texture plug-ins' record (QKE_texture_plugin.h), one
 * native word per field; sequence plug-ins fill name, nvars, varstr, cfra, init and seq_doit. */
struct QKE_PluginInfo;

/* Per-frame entry from version 5: the 32 variable values, the factors, the size and the image
 * records (input 1, input 2, output, input 3). */
using SeqPluginDoit = void (*)(float *data, float fac, float facf, int width, int height,
                               ImBuf *in1, ImBuf *in2, ImBuf *out, ImBuf *in3);

/* A new record for the library at path (at most 240 bytes of it) with its variables at their
 * defaults (integer ones truncated), or null when the library gave no per-frame entry. */
PluginSeq *seq_plugin_new(const char *path, const char *visible_name);
/* (Re)opens the record's library and reads its entry points; doit stays null on any failure,
 * which is printed. */
void seq_plugin_open(PluginSeq *plugin, const char *visible_name);

/* The effect table's plug-in row. */
void plugin_effect_init(Sequence *seq, const char *path);
void plugin_effect_load(Sequence *seq);
void plugin_effect_copy(Sequence *dst, Sequence *src);
void plugin_effect_free(Sequence *seq);
void plugin_effect_execute(Scene *scene, Sequence *seq, int cfra, float fac, float facf,
                           int width, int height, int render_size, ImBuf *in1, ImBuf *in2,
                           ImBuf *in3, ImBuf *out);
