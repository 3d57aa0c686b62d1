/* The flat interface's system of this platform. */
#include "WSYS_api.h"

#include "WSYS_SystemX11.h"

extern WSYS_ISystem *wsys_system_singleton;

WSYS_ISystem *WSYS_api_system_create()
{
  // One system serves the whole process: a later call gets the existing object back and does not
  // start it a second time.
  if (wsys_system_singleton) {
    return wsys_system_singleton;
  }
  wsys_system_singleton = new WSYS_SystemX11();
  if (wsys_system_singleton) {
    wsys_system_singleton->start();
  }
  return wsys_system_singleton;
}
