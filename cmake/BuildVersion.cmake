# Script mode (cmake -P): writes OUT, a C++ file defining eng::cli::BuildVersion(), from
# PROJECT_VERSION and `git describe` of SOURCE_DIR. Without git, or outside a work tree (a source
# archive), the version is the project version alone. OUT is touched only when its text changes.
set(version "${PROJECT_VERSION}")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --tags --always --dirty
                  OUTPUT_VARIABLE described RESULT_VARIABLE failed ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  # Only what describe prints (tag, commit, -dirty): nothing that could end the C++ string.
  if(NOT failed AND described MATCHES "^[A-Za-z0-9._+-]+$")
    set(version "${PROJECT_VERSION} (${described})")
  endif()
endif()
set(text "// Made by cmake/BuildVersion.cmake at build time.\n#include \"engine/cli/CommandLine.h\"\n\nconst char* eng::cli::BuildVersion() {\n    return \"${version}\";\n}\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE "${OUT}" "${text}")
endif()
