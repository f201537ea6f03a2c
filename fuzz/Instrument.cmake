# Fuzz builds (VELDO_BUILD_FUZZ): clang, with every library of ours instrumented for libFuzzer's
# coverage and built with AddressSanitizer and UndefinedBehaviorSanitizer, so that what a fuzz
# target reaches inside the core guides the fuzzer and any fault there stops the run.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELDO_BUILD_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
if(VELDO_SANITIZE)
  message(FATAL_ERROR "VELDO_BUILD_FUZZ brings its own sanitizers: leave VELDO_SANITIZE empty")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)
