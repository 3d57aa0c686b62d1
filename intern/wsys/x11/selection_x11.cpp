/* The clipboard and the primary selection of the X11 system. Reading asks the owner to
 * convert the selection into a property of the system's own hidden window and waits a
 * bounded time for the answer; owning keeps a copy of the text and answers requests from
 * the event pump. */
#include "WSYS_SystemX11.h"

#include "wsys_intern.h"

#include "MEM_guardedalloc.h"

#include <X11/Xatom.h>

#include <cstring>
#include <string>
#include <poll.h>

static constexpr int SELECTION_TIMEOUT_MS = 500;
static constexpr size_t SELECTION_MAX_BYTES = size_t(16) << 20;

unsigned char *WSYS_SystemX11::readProperty(Window window, Atom property, Atom type,
                                            size_t max_bytes, size_t &length, Atom *actual_type,
                                            bool remove) const
{
  length = 0;
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(m_display, window, property, 0, long(max_bytes / 4 + 1), remove, type,
                         &actual, &format, &items, &after, &data) != Success) {
    return nullptr;
  }
  if (actual_type) {
    *actual_type = actual;
  }
  if (data == nullptr || actual == 0) {
    if (data) {
      XFree(data);
    }
    return nullptr;
  }
  /* Xlib hands 32-bit items out as longs. */
  const size_t item_size = format == 32 ? sizeof(long) : size_t(format / 8);
  const size_t bytes = size_t(items) * item_size;
  if (after != 0 || size_t(items) * size_t(format / 8) > max_bytes) {
    XFree(data);
    return nullptr;
  }
  auto *copy = static_cast<unsigned char *>(MEM_alloc_block(bytes + 1, "WSYS property"));
  if (copy) {
    std::memcpy(copy, data, bytes);
    copy[bytes] = 0;
    length = bytes;
  }
  XFree(data);
  return copy;
}

/* STRING is ISO Latin-1: each byte is the code point of its character. Takes data. */
static char *latin1_to_utf8(unsigned char *data, size_t length)
{
  size_t high = 0;
  for (size_t i = 0; i < length; i++) {
    high += data[i] >= 0x80;
  }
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
  unsigned char lo = 0x80, hi = 0xbf;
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
    p += n ? n : 1;
  }
  if (broken == 0) {
    return reinterpret_cast<char *>(data);
  }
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
    int extra = *p >= 0xf0 ? 3 : *p >= 0xe0 ? 2 : *p >= 0xc0 ? 1 : 0;
    unsigned int code = *p & (0x3f >> extra);
    p++;
    bool whole = extra > 0;
    for (; extra > 0; extra--, p++) {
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

/* Waits for the answer to a conversion request without taking any other event. */
static bool wait_selection_notify(Display *display, Window window, XEvent &event)
{
  for (int waited = 0; waited <= SELECTION_TIMEOUT_MS;) {
    if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
      return true;
    }
    pollfd pfd = {ConnectionNumber(display), POLLIN, 0};
    poll(&pfd, 1, 10);
    waited += 10;
    /* Reads what arrived into Xlib's queue so that the check above sees it. */
    XEventsQueued(display, QueuedAfterReading);
  }
  return false;
}

char *WSYS_SystemX11::clipboardText(int selection) const
{
  if (m_display == nullptr) {
    return nullptr;
  }
  const int slot = selection ? 1 : 0;
  const Atom name = selection ? m_atoms.PRIMARY : m_atoms.CLIPBOARD;
  const Window owner = XGetSelectionOwner(m_display, name);
  if (owner == 0) {
    return nullptr;
  }
  if (owner == m_selectionWindow) {
    return wsys_strdup(m_ownedText[slot], "WSYS clipboard text");
  }
  for (Atom target : {m_atoms.UTF8_STRING, m_atoms.STRING}) {
    XDeleteProperty(m_display, m_selectionWindow, m_atoms.WSYS_SELECTION);
    XConvertSelection(m_display, name, target, m_atoms.WSYS_SELECTION, m_selectionWindow,
                      CurrentTime);
    XFlush(m_display);
    XEvent event;
    if (!wait_selection_notify(m_display, m_selectionWindow, event)) {
      return nullptr; /* the owner does not answer */
    }
    if (event.xselection.property == 0) {
      continue; /* refused this target */
    }
    size_t length = 0;
    Atom type = 0;
    unsigned char *data = readProperty(m_selectionWindow, m_atoms.WSYS_SELECTION, AnyPropertyType,
                                       SELECTION_MAX_BYTES, length, &type, true);
    if (data && type == m_atoms.INCR) {
      /* Incremental transfers are for texts past the bound anyway. */
      MEM_free_block(data);
      return nullptr;
    }
    if (data && type == m_atoms.STRING) {
      return latin1_to_utf8(data, length);
    }
    return data ? utf8_repaired(data, length) : nullptr;
  }
  return nullptr;
}

void WSYS_SystemX11::setClipboardText(const char *text, int selection) const
{
  if (m_display == nullptr || text == nullptr) {
    return;
  }
  const int slot = selection ? 1 : 0;
  char *copy = wsys_strdup(text, "WSYS_SystemX11 owned selection");
  if (copy == nullptr) {
    return;
  }
  if (m_ownedText[slot]) {
    MEM_free_block(m_ownedText[slot]);
  }
  m_ownedText[slot] = copy;
  const Atom name = selection ? m_atoms.PRIMARY : m_atoms.CLIPBOARD;
  XSetSelectionOwner(m_display, name, m_selectionWindow, CurrentTime);
  XFlush(m_display);
}

void WSYS_SystemX11::processSelectionRequest(XSelectionRequestEvent &request)
{
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = 0;
  const Atom property = request.property ? request.property : request.target;
  const int slot = request.selection == m_atoms.PRIMARY ? 1 : 0;
  const char *text = m_ownedText[slot];
  if (text) {
    if (request.target == m_atoms.TARGETS) {
      const Atom targets[] = {m_atoms.TARGETS, m_atoms.UTF8_STRING, m_atoms.STRING, m_atoms.TEXT};
      XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(targets), 4);
      reply.xselection.property = property;
    } else if (request.target == m_atoms.STRING) {
      const std::string latin1 = utf8_to_latin1(text);
      XChangeProperty(m_display, request.requestor, property, m_atoms.STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(latin1.data()), int(latin1.size()));
      reply.xselection.property = property;
    } else if (request.target == m_atoms.UTF8_STRING || request.target == m_atoms.TEXT) {
      XChangeProperty(m_display, request.requestor, property, m_atoms.UTF8_STRING, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char *>(text),
                      int(std::strlen(text)));
      reply.xselection.property = property;
    }
  }
  XSendEvent(m_display, request.requestor, False, 0, &reply);
  XFlush(m_display);
}
