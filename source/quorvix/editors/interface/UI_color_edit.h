/* Editing the buttons that draw their own content by dragging in them: normal balls, HSV
 * fields and wheels, colour bands, curve mappings and the image scopes. Handlers take block
 * coordinates from the event and return HANDLER_CONSUMED or HANDLER_PASS; drag steps take
 * block coordinates and return 1 when something changed. Main thread only. */
#pragma once

struct CBData;
struct ColorBand;
struct bContext;
struct uiBut;
struct uiHandleButtonData;
struct wmEvent;

int uiHandleNormalButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C);
int uiHandleHsvCubeButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                          bContext *C);
int uiHandleHsvCircleButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                            bContext *C);
int uiHandleColorbandButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                            bContext *C);
int uiHandleCurveButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data, bContext *C);
int uiHandleHistogramButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                            bContext *C);
int uiHandleWaveformButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                           bContext *C);
int uiHandleVectorscopeButton(const wmEvent *event, uiBut *but, uiHandleButtonData *data,
                              bContext *C);

int uiNormalDrag(uiBut *but, uiHandleButtonData *data, int mx, int my);
int uiHsvCubeDrag(uiBut *but, uiHandleButtonData *data, int mx, int my);
int uiHsvCircleDrag(uiBut *but, uiHandleButtonData *data, int mx, int my);
int uiColorbandDrag(uiBut *but, uiHandleButtonData *data, int mx);
int uiCurveDrag(uiBut *but, uiHandleButtonData *data, int snap, int mx, int my);
int uiHistogramDrag(uiBut *but, uiHandleButtonData *data, int mx, int my);
int uiWaveformDrag(uiBut *but, uiHandleButtonData *data, int mx, int my);
int uiVectorscopeDrag(uiBut *but, uiHandleButtonData *data, int mx, int my);

/* Sorts the stops by position; the band's current stop follows its stop. */
void uiColorbandSort(ColorBand *coba);
int uiColorStopCompare(const void *a, const void *b);
/* The button's vector (and the drag's edit vector) from its hsv. */
void uiButApplyHsv(uiBut *but, uiHandleButtonData *data);
/* What a drag of these types begins with: the vector before it, the band or curves edited. */
void uiColorEditDragStart(uiHandleButtonData *data, uiBut *but);

