# Writes OUTPUT, a C++ source holding the files of the page of grilex serve
# as byte arrays, so that the program serves them with no file beside it.
# Run as cmake -DOUTPUT=... -DSOURCE_DIR=... -DFILES=index.html,app.js -P Embed.cmake.
set(arrays "")
set(entries "")
set(index 0)
string(REPLACE "," ";" names "${FILES}")
foreach(name IN LISTS names)
  if(name MATCHES "\\.html$")
    set(type "text/html; charset=utf-8")
  elseif(name MATCHES "\\.js$")
    set(type "text/javascript; charset=utf-8")
  elseif(name MATCHES "\\.css$")
    set(type "text/css; charset=utf-8")
  else()
    message(FATAL_ERROR "${name}: no Content-Type known for this kind of file")
  endif()
  file(READ "${SOURCE_DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFile${index}[] = {\n${bytes}0};\n")
  string(APPEND entries "    {\"/${name}\", \"${type}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by Embed.cmake from programs/grilex/web; do not edit.\n"
  "#include \"WebAssets.h\"\n\nnamespace grilex_cli {\n\nnamespace {\n${arrays}}  // namespace\n\n"
  "const WebAsset kWebAssets[] = {\n${entries}};\n"
  "const std::size_t kWebAssetCount = sizeof kWebAssets / sizeof kWebAssets[0];\n\n"
  "}  // namespace grilex_cli\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
