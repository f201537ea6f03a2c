# -DVELDO_SANITIZE=address,undefined or -DVELDO_SANITIZE=thread
if(VELDO_SANITIZE)
  if(VELDO_SANITIZE MATCHES "thread" AND VELDO_SANITIZE MATCHES "address")
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  add_compile_options(-fsanitize=${VELDO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELDO_SANITIZE})
endif()
