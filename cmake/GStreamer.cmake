# Whether the GStreamer plug-in is built: QV_BUILD_GSTREAMER is AUTO (when
# pkg-config finds GStreamer's development files for the target), ON (they
# are required) or OFF. Sets QV_GSTREAMER_FOUND and the imported targets PkgConfig::QV_GST
# (and PkgConfig::QV_GST_TEST, appsink and the test harness, for the tests).
set(QV_GSTREAMER_FOUND FALSE)
string(TOUPPER "${QV_BUILD_GSTREAMER}" qv_gst_mode)
# The fuzzers' build instruments the core, which a plug-in loaded by
# GStreamer's uninstrumented programs could not link.
if(qv_gst_mode STREQUAL "OFF" OR QV_BUILD_FUZZ)
  return()
endif()

# A cross build must not take the build machine's GStreamer: pkg-config
# looks only in the target's folders, unless the caller has chosen them.
if(CMAKE_CROSSCOMPILING AND NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                  OUTPUT_VARIABLE qv_target OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${qv_target}/pkgconfig:/usr/${qv_target}/lib/pkgconfig")
endif()

set(QV_GST_USABLE FALSE)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(QV_GST QUIET IMPORTED_TARGET
    gstreamer-1.0>=1.20 gstreamer-base-1.0>=1.20 gstreamer-video-1.0>=1.20)
  set(QV_GST_USABLE ${QV_GST_FOUND})
endif()
qv_optional_part(QV_BUILD_GSTREAMER QV_GST_USABLE "GStreamer"
                 "the GStreamer plug-in and its tests"
                 "apt-get install libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev")
set(QV_GSTREAMER_FOUND ${QV_BUILD_GSTREAMER_RESOLVED})
if(QV_GSTREAMER_FOUND)
  pkg_check_modules(QV_GST_TEST QUIET IMPORTED_TARGET
    gstreamer-app-1.0>=1.20 gstreamer-check-1.0>=1.20)
endif()
