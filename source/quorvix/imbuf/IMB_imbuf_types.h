/* The image buffer record through which every picture, texture, render result copy, movie
 * frame and thumbnail passes, its flag words and its text metadata.
 *
 * Plug-ins read the fields directly, so they keep this order and these widths. Rows are stored
 * bottom row first: pixel (x, y) is element x + y * width of every pixel array. */
#pragma once

/* ImBufFlag bits: what an ImBuf has (kind_flags), what it allocated and frees (owned_flags),
 * and the flags argument of creation, loading and saving. */
#define IMBUF_BYTE_PIXELS 0x1
#define IMBUF_TEST 0x2   /* load the header only */
#define IMBUF_FIELDS 0x4 /* the picture holds two separated video fields */
#define IMBUF_INT_Z 0x8
#define IMBUF_ENCODED 0x10
#define IMBUF_FLOAT_PIXELS 0x20
#define IMBUF_FLOAT_Z 0x40
#define IMBUF_MULTILAYER 0x80 /* load flag: a multilayer OpenEXR file may stay open */
#define IMBUF_METADATA 0x100
#define IMBUF_ANIM_FILTER_Y 0x200
#define IMBUF_TILES 0x400 /* only in owned_flags */
#define IMBUF_PREFER_TX 0x800
#define IMBUF_PREMULTIPLY 0x1000

/* ImFileTypeCode: the format bits of file_type. The low bits carry each format's options
 * (quality, depth); iris and raw Targa are whole words. A new ImBuf holds Targa. */
#define IMBUF_FTYPE_IRIS 0x1da
#define IMBUF_FTYPE_JPG 0x8000000
#define IMBUF_FTYPE_PNG 0x40000000
#define IMBUF_FTYPE_BMP 0x4000000
#define IMBUF_FTYPE_TGA 0x10000000
#define IMBUF_FTYPE_RAWTGA 0x10000001
#define IMBUF_FTYPE_DPX 0x100000
#define IMBUF_FTYPE_CINEON 0x200000
#define IMBUF_FTYPE_TIFF 0x800000
#define IMBUF_FTYPE_RADHDR 0x1000000
#define IMBUF_FTYPE_OPENEXR 0x400000
#define IMBUF_FTYPE_DDS 0x80000

/* Halved copies an ImBuf can keep. */
#define IMBUF_MIPMAP_LEVELS 20

#define IMBUF_NAME_LEN 1024

/* One text entry ("ImMetaData"); the list is walked forward through next only. */
struct ImMetaData {
  ImMetaData *next, *prev;
  char *key;   /* own copy; keys compare exactly */
  char *value; /* own copy */
  int length;  /* never set */
};

struct ImBuf {
  ImBuf *next, *prev; /* for owners that list ImBufs */
  short width, height;
  unsigned char planes;       /* 24 without alpha, 32 with; above 32 brings an integer z buffer */
  int channel_count;          /* floats per float pixel */
  unsigned int kind_flags;    /* IMBUF_*: what the ImBuf has; the last load or save flags */
  unsigned int owned_flags;   /* IMBUF_*: the arrays it allocated and frees */
  unsigned int *byte_pixels;  /* R, G, B, A bytes per pixel */
  unsigned int *display_copy; /* owners' second byte array; freed with byte_pixels */
  float *float_pixels;        /* channel_count floats per pixel */
  int tile_width, tile_height;
  int tile_cols, tile_rows;
  unsigned int **tiles; /* tile_cols * tile_rows blocks, index column + row * tile_cols */
  int *z_int;
  float *z_float;
  float dither_amount;  /* in 8-bit steps; 0 none */
  short colour_profile; /* 0 none, 1 linear, 2 sRGB */
  char reserved_text[256];
  ImBuf *mip_levels[IMBUF_MIPMAP_LEVELS];
  int mip_count;   /* 1 + filled levels, 0 without any */
  int mip_level;   /* of this ImBuf inside its parent's pyramid */
  int owner_index; /* owners' tag: an image's cache key */
  int owner_flags; /* owners' flag word; the library never reads it */
  ImMetaData *meta_list;
  void *owner_data; /* owners' data: the open multilayer file of a multilayer load */
  int file_type;    /* format word: type bits high, options low */
  char file_name[IMBUF_NAME_LEN];
  char source_path[IMBUF_NAME_LEN];
  void *cache_handle;
  int ref_count; /* extra users; 0 means one owner */
  unsigned char *encoded_data;
  unsigned int encoded_size;
  unsigned int encoded_capacity;
};
