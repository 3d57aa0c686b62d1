/* The info space's operator types and the pieces of them its tests look at. */
#pragma once

#include <cstddef>

struct EnumPropertyItem;
struct Main;

void info_space_operatortypes(void);
/* Whether any cached buffer of an image was painted on since it was saved. */
bool info_images_painted(Main *main);
/* "Unpack 1 file" or "Unpack %d files". */
void info_unpack_menu_title(char *out, size_t size, int count);
extern const EnumPropertyItem info_unpack_method_items[];
