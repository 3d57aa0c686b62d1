/* The program's AVI library: reading and writing AVI (RIFF) movies of uncompressed RGB and MJPEG
 * video streams, and the frame formats frames move in.
 *
 * A movie handle belongs to one thread at a time. Reading checks every size against the file:
 * at most 64 streams, at most (file size / 16) index entries, chunks inside the file. Frame
 * buffers are guarded blocks; every call that takes a buffer takes it over and frees it. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

/* AviFrameFormat: how a frame buffer is laid out. */
enum AviFrameFormat : int {
  AVI_FORMAT_RGB24 = 0,   /* width x height x 3: R, G, B, top row first */
  AVI_FORMAT_RGB32 = 1,   /* x 4: to the writer A (ignored), B, G, R; from the reader R, G, B, 255 */
  AVI_FORMAT_AVI_RGB = 2, /* bottom row first, B, G, R, rows padded by one byte for odd widths */
  AVI_FORMAT_MJPEG = 3,   /* one JPEG a frame, or two (the fields) one after the other */
};

/* AviError: 0 success; the messages of avi_error_print. */
enum AviError : int {
  AVI_ERROR_NONE = 0,
  AVI_ERROR_COMPRESSION = 1,
  AVI_ERROR_OPEN = 2,
  AVI_ERROR_READING = 3,
  AVI_ERROR_WRITING = 4,
  AVI_ERROR_FORMAT = 5,
  AVI_ERROR_ALLOC = 6,
  AVI_ERROR_FOUND = 7,
  AVI_ERROR_OPTION = 8,
};

/* Option groups and options of avi_writer_set_option. */
#define AVI_OPTION_TYPE_MAIN 0
#define AVI_OPTION_TYPE_STRH 1
#define AVI_OPTION_TYPE_STRF 2
#define AVI_OPTION_WIDTH 0
#define AVI_OPTION_HEIGHT 1
#define AVI_OPTION_QUALITY 2
#define AVI_OPTION_FRAMERATE 3

/* Four-character codes as 32-bit values, the first character lowest. */
#define AVI_FOURCC(a, b, c, d)                                                                     \
  (uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |             \
   (uint32_t(uint8_t(d)) << 24))

struct AviMainHeader {
  uint32_t fcc, size;
  int32_t MicroSecPerFrame, MaxBytesPerSec, PaddingGranularity;
  int32_t Flags; /* 0x10 has index, 0x20 must use index */
  int32_t TotalFrames, InitialFrames, Streams, SuggestedBufferSize;
  int32_t Width, Height;
  int32_t Reserved[4];
};

struct AviStreamHeader {
  uint32_t fcc, size;
  uint32_t Type, Handler;
  int32_t Flags;
  int16_t Priority, Language;
  int32_t InitialFrames, Scale, Rate, Start, Length, SuggestedBufferSize, Quality, SampleSize;
  int16_t left, top, right, bottom;
};

struct AviBitmapInfoHeader {
  int32_t fcc, size; /* "strf" and the block's size */
  int32_t Size, Width, Height;
  int16_t Planes, BitCount;
  uint32_t Compression;
  int32_t SizeImage, XPelsPerMeter, YPelsPerMeter, ClrUsed, ClrImportant;
};

struct AviStreamRec {
  AviStreamHeader sh;
  AviBitmapInfoHeader *sf; /* video streams only */
  int sf_size;
  AviFrameFormat format;
};

struct AviIndexEntry {
  uint32_t ChunkId;
  int32_t Flags;
  int32_t Offset;
  int32_t Size;
};

struct AviMovieHandle {
  FILE *fp;
  int type; /* 0 reading, 1 writing */
  int64_t size;
  AviMainHeader *header;
  AviStreamRec *streams;
  AviIndexEntry *entries;
  int index_entries;
  int64_t movi_offset;
  int64_t read_offset;
  int64_t *offset_table; /* writing: main header, then per stream its header and format */
  int interlace;
  int odd_fields;
  int64_t file_size; /* reading: the file's length */
  int write_failed;  /* writing: a block did not reach the file */
  int frame_warned;  /* reading: a bad frame has been reported (once per movie) */
  char path[1024];   /* reading: the file, for the messages */
};

/* 1 when path is an AVI whose streams read and one of them is a supported video stream. */
int avi_movie_check(const char *path);
/* Opens path for reading into movie (cleared first); AviError. Close with avi_movie_close also
 * after a failure. */
AviError avi_movie_open(const char *path, AviMovieHandle *movie);
/* The index of the n-th stream (from 0) of the type code; -AVI_ERROR_FOUND without one,
 * -AVI_ERROR_OPTION without a movie. */
int avi_movie_find_stream(AviMovieHandle *movie, uint32_t type, int n);
/* A new frame buffer of frame (from 0) of stream in format, or null (empty and unreadable
 * frames, corrupt frames). Free it with MEM_free_block. */
void *avi_movie_read_frame(AviMovieHandle *movie, AviFrameFormat format, int frame, int stream);
/* The frames of stream the index holds (what avi_movie_read_frame can reach, whatever the
 * headers claim); 0 without an index or a movie. */
int avi_movie_stream_frames(const AviMovieHandle *movie, int stream);
/* Closes the file and frees what the handle holds (not the handle itself); 0. */
AviError avi_movie_close(AviMovieHandle *movie);
/* "path: message" on standard error for the first bad frame of a movie read; later ones stay
 * quiet, so a movie of broken frames says why once. */
void avi_movie_warn(AviMovieHandle *movie, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* Creates path with stream_count video streams of the frame formats given after it (ints). */
AviError avi_writer_open(const char *path, AviMovieHandle *movie, int stream_count, ...);
/* AVI_ERROR_OPTION once a frame is written or for an unknown group. */
AviError avi_writer_set_option(AviMovieHandle *movie, int type, int stream, int option,
                               void *value);
/* Appends frame: per stream an int frame format, a buffer (taken over) and its size_t size.
 * AVI_ERROR_OPTION for a negative frame number, AVI_ERROR_WRITING when the file refused data. */
AviError avi_writer_write_frame(AviMovieHandle *movie, int frame_num, ...);
/* Writes the index and the sizes, closes and frees; AVI_ERROR_WRITING when any write failed. */
AviError avi_writer_close(AviMovieHandle *movie);

/* Prints the code's message (the sign ignored) and returns the code. */
int avi_error_print(int code);

/* Frame conversion: takes buffer over and returns the converted one (null when it cannot be
 * converted, e.g. a short or corrupt frame); *size is updated. Equal formats return buffer. */
void *avi_convert_frame(AviMovieHandle *movie, int stream, void *buffer, AviFrameFormat from,
                        AviFrameFormat to, size_t *size);
