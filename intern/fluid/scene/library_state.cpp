/*
 * Holds the run state in an atomic and the error text in a fixed buffer behind a mutex; the two
 * are set independently, so a reader may see one without the other.
 */
#include "library_state.h"

#include <atomic>
#include <cstring>
#include <mutex>

static std::atomic<int> library_state{0};
static std::mutex error_lock;
static char error_text[256] = "-";

int getLibraryState()
{
  return library_state.load();
}

void setLibraryState(int state)
{
  library_state.store(state);
}

void setLibraryErrorString(const std::string &text)
{
  std::lock_guard<std::mutex> guard(error_lock);
  // One byte is kept for the terminator, so a text of 300 characters is cut to 255.
  const size_t n = std::min(text.size(), sizeof(error_text) - 1);
  std::memcpy(error_text, text.data(), n);
  error_text[n] = '\0';
}

std::string getLibraryErrorString()
{
  std::lock_guard<std::mutex> guard(error_lock);
  return error_text;
}
