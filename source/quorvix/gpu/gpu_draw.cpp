/*
 * Turns images into OpenGL textures, binds them for drawing and releases them again. Textured
 * faces go through GPU_set_tpage and shaders through GPU_texture_from_image; both rely on
 * GPU_verify_image, which reuses the texture name stored in the image or builds a new texture from
 * its pixels. GTS carries the requested and the last bound face state between these calls.
 * Changing a mipmap option drops the textures so that they are rebuilt on next use. Names released
 * on another thread are queued until the main thread calls GPU_free_deferred_images.
 */
#include "GPU_draw.h"
#include "HOOK_registry.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

#include "GPU_buffers.h"
#include "GPU_extensions.h"
#include "GPU_material.h"
#include "GPU_vertex_buffers.h"
#include "gpu_intern.h"
#include "IMB_convert.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_DerivedMesh.h"
#include "QKE_image.h"
#include "QKE_image_hooks.h"
#include "QKE_main.h"
#include "QKE_material_hooks.h"
#include "QKE_object_hooks.h"
#include "QVI_listbase.h"
#include "QVI_pbvh.h"
#include "QVI_threads.h"
#include "image_types.h"
#include "meshdata_types.h"

// Both options are read while a texture is built, so their setters free the existing textures
// before storing a new value.
static int gpu_use_mipmap = 1;
static int gpu_linear_mipmap = 0;

/* The last textured face bound, so that runs of faces with one image do not rebind. */
static struct {
  // The fields with the cur prefix describe what GPU_set_tpage last bound; their partners describe
  // the request GPU_verify_image is working on, and are copied over only when it succeeds. An
  // alphamode of -1 matches no blend mode, so the next face sets its own.
  Image *ima, *curima;
  int curtile, tile;
  int tilemode, curtilemode;
  int curtileXRep, tileXRep;
  int curtileYRep, tileYRep;
  int alphamode;
} GTS = {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, -1};

/* The GL names of an image, taken from it to be deleted. */
struct GPUImageNames {
  GPUImageNames *next, *prev;
  int bindcode;
  // The length of repbind, with no meaning when repbind is null.
  short totbind;
  // Owned by this record once taken from the image; gpu_image_names_delete frees it.
  int *repbind;
  GPUTexture *gputexture;
};

/* Names taken off other threads, waiting for the main thread; under the OpenGL lock. */
static ListBase gpu_deferred_images = {nullptr, nullptr};

// Zero and negative sizes fail. A power of two has a single bit set, so n & (n - 1) is 0: 256 &
// 255 gives 0, while 300 & 299 does not. A glreslimit of 0 means no limit.
int GPU_is_pow2_limited(int n)
{
  if (QKE_userdef.glreslimit != 0 && n > QKE_userdef.glreslimit) {
    return 0;
  }
  return n > 0 && (n & (n - 1)) == 0;
}

// Rounds down: 300 gives 256, and anything below 2 gives 1. Above the limit the limit itself is
// returned unrounded, so the result is a power of two only if glreslimit is one.
int GPU_smaller_pow2_limited(int n)
{
  if (QKE_userdef.glreslimit != 0 && QKE_userdef.glreslimit < n) {
    return QKE_userdef.glreslimit;
  }
  int p = 1;
  while (p * 2 <= n) {
    p *= 2;
  }
  return p;
}

int GPU_mipmap_filter(int mag)
{
  if (mag) {
    return (gpu_linear_mipmap || gpu_use_mipmap) ? GL_LINEAR : GL_NEAREST;
  }
  if (gpu_linear_mipmap) {
    return GL_LINEAR_MIPMAP_LINEAR;
  }
  if (gpu_use_mipmap) {
    return GL_LINEAR_MIPMAP_NEAREST;
  }
  return GL_NEAREST;
}

// Starts a new array with one name per tile. Zeroed entries mean "not built yet", and
// GPU_verify_image fills them as tiles are used. An image of a single tile gets no array and uses
// bindcode instead.
static void gpu_make_repbind(Image *ima)
{
  ImBuf *ibuf = QKE_image_get_buffer(ima, nullptr);
  if (!ibuf) {
    return;
  }
  if (ima->repbind) {
    glDeleteTextures(ima->totbind, reinterpret_cast<GLuint *>(ima->repbind));
    MEM_free_block(ima->repbind);
    ima->repbind = nullptr;
    ima->tpageflag &= ~IMA_MIPMAP_COMPLETE;
  }
  ima->totbind = short(ima->xrep * ima->yrep);
  if (ima->totbind > 1) {
    ima->repbind =
        static_cast<int *>(MEM_alloc_block_zeroed(sizeof(int) * ima->totbind, "repbind"));
  }
}

// Each tile is a texture of its own, so coordinates are scaled up to make one tile span a full
// unit. With xrep 4, the u range 0.25 to 0.5 becomes 1 to 2, which repeat wrapping maps onto the
// whole tile. The matrix mode is left at GL_MODELVIEW, whatever it was before.
static void gpu_texture_matrix_reset(Image *ima)
{
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  if (ima && (ima->tpageflag & IMA_TILES)) {
    glScalef(ima->xrep, ima->yrep, 1.0f);
  }
  glMatrixMode(GL_MODELVIEW);
}

// Binds the texture for an image, building it if its name is still 0, and returns the name, or 0
// when there is nothing to bind. With compare set, a match with the last bound face returns just
// 1, so callers that need the name must pass 0.
int GPU_verify_image(Image *ima, ImageUser *iuser, int tftile, int compare, int mipmap)
{
  GTS.ima = ima;
  GTS.tilemode = ima && (ima->tpageflag & (IMA_TILES | IMA_TWINANIM));
  GTS.tile = (ima && (ima->tpageflag & IMA_TWINANIM)) ? ima->lastframe : tftile;
  GTS.tile = GTS.tile > 0 ? GTS.tile : 0;
  GTS.tileXRep = ima ? ima->xrep : 0;
  GTS.tileYRep = ima ? ima->yrep : 0;

  // A hit makes no GL call, so it holds only while the binding left by the previous GPU_set_tpage
  // is still current.
  if (compare && GTS.ima == GTS.curima && GTS.curtile == GTS.tile &&
      GTS.tilemode == GTS.curtilemode && GTS.curtileXRep == GTS.tileXRep &&
      GTS.curtileYRep == GTS.tileYRep) {
    return ima != nullptr;
  }

  // Comes before the null test, so that going from a tiled image to no image also removes the tile
  // scale.
  if (GTS.tilemode != GTS.curtilemode || GTS.curtileXRep != GTS.tileXRep ||
      GTS.curtileYRep != GTS.tileYRep) {
    gpu_texture_matrix_reset(ima);
  }

  if (!ima || ima->ok == IMA_OK_FAILED) {
    return 0;
  }
  ImBuf *ibuf = QKE_image_get_buffer(ima, iuser);
  if (!ibuf) {
    return 0;
  }
  // The upload below reads bytes only, so an image with just float pixels gets its byte version
  // here.
  if (!ibuf->byte_pixels && ibuf->float_pixels) {
    IMB_float_to_byte_rect(ibuf);
  }
  if (!ibuf->byte_pixels) {
    return 0;
  }

  // Must precede the name lookup: a stale non-zero name would otherwise be bound again and the
  // changed pixels never uploaded.
  if (ima->tpageflag & IMA_TPAGE_REFRESH) {
    GPU_image_textures_free(ima);
    ima->tpageflag &= ~IMA_TPAGE_REFRESH;
  }

  int *bind = nullptr;
  unsigned int *rect = ibuf->byte_pixels;
  unsigned int *tilerect = nullptr, *scalerect = nullptr;
  int rectw = ibuf->width, recth = ibuf->height;

  if (GTS.tilemode) {
    if (!ima->repbind) {
      gpu_make_repbind(ima);
    }
    if (GTS.tile >= ima->totbind) {
      GTS.tile = 0;
    }
    // bind points into the image itself, so the name stored through it later is what the next call
    // finds.
    bind = ima->repbind ? &ima->repbind[GTS.tile] : &ima->bindcode;
    if (*bind != 0) {
      glBindTexture(GL_TEXTURE_2D, GLuint(*bind));
      return *bind;
    }
    // Guards the divisions that follow.
    if (ima->xrep < 1 || ima->yrep < 1) {
      return 0;
    }
    rectw = ibuf->width / ima->xrep;
    recth = ibuf->height / ima->yrep;
    if (rectw < 1 || recth < 1) {
      return 0;
    }
    // Keeps the copy inside the image when xrep or yrep has shrunk since repbind was sized.
    if (GTS.tile >= ima->xrep * ima->yrep) {
      GTS.tile = ima->xrep * ima->yrep - 1;
    }
    // Tiles are numbered row by row. For a 512 by 512 image with xrep 4 and yrep 2, tile 5 has tpx
    // 1 and tpy 1; tiles are 128 by 256, so copying starts at row 256, column 128.
    const int tpx = GTS.tile % ima->xrep, tpy = GTS.tile / ima->xrep;
    tilerect = static_cast<unsigned int *>(
        MEM_alloc_block(sizeof(unsigned int) * rectw * recth, "tilerect"));
    for (int y = 0; y < recth; y++) {
      const unsigned int *src =
          ibuf->byte_pixels + size_t(y + tpy * recth) * ibuf->width + size_t(tpx) * rectw;
      memcpy(tilerect + size_t(y) * rectw, src, sizeof(unsigned int) * rectw);
    }
    rect = tilerect;
  } else {
    bind = &ima->bindcode;
    if (*bind != 0) {
      glBindTexture(GL_TEXTURE_2D, GLuint(*bind));
      return *bind;
    }
  }

  // Only for requests without mipmaps, as gluBuild2DMipmaps does its own scaling. Without a limit,
  // 300 by 200 shrinks to 256 by 128.
  if (!mipmap && ((QKE_userdef.glreslimit != 0 && rectw > QKE_userdef.glreslimit) ||
                  !GPU_is_pow2_limited(rectw) || !GPU_is_pow2_limited(recth))) {
    const int sw = GPU_smaller_pow2_limited(rectw), sh = GPU_smaller_pow2_limited(recth);
    scalerect =
        static_cast<unsigned int *>(MEM_alloc_block(sizeof(unsigned int) * sw * sh, "scalerect"));
    gluScaleImage(GL_RGBA, rectw, recth, GL_UNSIGNED_BYTE, rect, sw, sh, GL_UNSIGNED_BYTE,
                  scalerect);
    rect = scalerect;
    rectw = sw;
    recth = sh;
  }

  GLuint name = 0;
  glGenTextures(1, &name);
  *bind = int(name);
  glBindTexture(GL_TEXTURE_2D, name);

  // Mipmaps need both the global option and the caller's wish.
  if (gpu_use_mipmap && mipmap) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, rectw, recth, GL_RGBA, GL_UNSIGNED_BYTE, rect);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    gpu_linear_mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    ima->tpageflag |= IMA_MIPMAP_COMPLETE;
  } else {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rectw, recth, 0, GL_RGBA, GL_UNSIGNED_BYTE, rect);
    // Only level 0 exists here. GL's default minifying filter expects mipmaps and would leave the
    // texture incomplete, so a plain filter has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GPU_mipmap_filter(1));
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  // GL has copied the pixels by now. A tile that was also scaled has both buffers, and rect points
  // at only the second, so each is freed through its own pointer.
  if (tilerect) {
    MEM_free_block(tilerect);
  }
  if (scalerect) {
    MEM_free_block(scalerect);
  }
  return *bind;
}

void gpu_set_blend_mode(int alphamode)
{
  switch (alphamode) {
  case 0: /* solid */
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    // Set although blending is off, so that code which only enables blending gets ordinary alpha
    // blending.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    break;
  case 1: /* add */
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_ALPHA_TEST);
    break;
  case 2: /* alpha */
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // No alpha is greater than 1.0, so testing against that value would discard every fragment;
    // the test is switched off instead.
    if (QKE_userdef.glalphaclip == 1.0f) {
      glDisable(GL_ALPHA_TEST);
    } else {
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GREATER, QKE_userdef.glalphaclip);
    }
    break;
  case 4: /* clip alpha */
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    break;
  default:
    break;
  }
}

int gpu_textured_face_tile_mode()
{
  return GTS.tilemode;
}

// Prepares GL for one textured face and returns 1 if a texture is bound. A null face resets the
// remembered state and switches texturing, blending and alpha test off, so the next face starts
// afresh.
int GPU_set_tpage(MTFace *tface, int mipmap)
{
  if (!tface) {
    if (GTS.curtilemode) {
      gpu_texture_matrix_reset(nullptr);
    }
    GTS.curtile = 0;
    GTS.curima = nullptr;
    GTS.curtilemode = 0;
    GTS.curtileXRep = 0;
    GTS.curtileYRep = 0;
    GTS.alphamode = -1;
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_ALPHA_TEST);
    return 0;
  }

  // Tracked apart from the image, so faces sharing an image may still differ in blending.
  if (tface->transp != GTS.alphamode) {
    gpu_set_blend_mode(tface->transp);
    GTS.alphamode = tface->transp;
  }

  Image *ima = tface->tpage;
  if (ima && (ima->flag & IMA_REFLECT)) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
  } else {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
  }

  if (GPU_verify_image(ima, nullptr, tface->tile, 1, mipmap)) {
    GTS.curtile = GTS.tile;
    GTS.curima = GTS.ima;
    GTS.curtilemode = GTS.tilemode;
    GTS.curtileXRep = GTS.tileXRep;
    GTS.curtileYRep = GTS.tileYRep;
    glEnable(GL_TEXTURE_2D);
    // Wrap modes belong to the bound texture object and are set on cache hits too, so a changed
    // clamp flag takes effect without a rebuild.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                    (ima->tpageflag & IMA_CLAMP_U) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                    (ima->tpageflag & IMA_CLAMP_V) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    return 1;
  }
  glDisable(GL_TEXTURE_2D);
  GTS.curtile = 0;
  GTS.curima = nullptr;
  GTS.curtilemode = 0;
  GTS.curtileXRep = 0;
  GTS.curtileYRep = 0;
  return 0;
}

// Advances an animated image to the given time and returns the number of frames stepped, 0 if it
// is not animated. GPU_verify_image then picks the tile from lastframe.
int GPU_update_image_time(Image *ima, double time)
{
  if (!ima) {
    return 0;
  }
  if (ima->lastupdate < 0) {
    ima->lastupdate = 0;
  }
  // Time may run backwards, for instance after a jump to an earlier frame; restarting from there
  // avoids a negative step.
  if (time < ima->lastupdate) {
    ima->lastupdate = float(time);
  }
  if (!(ima->tpageflag & IMA_TWINANIM)) {
    return 0;
  }
  /* A zero speed would step by 0/0 and leave lastupdate NaN. */
  if (ima->animspeed <= 0) {
    return 0;
  }
  if (ima->twend >= ima->xrep * ima->yrep) {
    ima->twend = short(ima->xrep * ima->yrep - 1);
  }
  // Only whole frames are consumed and the rest is kept for the next call. With animspeed 10,
  // lastupdate 2.0 and time 2.35, inc is 3 and lastupdate becomes 2.3, not 2.35.
  const int inc = int(ima->animspeed * (time - ima->lastupdate));
  ima->lastupdate += float(inc) / float(ima->animspeed);

  int newframe = ima->lastframe + inc;
  if (newframe > int(ima->twend)) {
    if (ima->twend == ima->twsta) {
      newframe = ima->twsta;
    } else {
      newframe = ((newframe - ima->twend) % (ima->twend - ima->twsta)) + ima->twsta - 1;
    }
  }
  ima->lastframe = newframe;
  return inc;
}

static bool gpu_image_holds_names(const Image *ima)
{
  return ima->bindcode || ima->gputexture || ima->repbind;
}

/* Empties the image's names into names. */
static void gpu_image_names_take(Image *ima, GPUImageNames *names)
{
  names->bindcode = ima->bindcode;
  names->gputexture = ima->gputexture;
  names->repbind = ima->repbind;
  names->totbind = ima->totbind;
  if (ima->bindcode || ima->repbind) {
    ima->tpageflag &= ~IMA_MIPMAP_COMPLETE;
  }
  ima->bindcode = 0;
  ima->gputexture = nullptr;
  ima->repbind = nullptr;
}

// Makes GL calls, so it must run on the main thread. It does not free the record itself, which may
// be on the stack.
static void gpu_image_names_delete(const GPUImageNames *names)
{
  if (names->bindcode) {
    GLuint name = GLuint(names->bindcode);
    glDeleteTextures(1, &name);
  }
  if (names->gputexture) {
    // Gives up the image's reference, the one GPU_texture_from_image created with a refcount of 1.
    GPU_texture_release(names->gputexture);
  }
  if (names->repbind) {
    // Entries of tiles never drawn are still 0, which glDeleteTextures ignores.
    glDeleteTextures(names->totbind, reinterpret_cast<GLuint *>(names->repbind));
    MEM_free_block(names->repbind);
  }
}

void GPU_image_textures_free(Image *ima)
{
  if (!gpu_image_holds_names(ima)) {
    return;
  }
  if (QVI_thread_is_main()) {
    GPUImageNames names = {};
    gpu_image_names_take(ima, &names);
    gpu_image_names_delete(&names);
    return;
  }
  /* GL belongs to the main thread: the names wait for it, and the image no longer holds them,
   * so they are not deleted twice nor used once deleted. */
  GPUImageNames *queued = MEM_calloc_struct<GPUImageNames>("deferred image textures");
  // The image still holds its names at this point, so a later call can release them.
  if (!queued) {
    std::fprintf(stderr, "image \"%s\": no memory to queue its textures, they stay allocated\n",
                 ima->id.name + 2);
    return;
  }
  gpu_image_names_take(ima, queued);
  QVI_threads_lock_global(QVI_LOCK_OPENGL);
  QVI_list_push_back(&gpu_deferred_images, queued);
  QVI_threads_unlock_global(QVI_LOCK_OPENGL);
}

// Does nothing off the main thread, so queued textures stay allocated until the main thread calls
// it. The lock is held throughout, keeping other threads from appending while the list is walked
// and emptied.
void GPU_free_deferred_images()
{
  if (!QVI_thread_is_main()) {
    return;
  }
  QVI_threads_lock_global(QVI_LOCK_OPENGL);
  GPUImageNames *names = static_cast<GPUImageNames *>(gpu_deferred_images.first);
  while (names) {
    // Read before the record is freed.
    GPUImageNames *next = names->next;
    gpu_image_names_delete(names);
    MEM_free_block(names);
    names = next;
  }
  gpu_deferred_images.first = gpu_deferred_images.last = nullptr;
  QVI_threads_unlock_global(QVI_LOCK_OPENGL);
}

void GPU_image_textures_free_all()
{
  if (!QKE_globals.main) {
    return;
  }
  for (Image *ima = static_cast<Image *>(QKE_globals.main->images.first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    GPU_image_textures_free(ima);
  }
}

void GPU_mipmap_option_set(int mipmap)
{
  mipmap = mipmap ? 1 : 0;
  if (mipmap == gpu_use_mipmap) {
    return;
  }
  GPU_image_textures_free_all();
  gpu_use_mipmap = mipmap;
}

void GPU_linear_mipmap_option_set(int linear)
{
  linear = linear ? 1 : 0;
  if (linear == gpu_linear_mipmap) {
    return;
  }
  GPU_image_textures_free_all();
  gpu_linear_mipmap = linear;
}

// Switches filters on existing textures, so that painting need not rebuild them. Images without a
// bindcode are skipped.
void GPU_paint_set_mipmap(int mipmap)
{
  if (!gpu_use_mipmap || !QKE_globals.main) {
    return;
  }
  for (Image *ima = static_cast<Image *>(QKE_globals.main->images.first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    if (!ima->bindcode) {
      continue;
    }
    if (mipmap) {
      // With complete levels, changing the filters is enough. Otherwise the texture is freed, and
      // its next use builds it with fresh levels.
      if (ima->tpageflag & IMA_MIPMAP_COMPLETE) {
        glBindTexture(GL_TEXTURE_2D, GLuint(ima->bindcode));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GPU_mipmap_filter(0));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GPU_mipmap_filter(1));
      } else {
        GPU_image_textures_free(ima);
      }
    } else {
      glBindTexture(GL_TEXTURE_2D, GLuint(ima->bindcode));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GPU_mipmap_filter(1));
    }
  }
}

// Uploads just the painted rectangle when it can; in all other cases, an empty rectangle included,
// it frees the textures so that the next use rebuilds them from the full image.
void GPU_paint_update_image(Image *ima, int x, int y, int w, int h, int mipmap)
{
  ImBuf *ibuf = QKE_image_get_buffer(ima, nullptr);
  // The power-of-two tests ensure that the texture was not scaled when built, so image pixels and
  // texels match one to one. Tiled and mipmapped textures are left to the rebuild.
  const bool in_place = !ima->repbind && !(gpu_use_mipmap && mipmap) && ima->bindcode && ibuf &&
                        GPU_is_pow2_limited(ibuf->width) && GPU_is_pow2_limited(ibuf->height) &&
                        w != 0 && h != 0 && x >= 0 && y >= 0 && x + w <= ibuf->width &&
                        y + h <= ibuf->height;
  if (!in_place) {
    GPU_image_textures_free(ima);
    return;
  }
  GLint row_length = 0, skip_pixels = 0, skip_rows = 0;
  // Unpack settings are global GL state that other uploads depend on, so they are saved here and
  // put back afterwards.
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
  glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skip_pixels);
  glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skip_rows);
  if (!ibuf->byte_pixels) {
    IMB_float_to_byte_rect(ibuf);
  }
  glBindTexture(GL_TEXTURE_2D, GLuint(ima->bindcode));
  // These make GL pick the rectangle out of the full image: at width 256, with x 16 and y 8,
  // reading starts at pixel 8 * 256 + 16 = 2064.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, ibuf->width);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, x);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, y);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, ibuf->byte_pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, skip_pixels);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
  // Only level 0 was updated, so any smaller levels are out of date. Clearing the flag makes
  // GPU_paint_set_mipmap free the texture instead of turning those levels back on.
  ima->tpageflag &= ~IMA_MIPMAP_COMPLETE;
}

// Wraps the image's texture in a GPUTexture that is created once and kept on the image.
// GPU_verify_image changes the 2D binding, so the caller's binding is restored on each way out.
GPUTexture *GPU_texture_from_image(Image *ima, ImageUser *iuser, double time, int mipmap)
{
  GLint lastbindcode = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastbindcode);

  GPU_update_image_time(ima, time);
  const int bindcode = GPU_verify_image(ima, iuser, 0, 0, mipmap);

  // Looked at only after GPU_verify_image, which may have freed the old record on a refresh. The
  // name is stored anew each time because an animated image has a different texture per frame; it
  // becomes 0 if verification failed.
  if (ima->gputexture) {
    ima->gputexture->gl_name = GLuint(bindcode);
    glBindTexture(GL_TEXTURE_2D, GLuint(lastbindcode));
    return ima->gputexture;
  }
  if (!bindcode) {
    glBindTexture(GL_TEXTURE_2D, GLuint(lastbindcode));
    return nullptr;
  }

  GPUTexture *tex =
      static_cast<GPUTexture *>(MEM_alloc_block_zeroed(sizeof(GPUTexture), "GPUTexture"));
  tex->gl_name = GLuint(bindcode);
  tex->unit = -1;
  tex->refcount = 1;
  tex->target = GL_TEXTURE_2D;
  tex->from_image = 1;
  ima->gputexture = tex;

  if (!glIsTexture(tex->gl_name)) {
    GPU_print_gl_error("Quorvix Texture");
  } else {
    glBindTexture(GL_TEXTURE_2D, tex->gl_name);
    GLint w = 0, h = 0, border = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_BORDER, &border);
    tex->width = w - border;
    tex->height = h - border;
  }
  glBindTexture(GL_TEXTURE_2D, GLuint(lastbindcode));
  return tex;
}

// Fills the hook tables through which the image, material, object, derived mesh and PBVH code
// reach the GPU layer without linking to it.
void GPU_hooks_install()
{
  HOOK_SET(QKE_image_gpu_hooks, gpu_image_textures_free, GPU_image_textures_free);
  HOOK_SET(QKE_material_hooks, gpu_material_free, GPU_material_free);
  HOOK_SET(QKE_material_hooks, gpu_materials_free_all, GPU_materials_free);
  HOOK_SET(QKE_object_hooks, gpu_object_lamps_free, GPU_lamp_free);
  HOOK_SET(QKE_derivedmesh_hooks, gpu_draw_data_free, GPU_drawobject_free);
  gpu_derivedmesh_hooks_install();
  HOOK_SET(QVI_pbvh_gpu_hooks, buffers_build_for_mesh, GPU_build_mesh_buffers);
  HOOK_SET(QVI_pbvh_gpu_hooks, buffers_update_mesh, GPU_update_mesh_buffers);
  HOOK_SET(QVI_pbvh_gpu_hooks, buffers_build_for_grids, GPU_build_grid_buffers);
  HOOK_SET(QVI_pbvh_gpu_hooks, buffers_update_grids, GPU_update_grid_buffers);
  HOOK_SET(QVI_pbvh_gpu_hooks, buffers_draw, GPU_draw_buffers);
  HOOK_SET(QVI_pbvh_gpu_hooks, buffers_free, GPU_free_buffers);
}
