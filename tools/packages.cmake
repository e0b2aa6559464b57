# find_package() for what glyphor needs, saying which Debian package (from tools/packages.txt)
# holds whatever is missing. Never installs or downloads anything.

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/packages.txt glyphor_package_lines REGEX "^[^#]")

# The Debian packages whose line in tools/packages.txt names `name`, into `out`.
function(glyphor_debian_packages out name)
  set(packages "")
  foreach(line IN LISTS glyphor_package_lines)
    string(REGEX MATCHALL "[^ \t]+" words "${line}")
    list(POP_FRONT words package)
    if(name IN_LIST words)
      list(APPEND packages ${package})
    endif()
  endforeach()
  set(${out} ${packages} PARENT_SCOPE)
endfunction()

# find_package(name ...) that records, when it finds nothing, "name not found: install …" in
# glyphor_missing_lines and the packages in glyphor_missing_packages.
macro(glyphor_find_package name)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    glyphor_debian_packages(glyphor_packages ${name})
    string(REPLACE ";" " " glyphor_packages_text "${glyphor_packages}")
    string(APPEND glyphor_missing_lines "${name} not found: install the Debian package ${glyphor_packages_text}\n")
    list(APPEND glyphor_missing_packages ${glyphor_packages})
  endif()
endmacro()

# Stops the configuration with the lines glyphor_find_package() recorded and the one apt-get
# command that installs them all.
function(glyphor_stop_if_missing)
  if(glyphor_missing_packages)
    list(REMOVE_DUPLICATES glyphor_missing_packages)
    string(REPLACE ";" " " packages "${glyphor_missing_packages}")
    message(FATAL_ERROR "${glyphor_missing_lines}As root: apt-get install ${packages} (or ./run demo, which installs them)")
  endif()
endfunction()

# The static archive beside each shared library of `ARGN`, into `out`: Debian's -dev packages
# ship both (libpng.a beside libpng.so).
function(glyphor_static_archives out)
  set(archives "")
  foreach(library IN LISTS ARGN)
    string(REGEX REPLACE "\\.so$" ".a" archive "${library}")
    if(NOT EXISTS "${archive}")
      message(FATAL_ERROR "${archive} not found: the static glyphor needs it; configure with -DGLYPHOR_STATIC=OFF to link ${library}")
    endif()
    list(APPEND archives ${archive})
  endforeach()
  set(${out} ${archives} PARENT_SCOPE)
endfunction()
