# The program that writes the factory preset archive and the wordmark into resources/
# (scripts/make-resources.sh). A plain build uses the committed files; the release tree also
# builds the generator, so that a test can check the wordmark regenerates byte for byte.
if(BORVANE_SANITIZE OR BORVANE_TSAN)
    add_executable(borvane_resource_generator EXCLUDE_FROM_ALL tools/resource_generator/ResourceGenerator.cpp)
else()
    add_executable(borvane_resource_generator tools/resource_generator/ResourceGenerator.cpp)
    add_test(NAME resources.WordmarkRegeneratesByteForByte
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/resources/wordmark-regenerate.sh $<TARGET_FILE:borvane_resource_generator>)
    set_tests_properties(resources.WordmarkRegeneratesByteForByte PROPERTIES TIMEOUT ${BORVANE_TEST_TIMEOUT})
endif()
target_link_libraries(borvane_resource_generator PRIVATE Borvane)
target_include_directories(borvane_resource_generator PRIVATE $<TARGET_PROPERTY:Borvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(borvane_resource_generator PRIVATE $<TARGET_PROPERTY:Borvane,INTERFACE_COMPILE_DEFINITIONS>)
borvane_strict_sources(tools/resource_generator/ResourceGenerator.cpp)
