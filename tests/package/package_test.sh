#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, end to end: build it with CPack, run lintian on it,
# unpack it into a scratch root, check the hardening of every program, run
# what it installed from there (as a user outside the capture group), validate
# the desktop entry, the AppStream metadata, the man pages, the shell
# completion and the JSON Schema, and run the maintainer script against
# stand-in system tools to see what it would do to the system.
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

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli man lintian readelf; do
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

note "lintian --pedantic: no error, no warning"
lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1 || true
grep -v '^running with root privileges' "$scratch/lintian.txt" | sed 's/^/   /'
if grep -Eq '^[EW]: ' "$scratch/lintian.txt"; then
  fail "lintian reports errors or warnings: $(grep -E '^[EW]: ' "$scratch/lintian.txt" | tr '\n' ';')"
fi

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
            usr/libexec/corvane/corvane-capture \
            usr/share/doc/corvane/copyright usr/share/doc/corvane/changelog.Debian.gz \
            usr/share/bash-completion/completions/corvane-cli usr/share/zsh/vendor-completions/_corvane-cli \
            usr/share/corvane/schema/corvane-cli.schema.json \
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
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/corvane/copyright" || fail "the copyright file is not machine-readable"
zcat "$root/usr/share/doc/corvane/changelog.Debian.gz" | head -n 1 | grep -q "^corvane ($(dpkg-deb -f "$deb" Version))" ||
  fail "changelog.Debian.gz does not start with this version"

note "file modes and hardening of every program"
# Every program is world-executable in the package; postinst alone restricts the helper.
dpkg-deb -c "$deb" | awk '$1 ~ /^-..x/ { print $1, $2, $6 }' >"$scratch/programs.txt"
while read -r mode owner path; do
  [ "$mode" = -rwxr-xr-x ] && [ "$owner" = root/root ] || fail "$path is $mode $owner in the package"
done <"$scratch/programs.txt"
for program in $(awk '{ print $3 }' "$scratch/programs.txt"); do
  file=$root/${program#./}
  readelf -h "$file" >/dev/null 2>&1 || continue  # a script
  name=${program##*/}
  readelf -h "$file" | grep -q 'Type:.*DYN' || fail "$name is no position-independent executable"
  readelf -lW "$file" | grep -q GNU_RELRO || fail "$name has no RELRO"
  readelf -dW "$file" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "$name is not bound at start (BIND_NOW)"
  readelf --dyn-syms -W "$file" >"$scratch/symbols.txt"
  grep -q '__stack_chk_fail' "$scratch/symbols.txt" || fail "$name has no stack protector"
  grep -Eq '__[a-z]+_chk(@|$| )' "$scratch/symbols.txt" || fail "$name uses no checked (FORTIFY) functions"
done

desktop=$(ls "$root"/usr/share/applications/*.desktop)
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)

note "validators"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $(basename "$desktop")"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects $(basename "$metainfo")"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metainfo names no licence"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo shows no screenshot"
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
mkdir -p "$root/usr/libexec/corvane/toolkit"
if [ -z "$(ls "$root/usr/libexec/corvane/toolkit")" ]; then
  # No Toolkit programs in this build yet: one stand-in shows the linking.
  printf '#!/bin/sh\n' >"$root/usr/libexec/corvane/toolkit/pcapdevs"
  chmod 0755 "$root/usr/libexec/corvane/toolkit/pcapdevs"
fi
prepared=$(HOME=$home XDG_DATA_HOME=$home/data "$root/usr/bin/corvane-launch" --prepare) ||
  fail "corvane-launch --prepare failed"
[ "$prepared" = "$home/data/corvane" ] || fail "corvane-launch prepared $prepared, not $home/data/corvane"
for file in "$root"/usr/share/corvane/*; do
  [ -f "$file" ] || continue  # the schema folder is no maker's file
  cmp -s "$file" "$prepared/${file##*/}" || [ "${file##*/}" = OUIList.txt ] ||
    fail "the working folder lacks the maker's ${file##*/}"
done
grep -q "the user's own" "$prepared/OUIList.txt" || fail "the launcher replaced the user's OUIList.txt"
[ -d "$prepared/Setting" ] || fail "the launcher made no Setting folder"
for tool in "$root"/usr/libexec/corvane/toolkit/*; do
  [ "$(readlink "$prepared/Toolkit/${tool##*/}")" = "$(cd "${tool%/*}" && pwd -P)/${tool##*/}" ] ||
    fail "Toolkit/${tool##*/} does not link to the installed tool"
done
# Relative XDG_DATA_HOME is ignored, as the XDG rules say.
prepared=$(HOME=$home XDG_DATA_HOME=relative "$root/usr/bin/corvane-launch" --prepare) || true
[ "$prepared" = "$home/.local/share/corvane" ] || fail "a relative XDG_DATA_HOME gave $prepared"

note "a user outside the capture group runs everything but the capture"
# nobody, without the group: --version of every program, keys, and the
# simulated network, which prepares the per-user working folder.
home=$scratch/outsider
mkdir -p "$home"
as_outsider() { "$@"; }
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  chown 65534:65534 "$home"
  chmod 0755 "$scratch"
  as_outsider() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
fi
for program in "$root"/usr/bin/corvane "$root"/usr/bin/corvane-cli "$root"/usr/bin/corvane-sim \
               "$root"/usr/libexec/corvane/corvane-capture "$root"/usr/libexec/corvane/toolkit/*; do
  [ -x "$program" ] && readelf -h "$program" >/dev/null 2>&1 || continue
  as_outsider "$program" --version >"$scratch/version.txt" 2>&1 || fail "${program##*/} --version failed"
  grep -q "$(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')" "$scratch/version.txt" ||
    fail "${program##*/} --version does not name the version: $(cat "$scratch/version.txt")"
done
grep -q '^libpcap' "$scratch/version.txt" || fail "--version does not name libpcap"
[ "$(as_outsider "$cli" keys nmk HomePlugAV)" = 50D3E4933F855B7040784DF815AA8DB7 ] || fail "keys failed for an outsider"
as_outsider env -i HOME="$home" XDG_DATA_HOME="$home/data" PATH=/usr/bin:/bin \
    timeout 60 "$cli" --simulate home-av scan --json >"$scratch/outsider-scan.json" 2>"$scratch/outsider-scan.err" ||
  fail "corvane-cli --simulate home-av scan failed for an outsider: $(cat "$scratch/outsider-scan.err")"
[ -f "$home/data/corvane/Corvane Utility.data" ] || fail "the scan kept no database in the per-user folder"
cmp -s "$root/usr/share/corvane/OUIList.txt" "$home/data/corvane/OUIList.txt" ||
  fail "the per-user folder was not seeded with the maker's files"
if python3 -c 'import jsonschema' 2>/dev/null; then
  as_outsider env -i HOME="$home" XDG_DATA_HOME="$home/data" PATH=/usr/bin:/bin \
    "$cli" --simulate two-cards cards --json >"$scratch/outsider-cards.json" 2>/dev/null || true
  for output in "$scratch/outsider-scan.json" "$scratch/outsider-cards.json"; do
    python3 - "$root/usr/share/corvane/schema/corvane-cli.schema.json" "$output" <<'PYTHON' ||
import json, sys, jsonschema
jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))
PYTHON
      fail "$(basename "$output") does not match the installed JSON Schema"
  done
else
  note "python3-jsonschema is missing: the JSON Schema is not checked"
fi

note "shell completion"
completion=$root/usr/share/bash-completion/completions/corvane-cli
if [ -f /usr/share/bash-completion/bash_completion ]; then
  # What bash offers after the words given, as it would for a user pressing Tab.
  complete_words() {
    bash -c '. /usr/share/bash-completion/bash_completion; . "$0"
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _corvane_cli corvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}"' "$completion" "$@" 2>&1 | sort | tr '\n' ' '
  }
  [ "$(complete_words corvane-cli sc)" = "scan " ] || fail "bash completes 'sc' as: $(complete_words corvane-cli sc)"
  [ "$(complete_words corvane-cli --simulate h)" = "home-av hp1 " ] ||
    fail "bash completes the scenarios as: $(complete_words corvane-cli --simulate h)"
  [ "$(complete_words corvane-cli keys '')" = "dak hp1 nmk " ] ||
    fail "bash completes the kinds of key as: $(complete_words corvane-cli keys '')"
  [ "$(complete_words corvane-cli scan --j)" = "--json " ] ||
    fail "bash completes scan's options as: $(complete_words corvane-cli scan --j)"
  # Every command and option the help names is offered; a command whose usage has alternatives
  # led by a word ("read [--out FILE] | show FILE") is asked after each of those words.
  sed -n 's/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1\2/p' "$scratch/help.txt" >"$scratch/usages.txt"
  while read -r command usage; do
    case " $(complete_words corvane-cli "$command") " in
      *" $command "*) ;;
      *) fail "bash does not complete the command $command" ;;
    esac
    offered=" $(complete_words corvane-cli "$command" --) "
    for action in $(printf '%s\n' "$usage" | sed 's/ | /\n/g' | sed -n 's/^\([a-z][a-z]*\)\( .*\)\{0,1\}$/\1/p'); do
      offered="$offered $(complete_words corvane-cli "$command" "$action" --) "
    done
    for option in $(printf '%s\n' "$usage" | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
      case $offered in
        *" $option "*) ;;
        *) fail "bash does not offer $option after $command" ;;
      esac
    done
  done <"$scratch/usages.txt"
fi
if command -v zsh >/dev/null 2>&1; then
  zsh -n "$root/usr/share/zsh/vendor-completions/_corvane-cli" || fail "the zsh completion does not parse"
fi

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
sed "/^helper=/s|/usr/|$root/usr/|g" "$scratch/control/postinst" >"$scratch/postinst"
PATH=$shims:$PATH SUDO_USER='' sh "$scratch/postinst" configure >"$scratch/postinst.out" 2>&1 ||
  fail "postinst configure failed: $(cat "$scratch/postinst.out")"
[ "$(head -n 1 "$log")" = "addgroup --quiet --system corvane" ] ||
  fail "postinst does not make the group corvane first: $(head -n 1 "$log")"
helper=$root/usr/libexec/corvane/corvane-capture
steps=$(awk -v path="$helper" '$NF == path { NF--; print }' "$log" | tr '\n' ';')
# setcap last: chown drops a file's capabilities. cap_net_raw alone.
case $steps in
  "chown root:corvane;chmod 0750;setcap cap_net_raw+ep;" | "chmod 0750;chown root:corvane;setcap cap_net_raw+ep;") ;;
  *) fail "postinst treats the capture helper wrongly: $steps" ;;
esac
# No other file gets a capability, an owner or a mode.
others=$(grep -v "addgroup" "$log" | awk -v path="$helper" '$NF != path')
[ -z "$others" ] || fail "postinst touches other files: $others"
# shellcheck disable=SC2016  # the literal text the user is told to type
grep -qF 'sudo adduser $USER corvane' "$scratch/postinst.out" ||
  fail "postinst does not tell how to join the group: $(cat "$scratch/postinst.out")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package test passed: $(basename "$deb")"
