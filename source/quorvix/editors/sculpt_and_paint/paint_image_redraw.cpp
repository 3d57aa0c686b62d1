/*
 * Defines the one shared redraw record, starting empty and disabled.
 */
#include "paint_image_redraw.h"

ImagePaintPartialRedraw paint_image_partial_redraw = {0, 0, 0, 0, 0};
