# Decides whether the GStreamer plug-in is built: QV_BUILD_GSTREAMER=AUTO
# builds it when pkg-config finds GStreamer's development files for the
# target (and the tools, whose IVF parsing it uses, are built); ON requires
# them; OFF leaves it out. Sets QV_GSTREAMER_FOUND and the imported target
# PkgConfig::QV_GST (and PkgConfig::QV_GST_APP for the tests).
set(QV_GSTREAMER_FOUND OFF)
string(TOUPPER "${QV_BUILD_GSTREAMER}" qv_gst_mode)
if(qv_gst_mode STREQUAL "OFF")
  return()
endif()
if(NOT QV_BUILD_TOOLS)
  if(qv_gst_mode STREQUAL "ON")
    message(FATAL_ERROR "QV_BUILD_GSTREAMER=ON needs QV_BUILD_TOOLS=ON")
  endif()
  return()
endif()

# A cross build must not take the build machine's GStreamer: pkg-config
# looks only in the target's folders, unless the caller has chosen them.
if(CMAKE_CROSSCOMPILING AND NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                  OUTPUT_VARIABLE qv_target OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${qv_target}/pkgconfig:/usr/${qv_target}/lib/pkgconfig")
endif()

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(QV_GST QUIET IMPORTED_TARGET
    gstreamer-1.0>=1.20 gstreamer-base-1.0>=1.20 gstreamer-video-1.0>=1.20)
endif()
if(QV_GST_FOUND)
  set(QV_GSTREAMER_FOUND ON)
  # The element tests collect pictures with appsink.
  pkg_check_modules(QV_GST_APP QUIET IMPORTED_TARGET gstreamer-app-1.0>=1.20)
  message(STATUS "GStreamer plug-in: building (GStreamer ${QV_GST_gstreamer-1.0_VERSION})")
elseif(qv_gst_mode STREQUAL "ON")
  message(FATAL_ERROR "QV_BUILD_GSTREAMER=ON, but GStreamer's development files "
                      "(gstreamer-1.0, gstreamer-base-1.0, gstreamer-video-1.0) were not found")
else()
  message(STATUS "GStreamer plug-in: not built (GStreamer's development files not found)")
endif()
