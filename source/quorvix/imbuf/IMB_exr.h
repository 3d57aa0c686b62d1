/* Multilayer OpenEXR handles: named float channels grouped into layers and passes, written as
 * whole scanline images or tile by tile, and read back. A channel is a name and a pointer into
 * the caller's floats with x and y strides counted in floats; writing and reading move every
 * channel at once. Files written here carry the string attribute "QuorvixMultiChannel".
 *
 * A handle belongs to one thread at a time. OpenEXR failures while moving pixels print a line
 * and leave the handle usable. */
#pragma once

/* A new empty handle; free it with IMB_exr_handle_free. */
void *IMB_exr_handle_new(void);
/* Appends channel "%s.%s" of layer (cut to 18 characters) and pass text (cut to 10), or the pass
 * text alone (cut to 31) without a layer. */
void IMB_exr_channel_add(void *handle, const char *layer, const char *pass, int xstride,
                         int ystride, float *rect);
/* Points the channel of that name elsewhere; unknown names print an error. */
void IMB_exrtile_set_channel(void *handle, const char *layer, const char *pass, int xstride,
                             int ystride, float *rect);
void IMB_exr_channels_clear(void *handle);

/* A scanline file at path with the codec (0 none, 1 Pxr24, 2 ZIP, 3 PIZ, 4 RLE, others ZIP);
 * 1 opened, 0 with a message. */
int IMB_exr_write_open(void *handle, const char *path, int width, int height, int compression);
/* A tiled file at path, or on the open descriptor fd (which the handle takes over and closes
 * when freed, also when this fails); 1 opened, 0 with a message. */
int IMB_exrtile_write_open(void *handle, const char *path, int mipmap, int width, int height,
                           int tile_width, int tile_height);
int IMB_exrtile_write_open_fd(void *handle, int fd, int mipmap, int width, int height,
                              int tile_width, int tile_height);
/* 1 written, 0 with a message. */
int IMB_exr_write_pixels(void *handle);
/* Finishes the file opened for writing (its last data, synced to disk) and closes it; 1 done, 0
 * with errno set when any write of the file failed. Freeing the handle closes it unchecked. */
int IMB_exr_write_close(void *handle);
/* The tile whose first pixel is (x, y) of the level, from the channels' pointers. */
void IMB_exrtile_write_tile(void *handle, int x, int y, int level);

/* Opens path when it is an OpenEXR file of more than 32 bytes whose picture is within the load
 * budget, with one channel (no pointer) per channel of the file; 1 and the size, else 0 (with a
 * line naming the file past the budget). */
int IMB_exr_read_open(void *handle, const char *path, int *width, int *height);
/* As IMB_exr_read_open for a caller whose buffers already hold a picture of held_width x
 * held_height: a file of that size opens past the budget, any other size is held to it. */
int IMB_exr_read_open_held(void *handle, const char *path, int held_width, int held_height,
                           int *width, int *height);
void IMB_exr_read_pixels(void *handle);

/* Calls add_layer for each layer of a handle from a multilayer file and, when it gives a layer,
 * add_pass for each pass with its interleaved buffer (a guarded block the caller then owns),
 * channel count and letters (a terminated string). */
void IMB_exr_multilayer_to_layers(void *handle, void *base,
                                  void *(*add_layer)(void *base, const char *name),
                                  void (*add_pass)(void *base, void *layer, const char *name,
                                                   float *rect, int channels,
                                                   const char *letters));
/* Closes the file, frees the channels, the layers and the pass buffers still owned. Null does
 * nothing. */
void IMB_exr_handle_free(void *handle);
/* Handles created and not yet freed (for leak checks). */
int IMB_exr_handles_open(void);
