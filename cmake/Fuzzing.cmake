# The fuzzing build: clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
# Included before any target is declared; quillon_instrument_for_fuzzing() then chooses what the
# sanitizers and the coverage guidance see.
option(QUILLON_FUZZ "Build the state-loading fuzzer (clang only)" OFF)

if(QUILLON_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QUILLON_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # -O1 keeps the build quick; it takes effect in the RelWithDebInfo configuration, where JUCE adds
    # no optimisation flag of its own.
    add_compile_options(-O1 -gline-tables-only -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

set(QUILLON_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)

# Instruments the target's own sources and the framework modules that a state chunk passes through
# (text, XML, value trees, parameters). The GUI modules that the plug-in also compiles stay plain:
# that halves the build and keeps the fuzzer's attention on the loader.
function(quillon_instrument_for_fuzzing target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(instrumented)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}")
        list(APPEND instrumented "${source}")
    endforeach()
    foreach(module IN ITEMS juce_core juce_data_structures juce_events juce_audio_basics juce_audio_processors)
        get_target_property(module_sources juce::${module} INTERFACE_SOURCES)
        list(APPEND instrumented ${module_sources})
    endforeach()
    set_property(SOURCE ${instrumented} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
                 ${QUILLON_FUZZ_FLAGS})
endfunction()
