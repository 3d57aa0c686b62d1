#pragma once
/* Geometry the text drawing shares with the operators: the gutter, wrap columns, visual columns,
 * the line-number width and the scroll-bar rectangles. */

struct ARegion;
struct SpaceText;
struct Text;
struct TextLine;
struct rcti;

/* Where the text starts: the line-number gutter plus a margin. */
int text_gutter_width(const SpaceText *st);
/* Expanded characters per wrapped row in a region of the given width, never under 8. */
int text_wrap_columns(const SpaceText *st, int region_width);
/* The expanded column of source column `column` of str (tabs to the next multiple of the tab
 * width); stops at the end of str. */
int text_visual_column(const SpaceText *st, int column, const char *str);
/* column clamped to line and, when it is inside a character (texts keep byte columns), moved
 * back to the character's start, by the boundaries the cursor moves step over. */
int text_character_start(const TextLine *line, int column);
/* The expanded column of the cell the drawing shows source column `column` of line in:
 * text_character_start, then text_visual_column. Whatever places a stored column on the screen
 * (cursor, selection, markers, overlays, keeping the cursor in view) goes through it. */
int text_cell_column(const SpaceText *st, const TextLine *line, int column);
/* Digits of the line-number gutter when `skipped` lines are above the view. */
int text_line_number_digits(const SpaceText *st, int skipped);
/* 0-based index of line in text, -1 when it is not one of text's lines. */
int text_line_index(const Text *text, const TextLine *line);
/* Sets st->txtbar, st->txtscroll and st->pix_per_line from the view and the selection of
 * st->text; back receives the scroll-bar track. */
void text_calc_scroll_rects(SpaceText *st, const ARegion *region, rcti *back);
