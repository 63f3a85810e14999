# The engine: the synthesiser and the analyser, a static library of its own that needs no GUI
# module. It compiles only our engine sources, with the shared code's include directories and
# compile definitions; the framework's modules are compiled once, in the shared code, which links
# the engine (and the engine it, for the framework's symbols). A header of the same name shadows
# each GUI and plug-in module on the engine's include path, so including one fails to compile.
#
# Sources under source/analysis that belong to the processor (they include the processor's, the
# state's or the window's code, directly or through a header of these folders) stay in the
# shared code; the synthesiser depends on nothing above it.

file(GLOB BORVANE_ENGINE_CANDIDATES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/source/synth/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/source/synth/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/source/analysis/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/source/analysis/*.h)

set(borvane_outside_include "\"(processor|state|editor|look|envelope_editor)/|<juce_(gui_|graphics|audio_processors|audio_utils|opengl)")

# First the files that include code outside the engine themselves, then, until nothing changes,
# those that include one of them.
set(borvane_outside)
foreach(f ${BORVANE_ENGINE_CANDIDATES})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
    set(borvane_includes_${f} "${lines}")
    foreach(line ${lines})
        if(line MATCHES "${borvane_outside_include}")
            list(APPEND borvane_outside ${f})
            break()
        endif()
    endforeach()
endforeach()
set(borvane_changed TRUE)
while(borvane_changed)
    set(borvane_changed FALSE)
    foreach(f ${BORVANE_ENGINE_CANDIDATES})
        if(f IN_LIST borvane_outside)
            continue()
        endif()
        foreach(line ${borvane_includes_${f}})
            foreach(o ${borvane_outside})
                file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR}/source ${o})
                string(FIND "${line}" "\"${rel}\"" at)
                if(at GREATER -1)
                    list(APPEND borvane_outside ${f})
                    set(borvane_changed TRUE)
                    break()
                endif()
            endforeach()
            if(f IN_LIST borvane_outside)
                break()
            endif()
        endforeach()
    endforeach()
endwhile()

foreach(f ${borvane_outside})
    if(f MATCHES "/source/synth/")
        message(FATAL_ERROR "${f} includes code outside the engine (processor, state, window or a GUI module)")
    endif()
endforeach()

set(BORVANE_ENGINE_SOURCES ${BORVANE_ENGINE_CANDIDATES})
if(borvane_outside)
    list(REMOVE_ITEM BORVANE_ENGINE_SOURCES ${borvane_outside})
endif()

add_library(BorvaneEngine STATIC ${BORVANE_ENGINE_SOURCES})
borvane_strict_sources(${BORVANE_ENGINE_SOURCES})
target_include_directories(BorvaneEngine BEFORE PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/engine-guard)
target_include_directories(BorvaneEngine PRIVATE $<TARGET_PROPERTY:Borvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(BorvaneEngine PRIVATE $<TARGET_PROPERTY:Borvane,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(BorvaneEngine PRIVATE ${BORVANE_CONFIG_FLAGS} INTERFACE Borvane)
# As the shared code: linked into the plug-in's shared object, its symbols kept inside.
set_target_properties(BorvaneEngine PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
