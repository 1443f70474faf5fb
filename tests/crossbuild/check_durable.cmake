# SPDX-License-Identifier: MIT
# A save that returned true must survive a power cut: the new file is
# flushed before it is renamed over the old one, and the folder after the
# rename, so that the rename itself is on the disk. Runs one save of the
# load host under strace and reads the order of those calls.
#   cmake -DSTRACE=... -DHOST=... -DLIBRARY=... -DLOG=... -P check_durable.cmake
execute_process(
  COMMAND ${STRACE} -f -e trace=rename,renameat,renameat2,fsync,fdatasync -o ${LOG} ${HOST}
          separator ${LIBRARY} C
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the save under strace failed (${rc})")
endif()
file(STRINGS ${LOG} calls REGEX "rename|sync")
set(seen "")
foreach(call ${calls})
  if(call MATCHES "rename.*separator\\.txt\".*= 0")
    string(APPEND seen "R")
  elseif(call MATCHES "sync\\([0-9]+\\) *= 0")
    string(APPEND seen "S")
  endif()
endforeach()
if(NOT seen MATCHES "SRS")
  message(FATAL_ERROR "the save did not flush the file before the rename and the folder after "
                      "it (calls: ${seen}; S a flush, R the rename):\n${calls}")
endif()
message(STATUS "flushed, renamed, flushed: ${seen}")
