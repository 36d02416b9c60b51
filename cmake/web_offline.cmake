# Run after each browser build (app/CMakeLists.txt): copies the web app manifest next to the game
# and writes the service worker with the build's stamp, the first 16 hex digits of a SHA-256 over
# the files it keeps. Each file is written only when its content changes, so an unchanged build
# keeps its stamp and its files' dates.
#   cmake -DBUILD=<build folder> -DSOURCE=<platform/backends/web> -P web_offline.cmake
set(files index.html index.js index.wasm index.data manifest.webmanifest icons/192x192.png icons/512x512.png)

function(write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

file(READ ${SOURCE}/manifest.webmanifest manifest)
write_if_changed(${BUILD}/manifest.webmanifest "${manifest}")

set(sums "")
foreach(f ${files})
  if(NOT EXISTS ${BUILD}/${f})
    message(FATAL_ERROR "web_offline: ${BUILD}/${f} is missing")
  endif()
  file(SHA256 ${BUILD}/${f} sum)
  string(APPEND sums "${sum}  ${f}\n")
endforeach()
string(SHA256 stamp "${sums}")
string(SUBSTRING ${stamp} 0 16 stamp)

file(READ ${SOURCE}/sw.js worker)
string(REPLACE "@VORLAND_BUILD_STAMP@" "${stamp}" worker "${worker}")
write_if_changed(${BUILD}/sw.js "${worker}")
