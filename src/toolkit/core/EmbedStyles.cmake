# Writes the built-in style sheet as a C++ byte array: cmake -DIN=<sheet>
# -DOUT=<cpp> -P EmbedStyles.cmake. Line ends become CR LF, whatever the
# checkout gave the text file.
file(READ "${IN}" TEXT)
string(REPLACE "\r\n" "\n" TEXT "${TEXT}")
string(REPLACE "\n" "\r\n" TEXT "${TEXT}")
string(HEX "${TEXT}" HEX)
string(LENGTH "${HEX}" HEXLEN)
math(EXPR LEN "${HEXLEN} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," BYTES "${HEX}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n  " BYTES "${BYTES}")
file(WRITE "${OUT}.tmp" "// Generated from resources/toolkit/builtin-styles.txt by EmbedStyles.cmake.\n#include \"toolkit/core/StylesStore.h\"\n\nnamespace {\nconst char SheetBytes[] = {\n  ${BYTES}0};\n}  // namespace\n\nconst char* const STYLES_TXT = SheetBytes;\nconst int32_t STYLES_TXT_LEN = ${LEN};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
