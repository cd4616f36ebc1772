# SPDX-License-Identifier: MIT
# The Windows tree: every program of this build goes to one folder, beside the
# DLL (whose own differences are the core's windows variant), since Windows
# looks for a program's DLLs there. Besides the DLL and its MinGW import
# library, the tree makes an import library for MSVC, the example host, and
# the zip that holds them (Quenvale-VERSION-win32.zip or -win64.zip).
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# MSVC's import library, from the same .def file as the DLL's exports.
find_program(QUENVALE_DLLTOOL llvm-dlltool-14 REQUIRED)
set(QUENVALE_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/Quenvale.lib)
add_custom_command(OUTPUT ${QUENVALE_MSVC_IMPORT_LIBRARY}
  COMMAND ${QUENVALE_DLLTOOL} -m ${QUENVALE_DLLTOOL_MACHINE} -d ${PROJECT_SOURCE_DIR}/src/quenvale.def
          -l ${QUENVALE_MSVC_IMPORT_LIBRARY}
  DEPENDS ${PROJECT_SOURCE_DIR}/src/quenvale.def
  VERBATIM)
add_custom_target(quenvale_msvc_import_library ALL DEPENDS ${QUENVALE_MSVC_IMPORT_LIBRARY})
install(FILES ${QUENVALE_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

# The example host, linked through the MinGW import library; the GCC runtime
# linked in, so that it needs nothing but the DLL beside it, and stripped, as
# the DLL is.
add_executable(quenvale_example_host ${PROJECT_SOURCE_DIR}/examples/host.c)
set_target_properties(quenvale_example_host PROPERTIES OUTPUT_NAME quenvale-example)
target_link_libraries(quenvale_example_host PRIVATE quenvale)
target_link_options(quenvale_example_host PRIVATE -static-libgcc -s)

# The zip: one folder named as the zip, with bin/ (the DLL and the example
# host), lib/ (both import libraries), include/, the VST3 bundle with this
# architecture's module (Quenvale.vst3/Contents/x86-win or x86_64-win) and a
# README.md whose guide is include/README.md's section for hosts, as it stands
# there.
set(QUENVALE_ZIP_NAME Quenvale-${PROJECT_VERSION}-${QUENVALE_WINDOWS_ARCH})
set(QUENVALE_ZIP ${PROJECT_BINARY_DIR}/${QUENVALE_ZIP_NAME}.zip)
set(zip_stage ${PROJECT_BINARY_DIR}/zip)
set(zip_folder ${zip_stage}/${QUENVALE_ZIP_NAME})
set(interface_page ${PROJECT_SOURCE_DIR}/include/README.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${interface_page})
file(READ ${interface_page} interface_text)
string(REGEX MATCH "<!-- The zips' README.md begins here[^\n]*\n(.*)<!-- The zips' README.md ends here" matched
       "${interface_text}")
if(NOT matched)
  message(FATAL_ERROR "${interface_page}: no section between the markers of the zips' README.md")
endif()
set(QUENVALE_HOST_GUIDE "${CMAKE_MATCH_1}")
math(EXPR QUENVALE_WINDOWS_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-zip-README.md.in ${zip_stage}/README.md @ONLY)
add_custom_command(OUTPUT ${QUENVALE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_folder} ${QUENVALE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}/bin ${zip_folder}/lib ${zip_folder}/include
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quenvale> $<TARGET_FILE:quenvale_example_host> ${zip_folder}/bin
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:quenvale> ${QUENVALE_MSVC_IMPORT_LIBRARY} ${zip_folder}/lib
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/include/quenvale.h ${zip_folder}/include
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_stage}/README.md ${zip_folder}
  COMMAND ${CMAKE_COMMAND} -E copy_directory $<TARGET_FILE_DIR:quenvale_vst3>/../.. ${zip_folder}/Quenvale.vst3
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_stage}
          ${CMAKE_COMMAND} -E tar cf ${QUENVALE_ZIP} --format=zip --mtime=2000-01-01 ${QUENVALE_ZIP_NAME}
  DEPENDS quenvale quenvale_example_host quenvale_vst3 ${QUENVALE_MSVC_IMPORT_LIBRARY} ${PROJECT_SOURCE_DIR}/include/quenvale.h
          ${zip_stage}/README.md
  VERBATIM)
add_custom_target(quenvale_windows_zip ALL DEPENDS ${QUENVALE_ZIP})
