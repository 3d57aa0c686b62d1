/* Theme colour lookup by id against the current editor and region type, the GL colour helpers
 * built on it, and the filling of unset text and backdrop colours of a theme. */
#include "UI_resources.h"

#include "QKE_global.h"
#include "space_types.h"
#include "theme_types.h"
#include "userdef_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace
{

bTheme *g_theme = nullptr;
int g_spacetype = SPACE_VIEW3D;
int g_regiontype = UI_THEME_REGION_MAIN;

const unsigned char g_error_color[4] = {240, 0, 240, 255};
const unsigned char g_alert_color[4] = {240, 60, 60, 255};
unsigned char g_header_desel[4];

unsigned char clamp_byte(int value)
{
  return static_cast<unsigned char>(std::clamp(value, 0, 255));
}

} // namespace

/* The script editor and unknown editors draw with the 3D view's colours. */
static ThemeSpace *theme_space_get(bTheme *theme, int spacetype)
{
  switch (spacetype) {
  case 2:
    return &theme->tipo;
  case 3:
    return &theme->toops;
  case 4:
    return &theme->tbuts;
  case 5:
    return &theme->tfile;
  case 6:
    return &theme->tima;
  case 7:
    return &theme->tinfo;
  case 8:
    return &theme->tseq;
  case 9:
    return &theme->text;
  case 10:
    return &theme->timasel;
  case 11:
    return &theme->tsnd;
  case 12:
    return &theme->tact;
  case 13:
    return &theme->tnla;
  case 15:
    return &theme->ttime;
  case 16:
    return &theme->tnode;
  case 17:
    return &theme->tlogic;
  case 18:
    return &theme->tconsole;
  case 19:
    return &theme->tuserpref;
  default:
    return &theme->tv3d;
  }
}

/* Back, text and title colours follow the region: main, header, channel list, or the button
 * colours for every other region. */
static const unsigned char *theme_region_color(const ThemeSpace *ts, int colorid)
{
  const int column = colorid == THC_BACK      ? 0
                     : colorid == THC_TEXT    ? 1
                     : colorid == THC_TEXT_HI ? 2
                                              : 3;
  const unsigned char *const table[4][4] = {
      {ts->back, ts->text, ts->text_hi, ts->title},
      {ts->header, ts->header_text, ts->header_text_hi, ts->header_title},
      {ts->list, ts->list_text, ts->list_text_hi, ts->list_title},
      {ts->button, ts->button_text, ts->button_text_hi, ts->button_title},
  };
  const int row = g_regiontype == UI_THEME_REGION_MAIN       ? 0
                  : g_regiontype == UI_THEME_REGION_HEADER   ? 1
                  : g_regiontype == UI_THEME_REGION_CHANNELS ? 2
                                                             : 3;
  return table[row][column];
}

static const unsigned char *theme_field(ThemeSpace *ts, int colorid)
{
  switch (colorid) {
  case THC_BACK:
  case THC_TEXT:
  case THC_TEXT_HI:
  case THC_TITLE:
    return theme_region_color(ts, colorid);
  case THC_HEADER_DESEL:
    for (int c = 0; c < 3; c++) {
      g_header_desel[c] = ts->header[c] <= 10 ? 0 : static_cast<unsigned char>(ts->header[c] - 10);
    }
    g_header_desel[3] = 255;
    return g_header_desel;
  case THC_HEADER:
    return ts->header;
  case THC_HEADER_TEXT:
    return ts->header_text;
  case THC_HEADER_TEXT_HI:
    return ts->header_text_hi;
  case THC_PANEL:
    return ts->panel;
  case THC_PANEL_TEXT:
    return ts->panel_text;
  case THC_PANEL_TEXT_HI:
    return ts->panel_text_hi;
  case THC_BUTTON:
    return ts->button;
  case THC_BUTTON_TEXT:
    return ts->button_text;
  case THC_BUTTON_TEXT_HI:
    return ts->button_text_hi;
  case THC_SHADE1:
    return ts->shade1;
  case THC_SHADE2:
    return ts->shade2;
  case THC_HILITE:
    return ts->hilite;
  case THC_GRID:
    return ts->grid;
  case THC_WIRE:
    return ts->wire;
  case THC_SELECT:
    return ts->select;
  case THC_ACTIVE:
    return ts->active;
  case THC_GROUP:
    return ts->group;
  case THC_GROUP_ACTIVE:
    return ts->group_active;
  case THC_TRANSFORM:
    return ts->transform;
  case THC_VERTEX:
    return ts->vertex;
  case THC_VERTEX_SELECT:
    return ts->vertex_select;
  case THC_VERTEX_SIZE:
    return &ts->vertex_size;
  case THC_EDGE:
    return ts->edge;
  case THC_EDGE_SELECT:
    return ts->edge_select;
  case THC_EDGE_SEAM:
    return ts->edge_seam;
  case THC_EDGE_FACESEL:
    return ts->edge_facesel;
  case THC_FACE:
    return ts->face;
  case THC_FACE_SELECT:
    return ts->face_select;
  case THC_NORMAL:
    return ts->normal;
  case THC_VERTEX_NORMAL:
    return ts->vertex_normal;
  case THC_FACE_DOT:
    return ts->face_dot;
  case THC_FACEDOT_SIZE:
    return &ts->facedot_size;
  case THC_CFRAME:
    return ts->cframe;
  case THC_NURB_ULINE:
    return ts->nurb_uline;
  case THC_NURB_VLINE:
    return ts->nurb_vline;
  case THC_NURB_SEL_ULINE:
    return ts->nurb_sel_uline;
  case THC_NURB_SEL_VLINE:
    return ts->nurb_sel_vline;
  case THC_HANDLE_FREE:
    return ts->handle_free;
  case THC_HANDLE_AUTO:
    return ts->handle_auto;
  case THC_HANDLE_VECT:
    return ts->handle_vect;
  case THC_HANDLE_ALIGN:
    return ts->handle_align;
  case THC_HANDLE_SEL_FREE:
    return ts->handle_sel_free;
  case THC_HANDLE_SEL_AUTO:
    return ts->handle_sel_auto;
  case THC_HANDLE_SEL_VECT:
    return ts->handle_sel_vect;
  case THC_HANDLE_SEL_ALIGN:
    return ts->handle_sel_align;
  case THC_ACT_SPLINE:
    return ts->act_spline;
  case THC_LASTSEL_POINT:
    return ts->lastsel_point;
  case THC_SYNTAXB:
    return ts->syntaxb;
  case THC_SYNTAXV:
    return ts->syntaxv;
  case THC_SYNTAXC:
    return ts->syntaxc;
  case THC_SYNTAXL:
    return ts->syntaxl;
  case THC_SYNTAXN:
    return ts->syntaxn;
  case THC_BONE_SOLID:
    return ts->bone_solid;
  case THC_BONE_POSE:
    return ts->bone_pose;
  case THC_STRIP:
    return ts->strip;
  case THC_STRIP_SELECT:
    return ts->strip_select;
  case THC_LAMP:
    return ts->lamp;
  case THC_NODE:
    return ts->syntaxl;
  case THC_NODE_IO:
    return ts->syntaxn;
  case THC_NODE_OPERATOR:
    return ts->syntaxb;
  case THC_NODE_CONVERTOR:
    return ts->syntaxv;
  case THC_NODE_GROUP:
    return ts->syntaxc;
  case THC_CONSOLE_OUTPUT:
    return ts->console_output;
  case THC_CONSOLE_INPUT:
    return ts->console_input;
  case THC_CONSOLE_INFO:
    return ts->console_info;
  case THC_CONSOLE_ERROR:
    return ts->console_error;
  case THC_CONSOLE_CURSOR:
    return ts->console_cursor;
  case THC_SEQ_MOVIE:
    return ts->movie;
  case THC_SEQ_IMAGE:
    return ts->image;
  case THC_SEQ_SCENE:
    return ts->scene;
  case THC_SEQ_AUDIO:
    return ts->audio;
  case THC_SEQ_EFFECT:
    return ts->effect;
  case THC_SEQ_PLUGIN:
    return ts->plugin;
  case THC_SEQ_TRANSITION:
    return ts->transition;
  case THC_SEQ_META:
    return ts->meta;
  case THC_EDGE_SHARP:
    return ts->edge_sharp;
  case THC_EDITMESH_ACTIVE:
    return ts->editmesh_active;
  case THC_HANDLE_VERTEX:
    return ts->handle_vertex;
  case THC_HANDLE_VERTEX_SELECT:
    return ts->handle_vertex_select;
  case THC_HANDLE_VERTEX_SIZE:
    return &ts->handle_vertex_size;
  case THC_DS_CHANNEL:
    return ts->ds_channel;
  case THC_DS_SUBCHANNEL:
    return ts->ds_subchannel;
  case THC_PREVIEW_BACK:
    return ts->preview_back;
  case THC_EDGE_CREASE:
    return ts->edge_crease;
  default:
    return g_error_color;
  }
}

const unsigned char *UI_theme_color_ptr(bTheme *theme, int spacetype, int colorid)
{
  if (!theme || colorid < 0 || colorid == 1 || colorid > THC_LAST) {
    return g_error_color;
  }
  if (colorid == THC_ALERT) {
    return g_alert_color;
  }
  return theme_field(theme_space_get(theme, spacetype), colorid);
}

void UI_theme_set(int spacetype, int regiontype)
{
  g_theme = static_cast<bTheme *>(QKE_userdef.themes.first);
  g_spacetype = spacetype ? spacetype : SPACE_VIEW3D;
  g_regiontype = spacetype ? regiontype : UI_THEME_REGION_MAIN;
}

static const unsigned char *theme_current(int colorid)
{
  return UI_theme_color_ptr(g_theme, g_spacetype, colorid);
}

void UI_theme_color_apply(int colorid)
{
  const unsigned char *c = theme_current(colorid);
  glColor3ub(c[0], c[1], c[2]);
}

void UI_theme_color_apply_alpha(int colorid)
{
  glColor4ubv(theme_current(colorid));
}

void UI_theme_color_apply_shade(int colorid, int offset)
{
  const unsigned char *c = theme_current(colorid);
  glColor4ub(clamp_byte(c[0] + offset), clamp_byte(c[1] + offset), clamp_byte(c[2] + offset), c[3]);
}

void UI_theme_color_apply_shade_alpha(int colorid, int coloffset, int alphaoffset)
{
  const unsigned char *c = theme_current(colorid);
  glColor4ub(clamp_byte(c[0] + coloffset), clamp_byte(c[1] + coloffset),
             clamp_byte(c[2] + coloffset), clamp_byte(c[3] + alphaoffset));
}

void UI_color_mix_shade(const unsigned char c1[3], const unsigned char c2[3], unsigned char out[3],
                        float fac, int offset)
{
  fac = std::clamp(fac, 0.0f, 1.0f);
  for (int c = 0; c < 3; c++) {
    out[c] = clamp_byte(int(std::floor(fac * float(c2[c]) + (1.0f - fac) * float(c1[c]))) + offset);
  }
}

void UI_theme_color_mix_apply(int colorid1, int colorid2, float fac)
{
  UI_theme_color_mix_shade_apply(colorid1, colorid2, fac, 0);
}

void UI_theme_color_mix_shade_apply(int colorid1, int colorid2, float fac, int offset)
{
  unsigned char mixed[3];
  UI_color_mix_shade(theme_current(colorid1), theme_current(colorid2), mixed, fac, offset);
  glColor3ubv(mixed);
}

int UI_theme_value_get(int colorid)
{
  return theme_current(colorid)[0];
}

void UI_theme_color_get_float3(int colorid, float out[3])
{
  UI_theme_color_get_shade_float3(colorid, 0, out);
}

void UI_theme_color_get_shade_float3(int colorid, int offset, float out[3])
{
  const unsigned char *c = theme_current(colorid);
  for (int i = 0; i < 3; i++) {
    out[i] = float(clamp_byte(c[i] + offset)) / 255.0f;
  }
}

void UI_theme_color_get_bytes3(int colorid, unsigned char out[3])
{
  std::copy_n(theme_current(colorid), 3, out);
}

void UI_theme_color_get_bytes4(int colorid, unsigned char out[4])
{
  std::copy_n(theme_current(colorid), 4, out);
}

void UI_theme_color_get_bytes4_space(int colorid, int spacetype, unsigned char out[4])
{
  std::copy_n(UI_theme_color_ptr(g_theme, spacetype, colorid), 4, out);
}

void UI_theme_clear_color(int colorid)
{
  const unsigned char *c = theme_current(colorid);
  glClearColor(float(c[0]) / 255.0f, float(c[1]) / 255.0f, float(c[2]) / 255.0f, 0.0f);
}

/* Raises by up with 255 from top on, or lowers by down with 0 at floor and below: the
 * thresholds are not always where plain clamping would put them. */
static unsigned char axis_raise(int value, int up, int top)
{
  return value >= top ? 255 : clamp_byte(value + up);
}

static unsigned char axis_lower(int value, int down, int floor)
{
  return value <= floor ? 0 : clamp_byte(value - down);
}

void UI_theme_axis_color_make(const unsigned char source[3], unsigned char out[3], char axis)
{
  if (axis == 'X' || axis == 'x') {
    out[0] = axis_raise(source[0], 36, 220);
    out[1] = axis_lower(source[1], 26, 25);
    out[2] = axis_lower(source[2], 26, 25);
  } else if (axis == 'Y' || axis == 'y') {
    out[0] = axis_lower(source[0], 36, 45);
    out[1] = axis_raise(source[1], 66, 190);
    out[2] = axis_lower(source[2], 36, 45);
  } else {
    out[0] = axis_lower(source[0], 26, 25);
    out[1] = axis_lower(source[1], 26, 25);
    out[2] = axis_raise(source[2], 46, 210);
  }
}

static void theme_color_default(unsigned char color[4], unsigned char r, unsigned char g,
                                unsigned char b, unsigned char a)
{
  if (color[3] == 0) {
    color[0] = r, color[1] = g, color[2] = b, color[3] = a;
  }
}

void UI_theme_spaces_fill_defaults(bTheme *theme)
{
  ThemeSpace *spaces[] = {&theme->tbuts,     &theme->tv3d,    &theme->tfile,   &theme->tipo,
                          &theme->tinfo,     &theme->tsnd,    &theme->tact,    &theme->tnla,
                          &theme->tseq,      &theme->tima,    &theme->timasel, &theme->text,
                          &theme->toops,     &theme->ttime,   &theme->tnode,   &theme->tlogic,
                          &theme->tuserpref, &theme->tconsole};
  for (ThemeSpace *ts : spaces) {
    theme_color_default(ts->header_text, 0, 0, 0, 255);
    theme_color_default(ts->header_title, 0, 0, 0, 255);
    theme_color_default(ts->header_text_hi, 255, 255, 255, 255);
    theme_color_default(ts->panel_text, 0, 0, 0, 255);
    theme_color_default(ts->panel_title, 0, 0, 0, 255);
    theme_color_default(ts->panel_text_hi, 255, 255, 255, 255);
    theme_color_default(ts->button, 145, 145, 145, 245);
    theme_color_default(ts->button_title, 0, 0, 0, 255);
    theme_color_default(ts->button_text, 0, 0, 0, 255);
    theme_color_default(ts->button_text_hi, 255, 255, 255, 255);
    theme_color_default(ts->list, 165, 165, 165, 255);
    theme_color_default(ts->list_title, 0, 0, 0, 255);
    theme_color_default(ts->list_text, 0, 0, 0, 255);
    theme_color_default(ts->list_text_hi, 255, 255, 255, 255);
  }
}
