orva_add_bench(whitebalance_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/whitebalance_bench.cpp LIBS orva_core orva_imageFilters)
target_compile_options(whitebalance_bench PRIVATE -O3)
