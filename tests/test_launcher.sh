#!/bin/sh
# The launcher (packaging/umbra.in) in the player folders players have: set up and read-only, HOME
# missing, odd XDG_DATA_HOME values, something else where the data link goes, arguments with spaces.
# A stand-in game records where it ran and what it was given.
#   tests/test_launcher.sh SOURCE_DIR
set -u
src=$1
t=$(mktemp -d "${TMPDIR:-/tmp}/umbra launcher.XXXXXX") || exit 1
trap 'rm -rf -- "$t"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
data="$t/share dir/data"
mkdir -p "$data"
printf '#!/bin/sh\npwd >"$GAME_OUT"\nfor a; do printf "[%%s]\\n" "$a"; done >>"$GAME_OUT"\n' >"$t/game"
chmod +x "$t/game"
sed -e "s|@GAME@|$t/game|" -e "s|@DATA@|$data|" "$src/packaging/umbra.in" >"$t/umbra"
chmod +x "$t/umbra"
export GAME_OUT="$t/ran"

# run EXPECTED_STATUS ENV... -- ARGS...: the launcher's status and its output in $t/err.
run() {
    want=$1
    shift
    rm -f "$GAME_OUT"
    env "$@" >"$t/err" 2>&1
    got=$?
    [ "$got" = "$want" ] || fail "status $got, not $want, for: $* ($(cat "$t/err"))"
}
one_line() {
    [ "$(wc -l <"$t/err")" = 1 ] || fail "$2: not one line: $(cat "$t/err")"
    grep -q -- "$1" "$t/err" || fail "$2: no '$1' in: $(cat "$t/err")"
}

# A first run sets the folder up; arguments arrive as they were given.
h="$t/home one"
run 0 HOME="$h" XDG_DATA_HOME= "$t/umbra" "a b" '*' ''
[ "$(cat "$GAME_OUT")" = "$(printf '%s\n' "$h/.local/share/umbra" "[a b]" "[*]" "[]")" ] ||
    fail "first run: $(cat "$GAME_OUT")"
[ "$(readlink "$h/.local/share/umbra/data")" = "$data" ] || fail "the data link"

# Set up, then read-only (ln is what a read-only folder refuses): it plays all the same.
mkdir -p "$t/ro-bin"
printf '#!/bin/sh\necho "ln: failed to create symbolic link: Read-only file system" >&2\nexit 1\n' >"$t/ro-bin/ln"
chmod +x "$t/ro-bin/ln"
run 0 PATH="$t/ro-bin:$PATH" HOME="$h" "$t/umbra"
[ -s "$GAME_OUT" ] || fail "a set-up read-only folder does not play: $(cat "$t/err")"
[ ! -s "$t/err" ] || fail "a set-up read-only folder says: $(cat "$t/err")"
# Read-only with the link pointing at an older install: it plays that, and says so.
ln -sfn "$t/older/data" "$h/.local/share/umbra/data"
mkdir -p "$t/older/data"
run 0 PATH="$t/ro-bin:$PATH" HOME="$h" "$t/umbra"
one_line "cannot be pointed at $data; playing with the data it links to" "read-only, old link"

# No HOME and no XDG_DATA_HOME: one line, and nothing made at the root.
run 1 -u HOME -u XDG_DATA_HOME "$t/umbra"
one_line "umbra: HOME is not set" "no HOME"
[ ! -s "$GAME_OUT" ] || fail "the game ran without HOME"
run 1 HOME= XDG_DATA_HOME= "$t/umbra"
one_line "umbra: HOME is not set" "empty HOME"

# A relative XDG_DATA_HOME (even one like an option) is ignored, as the XDG rules say.
h2="$t/home two"
run 0 HOME="$h2" XDG_DATA_HOME=-p "$t/umbra"
[ "$(head -1 "$GAME_OUT")" = "$h2/.local/share/umbra" ] || fail "XDG_DATA_HOME=-p: $(cat "$t/err")"
[ ! -e ./-p ] && [ ! -e ./umbra ] || fail "XDG_DATA_HOME=-p made a folder here"

# A dangling link as XDG_DATA_HOME, a file in the folder's place.
ln -s "$t/nowhere" "$t/dangling"
run 1 HOME="$h2" XDG_DATA_HOME="$t/dangling" "$t/umbra"
one_line "$t/dangling is a link to nothing" "dangling XDG_DATA_HOME"
mkdir -p "$t/xdg-file"
echo x >"$t/xdg-file/umbra"
run 1 HOME="$h2" XDG_DATA_HOME="$t/xdg-file" "$t/umbra"
one_line "the save folder $t/xdg-file/umbra cannot be made" "a file as the save folder"

# data/ as a regular file: named, not played; as the player's own folder: left alone.
mkdir -p "$t/x1/umbra"
echo x >"$t/x1/umbra/data"
run 1 HOME="$h2" XDG_DATA_HOME="$t/x1" "$t/umbra"
one_line "$t/x1/umbra/data is not a folder or a link" "data as a file"
mkdir -p "$t/x2/umbra/data"
run 0 HOME="$h2" XDG_DATA_HOME="$t/x2" "$t/umbra"
[ -d "$t/x2/umbra/data" ] && [ ! -L "$t/x2/umbra/data" ] || fail "the player's own data folder was replaced"

# A level file named for --edit, --play or --verify is found from where the launcher was started;
# an absolute one, and the other arguments, arrive as they were given.
mkdir -p "$t/here"
cd "$t/here" || exit 1
run 0 HOME="$h" "$t/umbra" --edit "my level.txt"
[ "$(sed -n 2,3p "$GAME_OUT")" = "$(printf '%s\n' "[--edit]" "[$t/here/my level.txt]")" ] ||
    fail "a relative level file: $(cat "$GAME_OUT")"
run 0 HOME="$h" "$t/umbra" --verify /abs/x.txt extra
[ "$(sed -n 2,4p "$GAME_OUT")" = "$(printf '%s\n' "[--verify]" "[/abs/x.txt]" "[extra]")" ] ||
    fail "an absolute level file: $(cat "$GAME_OUT")"
cd - >/dev/null || exit 1

[ $failed = 0 ] && echo "launcher: every case held"
exit $failed
