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
