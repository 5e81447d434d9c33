# Runs one fuzz target for SECONDS on a fresh copy of its seeds (the committed corpus stays as it is)
# and fails on any finding: a crash, a failed check, a leak, a time-out or running out of memory.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK})
set(artifacts ${WORK}-findings)
file(MAKE_DIRECTORY ${artifacts})
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          -artifact_prefix=${artifacts}/ ${WORK}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER}: finding (exit ${result}); the input is in ${artifacts}")
endif()
