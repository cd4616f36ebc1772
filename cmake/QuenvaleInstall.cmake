# SPDX-License-Identifier: MIT
# Installs the header, the library, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

# libquenvale.so.X.Y.Z (the version in project()) with the SONAME
# libquenvale.so.1, which hosts load, and the development link libquenvale.so,
# which linkers find. The Windows DLL keeps its one name, Quenvale.dll.
if(NOT WIN32)
  set_target_properties(quenvale PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

install(TARGETS quenvale EXPORT QuenvaleTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/quenvale.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(QUENVALE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quenvale)
install(EXPORT QuenvaleTargets NAMESPACE Quenvale:: DESTINATION ${QUENVALE_CMAKE_DIR})
configure_package_config_file(cmake/QuenvaleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuenvaleConfig.cmake
  INSTALL_DESTINATION ${QUENVALE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuenvaleConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuenvaleConfig.cmake ${PROJECT_BINARY_DIR}/QuenvaleConfigVersion.cmake
  DESTINATION ${QUENVALE_CMAKE_DIR})

# The name that -l takes: the library's output name (Quenvale on Windows,
# whose import library is libQuenvale.dll.a), else the target's.
get_target_property(QUENVALE_PC_LINK_NAME quenvale OUTPUT_NAME)
if(NOT QUENVALE_PC_LINK_NAME)
  set(QUENVALE_PC_LINK_NAME quenvale)
endif()
# Relocatable: the prefix is found from where the .pc file itself lies.
file(RELATIVE_PATH QUENVALE_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/quenvale.pc.in ${PROJECT_BINARY_DIR}/quenvale.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quenvale.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
