# Client code for Wayland protocols, generated at build time with wayland-scanner.
#   dawnrun_wayland_protocols(TARGET XML...)
# adds the generated sources to TARGET and the folder of the generated headers (named after
# each file, e.g. xdg-shell-client-protocol.h) to its include path.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)

function(dawnrun_wayland_protocols target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
  file(MAKE_DIRECTORY ${out})
  foreach(xml ${ARGN})
    get_filename_component(name ${xml} NAME_WE)
    add_custom_command(
      OUTPUT ${out}/${name}-client-protocol.h ${out}/${name}-protocol.c
      COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${out}/${name}-client-protocol.h
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${out}/${name}-protocol.c
      DEPENDS ${xml}
      COMMENT "Generating the ${name} protocol code")
    target_sources(${target} PRIVATE ${out}/${name}-client-protocol.h ${out}/${name}-protocol.c)
  endforeach()
  target_include_directories(${target} PRIVATE ${out})
endfunction()
