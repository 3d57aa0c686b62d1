#pragma once

#include <climits>
/* The main region's drawing with the built-in monospace font, and the wrap geometry the
 * operators share with it. */

struct ARegion;
struct SpaceText;
struct TextLine;

/* Loads the "monospace" slot on first use and sizes it to lheight points at 72 dpi; -1 while
 * the font cannot be loaded. */
int text_font_begin(const SpaceText *st);
/* cwidth = the advance of the space glyph (at least 1). */
void text_update_character_width(SpaceText *st);

/* Sets the GL colour for a format class letter ('_' and unknown letters leave it). */
void text_format_color_set(char letter);

/* Extra visual rows that wrapping puts before (line, column) from the text's first line, and
 * minus the expanded column at which the column's row starts; both 0 without word wrap. With
 * word wrap `top` counts rows, so the line index - `top` + the row offset is the row in view. */
void text_wrap_offset(const SpaceText *st, const ARegion *region, const TextLine *line, int column,
                      int *r_offl, int *r_offc);
/* Rows a line takes when wrapped in a region (1 without word wrap). */
int text_wrap_rows(const SpaceText *st, const ARegion *region, const TextLine *line);
/* The line shown at the view's top, its index and how many of its rows lie above the view (with
 * word wrap `top` counts rows, so a line taller than the view can be scrolled through); without
 * word wrap the line `top` names and 0. Null for a text without lines. */
TextLine *text_first_visible_line(const SpaceText *st, const ARegion *region, int *r_index,
                                  int *r_rows_above);
/* The rows of all lines (the line count without word wrap). */
int text_total_rows(const SpaceText *st, const ARegion *region);

/* Draws str from x wrapped at width pixels, row by row downward from y; returns the rows. Rows
 * more than a line above top or below bottom are counted, not drawn. */
int text_draw_wrapped_line(SpaceText *st, const char *str, int x, int y, int width,
                           const char *format, int top = INT_MAX, int bottom = INT_MIN);
/* The whole main region; nothing without a text. */
void text_draw_main(SpaceText *st, ARegion *region);
