/* Image data blocks (code "IM") and the image user that every texture, node and editor showing
 * an image keeps. An image caches its decoded buffers in ibufs; the cache, the GPU textures, the
 * movie reader and the render results are runtime state that documents do not keep.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct GPUTexture;
struct PackedFile;
struct PreviewImage;
struct RenderResult;
struct Scene;
struct anim;

/* Render slots of a render-result viewer. */
#define IMA_MAX_RENDER_SLOT 8

/* What a texture, node or editor shows of an image. */
struct ImageUser {
  struct Scene *scene; /* the scene whose render a render-result viewer shows */
  int framenr;         /* computed frame of the image */
  int frames;          /* length of the sequence or movie */
  int offset;          /* added after the frame mapping */
  int sfra;            /* scene frame that shows frame 1 */
  short fie_ima;       /* fields per image frame */
  short cycl;          /* cycle the sequence */
  short flag;          /* IMA_ANIM_* */
  short ok;            /* 0 stops loading for this user */
  short multi_index;   /* pass across all layers of a multilayer result */
  short layer, pass;
  short pad;
};

/* ImageUser.flag */
#define IMA_ANIM_ALWAYS 1    /* auto refresh */
#define IMA_ANIM_REFRESHED 2 /* the frame changed under auto refresh */

struct Image {
  ID id;
  char name[240]; /* file path, possibly "//"-relative; a sequence's last loaded frame */
  ListBase ibufs; /* ImBuf cache, sorted by ascending key */
  struct GPUTexture *gputexture;
  struct anim *anim;               /* open movie reader */
  struct RenderResult *rr;         /* of a multilayer file or sequence frame */
  struct RenderResult *renders[8]; /* IMA_MAX_RENDER_SLOT stored render results */
  short render_slot, last_render_slot;
  short ok;     /* IMA_OK_* */
  short flag;   /* IMA_* */
  short source; /* IMA_SRC_* */
  short type;   /* IMA_TYPE_* */
  int lastframe;
  short tpageflag; /* IMA_TPAGE_* */
  short totbind;   /* names in repbind */
  int bindcode; /* GPU texture name; non-zero while the image holds GPU memory */
  int *repbind; /* GPU texture names of the repeat tiles */
  struct PackedFile *packedfile;
  struct PreviewImage *preview;
  int lastused; /* whole seconds of QVI_time_now_seconds */
  short gen_x, gen_y;
  short gen_type; /* IMA_GENTYPE_* */
  short xrep, yrep;
  short twsta, twend; /* first and last tile of the tile animation */
  short pad2;
  float aspx, aspy;
  float lastupdate; /* time of the last tile-animation step */
  int animspeed;    /* tile-animation frames per second */
  int pad3;
};

/* Image.ok */
#define IMA_OK_FAILED 0
#define IMA_OK 1 /* nothing loaded yet, loading allowed */
#define IMA_OK_LOADED 2

/* Image.flag */
#define IMA_FIELDS 1     /* de-interlace after loading */
#define IMA_STD_FIELD 2  /* field order ODD, else EVEN */
#define IMA_DO_PREMUL 4  /* premultiply on load */
#define IMA_NOCOLLECT 32 /* never freed by the time-out collection */

/* Image.source */
#define IMA_SRC_FILE 1
#define IMA_SRC_SEQUENCE 2
#define IMA_SRC_MOVIE 3
#define IMA_SRC_GENERATED 4
#define IMA_SRC_VIEWER 5

/* Image.type */
#define IMA_TYPE_IMAGE 0
#define IMA_TYPE_MULTILAYER 1
#define IMA_TYPE_UV_TEST 2
#define IMA_TYPE_R_RESULT 4
#define IMA_TYPE_COMPOSITE 5

/* Image.gen_type */
#define IMA_GENTYPE_BLANK 0
#define IMA_GENTYPE_GRID 1
#define IMA_GENTYPE_GRID_COLOR 2

/* Image.tpageflag */
#define IMA_TILES 1
#define IMA_TWINANIM 2
#define IMA_MIPMAP_COMPLETE 8
#define IMA_CLAMP_U 0x10
#define IMA_CLAMP_V 0x20
#define IMA_TPAGE_REFRESH 0x40

/* Image.flag bit of drawing as a reflection */
#define IMA_REFLECT 0x10

static_assert(sizeof(ImageUser) == 40, "ImageUser has no implicit padding");
static_assert(sizeof(Image) == 504, "Image has no implicit padding");
