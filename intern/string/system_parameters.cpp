/*
 * Keeps one process-wide parameter block behind a static pointer and passes named reads and writes
 * to its typed maps. Freeing the block makes handles fetched earlier invalid, so callers must
 * fetch it again.
 */
#include "SystemParameters.h"

#include <new>

static SystemParameters *sys_instance = nullptr;

SystemParameters *SystemParameters_instance(void)
{
  if (sys_instance == nullptr) {
    sys_instance = new (std::nothrow) SystemParameters();
  }
  return sys_instance;
}

void SystemParameters_free(SystemParameters *handle)
{
  if (handle == nullptr) {
    return;
  }
  // Without this reset the next SystemParameters_instance would hand out freed memory.
  if (handle == sys_instance) {
    sys_instance = nullptr;
  }
  /* The maps' destructors clear them and free their bucket arrays. */
  delete handle;
}

void SystemParameters_write_int(SystemParameters *handle, const char *name, int value)
{
  if (handle == nullptr || name == nullptr) {
    return;
  }
  handle->int_params.Insert(HashedTextString(name), value);
}

void SystemParameters_write_string(SystemParameters *handle, const char *name, const char *text)
{
  if (handle == nullptr || name == nullptr) {
    return;
  }
  handle->string_params.Insert(HashedTextString(name), TextString(text != nullptr ? text : ""));
}

int SystemParameters_read_int(SystemParameters *handle, const char *name, int default_value)
{
  if (handle == nullptr || name == nullptr) {
    return default_value;
  }
  const int *value = handle->int_params.Find(HashedTextString(name));
  // The pointer is tested, not the number, so a stored 0 comes back as 0 even when default_value
  // is 7.
  return value != nullptr ? *value : default_value;
}
