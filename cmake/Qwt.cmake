# Qwt 6 for Qt 5 as the target Tarvel::Qwt, and tarvel_allow_qwt_headers() for the
# folders whose sources include its headers. Included by each folder that plots.
if(NOT TARGET Tarvel::Qwt)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(QWT QUIET IMPORTED_TARGET GLOBAL Qt5Qwt6)
  endif()
  if(TARGET PkgConfig::QWT)
    add_library(Tarvel::Qwt ALIAS PkgConfig::QWT)
  else()
    find_library(QWT_LIBRARY NAMES qwt-qt5 REQUIRED)
    find_path(QWT_INCLUDE_DIR qwt_plot.h PATH_SUFFIXES qwt REQUIRED)
    add_library(tarvel_qwt INTERFACE)
    target_link_libraries(tarvel_qwt INTERFACE ${QWT_LIBRARY} Qt5::Widgets Qt5::PrintSupport Qt5::Svg)
    target_include_directories(tarvel_qwt INTERFACE ${QWT_INCLUDE_DIR})
    add_library(Tarvel::Qwt ALIAS tarvel_qwt)
  endif()
endif()

# Qwt's headers use flag forms that Qt 5.15 counts as deprecated: folders that
# include them keep those forms.
function(tarvel_allow_qwt_headers)
  get_directory_property(defs COMPILE_DEFINITIONS)
  list(FILTER defs EXCLUDE REGEX "^QT_DISABLE_DEPRECATED_BEFORE=")
  list(APPEND defs QT_DISABLE_DEPRECATED_BEFORE=0x050E00)
  set_directory_properties(PROPERTIES COMPILE_DEFINITIONS "${defs}")
endfunction()
