/* Widget kinds: the shared record that names a button's theme colour set and the callbacks
 * that derive its working colours, draw its shape and place its text and icons; the button
 * drawing that picks a kind per button, and the menu, search and link drawers built on them.
 * Drawing thread only; the kind record is shared, so none of this is re-entrant. */
#pragma once

#include "theme_types.h"

struct ARegion;
struct bContext;
struct rcti;
struct uiBlock;
struct uiBut;
struct uiFontStyle;
struct uiStyle;

/* Kind numbers; 14 draws as UI_WK_MENU. */
enum {
  UI_WK_REGULAR = 0,
  UI_WK_LABEL = 1,
  UI_WK_TOGGLE = 2,
  UI_WK_CHECKBOX = 3,
  UI_WK_RADIO = 4,
  UI_WK_NUMBER = 5,
  UI_WK_SLIDER = 6,
  UI_WK_PUSH = 7,
  UI_WK_TEXT = 8,
  UI_WK_MENU = 12,
  UI_WK_MENU_ICON = 13,
  UI_WK_MENU_OPENER = 15,
  UI_WK_MENU_ENTRY = 16,
  UI_WK_MENU_BACKDROP = 17,
  UI_WK_ICON = 18,
  UI_WK_SWATCH = 19,
  UI_WK_BOX = 22,
  UI_WK_SCROLL = 23,
  UI_WK_LIST_ROW = 24,
};

struct uiWidgetKind {
  uiWidgetColors *colors_theme;
  uiWidgetStateColors *colors_state;
  uiWidgetColors colors; /* working set, rebuilt by state before every button */
  void (*state)(uiWidgetKind *kind, int state);
  void (*draw)(uiWidgetColors *colors, rcti *rect, int state, int corners);
  /* Used instead of draw when set. */
  void (*custom)(uiBut *but, uiWidgetColors *colors, rcti *rect, int state, int corners);
  void (*text)(const uiFontStyle *fs, uiWidgetColors *colors, uiBut *but, rcti *rect);
};

/* State callbacks: state is the button's flag word, plus BUT_TEXTEDIT_DRAW while its text is
 * edited. Each starts from a copy of the kind's theme set. */
void widget_state_regular(uiWidgetKind *kind, int state);
void widget_state_slider(uiWidgetKind *kind, int state);
void widget_state_plain_text(uiWidgetKind *kind, int state);
void widget_state_theme_only(uiWidgetKind *kind, int state);
void widget_state_menu_opener(uiWidgetKind *kind, int state);
void widget_state_menu_entry(uiWidgetKind *kind, int state);

/* The first theme of the preferences, or null. */
bTheme *widget_theme_get(void);
/* The shared record set up for kind (an unknown number gives the regular record); its colour
 * pointers are null without a theme. */
uiWidgetKind *UI_widget_kind_get(int kind);

/* Shape callbacks of the kinds; the rectangle may be narrowed to the text area. */
void widget_draw_plain(uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_push(uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_number(uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_menu(uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_menu_opener(uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_menu_entry(uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_menu_backdrop(uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_list_row(uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_check_box(uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_slider(uiBut *but, uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_swatch(uiBut *but, uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_box(uiBut *but, uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_scroll(uiBut *but, uiWidgetColors *colors, rcti *rect, int state, int corners);
void widget_draw_link(uiBut *but, uiWidgetColors *colors, rcti *rect, int state, int corners);

/* Corner bits of a button from its alignment flags; rect grows by the one-pixel overlap. */
int widget_corners_for_alignment(const uiBut *but, rcti *rect);

/* Draws one button with the style (font sizes already scaled for the block's aspect). */
void UI_button_draw(const bContext *C, ARegion *region, const uiStyle *style, uiBut *but,
                    const rcti *rect);
void UI_menu_backdrop_draw(const uiStyle *style, const uiBlock *block, const rcti *rect);
void UI_search_backdrop_draw(const uiStyle *style, const uiBlock *block, const rcti *rect);
void UI_menu_entry_draw(const uiFontStyle *fs, const rcti *rect, const char *name, int icon,
                        int state);
void UI_preview_entry_draw(const uiFontStyle *fs, const rcti *rect, const char *name, int icon,
                           int state);
void widget_separator_draw(const uiWidgetColors *colors, const rcti *rect);
/* 25 points (x, y pairs) of the link curve from rect's min corner to its max corner. */
int UI_link_curve_points(const rcti *rect, float points[][2], int resolution);
void UI_link_curve_draw(const rcti *rect);

/* Button text and icons inside the rectangle a shape callback left. */
void widget_text_icon_draw(const uiFontStyle *fs, uiWidgetColors *colors, uiBut *but, rcti *rect);
void widget_text_clip_left(const uiFontStyle *fs, uiBut *but, const rcti *rect);
void widget_number_text_clip(const rcti *rect, const uiFontStyle *fs, uiBut *but);
void widget_text_draw(const uiFontStyle *fs, const uiWidgetColors *colors, uiBut *but, rcti *rect);
void widget_icon_draw(uiBut *but, int icon, float alpha, const rcti *rect);
void widget_preview_draw(const rcti *rect, int icon, float aspect);
