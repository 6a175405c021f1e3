# One ES module of the API and the emscripten module it drives: the API's
# import of the core is replaced by the core itself, whose own export goes.
#   cmake -DCORE=core.mjs -DAPI=api/xbmfilter.mjs -DNAME=createXbmfilterCore -DOUT=xbmfilter.mjs -P assemble.cmake
file(READ ${CORE} core)
file(READ ${API} api)
string(REPLACE "export default ${NAME};" "" core "${core}")
string(REGEX MATCH "import ${NAME} from \"[^\"]*\";\n" import "${api}")
if(import STREQUAL "")
  message(FATAL_ERROR "${API} does not import ${NAME}")
endif()
string(REPLACE "${import}" "${core}\n" api "${api}")
file(WRITE ${OUT}.tmp "${api}")
file(RENAME ${OUT}.tmp ${OUT})
