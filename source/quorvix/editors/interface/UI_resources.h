/* Theme colours by id: drawing names a colour and the lookup resolves it against the editor
 * type and region type being drawn (set by UI_theme_set before each region). Drawing thread
 * only. */
#pragma once

struct ThemeUI;
struct bTheme;

enum ThemeColorId {
  THC_ALERT = 0,
  THC_BACK = 2,
  THC_TEXT = 3,
  THC_TEXT_HI = 4,
  THC_TITLE = 5,
  THC_HEADER = 6,
  THC_HEADER_DESEL = 7,
  THC_HEADER_TEXT = 8,
  THC_HEADER_TEXT_HI = 9,
  THC_PANEL = 10,
  THC_PANEL_TEXT = 11,
  THC_PANEL_TEXT_HI = 12,
  THC_BUTTON = 13,
  THC_BUTTON_TEXT = 14,
  THC_BUTTON_TEXT_HI = 15,
  THC_SHADE1 = 16,
  THC_SHADE2 = 17,
  THC_HILITE = 18,
  THC_GRID = 19,
  THC_WIRE = 20,
  THC_SELECT = 21,
  THC_ACTIVE = 22,
  THC_GROUP = 23,
  THC_GROUP_ACTIVE = 24,
  THC_TRANSFORM = 25,
  THC_VERTEX = 26,
  THC_VERTEX_SELECT = 27,
  THC_VERTEX_SIZE = 28,
  THC_EDGE = 29,
  THC_EDGE_SELECT = 30,
  THC_EDGE_SEAM = 31,
  THC_EDGE_FACESEL = 32,
  THC_FACE = 33,
  THC_FACE_SELECT = 34,
  THC_NORMAL = 35,
  THC_VERTEX_NORMAL = 36,
  THC_FACE_DOT = 37,
  THC_FACEDOT_SIZE = 38,
  THC_CFRAME = 39,
  THC_NURB_ULINE = 40,
  THC_NURB_VLINE = 41,
  THC_NURB_SEL_ULINE = 42,
  THC_NURB_SEL_VLINE = 43,
  THC_HANDLE_FREE = 44,
  THC_HANDLE_AUTO = 45,
  THC_HANDLE_VECT = 46,
  THC_HANDLE_ALIGN = 47,
  THC_HANDLE_SEL_FREE = 48,
  THC_HANDLE_SEL_AUTO = 49,
  THC_HANDLE_SEL_VECT = 50,
  THC_HANDLE_SEL_ALIGN = 51,
  THC_ACT_SPLINE = 52,
  THC_LASTSEL_POINT = 53,
  THC_SYNTAXB = 54,
  THC_SYNTAXV = 55,
  THC_SYNTAXC = 56,
  THC_SYNTAXL = 57,
  THC_SYNTAXN = 58,
  THC_BONE_SOLID = 59,
  THC_BONE_POSE = 60,
  THC_STRIP = 61,
  THC_STRIP_SELECT = 62,
  THC_LAMP = 63,
  THC_NODE = 64,
  THC_NODE_IO = 65,
  THC_NODE_OPERATOR = 66,
  THC_NODE_CONVERTOR = 67,
  THC_NODE_GROUP = 68,
  THC_CONSOLE_OUTPUT = 69,
  THC_CONSOLE_INPUT = 70,
  THC_CONSOLE_INFO = 71,
  THC_CONSOLE_ERROR = 72,
  THC_CONSOLE_CURSOR = 73,
  THC_SEQ_MOVIE = 74,
  THC_SEQ_IMAGE = 75,
  THC_SEQ_SCENE = 76,
  THC_SEQ_AUDIO = 77,
  THC_SEQ_EFFECT = 78,
  THC_SEQ_PLUGIN = 79,
  THC_SEQ_TRANSITION = 80,
  THC_SEQ_META = 81,
  THC_EDGE_SHARP = 82,
  THC_EDITMESH_ACTIVE = 83,
  THC_HANDLE_VERTEX = 84,
  THC_HANDLE_VERTEX_SELECT = 85,
  THC_HANDLE_VERTEX_SIZE = 86,
  THC_DS_CHANNEL = 87,
  THC_DS_SUBCHANNEL = 88,
  THC_PREVIEW_BACK = 89,
  THC_EDGE_CREASE = 90,
};
#define THC_LAST 90

/* Region types the lookup tells apart. */
#define UI_THEME_REGION_MAIN 0
#define UI_THEME_REGION_HEADER 1
#define UI_THEME_REGION_CHANNELS 2

/* Current theme = the first of the preferences (may be none); space type 0 means the 3D view
 * with its main-region colours. */
void UI_theme_set(int spacetype, int regiontype);
/* Four bytes of colour id in theme's space of spacetype; the magenta error colour for no theme
 * or an unknown id. THC_HEADER_DESEL is a shared buffer the next such lookup overwrites. */
const unsigned char *UI_theme_color_ptr(bTheme *theme, int spacetype, int colorid);

void UI_theme_color_apply(int colorid);
void UI_theme_color_apply_alpha(int colorid);
void UI_theme_color_apply_shade(int colorid, int offset);
void UI_theme_color_apply_shade_alpha(int colorid, int coloffset, int alphaoffset);
void UI_theme_color_mix_apply(int colorid1, int colorid2, float fac);
void UI_theme_color_mix_shade_apply(int colorid1, int colorid2, float fac, int offset);
int UI_theme_value_get(int colorid);
void UI_theme_color_get_float3(int colorid, float out[3]);
void UI_theme_color_get_shade_float3(int colorid, int offset, float out[3]);
void UI_theme_color_get_bytes3(int colorid, unsigned char out[3]);
void UI_theme_color_get_bytes4(int colorid, unsigned char out[4]);
void UI_theme_color_get_bytes4_space(int colorid, int spacetype, unsigned char out[4]);
void UI_theme_clear_color(int colorid);
/* RGB of floor(f c2 + (1 - f) c1) + offset, f clamped to 0..1 and each channel to 0..255. */
void UI_color_mix_shade(const unsigned char c1[3], const unsigned char c2[3], unsigned char out[3],
                        float fac, int offset);
/* The colour of an axis line ('X'/'x', 'Y'/'y', anything else Z) derived from source. */
void UI_theme_axis_color_make(const unsigned char source[3], unsigned char out[3], char axis);
/* Sets every unset (alpha 0) header, panel, button and list text and backdrop colour of every
 * theme space to its default. */
void UI_theme_spaces_fill_defaults(bTheme *theme);
/* Writes the built-in widget colour sets and state colours into tui. */
void UI_widget_colors_default(ThemeUI *tui);
/* Writes the built-in colours into the preferences' theme named "Default" (appended when there
 * is none) and makes the first theme current for the 3D view. */
void UI_theme_default_init(void);
