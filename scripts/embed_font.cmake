# Turns a PSF (version 1 or 2) console font into a C++ source holding the
# raw file bytes; platform/font.cpp parses the header at start-up.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR nbytes "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" body "${body}")
file(WRITE "${OUT}" "// Generated from the console font package at build time.\n#include <cstddef>\n#include <cstdint>\nnamespace zlv::plat {\nextern const std::uint8_t kFontPsf[];\nextern const std::size_t kFontPsfSize;\nconst std::uint8_t kFontPsf[] = {\n${body}\n};\nconst std::size_t kFontPsfSize = ${nbytes};\n}\n")
