/* The X11 system's translations that need no server: keys, selection text, dropped URI
 * lists, tablet valuators, frame-buffer weighting and mode rates. Shared by the X11 files and
 * the tests. */
#pragma once

#include "WSYS_Types.h"

#include <cstddef>
#include <string>

/* Key code of a level-0 keysym; WSYS_KEY_UNKNOWN for keys without one. */
int32_t wsys_x11_key_from_keysym(unsigned long keysym);

/* The UTF-8 text of the character keysym types, terminated, into out (5 bytes); its length,
 * 0 for keysyms of no printable character (controls, function keys). */
size_t wsys_x11_text_from_keysym(unsigned long keysym, char out[5]);

/* Text of a selection or drop as the program's UTF-8: latin1 for the STRING type (ISO
 * Latin-1), else UTF-8 in which each byte that starts no whole character (RFC 3629) becomes
 * U+FFFD. Takes data, a guarded block of length bytes and a terminator; returns a guarded
 * block, null when out of memory. */
char *wsys_x11_text_to_utf8(unsigned char *data, size_t length, bool latin1);
/* The program's UTF-8 text for a requestor of STRING: '?' for each character beyond Latin-1
 * and each byte that is no UTF-8. */
std::string wsys_x11_text_to_latin1(const char *text);

/* File names of a "text/uri-list" body: "file:" URIs only, percent-decoded; other schemes,
 * comments and undecodable names are skipped. Null when no name is left or out of memory;
 * the list is freed with the drop event. */
WSYS_FileList *wsys_uri_list_to_files(const char *data, size_t len);

/* One tablet valuator as the device describes it. */
struct WSYS_TabletAxis {
  bool present;
  double min, max;
};
/* Pressure (0 to 1, or 1.0 without a usable pressure axis) and tilts (-1 to 1, 0 without
 * both tilt axes) from the valuator values. */
void wsys_tablet_from_valuators(const WSYS_TabletAxis &pressure, const WSYS_TabletAxis &xtilt,
                                const WSYS_TabletAxis &ytilt, double p, double tx, double ty,
                                WSYS_TabletData &out);

/* A frame-buffer configuration's properties, as GLX reports them. */
struct WSYS_FBConfigInfo {
  bool window, rgba, doubleBuffer, stereo, swapCopy, slow;
  int colourBits, depthBits;
};
/* 0 unless window-drawable, RGBA, double-buffered with more than 8 depth bits; else colour
 * plus depth bits less 23, plus 16 for swapping by copy, divided by 10 for a slow one. */
int wsys_fbconfig_weight(const WSYS_FBConfigInfo &info);
/* The best of count configurations: first those whose stereo flag matches, then any; the
 * first of equal weights. -1 when none weighs more than 0. */
int wsys_fbconfig_choose(const WSYS_FBConfigInfo *infos, int count, bool stereo);

/* Refresh rate in hertz, rounded; 0 when the totals are 0. */
int32_t wsys_mode_rate(unsigned long dot_clock, unsigned int htotal, unsigned int vtotal);
