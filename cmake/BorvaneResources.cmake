# The files compiled into the program (BinaryData), in the order of its resource list.
set(BORVANE_RESOURCE_FILES
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/orvalle-wordmark.png
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 1.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 10.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 11.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 2.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 3.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 4.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 5.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 6.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 7.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 8.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/clicks/Click 9.wav"
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/presets.zip)

juce_add_binary_data(BorvaneData HEADER_NAME BinaryData.h NAMESPACE BinaryData SOURCES ${BORVANE_RESOURCE_FILES})
set_target_properties(BorvaneData PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The framework's rule regenerates only when the list of files changes; a changed file must
# regenerate too.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_BorvaneData/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS ${BORVANE_RESOURCE_FILES})
