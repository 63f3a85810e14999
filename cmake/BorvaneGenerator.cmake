# The program that writes the factory preset archive and the wordmark into resources/; built
# only when asked for (scripts/make-resources.sh). A plain build uses the committed files.
add_executable(borvane_resource_generator EXCLUDE_FROM_ALL tools/resource_generator/ResourceGenerator.cpp)
target_link_libraries(borvane_resource_generator PRIVATE Borvane)
target_include_directories(borvane_resource_generator PRIVATE $<TARGET_PROPERTY:Borvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(borvane_resource_generator PRIVATE $<TARGET_PROPERTY:Borvane,INTERFACE_COMPILE_DEFINITIONS>)
borvane_strict_sources(tools/resource_generator/ResourceGenerator.cpp)
