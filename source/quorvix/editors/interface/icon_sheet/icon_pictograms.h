/* The pictures of the icon sheet's cells. */
#pragma once

class IconCanvas;

/* Draws the picture of the built-in icon icon_id into the canvas's current 16 x 16 cell;
 * unused (BLANK) cells stay transparent. */
void icon_pictogram_draw(IconCanvas &canvas, int icon_id);
