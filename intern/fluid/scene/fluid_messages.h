/* Diagnostics of the fluid library: one function writes every message, to the standard output
 * when LBX_FORCESTDOUT is set, else appended to "lbx_debug_log.txt". Callers test debugLevel
 * against their own threshold before they compose a text (LBX_MSG does both). */
#pragma once

#include "library_state.h"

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
  DM_PLAIN = 100,
};

/* Verbosity 0..10; read once from QUORVIX_LBXDEBUG or LBX_DEBUGLEVEL by lbxReadDebugEnv. */
extern int debugLevel;
/* -1 unless a multi-process run sets it. */
extern int processIndex;
/* Scene-wide switch: the inside test reports every ray hit. */
extern int geometryDebug;

/* Fatal messages (kind 7) are kept as the library's error text at every level and written
 * only above level 0; other kinds only above level 0. With an interval, a message within that
 * many milliseconds of the last such one is dropped. */
void messageOutputFunc(const std::string &from, int kind, const std::string &msg,
                       unsigned int interval_ms);
void messageOutputRaw(const std::string &text);
void debugFlush(const std::string &from);
void lbxReadDebugEnv();
/* Forgets that the environment was read (tests). */
void lbxResetDebugEnv();

std::string vectorText(float x, float y, float z);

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

/* Sets the run state to -1 and hands the fatal message over at any debug level. */
#define LBX_FATAL(from, items) \
  do { \
    setLibraryState(-1); \
    lbxMessageStream lbx_text; \
    lbx_text.out << items; \
    messageOutputFunc(from, DM_FATAL, lbx_text.out.str(), 0); \
  } while (0)
