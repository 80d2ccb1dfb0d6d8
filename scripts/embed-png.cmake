# Turns a PNG file into a C++ header holding its bytes.
#   cmake -DINPUT=file.png -DOUTPUT=file_png.h -DNAME=file_png [-DCOLD=ON] -P embed-png.cmake
# COLD keeps bytes read only now and then out of memory until they are read.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" hex_length)
math(EXPR length "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
set(placement "")
if(COLD)
  # The linker loads x86-64's large-data section as a segment of its own, so
  # the kernel maps none of its pages along with the program's other data.
  set(placement "#if defined(__x86_64__)\n__attribute__((section(\".lrodata.${NAME}\")))\n#endif\n")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "${placement}static const unsigned char ${NAME}[${length}] = {\n${bytes}\n};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
