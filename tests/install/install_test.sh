#!/usr/bin/env bash
# The install and the Debian package: what `cmake --install` puts where a Linux desktop expects
# it, checked by Debian's own validators, and the package CPack builds from it.
#
#   install_test.sh BUILD_DIR WORK_DIR
set -euo pipefail

build="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
fail() { echo "install_test: $*" >&2; exit 1; }

id=org.vorland.Highway
sizes=(16 22 24 32 48 64 128 256 512)
expected=(bin/vorland "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml")
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x${s}/apps/$id.png"); done

# 1. The install tree holds exactly these files.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
want="$(printf '%s\n' "${expected[@]}" | sort)"
got="$(cd "$work/prefix" && find . -type f | sed 's|^\./||' | sort)"
[[ "$got" == "$want" ]] || fail "installed files differ:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
[[ -x "$work/prefix/bin/vorland" ]] || fail "the executable is not executable"

# 2. Each icon is a PNG of its size.
for s in "${sizes[@]}"; do
  f="$work/prefix/share/icons/hicolor/${s}x${s}/apps/$id.png"
  head -c 8 "$f" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a$' || fail "$f is no PNG"
  # Width and height are the big-endian words at bytes 16 and 20.
  dims="$(od -An -tu1 -j16 -N8 "$f" | awk '{print $3*256+$4 "x" $7*256+$8}')"
  [[ "$dims" == "${s}x${s}" ]] || fail "$f is $dims, not ${s}x${s}"
done

# 3. Debian's validators accept the desktop entry and the AppStream metadata, and both name the
#    same icon, executable and desktop id.
desktop-file-validate "$work/prefix/share/applications/$id.desktop" || fail "desktop-file-validate refused the entry"
appstreamcli validate --no-net "$work/prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli refused the metainfo"
grep -qx "Icon=$id" "$work/prefix/share/applications/$id.desktop" || fail "the entry names another icon"
grep -qx "Exec=vorland" "$work/prefix/share/applications/$id.desktop" || fail "the entry starts another program"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$work/prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo launches another desktop entry"

# 4. The Debian package: the same files under /usr, the libraries and the font as dependencies,
#    and the executable it carries runs.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb="$(ls "$work"/package/vorland_*_amd64.deb 2>/dev/null | head -n 1 || true)"
[[ -n "$deb" ]] || deb="$(ls "$work"/package/vorland_*.deb | head -n 1)"
listed="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort)"
[[ "$listed" == "$want" ]] || fail "the package lists other files:"$'\n'"$(diff <(echo "$want") <(echo "$listed"))"
depends="$(dpkg-deb -f "$deb" Depends)"
for d in fonts-dejavu-core libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsqlite3-0; do
  [[ "$depends" == *"$d"* ]] || fail "the package does not depend on $d: $depends"
done
[[ "$(dpkg-deb -f "$deb" Package)" == vorland ]] || fail "the package has another name"
dpkg-deb -x "$deb" "$work/unpacked"
"$work/unpacked/usr/bin/vorland" --help | grep -q -- "--dev-keys" || fail "the packaged executable does not run"
echo "install_test: the install and the package hold the expected files"
