# One warning set for every target of the project.
add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wcast-align -Wpointer-arith -Wformat=2
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
if(QV_WERROR)
  target_compile_options(qv_warnings INTERFACE -Werror)
endif()
