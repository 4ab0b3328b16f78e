#!/usr/bin/env bash
# Packages the built desktop host for Linux desktops: a .deb (the executable, its desktop entry, icons
# at the usual sizes drawn from the game's icon, the AppStream description) and, with --appimage, the
# AppImage's folder (packed into an .AppImage when appimagetool is on PATH or named by APPIMAGETOOL).
# Usage: scripts/package.sh [--out DIR] [--host FILE] [--appimage]
#   --out DIR    where the packages go (default: build/package)
#   --host FILE  the executable to package (default: build/native/host/scorvane-jubilo; scripts/build.sh all)
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

say() { printf 'package: %s\n' "$*" >&2; }
fail() { say "$*"; exit 1; }
usage() { echo "package: usage: scripts/package.sh [--out DIR] [--host FILE] [--appimage]" >&2; exit 2; }

out=build/package
host=build/native/host/scorvane-jubilo
appimage=no
while [ $# -gt 0 ]; do
    case "$1" in
        --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
        --host) [ $# -ge 2 ] || usage; host=$2; shift 2 ;;
        --appimage) appimage=yes; shift ;;
        *) say "unknown argument \"$1\""; usage ;;
    esac
done

[ -x "$host" ] || fail "$host is missing; build the desktop host first (scripts/build.sh all)"
for tool in dpkg-deb dpkg-shlibdeps rsvg-convert fakeroot; do
    command -v "$tool" >/dev/null || fail "$tool is missing; scripts/setup.sh installs it (deps/debian/packaging.txt)"
done

name=scorvane-jubilo
app_id=com.emberlane.game
version=$(sed -n 's/^ *"version": *"\([0-9.]*\)".*/\1/p' package.json | head -n1)
[ -n "$version" ] || fail "package.json has no version"
arch=$(dpkg --print-architecture)
# The release date is the last commit's, so the same source packages the same way.
date=$(git log -1 --format=%cs 2>/dev/null || date -u +%F)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# stage ROOT BINDIR: the installed tree under ROOT/usr, the executable in ROOT/usr/BINDIR.
stage() {
    local root=$1 bindir=$2
    install -Dm755 "$host" "$root/usr/$bindir/$name"
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/$bindir/$name"
    install -Dm644 packaging/$app_id.desktop "$root/usr/share/applications/$app_id.desktop"
    mkdir -p "$root/usr/share/metainfo"
    sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" packaging/$app_id.metainfo.xml > "$root/usr/share/metainfo/$app_id.metainfo.xml"
    chmod 644 "$root/usr/share/metainfo/$app_id.metainfo.xml"
    local size
    for size in 16 24 32 48 64 128 256 512; do
        mkdir -p "$root/usr/share/icons/hicolor/${size}x${size}/apps"
        rsvg-convert -w $size -h $size -o "$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" shell/icon.svg
    done
    install -Dm644 shell/icon.svg "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
}

# ---- The .deb ----
# Debian keeps games in /usr/games (on every user's PATH there).
deb_root="$work/deb"
stage "$deb_root" games
mkdir -p "$deb_root/usr/share/man/man6"
gzip -9n < packaging/$name.6 > "$deb_root/usr/share/man/man6/$name.6.gz"
install -Dm644 packaging/copyright "$deb_root/usr/share/doc/$name/copyright"
printf '%s (%s) stable; urgency=medium\n\n  * Release %s.\n\n -- Emberlane <games@emberlane.invalid>  %s\n' \
    "$name" "$version" "$version" "$(date -u -R -d "@$SOURCE_DATE_EPOCH")" | gzip -9n > "$deb_root/usr/share/doc/$name/changelog.gz"
find "$deb_root" -type d -exec chmod 755 {} +

# The libraries the executable links decide the dependencies (WebKitGTK 4.1, GTK 3 and theirs).
mkdir -p "$work/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" > "$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "-e$deb_root/usr/games/$name" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || fail "dpkg-shlibdeps found no dependencies for $host"
installed_kb=$(du -sk --exclude=DEBIAN "$deb_root" | cut -f1)
mkdir -p "$deb_root/DEBIAN"
cat > "$deb_root/DEBIAN/control" <<EOF
Package: $name
Version: $version
Architecture: $arch
Maintainer: Emberlane <games@emberlane.invalid>
Installed-Size: $installed_kb
Depends: $depends
Section: games
Priority: optional
Description: six-gun slot machine battler
 Ride the Strip of Emberlane and bring down the seven sinners and last the
 Devil: every turn you pay to spin a slot machine whose reels draw from your
 bag of symbols, swipe a line through one symbol on every reel, and fire it at
 the outlaw. Between fights you pick places on a trail of forks that change
 your machine and your bag.
EOF
deb="$out/${name}_${version}_${arch}.deb"
fakeroot dpkg-deb -Zxz --build "$deb_root" "$deb" >/dev/null
say "wrote $deb"

# ---- The AppImage's folder ----
if [ "$appimage" = yes ]; then
    appdir="$out/$name.AppDir"
    rm -rf "$appdir"
    stage "$appdir" bin
    install -m755 packaging/AppRun "$appdir/AppRun"
    cp packaging/$app_id.desktop "$appdir/$app_id.desktop"
    rsvg-convert -w 256 -h 256 -o "$appdir/$app_id.png" shell/icon.svg
    ln -sf "$app_id.png" "$appdir/.DirIcon"
    tool=${APPIMAGETOOL:-$(command -v appimagetool || true)}
    if [ -n "$tool" ]; then
        ARCH=$(uname -m) "$tool" --no-appstream "$appdir" "$out/${name}-${version}-$(uname -m).AppImage" >/dev/null
        say "wrote $out/${name}-${version}-$(uname -m).AppImage"
    else
        say "wrote $appdir; appimagetool (not packaged by Debian) packs it: APPIMAGETOOL=/path/to/appimagetool scripts/package.sh --appimage"
    fi
fi
