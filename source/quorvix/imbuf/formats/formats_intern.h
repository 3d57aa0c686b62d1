/* The format modules' entries of the handler table (IMB_formats.h). Each loader checks the size
 * before every read and refuses pictures wider or higher than the ImBuf's 16-bit fields hold. */
#pragma once

#include "IMB_imbuf_types.h"

#include <cstddef>

/* The largest width or height a loader accepts. */
#define IMB_LOAD_MAX_SIZE 32767

int imb_is_a_png(const unsigned char *header);
ImBuf *imb_loadpng(const unsigned char *data, size_t size, int flags);
int imb_savepng(ImBuf *ibuf, const char *path, int flags);

int imb_is_a_targa(const unsigned char *header);
ImBuf *imb_loadtarga(const unsigned char *data, size_t size, int flags);
int imb_savetarga(ImBuf *ibuf, const char *path, int flags);

int imb_is_a_jpeg(const unsigned char *header);
ImBuf *imb_loadjpeg(const unsigned char *data, size_t size, int flags);
int imb_savejpeg(ImBuf *ibuf, const char *path, int flags);

int imb_is_a_openexr(const unsigned char *header);
ImBuf *imb_load_openexr(const unsigned char *data, size_t size, int flags);
int imb_save_openexr(ImBuf *ibuf, const char *path, int flags);
