# Runs one libFuzzer target for a bounded time, as a CTest test:
#   cmake -DFUZZER=<program> -DSEEDS=<seed folder> -DWORK=<scratch folder> -DSECONDS=<n> -DRUNS=<n> -P run_fuzzer.cmake
# The seeds are copied into a fresh scratch corpus first, so that new inputs and
# reproducers land under WORK. Any finding (crash, sanitizer report, leak, an
# input slower than 10 s, more than 2 GB) makes the fuzzer exit non-zero and
# fails the test.

foreach(variable IN ITEMS FUZZER SEEDS WORK SECONDS RUNS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "run_fuzzer.cmake: ${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/findings")
file(GLOB seeds LIST_DIRECTORIES false "${SEEDS}/*")
if(seeds)
    file(COPY ${seeds} DESTINATION "${WORK}/corpus")
endif()

execute_process(
    COMMAND "${FUZZER}"
        # A fixed seed and number of runs make the test repeatable: what passes
        # here passes in CI. The time limit only caps a slow machine.
        -seed=1
        -runs=${RUNS}
        -max_total_time=${SECONDS}
        -rss_limit_mb=2048
        -timeout=10
        -print_final_stats=1
        "-artifact_prefix=${WORK}/findings/"
        "${WORK}/corpus"
    RESULT_VARIABLE result)

file(GLOB findings "${WORK}/findings/*")
if(NOT result EQUAL 0 OR findings)
    message(FATAL_ERROR "${FUZZER} reported a finding (exit ${result}); reproducers: ${findings}\n"
                        "Replay one with: ${FUZZER} <reproducer>")
endif()
