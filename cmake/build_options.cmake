# Choices a preset makes by name, so that presets combine them by inheriting instead of
# re-typing compiler flags (a cache variable from one preset replaces, never appends to,
# another's). Set before any target, GoogleTest's included, so every object gets them.
set(ALARMS_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
option(ALARMS_LIBCXX "Build against LLVM's libc++ instead of the compiler's default library" OFF)

if(ALARMS_LIBCXX)
  add_compile_options(-stdlib=libc++)
  add_link_options(-stdlib=libc++)
endif()

if(ALARMS_SANITIZE)
  add_compile_options(-fsanitize=${ALARMS_SANITIZE} -fno-omit-frame-pointer)
  if(ALARMS_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=all)
  endif()
  add_link_options(-fsanitize=${ALARMS_SANITIZE})
endif()
