/*
 * Opens, attaches and closes a device through callbacks supplied to connect(); they are held per
 * process, so a later connect() replaces them for every manager.
 */
#include "WSYS_NDOFManager.h"

#include "MEM_guardedalloc.h"

WSYS_GUARDED_ALLOC_DEFINE(WSYS_NDOFManager, "WSYS_NDOFManager")

static WSYS_NDOFOpenCallback ndof_open = nullptr;
static WSYS_NDOFCloseCallback ndof_close = nullptr;
static WSYS_NDOFAttachCallback ndof_attach = nullptr;

WSYS_NDOFDeviceState &WSYS_NDOFManager::deviceState()
{
  // Static storage keeps the state handed to attach valid after the manager is gone.
  static WSYS_NDOFDeviceState state = {};
  return state;
}

WSYS_NDOFManager::~WSYS_NDOFManager()
{
  if (ndof_close) {
    ndof_close(m_device);
  }
}

bool WSYS_NDOFManager::connect(WSYS_NDOFOpenCallback open, WSYS_NDOFCloseCallback close,
                               WSYS_NDOFAttachCallback attach)
{
  ndof_open = open;
  ndof_close = close;
  ndof_attach = attach;
  if (open == nullptr || attach == nullptr) {
    return true;
  }
  const int opened = open();
  m_device = attach(&deviceState());
  return opened <= 0;
}
