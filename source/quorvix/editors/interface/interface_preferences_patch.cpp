/* Defaults for zero preference fields, the newer key map names and the temporary folder. A
 * "TEMP" value that does not fit the folder field is refused rather than cut. */
#include "UI_preferences_patch.h"

#include "QKE_global.h"
#include "QKE_main.h"
#include "QVI_string.h"
#include "UI_hooks.h"
#include "theme_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool before(int version, int subversion, int v, int s)
{
  return version < v || (version == v && subversion < s);
}

void tempdir_patch(UserDef &u)
{
  if (std::strcmp(u.tempdir, "/") != 0) {
    return;
  }
  const char *env = std::getenv("TEMP");
  if (env && std::strlen(env) < sizeof(u.tempdir)) {
    QVI_str_copy_bounded(u.tempdir, env, sizeof(u.tempdir));
    return;
  }
  if (env) {
    std::fprintf(stderr, "TEMP: %.40s...: longer than %zu characters, using /tmp/\n", env,
                 sizeof(u.tempdir) - 1);
  }
  QVI_str_copy_bounded(u.tempdir, "/tmp/", sizeof(u.tempdir));
}

void keymap_names_patch(UserDef &u)
{
  static const char *const names[][2] = {
      {"Armature_Sketch", "Armature Sketch"}, {"View3D", "3D View"},
      {"View3D Generic", "3D View Generic"},   {"EditMesh", "Mesh"},
      {"TimeLine", "Timeline"},                {"UVEdit", "UV Editor"},
      {"Animation_Channels", "Animation Channels"}, {"GraphEdit Keys", "Graph Editor"},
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

void set_if_unset(unsigned char col[4], int r, int g, int b, int a)
{
  if (col[3] == 0) {
    col[0] = (unsigned char)r;
    col[1] = (unsigned char)g;
    col[2] = (unsigned char)b;
    col[3] = (unsigned char)a;
  }
}

}  // namespace

void UI_preferences_patch_version(int version, int subversion)
{
  UserDef &u = QKE_userdef;
  if (u.wheellinescroll == 0) {
    u.wheellinescroll = 3;
  }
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
  if (u.savetime < 1) {
    u.savetime = 1;
  }
  if (u.tw_hotspot == 0) {
    u.tw_hotspot = 14;
    u.tw_size = 20;
    u.tw_handlesize = 16;
  }
  if (u.pad_rot_angle == 0) {
    u.pad_rot_angle = 15;
  }
  if (u.textimeout == 0) {
    u.textimeout = 120;
    u.texcollectrate = 60;
  }
  if (u.memcachelimit < 1) {
    u.memcachelimit = 32;
  }
  if (before(version, subversion, 250, 8)) {
    keymap_names_patch(u);
  }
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

void UI_preferences_patch(void)
{
  const Main *main = QKE_globals.main;
  UI_preferences_patch_version(main ? main->versionfile : 0, main ? main->subversionfile : 0);
}

void UI_preferences_patch_hooks_install(void) { UI_hooks.preferences_patch = UI_preferences_patch; }
