# Install rules, the CMake package (find_package(Meshwright) with meshwright_add_scenes) and
# the Debian package (cpack -G DEB), whose dependencies dpkg-shlibdeps takes from Debian's own
# packages.
# Packages and installs take what the build made; they do not build the tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

foreach(program meshwright-convert zumdump meshwright zumview)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(MW_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/meshwright)
set(MW_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Meshwright)
if(MW_MANUAL_PDF)
  install(FILES ${MW_MANUAL_PDF} DESTINATION ${MW_INSTALL_DOCDIR})
endif()
foreach(page ${MW_MAN_PAGES})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(MW_PACKAGE_DIR ${CMAKE_BINARY_DIR}/cmake-package)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MeshwrightConfig.cmake.in
  ${MW_PACKAGE_DIR}/MeshwrightConfig.cmake
  INSTALL_DESTINATION ${MW_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${MW_PACKAGE_DIR}/MeshwrightConfigVersion.cmake
  VERSION ${MW_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${MW_PACKAGE_DIR}/MeshwrightConfig.cmake ${MW_PACKAGE_DIR}/MeshwrightConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/MeshwrightScenes.cmake
  DESTINATION ${MW_INSTALL_CMAKEDIR})

set(CPACK_PACKAGE_NAME meshwright)
set(CPACK_PACKAGE_VENDOR "Tessaline")
set(CPACK_PACKAGE_VERSION ${MW_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "COLLADA to ZUM scene converter for embedded renderers")
set(CPACK_PACKAGE_DESCRIPTION "Meshwright converts COLLADA 1.4 scenes into ZUM files, or C++ sources embedding them:\n the desktop application, the headless converter for build pipelines, zumdump, the user manual\n and the CMake package with build rules for scenes.")
set(CPACK_PACKAGE_CONTACT "Tessaline <meshwright@tessaline.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
