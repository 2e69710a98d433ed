find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  orva_add_bench(median_defringe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/median_defringe_bench.cpp
                 LIBS orva_core orva_imageFilters ${OpenCV_LIBS})
  target_include_directories(median_defringe_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
endif()
