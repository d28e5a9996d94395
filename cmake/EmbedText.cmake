# Writes a C++ source that holds text files as std::string_views, so that a
# program carries them inside itself. Run as a script at build time:
#   cmake -DOUTPUT=out.cpp -DHEADER=header.h -DNAMESPACE=ns -DENTRIES="name=file|name=file" -P EmbedText.cmake
# Each file becomes `const std::string_view name` in NAMESPACE, which HEADER
# declares. The entries are parted by | rather than ;, which a custom
# command's arguments would split.

string(REPLACE "|" ";" ENTRIES "${ENTRIES}")
set(source "// Made by cmake/EmbedText.cmake from the files named below; edit those instead.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE}\n{\n")
foreach(entry IN LISTS ENTRIES)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 file)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    # Bytes, not a string literal: a literal has a length limit on some compilers, and bytes need no escaping.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    get_filename_component(shown "${file}" NAME)
    string(APPEND source "// ${shown}\nstatic const unsigned char ${name}Bytes[] = {\n${bytes}0x00 };\n")
    string(APPEND source "const std::string_view ${name} { reinterpret_cast<const char*> (${name}Bytes), ${size} };\n\n")
endforeach()
string(APPEND source "} // namespace ${NAMESPACE}\n")

# Rewritten only when it changes, so that an unchanged page rebuilds nothing.
set(previous "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL source)
    file(WRITE "${OUTPUT}" "${source}")
endif()
