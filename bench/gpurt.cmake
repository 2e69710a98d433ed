orva_add_bench(gpurt_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpurt_bench.cpp)
