/* The splash screen the program shows at start-up without a document. Main thread only. */
#pragma once

struct ARegion;
struct WM_SplashContents;
struct bContext;
struct uiBlock;

/* The splash block: the picture (a click closes the splash), the version and revision, the
 * splash menu, the "Links" and "Recent" columns; centred in the window. */
uiBlock *uiSplashBlock(bContext *C, ARegion *region, const WM_SplashContents *contents);

/* Fills the window manager's splash slot. */
void UI_splash_hooks_install(void);
