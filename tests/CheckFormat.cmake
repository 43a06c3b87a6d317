# Fails when any C++ source of the project differs from what clang-format makes of it.
file(GLOB_RECURSE sources
    ${ROOT}/engine/*.cpp ${ROOT}/engine/*.h
    ${ROOT}/workers/*.cpp ${ROOT}/workers/*.h
    ${ROOT}/session/*.cpp ${ROOT}/session/*.h
    ${ROOT}/design/*.cpp ${ROOT}/design/*.h
    ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h
    ${ROOT}/screens/*.cpp ${ROOT}/screens/*.h
    ${ROOT}/app/*.cpp ${ROOT}/app/*.h
    ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h
    ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h
    ${ROOT}/bench/*.cpp ${ROOT}/bench/*.h
    ${ROOT}/fuzz/*.cpp ${ROOT}/fuzz/*.h
    ${ROOT}/packaging/*.cpp ${ROOT}/packaging/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
    RESULT_VARIABLE result ERROR_VARIABLE messages)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Not formatted (run clang-format -i on these):\n${messages}")
endif()
