# Include roots that show a target only the source folders it may use.
#
# Every header is included by its path under src/ ("engine/core/game.h",
# "race/maestro.h"). Instead of src/ itself, a target's include root is a
# folder in the build tree holding links to its own source folders only, so
# a header of a folder it does not link cannot be found: the compiler stops
# at the #include. Linking a library (PUBLIC) hands on its root with it, so
# what a target may include is exactly what it links, and the arrows between
# layers are kept by the build rather than by habit.

set(SCOOTER_INCLUDE_ROOTS "${CMAKE_BINARY_DIR}/include_roots")

# scooter_include_root(<target> <root name> <folder under src/>...)
# Gives <target> the root <root name> (made once, shared by every target that
# names it), holding a link to each folder (or single header).
function(scooter_include_root target root)
  set(dir "${SCOOTER_INCLUDE_ROOTS}/${root}")
  foreach(folder IN LISTS ARGN)
    set(link "${dir}/${folder}")
    get_filename_component(parent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${link}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${folder}" "${link}" SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${dir}")
  else()
    target_include_directories(${target} PUBLIC "${dir}")
  endif()
endfunction()

# An engine module sees itself and the engine's value types; the modules it
# links bring their own roots (core links physics, sound and platform).
function(scooter_engine_root target module)
  scooter_include_root(${target} ${target} engine/${module} engine/math.h)
endfunction()
