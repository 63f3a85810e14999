find_package(GTest REQUIRED)
include(GoogleTest)

set(BORVANE_TESTDATA_DIR "${CMAKE_CURRENT_SOURCE_DIR}/../shared/testdata" CACHE PATH "Real kick recordings used by the tests")

# Consumers of the shared code see the framework's headers exactly as the shared code does.
function(borvane_use_shared_code target)
    target_link_libraries(${target} PRIVATE Borvane BorvaneEngine)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Borvane,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Borvane,INTERFACE_COMPILE_DEFINITIONS>
        BORVANE_TESTDATA_DIR="${BORVANE_TESTDATA_DIR}"
        BORVANE_TESTS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
endfunction()

add_library(borvane_test_main OBJECT tests/TestMain.cpp tests/TestHelpers.h)
borvane_use_shared_code(borvane_test_main)
target_link_libraries(borvane_test_main PRIVATE GTest::gtest)
borvane_strict_sources(tests/TestMain.cpp)

# A test that runs into its timeout has hung. ThreadSanitizer slows the framework's string and
# XML code a hundredfold, so its tree allows more before calling a test hung.
if(BORVANE_TSAN)
    set(BORVANE_TEST_TIMEOUT 2700)
else()
    set(BORVANE_TEST_TIMEOUT 900)
endif()

# One test binary per area of the source tree (tests/synth -> borvane_tests_synth ...).
foreach(area processor synth analysis state envelope_editor look editor)
    file(GLOB BORVANE_AREA_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${area}/*.cpp)
    if(BORVANE_AREA_TESTS)
        set(t borvane_tests_${area})
        add_executable(${t} ${BORVANE_AREA_TESTS} $<TARGET_OBJECTS:borvane_test_main>)
        borvane_use_shared_code(${t})
        target_link_libraries(${t} PRIVATE GTest::gtest)
        target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
        borvane_strict_sources(${BORVANE_AREA_TESTS})
        gtest_discover_tests(${t} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT ${BORVANE_TEST_TIMEOUT})
    endif()
endforeach()

# The host test loads the built VST3 bundle as a host does; it has its own copy of the
# framework built with VST3 hosting and shares nothing else with the program.
juce_add_console_app(borvane_host_test PRODUCT_NAME "BorvaneHostTest")
file(GLOB BORVANE_HOST_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/*.cpp)
target_sources(borvane_host_test PRIVATE ${BORVANE_HOST_TESTS})
borvane_strict_sources(${BORVANE_HOST_TESTS})
target_compile_definitions(borvane_host_test PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    BORVANE_VST3_PATH="${CMAKE_BINARY_DIR}/Borvane_artefacts/$<CONFIG>/VST3/Borvane.vst3")
target_link_libraries(borvane_host_test PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_utils
    ${BORVANE_CONFIG_FLAGS}
    PkgConfig::BORVANE_CODECS
    GTest::gtest)
# Xvfb without a window manager lacks the window-manager atoms a host's window needs; the host
# test's main interns them through Xlib.
pkg_check_modules(BORVANE_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(borvane_host_test PRIVATE PkgConfig::BORVANE_X11)
# The worker-thread test calls the plug-in's own VST3 entry points (interfaces of the SDK that
# the framework ships).
target_include_directories(borvane_host_test SYSTEM PRIVATE
    ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK)
add_dependencies(borvane_host_test Borvane_VST3)
gtest_discover_tests(borvane_host_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT ${BORVANE_TEST_TIMEOUT})

# The embedded factory clicks are what their generator writes (it needs only python3).
add_test(NAME resources.ClicksRegenerateByteForByte
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/resources/clicks-regenerate.sh)
set_tests_properties(resources.ClicksRegenerateByteForByte PROPERTIES TIMEOUT ${BORVANE_TEST_TIMEOUT})
