/* Shared by the image files of the kernel only. */
#pragma once

#include "image_types.h"

struct ImBuf;

/* File-type words of the image library's formats. */
#define QKE_FTYPE_IRIS 0x1DA
#define QKE_FTYPE_JPG 0x08000000
#define QKE_FTYPE_TGA 0x10000000
#define QKE_FTYPE_RAWTGA 0x10000001
#define QKE_FTYPE_PNG 0x40000000
#define QKE_FTYPE_BMP 0x04000000
#define QKE_FTYPE_RADHDR 0x01000000
#define QKE_FTYPE_TIF 0x00800000
#define QKE_FTYPE_TIF_16 0x00000100
#define QKE_FTYPE_OPENEXR 0x00400000
#define QKE_FTYPE_OPENEXR_HALF 0x00000100
#define QKE_FTYPE_CINEON 0x00200000
#define QKE_FTYPE_DPX 0x00100000
#define QKE_FTYPE_DDS 0x00080000

/* The seconds timer in whole seconds. */
int qke_image_time_now(void);
/* The image's last-use mark, read and written atomically: render threads mark the images they
 * sample while the collector reads the marks. */
int qke_image_last_used(Image *ima);
void qke_image_mark_used(Image *ima, int time);
/* path (QVI_PATH_MAX bytes) made absolute against the image's library or the document; an
 * empty path stays empty. */
void qke_image_path_absolute(const Image *ima, char *path);
/* Unlinks nothing: frees a cached buffer with its attached data. */
void qke_image_buffer_free(ImBuf *ibuf);
/* Every loader's last steps on a new buffer: icon, name, fields, time, ok 2. */
void qke_image_init_after_load(Image *ima, ImBuf *ibuf);

/* Loaders, called under the image lock. Each sets iuser->ok (iuser may be null) and caches
 * the buffer it returns. */
ImBuf *qke_image_load_single_file(Image *ima, ImageUser *iuser, int frame);
ImBuf *qke_image_load_sequence_frame(Image *ima, ImageUser *iuser, int frame);
ImBuf *qke_image_load_multilayer(Image *ima, ImageUser *iuser);
ImBuf *qke_image_load_sequence_multilayer(Image *ima, ImageUser *iuser, int frame);
void qke_image_multilayer_create(ImBuf *ibuf, Image *ima, int frame);
ImBuf *qke_image_render_result_buffer(Image *ima, ImageUser *iuser, void **lock_r);
