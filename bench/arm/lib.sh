# Shared by bench/arm/run.sh and bench/arm/check.sh (sourced from the
# repository's root): the instruction-counting plug-in, the counting
# programs and one counted run.
arm_out=$PWD/build/arm
arm_sysroot=/usr/arm-linux-gnueabihf
arm_apt=(-o DPkg::Lock::Timeout=900)
mkdir -p "$arm_out/src"

# The plug-in is built against qemu's plug-in header, which only qemu's
# source package has: apt needs deb-src lines, made from the machine's
# Debian deb lines when it has none.
arm_enable_deb_src() {
    [ -n "$(apt-cache showsrc qemu 2>/dev/null)" ] && return 0
    local deb822=/etc/apt/sources.list.d/debian.sources
    if [ -f "$deb822" ]; then
        sed 's/^Types: deb$/Types: deb-src/' "$deb822" >/etc/apt/sources.list.d/qv-deb-src.sources
    else
        sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list \
            >/etc/apt/sources.list.d/qv-deb-src.list
    fi
    apt-get "${arm_apt[@]}" update >/dev/null
}

# Installs what the counting needs on a fresh machine.
arm_install_tools() {
    local need=()
    command -v qemu-arm >/dev/null || need+=(qemu-user)
    command -v arm-linux-gnueabihf-g++ >/dev/null || need+=(g++-arm-linux-gnueabihf)
    command -v gcc >/dev/null || need+=(gcc)
    command -v xz >/dev/null || need+=(xz-utils)
    command -v dpkg-source >/dev/null || need+=(dpkg-dev)
    [ ${#need[@]} -eq 0 ] && return 0
    apt-get "${arm_apt[@]}" install -y --no-install-recommends "${need[@]}"
}

# build/arm/libinsn_count.so, from qemu's header of the source package.
arm_build_plugin() {
    local header=$arm_out/src/qemu-plugin/qemu-plugin.h
    if [ ! -f "$header" ]; then
        arm_enable_deb_src
        (cd "$arm_out/src" && apt-get "${arm_apt[@]}" source --download-only qemu >/dev/null 2>&1)
        mkdir -p "$arm_out/src/qemu-plugin"
        tar -xJf "$arm_out"/src/qemu_*.orig.tar.xz -O --wildcards '*/include/qemu/qemu-plugin.h' \
            >"$header.part"
        mv "$header.part" "$header"
    fi
    gcc -O2 -shared -fPIC -Wall -Wextra -Werror -I"$arm_out/src/qemu-plugin" \
        bench/arm/insn_count.c -o "$arm_out/libinsn_count.so"
}

# The counting programs in build/arm/bench (the peers' one when
# build/arm/peers is ready).
arm_build_programs() {
    local peers=() targets=(qv_insn_ours)
    if [ -f "$arm_out/peers/lib/libyuv.a" ]; then
        peers=(-DQV_ARMBENCH_PEERS_ROOT="$arm_out/peers")
        targets+=(qv_insn_peers)
    fi
    if ! cmake -S . -B "$arm_out/bench" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armhf-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF -DQV_WERROR=ON "${peers[@]}" \
        >"$arm_out/configure.log" 2>&1; then
        cat "$arm_out/configure.log" >&2
        return 1
    fi
    cmake --build "$arm_out/bench" --target "${targets[@]}" >/dev/null
}

# arm_count PROGRAM TASK LEVEL ARGUMENT...: prints "INSNS ITEMS", the guest
# instructions of the measured part and the items it did, on a Cortex-A15.
# The program's messages go to build/arm/last.log.
arm_count() {
    local program=$arm_out/bench/bench/arm/$1 result=$arm_out/count.txt items insns marks
    shift
    rm -f "$result"
    items=$(qemu-arm -cpu cortex-a15 -L "$arm_sysroot" \
        -E LD_LIBRARY_PATH="$arm_sysroot/lib:$arm_out/peers/lib" -E JSIMD_FORCENEON=1 \
        -plugin "$arm_out/libinsn_count.so,out=$result" "$program" "$@" 2>"$arm_out/last.log" |
        awk '$1 == "items" { print $2 }')
    read -r _ insns _ marks _ <"$result"
    if [ -z "$items" ] || [ "$marks" != 1 ]; then
        echo "bench/arm: $* counted nothing:" >&2
        cat "$arm_out/last.log" >&2
        return 1
    fi
    echo "$insns $items"
}
