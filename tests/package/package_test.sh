#!/bin/sh
# The Debian package, end to end: build it with CPack, unpack it into a
# scratch root, run what it installed from there, validate the desktop entry,
# the AppStream metadata and the man pages, and run the maintainer script
# against stand-in system tools to see what it would do to the system.
#
#   package_test.sh BUILD_DIR
# Exit 0 passed, 1 failed, 77 skipped (a tool the test needs is missing).
set -eu

build=$(cd "$1" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvane-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
note() { echo "-- $*"; }
# The options ("-v", "--card") that a help text names.
options_in() { grep -oE '(^|[[:space:][(|])--?[a-z][a-z-]*' "$1" | sed 's/^[^-]*//' | sort -u; }
# Whether the man page holds the text as roff writes it: every "-" as "\-".
in_man_page() { grep -qF -- "$(printf '%s' "$1" | sed 's/-/\\-/g')" "$2"; }

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli man; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (./dev installs what the package test needs)" >&2
    exit 77
  fi
done

note "building the package"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack did not build the package" >&2
  exit 1
fi
deb=$(ls "$scratch"/out/corvane_*.deb)
root=$scratch/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$scratch/control"

note "runtime dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libpcap0.8 libqt6widgets6 libqt6printsupport6 qt6-qpa-plugins libcap2-bin adduser; do
  case ", $depends," in
    *", $package "* | *", $package,"*) ;;
    *) fail "Depends lacks $package: $depends" ;;
  esac
done

note "installed files"
for path in usr/bin/corvane usr/bin/corvane-cli usr/bin/corvane-sim usr/bin/corvane-launch \
            usr/share/corvane/OUIList.txt usr/share/corvane/oemSmall.bmp usr/share/corvane/oemBig.bmp \
            usr/share/corvane/cert.bmp usr/share/corvane/oemDevice.bmp \
            usr/share/corvane/oemDeviceIconHS.bmp usr/share/corvane/oemDeviceIconLS.bmp \
            usr/share/icons/hicolor/48x48/apps/corvane.png usr/share/icons/hicolor/scalable/apps/corvane.svg \
            usr/share/man/man1/corvane-cli.1.gz usr/share/man/man1/corvane-sim.1.gz; do
  [ -e "$root/$path" ] || fail "the package does not install /$path"
done
for program in "$root"/usr/bin/*; do
  [ -e "$root/usr/share/man/man1/${program##*/}.1.gz" ] || fail "${program##*/} has no man page"
done
desktop=$(ls "$root"/usr/share/applications/*.desktop)
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)

note "validators"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $(basename "$desktop")"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects $(basename "$metainfo")"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -e "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "the desktop entry's icon $icon is not installed"
launcher=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop" | sort -u)
[ "$launcher" = corvane-launch ] || fail "the desktop entry starts $launcher, not corvane-launch"

note "man pages"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || true
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

note "corvane-cli from the installed path"
cli=$root/usr/bin/corvane-cli
work=$scratch/work
mkdir -p "$work"
"$cli" --help >"$scratch/help.txt" || fail "corvane-cli --help failed"
# Every command and option the help names is in the man page.
zcat "$root/usr/share/man/man1/corvane-cli.1.gz" >"$scratch/corvane-cli.1"
for option in $(options_in "$scratch/help.txt"); do
  in_man_page "$option" "$scratch/corvane-cli.1" || fail "man corvane-cli does not describe $option"
done
for command in $(sed -n 's/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' "$scratch/help.txt"); do
  in_man_page ".B $command" "$scratch/corvane-cli.1" || fail "man corvane-cli does not describe $command"
done
if grep -q '^  scan .*(not available yet)' "$scratch/help.txt"; then
  note "scan is not available in this build yet: the simulated scan is not run"
else
  timeout 60 "$cli" --workdir "$work" --simulate home-av scan >"$scratch/scan.txt" 2>&1 ||
    { cat "$scratch/scan.txt" >&2; fail "corvane-cli --simulate home-av scan failed"; }
  [ -s "$scratch/scan.txt" ] || fail "corvane-cli --simulate home-av scan printed nothing"
fi

note "corvane-sim from the installed path"
if "$root/usr/bin/corvane-sim" --help >"$scratch/sim-help.txt" 2>&1; then
  zcat "$root/usr/share/man/man1/corvane-sim.1.gz" >"$scratch/corvane-sim.1"
  for option in $(options_in "$scratch/sim-help.txt"); do
    in_man_page "$option" "$scratch/corvane-sim.1" || fail "man corvane-sim does not describe $option"
  done
else
  note "corvane-sim has no --help in this build yet"
fi

note "the launcher prepares a working folder and keeps the user's files"
home=$scratch/home
mkdir -p "$home/data/corvane"
echo "the user's own vendor table" >"$home/data/corvane/OUIList.txt"
mkdir -p "$root/usr/lib/corvane/toolkit"
if [ -z "$(ls "$root/usr/lib/corvane/toolkit")" ]; then
  # No Toolkit programs in this build yet: one stand-in shows the linking.
  printf '#!/bin/sh\n' >"$root/usr/lib/corvane/toolkit/pcapdevs"
  chmod 0755 "$root/usr/lib/corvane/toolkit/pcapdevs"
fi
prepared=$(HOME=$home XDG_DATA_HOME=$home/data "$root/usr/bin/corvane-launch" --prepare) ||
  fail "corvane-launch --prepare failed"
[ "$prepared" = "$home/data/corvane" ] || fail "corvane-launch prepared $prepared, not $home/data/corvane"
for file in "$root"/usr/share/corvane/*; do
  cmp -s "$file" "$prepared/${file##*/}" || [ "${file##*/}" = OUIList.txt ] ||
    fail "the working folder lacks the maker's ${file##*/}"
done
grep -q "the user's own" "$prepared/OUIList.txt" || fail "the launcher replaced the user's OUIList.txt"
[ -d "$prepared/Setting" ] || fail "the launcher made no Setting folder"
for tool in "$root"/usr/lib/corvane/toolkit/*; do
  [ "$(readlink "$prepared/Toolkit/${tool##*/}")" = "$(cd "${tool%/*}" && pwd -P)/${tool##*/}" ] ||
    fail "Toolkit/${tool##*/} does not link to the installed tool"
done
# Relative XDG_DATA_HOME is ignored, as the XDG rules say.
prepared=$(HOME=$home XDG_DATA_HOME=relative "$root/usr/bin/corvane-launch" --prepare) || true
[ "$prepared" = "$home/.local/share/corvane" ] || fail "a relative XDG_DATA_HOME gave $prepared"

note "postinst with stand-ins for the system tools"
shims=$scratch/shims
log=$scratch/postinst.log
mkdir -p "$shims"
for shim in addgroup chown chmod setcap; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$shim" "$log" >"$shims/$shim"
done
printf '#!/bin/sh\nexit 2\n' >"$shims/getent"             # the group does not exist yet
printf '#!/bin/sh\nexit 1\n' >"$shims/dpkg-statoverride"  # no override by the administrator
chmod 0755 "$shims"/*
sed "/^programs=/s|/usr/|$root/usr/|g" "$scratch/control/postinst" >"$scratch/postinst"
PATH=$shims:$PATH SUDO_USER='' sh "$scratch/postinst" configure >"$scratch/postinst.out" 2>&1 ||
  fail "postinst configure failed: $(cat "$scratch/postinst.out")"
[ "$(head -n 1 "$log")" = "addgroup --quiet --system corvane" ] ||
  fail "postinst does not make the group corvane first: $(head -n 1 "$log")"
for program in corvane corvane-cli corvane-sim; do
  path=$root/usr/bin/$program
  steps=$(awk -v path="$path" '$NF == path { NF--; print }' "$log")
  # setcap last: chown drops a file's capabilities.
  case $(echo "$steps" | tr '\n' ';') in
    "chown root:corvane;chmod 0750;setcap cap_net_raw,cap_net_admin+eip;" | \
    "chmod 0750;chown root:corvane;setcap cap_net_raw,cap_net_admin+eip;") ;;
    *) fail "postinst treats $program wrongly: $(echo "$steps" | tr '\n' ';')" ;;
  esac
done
# shellcheck disable=SC2016  # the literal text the user is told to type
grep -qF 'sudo adduser $USER corvane' "$scratch/postinst.out" ||
  fail "postinst does not tell how to join the group: $(cat "$scratch/postinst.out")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package test passed: $(basename "$deb")"
