#!/usr/bin/env bash
# The test command; CI runs exactly this on a clean clone. In order:
#   packages  installs the Debian packages the checks below need, only those missing
#   format    every C++ file must be as clang-format 14 writes it (.clang-format)
#   build     three build folders, in parallel as far as cores and memory allow:
#               build/       the game, tests and benchmarks, warnings as errors
#               build-asan/  the game and tests under AddressSanitizer and UBSan
#               build-fuzz/  the libFuzzer targets (clang, ASan and UBSan)
#   test      the whole ctest in build/
#   asan      the whole ctest in build-asan/
#   fuzz      each fuzz target for a short time on its seeds
# A failing check does not stop the others (a failed build skips what needs
# it); the script ends with each stage's time and ctest's summary lines, and
# exits 1 if anything failed.
# Environment: SCOOTER_CMAKE_ARGS (more cmake arguments for every build),
# SCOOTER_FUZZ_SECONDS (each fuzz target's time, default 20), SCOOTER_JOBS.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

# Debian 12 packages, one per line so that a new need is one appended line.
packages=(
    # the game
    build-essential
    cmake
    pkg-config
    libsdl2-dev
    libsdl2-ttf-dev
    libsdl2-image-dev
    libfontconfig-dev
    libbox2d-dev
    nlohmann-json3-dev
    libsqlite3-dev
    libssl-dev
    libenet-dev
    libsodium-dev
    libcli11-dev
    libpq-dev
    fonts-dejavu-core
    python3
    # tests and benchmarks
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    git
    # the stores' and shared-database tests start a PostgreSQL server of their own
    postgresql
    # the lossy-network race: a private network namespace with an nftables rule
    nftables
    iproute2
    # fuzz targets (clang 14 and its libFuzzer) and the format check
    clang
    libclang-rt-dev
    clang-format
)

stage_names=()
stage_times=()
failed=()
summaries=()
stage_start=0

header() {
    stage_start=$SECONDS
    printf '\n==== %s ====\n' "$1"
}
duration() {
    local s=$1
    if ((s >= 60)); then printf '%d min %02d s' $((s / 60)) $((s % 60)); else printf '%d s' "$s"; fi
}
done_stage() {  # NAME [failed]
    local took=$((SECONDS - stage_start))
    stage_names+=("$1")
    stage_times+=("$(duration "$took")${2:+ (FAILED)}")
    [ -n "${2:-}" ] && failed+=("$1")
    printf -- '---- %s: %s%s\n' "$1" "$(duration "$took")" "${2:+, FAILED}"
}
finish() {
    printf '\n==== Summary ====\n'
    local i
    for i in "${!stage_names[@]}"; do printf '  %-8s %s\n' "${stage_names[$i]}" "${stage_times[$i]}"; done
    printf '  %-8s %s\n' total "$(duration "$SECONDS")"
    for i in "${summaries[@]}"; do printf '%s\n' "$i"; done
    if ((${#failed[@]})); then
        printf 'FAILED: %s\n' "${failed[*]}"
        exit 1
    fi
    printf 'All checks passed.\n'
}

# ---------------------------------------------------------------- packages
header "Packages"
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
    if ! { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}"; }; then
        done_stage packages failed
        finish
    fi
else
    echo "All ${#packages[@]} packages are installed."
fi
done_stage packages

# A sanitized test file takes about 0.75 GB to compile, and linking more, so
# the jobs are bounded by the free memory (1.5 GB a job) as well as the cores.
cores=$(nproc 2>/dev/null || echo 2)
mem_mib=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo 2>/dev/null || echo 3072)
by_mem=$((mem_mib / 1536))
jobs=${SCOOTER_JOBS:-$((cores < by_mem ? cores : by_mem))}
((jobs >= 1)) || jobs=1
echo "$cores cores, $((mem_mib / 1024)) GiB free: $jobs jobs"

# ---------------------------------------------------------------- format
header "Format (clang-format 14)"
format=$(command -v clang-format-14 || true)
if [ -z "$format" ]; then
    echo "clang-format-14 not found"
    done_stage format failed
else
    if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
        sources=$(git ls-files --cached --others --exclude-standard -- \
            '*.cpp' '*.cc' '*.c' '*.h' '*.hpp')
    else
        sources=$(find src tests bench fuzz tools \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' \
            -o -name '*.h' -o -name '*.hpp' \) -type f)
    fi
    differ=$(printf '%s\n' "$sources" | grep . |
        xargs -P "$jobs" -n 16 sh -c 'for f; do "$0" --dry-run -Werror "$f" > /dev/null 2>&1 || echo "$f"; done' "$format" |
        sort)
    count=$(printf '%s\n' "$sources" | grep -c .)
    if [ -n "$differ" ]; then
        echo "These files differ from clang-format (run: clang-format-14 -i FILE...):"
        printf '%s\n' "$differ" | sed 's/^/  /'
        done_stage format failed
    else
        echo "$count files as clang-format writes them."
        done_stage format
    fi
fi

# ---------------------------------------------------------------- build
header "Build (build/, build-asan/, build-fuzz/ in parallel, $jobs jobs in all)"
launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
configure() {  # DIR ARGS...
    local dir=$1
    shift
    mkdir -p "$dir"
    rm -f "$dir/ci-built"
    # shellcheck disable=SC2086  # SCOOTER_CMAKE_ARGS is a list of arguments
    if cmake -S . -B "$dir" "${launcher[@]}" "$@" ${SCOOTER_CMAKE_ARGS:-} > "$dir/ci-configure.log" 2>&1; then
        configured+=("$dir")
    else
        cat "$dir/ci-configure.log"
        echo "$dir: configure FAILED"
    fi
}
configured=()
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCOOTER_WERROR=ON
# Assertions on (no NDEBUG) and -O1, so the suite still runs in minutes; warnings
# are the first build's business (GCC warns falsely on some sanitized code).
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DSCOOTER_BENCH=OFF \
    -DCMAKE_C_FLAGS="-O1 $sanitize" -DCMAKE_CXX_FLAGS="-O1 $sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize"
configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSCOOTER_FUZZ=ON -DSCOOTER_TESTS=OFF -DSCOOTER_BENCH=OFF \
    -DCMAKE_C_FLAGS="$sanitize -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link"
# One make runs the builds so that they share its pool of jobs: a build that
# has run out of work leaves its slots to the others. Each one's output goes to
# DIR/ci-build.log; a failure shows its errors.
if ((${#configured[@]})); then
    unset CMAKE_BUILD_PARALLEL_LEVEL
    {
        printf '.PHONY: all %s\nall: %s\n' "${configured[*]}" "${configured[*]}"
        for dir in "${configured[@]}"; do
            printf '%s:\n\t+@start=$$(date +%%s); ' "$dir"
            printf 'if cmake --build %s > %s/ci-build.log 2>&1; then touch %s/ci-built; r=built; else r=FAILED; fi; ' \
                "$dir" "$dir" "$dir"
            printf 'echo "%s: $$r in $$(( $$(date +%%s) - start )) s"; ' "$dir"
            printf 'test $$r = built || { grep -B3 -A12 -E "error|Error " %s/ci-build.log | head -n 200; exit 1; }\n' "$dir"
        done
    } > build/ci-builds.mk
    make -k -j "$jobs" --no-print-directory -f build/ci-builds.mk
fi
built=()
for dir in build build-asan build-fuzz; do [ -e "$dir/ci-built" ] && built+=("$dir"); done
if ((${#built[@]} == 3)); then done_stage build; else done_stage build failed; fi
has() { [[ " ${built[*]} " == *" $1 "* ]]; }

# ---------------------------------------------------------------- tests
run_ctest() {  # NAME DIR
    header "ctest in $2/"
    if ! has "$2"; then
        echo "skipped: $2/ did not build"
        done_stage "$1" failed
        return
    fi
    (cd "$2" && ctest --output-on-failure -j "$jobs" --timeout 600) 2>&1 | tee "$2/ci-ctest.log"
    local rc=${PIPESTATUS[0]}
    summaries+=("$2: $(grep -E '^[0-9]+% tests passed' "$2/ci-ctest.log" | tail -n 1)")
    if ((rc == 0)); then done_stage "$1"; else done_stage "$1" failed; fi
}
run_ctest test build
# Leaks are faults too; the sanitizers stop a test at the first report, with a stack.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_ctest asan build-asan

# ---------------------------------------------------------------- fuzz
# Each target with its seeds (folders of sample inputs) and its own options;
# a new target gets a line here.
fuzz_targets=(
    "src/save/fuzz_save_decode     | tests/save/corpus        |"
    "src/save/fuzz_save_json       | fuzz/corpus/save_json    |"
    "src/fuzz_scene_load           | data/scenes data/prefabs fuzz/corpus/scenes | -malloc_limit_mb=64"
    "src/fuzz_settings_parse       | fuzz/corpus/settings     |"
    "src/fuzz_race_message         | fuzz/corpus/race_message | -max_len=512"
    "src/fuzz_medals_parse         | fuzz/corpus/medals       |"
    "src/fuzz_level_parse          | fuzz/corpus/levels data/levels | -malloc_limit_mb=256"
    "src/fuzz_level_proof          | fuzz/corpus/levels data/levels | -malloc_limit_mb=256"
    "src/fuzz_replay_decode        | fuzz/corpus/replay       |"
    "src/fuzz_ghost_track          | fuzz/corpus/ghost_track  |"
    "src/server/fuzz_server_packet | fuzz/corpus/server       | -max_len=700"
    "src/server/fuzz_secure_channel | fuzz/corpus/sealed      | -max_len=700"
    "src/server/fuzz_server_reader | fuzz/corpus/server_reader | -max_len=700"
)
fuzz_seconds=${SCOOTER_FUZZ_SECONDS:-20}
# One run: the first corpus folder takes what the run finds, so the seeds stay
# as they are; a finding (crash, leak, time-out over 10 s, memory over 2 GiB)
# is written beside it and fails the stage.
fuzz_one() {  # TARGET SEEDS OPTIONS
    local exe=build-fuzz/$1 name run
    name=$(basename "$1")
    run=build-fuzz/fuzz-runs/$name
    mkdir -p "$run/corpus"
    if [ ! -x "$exe" ]; then
        echo "$name: FAILED, $exe was not built"
        return
    fi
    # shellcheck disable=SC2086
    if "$exe" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$run/" $3 "$run/corpus" $2 > "$run/log" 2>&1; then
        echo "$name: no finding in $(grep -o 'number_of_executed_units: *[0-9]*' "$run/log" | grep -o '[0-9]*$') runs"
    else
        echo "$name: FINDING (input and log in $run/)"
        grep -v -E '^#|^INFO|^stat::|NEW_FUNC' "$run/log" | cut -c 1-240 | tail -n 60
    fi
}
export -f fuzz_one
export fuzz_seconds
header "Fuzz (${fuzz_seconds} s a target, $jobs at once)"
if ! has build-fuzz; then
    echo "skipped: build-fuzz/ did not build"
    done_stage fuzz failed
else
    rm -rf build-fuzz/fuzz-runs
    mkdir -p build-fuzz/fuzz-runs
    trim() { sed -E 's/^ +| +$//g; s/ +/ /g' <<< "$1"; }
    lines=()
    for entry in "${fuzz_targets[@]}"; do
        IFS='|' read -r target seeds options <<< "$entry"
        lines+=("$(trim "$target")|$(trim "$seeds")|$(trim "$options")")
    done
    # A target without a line still runs, without seeds.
    while read -r exe; do
        target=${exe#build-fuzz/}
        if ! printf '%s\n' "${lines[@]}" | grep -q "^$target|"; then
            echo "note: $target has no line in scripts/test.sh's fuzz_targets; run without seeds"
            lines+=("$target||")
        fi
    done < <(find build-fuzz -name 'fuzz_*' -type f -executable | sort)
    printf '%s\n' "${lines[@]}" |
        xargs -P "$jobs" -I{} bash -c 'IFS="|" read -r t s o <<< "$1"; fuzz_one "$t" "$s" "$o"' _ {} |
        tee build-fuzz/fuzz-runs/results
    if grep -q FINDING build-fuzz/fuzz-runs/results ||
        [ "$(grep -c 'no finding' build-fuzz/fuzz-runs/results)" -ne "${#lines[@]}" ]; then
        done_stage fuzz failed
    else
        done_stage fuzz
    fi
fi

finish
