orva_add_bench(denoise_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/denoise_bench.cpp LIBS orva_core orva_denoise)
target_include_directories(denoise_bench PRIVATE ${ORVA_ROOT}/orvanta_denoise_dll)
