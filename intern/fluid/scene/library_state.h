/* The fluid library's process-wide run state and error text. One simulation runs at a time, but
 * the host sets up on its main thread and runs in a worker, so both are read and written under
 * a lock. Run states: 0 none, 1 initialised, 2 ready, 3 stopped, -1 failed, -3 aborted. */
#pragma once

#include <string>

int getLibraryState();
void setLibraryState(int state);
/* Keeps at most 255 characters. */
void setLibraryErrorString(const std::string &text);
std::string getLibraryErrorString();
