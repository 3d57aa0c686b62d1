/* The XDND (version 5) target of one window: files and text dragged from other programs
 * become drag-and-drop events. The data is fetched asynchronously through the XdndSelection,
 * so the event pump never blocks on the drag source. */
#pragma once

#include "WSYS_Types.h"
#include "WSYS_alloc.h"

#include "MEM_Allocator.h"

#include <X11/Xlib.h>
#include <vector>

class WSYS_SystemX11;
class WSYS_WindowX11;

class WSYS_DropTargetX11
{
public:
  static constexpr int VERSION = 5;

  /* Marks the window XdndAware. */
  WSYS_DropTargetX11(WSYS_WindowX11 *window, WSYS_SystemX11 *system);
  WSYS_DropTargetX11(const WSYS_DropTargetX11 &) = delete;
  WSYS_DropTargetX11 &operator=(const WSYS_DropTargetX11 &) = delete;
  ~WSYS_DropTargetX11();

  /* True when the message was an XDND one. */
  bool handleClientMessage(const XClientMessageEvent &message);
  void handleSelectionNotify(const XSelectionEvent &event);

  /* The data type of a list of offered targets: text is preferred to a file list; the
   * target to ask for goes to target. */
  WSYS_DragnDropType classify(const Atom *types, size_t count, Atom &target) const;
  WSYS_DragnDropType currentType() const { return m_type; }

  WSYS_GUARDED_ALLOC_DECLARE

private:
  void readOffered(const XClientMessageEvent &message);
  void enter(const XClientMessageEvent &message);
  void position(const XClientMessageEvent &message);
  void leave();
  void drop(const XClientMessageEvent &message);
  void finish(Window source, bool accepted);
  /* A client message to the drag source, naming this window in word 0. */
  void reply(Window source, Atom type, long l1, long l2, long l4);
  void queue(WSYS_EventType type, WSYS_DragnDropType data_type, int32_t x, int32_t y, void *data);

  WSYS_WindowX11 *m_window;
  WSYS_SystemX11 *m_system;
  WSYS_DragnDropType m_type = WSYS_DRAG_NONE;
  std::vector<Atom, MEM_Allocator<Atom>> m_offered;
  Window m_source = 0;
  int32_t m_x = 0, m_y = 0;
  /* A drop waiting for its data. */
  bool m_pending = false;
  Window m_pendingSource = 0;
  WSYS_DragnDropType m_pendingType = WSYS_DRAG_NONE;
  WSYS_DragnDropType m_pendingData = WSYS_DRAG_NONE;
  int32_t m_pendingX = 0, m_pendingY = 0;
};
