#pragma once
/* What the drawing decides about the view and the text before it paints: the horizontal
 * measure of the cursor, scrolling the cursor into view, the bracket matching the cursor's and
 * the markers that no longer fit their lines. */

struct SpaceText;
struct Text;
struct TextLine;
struct bContext;

/* Pixels from the region's left edge to source column `limit` of str when the view starts at
 * expanded column `first`; 0 when first is not 0 and nothing of the line is in view. */
int text_measure_line(const SpaceText *st, const char *str, int first, int limit);
/* Scrolls so the selection end (sell, selc) is in view in a main region `width` pixels wide. */
void text_scroll_to_cursor(SpaceText *st, int width);
/* text_scroll_to_cursor for the context's text space and its area's last main region. */
void text_update_cursor_moved(bContext *C);

/* The bracket matching the one at (or just before) the cursor; false when there is none. Strings
 * and comments are not skipped. */
bool text_find_matching_bracket(const Text *text, TextLine **r_line, int *r_column,
                                int *r_cursor_column);
/* Frees the markers on the visible lines (top .. top + viewlines - 1) whose range no longer
 * fits their line. */
void text_markers_prune_visible(SpaceText *st);
