/* Box-filtered rectangles of images for other subsystems (node library, halos). Thread-safe:
 * the image's buffer is only read. */
#pragma once

struct Image;
struct ImBuf;

/* The average RGBA of the rectangle (x, y)-(x + width, y + height) in 0..1 units of ima's buffer
 * (taken without an image user), edges clamped; zeros when the image has no buffer. */
void RE_image_sample(Image *ima, float x, float y, float width, float height, float rgba[4]);
/* The same on ibuf; writes nothing for a null buffer or one without pixels. */
void RE_image_buffer_sample(const ImBuf *ibuf, float x, float y, float width, float height,
                            float rgba[4]);
