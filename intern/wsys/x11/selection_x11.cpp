/* The clipboard and the primary selection of the X11 system. Reading asks the owner to
 * convert the selection into a property of the system's own hidden window and waits a
 * bounded time for the answer; owning keeps a copy of the text and answers requests from
 * the event pump. */
#include "WSYS_SystemX11.h"

#include "wsys_intern.h"
#include "x11_translate.h"

#include "MEM_guardedalloc.h"

#include <X11/Xatom.h>

#include <cstring>
#include <poll.h>

// Reading the clipboard blocks its caller, so a hung owner may hold it up for about this long per
// target.
static constexpr int SELECTION_TIMEOUT_MS = 500;
static constexpr size_t SELECTION_MAX_BYTES = size_t(16) << 20;

// Returns a copy of a property in a block the caller frees, or null if it is absent, of another
// type, longer than max_bytes or cannot be copied. One zero byte beyond length lets text be used
// as a C string.
unsigned char *WSYS_SystemX11::readProperty(Window window, Atom property, Atom type,
                                            size_t max_bytes, size_t &length, Atom *actual_type,
                                            bool remove) const
{
  length = 0;
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char *data = nullptr;
  // The length is asked for in 32-bit units, with one unit more than the bound: 65536 bytes give
  // 16385 units. Longer data then shows up in the checks below and is not cut off unnoticed. The
  // server honours remove only if the whole property was read.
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
  // With 8-byte longs, ten atoms fill 80 bytes here but only 40 in the property. The returned
  // length is the size in memory, while the bound is checked against the size in the property.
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

/* Waits for the answer to a conversion request without taking any other event. */
static bool wait_selection_notify(Display *display, Window window, XEvent &event)
{
  // Counts rounds of at most 10 ms, from 0 to 500, thus 51 rounds. poll() returns early when
  // anything arrives, so other traffic can make the whole wait shorter.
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

// Returns a new block with the text, or null if there is no owner, no answer or nothing
// convertible. Slot 1 is the primary selection and slot 0 the clipboard, as in setClipboardText().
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
  // Our own text is copied directly. A request to ourselves would be answered by the event pump,
  // which does not run while this method waits, so it would time out.
  if (owner == m_selectionWindow) {
    return wsys_strdup(m_ownedText[slot], "WSYS clipboard text");
  }
  for (Atom target : {m_atoms.UTF8_STRING, m_atoms.STRING}) {
    // Removes what an earlier transfer may have left, so that it cannot be taken for the new
    // answer.
    XDeleteProperty(m_display, m_selectionWindow, m_atoms.WSYS_SELECTION);
    XConvertSelection(m_display, name, target, m_atoms.WSYS_SELECTION, m_selectionWindow,
                      CurrentTime);
    XFlush(m_display);
    XEvent event;
    if (!wait_selection_notify(m_display, m_selectionWindow, event)) {
      // Giving up here and not trying STRING keeps a silent owner from costing the timeout twice.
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
    // The type that came back decides, not the one asked for, since an owner may answer with
    // another. STRING is Latin-1 by the X conventions, hence the flag.
    if (data && type == m_atoms.STRING) {
      return wsys_x11_text_to_utf8(data, length, true);
    }
    return data ? wsys_x11_text_to_utf8(data, length, false) : nullptr;
  }
  return nullptr;
}

void WSYS_SystemX11::setClipboardText(const char *text, int selection) const
{
  if (m_display == nullptr || text == nullptr) {
    return;
  }
  const int slot = selection ? 1 : 0;
  // The copy is made before the old text is freed. If memory runs out, the previous text and its
  // ownership stay as they were, and text may even point into the old block.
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

// Answers another client that wants our text: first the data goes into a property of its window,
// then the notify event tells it to read. The server handles both in that order, so the data is
// there when the event arrives.
void WSYS_SystemX11::processSelectionRequest(XSelectionRequestEvent &request)
{
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  // A property of 0 in the answer means refusal. It stays so when no text is held or the target is
  // not supported.
  reply.xselection.property = 0;
  // Old clients may leave the property empty; the X conventions then have the target's name used
  // for it.
  const Atom property = request.property ? request.property : request.target;
  const int slot = request.selection == m_atoms.PRIMARY ? 1 : 0;
  const char *text = m_ownedText[slot];
  if (text) {
    if (request.target == m_atoms.TARGETS) {
      // These are the targets handled by the branches below. A target added there has to be added
      // here, and to the count of 4, for others to learn of it.
      const Atom targets[] = {m_atoms.TARGETS, m_atoms.UTF8_STRING, m_atoms.STRING, m_atoms.TEXT};
      XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(targets), 4);
      reply.xselection.property = property;
    } else if (request.target == m_atoms.STRING) {
      const std::string latin1 = wsys_x11_text_to_latin1(text);
      XChangeProperty(m_display, request.requestor, property, m_atoms.STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(latin1.data()), int(latin1.size()));
      reply.xselection.property = property;
    } else if (request.target == m_atoms.UTF8_STRING || request.target == m_atoms.TEXT) {
      // TEXT leaves the choice of encoding to the owner; the property type tells the requestor
      // that it got UTF-8.
      XChangeProperty(m_display, request.requestor, property, m_atoms.UTF8_STRING, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char *>(text),
                      int(std::strlen(text)));
      reply.xselection.property = property;
    }
  }
  XSendEvent(m_display, request.requestor, False, 0, &reply);
  XFlush(m_display);
}
