#!/usr/bin/env bash
# Runs a build's suites as `ctest --preset PRESET` does, except that the named test functions,
# faults of the programs that this Qt brings out and that are still being mended, do not fail
# the run: each runs on its own and says whether it still fails, and one that passes says that
# it can leave the list. Every other function of their suites runs and must pass.
#
#   tests/known-faults.sh PRESET [SUITE:FUNCTION...]
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset=$1
shift
build=build/$preset
# What the suites' CTest properties give them.
export QT_QPA_PLATFORM=offscreen QT_ASSUME_STDERR_HAS_CONSOLE=1
# What the asan test preset gives them (CMakePresets.json).
if [[ $preset == asan ]]; then
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
fi

declare -A known=()
suites=()
for fault in "$@"; do
    suite=${fault%%:*}
    [[ -n ${known[$suite]:-} ]] || suites+=("$suite")
    known[$suite]+=" ${fault#*:} "
done

exclude=$(IFS='|'; echo "${suites[*]}")
failed=0
ctest --preset "$preset" ${exclude:+-E "^($exclude)\$"} || failed=1

for suite in "${suites[@]}"; do
    program="$build/tests/$suite"
    others=()
    while IFS= read -r function; do
        function=${function%()}
        [[ ${known[$suite]} == *" $function "* ]] || others+=("$function")
    done < <("$program" -functions)
    echo "== $suite, all but its known faults"
    timeout 600 "$program" "${others[@]}" || failed=1
    for function in ${known[$suite]}; do
        if timeout 600 "$program" "$function" >"$build/$suite-$function.log" 2>&1; then
            echo "== $suite $function passes now: it can leave the known faults"
        else
            echo "== known fault on this Qt, still failing: $suite $function" \
                "(log: $build/$suite-$function.log)"
        fi
    done
done
exit "$failed"
