/* The built-in theme: a theme named "Default" in the preferences, written with the built-in
 * colours. */
#include "UI_resources.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "theme_types.h"
#include "userdef_types.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

static void copy(unsigned char dst[4], std::initializer_list<unsigned char> src)
{
  std::copy(src.begin(), src.end(), dst);
}

static void theme_view3d_default(ThemeSpace &v3d)
{
  copy(v3d.back, {57, 57, 57, 255});
  copy(v3d.text, {0, 0, 0, 255});
  copy(v3d.text_hi, {255, 255, 255, 255});
  copy(v3d.header, {114, 114, 114, 255});
  copy(v3d.header_title, {0, 0, 0, 255});
  copy(v3d.header_text, {0, 0, 0, 255});
  copy(v3d.button_title, {0, 0, 0, 255});
  copy(v3d.button_text, {0, 0, 0, 255});
  copy(v3d.list_title, {0, 0, 0, 255});
  copy(v3d.list_text, {0, 0, 0, 255});
  copy(v3d.panel_title, {0, 0, 0, 255});
  copy(v3d.panel_text, {0, 0, 0, 255});
  copy(v3d.header_text_hi, {255, 255, 255, 255});
  copy(v3d.button_text_hi, {255, 255, 255, 255});
  copy(v3d.list_text_hi, {255, 255, 255, 255});
  copy(v3d.panel_text_hi, {255, 255, 255, 255});
  copy(v3d.button, {114, 114, 114, 255});
  copy(v3d.list, {165, 165, 165, 255});
  copy(v3d.panel, {165, 165, 165, 127});
  copy(v3d.shade1, {160, 160, 160, 100});
  copy(v3d.shade2, {127, 112, 112, 100});
  copy(v3d.grid, {64, 64, 64, 255});
  copy(v3d.wire, {0, 0, 0, 255});
  copy(v3d.select, {241, 88, 0, 255});
  copy(v3d.lamp, {0, 0, 0, 40});
  copy(v3d.active, {255, 140, 25, 255});
  copy(v3d.group, {8, 48, 8, 255});
  copy(v3d.group_active, {85, 187, 85, 255});
  copy(v3d.transform, {255, 255, 255, 255});
  copy(v3d.vertex, {0, 0, 0, 255});
  copy(v3d.vertex_select, {255, 133, 0, 255});
  copy(v3d.edge, {0, 0, 0, 255});
  copy(v3d.edge_select, {255, 160, 0, 255});
  copy(v3d.edge_seam, {219, 37, 18, 255});
  copy(v3d.edge_facesel, {75, 75, 75, 255});
  copy(v3d.face, {0, 0, 0, 18});
  copy(v3d.face_select, {255, 133, 0, 60});
  copy(v3d.face_dot, {255, 133, 0, 255});
  copy(v3d.normal, {34, 221, 221, 255});
  copy(v3d.vertex_normal, {35, 97, 221, 255});
  copy(v3d.bone_solid, {200, 200, 200, 255});
  copy(v3d.bone_pose, {80, 200, 255, 80});
  copy(v3d.cframe, {96, 192, 64, 255});
  copy(v3d.nurb_uline, {144, 144, 0, 255});
  copy(v3d.nurb_vline, {128, 48, 96, 255});
  copy(v3d.act_spline, {219, 37, 18, 255});
  copy(v3d.nurb_sel_uline, {240, 255, 64, 255});
  copy(v3d.nurb_sel_vline, {240, 144, 160, 255});
  copy(v3d.lastsel_point, {255, 255, 255, 255});
  copy(v3d.handle_free, {0, 0, 0, 255});
  copy(v3d.handle_auto, {144, 144, 0, 255});
  copy(v3d.handle_vect, {64, 144, 48, 255});
  copy(v3d.handle_align, {128, 48, 96, 255});
  copy(v3d.handle_sel_free, {0, 0, 0, 255});
  copy(v3d.handle_sel_auto, {240, 255, 64, 255});
  copy(v3d.handle_sel_vect, {64, 192, 48, 255});
  copy(v3d.handle_sel_align, {240, 144, 160, 255});
  v3d.vertex_size = 3;
  v3d.facedot_size = 4;
}

/* Every other space starts as a copy of the 3D view's (the NLA and dopesheet of the graph
 * editor's, the timeline of the sound space's) and then gets its own differences. */
static void theme_spaces_default(bTheme *theme)
{
  theme->tbuts = theme->tv3d;
  copy(theme->tbuts.back, {114, 114, 114, 255});
  copy(theme->tbuts.panel, {130, 130, 130, 255});
  theme->tipo = theme->tv3d;
  copy(theme->tipo.back, {107, 107, 107, 255});
  copy(theme->tipo.list, {102, 102, 102, 255});
  copy(theme->tipo.panel, {255, 255, 255, 150});
  copy(theme->tipo.shade1, {150, 150, 150, 100});
  copy(theme->tipo.shade2, {112, 112, 112, 100});
  copy(theme->tipo.hilite, {96, 192, 64, 255});
  copy(theme->tipo.grid, {94, 94, 94, 255});
  copy(theme->tipo.group, {79, 101, 73, 255});
  copy(theme->tipo.group_active, {135, 177, 125, 255});
  copy(theme->tipo.ds_channel, {82, 96, 110, 255});
  copy(theme->tipo.ds_subchannel, {124, 137, 150, 255});
  copy(theme->tipo.handle_vertex, {0, 0, 0, 255});
  copy(theme->tipo.handle_vertex_select, {255, 133, 0, 255});
  theme->tipo.handle_vertex_size = 3;
  theme->tact = theme->tipo;
  copy(theme->tact.strip, {12, 10, 10, 128});
  copy(theme->tact.strip_select, {255, 140, 0, 255});
  theme->tnla = theme->tipo;
  copy(theme->tnla.strip, {12, 10, 10, 128});
  copy(theme->tnla.strip_select, {255, 140, 0, 255});
  theme->tfile = theme->tv3d;
  copy(theme->tfile.back, {76, 76, 76, 255});
  copy(theme->tfile.text, {250, 250, 250, 255});
  copy(theme->tfile.text_hi, {15, 15, 15, 255});
  copy(theme->tfile.list, {102, 102, 102, 255});
  copy(theme->tfile.panel, {145, 145, 145, 255});
  copy(theme->tfile.hilite, {255, 140, 25, 255});
  copy(theme->tfile.grid, {250, 250, 250, 255});
  copy(theme->tfile.active, {130, 130, 130, 255});
  copy(theme->tfile.movie, {250, 250, 250, 255});
  copy(theme->tfile.image, {250, 250, 250, 255});
  copy(theme->tfile.scene, {250, 250, 250, 255});
  theme->tinfo = theme->tv3d;
  copy(theme->tinfo.back, {114, 114, 114, 255});
  theme->toops = theme->tv3d;
  copy(theme->toops.back, {114, 114, 114, 255});
  theme->tuserpref = theme->tv3d;
  copy(theme->tuserpref.back, {114, 114, 114, 255});
  theme->tsnd = theme->tv3d;
  copy(theme->tsnd.back, {114, 114, 114, 255});
  copy(theme->tsnd.shade1, {173, 173, 173, 255});
  copy(theme->tsnd.grid, {91, 91, 91, 255});
  theme->ttime = theme->tsnd;
  theme->tseq = theme->tv3d;
  copy(theme->tseq.back, {116, 116, 116, 255});
  copy(theme->tseq.movie, {81, 105, 135, 255});
  copy(theme->tseq.image, {109, 88, 129, 255});
  copy(theme->tseq.scene, {78, 152, 62, 255});
  copy(theme->tseq.audio, {46, 143, 143, 255});
  copy(theme->tseq.effect, {169, 84, 124, 255});
  copy(theme->tseq.plugin, {126, 126, 80, 255});
  copy(theme->tseq.transition, {162, 95, 111, 255});
  copy(theme->tseq.meta, {109, 145, 131, 255});
  theme->tima = theme->tv3d;
  copy(theme->tima.back, {53, 53, 53, 255});
  copy(theme->tima.face, {255, 255, 255, 10});
  theme->tima.facedot_size = 3;
  copy(theme->tima.editmesh_active, {255, 255, 255, 128});
  copy(theme->tima.preview_back, {114, 114, 114, 255});
  theme->timasel = theme->tv3d;
  copy(theme->timasel.back, {110, 110, 110, 255});
  copy(theme->timasel.panel, {132, 132, 132, 255});
  copy(theme->timasel.shade1, {94, 94, 94, 255});
  copy(theme->timasel.shade2, {172, 172, 172, 255});
  copy(theme->timasel.hilite, {17, 27, 60, 100});
  copy(theme->timasel.grid, {94, 94, 94, 255});
  copy(theme->timasel.active, {195, 195, 195, 255});
  theme->text = theme->tv3d;
  copy(theme->text.back, {153, 153, 153, 255});
  copy(theme->text.shade1, {143, 143, 143, 255});
  copy(theme->text.shade2, {198, 119, 119, 255});
  copy(theme->text.hilite, {255, 0, 0, 255});
  copy(theme->text.syntaxl, {100, 0, 0, 255});
  copy(theme->text.syntaxn, {0, 0, 200, 255});
  copy(theme->text.syntaxb, {128, 0, 80, 255});
  copy(theme->text.syntaxv, {95, 95, 0, 255});
  copy(theme->text.syntaxc, {0, 100, 50, 255});
  theme->tnode = theme->tv3d;
  copy(theme->tnode.edge_select, {255, 255, 255, 255});
  copy(theme->tnode.syntaxl, {155, 155, 155, 160});
  copy(theme->tnode.syntaxn, {100, 100, 100, 255});
  copy(theme->tnode.syntaxb, {108, 105, 111, 255});
  copy(theme->tnode.syntaxv, {104, 106, 117, 255});
  copy(theme->tnode.syntaxc, {105, 117, 110, 255});
  theme->tlogic = theme->tv3d;
  copy(theme->tlogic.back, {100, 100, 100, 255});
  theme->tconsole = theme->tv3d;
  copy(theme->tconsole.back, {0, 0, 0, 255});
  copy(theme->tconsole.console_output, {96, 128, 255, 255});
  copy(theme->tconsole.console_input, {255, 255, 255, 255});
  copy(theme->tconsole.console_info, {0, 170, 0, 255});
  copy(theme->tconsole.console_error, {220, 96, 96, 255});
  copy(theme->tconsole.console_cursor, {220, 96, 96, 255});
}

void UI_theme_default_init(void)
{
  bTheme *theme = nullptr;
  for (bTheme *t = static_cast<bTheme *>(QKE_userdef.themes.first); t; t = t->next) {
    if (std::strcmp(t->name, "Default") == 0) {
      theme = t;
      break;
    }
  }
  if (!theme) {
    theme = static_cast<bTheme *>(MEM_alloc_block_zeroed(sizeof(bTheme), "theme"));
    QVI_list_push_back(&QKE_userdef.themes, theme);
    QVI_str_copy_bounded(theme->name, "Default", sizeof(theme->name));
  }
  UI_theme_set(1, 0);
  UI_widget_colors_default(&theme->tui);
  UI_theme_spaces_fill_defaults(theme);
  theme_view3d_default(theme->tv3d);
  theme_spaces_default(theme);
}
