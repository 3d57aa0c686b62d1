/* The colour picker opened by clicking a colour swatch: a popup block with a colour field of
 * the preferences' kind, RGB / HSV / hexadecimal entry and an eyedropper, editing the swatch's
 * colour property directly. The entry mode, HSV and hexadecimal text are shared by every
 * picker and kept between openings. Main thread only. */
#pragma once

#include "QKE_rna_pointer.h"

struct PropertyRNA;
struct bContext;
struct uiBlock;
struct uiBut;
struct uiPopupBlockHandle;

/* The popup's block for the swatch (arg), made in handle's region; null without a region. */
uiBlock *uiColorPickerBlock(bContext *C, uiPopupBlockHandle *handle, void *arg);
/* Adds the picker's buttons for the property's colour (rgb, at least 3 floats) to block. */
void uiPickerBlockFill(PointerRNA *ptr, uiBlock *block, float rgb[3], PropertyRNA *prop);
void uiPickerUpdateButtons(uiBlock *block, const float rgb[3]);
void uiPickerShowMode(uiBlock *block, int mode);
/* The block's event function: the wheel steps the value of its first unhandled HSV field. */
int uiPickerWheelEvent(bContext *C, uiBlock *block, const void *event);

/* Button callbacks (arg1: the button). */
void uiPickerPropertyChanged(bContext *C, void *but, void *arg2);
void uiPickerHsvChanged(bContext *C, void *but, void *arg2);
void uiPickerHexChanged(bContext *C, void *but, void *arg2);
void uiPickerModeChanged(bContext *C, void *but, void *arg2);
void uiPickerClose(bContext *C, void *but, void *arg2);

/* The shared state: entry mode (0 RGB, 1 HSV, 2 hexadecimal) and the hexadecimal text. */
int uiPickerModeGet(void);
const char *uiPickerHexGet(void);
