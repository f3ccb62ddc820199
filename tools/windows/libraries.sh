#!/usr/bin/env bash
# Builds libpng, libjpeg and FreeType for MinGW-w64, static, from Debian's
# own source packages, into PREFIX: the framework's image loaders need the
# first two and the panel's display typeface the third, and Debian ships no
# MinGW build of them (zlib comes from libz-mingw-w64-dev). Done once: a
# stamp holding the versions built keeps it from running again.
set -euo pipefail
prefix=$(realpath -m "$1")
toolchain=$(realpath "$(dirname "$0")/../../cmake/mingw-w64-x86_64.cmake")
work="$prefix/../windows-libs-src"
stamp="$prefix/built-from.txt"

# The newest source version apt knows that can still be fetched: a security
# update's page may be gone from the mirror while an older one is there.
fetch() {
    local package=$1 version
    for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV | uniq); do
        if apt-get source -qq --download-only "$package=$version" >/dev/null 2>&1; then
            echo "$version"
            return
        fi
    done
    echo "libraries.sh: no source of $package could be fetched (is a deb-src entry listed?)" >&2
    return 1
}

# The builds' own output goes to a log, shown when one fails.
quiet() {
    "$@" >>"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; return 1; }
}

mkdir -p "$work" && cd "$work"
png=$(fetch libpng1.6)
jpeg=$(fetch libjpeg-turbo)
freetype=$(fetch freetype)
wanted="libpng1.6 $png, libjpeg-turbo $jpeg, freetype $freetype"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    exit 0
fi
echo "Building $wanted for Windows into $prefix"
rm -rf png jpeg freetype build.log
dpkg-source -x --no-check "libpng1.6_${png#*:}.dsc" png >/dev/null
dpkg-source -x --no-check "libjpeg-turbo_${jpeg#*:}.dsc" jpeg >/dev/null
dpkg-source -x --no-check "freetype_${freetype#*:}.dsc" freetype >/dev/null

common=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)
quiet cmake -S png -B png/build "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
quiet cmake --build png/build -j"$(nproc)"
quiet cmake --install png/build

# No SIMD: it needs an assembler Debian's MinGW set does not bring.
quiet cmake -S jpeg -B jpeg/build "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=OFF -DWITH_JAVA=OFF
quiet cmake --build jpeg/build -j"$(nproc)"
quiet cmake --install jpeg/build
# The framework includes jpeglib.h with the library's internals on, as
# Debian's own package allows by installing this header too.
cp jpeg/jpegint.h "$prefix/include/"

# Outlines only: the panel reads one font file of its own. zlib is
# MinGW's: the copy FreeType would build in clashes with it.
quiet cmake -S freetype -B freetype/build "${common[@]}" -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
quiet cmake --build freetype/build -j"$(nproc)"
quiet cmake --install freetype/build

# The Windows jconfig.h leaves out its boolean when a Windows header declared
# one first. The framework includes jpeglib.h inside a namespace of its own
# and looks for boolean there, so declare it always: the same type as the
# Windows one, and the type the library was built with.
sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* declared always, see tools/windows/libraries.sh */|' "$prefix/include/jconfig.h"
grep -q 'declared always' "$prefix/include/jconfig.h"

echo "$wanted" >"$stamp"
