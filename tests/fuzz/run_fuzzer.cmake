# Runs one libFuzzer target on a fresh copy of SEED_CORPUS inside WORK_DIR, prints the
# seed, the executions and the findings, and fails on any finding.  Two modes:
#   fixed     RUNS inputs from the seed SEED, with address-space randomisation off
#             (SETARCH -R) and no reloading of the corpus, so that the same target and
#             corpus take the same path on every run: one commit, one verdict.
#               cmake -DFUZZER=... -DSEED_CORPUS=... -DWORK_DIR=... -DMAX_LEN=...
#                     -DRUNS=100000 -DSEED=1 -DSETARCH=/usr/bin/setarch -P run_fuzzer.cmake
#   campaign  SECONDS seconds from a random seed (scripts/fuzz.sh); a finding is also
#             copied into SEED_CORPUS, the committed corpus, so that the fixed runs
#             replay it from then on.
#               cmake -DFUZZER=... -DSEED_CORPUS=... -DWORK_DIR=... -DMAX_LEN=...
#                     -DSECONDS=600 -P run_fuzzer.cmake
# A finding is kept as WORK_DIR/artifacts/crash-* (or leak-, timeout-, oom-); run the
# target on that file alone to reproduce it.
if(NOT FUZZER OR NOT EXISTS "${FUZZER}")
  message(FATAL_ERROR "fuzz target '${FUZZER}' is missing: clang++ with libFuzzer is "
                      "needed (Debian packages clang and libclang-rt-14-dev)")
endif()
if(SECONDS)
  set(campaign TRUE)
elseif(RUNS AND DEFINED SEED)
  set(campaign FALSE)
  if(NOT SETARCH OR NOT EXISTS "${SETARCH}")
    message(FATAL_ERROR "setarch is missing (Debian package util-linux): the fixed fuzz "
                        "runs turn address-space randomisation off with it")
  endif()
else()
  message(FATAL_ERROR "run_fuzzer.cmake needs SECONDS (a campaign) or RUNS and SEED")
endif()

set(corpus ${WORK_DIR}/corpus)
set(artifacts ${WORK_DIR}/artifacts)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${corpus} ${artifacts})
file(GLOB seeds ${SEED_CORPUS}/*)
if(NOT seeds)
  message(FATAL_ERROR "no seed inputs in ${SEED_CORPUS}")
endif()
file(COPY ${seeds} DESTINATION ${corpus})

set(options -max_len=${MAX_LEN} -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${artifacts}/)
if(campaign)
  set(command ${FUZZER} -max_total_time=${SECONDS} ${options})
else()
  # With randomisation on, the addresses that the comparisons of pointers feed to the
  # mutations differ from run to run, and so does the path of the search.
  cmake_host_system_information(RESULT arch QUERY OS_PLATFORM)
  set(command ${SETARCH} ${arch} -R ${FUZZER} -seed=${SEED} -runs=${RUNS} -reload=0 ${options})
endif()
execute_process(
  COMMAND ${command} ${corpus}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)

string(REGEX MATCH "Seed: [0-9]+" seed "${out}")
string(REGEX MATCHALL "stat::[a-z_]+: *[0-9]+" stats "${out}")
file(GLOB findings ${artifacts}/crash-* ${artifacts}/leak-* ${artifacts}/timeout-*
                   ${artifacts}/oom-*)
list(LENGTH findings nfindings)
message("${FUZZER}: ${seed}")
foreach(line IN LISTS stats)
  message("  ${line}")
endforeach()
message("  findings: ${nfindings}")

if(NOT status EQUAL 0 OR nfindings GREATER 0)
  # The report of the finding is at the end of the output; the progress lines before
  # it are of no use.
  string(LENGTH "${out}" len)
  if(len GREATER 20000)
    math(EXPR from "${len} - 20000")
    string(SUBSTRING "${out}" ${from} -1 out)
  endif()
  message("${out}")
  foreach(f IN LISTS findings)
    file(READ ${f} hex HEX)
    message("reproducer ${f}: ${hex}")
    if(campaign)
      file(COPY ${f} DESTINATION ${SEED_CORPUS})
      get_filename_component(name ${f} NAME)
      message("added to the committed corpus: ${SEED_CORPUS}/${name}")
    endif()
  endforeach()
  message(FATAL_ERROR "fuzz target ${FUZZER} ended with status ${status} and "
                      "${nfindings} finding(s)")
endif()
if(NOT stats)
  message(FATAL_ERROR "no final statistics from ${FUZZER}; did the run start?")
endif()
