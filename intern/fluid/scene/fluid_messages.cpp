/*
 * Filters, words and writes the library's diagnostics. The message macros and messageOutputRaw
 * meet in messageOutputFunc, which drops a message by verbosity or interval, builds one line and
 * sends it to the standard output or the log file. Fatal texts are also stored as the library's
 * error string. The verbosity starts at 0, so until lbxReadDebugEnv or other code raises it, fatal
 * texts are stored but not written.
 */
#include "fluid_messages.h"

#include "fluid_utilities.h"
#include "number_text.h"

#include <cstdio>
#include <cstdlib>

int debugLevel = 0;
int processIndex = -1;
int geometryDebug = 0;

static bool environment_read = false;
// Shared by all callers that pass an interval, so a message from one can hold back that of
// another.
static unsigned int last_throttled = 0;

static const char *kind_word(int kind)
{
  switch (kind) {
    case DM_MSG: return " message:";
    case DM_NOTIFY: return " note:";
    case DM_IMPORTANT: return " important:";
    case DM_WARNING: return " warning:";
    case DM_ERROR: return " error:";
    default: return "";
  }
}

void messageOutputFunc(const std::string &from, int kind, const std::string &msg,
                       unsigned int interval_ms)
{
  if (kind != DM_FATAL && debugLevel <= 0) {
    return;
  }
  // The unsigned difference stays right when the 32-bit clock wraps: from 4294967290 to 4 it gives
  // 10.
  if (interval_ms > 0) {
    const unsigned int now = currentTimeMs();
    if (now - last_throttled <= interval_ms) {
      return;
    }
    last_throttled = now;
  }
  std::string line;
  if (kind == DM_DIRECT) {
    line = msg;
  }
  else if (kind == DM_FATAL) {
    line = from + " fatal(" + std::to_string(getLibraryState()) + "): " + msg;
  }
  else {
    line = from + kind_word(kind) + " " + msg;
  }
  if (kind == DM_FATAL) {
    // Stored before the newline is added, so the error text has no line end.
    setLibraryErrorString(line);
    if (debugLevel <= 0) {
      return;
    }
    line += "\n";
  }
  if (std::getenv("LBX_FORCESTDOUT")) {
    std::fputs(line.c_str(), stdout);
    if (kind != DM_DIRECT) {
      std::fflush(stdout);
    }
    return;
  }
  if (FILE *log = std::fopen("lbx_debug_log.txt", "a+")) {
    std::fputs(line.c_str(), log);
    std::fclose(log);
  }
}

void messageOutputRaw(const std::string &text)
{
  // The text travels as the sender; DM_PLAIN has no kind word, so the line is the text, a space
  // and the newline.
  messageOutputFunc(text, DM_PLAIN, "\n", 0);
}

void debugFlush(const std::string &from)
{
  if (debugLevel > 0) {
    messageOutputRaw(from);
  }
  std::fflush(stdout);
}

void lbxReadDebugEnv()
{
  if (environment_read) {
    return;
  }
  // When both variables are set, the second one decides the level.
  const char *names[] = {"QUORVIX_LBXDEBUG", "LBX_DEBUGLEVEL"};
  for (const char *name : names) {
    const char *value = std::getenv(name);
    if (!value) {
      continue;
    }
    int level = 0;
    if (!lbxTextToInt(value, &level)) {
      /* atoi would read "abc" as 0 and "3x" as 3 in silence */
      std::fprintf(stderr, "%s \"%s\": not a whole number, debug level 0 is used\n", name, value);
      level = 0;
    }
    debugLevel = level;
    if (debugLevel > 0) {
      LBX_MSG("performLbxSimulation", DM_NOTIFY, 1,
              "Using envvar '" << name << "'='" << value << "', debugLevel set to: " << debugLevel
                               << "\n"
                               << "\n");
    }
  }
  // A level out of range turns output off instead of being clamped: 12 gives 0, not 10.
  if (debugLevel < 0 || debugLevel > 10) {
    debugLevel = 0;
  }
  environment_read = true;
}

void lbxResetDebugEnv()
{
  environment_read = false;
}

std::string vectorText(float x, float y, float z)
{
  std::ostringstream out;
  out << lbxVec3f(x, y, z);
  return out.str();
}
