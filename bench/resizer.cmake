find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  orva_add_bench(resizer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/resizer_bench.cpp
                 LIBS orva_core orva_resizer ${OpenCV_LIBS})
  target_include_directories(resizer_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_compile_definitions(resizer_bench PRIVATE ORVA_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
endif()
