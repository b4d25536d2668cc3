#!/bin/sh
# The installed tree on its own: installed to a fresh prefix, every part in place,
# runpaths relative, the public headers complete (together they compile with the
# installed include folder alone), then vvhost upgrade and vvhost menus run from
# another working folder with the environment cleared and the unversioned link
# lib/libvevuzodi.so gone, so that vvhost loads the library by its versioned name.
# Usage: runs_on_its_own.sh CMAKE BUILD CXX
cmake=$1 build=$2 cxx=$3
. "$(dirname "$0")/common.sh"
p=$scratch/tree w=$scratch/work
mkdir "$w" && install_tree "$cmake" "$build" "$p" || exit 1
for f in lib/libvevuzodi.so lib/libvevuzodi.so.1 lib/libvevuzodi_platform.so lib/libvevuzodi_platform.so.1 \
         bin/vvhost bin/vvencrypt include/vevuzodi/frame/exports.h include/vevuzodi/frame/host/db_intf.h \
         include/vevuzodi/platform/platform.h lib/cmake/vevuzodi/vevuzodiConfig.cmake \
         lib/cmake/vevuzodi/vevuzodiConfigVersion.cmake lib/pkgconfig/vevuzodi.pc \
         share/vevuzodi/upgrade/DKDJUpgrade.dat share/vevuzodi/samples/samples.key; do
  [ -e "$p/$f" ] || echo "missing: $f"
done
(cd "$p/include/vevuzodi" && find . -name '*.h' | sed 's|^\./\(.*\)|#include "\1"|') > "$w/all.cpp"
"$cxx" -std=c++20 -fsyntax-only -I "$p/include/vevuzodi" "$w/all.cpp" || echo "headers incomplete"
readelf -d "$p/bin/vvhost" | sed -n 's/.*runpath: //p'; readelf -d "$p/lib/libvevuzodi.so.1" | sed -n 's/.*runpath: //p'
rm "$p/lib/libvevuzodi.so"
cd "$w" && out=$(env -i "$p/bin/vvhost" upgrade 2>&1); rc=$?; printf '%s\n' "$out" | grep '^version'; echo "upgrade exit $rc"
out=$(env -i "$p/bin/vvhost" menus 2>&1); rc=$?; printf '%s\n' "$out" | head -n 1; echo "menus exit $rc"
