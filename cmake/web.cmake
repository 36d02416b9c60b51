# The browser build (emscripten): the dependencies scripts/web.sh built from Debian's source
# packages, listed in VORLAND_WEB_DEPS_FILE, as the same imported targets and variables the
# desktop gets from find_package, so the libraries' own CMake does not change. There is no curl
# (the browser fetches) and no thread library (everything runs on the browser's main loop).
if(NOT VORLAND_WEB_DEPS_FILE OR NOT EXISTS "${VORLAND_WEB_DEPS_FILE}")
  message(FATAL_ERROR "the browser build takes its dependencies from scripts/web.sh: run it instead of cmake")
endif()
include(${VORLAND_WEB_DEPS_FILE})

function(vorland_web_archive target prefix archive include)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${prefix}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES ${include})
endfunction()

vorland_web_archive(SQLite::SQLite3 ${VORLAND_WEB_DEP_SQLITE3} libsqlite3.a ${VORLAND_WEB_DEP_SQLITE3}/include)
vorland_web_archive(ZLIB::ZLIB ${VORLAND_WEB_DEP_ZLIB} libz.a ${VORLAND_WEB_DEP_ZLIB}/include)
vorland_web_archive(PkgConfig::STB ${VORLAND_WEB_DEP_STB} libstb.a ${VORLAND_WEB_DEP_STB}/include)
vorland_web_archive(vorland_web_bullet ${VORLAND_WEB_DEP_BULLET} libbullet.a ${VORLAND_WEB_DEP_BULLET}/include)
set(BULLET_INCLUDE_DIRS ${VORLAND_WEB_DEP_BULLET}/include)
set(BULLET_LIBRARIES vorland_web_bullet)
vorland_web_archive(SDL2::SDL2 ${VORLAND_WEB_DEP_LIBSDL2} libSDL2.a ${VORLAND_WEB_DEP_LIBSDL2}/include/SDL2)
# Linked by its path: emscripten reads -lSDL2_mixer as a request for a port.
vorland_web_archive(SDL2_mixer::SDL2_mixer ${VORLAND_WEB_DEP_LIBSDL2_MIXER} libSDL2_mixer.a
  ${VORLAND_WEB_DEP_LIBSDL2_MIXER}/include/SDL2)
set_target_properties(SDL2_mixer::SDL2_mixer PROPERTIES INTERFACE_LINK_LIBRARIES SDL2::SDL2)

add_library(glm::glm INTERFACE IMPORTED GLOBAL)
target_include_directories(glm::glm SYSTEM INTERFACE ${VORLAND_WEB_DEP_HEADERS}/include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${VORLAND_WEB_DEP_HEADERS}/include)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# C++ exceptions are caught here and there (the JSON reader, the store); emscripten's are off
# unless asked for, at compile and link time alike.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
