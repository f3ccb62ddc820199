# The framework's modules that tools/juce-patches/*.patch touch, copied from
# the installed sources into the build folder with the patches applied; the
# targets then compile the copies. Each patch says why it is needed. The
# copies are made again whenever the framework's version or a patch changes.
set(Q5_JUCE_PATCH_DIR "${CMAKE_SOURCE_DIR}/tools/juce-patches")
file(GLOB Q5_JUCE_PATCHES "${Q5_JUCE_PATCH_DIR}/*.patch")
list(SORT Q5_JUCE_PATCHES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${Q5_JUCE_PATCH_DIR}" ${Q5_JUCE_PATCHES})

set(Q5_JUCE_COPY "${CMAKE_BINARY_DIR}/juce-patched")
set(_q5_fingerprint "${JUCE_VERSION} ${JUCE_MODULES_DIR}")
set(Q5_JUCE_PATCHED_MODULES "")
foreach(_q5_patch IN LISTS Q5_JUCE_PATCHES)
    file(SHA256 "${_q5_patch}" _q5_hash)
    string(APPEND _q5_fingerprint " ${_q5_hash}")
    file(STRINGS "${_q5_patch}" _q5_targets REGEX "^\\+\\+\\+ b/")
    foreach(_q5_target IN LISTS _q5_targets)
        string(REGEX REPLACE "^\\+\\+\\+ b/([^/]*)/.*$" "\\1" _q5_module "${_q5_target}")
        list(APPEND Q5_JUCE_PATCHED_MODULES "${_q5_module}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES Q5_JUCE_PATCHED_MODULES)

set(_q5_stamp "${Q5_JUCE_COPY}/patches-applied.txt")
set(_q5_applied "")
if(EXISTS "${_q5_stamp}")
    file(READ "${_q5_stamp}" _q5_applied)
endif()

if(NOT _q5_applied STREQUAL _q5_fingerprint)
    find_program(Q5_PATCH_PROGRAM patch REQUIRED)
    message(STATUS "Copying ${Q5_JUCE_PATCHED_MODULES} into the build folder and patching them")
    file(REMOVE_RECURSE "${Q5_JUCE_COPY}")
    foreach(_q5_module IN LISTS Q5_JUCE_PATCHED_MODULES)
        file(COPY "${JUCE_MODULES_DIR}/${_q5_module}" DESTINATION "${Q5_JUCE_COPY}")
    endforeach()
    foreach(_q5_patch IN LISTS Q5_JUCE_PATCHES)
        # The framework's files end their lines with CR LF, the patches with
        # LF: the files a patch touches are made LF first.
        file(STRINGS "${_q5_patch}" _q5_targets REGEX "^\\+\\+\\+ b/")
        foreach(_q5_target IN LISTS _q5_targets)
            string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]*).*$" "\\1" _q5_target "${_q5_target}")
            file(READ "${Q5_JUCE_COPY}/${_q5_target}" _q5_text)
            string(REPLACE "\r\n" "\n" _q5_text "${_q5_text}")
            file(WRITE "${Q5_JUCE_COPY}/${_q5_target}" "${_q5_text}")
        endforeach()
        execute_process(
            COMMAND "${Q5_PATCH_PROGRAM}" -p1 --batch --forward --no-backup-if-mismatch -d "${Q5_JUCE_COPY}" -i "${_q5_patch}"
            RESULT_VARIABLE _q5_result OUTPUT_VARIABLE _q5_output ERROR_VARIABLE _q5_output)
        if(NOT _q5_result EQUAL 0)
            file(REMOVE_RECURSE "${Q5_JUCE_COPY}")
            message(FATAL_ERROR "${_q5_patch} does not apply to ${JUCE_MODULES_DIR}:\n${_q5_output}")
        endif()
    endforeach()
    file(WRITE "${_q5_stamp}" "${_q5_fingerprint}")
endif()

# The modules' sources come from the copies; their headers too, through an
# include folder placed before the framework's own (see q5_use_patched_juce).
foreach(_q5_module IN LISTS Q5_JUCE_PATCHED_MODULES)
    get_target_property(_q5_sources ${_q5_module} INTERFACE_SOURCES)
    list(TRANSFORM _q5_sources REPLACE "^${JUCE_MODULES_DIR}/${_q5_module}/" "${Q5_JUCE_COPY}/${_q5_module}/")
    set_target_properties(${_q5_module} PROPERTIES INTERFACE_SOURCES "${_q5_sources}")
endforeach()

function(q5_use_patched_juce target)
    target_include_directories(${target} BEFORE PUBLIC "${Q5_JUCE_COPY}")
endfunction()
