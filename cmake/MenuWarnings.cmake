# menu_warnings: the warnings our code builds with, for the targets that link it (GoogleTest and
# other code of others keep their own flags). With MENU_WERROR on, every warning is an error.
if(NOT TARGET menu_warnings)
  add_library(menu_warnings INTERFACE)
  target_compile_options(menu_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                         -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wformat=2)
  if(MENU_WERROR)
    target_compile_options(menu_warnings INTERFACE -Werror)
  endif()
endif()
