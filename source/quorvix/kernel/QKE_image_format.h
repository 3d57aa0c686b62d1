/* Output image types (the imtype of render settings): their file-type words, extensions and
 * movie status; frame-numbered output paths; and writing an image buffer in an output type.
 * Thread-safe apart from QKE_image_buffer_write, which reads the scene and the globals. */
#pragma once

#include <cstddef>

struct ImBuf;
struct Scene;

/* RenderData.imtype. Numbers not listed behave as JPEG everywhere. */
#define QKE_IMTYPE_TARGA 0
#define QKE_IMTYPE_IRIS 1
#define QKE_IMTYPE_JPEG90 4
#define QKE_IMTYPE_IRIZ 7
#define QKE_IMTYPE_RAWTGA 14
#define QKE_IMTYPE_AVIRAW 15
#define QKE_IMTYPE_AVIJPEG 16
#define QKE_IMTYPE_PNG 17
#define QKE_IMTYPE_AVICODEC 18
#define QKE_IMTYPE_QUICKTIME 19
#define QKE_IMTYPE_BMP 20
#define QKE_IMTYPE_RADHDR 21
#define QKE_IMTYPE_TIFF 22
#define QKE_IMTYPE_OPENEXR 23
#define QKE_IMTYPE_FFMPEG 24
#define QKE_IMTYPE_FRAMESERVER 25
#define QKE_IMTYPE_CINEON 26
#define QKE_IMTYPE_DPX 27
#define QKE_IMTYPE_MULTILAYER 28
#define QKE_IMTYPE_DDS 29
#define QKE_IMTYPE_H264 31
#define QKE_IMTYPE_XVID 32
#define QKE_IMTYPE_THEORA 33

/* RenderData.subimtype bits. */
#define QKE_SUBIMTYPE_OPENEXR_HALF 0x1
#define QKE_SUBIMTYPE_OPENEXR_ZBUF 0x2
#define QKE_SUBIMTYPE_TIFF_16BIT 0x10

/* 1 for the movie types 15, 16, 18, 19, 24, 25, 31, 32, 33, else 0. */
int QKE_imtype_is_movie(int imtype);
/* The file-type word of an output type (JPEG of quality 90 for movies and unknown types). */
int QKE_imtype_to_ftype(int imtype);
/* The output type of a file-type word (4, JPEG, for anything unrecognised). */
int QKE_ftype_to_imtype(int ftype);
/* Appends the type's extension to path (a buffer of 240 bytes) unless it already ends with it
 * (case-insensitive); nothing when it would not fit. */
void QKE_image_path_add_extension(char *path, int imtype);
/* An output path made absolute in place (size bytes, the result cut to fit): empty stands for
 * "//", and "//" paths hang from the document's folder, or from the temporary folder when the
 * document has none or it is the filesystem root. */
void QKE_output_path_make_absolute(char *path, size_t size);
/* out (240 bytes; null: nothing) = base made absolute as an output path, its '#' run (or four
 * appended digits) replaced by frame, then the extension when use_extension is set. */
void QKE_image_path_make_frame(char *out, const char *base, int frame, int imtype,
                               int use_extension);
/* Writes ibuf to path in the output type (creating folders), with the scene's stamp in the
 * metadata when scene (may be null) asks for one. Non-zero on success; a failure prints the
 * system error for the path. Main thread. */
int QKE_image_buffer_write(Scene *scene, ImBuf *ibuf, const char *path, int imtype, int subimtype,
                           int quality);
