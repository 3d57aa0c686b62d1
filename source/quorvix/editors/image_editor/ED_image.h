/* The image editor's space: the image it shows, that image's buffer and size in pixels, as the
 * data-access layer and the other editors use them. Main thread only. */
#pragma once

struct ImBuf;
struct Image;
struct Object;
struct Scene;
struct SpaceImage;
struct bContext;

/* Shows image (or none) in sima. Unless image is a render or compositor result, the faces of
 * the edit object's edit mesh that the UV editor shows for the previous image take it (a UV
 * layer is made when missing, the mesh is tagged); a result or no image also turns image
 * painting off. The image gets the new-user signal and one user when it had none. With C, the
 * edit object's data is notified and the context's area redrawn. */
void ED_image_space_assign_image(bContext *C, SpaceImage *sima, Scene *scene, Object *obedit,
                                 Image *image);
/* The shown buffer's size; for a render result that names a scene, that scene's render size
 * (cropped to the border when it renders and crops to one); else 256 by 256. */
void ED_image_space_pixel_size(SpaceImage *sima, int *r_width, int *r_height);
/* The shown buffer, null without an image or pixels; hand *r_lock to the release. */
ImBuf *ED_image_space_acquire_buffer(SpaceImage *sima, void **r_lock);
void ED_image_space_release_buffer(SpaceImage *sima, void *lock);

/* Fills the data-access layer's image space slots. */
void ED_image_editor_hooks_install(void);

struct ARegion;
/* Draws the UV edit data and the grease pencil, which later editors supply. */
struct ED_ImageEditorHooks {
  void (*draw_uvedit)(SpaceImage *sima, ARegion *region, Scene *scene, Object *obedit);
  void (*draw_gpencil)(const bContext *C, bool view_space);
  /* The grease-pencil panel of the properties region. */
  void (*gpencil_panel_draw)(const bContext *C, struct Panel *panel);
};
extern ED_ImageEditorHooks ED_image_editor_draw_hooks;
/* What the view operators need of UV editing, which lies above. */
struct ED_ImageUVHooks {
  /* Bounds of the selected UVs of the shown faces; 1 when any. */
  int (*selection_bounds)(Scene *scene, Image *image, Object *obedit, float r_min[2],
                          float r_max[2]);
  /* Gives the faces shown with respect to previous the image (or none). */
  void (*set_face_image)(Scene *scene, Object *obedit, Image *image, Image *previous);
};
extern ED_ImageUVHooks ED_image_uv_hooks;

/* The image editor's query helpers; a null space or image gives the fallbacks stated. */
void ED_space_image_set(bContext *C, SpaceImage *sima, Scene *scene, Object *obedit,
                        Image *image);
ImBuf *ED_space_image_acquire_buffer(SpaceImage *sima, void **r_lock);
void ED_space_image_release_buffer(SpaceImage *sima, void *lock);
/* 1 when acquiring would give a buffer. */
int ED_space_image_has_buffer(SpaceImage *sima);
/* The buffer's size (acquired without image user), 256 x 256 without one. */
void ED_image_size(Image *image, int *r_width, int *r_height);
void ED_space_image_size(SpaceImage *sima, int *r_width, int *r_height);
/* 1, 1 unless the image stores an aspect (aspx non-zero); results always 1, 1. */
void ED_image_aspect(const Image *image, float *r_aspx, float *r_aspy);
void ED_space_image_aspect(const SpaceImage *sima, float *r_aspx, float *r_aspy);
struct ARegion;
/* Screen pixels per image pixel of region's view. */
void ED_space_image_zoom(SpaceImage *sima, const ARegion *region, float *r_zoomx, float *r_zoomy);
void ED_space_image_uv_aspect(SpaceImage *sima, float *r_aspx, float *r_aspy);
void ED_image_uv_aspect(Image *image, float *r_aspx, float *r_aspy);
bool ED_space_image_show_render(const SpaceImage *sima);
bool ED_space_image_show_paint(const SpaceImage *sima);
bool ED_space_image_show_uvedit(const SpaceImage *sima, const Object *obedit);
bool ED_space_image_show_uv_shadow(const SpaceImage *sima, const Object *obedit);
/* Recomputes the frame of every auto-refreshing sequence or movie texture image. */
void ED_image_update_frame(const bContext *C);
struct Main;
void ED_image_textures_update_frame(Main *bmain, Scene *scene);
/* The space's image after a change of the edit mesh's active face (the refresh's work): nothing
 * for a pinned space or one showing the compositor viewer. */
void ED_space_image_refresh_from_edit_mesh(SpaceImage *sima, const Scene *scene,
                                           const Object *obedit);

/* The image editor's space type (id 6, "Image"). */
void ED_spacetype_image(void);
/* The sample tool's information line for one pixel; written into r_text (at least 256 bytes). */
void ED_image_draw_info_text(char *r_text, int text_size, int channels, int x, int y,
                             const unsigned char *cp, const float *fp, const int *zp,
                             const float *zpf);
void ED_image_draw_info(ARegion *region, int channels, int x, int y, const unsigned char *cp,
                        const float *fp, const int *zp, const float *zpf);

/* The image layout template of an image property of ptr, with the image user's settings. */
struct PointerRNA;
struct ImageUser;
struct uiLayout;
void uiTemplateImage(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                     PointerRNA *userptr, int compact);
/* The slot, layer and pass menus of the render result that ima shows. */
void uiTemplateImageLayers(uiLayout *layout, bContext *C, Image *ima, ImageUser *iuser);
