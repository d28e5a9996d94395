# Locates a JUCE 8 source tree: VELATONE_JUCE_DIR (cache or environment) when the
# user brings their own, otherwise the tree that scripts/fetch-juce.sh unpacks from
# Debian's archive into the user's cache folder.
set(VELATONE_JUCE_DIR "$ENV{VELATONE_JUCE_DIR}" CACHE PATH "A JUCE 8 source tree to build against (fetched from Debian's archive when empty)")

function(velatone_find_juce out_var)
    if(VELATONE_JUCE_DIR)
        if(NOT EXISTS "${VELATONE_JUCE_DIR}/CMakeLists.txt")
            message(FATAL_ERROR "VELATONE_JUCE_DIR=${VELATONE_JUCE_DIR} is not a JUCE source tree")
        endif()
        set(${out_var} "${VELATONE_JUCE_DIR}" PARENT_SCOPE)
        return()
    endif()

    execute_process(
        COMMAND bash "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/fetch-juce.sh"
        OUTPUT_VARIABLE juce_dir
        RESULT_VARIABLE result
        OUTPUT_STRIP_TRAILING_WHITESPACE)

    if(NOT result EQUAL 0 OR NOT EXISTS "${juce_dir}/CMakeLists.txt")
        message(FATAL_ERROR "Could not fetch JUCE (${result}); set VELATONE_JUCE_DIR to a JUCE 8 source tree")
    endif()

    message(STATUS "Velatone: using JUCE from ${juce_dir}")
    set(${out_var} "${juce_dir}" PARENT_SCOPE)
endfunction()
