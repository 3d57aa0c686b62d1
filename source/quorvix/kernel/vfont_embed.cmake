# Turns a font file into a C++ byte array at build time:
#   cmake -DINPUT=<font file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> [-DALIGN=<bytes>] -P vfont_embed.cmake
# ALIGN aligns the array, for data that is read in place.
set(align_prefix "")
if(ALIGN)
  set(align_prefix "alignas(${ALIGN}) ")
endif()
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the one long line every 32 bytes.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "/* Generated from ${INPUT}; do not edit. */\n"
  "extern const unsigned char ${SYMBOL}_data[];\n"
  "extern const int ${SYMBOL}_size;\n"
  "${align_prefix}const unsigned char ${SYMBOL}_data[] = {\n${bytes}\n0x00};\n"
  "const int ${SYMBOL}_size = ${size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
