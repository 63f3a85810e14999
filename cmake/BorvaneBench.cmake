find_package(benchmark REQUIRED)

# One benchmark binary; bench/ mirrors source/ with one file per area.
file(GLOB_RECURSE BORVANE_BENCHES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
if(BORVANE_BENCHES)
    add_executable(borvane_bench ${BORVANE_BENCHES})
    borvane_use_shared_code(borvane_bench)
    target_link_libraries(borvane_bench PRIVATE benchmark::benchmark)
    target_include_directories(borvane_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/bench)
    borvane_strict_sources(${BORVANE_BENCHES})
endif()
