/* Calls the document session makes into subsystems built separately. A null slot means that
 * subsystem is not there (yet): its part of a load, an undo step or the exit is skipped, as each
 * line says. Each subsystem fills its slots once at start-up, on the main thread. */
#pragma once

struct Main;
struct wmWindowManager;

struct QKE_SessionHooks {
  /* Window manager: stops and removes every background job of wm (may be null). Without it no
   * job is stopped before an undo step is read back. */
  void (*jobs_kill_all)(wmWindowManager *wm);
  /* Animation kernel: converts the legacy curve animation of a main read from a document older
   * than 2.50 into the current animation system. Without it such animation stays unconverted. */
  void (*convert_legacy_animation)(Main *main);
  /* Node library: frees the node-type lists of the shader, compositing and texture trees. */
  void (*node_types_free)(void);
};

extern QKE_SessionHooks QKE_session_hooks;
