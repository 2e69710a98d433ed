find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  orva_add_bench(correctionfilters_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/correctionfilters_bench.cpp
                 LIBS orva_core orva_imageFilters ${OpenCV_LIBS})
  target_include_directories(correctionfilters_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
endif()
