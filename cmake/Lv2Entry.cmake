# The LV2 plug-in's entry points are ours (source/Lv2Entry.cpp), in front of JUCE's: JUCE's are
# renamed where its LV2 client is compiled, and ours call them.
get_target_property(lv2_client_sources juce::juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
list(FILTER lv2_client_sources INCLUDE REGEX "juce_audio_plugin_client_LV2\\.(cpp|mm)$")
set_source_files_properties(${lv2_client_sources} TARGET_DIRECTORY VardoskQuillon_LV2 PROPERTIES
    COMPILE_DEFINITIONS "lv2_descriptor=juce_lv2_descriptor;lv2ui_descriptor=juce_lv2ui_descriptor")
target_sources(VardoskQuillon_LV2 PRIVATE "${PROJECT_SOURCE_DIR}/source/Lv2Entry.cpp")

# JUCE's Turtle requires the options and boundedBlockLength features, which our entry points no
# longer need; hosts that lack them (GStreamer) skip a plug-in that requires them. Runs after JUCE's
# own step that writes the Turtle files, and after its copy into ~/.lv2, which is therefore mended too.
set(copied_turtle "")
if(QUILLON_COPY_PLUGINS_AFTER_BUILD)
    set(copied_turtle "$<GENEX_EVAL:$<TARGET_PROPERTY:VardoskQuillon_LV2,JUCE_PLUGIN_COPY_DIR>>/$<TARGET_PROPERTY:VardoskQuillon,JUCE_PRODUCT_NAME>.lv2/dsp.ttl")
endif()
add_custom_command(TARGET VardoskQuillon_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-Dturtle_files=$<TARGET_FILE_DIR:VardoskQuillon_LV2>/dsp.ttl;${copied_turtle}"
        -P "${PROJECT_SOURCE_DIR}/cmake/Lv2OptionalFeatures.cmake"
    VERBATIM)
quillon_warn_own_sources(VardoskQuillon_LV2)
