#!/bin/sh
# make install / make uninstall as a careless or hostile user meets them: another install's data
# reached through the launcher's link, lists that name files outside the prefix or through links,
# an older install's leftovers, links in a file's place, and paths with spaces.
#   tests/test_install.sh SOURCE_DIR BUILD_DIR
set -u
src=$1 build=$2
t=$(mktemp -d "${TMPDIR:-/tmp}/umbra install.XXXXXX") || exit 1
trap 'rm -rf -- "$t"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
mk() { make -C "$src" --no-print-directory BUILD="$build" STAGE="$t/stage" "$@" >"$t/out" 2>&1; }
files() { find "$1" \( -type f -o -type l \) 2>/dev/null | wc -l; }
says() { grep -q -- "$1" "$t/out" || fail "$2: no line with '$1' in: $(cat "$t/out")"; }

# The issue's sequence: an install in /opt/a, the launcher's link to its data in the player folder,
# then an install and an uninstall for the player alone. /opt/a keeps every file.
a=$t/opt/a home=$t/home
mk install-files PREFIX="$a" || fail "install into $a: $(cat "$t/out")"
n=$(files "$a")
[ "$n" -gt 60 ] || fail "install into $a wrote $n files"
mkdir -p "$home/.local/share/umbra"
ln -s "$a/share/games/umbra/data" "$home/.local/share/umbra/data"
mk install-files PREFIX="$home/.local" || fail "install for the player: $(cat "$t/out")"
mk uninstall PREFIX="$home/.local" || fail "uninstall for the player: $(cat "$t/out")"
[ "$(files "$a")" = "$n" ] || fail "the player's install and uninstall changed $a: $(files "$a") of $n files left"
[ "$(files "$home/.local")" = 1 ] || fail "the player's uninstall left $(files "$home/.local") files (the link only)"

# A link to another install inside the prefix's own folders: nothing is written, not even a list.
p=$t/linked
mkdir -p "$p/share/games/umbra"
ln -s "$a/share/games/umbra/data" "$p/share/games/umbra/data"
mk install-files PREFIX="$p" && fail "install through a linked data folder succeeded"
says "share/games/umbra/data is a link or not a folder; nothing is written through it" "linked folder"
[ "$(files "$p")" = 1 ] || fail "a refused install wrote $(($(files "$p") - 1)) files"
[ "$(files "$a")" = "$n" ] || fail "a refused install changed $a"

# A link or a folder in a file's place is neither written through nor over.
for what in link folder; do
    p=$t/in-place-$what
    mkdir -p "$p/bin"
    echo keep >"$t/victim"
    if [ $what = link ]; then ln -s "$t/victim" "$p/bin/umbra"; else mkdir "$p/bin/umbra"; fi
    mk install-files PREFIX="$p" && fail "install over a $what at bin/umbra succeeded"
    says "bin/umbra is a link or not a file" "$what at bin/umbra"
    [ "$(cat "$t/victim")" = keep ] || fail "install wrote through a link"
    [ ! -e "$p/share" ] || fail "a refused install ($what) wrote files"
done

# An install cut short half way (here `install` fails on the largest icon): the list was written
# first and names every file, so make uninstall takes back what was written.
p=$t/cut-short
mkdir -p "$t/failing-bin"
printf '#!/bin/sh\nfor a; do case "$a" in *256x256/apps/umbra.png.new) exit 1 ;; esac; done\nexec %s "$@"\n' \
    "$(command -v install)" >"$t/failing-bin/install"
chmod +x "$t/failing-bin/install"
mk install-stage PREFIX="$p"
PATH="$t/failing-bin:$PATH" sh "$src/packaging/install-tree" install "$t/stage/root" "$p" "$p" \
    share/games/umbra/installed-files share/umbra/installed-files >"$t/out" 2>&1 &&
    fail "an install cut short reported success"
[ -f "$p/bin/umbra" ] || fail "the cut-short install wrote nothing before the icon (the case shows nothing)"
grep -qx "$p/bin/umbra" "$p/share/games/umbra/installed-files" || fail "the cut-short install has no list"
mk uninstall PREFIX="$p" || fail "uninstall after an install cut short: $(cat "$t/out")"
[ "$(files "$p")" = 0 ] || fail "uninstall after an install cut short left $(files "$p") files"

# Lists that name what is not ours: refused, named, nothing removed.
p=$t/lists
mk install-files PREFIX="$p" || fail "install into $p"
list=$p/share/games/umbra/installed-files
cp "$list" "$t/good-list"
echo keep >"$t/victim"
mkdir -p "$t/outside"
echo keep >"$t/outside/level_00.txt"
for line in "$t/victim" "$p/../victim" "$p/share/games/umbra/../../../../victim" "$p/bin/ls" \
    "$p/share/games/umbra/./x" "relative/file"; do
    cp "$t/good-list" "$list"
    printf '%s\n' "$line" >>"$list"
    mk uninstall PREFIX="$p" && fail "uninstall with the line $line succeeded"
    says "names $line" "the line $line"
    [ "$(files "$p")" = "$n" ] || fail "uninstall with the line $line removed files"
done
[ "$(cat "$t/victim")" = keep ] || fail "a listed file outside the prefix was removed"
# Through a linked folder inside the prefix: that line is left alone and named, the rest goes.
cp "$t/good-list" "$list"
mkdir -p "$p/share/umbra"
ln -s "$t/outside" "$p/share/umbra/data"
echo "$p/share/umbra/data/level_00.txt" >>"$list"
mk uninstall PREFIX="$p" && fail "uninstall through a linked folder reported success"
says "is reached through $p/share/umbra/data, which is not ours; left alone" "linked folder in the list"
[ "$(cat "$t/outside/level_00.txt")" = keep ] || fail "uninstall removed a file through a linked folder"
[ "$(files "$p")" = 1 ] || fail "uninstall through a linked folder left $(files "$p") files"

# Over an older install: what it listed and this one does not ship goes, its old list too.
p=$t/older
mk install-files PREFIX="$p" || fail "install into $p"
mkdir -p "$p/share/umbra/data"
echo old >"$p/share/umbra/data/level_99.txt"
echo old >"$p/share/games/umbra/data/gone.bmp"
printf '%s\n' "$p/share/umbra/data/level_99.txt" "$p/share/umbra/installed-files" >"$p/share/umbra/installed-files"
echo "$p/share/games/umbra/data/gone.bmp" >>"$p/share/games/umbra/installed-files"
echo mine >"$p/share/games/umbra/data/unlisted.txt"
mk install-files PREFIX="$p" || fail "install over an older one: $(cat "$t/out")"
for f in share/umbra/data/level_99.txt share/umbra/installed-files share/games/umbra/data/gone.bmp; do
    [ ! -e "$p/$f" ] || fail "install over an older one left $f"
done
[ ! -e "$p/share/umbra" ] || fail "the older install's empty folders stay"
grep -q gone.bmp "$p/share/games/umbra/installed-files" && fail "the new list still names the old file"
[ "$(cat "$p/share/games/umbra/data/unlisted.txt")" = mine ] || fail "a file no list names was removed"
rm "$p/share/games/umbra/data/unlisted.txt"
mk uninstall PREFIX="$p" || fail "uninstall after an update: $(cat "$t/out")"
[ "$(files "$p")" = 0 ] || fail "uninstall after an update left $(files "$p") files"

# Spaces in DESTDIR and PREFIX; the launcher names the installed game.
d="$t/stage dir" p="/opt/my games"
mk install-files DESTDIR="$d" PREFIX="$p" || fail "install with spaces: $(cat "$t/out")"
grep -q "^game=\"/opt/my games/lib/umbra/game\"$" "$d$p/bin/umbra" || fail "the launcher's game path"
grep -qx "/opt/my games/bin/umbra" "$d$p/share/games/umbra/installed-files" || fail "the list's paths"
[ "$(files "$d")" = "$n" ] || fail "install with spaces wrote $(files "$d") files, not $n"
mk uninstall DESTDIR="$d" PREFIX="$p" || fail "uninstall with spaces: $(cat "$t/out")"
[ "$(files "$d")" = 0 ] || fail "uninstall with spaces left $(files "$d") files"
mk uninstall DESTDIR="$d" PREFIX="$p" && fail "a second uninstall succeeded"
says "nothing installed under $d$p" "second uninstall"

[ $failed = 0 ] && echo "install and uninstall: every case held"
exit $failed
