#!/bin/sh
# The Debian package as a player meets it: lintian finds nothing to warn about, apt-get installs it,
# `umbra` plays its title from any folder with the save in the player's own data folder, and
# apt-get remove leaves none of its files.
#   tests/test_deb.sh DEB_FOLDER
set -u
out=$1
deb=$(ls "$out"/umbra_*.deb | grep -v dbgsym | head -1)
changes=$(ls "$out"/umbra_*.changes | head -1)
[ -f "$deb" ] || { echo "test_deb: no package in $out (make deb)"; exit 1; }
if dpkg-query -W -f='${Status}' umbra 2>/dev/null | grep -q 'install ok installed'; then
    echo "test_deb: umbra is installed on this machine already, and the test would remove it"
    exit 1
fi
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
t=$(mktemp -d) || exit 1
xvfb=
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
    rm -rf -- "$t"
}
trap cleanup EXIT

lintian --fail-on error,warning "$changes" >"$t/lintian" 2>&1 || fail "lintian: $(cat "$t/lintian")"
grep -E '^(E|W):' "$t/lintian" && fail "lintian reports errors or warnings"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\.||' | grep -v '/$' >"$t/files"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y "$(realpath "$deb")" >"$t/apt" 2>&1 || { cat "$t/apt"; fail "apt-get install"; exit 1; }
[ -x /usr/games/umbra ] || fail "no /usr/games/umbra"
[ -f /usr/share/games/umbra/data/level_00.txt ] || fail "no data under /usr/share/games/umbra"
[ "$(command -v umbra)" = /usr/games/umbra ] || PATH=$PATH:/usr/games

# A player with their own HOME, starting the game from a folder of their own.
home=$t/home
mkdir -p "$home" "$t/elsewhere"
n=${DISPLAY_NUMBER:-$((700 + $$ % 200))}
Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >"$t/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
(cd "$t/elsewhere" && env -u XDG_DATA_HOME HOME="$home" DISPLAY=":$n" SDL_AUDIODRIVER=dummy umbra \
    >"$t/game.log" 2>&1) &
game=$!
w=$(DISPLAY=":$n" timeout 20 xdotool search --sync --name '^Game$' | head -1)
[ -n "$w" ] || fail "no window: $(cat "$t/game.log")"
save=$home/.local/share/umbra
sleep 1
DISPLAY=":$n" xdotool windowfocus "$w" 2>/dev/null
DISPLAY=":$n" xdotool keydown F12
sleep 0.3
DISPLAY=":$n" xdotool keyup F12
for i in $(seq 50); do [ -s "$save/shot.bmp" ] && break; sleep 0.1; done
colours=$(tail -c +55 "$save/shot.bmp" 2>/dev/null | od -An -tu1 -v | tr -s ' ' '\n' | sort -u | wc -l)
[ "$colours" -gt 8 ] || fail "the title's screenshot shows $colours byte values (a black window?)"
DISPLAY=":$n" xdotool key Escape
for i in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
wait "$game" || fail "the game ended with status $?: $(cat "$t/game.log")"
[ "$(od -An -tx1 "$save/game.save" | tr -d ' \n')" = 0000000001000000 ] ||
    fail "the first save in $save: $(od -An -tx1 "$save/game.save" 2>&1)"
[ -z "$(ls -A "$t/elsewhere")" ] || fail "the game wrote in the folder it was started from: $(ls -A "$t/elsewhere")"
grep -q Failure "$t/game.log" && fail "assets missing: $(grep Failure "$t/game.log" | head -3)"
[ "$(readlink "$save/data")" = /usr/share/games/umbra/data ] || fail "the player's data link"

apt-get remove -y umbra >"$t/apt" 2>&1 || fail "apt-get remove: $(cat "$t/apt")"
while IFS= read -r f; do [ ! -e "$f" ] || fail "left after remove: $f"; done <"$t/files"
for d in /usr/share/games/umbra /usr/lib/games/umbra /usr/share/doc/umbra; do
    [ ! -e "$d" ] || fail "left after remove: $d"
done
dpkg-query -W -f='${Status}' umbra 2>/dev/null | grep -q 'ok installed' && fail "still installed"
[ $failed = 0 ] && echo "the package: lintian clean, installed, played, removed"
exit $failed
