# Third-party libraries, prebuilt by scripts/setup.sh into QL_DEPS_DIR.
if(NOT EXISTS ${QL_DEPS_DIR}/lib/libsqlite3.a)
  message(FATAL_ERROR "Dependencies not found in ${QL_DEPS_DIR}; run scripts/setup.sh first")
endif()

add_library(dep_sqlite3 STATIC IMPORTED GLOBAL)
set_target_properties(dep_sqlite3 PROPERTIES
  IMPORTED_LOCATION ${QL_DEPS_DIR}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${QL_DEPS_DIR}/include)
if(NOT QL_WINDOWS)
  set_property(TARGET dep_sqlite3 PROPERTY INTERFACE_LINK_LIBRARIES pthread dl m)
endif()

add_library(dep_discount STATIC IMPORTED GLOBAL)
set_target_properties(dep_discount PROPERTIES
  IMPORTED_LOCATION ${QL_DEPS_DIR}/lib/libmarkdown.a
  INTERFACE_INCLUDE_DIRECTORIES ${QL_DEPS_DIR}/include)

add_library(dep_gtest STATIC IMPORTED GLOBAL)
set_target_properties(dep_gtest PROPERTIES
  IMPORTED_LOCATION ${QL_DEPS_DIR}/lib/libgtest.a
  INTERFACE_INCLUDE_DIRECTORIES ${QL_DEPS_DIR}/include)
add_library(dep_gmock STATIC IMPORTED GLOBAL)
set_target_properties(dep_gmock PROPERTIES
  IMPORTED_LOCATION ${QL_DEPS_DIR}/lib/libgmock.a
  INTERFACE_LINK_LIBRARIES dep_gtest)
add_library(dep_gtest_main STATIC IMPORTED GLOBAL)
set_target_properties(dep_gtest_main PROPERTIES
  IMPORTED_LOCATION ${QL_DEPS_DIR}/lib/libgtest_main.a
  INTERFACE_LINK_LIBRARIES dep_gtest)
if(NOT QL_WINDOWS)
  set_property(TARGET dep_gtest PROPERTY INTERFACE_LINK_LIBRARIES pthread)
endif()
