/*
 * Receives drags from other X clients by the Xdnd protocol and turns them into drag events of the
 * window. Client messages come in through handleClientMessage(): enter reads the offered types,
 * position answers whether a drop is welcome, and leave or drop ends the drag. A drop has two
 * halves, since its data must first be requested from the source: drop() stores what it knows in
 * the pending fields, and handleSelectionNotify() completes it when the answer comes through the
 * event pump. The source gets a finished message for a drop that is refused as well as for one
 * that is read.
 */
#include "WSYS_DropTargetX11.h"

#include "WSYS_IEvent.h"
#include "WSYS_SystemX11.h"
#include "WSYS_WindowX11.h"
#include "wsys_intern.h"
#include "x11_translate.h"

#include "MEM_guardedalloc.h"

#include <X11/Xatom.h>

#include <cstring>
#include <new>

WSYS_GUARDED_ALLOC_DEFINE(WSYS_DropTargetX11, "WSYS_DropTargetX11")

static constexpr size_t DROP_MAX_BYTES = size_t(16) << 20;

WSYS_DropTargetX11::WSYS_DropTargetX11(WSYS_WindowX11 *window, WSYS_SystemX11 *system)
    : m_window(window), m_system(system)
{
  // Xlib takes property data of format 32 as an array of longs, whatever the size of a long is, so
  // the version must be one too.
  const long version = VERSION;
  XChangeProperty(system->xDisplay(), window->nativeHandle(), system->atoms().XdndAware, XA_ATOM,
                  32, PropModeReplace, reinterpret_cast<const unsigned char *>(&version), 1);
}

WSYS_DropTargetX11::~WSYS_DropTargetX11() = default;

// Picks the kind of data and the target to request. Text wins over a file list whatever the
// source's order, and text_targets is itself sorted by preference: an offer of text/uri-list and
// text/plain gives WSYS_DRAG_STRING with text/plain as target. Without a match the target is 0.
WSYS_DragnDropType WSYS_DropTargetX11::classify(const Atom *types, size_t count, Atom &target) const
{
  const WSYS_X11Atoms &a = m_system->atoms();
  const Atom text_targets[] = {a.TEXT_PLAIN_UTF8, a.UTF8_STRING, a.TEXT_PLAIN, a.STRING, a.TEXT};
  for (Atom wanted : text_targets) {
    for (size_t i = 0; i < count; i++) {
      if (types[i] == wanted) {
        target = wanted;
        return WSYS_DRAG_STRING;
      }
    }
  }
  for (size_t i = 0; i < count; i++) {
    if (types[i] == a.TEXT_URI_LIST) {
      target = a.TEXT_URI_LIST;
      return WSYS_DRAG_FILENAMES;
    }
  }
  target = 0;
  return WSYS_DRAG_NONE;
}

// False tells the caller that the message is not one of the four Xdnd messages a drop target
// receives.
bool WSYS_DropTargetX11::handleClientMessage(const XClientMessageEvent &message)
{
  const WSYS_X11Atoms &a = m_system->atoms();
  if (message.message_type == a.XdndEnter) {
    enter(message);
  } else if (message.message_type == a.XdndPosition) {
    position(message);
  } else if (message.message_type == a.XdndLeave) {
    leave();
  } else if (message.message_type == a.XdndDrop) {
    drop(message);
  } else {
    return false;
  }
  return true;
}

void WSYS_DropTargetX11::queue(WSYS_EventType type, WSYS_DragnDropType data_type, int32_t x,
                               int32_t y, void *data)
{
  WSYS_IEvent *event =
      new WSYS_EventDragnDrop(m_system->nowMs(), type, data_type, m_window, x, y, data);
  if (event == nullptr) {
    return;
  }
  // A refused event stays ours and has to be deleted here.
  if (!m_system->queueEvent(event)) {
    delete event;
  }
}

/* The targets the source offers: up to three in the message, else its type list. */
void WSYS_DropTargetX11::readOffered(const XClientMessageEvent &message)
{
  m_offered.clear();
  // Bit 0 of the second item says that the source has more than three types; only then does the
  // XdndTypeList property have to be read. Unused places in the message are 0.
  if (!(message.data.l[1] & 1)) {
    for (int i = 2; i <= 4; i++) {
      if (message.data.l[i]) {
        m_offered.push_back(Atom(message.data.l[i]));
      }
    }
    return;
  }
  size_t length = 0;
  unsigned char *data = m_system->readProperty(m_source, m_system->atoms().XdndTypeList, XA_ATOM,
                                               64 * 1024, length, nullptr, false);
  if (data == nullptr) {
    return;
  }
  const long *atoms = reinterpret_cast<const long *>(data);
  try {
    // The atoms arrive as longs, so the byte length is divided by the size of a long. A failed
    // allocation is caught here and not left to enter(), because data must still be freed.
    m_offered.assign(atoms, atoms + length / sizeof(long));
  } catch (const std::bad_alloc &) {
    m_offered.clear();
  }
  MEM_free_block(data);
}

void WSYS_DropTargetX11::enter(const XClientMessageEvent &message)
{
  m_source = Window(message.data.l[0]);
  // The protocol version is in the top byte: 0x05000001 means version 5, with bit 0 announcing a
  // type list.
  const int version = int((unsigned long)message.data.l[1] >> 24);
  if (version > VERSION) {
    m_source = 0;
    return;
  }
  try {
    readOffered(message);
  } catch (const std::bad_alloc &) {
    m_offered.clear(); /* nothing offered: the drag is refused */
  }
  // Resets the answer, so that a refusal during an earlier drag does not carry over. position()
  // reports whatever the window holds by then.
  m_window->setAcceptsDrag(true);
  Atom target;
  m_type = classify(m_offered.data(), m_offered.size(), target);
  int32_t x = 0, y = 0;
  // The enter message has no coordinates, so the pointer is queried. If that fails the position
  // remains 0, 0 until the first position message.
  m_system->cursorPosition(x, y);
  m_x = x;
  m_y = y;
  queue(WSYS_EVENT_DRAG_ENTERED, m_type, x, y, nullptr);
}

void WSYS_DropTargetX11::position(const XClientMessageEvent &message)
{
  const Window source = Window(message.data.l[0]);
  // Both root coordinates share one item, x in the upper 16 bits: 0x012C00C8 is x 300, y 200.
  m_x = int32_t((unsigned long)message.data.l[2] >> 16);
  m_y = int32_t((unsigned long)message.data.l[2] & 0xffff);
  const bool accept = m_window->acceptsDrag();
  /* Bit 2: keep sending positions. */
  reply(source, m_system->atoms().XdndStatus, (accept ? 1 : 0) | 2, 0,
        accept ? long(m_system->atoms().XdndActionCopy) : 0);
  queue(WSYS_EVENT_DRAG_UPDATED, m_type, m_x, m_y, nullptr);
}

void WSYS_DropTargetX11::leave()
{
  queue(WSYS_EVENT_DRAG_EXITED, m_type, 0, 0, nullptr);
  // The offered list is kept on purpose; only the type is forgotten. drop() relies on that
  // difference.
  m_type = WSYS_DRAG_NONE;
}

// Sends one Xdnd answer to the source. The first item names our window, by which the source tells
// targets apart, and the fourth stays 0 from the initializer. The flush matters because the source
// waits for the answer.
void WSYS_DropTargetX11::reply(Window source, Atom type, long l1, long l2, long l4)
{
  Display *d = m_system->xDisplay();
  XEvent message = {};
  message.xclient.type = ClientMessage;
  message.xclient.window = source;
  message.xclient.message_type = type;
  message.xclient.format = 32;
  message.xclient.data.l[0] = long(m_window->nativeHandle());
  message.xclient.data.l[1] = l1;
  message.xclient.data.l[2] = l2;
  message.xclient.data.l[4] = l4;
  XSendEvent(d, source, False, NoEventMask, &message);
  XFlush(d);
}

void WSYS_DropTargetX11::finish(Window source, bool accepted)
{
  reply(source, m_system->atoms().XdndFinished, accepted ? 1 : 0,
        accepted ? long(m_system->atoms().XdndActionCopy) : 0, 0);
}

/* The data is classified again from the offered targets, as the drag may have been left and
 * dropped without a new enter; the event carries the type stored at enter. */
void WSYS_DropTargetX11::drop(const XClientMessageEvent &message)
{
  const Window source = Window(message.data.l[0]);
  const Time time = Time(message.data.l[2]);
  Atom target = 0;
  const WSYS_DragnDropType data_type = classify(m_offered.data(), m_offered.size(), target);
  const WSYS_DragnDropType stored = m_type;
  m_type = WSYS_DRAG_NONE;
  if (data_type == WSYS_DRAG_NONE) {
    finish(source, false);
    return;
  }
  // The answer comes as a later event, and m_type, m_x and m_y may have moved on by then, so the
  // drop's own values are set aside.
  m_pending = true;
  m_pendingSource = source;
  m_pendingType = stored;
  m_pendingData = data_type;
  m_pendingX = m_x;
  m_pendingY = m_y;
  Display *d = m_system->xDisplay();
  // The drop's own timestamp is passed on, so that the source can tell which selection the request
  // is about.
  XConvertSelection(d, m_system->atoms().XdndSelection, target, m_system->atoms().WSYS_XDND,
                    m_window->nativeHandle(), time);
  XFlush(d);
}

void WSYS_DropTargetX11::handleSelectionNotify(const XSelectionEvent &event)
{
  // Filters out answers that belong to no drop; clearing the flag below makes a second answer to
  // the same drop have no effect.
  if (!m_pending || event.selection != m_system->atoms().XdndSelection) {
    return;
  }
  m_pending = false;
  // No property means that the source could not convert the data. It still has to be told that the
  // drop is over.
  if (event.property == 0) {
    finish(m_pendingSource, false);
    return;
  }
  size_t length = 0;
  Atom type = 0;
  unsigned char *bytes =
      m_system->readProperty(m_window->nativeHandle(), event.property, AnyPropertyType,
                             DROP_MAX_BYTES, length, &type, true);
  void *data = nullptr;
  if (bytes) {
    if (m_pendingData == WSYS_DRAG_FILENAMES) {
      data = wsys_uri_list_to_files(reinterpret_cast<const char *>(bytes), length);
      MEM_free_block(bytes);
    } else {
      data = wsys_x11_text_to_utf8(bytes, length, type == m_system->atoms().STRING);
    }
  }
  finish(m_pendingSource, data != nullptr);
  if (data == nullptr) {
    return;
  }
  if (m_pendingType != m_pendingData) {
    /* A drop whose enter was left: the event reports the stored type and, since nothing
     * could free data of another type with it, no data. */
    if (m_pendingData == WSYS_DRAG_FILENAMES) {
      WSYS_EventDragnDrop::freeFileList(static_cast<WSYS_FileList *>(data));
    } else {
      MEM_free_block(data);
    }
    data = nullptr;
  }
  queue(WSYS_EVENT_DRAG_DROP, m_pendingType, m_pendingX, m_pendingY, data);
}
