/* Interface styles: the default style, the interface fonts loaded at start-up, and drawing and
 * measuring text with a font style through the font library. Drawing thread only. */
#pragma once

struct ListBase;
struct rcti;
struct uiFontStyle;
struct uiStyle;

/* A new default style named name (cut to 63 bytes) appended to list. */
uiStyle *uiStyleNew(ListBase *list, const char *name);
/* Clamps the preferences' dpi to 72..240, loads their interface fonts (adding "default" when
 * there are none; a file that will not load falls back to the built-in font) and adds a
 * "Default Style" when they have no style. */
void uiStyleInit(void);
/* The first style of the preferences, or null. */
uiStyle *UI_style_get(void);

/* The font-library slot of the font style's interface font (the first font's when none has its
 * id); -1 without fonts. */
int UI_fontstyle_slot(const uiFontStyle *fs);
void UI_fontstyle_activate(const uiFontStyle *fs);
/* One line of text in rect with the font style's alignment, shadow and kerning, clipped a pixel
 * outside rect in x. */
void UI_fontstyle_text_draw(const uiFontStyle *fs, const rcti *rect, const char *text);
/* The same text turned by 90 degrees. */
void UI_fontstyle_text_draw_rotated(const uiFontStyle *fs, const rcti *rect, const char *text);
/* Width (truncated) of text in the current style's widget font; 0 without a style. */
int UI_style_text_width(const char *text);
int UI_style_text_width_padded(const char *text);
void UI_style_text_draw(float x, float y, const char *text);
