/* The list of open windows, the active window and the full-screen window. */
#pragma once

#include "WSYS_Types.h"
#include "WSYS_alloc.h"

#include "MEM_Allocator.h"

#include <vector>

class WSYS_WindowManager
{
public:
  WSYS_WindowManager() = default;
  WSYS_WindowManager(const WSYS_WindowManager &) = delete;
  WSYS_WindowManager &operator=(const WSYS_WindowManager &) = delete;
  /* Frees the list only: the listed windows are not deleted. */
  virtual ~WSYS_WindowManager() = default;

  virtual bool add(WSYS_IWindow *window);
  /* Takes a listed window out (not deleted). For the full-screen window it ends full screen,
   * which deletes that window, and answers false. */
  virtual bool remove(WSYS_IWindow *window);
  /* Includes the full-screen window. */
  virtual bool knows(const WSYS_IWindow *window) const;
  virtual bool inFullScreen() const;
  virtual WSYS_IWindow *fullScreenWindow() const;
  /* The manager owns the full-screen window until exitFullScreen. */
  virtual bool enterFullScreenWith(WSYS_IWindow *window, bool stereo);
  /* Deletes the full-screen window and reactivates the window active before. */
  virtual bool exitFullScreen();
  virtual bool activate(WSYS_IWindow *window);
  virtual WSYS_IWindow *activeWindow() const;
  virtual void deactivate(const WSYS_IWindow *window);
  /* The first listed window whose osWindow is native, or null. */
  virtual WSYS_IWindow *windowOfNative(const void *native) const;

  /* The listed windows, oldest first (not the full-screen one). */
  const std::vector<WSYS_IWindow *, MEM_Allocator<WSYS_IWindow *>> &windows() const
  {
    return m_windows;
  }

  WSYS_GUARDED_ALLOC_DECLARE

private:
  std::vector<WSYS_IWindow *, MEM_Allocator<WSYS_IWindow *>> m_windows;
  WSYS_IWindow *m_fullScreen = nullptr;
  WSYS_IWindow *m_active = nullptr;
  WSYS_IWindow *m_activeBeforeFullScreen = nullptr;
};
