/* Helpers shared by the X11 files of this module only. */
#pragma once

#include <X11/Xlib.h>

/* While trapping, X protocol errors are counted instead of reported; returns the count
 * of errors since the trap began when it ends. Untrapped errors are one line on stderr:
 * Xlib's own handler would end the program. */
void wsys_x11_error_trap_begin(Display *display);
int wsys_x11_error_trap_end(Display *display);
void wsys_x11_install_error_handler();
void wsys_x11_remove_error_handler();
