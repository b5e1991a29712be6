# Sourced by bench/arm/run.sh after lib.sh: the peers for the 32-bit target
# in build/arm/peers/ (include/, lib/), fetched at run time and never
# installed: Debian's armhf libmpeg2 and libturbojpeg with their headers
# (downloaded and unpacked), and libyuv built from its Debian source with
# NEON (Debian's armhf build has no NEON: its baseline is VFPv3-D16).

# apt downloads armhf packages only when dpkg knows the architecture: it is
# added (with a note) when missing, as the armhf build's prerequisites do.
arm_enable_armhf() {
    dpkg --print-foreign-architectures | grep -qx armhf && return 0
    echo "bench/arm: the armhf peers need the armhf architecture in dpkg;" \
        "adding it (dpkg --add-architecture armhf && apt-get update)" >&2
    dpkg --add-architecture armhf
    apt-get "${arm_apt[@]}" update >/dev/null
}

arm_fetch_debs() {
    local debs=$arm_out/src/debs log=$arm_out/download.log
    mkdir -p "$debs/root" "$arm_out/peers/include" "$arm_out/peers/lib"
    arm_enable_armhf
    if ! (cd "$debs" && apt-get "${arm_apt[@]}" download libmpeg2-4:armhf libmpeg2-4-dev:armhf \
        libturbojpeg0:armhf libturbojpeg0-dev:armhf) >"$log" 2>&1; then
        echo "bench/arm: downloading the armhf peers failed:" >&2
        cat "$log" >&2
        return 1
    fi
    local deb
    for deb in "$debs"/*.deb; do dpkg -x "$deb" "$debs/root"; done
    cp -r "$debs/root/usr/include/." "$arm_out/peers/include/"
    cp -P "$debs"/root/usr/lib/arm-linux-gnueabihf/lib{mpeg2,turbojpeg}.so* "$arm_out/peers/lib/"
}

arm_build_libyuv() {
    local source build=$arm_out/src/libyuv-build
    arm_enable_deb_src
    if ! (cd "$arm_out/src" && apt-get "${arm_apt[@]}" source libyuv) >"$arm_out/source.log" 2>&1; then
        echo "bench/arm: fetching libyuv's source package failed:" >&2
        cat "$arm_out/source.log" >&2
        return 1
    fi
    source=$(find "$arm_out/src" -maxdepth 1 -type d -name 'libyuv-*' | head -n 1)
    # Debian's flags for the library (-O2), with NEON.
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armhf-toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O2 -mfpu=neon" -DCMAKE_CXX_FLAGS="-O2 -mfpu=neon" \
        -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=TRUE -Wno-dev >"$arm_out/libyuv-configure.log" 2>&1
    cmake --build "$build" --target yuv >/dev/null
    cp -r "$source/include/." "$arm_out/peers/include/"
    cp "$build/libyuv.a" "$arm_out/peers/lib/"
}

arm_fetch_peers() {
    [ -f "$arm_out/peers/lib/libyuv.a" ] && [ -f "$arm_out/peers/lib/libmpeg2.so.0" ] && return 0
    command -v cmake >/dev/null && command -v ninja >/dev/null ||
        apt-get "${arm_apt[@]}" install -y --no-install-recommends cmake ninja-build
    arm_fetch_debs
    arm_build_libyuv
}
