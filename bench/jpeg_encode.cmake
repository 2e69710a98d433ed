find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
orva_add_bench(jpeg_encode_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_encode_bench.cpp
  LIBS orva_core orva_jpeg PkgConfig::BENCH_TURBOJPEG)
