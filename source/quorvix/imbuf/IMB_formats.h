/* Image files: the table of format handlers, loading from memory, descriptors and paths,
 * saving in the format of an ImBuf's file_type, recognising pictures by content, and the start
 * and end of the image library.
 *
 * Loaders and savers report failures with one line on stderr and return null or 0; they may run
 * on several threads at once (each call keeps its own state). */
#pragma once

#include "IMB_imbuf_types.h"

#include <cstddef>

/* One format of the table. An entry without test_memory ends the table. */
struct ImFormatHandler {
  void (*on_init)(void); /* once at IMB_library_init; may be null */
  void (*on_exit)(void); /* once at IMB_library_exit; may be null */
  /* True when the first 32 bytes of a file start like this format. */
  int (*test_memory)(const unsigned char *header);
  /* True when this handler writes the ImBuf's file_type. */
  int (*test_imbuf)(const ImFormatHandler *handler, const ImBuf *ibuf);
  /* A whole file image in memory, or null when not this format or undecodable. */
  ImBuf *(*load_memory)(const unsigned char *data, size_t size, int flags);
  /* 1 saved, 0 failed; null for read-only formats. */
  int (*save_file)(ImBuf *ibuf, const char *path, int flags);
  void (*load_tile)(void); /* tiled formats; the library never calls it */
  int flags;               /* IM_FTYPE_FLOAT: the saver writes float pixels itself */
  int type_code;           /* IMBUF_FTYPE_* */
};

#define IM_FTYPE_FLOAT 1

/* The table in recognition and saving priority order, ending with an all-zero entry. */
extern const ImFormatHandler IMB_format_handlers[];

/* The user preferences' uiflag word (bit 8: filter file extensions), set by the start-up code;
 * null leaves the filter off. */
extern const int *IMB_userdef_uiflag;

/* Pixels a load may allocate unless the preference says otherwise: 16384 x 8192. */
#define IMB_DEFAULT_PIXEL_BUDGET (size_t(1) << 27)
/* The preferences' load budget in megapixels, set by the start-up code; null or 0 for the
 * default. */
extern const int *IMB_userdef_pixel_limit;
/* The pixels one loaded picture may hold; loads past it are refused with a message. */
size_t IMB_load_pixel_budget(void);

/* Starts the formats and resets the tile cache. Once, on the main thread, before any image is
 * touched. */
void IMB_library_init(void);
void IMB_formats_init(void);
/* 1 when TIFF files can be read and written. */
int IMB_tiff_available(void);
/* Shuts the caches down and ends the formats. Once, at program end. */
void IMB_library_exit(void);

/* The first handler's decoding of the bytes (premultiplied with IMBUF_PREMULTIPLY); null and
 * "Unknown fileformat" when none accepts. The bytes stay the caller's. */
ImBuf *ibImageFromMemory(const unsigned char *data, size_t size, int flags);
/* As ibImageFromMemory for bytes that stand for name (a packed file, say), which the messages
 * refusing them give; null name for none. */
ImBuf *IMB_imbuf_load_memory_named(const unsigned char *data, size_t size, int flags,
                                   const char *name);
/* Reads the whole open file (read(2), not mapped) and decodes it; the descriptor stays open. */
ImBuf *IMB_imbuf_load_fd(int fd, int flags);
/* Loads path (or its newer ".tx" sibling with IMBUF_PREFER_TX); sets file_name and
 * source_path; de-interlaces with IMBUF_FIELDS. Null when unreadable. Release the result. */
ImBuf *IMB_imbuf_load_file(const char *path, int flags);
/* As IMB_imbuf_load_file with IMBUF_TEST: size, planes and type without pixels. */
ImBuf *IMB_imbuf_test_file(const char *path, int flags);
/* Writes ibuf with the first handler that saves its file_type (float-only ImBufs gain bytes
 * first for byte savers); flags land in kind_flags. 1 saved, 0 not. */
int IMB_imbuf_save_file(ImBuf *ibuf, const char *path, int flags);
/* The type code of the format the file's first 32 bytes show, or 0. */
int IMB_is_picture_file(const char *path);
/* IMB_is_picture_file behind the preference's filter on extensions. */
int IMB_is_picture_name(const char *path);
