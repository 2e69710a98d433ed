# cmake --install: the two libraries, the device runtime they link, the public
# headers, a CMake package (find_package(OrvantaSDK): Orvanta::sdk,
# Orvanta::denoise) and a pkg-config file for each library.
include(CMakePackageConfigHelpers)

install(TARGETS gpurt orvanta_sdk orvanta_denoise EXPORT OrvantaSDKTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${ORVA_ROOT}/include/orvanta_sdk.h ${ORVA_ROOT}/include/orvanta_denoise.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${ORVA_ROOT}/include/orvanta ${ORVA_GENERATED_INCLUDE}/orvanta
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

set(_pkgdir ${CMAKE_INSTALL_LIBDIR}/cmake/OrvantaSDK)
install(EXPORT OrvantaSDKTargets NAMESPACE Orvanta:: DESTINATION ${_pkgdir})
configure_package_config_file(${ORVA_ROOT}/cmake/OrvantaSDKConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/OrvantaSDKConfig.cmake INSTALL_DESTINATION ${_pkgdir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OrvantaSDKConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/OrvantaSDKConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/OrvantaSDKConfigVersion.cmake DESTINATION ${_pkgdir})
# The imported names are Orvanta::sdk, Orvanta::denoise and Orvanta::gpurt.
set_target_properties(orvanta_sdk PROPERTIES EXPORT_NAME sdk)
set_target_properties(orvanta_denoise PROPERTIES EXPORT_NAME denoise)
set_target_properties(gpurt PROPERTIES EXPORT_NAME gpurt)

foreach(lib orvanta_sdk orvanta_denoise)
  set(ORVA_PC_NAME ${lib})
  if(lib STREQUAL "orvanta_sdk")
    set(ORVA_PC_DESCRIPTION "Orvanta image and video processing SDK")
  else()
    set(ORVA_PC_DESCRIPTION "Orvanta wavelet denoise library")
  endif()
  configure_file(${ORVA_ROOT}/cmake/orvanta.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${lib}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${lib}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
