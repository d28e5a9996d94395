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
        # A fixed seed and number of runs keep the work of each run the same, but
        # not the inputs it reaches: addresses and the instrument's own random
        # numbers steer the mutations, so another machine may find what this one
        # did not. A finding is therefore printed in full below. The time limit
        # only caps a slow machine.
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
    # The scratch folder is gone with the machine that ran CI, so the log must
    # carry the input itself (they are a few kilobytes at most).
    set(dumps "")
    foreach(finding IN LISTS findings)
        file(READ "${finding}" bytes HEX)
        string(APPEND dumps "\n${finding} in hex:\n${bytes}\n")
    endforeach()
    message(FATAL_ERROR "${FUZZER} reported a finding (exit ${result}); reproducers: ${findings}\n"
                        "Replay one with: ${FUZZER} <reproducer>, after: xxd -r -p dump.hex reproducer${dumps}")
endif()
