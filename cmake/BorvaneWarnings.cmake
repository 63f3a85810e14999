# Strict warnings for the program's own sources only; the framework's warnings are the framework's,
# so its headers are read as system headers there.
set(BORVANE_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wunused
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
    -Wno-missing-field-initializers
    -isystem ${JUCE_MODULES_DIR})

function(borvane_strict_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${BORVANE_WARNING_FLAGS}")
endfunction()
