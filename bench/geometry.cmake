find_package(OpenCV QUIET COMPONENTS core)
if(OpenCV_FOUND)
  orva_add_bench(geometry_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry_bench.cpp
                 LIBS orva_core orva_affine orva_crop ${OpenCV_LIBS})
  target_include_directories(geometry_bench PRIVATE ${OpenCV_INCLUDE_DIRS})
endif()
