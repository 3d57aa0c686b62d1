/*
 * Turns raw values from X11 into the module's own terms: key codes, UTF-8 text, file lists, tablet
 * values, a chosen frame-buffer configuration and a refresh rate. The functions keep no state
 * between calls, so they can run in any order. Text conversion and URI parsing measure their input
 * first, allocate once for the worst case and then write, so the counting and the writing must
 * stay in step. Input that cannot be used gives a neutral answer, such as null, 0, -1 or the
 * unknown key.
 */
#include "x11_translate.h"

#include "WSYS_IEvent.h"

#include "MEM_guardedalloc.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <cmath>
#include <cstring>

/* STRING is ISO Latin-1: each byte is the code point of its character. Takes data. */
static char *latin1_to_utf8(unsigned char *data, size_t length)
{
  // Bytes from 0x80 up grow to two in UTF-8, so their count is the extra space needed: 0xE9
  // becomes 0xC3 0xA9.
  size_t high = 0;
  for (size_t i = 0; i < length; i++) {
    high += data[i] >= 0x80;
  }
  // Plain ASCII is the same in both encodings, so the caller gets its own block back and must not
  // free data separately.
  if (high == 0) {
    return reinterpret_cast<char *>(data);
  }
  auto *text = static_cast<unsigned char *>(MEM_alloc_block(length + high + 1, "WSYS property"));
  if (text) {
    unsigned char *out = text;
    for (size_t i = 0; i < length; i++) {
      if (data[i] >= 0x80) {
        *out++ = static_cast<unsigned char>(0xc0 | (data[i] >> 6));
        *out++ = static_cast<unsigned char>(0x80 | (data[i] & 0x3f));
      } else {
        *out++ = data[i];
      }
    }
    *out = 0;
  }
  // Reached with a failed allocation too: data is consumed on every path, and the caller then gets
  // null.
  MEM_free_block(data);
  return reinterpret_cast<char *>(text);
}

/* Bytes of a whole UTF-8 character starting at p (RFC 3629: no overlong form, surrogate or
 * code point past U+10FFFF), 0 when none starts there. */
static size_t utf8_char_length(const unsigned char *p, const unsigned char *end)
{
  if (p[0] < 0x80) {
    return 1;
  }
  size_t n = 0;
  // These bounds apply to the second byte only. After 0xE0 it must be at least 0xA0, since 0xE0
  // 0x9F would spell a code point below U+0800 in three bytes; after 0xED it stops at 0x9F, where
  // the surrogates begin.
  unsigned char lo = 0x80, hi = 0xbf;
  // 0xC0 and 0xC1 are left out because they could only begin two-byte spellings of ASCII.
  if (p[0] >= 0xc2 && p[0] <= 0xdf) {
    n = 2;
  } else if (p[0] >= 0xe0 && p[0] <= 0xef) {
    n = 3;
    lo = p[0] == 0xe0 ? 0xa0 : 0x80;
    hi = p[0] == 0xed ? 0x9f : 0xbf;
  } else if (p[0] >= 0xf0 && p[0] <= 0xf4) {
    n = 4;
    lo = p[0] == 0xf0 ? 0x90 : 0x80;
    hi = p[0] == 0xf4 ? 0x8f : 0xbf;
  } else {
    return 0;
  }
  // The length is tested first so that a character cut off by the end of the data is refused
  // before p[1] is read.
  if (size_t(end - p) < n || p[1] < lo || p[1] > hi) {
    return 0;
  }
  for (size_t i = 2; i < n; i++) {
    if ((p[i] & 0xc0) != 0x80) {
      return 0;
    }
  }
  return n;
}

/* The text with every byte that starts no whole character replaced by U+FFFD; an owner's
 * broken UTF8_STRING would otherwise reach the text fields and, through them, scripts that
 * cannot decode it. Takes data. */
static char *utf8_repaired(unsigned char *data, size_t length)
{
  const unsigned char *end = data + length;
  size_t broken = 0;
  for (const unsigned char *p = data; p < end;) {
    const size_t n = utf8_char_length(p, end);
    broken += n == 0;
    // A broken byte advances by one only, so the bytes after it are tried as starts themselves:
    // 0xE2 0x82 0x41 counts two broken bytes and keeps the 'A'.
    p += n ? n : 1;
  }
  if (broken == 0) {
    return reinterpret_cast<char *>(data);
  }
  // U+FFFD takes three bytes in place of one, hence two more for each broken byte. The loop below
  // has to step exactly as the counting loop did, or this size is wrong.
  auto *text = static_cast<unsigned char *>(
      MEM_alloc_block(length + 2 * broken + 1, "WSYS property"));
  if (text) {
    unsigned char *out = text;
    for (const unsigned char *p = data; p < end;) {
      const size_t n = utf8_char_length(p, end);
      if (n == 0) {
        *out++ = 0xef;
        *out++ = 0xbf;
        *out++ = 0xbd;
        p++;
        continue;
      }
      std::memcpy(out, p, n);
      out += n;
      p += n;
    }
    *out = 0;
  }
  MEM_free_block(data);
  return reinterpret_cast<char *>(text);
}

/* For a requestor that asks for STRING: the characters beyond Latin-1 become '?', and so do
 * bytes that are no UTF-8. */
static std::string utf8_to_latin1(const char *text)
{
  std::string out;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    if (*p < 0x80) {
      out += char(*p++);
      continue;
    }
    // Number of continuation bytes announced by the lead byte; the mask on the next line keeps its
    // payload bits. 0xC3 gives 1 and a payload of 3, and with 0xA9 the code becomes 3 * 64 + 0x29
    // = 0xE9. A stray continuation byte gives 0 and ends as '?'.
    int extra = *p >= 0xf0 ? 3 : *p >= 0xe0 ? 2 : *p >= 0xc0 ? 1 : 0;
    unsigned int code = *p & (0x3f >> extra);
    p++;
    bool whole = extra > 0;
    for (; extra > 0; extra--, p++) {
      // The terminator is no continuation byte either, so a sequence cut short stops here without
      // reading past the text. The offending byte is not consumed; the outer loop looks at it
      // next.
      if ((*p & 0xc0) != 0x80) {
        whole = false;
        break;
      }
      code = (code << 6) | (*p & 0x3f);
    }
    out += whole && code <= 0xff ? char(code) : '?';
  }
  return out;
}

char *wsys_x11_text_to_utf8(unsigned char *data, size_t length, bool latin1)
{
  return latin1 ? latin1_to_utf8(data, length) : utf8_repaired(data, length);
}

std::string wsys_x11_text_to_latin1(const char *text)
{
  return utf8_to_latin1(text);
}

size_t wsys_x11_text_from_keysym(unsigned long keysym, char out[5])
{
  // Set before any test, so out is a valid empty string when 0 is returned.
  out[0] = '\0';
  // Keysyms without a character give 0, which the control test below turns away.
  const uint32_t c = xkb_keysym_to_utf32(xkb_keysym_t(keysym));
  /* Controls (C0, delete, C1), surrogates and what lies past Unicode type nothing. */
  if (c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0xd800 && c < 0xe000) || c > 0x10ffff) {
    return 0;
  }
  size_t n = 0;
  if (c < 0x80) {
    out[n++] = char(c);
  }
  else if (c < 0x800) {
    out[n++] = char(0xc0 | (c >> 6));
    out[n++] = char(0x80 | (c & 0x3f));
  }
  else if (c < 0x10000) {
    // The euro sign, U+20AC, becomes 0xE2 0x82 0xAC here.
    out[n++] = char(0xe0 | (c >> 12));
    out[n++] = char(0x80 | ((c >> 6) & 0x3f));
    out[n++] = char(0x80 | (c & 0x3f));
  }
  else {
    // The longest form: four bytes and the terminator fill out completely.
    out[n++] = char(0xf0 | (c >> 18));
    out[n++] = char(0x80 | ((c >> 12) & 0x3f));
    out[n++] = char(0x80 | ((c >> 6) & 0x3f));
    out[n++] = char(0x80 | (c & 0x3f));
  }
  out[n] = '\0';
  return n;
}

int32_t wsys_x11_key_from_keysym(unsigned long ks)
{
  // The range tests rely on keysyms and key codes both running without gaps: XK_c gives WSYS_KEY_A
  // + 2.
  if (ks >= XK_a && ks <= XK_z) {
    return int32_t(WSYS_KEY_A + (ks - XK_a));
  }
  if (ks >= XK_A && ks <= XK_Z) {
    return int32_t(WSYS_KEY_A + (ks - XK_A));
  }
  if (ks >= XK_0 && ks <= XK_9) {
    return int32_t(WSYS_KEY_0 + (ks - XK_0));
  }
  if (ks >= XK_F1 && ks <= XK_F24) {
    return int32_t(WSYS_KEY_F1 + (ks - XK_F1));
  }
  if (ks >= XK_KP_0 && ks <= XK_KP_9) {
    return int32_t(WSYS_KEY_NUMPAD_0 + (ks - XK_KP_0));
  }
  switch (ks) {
  case XK_BackSpace:
    return WSYS_KEY_BACKSPACE;
  case XK_Tab:
  // Shift+Tab commonly arrives as this keysym; it is still the Tab key.
  case XK_ISO_Left_Tab:
    return WSYS_KEY_TAB;
  case XK_Return:
    return WSYS_KEY_RETURN;
  case XK_Escape:
    return WSYS_KEY_ESCAPE;
  case XK_space:
    return WSYS_KEY_SPACE;
  case XK_apostrophe:
    return WSYS_KEY_QUOTE;
  case XK_comma:
    return WSYS_KEY_COMMA;
  case XK_minus:
    return WSYS_KEY_MINUS;
  case XK_period:
    return WSYS_KEY_PERIOD;
  case XK_slash:
    return WSYS_KEY_SLASH;
  case XK_semicolon:
    return WSYS_KEY_SEMICOLON;
  case XK_equal:
    return WSYS_KEY_EQUAL;
  case XK_bracketleft:
    return WSYS_KEY_LEFT_BRACKET;
  case XK_backslash:
    return WSYS_KEY_BACKSLASH;
  case XK_bracketright:
    return WSYS_KEY_RIGHT_BRACKET;
  case XK_grave:
    return WSYS_KEY_ACCENT_GRAVE;
  case XK_Shift_L:
    return WSYS_KEY_LEFT_SHIFT;
  case XK_Shift_R:
    return WSYS_KEY_RIGHT_SHIFT;
  case XK_Control_L:
    return WSYS_KEY_LEFT_CONTROL;
  case XK_Control_R:
    return WSYS_KEY_RIGHT_CONTROL;
  case XK_Alt_L:
  case XK_Meta_L:
    return WSYS_KEY_LEFT_ALT;
  case XK_Alt_R:
  case XK_Meta_R:
  // The AltGr key of many layouts, reported as the right Alt.
  case XK_ISO_Level3_Shift:
    return WSYS_KEY_RIGHT_ALT;
  case XK_Super_L:
  case XK_Super_R:
    return WSYS_KEY_OS;
  case XK_less:
    return WSYS_KEY_GR_LESS; /* the key between left shift and Z */
  case XK_Left:
    return WSYS_KEY_LEFT_ARROW;
  case XK_Right:
    return WSYS_KEY_RIGHT_ARROW;
  case XK_Up:
    return WSYS_KEY_UP_ARROW;
  case XK_Down:
    return WSYS_KEY_DOWN_ARROW;
  case XK_Print:
    return WSYS_KEY_PRINT_SCREEN;
  case XK_Pause:
    return WSYS_KEY_PAUSE;
  case XK_Insert:
    return WSYS_KEY_INSERT;
  case XK_Delete:
    return WSYS_KEY_DELETE;
  case XK_Home:
    return WSYS_KEY_HOME;
  case XK_End:
    return WSYS_KEY_END;
  case XK_Prior:
    return WSYS_KEY_PAGE_UP;
  case XK_Next:
    return WSYS_KEY_PAGE_DOWN;
  /* Level 0 of the numeric pad is the NumLock-off meaning; the key is the same. */
  case XK_KP_Insert:
    return WSYS_KEY_NUMPAD_0;
  case XK_KP_End:
    return WSYS_KEY_NUMPAD_0 + 1;
  case XK_KP_Down:
    return WSYS_KEY_NUMPAD_0 + 2;
  case XK_KP_Next:
    return WSYS_KEY_NUMPAD_0 + 3;
  case XK_KP_Left:
    return WSYS_KEY_NUMPAD_0 + 4;
  // The 5 key of the pad while NumLock is off.
  case XK_KP_Begin:
    return WSYS_KEY_NUMPAD_0 + 5;
  case XK_KP_Right:
    return WSYS_KEY_NUMPAD_0 + 6;
  case XK_KP_Home:
    return WSYS_KEY_NUMPAD_0 + 7;
  case XK_KP_Up:
    return WSYS_KEY_NUMPAD_0 + 8;
  case XK_KP_Prior:
    return WSYS_KEY_NUMPAD_0 + 9;
  case XK_KP_Delete:
  case XK_KP_Decimal:
  case XK_KP_Separator:
    return WSYS_KEY_NUMPAD_PERIOD;
  case XK_KP_Enter:
    return WSYS_KEY_NUMPAD_ENTER;
  case XK_KP_Add:
    return WSYS_KEY_NUMPAD_PLUS;
  case XK_KP_Subtract:
    return WSYS_KEY_NUMPAD_MINUS;
  case XK_KP_Multiply:
    return WSYS_KEY_NUMPAD_ASTERISK;
  case XK_KP_Divide:
    return WSYS_KEY_NUMPAD_SLASH;
  default:
    return WSYS_KEY_UNKNOWN;
  }
}

static int hex_value(char c)
{
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  // Not a digit; a negative value cannot be confused with the digit 0.
  return -1;
}

/* The local path of one URI line, or null: "file:" only, with an empty or "localhost"
 * authority, percent escapes decoded, and no NUL byte or empty path after decoding. */
static char *file_uri_path(const char *line, size_t len)
{
  if (len < 5 || std::strncmp(line, "file:", 5) != 0) {
    return nullptr;
  }
  const char *p = line + 5;
  const char *end = line + len;
  if (end - p >= 2 && p[0] == '/' && p[1] == '/') {
    p += 2;
    const char *slash = static_cast<const char *>(std::memchr(p, '/', size_t(end - p)));
    if (slash == nullptr) {
      return nullptr;
    }
    const size_t host = size_t(slash - p);
    if (host != 0 && !(host == 9 && std::strncmp(p, "localhost", 9) == 0)) {
      return nullptr; /* another machine's file cannot be opened here */
    }
    p = slash;
  }
  // Only absolute paths pass; "file:a" is refused.
  if (p == end || *p != '/') {
    return nullptr;
  }
  // Decoding can only shorten the text, so the encoded length plus a terminator is enough.
  char *path = static_cast<char *>(MEM_alloc_block(size_t(end - p) + 1, "WSYS dropped file"));
  if (path == nullptr) {
    return nullptr;
  }
  size_t n = 0;
  for (; p < end; p++) {
    char c = *p;
    if (c == '%') {
      // More than two bytes left means that both digits lie inside the line; the line is not
      // terminated at end. "%20" gives 2 * 16 + 0 = 32, a space.
      const int hi = end - p > 2 ? hex_value(p[1]) : -1;
      const int lo = end - p > 2 ? hex_value(p[2]) : -1;
      // "%00" is refused along with malformed escapes, since a NUL would cut the name short. The
      // whole name is dropped, not just the escape.
      if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
        MEM_free_block(path);
        return nullptr;
      }
      c = char(hi * 16 + lo);
      // Skips the two digits; the loop's own step passes the last of them.
      p += 2;
    }
    path[n++] = c;
  }
  path[n] = '\0';
  return path;
}

WSYS_FileList *wsys_uri_list_to_files(const char *data, size_t len)
{
  if (data == nullptr) {
    return nullptr;
  }
  // One more than the newlines is an upper bound on the names, so the array below cannot overflow
  // however many lines are skipped.
  size_t lines = 1;
  for (size_t i = 0; i < len; i++) {
    lines += data[i] == '\n';
  }
  auto *list = MEM_calloc_struct<WSYS_FileList>("WSYS dropped file list");
  if (list == nullptr) {
    return nullptr;
  }
  list->strings = MEM_calloc_array<char *>(lines, "WSYS dropped file names");
  if (list->strings == nullptr) {
    MEM_free_block(list);
    return nullptr;
  }
  size_t begin = 0;
  while (begin < len) {
    size_t stop = begin;
    while (stop < len && data[stop] != '\n' && data[stop] != '\0') {
      stop++;
    }
    size_t line_end = stop;
    // Strips the carriage return of a CRLF ending and trailing spaces; a space that belongs to a
    // name is expected as "%20".
    while (line_end > begin && (data[line_end - 1] == '\r' || data[line_end - 1] == ' ')) {
      line_end--;
    }
    if (line_end > begin && data[begin] != '#') {
      if (char *path = file_uri_path(data + begin, line_end - begin)) {
        // The count grows only for accepted names, so the array has no gaps. The list owns each
        // path from here on.
        list->strings[list->count++] = path;
      }
    }
    // A NUL ends the whole list, even when len counts bytes beyond it.
    if (stop < len && data[stop] == '\0') {
      break;
    }
    begin = stop + 1;
  }
  // An empty list is never handed out, so a caller that gets a list has at least one name.
  if (list->count == 0) {
    WSYS_EventDragnDrop::freeFileList(list);
    return nullptr;
  }
  return list;
}

void wsys_tablet_from_valuators(const WSYS_TabletAxis &pressure, const WSYS_TabletAxis &xtilt,
                                const WSYS_TabletAxis &ytilt, double p, double tx, double ty,
                                WSYS_TabletData &out)
{
  if (pressure.present && pressure.max > pressure.min) {
    // Scaled to the axis range and then clamped: 250 on an axis from 0 to 1000 gives 0.25. The
    // test above rules out a division by zero.
    const double v = (p - pressure.min) / (pressure.max - pressure.min);
    out.pressure = float(v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
  } else {
    out.pressure = 1.0f;
  }
  // Measures from the middle of the range: on an axis from -60 to 60, 30 gives 0.5. Must be called
  // only with max above min, as half is the divisor.
  auto tilt = [](const WSYS_TabletAxis &axis, double v) {
    const double half = (axis.max - axis.min) / 2.0;
    const double t = (v - (axis.min + half)) / half;
    return float(t < -1.0 ? -1.0 : (t > 1.0 ? 1.0 : t));
  };
  // Tilt is a direction made of two parts, so one usable axis alone counts as none.
  if (xtilt.present && ytilt.present && xtilt.max > xtilt.min && ytilt.max > ytilt.min) {
    out.xtilt = tilt(xtilt, tx);
    out.ytilt = tilt(ytilt, ty);
  } else {
    out.xtilt = 0.0f;
    out.ytilt = 0.0f;
  }
}

int wsys_fbconfig_weight(const WSYS_FBConfigInfo &info)
{
  if (!info.window || !info.rgba || !info.doubleBuffer || info.depthBits <= 8) {
    return 0;
  }
  // 24 colour and 24 depth bits weigh 25, or 41 with swapping by copy. Small sums come out at 0 or
  // below and are then never chosen.
  int weight = info.colourBits + info.depthBits - 23;
  if (info.swapCopy) {
    weight += 16;
  }
  if (info.slow) {
    // Integer division after the bonus: 41 drops to 4, and a weight under 10 drops to 0, which
    // rules the configuration out.
    weight /= 10;
  }
  return weight;
}

int wsys_fbconfig_choose(const WSYS_FBConfigInfo *infos, int count, bool stereo)
{
  // The second pass runs only if the first found nothing, so a light configuration with the wanted
  // stereo flag beats a heavier one without it.
  for (int pass = 0; pass < 2; pass++) {
    int best = -1;
    int best_weight = 0;
    for (int i = 0; i < count; i++) {
      if (pass == 0 && infos[i].stereo != stereo) {
        continue;
      }
      const int weight = wsys_fbconfig_weight(infos[i]);
      // Strictly greater, starting from 0: unusable configurations never win, and the earlier of
      // two equals stays.
      if (weight > best_weight) {
        best_weight = weight;
        best = i;
      }
    }
    if (best >= 0) {
      return best;
    }
  }
  return -1;
}

int32_t wsys_mode_rate(unsigned long dot_clock, unsigned int htotal, unsigned int vtotal)
{
  if (htotal == 0 || vtotal == 0) {
    return 0;
  }
  // A clock of 148500000 with totals of 2200 and 1125 gives 60. The totals are multiplied as
  // doubles because their product could wrap in unsigned int.
  return int32_t(std::lround(double(dot_clock) / (double(htotal) * double(vtotal))));
}
