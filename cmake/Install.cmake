# cmake --install: the engine library, its public headers, the runner, and a CMake package so
# that a host project finds it with find_package(Norv) and links Norv::norv.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NORV_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Norv)

install(TARGETS norv_engine EXPORT NorvTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/norv DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT NorvTargets NAMESPACE Norv:: DESTINATION ${NORV_PACKAGE_DIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/NorvConfig.cmake.in
  ${CMAKE_BINARY_DIR}/NorvConfig.cmake INSTALL_DESTINATION ${NORV_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/NorvConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/NorvConfig.cmake ${CMAKE_BINARY_DIR}/NorvConfigVersion.cmake
  DESTINATION ${NORV_PACKAGE_DIR})
