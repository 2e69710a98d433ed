find_package(PkgConfig REQUIRED)
pkg_check_modules(DECBENCH_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(DECBENCH_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
orva_add_bench(jpeg_decode_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_decode_bench.cpp
  LIBS orva_core orva_jpeg orva_jfif PkgConfig::DECBENCH_TURBOJPEG PkgConfig::DECBENCH_LIBJPEG)
