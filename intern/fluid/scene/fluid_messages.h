/* Diagnostics of the fluid solver: one line per message, to the standard output when
 * LBX_FORCESTDOUT is set, else appended to "lbx_debug_log.txt". Callers test debugLevel against
 * their own threshold before they compose a text (LBX_MSG does both). */
#pragma once

#include <iomanip>
#include <sstream>
#include <string>

enum {
  DM_MSG = 1,
  DM_NOTIFY = 2,
  DM_IMPORTANT = 3,
  DM_WARNING = 4,
  DM_ERROR = 5,
  DM_DIRECT = 6,
  DM_FATAL = 7,
};

/* Verbosity 0..10, read once from QUORVIX_LBXDEBUG or LBX_DEBUGLEVEL at start. */
extern int debugLevel;
/* -1 unless a multi-process run sets it. */
extern int processIndex;
/* Scene-wide switch: the inside test reports every ray hit. */
extern int geometryDebug;

/* Writes one line: source, kind prefix, text. Fatal messages (kind 7) are written at every
 * debug level and kept as the last fatal message; other kinds only above level 0. */
void messageOutputFunc(const std::string &from, int kind, const std::string &msg,
                       unsigned int interval_ms);
void debugFlush(const std::string &from);
void setSimulationState(int state);
int getSimulationState();
const std::string &lastFatalMessage();

unsigned int getTimeMs();
std::string durationText(unsigned int ms);
std::string vectorText(float x, float y, float z);
std::string bitsText(unsigned int word);

/* A text stream as every message is composed: precision 7, the first item 9 wide. */
struct lbxMessageStream {
  std::ostringstream out;
  lbxMessageStream()
  {
    out.precision(7);
    out << std::setw(9);
  }
};

#define LBX_MSG(from, kind, level, items) \
  do { \
    if (debugLevel >= (level)) { \
      lbxMessageStream lbx_text; \
      lbx_text.out << items; \
      messageOutputFunc(from, kind, lbx_text.out.str(), 0); \
    } \
  } while (0)

/* Sets the simulation state to -1 and writes the fatal message at any debug level. */
#define LBX_FATAL(from, items) \
  do { \
    setSimulationState(-1); \
    lbxMessageStream lbx_text; \
    lbx_text.out << items; \
    messageOutputFunc(from, DM_FATAL, lbx_text.out.str(), 0); \
  } while (0)
