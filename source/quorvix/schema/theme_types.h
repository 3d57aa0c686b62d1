/* Interface themes: the widget colour sets and one set of named colours and sizes per editor
 * type. Colours are R, G, B, A bytes; alpha 0 marks a colour the theme leaves unset. Stored in
 * the user preferences (their "themes" list); drawing uses the first theme. */
#pragma once

#include "listbase_types.h"
#include "pose_types.h" /* ThemeWireColor */

/* The colours of one kind of widget. */
struct uiWidgetColors {
  unsigned char outline[4]; /* its alpha is ignored: the band has its own */
  unsigned char inner[4], inner_sel[4];
  unsigned char item[4]; /* decorations, slider fill, scroll handle, text selection */
  unsigned char text[4], text_sel[4];
  short shaded;              /* 0: flat fill */
  short shadetop, shadedown; /* added to the fill at the top and bottom edge */
  short pad;
};

/* Fill colours of animated, keyed and driven buttons. */
struct uiWidgetStateColors {
  unsigned char inner_anim[4], inner_anim_sel[4];
  unsigned char inner_key[4], inner_key_sel[4];
  unsigned char inner_driven[4], inner_driven_sel[4];
  float blend; /* how far the fill moves towards the state colour */
  float pad;
};

struct ThemeUI {
  uiWidgetColors wcol_regular, wcol_tool, wcol_text, wcol_radio;
  uiWidgetColors wcol_option, wcol_toggle, wcol_num, wcol_numslider;
  uiWidgetColors wcol_menu, wcol_pulldown, wcol_menu_back, wcol_menu_item;
  uiWidgetColors wcol_box, wcol_scroll, wcol_list_item;
  uiWidgetStateColors wcol_state;
  char iconfile[80]; /* theme icon file name, empty for the built-in sheet */
};

/* The colours and sizes of one editor type. */
struct ThemeSpace {
  unsigned char back[4], title[4], text[4], text_hi[4], header[4], header_title[4];
  unsigned char header_text[4], header_text_hi[4], button[4], button_title[4], button_text[4],
      button_text_hi[4];
  unsigned char list[4], list_title[4], list_text[4], list_text_hi[4], panel[4], panel_title[4];
  unsigned char panel_text[4], panel_text_hi[4], shade1[4], shade2[4], hilite[4], grid[4];
  unsigned char wire[4], select[4], lamp[4], active[4], group[4], group_active[4];
  unsigned char transform[4], vertex[4], vertex_select[4], edge[4], edge_select[4], edge_seam[4];
  unsigned char edge_sharp[4], edge_facesel[4], edge_crease[4], face[4], face_select[4],
      face_dot[4];
  unsigned char normal[4], vertex_normal[4], bone_solid[4], bone_pose[4], strip[4], strip_select[4];
  unsigned char cframe[4], nurb_uline[4], nurb_vline[4], act_spline[4], nurb_sel_uline[4],
      nurb_sel_vline[4];
  unsigned char lastsel_point[4], handle_free[4], handle_auto[4], handle_vect[4], handle_align[4],
      handle_sel_free[4];
  unsigned char handle_sel_auto[4], handle_sel_vect[4], handle_sel_align[4], ds_channel[4],
      ds_subchannel[4], console_output[4];
  unsigned char console_input[4], console_info[4], console_error[4], console_cursor[4];
  unsigned char vertex_size, facedot_size; /* pixels */
  unsigned char bpad[2];
  unsigned char syntaxl[4], syntaxn[4], syntaxb[4], syntaxv[4], syntaxc[4], movie[4];
  unsigned char image[4], scene[4], audio[4], effect[4], plugin[4], transition[4];
  unsigned char meta[4], editmesh_active[4], handle_vertex[4], handle_vertex_select[4];
  unsigned char handle_vertex_size;
  unsigned char hpad[7];
  unsigned char preview_back[4];
};

struct bTheme {
  bTheme *next, *prev;
  char name[32];
  ThemeUI tui;
  ThemeSpace tbuts, tv3d, tfile, tipo, tinfo, tsnd;
  ThemeSpace tact, tnla, tseq, tima, timasel, text;
  ThemeSpace toops, ttime, tnode, tlogic, tuserpref, tconsole;
  ThemeWireColor tarm[20];
  int active_theme_area;
  int pad;
};
