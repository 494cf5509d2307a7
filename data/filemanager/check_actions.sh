#!/usr/bin/env bash
# Checks the file managers' action files as their readers would take them: the keys each
# mechanism needs, and an Exec that runs mokuren-file-action with one verb and the one list of
# selected files (%F paths or %U URIs). With --run, each action's Exec is also carried out the
# way its file manager expands it, on a copy of SAMPLE in a folder whose name needs quoting,
# and what it made is compared with FILES (the tree SAMPLE was packed from).
# Usage: check_actions.sh [--run SAMPLE FILES] {--dolphin|--nemo|--fma} FILE... [...]
# mokuren-file-action and unlha are taken from the PATH.
set -euo pipefail

failures=0
complain() {
  echo "check_actions: $*" >&2
  failures=$((failures + 1))
}

# value FILE GROUP KEY: the key's value in that group (nothing when absent).
value() {
  awk -v group="[$2]" -v key="$3" '
    /^[ \t]*(#|$)/ { next }
    /^\[/ { in_group = ($0 == group); next }
    in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}

has_group() {
  grep -qxF "[$2]" "$1"
}

# Actions found, as "FILE<TAB>KIND<TAB>EXEC" lines, for --run.
actions=()

check_exec() {
  local file=$1 kind=$2 exec=$3 code=$4
  local -a words
  read -r -a words <<<"$exec"
  if [[ ${#words[@]} -ne 3 || ${words[0]} != mokuren-file-action ||
    ! ${words[1]} =~ ^(extract-here|compress)$ || ${words[2]} != "$code" ]]; then
    complain "$file: Exec '$exec' is not 'mokuren-file-action extract-here|compress $code'"
    return
  fi
  actions+=("$file"$'\t'"$kind"$'\t'"$exec")
}

check_dolphin() {
  local file=$1 id
  [[ $(value "$file" 'Desktop Entry' Type) == Service ]] || complain "$file: Type is not Service"
  # Frameworks 6 reads MimeType, older Frameworks 5 ServiceTypes.
  [[ $(value "$file" 'Desktop Entry' ServiceTypes) == *KonqPopupMenu/Plugin* ]] ||
    complain "$file: ServiceTypes lacks KonqPopupMenu/Plugin"
  [[ -n $(value "$file" 'Desktop Entry' MimeType) ]] || complain "$file: no MimeType"
  local list
  list=$(value "$file" 'Desktop Entry' Actions)
  [[ -n $list ]] || complain "$file: no Actions"
  IFS=';' read -r -a ids <<<"$list"
  for id in "${ids[@]}"; do
    [[ -n $id ]] || continue
    if ! has_group "$file" "Desktop Action $id"; then
      complain "$file: action $id has no group"
      continue
    fi
    [[ -n $(value "$file" "Desktop Action $id" Name) ]] || complain "$file: action $id has no Name"
    check_exec "$file" dolphin "$(value "$file" "Desktop Action $id" Exec)" %F
  done
}

check_nemo() {
  local file=$1 group='Nemo Action'
  [[ $file == *.nemo_action ]] || complain "$file: the name does not end in .nemo_action"
  has_group "$file" "$group" || complain "$file: no [$group] group"
  [[ -n $(value "$file" "$group" Name) ]] || complain "$file: no Name"
  [[ -n $(value "$file" "$group" Selection) ]] || complain "$file: no Selection"
  [[ -n $(value "$file" "$group" Mimetypes)$(value "$file" "$group" Extensions) ]] ||
    complain "$file: neither Mimetypes nor Extensions"
  # Nemo pastes names into the line unquoted unless Quote says otherwise.
  [[ $(value "$file" "$group" Quote) == double ]] || complain "$file: Quote is not double"
  check_exec "$file" nemo "$(value "$file" "$group" Exec)" %U
}

check_fma() {
  local file=$1 list id
  [[ $(value "$file" 'Desktop Entry' Type) == Action ]] || complain "$file: Type is not Action"
  [[ -n $(value "$file" 'Desktop Entry' Name) ]] || complain "$file: no Name"
  list=$(value "$file" 'Desktop Entry' Profiles)
  [[ -n $list ]] || complain "$file: no Profiles"
  IFS=';' read -r -a ids <<<"$list"
  for id in "${ids[@]}"; do
    [[ -n $id ]] || continue
    if ! has_group "$file" "X-Action-Profile $id"; then
      complain "$file: profile $id has no group"
      continue
    fi
    [[ -n $(value "$file" "X-Action-Profile $id" MimeTypes) ]] ||
      complain "$file: profile $id has no MimeTypes"
    check_exec "$file" fma "$(value "$file" "X-Action-Profile $id" Exec)" %U
  done
}

# The file manager's expansion of %F (one argument per path) or %U (one file:// URI each,
# every byte outside the unreserved set percent-encoded).
uri() {
  local path=$1 out='' byte i
  local LC_ALL=C
  for ((i = 0; i < ${#path}; i++)); do
    byte=${path:i:1}
    case $byte in
    [A-Za-z0-9/._~-]) out+=$byte ;;
    *) out+=$(printf '%%%02X' "'$byte") ;;
    esac
  done
  printf 'file://%s' "$out"
}

run_action() {
  local file=$1 kind=$2 exec=$3 sample=$4 files=$5 work=$6/$7
  local -a words
  read -r -a words <<<"$exec"
  local verb=${words[1]} code=${words[2]}
  local place="$work/$kind $verb \"q\" 'い' -x"
  mkdir -p "$place"
  local target
  if [[ $verb == extract-here ]]; then
    target="$place/-sample archive.lzh"
    cp "$sample" "$target"
  else
    target="$place/-notes «ü».txt"
    echo "notes" >"$target"
  fi
  local argument=$target
  [[ $code == %U ]] && argument=$(uri "$target")
  local rc=0
  mokuren-file-action "$verb" "$argument" || rc=$?
  [[ $rc -eq 0 ]] || {
    complain "$file: '$exec' on $argument: exit $rc"
    return
  }
  if [[ $verb == extract-here ]]; then
    diff -r "$files" "$place/-sample archive" >/dev/null ||
      complain "$file: '$exec' did not extract $sample into '$place/-sample archive'"
  else
    local out=$work/unpacked
    mkdir "$out"
    unlha x -- "$place/-notes «ü».lzh" "$out/" >/dev/null ||
      complain "$file: '$exec' made no archive '$place/-notes «ü».lzh'"
    cmp -s "$target" "$out/-notes «ü».txt" || complain "$file: '$exec' packed the wrong file"
  fi
}

sample='' files=''
kind=''
while (($#)); do
  case $1 in
  --run)
    sample=$2 files=$3
    shift 3
    ;;
  --dolphin | --nemo | --fma)
    kind=${1#--}
    shift
    ;;
  *)
    [[ -n $kind ]] || {
      echo "usage: check_actions.sh [--run SAMPLE FILES] {--dolphin|--nemo|--fma} FILE..." >&2
      exit 1
    }
    [[ -f $1 ]] || complain "$1: missing"
    [[ -f $1 ]] && "check_$kind" "$1"
    shift
    ;;
  esac
done

if [[ -n $sample ]]; then
  work=$(mktemp -d)
  trap 'rm -rf -- "$work"' EXIT
  for i in "${!actions[@]}"; do
    IFS=$'\t' read -r file kind exec <<<"${actions[i]}"
    run_action "$file" "$kind" "$exec" "$sample" "$files" "$work" "$i"
  done
fi
((failures == 0)) || exit 1
echo "check_actions: ${#actions[@]} actions checked${sample:+ and run}"
