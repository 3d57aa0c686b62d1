/* Changing number fields, sliders and scroll bars by dragging, clicking their ends, alt with
 * the wheel, or typing: drag threshold, speed and acceleration, fine and snapping modifiers,
 * continuous grab and the soft range. The dragged value is the handling record's edit_value. */
#pragma once

struct bContext;
struct uiBut;
struct uiHandleButtonData;
struct wmEvent;

void uiDragEditStart(uiHandleButtonData *data, uiBut *but);
void uiDragEditStop(uiHandleButtonData *data, uiBut *but);
int uiHandleNumberButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C);
int uiHandleSliderButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C);
int uiHandleScrollButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C);

/* Each returns 1 when the value changed. x: block x, or window x under continuous grab. */
int uiNumDrag(uiBut *but, uiHandleButtonData *data, int x, float factor, int snap);
int uiSliderDrag(uiBut *but, uiHandleButtonData *data, int x, int fine, int snap);
/* snap 0 none, 1 coarse, 2 fine. */
float uiSnapFloat(float value, float soft_min, float soft_max, float range, int snap);
int uiSnapInt(int value, float soft_min, float soft_max, int snap);
