# cmake -DENTRADA=<file> -DSAIDA=<file.cpp> -DFUNCAO=<name> -DNAMESPACE=<ns> -P EmbutirTexto.cmake
# Writes a C++ source whose function <ns>::<name>() returns the bytes of the file, so a data file
# ships inside the library instead of beside the program.
file(READ "${ENTRADA}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
file(WRITE "${SAIDA}.tmp"
"// Generated from ${ENTRADA}; do not edit.
#include <string_view>

namespace ${NAMESPACE} {
namespace {
const unsigned char kDados[] = {
    ${bytes}0};
} // namespace

std::string_view ${FUNCAO}() {
    return {reinterpret_cast<const char *>(kDados), sizeof kDados - 1};
}
} // namespace ${NAMESPACE}
")
file(COPY_FILE "${SAIDA}.tmp" "${SAIDA}" ONLY_IF_DIFFERENT)
file(REMOVE "${SAIDA}.tmp")
