/*
 * Keeps a dlopen handle in a heap block that the caller owns from open until close, with symbol
 * lookups borrowing it in between.
 */
#include "QVI_dynlib.h"

#include "QVI_string.h"

#include <cstdlib>

#include <dlfcn.h>

struct QVIDynLib {
  void *handle;
};

QVIDynLib *QVI_dynlib_open(const char *file)
{
  void *handle = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    return nullptr;
  }
  QVIDynLib *lib = static_cast<QVIDynLib *>(std::malloc(sizeof(QVIDynLib)));
  if (lib == nullptr) {
    dlclose(handle);
    return nullptr;
  }
  lib->handle = handle;
  return lib;
}

void *QVI_dynlib_symbol(QVIDynLib *lib, const char *name)
{
  if (lib == nullptr) {
    return nullptr;
  }
  return dlsym(lib->handle, name);
}

const char *QVI_dynlib_error_text(QVIDynLib *)
{
  /* dlerror clears the pending error as it returns it, with or without a handle. */
  const char *text = dlerror();
  if (text == nullptr || text[0] == '\0') {
    return nullptr;
  }
  // Each thread has its own copy, valid until that thread's next call that finds an error.
  static thread_local char buffer[1024];
  QVI_str_copy_bounded(buffer, text, sizeof(buffer));
  return buffer;
}

void QVI_dynlib_close(QVIDynLib *lib)
{
  if (lib == nullptr) {
    return;
  }
  // This may unmap the library, so symbols looked up through it must no longer be used.
  dlclose(lib->handle);
  std::free(lib);
}
