/* Defaults for zero preference fields, the newer key map names and the temporary folder. A
 * "TEMP" value that does not fit the folder field is refused rather than cut. */
#include "UI_preferences_patch.h"

#include "QKE_colorband.h"
#include "QKE_global.h"
#include "QKE_modifier_stack.h"
#include "QKE_main.h"
#include "QVI_string.h"
#include "UI_resources.h"
#include "theme_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

/* UserDef.flag: weights coloured through the preferences' own band. */
constexpr int USER_CUSTOM_RANGE = 0x20000;

// Orders a file version as the pair (version, subversion) and is strict: with the limit 245, 13, a
// file at 245.12 is before it, while 245.13 and 246.0 are not. The subversion counts only when the
// versions are equal.
bool before(int version, int subversion, int v, int s)
{
  return version < v || (version == v && subversion < s);
}

// Acts only when the folder is exactly "/"; any other value, even an empty one, is left as it
// stands.
void tempdir_patch(UserDef &u)
{
  if (std::strcmp(u.tempdir, "/") != 0) {
    return;
  }
  const char *env = std::getenv("TEMP");
  // The strict comparison keeps one byte for the terminator, so a value that passes is copied
  // whole.
  if (env && std::strlen(env) < sizeof(u.tempdir)) {
    QVI_str_copy_bounded(u.tempdir, env, sizeof(u.tempdir));
    return;
  }
  if (env) {
    // Prints at most 40 characters of the refused value. The limit shown is one less than the
    // field size because of the terminator. When the variable is not set at all, the fallback
    // below is taken without a message.
    std::fprintf(stderr, "TEMP: %.40s...: longer than %zu characters, using /tmp/\n", env,
                 sizeof(u.tempdir) - 1);
  }
  QVI_str_copy_bounded(u.tempdir, "/tmp/", sizeof(u.tempdir));
}

// Renames key maps in place in the user's list. No new name occurs in the old column, so a second
// run over the same list changes nothing.
void keymap_names_patch(UserDef &u)
{
  // Each row is the old name, then the new one. Names are compared whole, so "View3D Generic" is
  // not caught by the "View3D" row and the order of rows does not matter.
  static const char *const names[][2] = {
      {"Armature_Sketch", "Armature Sketch"}, {"View3D", "3D View"},
      {"View3D Generic", "3D View Generic"},   {"EditMesh", "Mesh"},
      {"TimeLine", "Timeline"},                {"UVEdit", "UV Editor"},
      {"Animation_Channels", "Animation Channels"}, {"GraphEdit Keys", "Graph Editor"},
      {"GraphEdit Generic", "Graph Editor Generic"}, {"Action_Keys", "Dopesheet"},
      {"NLA Data", "NLA Editor"},              {"Node Generic", "Node Editor"},
      {"Logic Generic", "Logic Editor"},        {"File", "File Browser"},
      {"FileMain", "File Browser Main"},        {"FileButtons", "File Browser Buttons"},
      {"Buttons Generic", "Property Editor"},
  };
  for (auto *km = static_cast<wmKeyMap *>(u.keymaps.first); km; km = km->next) {
    for (const auto &pair : names) {
      if (std::strcmp(km->idname, pair[0]) == 0) {
        QVI_str_copy_bounded(km->idname, pair[1], sizeof(km->idname));
        break;
      }
    }
  }
}

// Treats alpha 0 as "never filled in". A colour stored fully transparent on purpose looks the same
// and is replaced too, while a colour with any other alpha is kept with its red, green and blue.
void set_if_unset(unsigned char col[4], int r, int g, int b, int a)
{
  if (col[3] == 0) {
    col[0] = (unsigned char)r;
    col[1] = (unsigned char)g;
    col[2] = (unsigned char)b;
    col[3] = (unsigned char)a;
  }
}

// Overwrites whatever is there, so callers rely on a version test, an alpha test of their own, or
// both, to protect colours the user has chosen.
void set(unsigned char col[4], int r, int g, int b, int a)
{
  col[0] = (unsigned char)r;
  col[1] = (unsigned char)g;
  col[2] = (unsigned char)b;
  col[3] = (unsigned char)a;
}

/* Solid, select and active colours of the bone colour sets 0-14. */
const unsigned char kBoneSets[15][3][3] = {
    {{154, 0, 0}, {189, 17, 17}, {247, 10, 10}},       {{247, 64, 24}, {246, 105, 19}, {250, 153, 0}},
    {{30, 145, 9}, {89, 183, 11}, {131, 239, 29}},     {{10, 54, 148}, {54, 103, 223}, {94, 193, 239}},
    {{169, 41, 78}, {193, 65, 106}, {240, 93, 145}},   {{67, 12, 120}, {84, 58, 163}, {135, 100, 213}},
    {{36, 120, 90}, {60, 149, 121}, {111, 182, 171}},  {{75, 112, 124}, {106, 134, 145}, {155, 194, 205}},
    {{244, 201, 12}, {238, 194, 54}, {243, 255, 0}},   {{30, 32, 36}, {72, 76, 86}, {255, 255, 255}},
    {{111, 47, 106}, {152, 69, 190}, {211, 48, 214}},  {{108, 142, 34}, {127, 176, 34}, {187, 239, 91}},
    {{141, 141, 141}, {176, 176, 176}, {222, 222, 222}}, {{131, 67, 38}, {139, 88, 17}, {189, 106, 17}},
    {{8, 49, 14}, {28, 67, 11}, {52, 98, 43}},
};

// Drops the source alpha. A bone_pose of (80, 200, 255, 80) in the 3D view arrives in another
// space as (80, 200, 255, 255).
void copy_opaque(unsigned char dst[4], const unsigned char src[4])
{
  set(dst, src[0], src[1], src[2], 255);
}

// Theme steps from 245.13 up to 250.1, run by version_patches for each theme after the older
// steps. Several of them copy colours from tv3d or tipo, so those spaces must already have had
// their earlier patches.
void late_theme_patches(bTheme *th, int version, int subversion)
{
  if (before(version, subversion, 245, 13)) {
    set(th->tact.group, 57, 125, 27, 255);
    set(th->tact.group_active, 125, 233, 96, 255);
    // The first set's solid alpha answers for all fifteen: if it is filled in, none of the sets is
    // touched.
    if (th->tarm[0].solid[3] == 0) {
      for (int i = 0; i < 15; i++) {
        // The order solid, select, active has to match the second index of kBoneSets.
        unsigned char *cols[3] = {th->tarm[i].solid, th->tarm[i].select, th->tarm[i].active};
        for (int c = 0; c < 3; c++) {
          set(cols[c], kBoneSets[i][c][0], kBoneSets[i][c][1], kBoneSets[i][c][2], 255);
        }
      }
    }
  }
  // Inclusive, unlike before(): 247.2 still gets this step and 247.3 does not.
  if (version < 247 || (version == 247 && subversion <= 2)) {
    copy_opaque(th->tipo.handle_vertex, th->tipo.vertex);
    copy_opaque(th->tipo.handle_vertex_select, th->tipo.vertex_select);
    // For files up to 242 a vertex_size of 0 has been raised to 3 by then, so the handles get 3
    // and not 0.
    th->tipo.handle_vertex_size = th->tipo.vertex_size;
    copy_opaque(th->tseq.bone_pose, th->tv3d.bone_pose);
    copy_opaque(th->tima.bone_pose, th->tv3d.bone_pose);
    copy_opaque(th->tseq.vertex_select, th->tv3d.vertex_select);
  }
  if (version < 250) {
    // The face_dot alpha also decides for editmesh_active and facedot_size, which are replaced
    // together with it.
    if (th->tima.face_dot[3] == 0) {
      set(th->tima.editmesh_active, 255, 255, 255, 128);
      set(th->tima.face_dot, 255, 133, 0, 255);
      th->tima.facedot_size = 2;
    }
    for (ThemeSpace *ts : {&th->tact, &th->tipo, &th->tnla}) {
      set(ts->ds_channel, 82, 96, 110, 255);
      set(ts->ds_subchannel, 124, 137, 150, 255);
    }
    for (ThemeSpace *ts : {&th->tact, &th->tipo}) {
      set(ts->group, 79, 101, 73, 255);
      set(ts->group_active, 135, 177, 125, 255);
    }
    set(th->tnla.strip, 12, 10, 10, 128);
    set(th->tnla.strip_select, 255, 140, 0, 255);
  }
  if (before(version, subversion, 250, 1)) {
    UI_theme_spaces_fill_defaults(th);
    // One outline alpha stands for the whole set of widget colours: they are reset together or not
    // at all.
    if (th->tui.wcol_num.outline[3] == 0) {
      UI_widget_colors_default(&th->tui);
    }
    if (th->tlogic.syntaxn[3] == 0) {
      // Copies the complete 3D view space as patched so far, then gives it its own background. The
      // copy has to come first, or it would overwrite that background.
      th->tlogic = th->tv3d;
      set(th->tlogic.back, 100, 100, 100, 255);
    }
    set(th->tinfo.back, 114, 114, 114, 255);
    set(th->tuserpref.back, 114, 114, 114, 255);
  }
}

// Applies the changes for files older than each limit, working directly on the preferences. Steps
// that test for zero or alpha 0 keep the user's value; the others overwrite it whenever the
// version matches, so running this again with the same old version would undo later edits to those
// fields.
void version_patches(UserDef &u, int version, int subversion)
{
  if (version <= 191) {
    QVI_str_copy_bounded(u.plugtexdir, u.textudir, sizeof(u.plugtexdir));
    QVI_str_copy_bounded(u.sounddir, "/", sizeof(u.sounddir));
  }
  if (version < 220) {
    u.dupflag |= 0x200;
  }
  if (version <= 234) {
    u.uiflag |= 0x2000;
    if (u.undosteps == 0) {
      u.undosteps = 32;
    }
  }
  // Bit 0x1000 is cleared only where 0x4000 is set as well. The same step is repeated further down
  // for files before 252.3.
  if (version <= 235 && (u.flag & 0x4000)) {
    u.flag &= ~0x1000;
  }
  // Within a theme the steps run roughly from old to new, and some later ones read what earlier
  // ones wrote, so a new step belongs after those it depends on.
  for (auto *th = static_cast<bTheme *>(u.themes.first); th; th = th->next) {
    if (version <= 234) {
      set_if_unset(th->tv3d.edge_seam, 230, 150, 50, 255);
      set_if_unset(th->tv3d.normal, 34, 221, 221, 255);
      set_if_unset(th->tv3d.vertex_normal, 35, 97, 221, 255);
      // Tested by hand instead of through set_if_unset because the dot size has to change along
      // with the colour.
      if (th->tv3d.face_dot[3] == 0) {
        set(th->tv3d.face_dot, 255, 138, 48, 255);
        th->tv3d.facedot_size = 4;
      }
    }
    if (version <= 236) {
      if (th->ttime.back[3] == 0) {
        // Takes over the whole sound space, not just the background that was tested.
        th->ttime = th->tsnd;
      }
      if (th->text.syntaxn[3] == 0) {
        set(th->text.syntaxn, 0, 0, 200, 255);
        set(th->text.syntaxl, 100, 0, 0, 255);
        set(th->text.syntaxc, 0, 100, 50, 255);
        set(th->text.syntaxv, 95, 95, 0, 255);
        set(th->text.syntaxb, 128, 0, 80, 255);
      }
    }
    if (version <= 237 && th->tv3d.bone_solid[3] == 0) {
      set(th->tv3d.bone_solid, 200, 200, 200, 255);
      set(th->tv3d.bone_pose, 80, 200, 255, 80);
    }
    if (version <= 238 && th->tnla.strip[3] == 0) {
      set(th->tnla.strip_select, 255, 255, 170, 255);
      set(th->tnla.strip, 228, 156, 198, 255);
    }
    if (version <= 239 && th->tv3d.lamp[3] == 0) {
      set(th->tv3d.lamp, 0, 0, 0, 40);
      // This is a setting of the preferences, not of the theme: a single theme with an unset lamp
      // colour is enough to switch it on.
      u.uiflag |= 0x20;
    }
    if (version <= 241) {
      if (th->tnode.syntaxn[3] == 0) {
        // Starts from the 3D view's colours, including the defaults given to them above, and then
        // replaces the ones that differ for nodes.
        th->tnode = th->tv3d;
        set(th->tnode.edge_select, 255, 255, 255, 255);
        set(th->tnode.syntaxl, 150, 150, 150, 255);
        set(th->tnode.syntaxn, 129, 131, 144, 255);
        set(th->tnode.syntaxb, 127, 127, 127, 255);
        set(th->tnode.syntaxv, 142, 138, 145, 255);
        set(th->tnode.syntaxc, 120, 145, 120, 255);
      }
      if (th->tv3d.group[3] == 0) {
        set(th->tv3d.group, 12, 48, 12, 255);
        set(th->tv3d.group_active, 102, 255, 102, 255);
      }
      if (th->tseq.movie[3] == 0) {
        set(th->tseq.movie, 81, 105, 135, 255);
        set(th->tseq.image, 109, 88, 129, 255);
        set(th->tseq.scene, 78, 152, 62, 255);
        set(th->tseq.audio, 46, 143, 143, 255);
        set(th->tseq.effect, 169, 84, 124, 255);
        set(th->tseq.plugin, 126, 126, 80, 255);
        set(th->tseq.transition, 162, 95, 111, 255);
        set(th->tseq.meta, 109, 145, 131, 255);
      }
    }
    if (version <= 242) {
      // The alpha of tact.strip also guards edge_sharp in the 3D view, which is not tested itself.
      if (th->tact.strip[3] == 0) {
        set(th->tv3d.edge_sharp, 255, 32, 32, 255);
        set(th->tact.strip_select, 255, 255, 170, 204);
        set(th->tact.strip, 228, 156, 198, 204);
      }
      // A size has no alpha, so here zero itself means unset.
      if (th->tipo.vertex_size == 0) {
        th->tipo.vertex_size = 3;
      }
    }
    if (before(version, subversion, 245, 3)) {
      set(th->tv3d.editmesh_active, 255, 255, 255, 128);
    }
    if (before(version, subversion, 245, 11)) {
      for (ThemeSpace *ts : {&th->tv3d, &th->tipo, &th->tact, &th->tnla, &th->tseq, &th->tsnd,
                             &th->ttime}) {
        set(ts->cframe, 96, 192, 64, 255);
      }
    }
    // Has to follow the steps above, since it copies from tv3d and tipo.
    late_theme_patches(th, version, subversion);
    if (before(version, subversion, 252, 4)) {
      for (ThemeSpace *ts : {&th->tv3d, &th->tipo}) {
        set(ts->handle_free, 0, 0, 0, 255);
        set(ts->handle_auto, 144, 144, 0, 255);
        set(ts->handle_vect, 64, 144, 48, 255);
        set(ts->handle_align, 128, 48, 96, 255);
        set(ts->handle_sel_free, 0, 0, 0, 255);
        set(ts->handle_sel_auto, 240, 255, 64, 255);
        set(ts->handle_sel_vect, 64, 192, 48, 255);
        set(ts->handle_sel_align, 240, 144, 160, 255);
      }
      set(th->tv3d.act_spline, 219, 37, 18, 255);
      set(th->tv3d.edge_crease, 204, 0, 153, 255);
    }
  }
  // A band without any stops counts as unset; one the user has filled is kept.
  if (before(version, subversion, 245, 3) && u.coba_weight.tot == 0) {
    QKE_colorband_reset(&u.coba_weight, 1);
    u.coba_weight.cur = 0;
  }
  if (version <= 239 && u.obcenter_dia == 0) {
    u.obcenter_dia = 6;
  }
  // A size of 0 also brings the flag and the brightness to their defaults, whatever they held.
  if (version <= 241 && u.rvisize == 0) {
    u.uiflag |= 0x20000;
    u.rvisize = 15;
    u.rvibright = 8;
  }
  if (version <= 243 && u.recent_files == 0) {
    u.recent_files = 10;
  }
  if (before(version, subversion, 245, 16)) {
    u.flag |= 0xc0000;
  }
  // Not tested for zero: older files lose whatever these three fields held.
  if (version < 250) {
    u.gp_manhattendist = 1;
    u.gp_euclideandist = 2;
    u.ipo_new = 2;
  }
  if (before(version, subversion, 250, 3)) {
    if (u.audiochannels == 0) {
      u.audiochannels = 2;
    }
    if (u.audioformat == 0) {
      u.audioformat = 36;
    }
    if (u.audiorate == 0) {
      u.audiorate = 44100;
    }
  }
  if (before(version, subversion, 250, 5)) {
    u.gameflags |= 8;
  }
  if (before(version, subversion, 250, 16) && u.wmdrawmethod == 0) {
    u.wmdrawmethod = 3;
  }
  if (before(version, subversion, 252, 3) && (u.flag & 0x4000)) {
    u.flag &= ~0x1000;
  }
  if (before(version, subversion, 252, 4)) {
    u.keyhandles_new = 1;
  }
}

}  // namespace

// Fills in the global preferences in place. For most fields zero means "not set", so a zero chosen
// by the user is replaced as well. The general defaults run whatever the version; the version
// arguments steer only the version patches, the key map names and the last selected point colour.
void UI_preferences_patch_version(int version, int subversion)
{
  UserDef &u = QKE_userdef;
  if (u.wheellinescroll == 0) {
    u.wheellinescroll = 3;
  }
  // The first threshold decides for both, so a second threshold stored beside a zero first one is
  // lost.
  if (u.menuthreshold1 == 0) {
    u.menuthreshold1 = 5;
    u.menuthreshold2 = 2;
  }
  if (u.tb_leftmouse == 0) {
    u.tb_leftmouse = 5;
    u.tb_rightmouse = 5;
  }
  if (u.mixbufsize == 0) {
    u.mixbufsize = 2048;
  }
  tempdir_patch(u);
  // Also catches negative values, which a test for zero would let through.
  if (u.savetime < 1) {
    u.savetime = 1;
  }
  // The hotspot stands for the three fields, which are set as a group.
  if (u.tw_hotspot == 0) {
    u.tw_hotspot = 14;
    u.tw_size = 20;
    u.tw_handlesize = 16;
  }
  if (u.pad_rot_angle == 0) {
    u.pad_rot_angle = 15;
  }
  /* A cleared flag takes the band back too: preferences read again may have turned it off. */
  QKE_weight_paint_colour_band_set((u.flag & USER_CUSTOM_RANGE) ? &u.coba_weight : nullptr);
  if (u.textimeout == 0) {
    u.textimeout = 120;
    u.texcollectrate = 60;
  }
  if (u.memcachelimit < 1) {
    u.memcachelimit = 32;
  }
  version_patches(u, version, subversion);
  if (before(version, subversion, 250, 8)) {
    keymap_names_patch(u);
  }
  // Covers every subversion of 252, unlike the before() tests.
  if (version <= 252) {
    for (auto *theme = static_cast<bTheme *>(u.themes.first); theme; theme = theme->next) {
      set_if_unset(theme->tv3d.lastsel_point, 255, 255, 255, 255);
    }
  }
  if (u.frameserverport == 0) {
    u.frameserverport = 8080;
  }
  if (u.dbl_click_time == 0) {
    u.dbl_click_time = 350;
  }
  if (u.anim_player_preset == 0) {
    u.anim_player_preset = 1;
  }
  if (u.scrcastfps == 0) {
    u.scrcastfps = 10;
    u.scrcastwait = 50;
  }
  if (u.v2d_min_gridsize == 0) {
    u.v2d_min_gridsize = 35;
  }
  if (u.propwidth == 0) {
    u.propwidth = 200;
  }
}

// Takes the version from the loaded main data. Without any, 0.0 is passed, which lies before every
// limit, so all version patches apply.
void UI_preferences_patch(void)
{
  const Main *main = QKE_globals.main;
  UI_preferences_patch_version(main ? main->versionfile : 0, main ? main->subversionfile : 0);
}

