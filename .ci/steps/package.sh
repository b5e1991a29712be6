#!/usr/bin/env bash
# Debian packages: made for amd64 and, from the cross builds, for armhf and
# arm64; each one's fields and file list checked. The amd64 packages are
# installed on this machine with apt, their qvdec decodes the corpus to its
# stored per-frame MD5s and the sample (the main command's PNG frames, and
# through the installed plug-in), then they are removed again. The armhf and
# arm64 packages are unpacked into a scratch folder, and their qvdec does the
# same under the emulator; their plug-ins' pictures must equal the amd64 ones.
# Every installed program and library needs only libraries of the packages
# its own package depends on, and the tools depend on no GStreamer library.
# The reference host of examples/host is built against the installed amd64
# packages (CMake package and pkg-config) and against the unpacked armhf and
# arm64 ones, and run (armhf under the emulator on a Cortex-A15 and a
# Cortex-R5F, arm64 on a Cortex-A53).
set -euo pipefail
# (No grep -q after a pipe: it would end the writer early, and pipefail
# would count that as a failure.)
cd "$(dirname "$0")/../.."

version=$(sed -n 's/^project(quorvane .*VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no project version in CMakeLists.txt"; exit 1; }
cmake --workflow --preset package --fresh >/dev/null
cmake --workflow --preset package-armhf --fresh >/dev/null
cmake --workflow --preset package-arm64 --fresh >/dev/null

scratch=$(mktemp -d)
installed=0
cleanup() {
  if [ $installed = 1 ]; then
    apt-get -o DPkg::Lock::Timeout=900 remove -y -qq quorvane-tools gstreamer1.0-quorvane \
      libplumeviddec-quorvane-dev libplumeviddec-quorvane >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() { echo "package: $*"; exit 1; }

# check_packages DIR ARCH MULTIARCH: the three packages, their architecture,
# their exact file lists, the plug-in's ELF machine, its one export and its
# version text.
check_packages() {
  local dir=$1 arch=$2 ma=$3 machine=$4
  declare -A files=(
    [libplumeviddec-quorvane]="./usr/lib/$ma/libplumeviddec_quorvane.so
./usr/share/doc/quorvane/CHANGELOG.md
./usr/share/doc/quorvane/LICENSE"
    [libplumeviddec-quorvane-dev]="./usr/include/quorvane/QuorvaneHostInterface.h
./usr/include/quorvane/framework/IAllocator.h
./usr/lib/$ma/cmake/Quorvane/QuorvaneConfig.cmake
./usr/lib/$ma/cmake/Quorvane/QuorvaneConfigVersion.cmake
./usr/lib/$ma/pkgconfig/plumeviddec_quorvane.pc
./usr/share/doc/quorvane/HOST.md"
    [quorvane-tools]="./usr/bin/qvdec
./usr/bin/qvenc
./usr/share/man/man1/qvdec.1
./usr/share/man/man1/qvenc.1")
  # The GStreamer plug-in has a package of its own where its development
  # files were found: natively in CI, never in the cross build.
  if [ "$arch" = amd64 ] && pkg-config --exists gstreamer-video-1.0; then
    files[gstreamer1.0-quorvane]="./usr/lib/$ma/gstreamer-1.0/libgstquorvane.so"
  fi
  local name deb
  for name in "${!files[@]}"; do
    deb="$dir/${name}_${version}_${arch}.deb"
    [ -f "$deb" ] || fail "$deb was not made"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb: not $arch"
    local listed
    listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
    [ "$listed" = "$(sort <<<"${files[$name]}")" ] || fail "$deb holds:
$listed"
    echo "$(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $(dpkg-deb -f "$deb" Depends)"
    sed 's/^/    /' <<<"$listed"
  done
  mkdir -p "$scratch/$arch"
  for deb in "$dir"/*_"${arch}".deb; do dpkg-deb -x "$deb" "$scratch/$arch"; done
  local lib="$scratch/$arch/usr/lib/$ma/libplumeviddec_quorvane.so"
  readelf -h "$lib" | grep "Machine:.*$machine" >/dev/null || fail "$lib is not for $machine"
  readelf -h "$scratch/$arch/usr/bin/qvdec" | grep "Machine:.*$machine" >/dev/null ||
    fail "qvdec is not for $machine"
  local exports
  exports=$(readelf --dyn-syms -W "$lib" | awk '$5 ~ /GLOBAL|WEAK/ && $7 != "UND" {print $8}')
  [ "$exports" = "_Z18RegisterComponentsP19IRegistrationBroker" ] ||
    fail "$lib exports: $exports"
  strings "$lib" | grep -x "@(#)Quorvane $version" >/dev/null || fail "$lib carries no version text"
}

# decode NAME QVDEC [EMULATOR...]: the corpus to its stored MD5s, the
# sample to 60 PNG frames, and the sample's MD5 through the plug-in found
# from qvdec's own place (printed, for comparison across architectures).
decode() {
  local name=$1
  shift
  local stream
  for stream in tests/streams/*.ivf; do
    "$@" "$stream" -q --muxer framemd5 | diff -q - "${stream%.ivf}.md5" >/dev/null ||
      fail "$name: $stream does not decode to its MD5s"
  done
  "$@" samples/astronaut.ivf -q -o "$scratch/$name-png/frame_%04d.png"
  [ "$(ls "$scratch/$name-png" | wc -l)" = 60 ] || fail "$name: not 60 PNG frames"
  "$@" samples/astronaut.ivf -q --plugin --muxer md5
}

# example_host NAME CMAKE-ARGS...: the reference host of examples/host built
# against the packages; run_example_host NAME LABEL [EMULATOR...] runs it on
# a stream with size changes, where every frame must decode and every block
# come back.
example_host() {
  local name=$1
  shift
  cmake -S examples/host -B "$scratch/host-$name" -G Ninja "$@" >/dev/null
  cmake --build "$scratch/host-$name" >/dev/null
}
run_example_host() {
  local name=$1 label=$2
  shift 2
  local said
  said=$("$@" "$scratch/host-$name/host" tests/streams/sizes.ivf)
  [[ "$said" == *": 11 frames, 11 decoded, 0 failed, 4 size changes, 0 blocks left" ]] ||
    fail "$name: the reference host said: $said"
  echo "reference host ($label): ${said#host: }"
}

check_packages build/package amd64 x86_64-linux-gnu X86-64
check_packages build/package-armhf armhf arm-linux-gnueabihf ARM
check_packages build/package-arm64 arm64 aarch64-linux-gnu AArch64

installed=1
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --reinstall \
  ./build/package/*_"${version}"_amd64.deb >/dev/null
plugin=$(pkg-config --variable=plugin plumeviddec_quorvane)
[ "$(realpath -e "$plugin")" = /usr/lib/x86_64-linux-gnu/libplumeviddec_quorvane.so ] ||
  fail "pkg-config names '$plugin', not the installed plug-in"
/usr/bin/qvdec --version |
  grep -x "plug-in $version ('/usr/lib/x86_64-linux-gnu/libplumeviddec_quorvane.so')" >/dev/null ||
  fail "installed qvdec --version does not name the installed plug-in"
# check_needs DEB: each ELF file the installed package holds needs only
# libraries that belong to the packages its Depends field names.
check_needs() {
  local deb=$1 depends file lib path owner
  depends=" $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/,/ /g') "
  for file in $(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}'); do
    readelf -h "$file" >/dev/null 2>&1 || continue
    for lib in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      path=$(ldd "$file" | awk -v lib="$lib" '$1 == lib {print $3}')
      [ -n "$path" ] && [ "$path" != "not" ] || fail "$file: $lib not found"
      # dpkg knows a library by the path it installed, before or after the
      # merged /usr's links are followed.
      owner=$( { dpkg -S "$path" || dpkg -S "$(realpath "$path")"; } 2>/dev/null |
               awk -F: 'NR == 1 {print $1}') || true
      case "$depends" in
        *" $owner "*) ;;
        *) fail "$file needs $lib of $owner, which $(basename "$deb") does not depend on" ;;
      esac
    done
  done
}
for deb in ./build/package/*_"${version}"_amd64.deb; do check_needs "$deb"; done
tools_deb=./build/package/quorvane-tools_"${version}"_amd64.deb
case "$(dpkg-deb -f "$tools_deb" Depends)" in
  *gstreamer*|*glib*) fail "quorvane-tools depends on GStreamer: $(dpkg-deb -f "$tools_deb" Depends)" ;;
esac
if ldd /usr/bin/qvdec /usr/bin/qvenc | grep -i -E 'gst|glib' >/dev/null; then
  fail "the installed tools load GStreamer libraries"
fi
echo "installed packages: each file needs only its package's dependencies; the tools no GStreamer"

amd64=$(decode amd64 /usr/bin/qvdec)
echo "installed amd64 qvdec: corpus MD5s, 60 PNG frames; through the plug-in $amd64"
for way in find_package pkg-config; do
  example_host "amd64-$way" -DQUORVANE_WITH=$way
  run_example_host "amd64-$way" "installed amd64 packages, $way"
done

# The emulator line of cmake/CrossLinux.cmake, for each cross build: its
# qvdec on the corpus and the sample, then the reference host built with the
# unpacked packages' CMake package, found at their place, and run on each
# CPU named.
cross() {
  local arch=$1 qemu=$2 triple=$3 md5 cpu
  shift 3
  local sysroot=(-L "/usr/$triple" -E "LD_LIBRARY_PATH=/usr/$triple/lib")
  md5=$(decode "$arch" "$qemu" "${sysroot[@]}" "$scratch/$arch/usr/bin/qvdec")
  echo "unpacked $arch qvdec: corpus MD5s, 60 PNG frames; through the plug-in $md5"
  [ "$amd64" = "$md5" ] || fail "the $arch plug-in's pictures differ from the amd64 ones"
  example_host "$arch" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$arch-toolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$scratch/$arch/usr" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  for cpu in "$@"; do
    run_example_host "$arch" "unpacked $arch packages, $cpu" "$qemu" -cpu "$cpu" "${sysroot[@]}"
  done
}
cross armhf qemu-arm arm-linux-gnueabihf cortex-a15 cortex-r5f
cross arm64 qemu-aarch64 aarch64-linux-gnu cortex-a53
