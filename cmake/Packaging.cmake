# Debian packages with `cpack -G DEB` (the package, package-armhf and
# package-arm64 workflows), one per install component:
#   libplumeviddec-quorvane      the plug-in library (with licence and changelog)
#   libplumeviddec-quorvane-dev  its public headers, pkg-config file and CMake package
#   quorvane-tools               qvdec and qvenc
#   gstreamer1.0-quorvane        the GStreamer plug-in (Debian's name for
#                                GStreamer plug-in packages), when built
# Configure with CMAKE_INSTALL_PREFIX=/usr, so that the library directory is
# Debian's multiarch one (lib/x86_64-linux-gnu, lib/arm-linux-gnueabihf,
# lib/aarch64-linux-gnu).
# The dependencies are written out rather than worked out by dpkg-shlibdeps,
# which cannot map the cross toolchain's libraries to the target's packages;
# they are what the Debian 12 toolchain's binaries need. Each package's
# description starts with its one-line summary.
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "the Quorvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME quorvane-${PROJECT_VERSION})

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL QuorvanePlugin QuorvaneDevelopment)
if(TARGET qvdec AND TARGET qvenc)
  list(APPEND CPACK_COMPONENTS_ALL QuorvaneTools)
endif()
if(TARGET gstquorvane)
  list(APPEND CPACK_COMPONENTS_ALL QuorvaneGStreamer)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_CONTACT}")
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QV_HOMEPAGE_URL}")

# The target's Debian architecture: the cross build's, else the machine's.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE STREQUAL "arm-linux-gnueabihf")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
elseif(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE STREQUAL "aarch64-linux-gnu")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_CROSSCOMPILING)
  message(STATUS "packages: no Debian architecture known for ${CMAKE_LIBRARY_ARCHITECTURE}")
endif()

set(QV_DEB_PLUGIN libplumeviddec-quorvane)
# libgcc_s comes with every C++ program and library the toolchain links.
set(QV_DEB_RUNTIME "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1")

set(CPACK_DEBIAN_QUORVANEPLUGIN_PACKAGE_NAME ${QV_DEB_PLUGIN})
set(CPACK_DEBIAN_QUORVANEPLUGIN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_QUORVANEPLUGIN_PACKAGE_DEPENDS "${QV_DEB_RUNTIME}")
set(CPACK_DEBIAN_QUORVANEPLUGIN_DESCRIPTION
  "Quorvane video-decompressor plug-in for a host media framework
The shared library libplumeviddec_quorvane.so, which a host media framework
loads at run time: it registers the video-decompressor component 770, which
decodes the Quorvane variant of ITU-T H.263 and hands out BGRA, 32-bit RGB
and 16-bit pixels.")

set(CPACK_DEBIAN_QUORVANEDEVELOPMENT_PACKAGE_NAME ${QV_DEB_PLUGIN}-dev)
set(CPACK_DEBIAN_QUORVANEDEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_QUORVANEDEVELOPMENT_PACKAGE_DEPENDS "${QV_DEB_PLUGIN} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_QUORVANEDEVELOPMENT_DESCRIPTION
  "Quorvane video-decompressor plug-in: host interface
The C++11 headers of the host interface, a pkg-config file and a CMake
package (find_package(Quorvane)) that give a host the header and the
plug-in's path.")

set(QV_DEB_TOOLS_DEPENDS "${QV_DEB_PLUGIN} (= ${PROJECT_VERSION}), ${QV_DEB_RUNTIME}")
if(TARGET qvdec_lib)
  get_target_property(QV_QVDEC_PNG qvdec_lib QV_PNG_OUTPUT)
  if(QV_QVDEC_PNG)
    string(APPEND QV_DEB_TOOLS_DEPENDS ", libdeflate0 (>= 1.14)")
  endif()
endif()
if(TARGET qv_qvenc)
  get_target_property(QV_QVENC_PNG qv_qvenc QV_PNG_INPUT)
  if(QV_QVENC_PNG)
    string(APPEND QV_DEB_TOOLS_DEPENDS ", libpng16-16 (>= 1.6.2), libyuv0")
  endif()
endif()
# Matroska, where formats/ was built with it: qvdec reads through libwebm,
# qvenc writes through libmatroska and libebml.
set(QV_DEB_TOOLS_READS "IVF, AVI, MP4/QuickTime or raw frames")
set(QV_DEB_TOOLS_WRITES "IVF or AVI files")
if(QV_WITH_MATROSKA AND TARGET qvdec AND TARGET qvenc)
  string(APPEND QV_DEB_TOOLS_DEPENDS
    ", libwebm1 (>= 1.0.0.29), libmatroska7 (>= 1.7.1), libebml5 (>= 1.4.4)")
  set(QV_DEB_TOOLS_READS "IVF, Matroska, AVI, MP4/QuickTime or raw frames")
  set(QV_DEB_TOOLS_WRITES "IVF, Matroska or AVI files")
endif()
set(CPACK_DEBIAN_QUORVANETOOLS_PACKAGE_NAME quorvane-tools)
set(CPACK_DEBIAN_QUORVANETOOLS_PACKAGE_SECTION video)
set(CPACK_DEBIAN_QUORVANETOOLS_PACKAGE_DEPENDS "${QV_DEB_TOOLS_DEPENDS}")
set(CPACK_DEBIAN_QUORVANETOOLS_DESCRIPTION
  "Quorvane video decoder and encoder for the command line
qvdec decodes Quorvane streams to Y4M, YUV, PNG, BGRA or MD5 lines,
through the decoder core or through the installed plug-in, from
${QV_DEB_TOOLS_READS}.
qvenc encodes Y4M, PNG or raw I420 pictures into
${QV_DEB_TOOLS_WRITES} for test content.
The GStreamer plug-in is in gstreamer1.0-quorvane.")

# The GStreamer plug-in holds its own copy of the decoder core, so it
# depends on GStreamer and the C++ runtime only.
set(CPACK_DEBIAN_QUORVANEGSTREAMER_PACKAGE_NAME gstreamer1.0-quorvane)
set(CPACK_DEBIAN_QUORVANEGSTREAMER_PACKAGE_SECTION video)
set(CPACK_DEBIAN_QUORVANEGSTREAMER_PACKAGE_DEPENDS
  "${QV_DEB_RUNTIME}, libglib2.0-0 (>= 2.62), libgstreamer1.0-0 (>= 1.20), libgstreamer-plugins-base1.0-0 (>= 1.20)")
set(CPACK_DEBIAN_QUORVANEGSTREAMER_DESCRIPTION
  "Quorvane video plug-in for GStreamer
libgstquorvane.so: an IVF type finder, the demuxer qvivfdemux and the decoder
qvh3dec, so that every GStreamer application (playbin, decodebin,
gst-play-1.0, gst-discoverer-1.0) plays Quorvane streams in IVF, Matroska,
AVI and QuickTime/MP4 files.")

include(CPack)
