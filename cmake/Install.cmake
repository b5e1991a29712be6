# What `cmake --install` puts in place, with GNUInstallDirs (on Debian with
# the /usr prefix the library directory is lib/<multiarch>), in three
# components that the Debian packages follow:
#   QuorvanePlugin       the plug-in library, the licence and the changelog
#   QuorvaneDevelopment  the public headers, pkg-config file, CMake package and
#                        the integrator's guide (HOST.md)
#   QuorvaneTools        qvdec and qvenc
#   QuorvaneGStreamer    the GStreamer plug-in
include(CMakePackageConfigHelpers)

set(QV_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/quorvane)
set(QV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvane)
set(QV_INSTALL_PLUGIN ${CMAKE_INSTALL_LIBDIR}/libplumeviddec_quorvane.so)

# The plug-in: a library that a host loads at run time.
install(TARGETS plumeviddec_quorvane
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT QuorvanePlugin)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT QuorvanePlugin)

# The public header with the allocator interface it includes, kept at the
# same relative path so that the header finds it next to itself.
install(FILES ${PROJECT_SOURCE_DIR}/plugin/QuorvaneHostInterface.h
  DESTINATION ${QV_INSTALL_INCLUDEDIR} COMPONENT QuorvaneDevelopment)
install(FILES ${PROJECT_SOURCE_DIR}/framework/IAllocator.h
  DESTINATION ${QV_INSTALL_INCLUDEDIR}/framework COMPONENT QuorvaneDevelopment)
install(FILES ${PROJECT_SOURCE_DIR}/HOST.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT QuorvaneDevelopment)

# pkg-config: relocatable, the prefix found from the file's own directory.
file(RELATIVE_PATH QV_PC_PREFIX_FROM_PCDIR /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" QV_PC_PREFIX_FROM_PCDIR "${QV_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/plumeviddec_quorvane.pc.in
  ${PROJECT_BINARY_DIR}/plumeviddec_quorvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/plumeviddec_quorvane.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT QuorvaneDevelopment)

# CMake package: find_package(Quorvane) gives Quorvane::headers and
# Quorvane::plugin, relocatable as well.
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuorvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuorvaneConfig.cmake
  INSTALL_DESTINATION ${QV_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR QV_INSTALL_PLUGIN)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuorvaneConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuorvaneConfig.cmake
  ${PROJECT_BINARY_DIR}/QuorvaneConfigVersion.cmake
  DESTINATION ${QV_INSTALL_CMAKEDIR} COMPONENT QuorvaneDevelopment)

if(TARGET qvdec AND TARGET qvenc)
  install(TARGETS qvdec qvenc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT QuorvaneTools)
endif()

# The GStreamer plug-in, in the folder where GStreamer looks for plug-ins.
if(TARGET gstquorvane)
  install(TARGETS gstquorvane LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/gstreamer-1.0
    COMPONENT QuorvaneGStreamer)
endif()
