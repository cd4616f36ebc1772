# SPDX-License-Identifier: MIT
# Installs the header, the library, a CMake package and a pkg-config file, and
# names the folders and components every install rule of the tree uses:
# runtime (the library), development (header, development link, CMake and
# pkg-config files), command, plugins and python.
include(CMakePackageConfigHelpers)

# Relative to the prefix. Hosts look in lib/ladspa, lib/lv2 and lib/vst3
# whatever the system's library folder; a distribution may want others.
set(QUENVALE_INSTALL_LADSPADIR lib/ladspa CACHE STRING "Where the LADSPA plug-in is installed, relative to the prefix")
set(QUENVALE_INSTALL_LV2DIR lib/lv2 CACHE STRING "Where the LV2 bundle is installed, relative to the prefix")
set(QUENVALE_INSTALL_VST3DIR lib/vst3 CACHE STRING "Where the VST3 bundle is installed, relative to the prefix")

# libquenvale.so.X.Y.Z (the version in project()) with the SONAME
# libquenvale.so.1, which hosts load, and the development link libquenvale.so,
# which linkers find. The Windows DLL keeps its one name, Quenvale.dll.
if(NOT WIN32)
  set_target_properties(quenvale PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

install(TARGETS quenvale EXPORT QuenvaleTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES include/quenvale.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

set(QUENVALE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quenvale)
install(EXPORT QuenvaleTargets NAMESPACE Quenvale:: DESTINATION ${QUENVALE_CMAKE_DIR} COMPONENT development)
configure_package_config_file(cmake/QuenvaleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuenvaleConfig.cmake
  INSTALL_DESTINATION ${QUENVALE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuenvaleConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuenvaleConfig.cmake ${PROJECT_BINARY_DIR}/QuenvaleConfigVersion.cmake
  DESTINATION ${QUENVALE_CMAKE_DIR} COMPONENT development)

# The name that -l takes: the library's output name (Quenvale on Windows,
# whose import library is libQuenvale.dll.a), else the target's.
get_target_property(QUENVALE_PC_LINK_NAME quenvale OUTPUT_NAME)
if(NOT QUENVALE_PC_LINK_NAME)
  set(QUENVALE_PC_LINK_NAME quenvale)
endif()
# The .pc file names the prefix the install is made to (cmake --install
# --prefix may differ from the configured one) as plain paths, which
# pkg-config then drops where they are the compiler's own (/usr/include).
# The prefix is left for the install to fill in.
set(QUENVALE_PC_PREFIX @CMAKE_INSTALL_PREFIX@)
configure_file(cmake/quenvale.pc.in ${PROJECT_BINARY_DIR}/quenvale.pc.in @ONLY)
install(CODE "configure_file(\"${PROJECT_BINARY_DIR}/quenvale.pc.in\" \"${PROJECT_BINARY_DIR}/quenvale.pc\" @ONLY)"
        COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/quenvale.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# Programs linked against the library find it under /usr/local only once the
# loader's cache knows it: refreshed when root installs to the machine itself
# (not under DESTDIR, as packages are built) in a folder the cache covers.
if(NOT WIN32)
  install(CODE "
    execute_process(COMMAND id -u OUTPUT_VARIABLE quenvale_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND quenvale_uid STREQUAL \"0\"
       AND CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?/?$\")
      message(STATUS \"Running ldconfig\")
      execute_process(COMMAND ldconfig)
    endif()" COMPONENT runtime)
endif()

# Removes what the last install wrote, as listed in install_manifest.txt.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -D MANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing the installed files")
