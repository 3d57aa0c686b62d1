/* Image textures: the GL textures of Image data blocks, cached in the image (bindcode, one name
 * per tile in repbind), tiles and tile animation, mipmaps, painting updates, and the freeing of
 * textures asked for from other threads. GL calls on the main thread only, except
 * GPU_image_textures_free, which other threads may call. */
#pragma once

struct Image;
struct ImageUser;
struct MTFace;
struct GPUTexture;

/* Makes sure the image (or its addressed tile) has a texture and binds it to GL_TEXTURE_2D;
 * the GL name, or 0 without a usable image buffer. */
int GPU_verify_image(Image *ima, ImageUser *iuser, int tftile, int compare, int mipmap);
/* Binds a textured face's image with its alpha mode; null resets the state. 1 when bound. */
int GPU_set_tpage(MTFace *tface, int mipmap);
/* Advances the animated tile; the number of frames advanced. */
int GPU_update_image_time(Image *ima, double time);
/* Off the main thread this only queues the names for GPU_free_deferred_images. */
void GPU_image_textures_free(Image *ima);
void GPU_image_textures_free_all();
/* Main thread: frees the textures queued by other threads. */
void GPU_free_deferred_images();
void GPU_mipmap_option_set(int mipmap);
void GPU_linear_mipmap_option_set(int linear);
void GPU_paint_set_mipmap(int mipmap);
void GPU_paint_update_image(Image *ima, int x, int y, int w, int h, int mipmap);
int GPU_is_pow2_limited(int n);
int GPU_smaller_pow2_limited(int n);
int GPU_mipmap_filter(int mag);
/* The image's texture as a GPUTexture kept in ima->gputexture; null without a texture. */
GPUTexture *GPU_texture_from_image(Image *ima, ImageUser *iuser, double time, int mipmap);

/* Fills the kernel's and the sculpt hierarchy's slots for the GPU layer. */
void GPU_hooks_install();
