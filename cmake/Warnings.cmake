# Every target of ours gets the same warnings; CI turns them into errors.
add_library(veldo_warnings INTERFACE)
target_compile_options(veldo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                -Wno-sign-conversion)
if(VELDO_WERROR)
  target_compile_options(veldo_warnings INTERFACE -Werror)
endif()
# g++ 12 reports false array-bounds and stringop warnings inside std::vector at -O2.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(veldo_warnings INTERFACE -Wno-array-bounds -Wno-stringop-overflow
                                                  -Wno-stringop-overread)
endif()
