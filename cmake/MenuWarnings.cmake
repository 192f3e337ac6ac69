# menu_warnings: the warnings our code builds with, for the targets that link it (GoogleTest and
# other code of others keep their own flags). With MENU_WERROR on, every warning is an error.
if(NOT TARGET menu_warnings)
  add_library(menu_warnings INTERFACE)
  target_compile_options(menu_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                         -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wformat=2)
  # GCC 12 warns of an overlapping copy inside std::string when a literal is put before a
  # temporary string ("[" + std::to_string(n)) at -O2; the copy cannot overlap, and GCC 13 no
  # longer says so. Only that compiler is told to keep quiet about it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(menu_warnings INTERFACE -Wno-restrict)
  endif()
  if(MENU_WERROR)
    target_compile_options(menu_warnings INTERFACE -Werror)
  endif()
endif()
