#!/usr/bin/env bash
# Checks how cmake/CaseGroupTests.cmake groups a program's cases by their known costs, on a
# stand-in program that lists its cases as a GoogleTest program does: slow cases fill a group
# only as far as the seconds allowed, a case slower than that stands alone, the leader of a group
# of known cost carries its seconds as its COST, a group of unknown cost carries none, and the
# group size still caps a group.
#   case_costs.sh <cmake> <CaseGroupTests.cmake>
set -u
cmake=$1
script=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > program <<'PROGRAM'
#!/usr/bin/env bash
printf 'A.\n  fast1\n  slow7\n  slow9\n  fast2\n  slow30\n  fast3\n  slow5\n  fast4\n  fast5\n  fast6\n  fast7\n'
PROGRAM
chmod +x program
cat > costs.txt <<'COSTS'
# seconds case
7 A.slow7
9.5 A.slow9
30 A.slow30
5 A.slow5
COSTS

failures=0
check() {  # check <what> <condition...>
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# The groups as "leader:member,member... cost" lines, in order.
groups() {
  "$cmake" -DPROGRAM="$dir/program" -DRUNNER=runner -DRESULTS=results -DWORKING_DIR="$dir" -DCTEST_FILE=tests.cmake \
    -DGROUP_SIZE="$1" -DCOSTS="$dir/costs.txt" -DGROUP_COST="$2" -DENVIRONMENT=X=1 -P "$script" || echo "cmake failed"
  # A follower's properties name its leader (DEPENDS); a leader's do not.
  awk '/^add_test/ {
         n = split($0, f, /\]=\] \[=\[|\(\[=\[|\]=\]\)/)
         line = f[2] ":"
         for (i = 7; i < n; i++) line = line (i > 7 ? "," : "") f[i]
       }
       /^set_tests_properties/ && !/ DEPENDS / {
         if (/ COST /) { c = $0; sub(/.* COST /, "", c); sub(/\).*/, "", c); line = line " " c }
         print line
       }' tests.cmake
}

got=$(groups 24 15)
want="A.fast1:A.slow7 7
A.slow9:A.fast2 9
A.slow30: 30
A.fast3:A.slow5,A.fast4,A.fast5,A.fast6,A.fast7 5"
check "groups fill to 15 seconds of known cost" [ "$got" = "$want" ]
[ "$got" = "$want" ] || printf 'got:\n%s\nwant:\n%s\n' "$got" "$want"

got=$(groups 3 15)
want="A.fast1:A.slow7 7
A.slow9:A.fast2 9
A.slow30: 30
A.fast3:A.slow5,A.fast4 5
A.fast5:A.fast6,A.fast7"
check "the group size still caps a group" [ "$got" = "$want" ]
[ "$got" = "$want" ] || printf 'got:\n%s\nwant:\n%s\n' "$got" "$want"

got=$(groups 24 0)
want="A.fast1:A.slow7,A.slow9,A.fast2,A.slow30,A.fast3,A.slow5,A.fast4,A.fast5,A.fast6,A.fast7 51"
check "without a limit of seconds the group size alone decides" [ "$got" = "$want" ]
[ "$got" = "$want" ] || printf 'got:\n%s\nwant:\n%s\n' "$got" "$want"

check "every case is a test" [ "$(grep -c '^add_test' tests.cmake)" -eq 11 ]

[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
