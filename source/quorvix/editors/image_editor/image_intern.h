/* The image editor's internals shared by its space type and drawing. */
#pragma once

#include "QKE_packedfile.h"

struct ARegion;
struct ARegionType;
struct ImBuf;
struct Object;
struct Scene;
struct SpaceImage;
struct bContext;
struct wmNoticeEntry;

void image_main_area_draw(const bContext *C, ARegion *region);
void image_main_area_set_view2d(SpaceImage *sima, ARegion *region);
void draw_image_main(SpaceImage *sima, ARegion *region, Scene *scene);

/* What draw_image_buffer draws for the space's draw channels and the buffer's content. */
enum ImageDrawKind {
  IMAGE_DRAW_COLOR,
  IMAGE_DRAW_COLOR_ALPHA,
  IMAGE_DRAW_ALPHA_BYTE,
  IMAGE_DRAW_ALPHA_FLOAT,
  IMAGE_DRAW_Z_INT,
  IMAGE_DRAW_Z_FLOAT,
  IMAGE_DRAW_Z_CHANNEL,
  IMAGE_DRAW_NOTHING,
};
ImageDrawKind image_draw_kind(int sima_flag, const ImBuf *ibuf);
/* curtile clamped to the last of xrep x yrep tiles (never below 0). */
int image_tile_clamp(int curtile, int xrep, int yrep);
/* The grid's step and fade for a zoom of g; false when nothing is drawn (g <= 0). */
bool image_grid_step(float g, float *r_step, float *r_fade);

struct ScrArea;
/* The area's side-panel region, inserted hidden after the header when missing; null without
 * header. */
ARegion *image_buttons_region_ensure(ScrArea *area);
/* The area's scopes region, inserted hidden after the side panels when missing (null without
 * them); marks the scopes stale. */
ARegion *image_scopes_region_ensure(ScrArea *area);

/* Listener decisions. */
enum ImageAreaEffect {
  IMAGE_AREA_NOTHING = 0,
  IMAGE_AREA_REDRAW = 1,
  IMAGE_AREA_REFRESH = 2,
  IMAGE_AREA_SCOPES = 4,
};
int image_area_notice_effect(const SpaceImage *sima, const wmNoticeEntry *note);

/* What the image operators share. */
#define IMAGE_NOTE_EDITED (NOTIFY_IMAGE | NOTIFY_ACTION_EDITED)
struct ImageUser;
struct wmOperator;
/* An unset "relative_path" takes the user preference "use_relative_paths". */
void image_relative_path_default(wmOperator *op);
/* An image space whose buffer ED_space_image_has_buffer finds. */
bool image_poll_has_buffer(bContext *C);
/* The image space's image user, or null without an image space. */
ImageUser *image_space_user(bContext *C);

/* Registers the image file operators: reload, sequence saving, packing, unpacking. */
void image_file_operatortypes(void);
/* Registers "IMAGE_OT_save_as" and "IMAGE_OT_save". */
void image_save_operatortypes(void);
/* Registers "IMAGE_OT_new", "IMAGE_OT_open" and "IMAGE_OT_replace". */
void image_new_open_operatortypes(void);

/* The entries of the unpack menu of an image at path carrying pf: their labels and methods. */
using ImageUnpackEntry = QKE_UnpackMenuEntry;
/* The folder, under the document's, that local unpacking of images uses. */
#define IMAGE_UNPACK_FOLDER "textures"
int image_unpack_menu_entries(const char *path, const char *folder, PackedFile *pf,
                              ImageUnpackEntry out[5]);
