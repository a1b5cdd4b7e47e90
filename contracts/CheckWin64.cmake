# The contracts as the x86-64 twin build (build/win64) compiles them, checked from the win32 tree:
# x86-64 widl generates the headers, the interface ids and the type library, and the x86-64
# compiler builds them with RmRecords.h, whose layout checks hold for 64-bit pointers.
#   cmake -DWIDL=... -DCXX=... -DSTDOLE2=DIR -DSOURCE=contracts/ -DWORK=DIR -P CheckWin64.cmake
foreach(Tool WIDL CXX)
    if(NOT EXISTS "${${Tool}}")
        message(FATAL_ERROR "${Tool} for x86-64 not found (\"${${Tool}}\"): tools/deps.sh installs it")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE Result OUTPUT_VARIABLE Out ERROR_VARIABLE Err)
    if(NOT Result EQUAL 0)
        message(FATAL_ERROR "failed (${Result}): ${ARGN}\n${Out}${Err}")
    endif()
endfunction()

run(${WIDL} -I${SOURCE} -h -H ${WORK}/RmBridge.h -u -U ${WORK}/RmBridge_i.cpp ${SOURCE}/RmBridge.idl)
run(${WIDL} -I${SOURCE} -h -H ${WORK}/ShockwaveFlash.h -u -U ${WORK}/ShockwaveFlash_i.cpp
    -t -T ${WORK}/ShockwaveFlash.tlb -L ${STDOLE2} ${SOURCE}/ShockwaveFlash.idl)

# The type library: "MSFT", and the system kind SYS_WIN64 (3) in the low bits of its flags at 20.
file(READ ${WORK}/ShockwaveFlash.tlb Head LIMIT 24 HEX)
string(SUBSTRING "${Head}" 0 8 Magic)
string(SUBSTRING "${Head}" 41 1 SysKind)
if(NOT Magic STREQUAL "4d534654" OR NOT SysKind STREQUAL "3")
    message(FATAL_ERROR "ShockwaveFlash.tlb for x86-64: header ${Head}")
endif()

file(WRITE ${WORK}/Check.cpp
     "#include \"RmBridge.h\"\n#include \"ShockwaveFlash.h\"\nstatic_assert(sizeof(void*) == 8);\n")
foreach(Unit Check.cpp RmBridge_i.cpp ShockwaveFlash_i.cpp)
    run(${CXX} -std=c++20 -Wall -Wextra -Werror -I${SOURCE} -I${WORK} -c ${WORK}/${Unit} -o ${WORK}/${Unit}.o)
endforeach()
message(STATUS "the contracts build for x86-64")
