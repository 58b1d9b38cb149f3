#!/usr/bin/env bash
# Builds the static Qt for Windows (x64 or x86) that the Windows programs link against, from
# Debian 13's source packages qt6-base and qt6-serialport, Debian's patches applied, with
# Debian's mingw-w64; then checks it from a fresh folder. Writes OUTPUT/NAME.tar.xz (NAME as
# --name says), its OUTPUT/SHA256SUMS and the build's logs. ./dev windows runs it when no kit
# is at hand.
#
#   tools/windows-qt/build.sh [--arch ARCH] OUTPUT   build (JOBS=N limits the parallel jobs)
#   tools/windows-qt/build.sh --key [ARCH]   the recipe's key: this folder's files and the
#                                            versions of the Debian packages that go in
#   tools/windows-qt/build.sh --name [ARCH]  the kit's name, which holds the Qt version
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The one place that names the Qt of the Windows programs: ./dev and the presets find the
# kit by the name that --name prints.
qt_version=6.8.2

# The target's names: the kit, the compiler's triplet, and the Debian packages' spelling.
set_arch() {
    case $1 in
    x64) name=qt-$qt_version-mingw-w64-static cpu=x86_64 package_arch=x86-64 bits=64 ;;
    x86) name=qt-$qt_version-mingw-w64-i686-static cpu=i686 package_arch=i686 bits=32 ;;
    *) echo "build.sh: no such target: $1 (x64 or x86)" >&2; exit 2 ;;
    esac
    arch=$1
    triplet=$cpu-w64-mingw32 toolchain=mingw-w64-$cpu.cmake
    # The sources are those of the installed host tools (moc, rcc, uic), which must match
    # them, and of the installed Qt Serial Port; the compiler is what builds everything.
    pinned=(qt6-base-dev-tools qt6-serialport-dev "g++-mingw-w64-$package_arch-posix"
        "mingw-w64-$package_arch-dev")
}
set_arch x64

source_version() {
    dpkg-query -W -f='${source:Version}' "$1"
}

sha256() {
    sha256sum "$1" | cut -d ' ' -f 1
}

if [[ ${1:-} == --name ]]; then
    set_arch "${2:-x64}"
    echo "$name"
    exit 0
fi
if [[ ${1:-} == --key ]]; then
    set_arch "${2:-x64}"
    {
        cat "$here/build.sh" "$here/$toolchain" "$here"/check/*
        dpkg-query -W "${pinned[@]}"
        if [[ -n ${RS232_QTSERIALPORT_SOURCE:-} ]]; then sha256 "$RS232_QTSERIALPORT_SOURCE"; fi
    } |
        sha256sum | cut -c1-16
    exit 0
fi
if [[ ${1:-} == --arch ]]; then
    set_arch "${2:-}"
    shift 2
fi
[[ $# == 1 ]] || { sed -n '7,10p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
out=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${JOBS:-$(nproc)}
started=$SECONDS

say() { echo "== $*"; }
die() {
    echo "build.sh: $*" >&2
    exit 1
}

base_version=$(source_version qt6-base-dev-tools)
serialport_version=$(source_version qt6-serialport-dev)
for version in "$base_version" "$serialport_version"; do
    [[ $version == "$qt_version"[+-]* ]] || die "Debian's Qt here is $version, not $qt_version"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/rs232-windows-qt.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/$name"

# Ninja's "[done/total]" lines, shown at every tenth; the whole output goes to the log. On
# failure, the first errors are shown and the log is named.
run_step() {
    local label=$1 log="$out/$2.log"
    shift 2
    if "$@" 2>&1 | tee "$log" | awk -v label="$label" '
        $1 ~ /^\[[0-9]+\/[0-9]+\]$/ {
            split(substr($1, 2, length($1) - 2), n, "/")
            tenth = int(n[1] * 10 / n[2])
            if (tenth > shown) { shown = tenth; printf "   %s %d%%\n", label, tenth * 10; fflush() }
        }'; then
        return 0
    fi
    grep -m 10 -A 15 -E '^FAILED:|error:|CMake Error' "$log" | head -n 80 || tail -n 40 "$log"
    die "$label failed; the whole log is $log"
}

# --- sources --------------------------------------------------------------------------------
"$here/add-source-entries.sh" qt6-base
mkdir -p "$work/src"
apt_source() {
    say "apt-get source $1"
    (cd "$work/src" && apt-get source -q "$1") >>"$out/apt-source.log" 2>&1 ||
        { grep -E '^(E|Err):' "$out/apt-source.log" | tail -n 5; die "apt-get source $1 failed$2"; }
}
apt_source "qt6-base=$base_version" ""
qtbase=$work/src/qt6-base-${base_version%-*}
if [[ -n ${RS232_QTSERIALPORT_SOURCE:-} ]]; then
    serialport_origin="Qt's source tarball $(basename "$RS232_QTSERIALPORT_SOURCE")"
    serialport_origin+=", sha256 $(sha256 "$RS232_QTSERIALPORT_SOURCE")"
    say "qtserialport from $RS232_QTSERIALPORT_SOURCE (RS232_QTSERIALPORT_SOURCE)"
    tar -C "$work/src" -xf "$RS232_QTSERIALPORT_SOURCE"
    serialport=$(find "$work/src" -maxdepth 1 -type d -name "qtserialport-*$qt_version")
else
    serialport_origin="Debian's source package qt6-serialport $serialport_version"
    serialport_origin+=", Debian's patches applied"
    apt_source "qt6-serialport=$serialport_version" \
        " (where the archive lacks its files, RS232_QTSERIALPORT_SOURCE names Qt's own tarball)"
    serialport=$work/src/qt6-serialport-${serialport_version%-*}
fi
[[ -d $qtbase && -d ${serialport:-} ]] || die "no qtbase or qtserialport $qt_version in the sources"
# Everything packed gets the date of Debian's last change to qtbase, so that the same
# sources give the same tarball.
SOURCE_DATE_EPOCH=$(cd "$qtbase" && dpkg-parsechangelog -STimestamp)
export SOURCE_DATE_EPOCH

mkdir -p "$prefix/lib/cmake/Qt6"
cp "$here/$toolchain" "$prefix/lib/cmake/Qt6/"
# No build folder in the objects: their debug paths and __FILE__ are relative to it.
mapflags="-ffile-prefix-map=$work=."
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# Configures, builds and installs one Qt repository into the prefix, in Release, with no
# build folder in its objects.   build_repository NAME SOURCE TOOLCHAIN [CMAKE-OPTION...]
build_repository() {
    local repository=$1 source=$2 toolchain_file=$3 build="$work/build-$1"
    shift 3
    say "configuring and building $repository with $jobs jobs"
    run_step "configuring $repository" "configure-$repository" \
        cmake -S "$source" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$mapflags" -DCMAKE_CXX_FLAGS="$mapflags" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "$@"
    run_step "$repository" "build-$repository" cmake --build "$build" --parallel "$jobs"
    run_step "installing $repository" "install-$repository" cmake --install "$build"
}

# --- qtbase ---------------------------------------------------------------------------------
# Static, the windows platform the default, every third-party library bundled, only the
# modules the programs and their tests use. The options that are not plain:
#   static_runtime  Qt's targets link with -Wl,-Bstatic, so libstdc++ and winpthread go into
#                   the program; libgcc does too when the program links with -static.
#   relocatable     no install path is compiled into QtCore; it finds itself from the program.
#   tabletevent     off: Debian's source leaves out src/3rdparty/wintab for its licence, and
#                   the windows plugin's tablet support needs its header.
#   direct2d        stays on although nothing uses its plugin: Qt 6.4 builds the DirectWrite
#                   font database, which the windows plugin needs, only together with it.
#   jpeg, gif, ico  off: the programs show no images.
# Of the platform plugins, the programs use windows and the Wine suites offscreen.
t0=$SECONDS
build_repository qtbase "$qtbase" "$prefix/lib/cmake/Qt6/$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" \
    -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON -DFEATURE_relocatable=ON \
    -DQT_QPA_DEFAULT_PLATFORM=windows \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
    -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON \
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF \
    -DFEATURE_tabletevent=OFF
t_qtbase=$((SECONDS - t0))

# Qt's own toolchain file loads ours by the path it had here: make that the copy beside it.
qt_toolchain=$prefix/lib/cmake/Qt6/qt.toolchain.cmake
grep -qF "\"$prefix/lib/cmake/Qt6/$toolchain\"" "$qt_toolchain" ||
    die "qt.toolchain.cmake does not load $toolchain by its path"
sed -i "s|\"$prefix/lib/cmake/Qt6/$toolchain\"|\"\${CMAKE_CURRENT_LIST_DIR}/$toolchain\"|" \
    "$qt_toolchain"

# --- qtserialport, against the new prefix ---------------------------------------------------
t0=$SECONDS
build_repository qtserialport "$serialport" "$qt_toolchain"
t_serialport=$((SECONDS - t0))

# --- no build folder in the prefix ----------------------------------------------------------
# CMake finds everything relative to the file it loads. qmake's files name the install
# folder, and nothing builds with qmake here: they go, with qmake's wrapper.
find "$prefix" -name '*.prl' -delete
rm -rf "$prefix/mkspecs/modules" "$prefix/bin/qmake" "$prefix/bin/target_qt.conf"
# A Qt module built later against this prefix (a changed Qt Serial Port, say) installs into
# the prefix wherever it is then.
relocated="\${QT_BUILD_INTERNALS_RELOCATABLE_INSTALL_PREFIX}"
sed -i "s|set(qtbi_orig_prefix \"$prefix\")|set(qtbi_orig_prefix \"$relocated\")|" \
    "$prefix/lib/cmake/Qt6BuildInternals/QtBuildInternalsExtra.cmake"
if leftovers=$(grep -rlF "$work" "$prefix"); then
    echo "${leftovers//$prefix\//   }"
    die "the prefix names the build folder"
fi

# The licences go with every program linked against this Qt, with Debian's record of each
# file's copyright, the bundled libraries' too.
copy_licences() {
    local licences="$prefix/LICENSES/$2"
    mkdir -p "$licences"
    cp "$1"/LICENSES/*.txt "$licences/"
    if [[ -f $1/debian/copyright ]]; then
        cp "$1/debian/copyright" "$licences/debian-copyright.txt"
    fi
}
copy_licences "$qtbase" qtbase
copy_licences "$serialport" qtserialport
compiler_version=$(dpkg-query -W -f='${Version}' "g++-mingw-w64-$package_arch-posix")
mingw_version=$(source_version "mingw-w64-$package_arch-dev")
cat >"$prefix/BUILDINFO.txt" <<EOF
Qt $qt_version, static, for $bits-bit Windows, built by rs232-tester's tools/windows-qt/build.sh:
  qtbase        Debian's source package qt6-base $base_version, Debian's patches applied
  qtserialport  $serialport_origin
  compiler      Debian's g++-mingw-w64-$package_arch-posix $compiler_version,
                mingw-w64 $mingw_version
  host tools    Debian's Qt $base_version in /usr (moc, rcc, uic)
EOF

# --- pack -----------------------------------------------------------------------------------
say "packing $name.tar.xz"
tarball="$out/$name.tar.xz"
# xz's multi-threaded format does not depend on the number of threads; a fixed -T2 keeps to it
# with every xz (5.2 wrote its single-threaded format for -T0 on one core).
tar -C "$work" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --format=gnu -cf - "$name" | xz -9 -T2 >"$tarball.part"

# --- check it from a fresh folder -----------------------------------------------------------
say "checking: a Widgets + Serial Port program and a Qt Test program against the unpacked tarball"
rm -rf "$prefix"
fresh=$work/fresh
mkdir -p "$fresh"
tar -C "$fresh" -xJf "$tarball.part"
# Debian's Qt sets QT_SKIP_AUTO_PLUGIN_INCLUSION in its CMake files (enable_skip_plugins.patch),
# which would leave the programs without their platform plugin; they configure it off, as the
# check does.
build_check() {
    cmake -S "$here/check" -B "$fresh/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$fresh/$name/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF &&
        cmake --build "$fresh/build"
}
run_step "building the check" check build_check
# Windows' own DLLs: no Qt, MinGW runtime or pthread DLL may be needed beside a program.
windows_dlls=(advapi32 authz comdlg32 d2d1 d3d9 d3d11 d3d12 dwmapi dwrite dxgi gdi32 imm32
    kernel32 msvcrt netapi32 ole32 oleaut32 setupapi shcore shell32 shlwapi user32 userenv uxtheme
    version winmm ws2_32 wtsapi32 'api-ms-win-[a-z0-9-]+')
windows_dll="^($(IFS='|'; echo "${windows_dlls[*]}"))\.dll$"
for program in check_window tst_check; do
    dlls=$("$triplet-objdump" -p "$fresh/build/$program.exe" |
        awk '/DLL Name:/ { print tolower($3) }')
    if others=$(grep -Ev "$windows_dll" <<<"$dlls"); then
        die "$program.exe needs DLLs that are not Windows' own: ${others//$'\n'/ }"
    fi
    echo "   $program.exe imports only ${dlls//$'\n'/ }"
done
# Without its platform plugin a window program ends at once. (The symbols are read whole
# first: grep -q would end the pipe early.)
symbols=$("$triplet-nm" "$fresh/build/check_window.exe")
grep -q qt_static_plugin_QWindowsIntegrationPlugin <<<"$symbols" ||
    die "check_window.exe has no windows platform plugin linked in"

mv "$tarball.part" "$tarball"
(cd "$out" && sha256sum "$name.tar.xz" >SHA256SUMS)
echo "   qtbase ${t_qtbase} s, qtserialport ${t_serialport} s, all $((SECONDS - started)) s;" \
    "$(du -h "$tarball" | cut -f1) packed"
cat "$out/SHA256SUMS"
