#!/usr/bin/env bash
# make check-mutants: each deliberate fault of the table (tests/mutants.txt)
# made in a copy of this tree, one at a time, and the tests that cover it
# run; every fault must make a test fail. A fault that no test notices is a
# rule the tests do not hold: the run names it and fails.
#
#   scripts/check-mutants.sh [TABLE]        JOBS=N builds and tests N at a time
#
# The copy (build/mutants/src) and its one build folder (build/mutants/build)
# stay between runs, so that each run and each fault builds only what
# changed: the copy takes the tree's files whose bytes differ, a fault
# rebuilds the targets its row names, and putting the line back rebuilds them
# once more for the next fault. A row whose text is not in its file exactly
# once, whose fault does not build, or whose pattern names no test fails
# the run too: the table has gone stale.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
table="${1:-tests/mutants.txt}"
jobs="${JOBS:-2}"
work="$root/build/mutants"
src="$work/src"
build="$work/build"
log="$work/log"
started=$SECONDS

# The rows: NAME FILE TARGETS TESTS TEXT REPLACEMENT, as shell words (see
# the table's head).
names=() files=() targets=() tests=() texts=() replacements=()
while IFS= read -r line || [ -n "$line" ]; do
  [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
  row=()
  eval "row=($line)" || { echo "check-mutants: a row that cannot be read: $line" >&2; exit 2; }
  if [ "${#row[@]}" -ne 6 ]; then
    echo "check-mutants: a row of ${#row[@]} fields, not 6: $line" >&2
    exit 2
  fi
  names+=("${row[0]}") files+=("${row[1]}") targets+=("${row[2]}") tests+=("${row[3]}")
  texts+=("${row[4]}") replacements+=("${row[5]}")
done <"$table"
[ "${#names[@]}" -gt 0 ] || { echo "check-mutants: no rows in $table" >&2; exit 2; }

# The copy: the tree's files as they stand (committed or not), each copied
# only when its bytes differ, so that the build sees only real changes.
mkdir -p "$src" "$log"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue
  if ! cmp -s "$f" "$src/$f"; then
    # A new time, so that the build takes it even when it puts back a
    # line that an interrupted run left changed.
    mkdir -p "$src/$(dirname "$f")"
    cp "$f" "$src/$f"
  fi
done

all_targets=()
for i in "${!names[@]}"; do
  read -r -a t <<<"${targets[i]//,/ }"
  all_targets+=("${t[@]}")
done

build_targets() {  # build_targets LOG TARGET...
  local out="$1"
  shift
  cmake --build "$build" -j "$jobs" --target "$@" >"$out" 2>&1
}
run_tests() {  # run_tests LOG PATTERN
  ctest --test-dir "$build" -R "$2" -j "$jobs" --timeout 120 --no-tests=error \
    --output-on-failure >"$1" 2>&1
}

echo "check-mutants: ${#names[@]} faults; building the copy in $build"
# Optimised a little and without debug information: each fault is a
# rebuild and a relink, and what is looked for is a test that fails, not
# speed or a backtrace.
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O1 >"$log/configure.log" 2>&1 ||
  { cat "$log/configure.log"; exit 1; }
if ! build_targets "$log/build.log" $(printf '%s\n' "${all_targets[@]}" | sort -u); then
  tail -40 "$log/build.log"
  echo "check-mutants: the copy does not build" >&2
  exit 1
fi
# Without a fault, every covering test passes: else a failure below would
# prove nothing. (One pattern at a time: CTest's patterns take only a few
# groups.)
while IFS= read -r pattern; do
  if ! run_tests "$log/tests.log" "$pattern"; then
    tail -40 "$log/tests.log"
    echo "check-mutants: the tests of $pattern fail without a fault" >&2
    exit 1
  fi
done < <(printf '%s\n' "${tests[@]}" | sort -u)

# A run that is interrupted puts the line back all the same.
changed_file="" original=""
put_back() { [ -z "$changed_file" ] || printf '%s' "$original" >"$changed_file"; }
trap put_back EXIT

killed=() survived=() stale=()
for i in "${!names[@]}"; do
  name="${names[i]}" file="${files[i]}" text="${texts[i]}" new="${replacements[i]}"
  read -r -a t <<<"${targets[i]//,/ }"
  if [ ! -f "$src/$file" ]; then
    echo "STALE     $name: $file is not in the tree"
    stale+=("$name")
    continue
  fi
  original=""
  IFS= read -r -d '' original <"$src/$file" || true
  rest="${original//"$text"/}"
  count=$(((${#original} - ${#rest}) / (${#text} > 0 ? ${#text} : 1)))
  if [ -z "$text" ] || [ "$count" -ne 1 ]; then
    echo "STALE     $name: the text is in $file $count times, not once: $text"
    stale+=("$name")
    continue
  fi
  changed_file="$src/$file"
  printf '%s' "${original/"$text"/"$new"}" >"$changed_file"
  if ! build_targets "$log/$name.build.log" "${t[@]}"; then
    echo "STALE     $name: does not build (build/mutants/log/$name.build.log)"
    stale+=("$name")
  elif run_tests "$log/$name.tests.log" "${tests[i]}"; then
    echo "SURVIVED  $name: $file: $text -> $new"
    survived+=("$name")
  elif grep -q 'No tests were found' "$log/$name.tests.log"; then
    echo "STALE     $name: no test matches ${tests[i]}"
    stale+=("$name")
  else
    failed=$(sed -n '/The following tests FAILED:/,$p' "$log/$name.tests.log" |
      sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' | tr '\n' ' ')
    echo "killed    $name by ${failed:-(the tests did not run to their end)}"
    killed+=("$name")
  fi
  put_back
  changed_file=""
done

echo "check-mutants: ${#killed[@]} killed, ${#survived[@]} survived, ${#stale[@]} stale," \
  "in $((SECONDS - started)) s"
[ "${#survived[@]}" -eq 0 ] || echo "Survived (no test fails): ${survived[*]}"
[ "${#stale[@]}" -eq 0 ] || echo "Stale rows (fix the table): ${stale[*]}"
[ "${#survived[@]}" -eq 0 ] && [ "${#stale[@]}" -eq 0 ]
