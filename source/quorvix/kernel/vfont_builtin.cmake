# The built-in vector font: DejaVu Sans (Debian fonts-dejavu-core), embedded at build time.
set(QKE_BUILTIN_FONT_FILE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    CACHE FILEPATH "Font file embedded as the built-in vector font")
if(NOT EXISTS "${QKE_BUILTIN_FONT_FILE}")
  message(FATAL_ERROR "Built-in font ${QKE_BUILTIN_FONT_FILE} is missing: install fonts-dejavu-core")
endif()
set(QKE_BUILTIN_FONT_CPP ${CMAKE_CURRENT_BINARY_DIR}/vfont_builtin_data.cpp)
add_custom_command(
  OUTPUT ${QKE_BUILTIN_FONT_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${QKE_BUILTIN_FONT_FILE} -DOUTPUT=${QKE_BUILTIN_FONT_CPP}
          -DSYMBOL=qke_builtin_font -P ${CMAKE_CURRENT_SOURCE_DIR}/vfont_embed.cmake
  DEPENDS ${QKE_BUILTIN_FONT_FILE} ${CMAKE_CURRENT_SOURCE_DIR}/vfont_embed.cmake
  COMMENT "Embedding the built-in vector font"
  VERBATIM)
target_sources(qkernel PRIVATE ${QKE_BUILTIN_FONT_CPP})
find_package(Freetype REQUIRED)
target_link_libraries(qkernel PRIVATE Freetype::Freetype)
