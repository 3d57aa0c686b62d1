/* The entry points the program exports by name to texture and sequence plug-ins loaded at run
 * time (C linkage; the executable is linked with its symbols exported). The image library's
 * ones are declared here; the allocator's (mallocN ...) and the noise ones (hnoise ...) are
 * declared with their modules, halving and doubling in IMB_scale.h, interlace in
 * IMB_convert.h. */
#pragma once

#include "IMB_imbuf_types.h"

extern "C" {
ImBuf *allocImBuf(int width, int height, unsigned char planes, unsigned int flags);
ImBuf *dupImBuf(ImBuf *ibuf);
int freeImBuf(ImBuf *ibuf);
int saveiff(ImBuf *ibuf, const char *path, int flags);
ImBuf *loadifffile(int fd, int flags);
ImBuf *loadiffname(const char *path, int flags);
ImBuf *testiffname(const char *path, int flags);
int ispic(const char *path);
ImBuf *scaleImBuf(ImBuf *ibuf, int width, int height);
ImBuf *scalefastImBuf(ImBuf *ibuf, int width, int height);
}

/* Refers to every exported entry, so that a program linking the static libraries keeps them
 * all; no other effect. The start-up code calls it once. */
void IMB_plugin_exports_keep(void);
