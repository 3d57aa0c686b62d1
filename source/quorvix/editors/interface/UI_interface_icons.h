/* Icons of the interface: the built-in sheet icons and vector icons, the previews of data blocks
 * drawn as icons, and icon drawing at any size, alpha and tint. Icons are drawn into the current
 * GL context with the caller's mixing state; main (drawing) thread only.
 *
 * Ids 0..779 are the cells of the icon sheet, 780..789 vector icons, ids from 790 up previews of
 * data blocks (UI_icons.h). Unknown ids draw nothing (a message in debug mode). */
#pragma once

#include "UI_icons.h"

struct ID;
struct PreviewImage;
struct bContext;

/* Starts the kernel's icon registry with first_dynamic_id as the first preview id and defines
 * the built-in icons: the sheet is the first theme's icon file "icons/<iconfile>" in the user's
 * settings folder when it decodes and is at least 600 x 640, else the compiled-in sheet. Needs a
 * current GL context for the icon texture. Calling it again first frees the previous icons. */
void UI_icons_init(int first_dynamic_id);
/* Deletes the icon texture and frees the registry with every icon's drawing data. */
void UI_icons_free(void);
/* The interface's resources at start-up (the icons from id 790 on) and at shutdown. */
void UI_resources_init(void);
void UI_resources_free(void);

/* 16-pixel icons at (x, y), the lower-left corner; aspect divides the size (aspect 2 draws 8 x 8).
 * Vector icons keep 16 x 16 and ignore aspect, alpha and tint. */
void UI_icon_draw_at(float x, float y, int icon_id);
void UI_icon_draw_scaled(float x, float y, int icon_id, float aspect, float alpha);
/* rgb scales the icon's red, green and blue (alpha 1). */
void UI_icon_draw_tinted(float x, float y, int icon_id, float aspect, const float rgb[3]);
/* The large preview (96 x 96 pixels) of a preview icon, drawn size / aspect pixels wide. */
void UI_icon_draw_preview_sized(float x, float y, int icon_id, float aspect, int size);
/* 16, or 0 for an id without an icon. */
int UI_icon_get_width(int icon_id);

/* The preview icon id of a material, texture, image, world or lamp (0 for other blocks or when
 * none can be had); missing preview pixels of the small size (and of the large one when
 * preview is set) are allocated zeroed and handed to the preview render. */
int UI_id_icon_get(bContext *C, ID *id, int preview);

/* The preview renderer of the render and preview editors. Null: previews stay unrendered. */
struct UI_IconHooks {
  /* Starts a background render of id's preview into rect (w x h premultiplied RGBA pixels,
   * owned by preview), redrawing when done. */
  void (*preview_render_start)(bContext *C, PreviewImage *preview, ID *id, unsigned int *rect,
                               int w, int h);
};
extern UI_IconHooks UI_icon_hooks;
