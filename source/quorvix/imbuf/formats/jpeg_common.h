/* What the JPEG format and the MJPEG codec share of libjpeg: the error manager, whose exit
 * prints libjpeg's message and longjmps to the setjmp of the call in progress (the standard exit
 * ends the program), and the memory source. Functions that call setjmp keep what outlives a jump in a record owned by their
 * caller and have only trivially destructible locals. */
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct ImbJpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

/* Installs the error manager into the codec object's err pointer. */
void imb_jpeg_error_install(j_common_ptr cinfo, ImbJpegError *err);

/* Decodes from data (the caller keeps it alive): data that runs out is followed by an
 * end-of-image marker and libjpeg's premature-end warning; skips stop at its end. */
void imb_jpeg_memory_src(j_decompress_ptr cinfo, jpeg_source_mgr *src, const unsigned char *data,
                         size_t size);
