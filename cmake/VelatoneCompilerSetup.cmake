# Compiler cache, sanitizers and the project's warning policy.

find_program(VELATONE_CCACHE ccache)
if(VELATONE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${VELATONE_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${VELATONE_CCACHE}")
endif()

if(VELATONE_SANITIZERS)
    list(JOIN VELATONE_SANITIZERS "," velatone_sanitizer_list)
    add_compile_options(-fsanitize=${velatone_sanitizer_list} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${velatone_sanitizer_list})
endif()

# libFuzzer targets (tests/fuzz). Every compile, JUCE's modules included, gets
# the coverage instrumentation that guides the fuzzers; only the fuzzer
# executables link libFuzzer itself, the other programs link the instrumentation's
# runtime hooks alone.
option(VELATONE_FUZZ "Build the libFuzzer targets and run them from CTest (clang only)" OFF)
if(VELATONE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELATONE_FUZZ needs clang: libFuzzer ships with it")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=fuzzer-no-link)
endif()

# RealtimeSanitizer: the test harness calls processBlock through a function marked
# [[clang::nonblocking]], and the runtime reports any allocation, lock or system
# call made beneath it. It cannot be combined with the address or thread
# sanitizers. Its suppressions match function names anywhere on the stack, so
# tail calls must keep their frames.
set(velatone_rtsan_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 20 AND NOT VELATONE_SANITIZERS)
    set(velatone_rtsan_default ON)
endif()
option(VELATONE_RTSAN "Check the audio callback with RealtimeSanitizer in the tests" ${velatone_rtsan_default})
if(VELATONE_RTSAN)
    add_compile_options(-fno-optimize-sibling-calls -fno-omit-frame-pointer)
endif()

option(VELATONE_WARNINGS_AS_ERRORS "Treat warnings in Velatone's own sources as errors" ON)

function(velatone_warning_flags out_var)
    get_target_property(flags juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
    if(VELATONE_WARNINGS_AS_ERRORS)
        list(APPEND flags -Werror)
    endif()
    set(${out_var} ${flags} PARENT_SCOPE)
endfunction()

# JUCE's module sources compile inside the targets that use them, so for those
# targets the warning flags go on our own source files rather than on the
# target; JUCE's headers are made system headers so that only our code is held
# to them.
function(velatone_project_warnings target)
    velatone_warning_flags(flags)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.(cpp|h)$" AND NOT IS_ABSOLUTE "${source}")
            set_property(SOURCE "${source}" DIRECTORY "${source_dir}" APPEND PROPERTY COMPILE_OPTIONS ${flags})
        endif()
    endforeach()
endfunction()

function(velatone_juce_headers_as_system)
    foreach(module IN ITEMS juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
                            juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats
                            juce_audio_processors juce_audio_utils juce_audio_plugin_client juce_dsp
                            juce_audio_processors_headless)
        if(TARGET ${module})
            get_target_property(dirs ${module} INTERFACE_INCLUDE_DIRECTORIES)
            if(dirs)
                set_property(TARGET ${module} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${dirs})
            endif()
        endif()
    endforeach()
endfunction()

# Compiles a test program's sources in batches of BATCH_SIZE files. Each test
# file spends most of its compile time parsing JUCE's and GoogleTest's headers,
# so a batch parses them once for all its files, in every build configuration.
# GCC warns about a fixture in an anonymous namespace as soon as its file is not
# the main file of the compile, which in a batch none is.
function(velatone_unity_build target batch_size)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch_size})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Gives a consumer of the shared code (tests, benchmarks, tools) the same view of
# JUCE as the plug-in itself: its include paths (as system paths) and compile
# definitions, without compiling JUCE's modules a second time. Such a target
# compiles only our own sources, so the warning flags go on the target, which
# also leaves its sources free to be compiled in unity batches.
function(velatone_use_shared_code target)
    target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:Velatone,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Velatone,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Velatone juce::juce_recommended_config_flags)
    velatone_warning_flags(flags)
    target_compile_options(${target} PRIVATE ${flags})
endfunction()
