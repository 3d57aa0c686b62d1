/* The image buffer record's life cycle: creating it with pixel arrays, adding and freeing the
 * arrays one kind at a time, reference counting, duplicating, and the text metadata list.
 *
 * Every operation accepts a null ImBuf and then does nothing (returning 0 or null). Arrays come
 * from the guarded allocator, pixel arrays zero-filled; an ImBuf frees only the arrays recorded
 * in owned_flags. Nothing here locks: owners that share an ImBuf between threads
 * guard it themselves. File formats, conversions, scaling and caches come with the rest of the
 * image library. */
#pragma once

#include "IMB_imbuf_types.h"

#include <cstddef>

/* A zero-filled record of width x height (each 0..32767, else null) with planes, 4 channels and
 * file type Targa, plus the arrays that flags asks for (IMBUF_BYTE_PIXELS, IMBUF_FLOAT_PIXELS,
 * IMBUF_INT_Z, IMBUF_FLOAT_Z); null when any of them cannot be allocated. Release it. */
ImBuf *IMB_imbuf_create(int width, int height, unsigned char planes, unsigned int flags);

/* Replace the array of their kind by a new owned one (not cleared); 1, or 0 when it failed (the
 * old array is gone then). Byte pixels of planes above 32 also bring an integer z buffer. */
int imb_addrectImBuf(ImBuf *ibuf);
int imb_addrectfloatImBuf(ImBuf *ibuf);
int addzbufImBuf(ImBuf *ibuf);
int addzbuffloatImBuf(ImBuf *ibuf);
/* An empty encoded buffer of 10000 bytes. */
int addencodedbufferImBuf(ImBuf *ibuf);
/* Doubles the encoded buffer's capacity (at least 10000), keeping the used bytes; 0 and a
 * message when the used size exceeds the capacity, or on no memory. */
int imb_enlargeencodedbufferImBuf(ImBuf *ibuf);
/* Allocates the zeroed tile table when there is none; 1 when a table exists afterwards. */
int IMB_tiles_alloc(ImBuf *ibuf);

/* Free the array of their kind when owned and clear its pointer and owned bit either way. The
 * byte and float frees also drop the mipmap levels; the byte free drops the display copy. */
void IMB_rect_free(ImBuf *ibuf);
void IMB_rect_float_free(ImBuf *ibuf);
void IMB_mipmaps_free(ImBuf *ibuf);
void IMB_tiles_free(ImBuf *ibuf);
void IMB_zbuf_free(ImBuf *ibuf);
void IMB_zbuf_float_free(ImBuf *ibuf);
void IMB_encoded_free(ImBuf *ibuf);

/* One more user; returns ibuf. */
ImBuf *IMB_imbuf_ref(ImBuf *ibuf);
/* With extra users: drops one and returns how many remain. Otherwise frees the ImBuf with its
 * owned arrays and metadata and returns 0; ibuf is gone then. */
int IMB_imbuf_release(ImBuf *ibuf);
/* A new ImBuf with its own copies of the byte and float pixels (both fields of a de-interlaced
 * picture) and of the encoded buffer, every other field as in ibuf, but no display copy, tiles,
 * z buffers, mipmaps, metadata, cache handle or list links. Null on no memory. */
ImBuf *IMB_imbuf_duplicate(const ImBuf *ibuf);

/* Metadata. Keys compare exactly (case-sensitive). */

/* 1 and the value of the first entry with key copied into buffer (at most length - 1 characters
 * and a terminator), or 0 when there is none. */
int IMB_metadata_get(const ImBuf *ibuf, const char *key, char *buffer, size_t length);
/* Appends an entry with copies of key and value (duplicate keys allowed); 1, 0 for null input. */
int IMB_metadata_add(ImBuf *ibuf, const char *key, const char *value);
/* Replaces the value of the first entry with key, else appends one; 1, 0 for null input. */
int IMB_metadata_set(ImBuf *ibuf, const char *key, const char *value);
/* Frees every entry. */
void IMB_metadata_free(ImBuf *ibuf);
