/* What the AVI file layer takes from the frame formats: the stream codes of a frame format. */
#pragma once

#include <cstdint>

/* "DIB " for plain, 32-bit and AVI RGB, "MJPG" for MJPEG, 0 for other formats. */
uint32_t avi_format_fcc_handler(int format);
/* The bitmap compression code: 0 for the RGB formats, "MJPG" for MJPEG. */
uint32_t avi_format_compression(int format);
