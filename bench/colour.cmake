find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  orva_add_bench(colour_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/colour_bench.cpp
                 LIBS orva_core orva_imageFilters ${OpenCV_LIBS})
  target_include_directories(colour_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
endif()
