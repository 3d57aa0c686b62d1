/* The image editor's internals shared by its space type and drawing. */
#pragma once

#include "ED_image.h"
#include "QKE_packedfile.h"

#include <cstddef>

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

/* Sampling pixels ("IMAGE_OT_sample", "IMAGE_OT_curves_point_set", "IMAGE_OT_sample_line"). */
struct ARegionType;
struct Histogram;
struct ImageSampleInfo {
  ARegionType *art; /* holds the draw callback */
  void *draw_handle;
  int channels;
  int x, y;
  unsigned char col[4];
  float colf[4];
  int z;
  float zf;
  /* Point into the fields above when the last sample gave them, else null. */
  unsigned char *colp;
  float *colfp;
  int *zp;
  float *zfp;
  int draw;
};
/* An image space is in the context. */
bool image_poll_space(bContext *C);
/* Samples the pixel under region position (x, y) into the operator's ImageSampleInfo; with a
 * "point" property and the space's curves also sets their black or white level. */
void image_sample_apply(bContext *C, wmOperator *op, int region_x, int region_y);
/* 256 samples from (fx1, fy1) to (fx2, fy2) in image units into hist; samples outside the
 * buffer have zero colours. */
void image_sample_line(Histogram *hist, const ImBuf *ibuf, float fx1, float fy1, float fx2,
                       float fy2);
void image_sample_operatortypes(void);

/* Navigation: pan, zoom, zoom ratios, view all and view selected ("Image" keymap items). */
struct wmKeyMap;
/* Sets the zoom unless, outside 0.1 to 4, it leaves the image under 4 pixels on both axes or
 * reaches the region's width or height. */
void image_zoom_set(SpaceImage *sima, const ARegion *region, float zoom);
void image_view_operatortypes(void);
void image_view_keymap(wmKeyMap *km);

/* Render slots and composite recording. */
struct Image;
/* The slot "IMAGE_OT_cycle_render_slot" shows next. */
int image_render_slot_next(const Image *ima);
void image_render_operatortypes(void);

/* The properties region: panels, toggles, toolbox. */
void image_panels_register(ARegionType *art);
void image_buttons_operatortypes(void);
/* The description of ibuf of ima ("Image: size 64 x 64, RGBA byte"); empty without ima. */
void image_info_string(char *r_text, size_t text_size, Image *ima, ImBuf *ibuf);

/* Menu strings of render results, guarded blocks the caller frees. The passes of rl (none: only
 * "Combined"); *pass is reset to 0 when the menu has no such item. */
struct RenderResult;
struct RenderLayer;
char *image_slots_menu_string(void);
char *image_layers_menu_string(const RenderResult *rr);
char *image_passes_menu_string(const RenderLayer *rl, short *pass);
/* Previous (direction -1) or next layer and pass of iuser in rr; false when it stays. */
bool image_user_layer_step(ImageUser *iuser, const RenderResult *rr, int direction);
bool image_user_pass_step(ImageUser *iuser, const RenderResult *rr, int direction);
