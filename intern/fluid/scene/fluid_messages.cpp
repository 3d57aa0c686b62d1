#include "fluid_messages.h"
#include "number_text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

static int debug_level_from_environment()
{
  const char *names[] = {"QUORVIX_LBXDEBUG", "LBX_DEBUGLEVEL"};
  for (const char *name : names) {
    if (const char *value = std::getenv(name)) {
      int level = 0;
      if (!lbxTextToInt(value, &level)) {
        std::fprintf(stderr, "%s \"%s\": not a whole number, debug level 0 is used\n", name,
                     value);
        return 0;
      }
      return level;
    }
  }
  return 0;
}

int debugLevel = debug_level_from_environment();
int processIndex = -1;
int geometryDebug = 0;

static int simulation_state = 0;
static std::string last_fatal;

void setSimulationState(int state)
{
  simulation_state = state;
}
int getSimulationState()
{
  return simulation_state;
}
const std::string &lastFatalMessage()
{
  return last_fatal;
}

static void write_text(const std::string &text)
{
  if (std::getenv("LBX_FORCESTDOUT")) {
    std::fputs(text.c_str(), stdout);
    return;
  }
  if (FILE *log = std::fopen("lbx_debug_log.txt", "a")) {
    std::fputs(text.c_str(), log);
    std::fclose(log);
  }
}

void messageOutputFunc(const std::string &from, int kind, const std::string &msg,
                       unsigned int /*interval_ms*/)
{
  std::string prefix;
  switch (kind) {
    case DM_MSG: prefix = " message:"; break;
    case DM_NOTIFY: prefix = " note:"; break;
    case DM_IMPORTANT: prefix = " important:"; break;
    case DM_WARNING: prefix = " warning:"; break;
    case DM_ERROR: prefix = " error:"; break;
    case DM_DIRECT: break;
    case DM_FATAL:
      prefix = " fatal(" + std::to_string(simulation_state) + "):";
      last_fatal = msg;
      break;
    default:
      write_text(" --- messageOutputFunc error: invalid id (" + std::to_string(kind) +
                 ") --- aborting... \n");
      return;
  }
  if (kind != DM_FATAL && debugLevel <= 0) {
    return;
  }
  if (kind == DM_DIRECT) {
    write_text(msg);
    return;
  }
  write_text(from + prefix + " " + msg + "\n");
}

void debugFlush(const std::string &from)
{
  if (debugLevel > 0) {
    write_text(from + "\n");
  }
  std::fflush(stdout);
}

unsigned int getTimeMs()
{
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return unsigned(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::string durationText(unsigned int ms)
{
  const unsigned m = ms / 60000;
  const unsigned s = ms / 1000 - 60 * m;
  if (m > 0) {
    return std::to_string(m) + "m" + std::to_string(s) + "s";
  }
  const unsigned h = (ms - 1000 * s) / 10;
  if (h < 1) {
    return std::to_string(s) + "s";
  }
  return std::to_string(s) + "." + (h < 10 ? "0" : "") + std::to_string(h) + "s";
}

std::string vectorText(float x, float y, float z)
{
  char text[128];
  std::snprintf(text, sizeof(text), "V[%f,%f,%f]", x, y, z);
  return text;
}

std::string bitsText(unsigned int word)
{
  std::string text = "(";
  for (int bit = 31; bit >= 0; bit--) {
    text += (word >> bit) & 1u ? '1' : '0';
    if (bit % 8 == 0 && bit != 0) {
      text += ' ';
    }
  }
  return text + ")";
}
