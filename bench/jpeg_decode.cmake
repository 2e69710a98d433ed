find_package(PkgConfig REQUIRED)
pkg_check_modules(DECBENCH_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(DECBENCH_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
orva_add_bench(jpeg_decode_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_decode_bench.cpp ${ORVA_ROOT}/samples/jfif/jfif_parser.cpp
  LIBS orva_core orva_jpeg PkgConfig::DECBENCH_TURBOJPEG PkgConfig::DECBENCH_LIBJPEG)
target_include_directories(jpeg_decode_bench PRIVATE ${ORVA_ROOT}/samples)
