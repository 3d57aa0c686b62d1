/* Cineon and DPX film scans: the file record and row interface shared by both formats. */
#pragma once

#include "IMB_imbuf_types.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

/* Cineon and DPX files: one record for an open file being read from memory or written. */
#define FILM_CINEON 0
#define FILM_DPX 1

struct FilmConversionParams {
  float gamma;
  int black_point, white_point; /* 10-bit codes */
  int logarithmic;
};

struct FilmImageFile {
  int format; /* FILM_CINEON or FILM_DPX */
  int64_t width, height;
  int channels, bits;
  uint32_t image_offset;
  const unsigned char *data; /* reading */
  size_t size;
  int reading;
  int line;          /* the next line */
  std::FILE *file;   /* writing */
  unsigned *pending; /* writing: 10-bit samples held over for the next line's words */
  size_t pending_count;
  FilmConversionParams params;
  unsigned char lut10_8[1024];
  unsigned short lut8_10[256];
  unsigned short lut10_16[1024];
  unsigned short lut16_10[65536];
};

void film_set_verbose(int on);
FilmConversionParams film_default_params(void);
/* 0, or 1 when the parameters are out of range (then nothing changes). */
int film_set_params(FilmImageFile *f, const FilmConversionParams *p);
void film_get_size(const FilmImageFile *f, int *width, int *height, int *channels);
FilmImageFile *film_open_from_memory(int format, const unsigned char *data, size_t size);
FilmImageFile *film_create(int format, const char *path, int width, int height, int channels);
/* Lines in order from 0: width x channels 16-bit samples; 0, or 1 on failure. */
int film_get_row(FilmImageFile *f, unsigned short *row, int line);
int film_set_row(FilmImageFile *f, const unsigned short *row, int line);
void film_free_line(FilmImageFile *f);
void film_close(FilmImageFile *f);

int imb_is_cineon(const unsigned char *header);
int imb_is_dpx(const unsigned char *header);
ImBuf *imb_loadcineon(const unsigned char *data, size_t size, int flags);
ImBuf *imb_loaddpx(const unsigned char *data, size_t size, int flags);
int imb_savecineon(ImBuf *ibuf, const char *path, int flags);
int imb_savedpx(ImBuf *ibuf, const char *path, int flags);
