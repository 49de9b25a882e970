#!/usr/bin/env bash
# Checks the case runner (tests/common/CaseGroupRunner.cpp) on a stand-in test program that
# prints as a GoogleTest program does: a group's crash fails the crashing case only and the
# group goes on, each case answers its own verdict and output, skipped stays skipped, a failure
# at exit is judged case by case, and a case whose group did not run runs alone.
#   case_groups.sh <runner>
set -u
runner=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > program <<'PROGRAM'
#!/usr/bin/env bash
# A.one passes, A.two crashes, A.three passes, A.four is skipped, A.five fails. Each case
# leaves a mark, so the check sees how often it ran. EXIT_CODE replaces a clean exit code.
filter=${1#--gtest_filter=}
echo "Note: Google Test filter = $filter"
IFS=: read -ra cases <<< "$filter"
failed=0
for c in "${cases[@]}"; do
  echo "[ RUN      ] $c"
  echo x >> "marks.$c"
  case $c in
    A.two) echo "about to crash" >&2; kill -SEGV $$ ;;
    A.four) echo "[  SKIPPED ] $c (0 ms)" ;;
    A.five) echo "five went wrong"; echo "[  FAILED  ] $c (1 ms)"; failed=1 ;;
    *) echo -n "$c wrote without a line end"; echo "[       OK ] $c (0 ms)" ;;
  esac
done
[ -f exit_code ] && exit "$(cat exit_code)"
exit $failed
PROGRAM
chmod +x program

failures=0
check() {  # check <what> <condition...>
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; failures=$((failures + 1)); fi
}
run() {  # run <name> <args...>: output in out.<name>, exit code in rc.<name>
  local name=$1; shift
  "$runner" results ./program "$@" > "out.$name" 2>&1
  echo $? > "rc.$name"
}
rc() { cat "rc.$1"; }
has() { grep -qF -- "$2" "out.$1"; }
lacks() { ! has "$@"; }
runs() { [ "$(wc -l < "marks.$1" 2>/dev/null || echo 0)" -eq "$2" ]; }

# The leader runs the group; the crash fails A.two alone and A.three..A.five run on.
run one A.one A.two A.three A.four A.five
check "the leader passes" [ "$(rc one)" = 0 ]
check "the leader shows its group" has one "group of 5 cases"
for c in two three four five; do run $c A.$c; done
check "the crashing case fails" [ "$(rc two)" = 1 ]
check "the crash is told in its case" has two "killed by signal 11"
check "the crashing case shows what it printed" has two "about to crash"
check "a case after the crash passes" [ "$(rc three)" = 0 ]
check "a case keeps its own output" has three "A.three wrote without a line end"
check "a skipped case stays skipped" has four "[  SKIPPED ] A.four"
check "a failing case fails" [ "$(rc five)" = 1 ]
check "a failing case shows its failure" has five "five went wrong"
check "the leader's output names no skipped case" lacks one "SKIPPED"
for c in A.one A.two A.three A.four A.five; do check "$c ran once" runs $c 1; done

# A verdict is taken once: the same case asked again runs alone.
run three_again A.three
check "a case asked again runs again" runs A.three 2
check "and passes" [ "$(rc three_again)" = 0 ]

# A process that fails at exit after its cases: each case runs again alone for its verdict.
rm -f marks.*
echo 3 > exit_code
run exit_one A.one A.three
run exit_three A.three
check "a failure at exit fails the leader" [ "$(rc exit_one)" = 1 ]
check "and each case of its group" [ "$(rc exit_three)" = 1 ]
check "each case ran again alone" runs A.three 2

[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
