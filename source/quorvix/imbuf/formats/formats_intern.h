/* The format modules' entries of the handler table (IMB_formats.h). Each loader checks the size
 * before every read and refuses pictures wider or higher than the ImBuf's 16-bit fields hold. */
#pragma once

#include "IMB_imbuf_types.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

/* The largest width or height a loader accepts. */
#define IMB_LOAD_MAX_SIZE 32767

/* The file a load reads, for the messages that refuse it; set for the load's duration. */
class ImbLoadSource {
 public:
  explicit ImbLoadSource(const char *name);
  ~ImbLoadSource();
  ImbLoadSource(const ImbLoadSource &) = delete;
  ImbLoadSource &operator=(const ImbLoadSource &) = delete;

 private:
  const char *previous_;
  bool previous_refused_;
};
/* The current load's file, or a stand-in for a load from memory. */
const char *imb_load_source_name(void);
/* Prints "file: reason" on standard error, once per load: a decoder that refuses a file says
 * why once, and the loaders tried after it stay quiet. */
void imb_load_refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Whether the current load has been refused with a message; cleared per load from memory. */
bool imb_load_refused(void);
void imb_load_refusal_clear(void);
/* Whether a width x height picture of kind ("JPEG", ...) fits the pixel budget; refuses the
 * load with the file, the size and the budget when not. */
bool imb_load_size_allowed(const char *kind, uint64_t width, uint64_t height);

/* Runs save into a temporary file beside path and renames it over path once save has written all
 * of it, so that a save failing midway (a full disk) leaves the old file whole; the new file keeps
 * the old one's mode. A link at path stays a link; a device, pipe or folder is handed to save as
 * it is. 1 saved, 0 not (errno kept from the failure). */
int imb_save_replacing(ImBuf *ibuf, const char *path, int flags,
                       int (*save)(ImBuf *ibuf, const char *path, int flags));
/* The name a writer's messages and headers give: the file being replaced during
 * imb_save_replacing, else written (the file the writer writes). */
const char *imb_save_target_name(const char *written);
/* Whether ibuf is saved as two JPEG field files beside its path rather than at it (each field is
 * replaced on its own). */
bool imb_jpeg_saves_fields(const ImBuf *ibuf);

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

void libtiff_init(void);
void libtiff_exit(void);
/* 1 between libtiff_init and libtiff_exit. */
int imb_tiff_library_available(void);
int imb_is_a_tiff(const unsigned char *header);
ImBuf *imb_loadtiff(const unsigned char *data, size_t size, int flags);
/* Fills rect (tile_width x tile_height pixels) with tile (tx, ty), counted from the bottom left,
 * of the mipmap level ibuf stands for, from the file's bytes. */
void imb_loadtiletiff(ImBuf *ibuf, const unsigned char *data, size_t size, int tx, int ty,
                      unsigned int *rect);
int imb_savetiff(ImBuf *ibuf, const char *path, int flags);

/* The recognisers of the formats below may read the first 64 bytes. */
int imb_is_a_bmp(const unsigned char *header);
int imb_bmp_header_check(const unsigned char *header);
ImBuf *imb_loadbmp(const unsigned char *data, size_t size, int flags);
int imb_savebmp(ImBuf *ibuf, const char *path, int flags);

int imb_is_a_hdr(const unsigned char *header);
ImBuf *imb_loadhdr(const unsigned char *data, size_t size, int flags);
int imb_savehdr(ImBuf *ibuf, const char *path, int flags);
/* Decodes one scanline of width RGBE pixels from p (the data ends at end); the position after it,
 * or nullptr when the scanline is malformed or runs past end or past the width. */
const unsigned char *freadcolrs(const unsigned char *p, const unsigned char *end,
                                unsigned char *scan, int width);
/* Codes one row (channels values a pixel, from float_row or else byte_row / 255); 0, or -1 on a
 * write error. */
int fwritecolrs(std::FILE *file, int width, int channels, const unsigned char *byte_row,
                const float *float_row);

int imb_is_a_iris(const unsigned char *header);
ImBuf *longimagedata(const unsigned char *data, size_t size, int flags);
int imb_saveiris(ImBuf *ibuf, const char *path, int flags);
/* Writes pixels (R, G, B, A bytes) as channels 0 to 3, or their luminance as one channel, and the
 * z values' bytes as channels 4 to 7; 1 or 0. */
int output_iris(const char *path, const unsigned int *pixels, int width, int height, int channels,
                const int *zbuf);
/* Codes n samples into out (room for 1.05 n + 10 bytes); the coded length with its end byte. */
size_t iris_compressrow(const unsigned char *in, unsigned char *out, size_t n);

int imb_is_a_dds(const unsigned char *header);
ImBuf *imb_load_dds(const unsigned char *data, size_t size, int flags);
/* Prints a header record of the DDS reader on the standard output. */
void dds_header_dump(const void *header_record);
