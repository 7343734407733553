# Our own code builds with warnings on. Targets made only of our sources link quillon_warnings;
# the plug-in's shared-code target also compiles JUCE's module sources, so there the flags are
# put on our files alone (quillon_warn_own_sources, called once every source is known).
add_library(quillon_warnings INTERFACE)
target_compile_options(quillon_warnings INTERFACE
    $<$<OR:$<CXX_COMPILER_ID:GNU>,$<CXX_COMPILER_ID:Clang>>:-Wall -Wextra -Wshadow -Woverloaded-virtual>)

function(quillon_warn_own_sources target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" OUTPUT_VARIABLE absolute)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${absolute}" NORMALIZE inside)
        if(inside AND NOT absolute MATCHES "/build[^/]*/")
            set_property(SOURCE "${absolute}" TARGET_DIRECTORY ${target}
                APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra -Wshadow -Woverloaded-virtual)
        endif()
    endforeach()
endfunction()
