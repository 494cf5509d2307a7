#!/usr/bin/env bash
# mokuren-file-action as the file managers call it: names that need quoting (spaces, quotes, a
# leading -, Japanese, characters CP932 lacks), paths and file:// URIs, one top-level item and
# several, a target name that is taken, and failures (exit status, message, notification).
# Usage: file_action_test.sh HELPER UNLHA
set -uo pipefail
helper=$1
unlha_program=$2

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
bin=$work/bin
mkdir "$bin"
ln -s "$unlha_program" "$bin/unlha"
# A notify-send that records its arguments, one per line.
cat >"$bin/notify-send" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$work/notifications"
EOF
chmod +x "$bin/notify-send"
export PATH=$bin:/usr/bin:/bin LC_ALL=C.UTF-8

failures=0
check() { # check DESCRIPTION COMMAND...: counts a failure when COMMAND fails.
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what" >&2
    failures=$((failures + 1))
  fi
}
# run EXPECTED_STATUS ARGS...: runs the helper from $here, keeping stderr in $work/stderr.
run() {
  local expected=$1 rc=0
  shift
  rm -f "$work/notifications"
  (cd "$here" && "$helper" "$@") >/dev/null 2>"$work/stderr" || rc=$?
  check "mokuren-file-action $* exits $expected (got $rc: $(cat "$work/stderr"))" \
    test "$rc" -eq "$expected"
}
no_leftovers() { ! compgen -G "$1/.mokuren-*" >/dev/null; }
same_tree() { diff -r "$1" "$2" >/dev/null; }
uri() { # file:// URI of a path, every byte but unreserved ones percent-encoded
  local path=$1 out='' i c LC_ALL=C
  for ((i = 0; i < ${#path}; i++)); do
    c=${path:i:1}
    case $c in [A-Za-z0-9/._~-]) out+=$c ;; *) out+=$(printf '%%%02X' "'$c") ;; esac
  done
  printf 'file://%s' "$out"
}

# The tree: names with spaces, quotes, a leading -, Japanese, and characters CP932 lacks.
tree=$work/tree
mkdir -p "$tree/a \"b\" c" "$tree/-dash folder"
echo one >"$tree/a \"b\" c/it's.txt"
echo two >"$tree/-dash folder/日本語 ファイル.txt"
echo three >"$tree/-lead.txt"
echo four >"$tree/café € 😀.txt"
many=$work/many.lzh
(cd "$tree" && unlha a -- "$many" ./*) >/dev/null || exit 1
single_tree=$work/single
mkdir -p "$single_tree/only folder"
echo five >"$single_tree/only folder/ü.txt"
single=$work/single.lzh
(cd "$single_tree" && unlha a -- "$single" ./*) >/dev/null || exit 1

echo "== extract here: several top-level items go into a new folder named after the archive"
here=$work/x1
mkdir "$here"
for name in "-my \"archive\" 日本.lzh" "plain.LZH"; do
  cp "$many" "$here/$name"
  run 0 extract-here "$name"
  check "$name: extracted into its folder" same_tree "$tree" "$here/${name%.*}"
done
check "no private folder is left" no_leftovers "$here"

echo "== extract here: the URI forms of Nemo and FileManager-Actions"
here=$work/x2
mkdir "$here"
cp "$many" "$here/q \"u\" ü.lzh"
run 0 extract-here "$(uri "$here/q \"u\" ü.lzh")"
check "percent-encoded URI" same_tree "$tree" "$here/q \"u\" ü"
cp "$many" "$here/host.lzh"
run 0 extract-here "file://localhost$here/host.lzh"
check "file://localhost URI" same_tree "$tree" "$here/host"
# GLib leaves sub-delimiters such as ' & $ ( ) raw in a URI; they are part of the name.
cp "$many" "$here/it's&\$1(x).lzh"
run 0 extract-here "file://$here/it's&\$1(x).lzh"
check "raw sub-delimiters in a URI" same_tree "$tree" "$here/it's&\$1(x)"
run 2 extract-here "sftp://server$here/host.lzh"
run 2 extract-here "file://$here/bad%zzescape.lzh"

echo "== extract here: one top-level item goes beside the archive, never over what is there"
here=$work/x3
mkdir "$here"
cp "$single" "$here/s.lzh"
run 0 extract-here s.lzh
check "the one folder beside the archive" same_tree "$single_tree/only folder" "$here/only folder"
echo mine >"$here/only folder/ü.txt"
run 0 extract-here s.lzh
check "the existing folder is untouched" test "$(cat "$here/only folder/ü.txt")" = mine
check "the second copy goes into a new folder" same_tree "$single_tree" "$here/s"
run 0 extract-here s.lzh
check "then into 's (2)'" same_tree "$single_tree" "$here/s (2)"
echo taken >"$here/many"
cp "$many" "$here/many.lzh"
run 0 extract-here many.lzh
check "a file of the folder's name is kept" test "$(cat "$here/many")" = taken
check "the entries go to 'many (2)'" same_tree "$tree" "$here/many (2)"
check "no private folder is left" no_leftovers "$here"

echo "== extract here: failures"
here=$work/x4
mkdir "$here"
echo "not an archive" >"$here/junk.lzh"
run 3 extract-here junk.lzh
check "the message names the archive" grep -q 'junk.lzh' "$work/stderr"
check "a notification is shown" grep -q 'junk.lzh' "$work/notifications"
check "nothing is made" test "$(ls -A "$here")" = junk.lzh
run 2 extract-here missing.lzh
# A damaged entry: the other entries still come out, together in the new folder.
mkdir "$work/damaged"
printf 'intact\n' >"$work/damaged/good.txt"
printf 'a damaged entry\n' >"$work/damaged/bad.txt"
(cd "$work/damaged" && unlha a -- "$here/crc.lzh" good.txt bad.txt) >/dev/null
offset=$(grep -abo 'damaged entry' "$here/crc.lzh" | head -1 | cut -d: -f1)
printf 'X' | dd of="$here/crc.lzh" bs=1 seek="$offset" conv=notrunc status=none
run 5 extract-here crc.lzh
check "the intact entry is extracted into the folder" cmp -s "$work/damaged/good.txt" "$here/crc/good.txt"
check "the damaged one is not" test ! -e "$here/crc/bad.txt"
check "the message says where the others are" grep -q "other entries are in $here/crc" "$work/stderr"
# Without notify-send the failure is still reported.
rm "$bin/notify-send"
run 3 extract-here junk.lzh
check "no notification without notify-send" test ! -e "$work/notifications"
cat >"$bin/notify-send" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$work/notifications"
EOF
chmod +x "$bin/notify-send"
# Notification servers read markup: a name's < and & arrive as text.
cp "$here/junk.lzh" "$here/<b>&amp.lzh"
run 3 extract-here "<b>&amp.lzh"
check "the name is escaped for the notification" grep -qF '&lt;b&gt;&amp;amp.lzh' "$work/notifications"
if [[ $(id -u) -ne 0 ]]; then
  mkdir "$work/readonly"
  cp "$many" "$work/readonly/r.lzh"
  chmod a-w "$work/readonly"
  here=$work/readonly
  run 7 extract-here r.lzh
  chmod u+w "$work/readonly"
fi

echo "== compress: one new archive beside the selection"
here=$work/c1
cp -r "$tree" "$here"
run 0 compress "a \"b\" c" -lead.txt "-dash folder" "café € 😀.txt"
run 0 compress -- "a \"b\" c" -lead.txt "-dash folder" "café € 😀.txt"
check "named after the folder" test -f "$here/c1.lzh"
check "then 'c1 (2).lzh'" test -f "$here/c1 (2).lzh"
mkdir "$work/c1-out"
unlha x -- "$here/c1.lzh" "$work/c1-out/" >/dev/null
check "the archive holds the selection" same_tree "$tree" "$work/c1-out"
run 0 compress "$(uri "$here/café € 😀.txt")"
check "one file: named after it without its extension" test -f "$here/café € 😀.lzh"
run 0 compress "$here/-dash folder/"
check "one folder: named after it" test -f "$here/-dash folder.lzh"
before=$(md5sum <"$here/café € 😀.lzh")
run 0 compress "café € 😀.txt"
check "an existing archive is not replaced" test "$(md5sum <"$here/café € 😀.lzh")" = "$before"
check "the new one takes '(2)'" test -f "$here/café € 😀 (2).lzh"
check "no private folder is left" no_leftovers "$here"

echo "== compress: refusals and failures"
here=$work/c2
mkdir -p "$here/one" "$here/two"
echo 1 >"$here/one/same.txt"
echo 2 >"$here/two/same.txt"
run 1 compress one/same.txt two/same.txt
check "two items of one name: no archive" test -z "$(find "$here" -name '*.lzh')"
run 0 compress one/same.txt "$here/two"
check "items from two folders go into the first one's" test -f "$here/one/one.lzh"
run 1 compress one/same.txt "$here"
run 2 compress missing.txt
printf 'x' >"$here/line"$'\n'"feed"
run 12 compress "line"$'\n'"feed"
check "the refused name is reported" grep -q 'cannot be stored' "$work/stderr"
check "and notified" test -s "$work/notifications"
run 1 bogus-verb x
run 1 extract-here
rm "$bin/unlha"
run 1 extract-here many.lzh
check "a missing unlha is named" grep -q unlha "$work/stderr"

((failures == 0)) || {
  echo "$failures checks failed" >&2
  exit 1
}
echo "file_action_test: all checks passed"
