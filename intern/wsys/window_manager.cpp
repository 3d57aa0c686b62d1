/*
 * Keeps the list of windows, which one is active and which one is full screen. Listed windows are
 * only referenced, and removing one does not delete it, but leaving full screen deletes the
 * full-screen window. Activation goes through the known-window check, and the window active before
 * full screen is remembered so that it can be restored.
 */
#include "WSYS_WindowManager.h"

#include "WSYS_IWindow.h"

#include "MEM_guardedalloc.h"

#include <algorithm>

WSYS_GUARDED_ALLOC_DEFINE(WSYS_WindowManager, "WSYS_WindowManager")

bool WSYS_WindowManager::add(WSYS_IWindow *window)
{
  if (window == nullptr || knows(window)) {
    return false;
  }
  try {
    m_windows.push_back(window);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

bool WSYS_WindowManager::remove(WSYS_IWindow *window)
{
  if (window == nullptr) {
    return false;
  }
  // This path destroys the window through exitFullScreen and still returns false, so the pointer
  // is dead afterwards despite the result.
  if (window == m_fullScreen) {
    exitFullScreen();
    return false;
  }
  auto it = std::find(m_windows.begin(), m_windows.end(), window);
  if (it == m_windows.end()) {
    return false;
  }
  deactivate(window);
  if (m_activeBeforeFullScreen == window) {
    m_activeBeforeFullScreen = nullptr;
  }
  m_windows.erase(it);
  return true;
}

bool WSYS_WindowManager::knows(const WSYS_IWindow *window) const
{
  if (window == nullptr) {
    return false;
  }
  // The full-screen window counts as known even when it was never added to the list.
  if (m_fullScreen && window == m_fullScreen) {
    return true;
  }
  return std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end();
}

bool WSYS_WindowManager::inFullScreen() const
{
  return m_fullScreen != nullptr;
}

WSYS_IWindow *WSYS_WindowManager::fullScreenWindow() const
{
  return m_fullScreen;
}

bool WSYS_WindowManager::enterFullScreenWith(WSYS_IWindow *window, bool /*stereo*/)
{
  if (m_fullScreen || window == nullptr) {
    return false;
  }
  // Set before activate, which refuses unknown windows; the active window is saved before activate
  // replaces it.
  m_fullScreen = window;
  m_activeBeforeFullScreen = m_active;
  activate(window);
  return true;
}

bool WSYS_WindowManager::exitFullScreen()
{
  if (m_fullScreen == nullptr) {
    return false;
  }
  // Clears the active pointer while the window still exists, so that it does not dangle after the
  // delete.
  deactivate(m_fullScreen);
  /* The system also lists the window it opened for full screen; no dangling entry stays. */
  auto it = std::find(m_windows.begin(), m_windows.end(), m_fullScreen);
  if (it != m_windows.end()) {
    m_windows.erase(it);
  }
  delete m_fullScreen;
  m_fullScreen = nullptr;
  // If the remembered window is the one just deleted, activate refuses it: it is in neither the
  // list nor m_fullScreen any more.
  if (m_activeBeforeFullScreen) {
    activate(m_activeBeforeFullScreen);
  }
  m_activeBeforeFullScreen = nullptr;
  return true;
}

bool WSYS_WindowManager::activate(WSYS_IWindow *window)
{
  if (window == m_active) {
    return true;
  }
  if (!knows(window)) {
    return false;
  }
  m_active = window;
  return true;
}

WSYS_IWindow *WSYS_WindowManager::activeWindow() const
{
  return m_active;
}

void WSYS_WindowManager::deactivate(const WSYS_IWindow *window)
{
  if (m_active == window) {
    m_active = nullptr;
  }
}

WSYS_IWindow *WSYS_WindowManager::windowOfNative(const void *native) const
{
  for (WSYS_IWindow *window : m_windows) {
    if (window->osWindow() == native) {
      return window;
    }
  }
  return nullptr;
}
