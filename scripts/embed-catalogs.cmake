# Turns the compiled catalogs of the languages LINGUAS names into one C++
# header: an array of bytes for each, and the table Catalogs of them all.
#   cmake -DLINGUAS=data/po/LINGUAS -DCATALOG_DIR=dir -DOUTPUT=catalogs.h -P embed-catalogs.cmake
# CATALOG_DIR holds LANGUAGE.mo for each language.
file(STRINGS "${LINGUAS}" languages REGEX "^[^#]")
set(arrays "")
set(table "")
foreach(language ${languages})
  string(MAKE_C_IDENTIFIER "catalog_${language}" name)
  file(READ "${CATALOG_DIR}/${language}.mo" bytes HEX)
  string(LENGTH "${bytes}" hex_length)
  math(EXPR length "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "static const unsigned char ${name}[${length}] = {\n${bytes}\n};\n")
  string(APPEND table "    {\"${language}\", ${name}, sizeof ${name}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from the catalogs of ${LINGUAS}; do not edit.\n"
  "#include <cstddef>\n\n"
  "${arrays}\n"
  "static const struct\n{\n    const char* language;\n    const unsigned char* data;\n"
  "    std::size_t size;\n} Catalogs[] = {\n${table}};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
