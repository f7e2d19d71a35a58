# Run at every build (cmake -P): writes OUT, a C++ include naming the git commit the program
# is built from, or nothing outside a checkout. The file is rewritten only when its text
# changes, so an unchanged commit rebuilds nothing.
#   -DSOURCE_DIR=... -DOUT=... [-DGIT_EXECUTABLE=...]
set(commit "")
if(GIT_EXECUTABLE AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
    OUTPUT_VARIABLE head
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
    set(commit "${head}")
    # Tracked files changed since that commit: the program is not quite that commit.
    execute_process(
      COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changes
      ERROR_QUIET
      RESULT_VARIABLE rc)
    if(rc EQUAL 0 AND NOT changes STREQUAL "")
      set(commit "${commit} with local changes")
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT "${OUT}" CONTENT "#define VANTOREL_BUILD_COMMIT \"${commit}\"\n")
