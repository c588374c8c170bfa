# One static library per layer, its sources found under its folder. A layer sees only its own
# folder and the folders of the layers it declares: its include root holds a single link named
# after its folder (includes stay written from Source/, "Math/Vector2.h"), and a declared
# layer's root reaches it through the link. An include of an undeclared layer fails to build;
# scripts/check-includes.py (CTest CheckIncludes) also catches what the link chain lets through (a layer two links down).
# A layer with no sources yet is an interface target carrying its dependencies.

set_property(GLOBAL PROPERTY DMV_ALL_LINKS "")
set_property(GLOBAL PROPERTY DMV_BUILT_LAYERS "")
set(DMV_LAYER_MAP ${PROJECT_BINARY_DIR}/layers.txt)
file(WRITE ${DMV_LAYER_MAP} "# layer folder mode declared-layers... (written by cmake/DomoviaLayers.cmake)\n")

function(dmv_resolve_links out)
  set(result "")
  foreach(dep IN LISTS ARGN)
    get_property(links GLOBAL PROPERTY DMV_LINKS_${dep})
    get_property(known GLOBAL PROPERTY DMV_LINKS_${dep} SET)
    if(known)
      list(APPEND result ${links})
    else()
      list(APPEND result ${dep})   # a plain CMake target or library
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# <root>/<folder> -> <target>/<folder>, replacing whatever stood there.
function(dmv_link_folder root folder target)
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${target} ${root}/${folder} SYMBOLIC)
endfunction()

# dmv_layer(<name> DIR <folder below Source/> [DEPS <layer>...] [LIBS <target>...]
#           [EXCLUDE <regex>] [ALL_BELOW])
# DEPS names layers only; ALL_BELOW marks a layer that may use every layer it declares
# without the include check asking it to (Core and the front end).
function(dmv_layer name)
  cmake_parse_arguments(L "ALL_BELOW" "DIR;EXCLUDE" "DEPS;LIBS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/Source/${L_DIR})
  foreach(dep IN LISTS L_DEPS)
    get_property(is_layer GLOBAL PROPERTY DMV_FOLDER_${dep} SET)
    if(NOT is_layer)
      message(FATAL_ERROR "layer ${name}: '${dep}' is not a layer declared before it (put targets in LIBS)")
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.c ${dir}/*.h ${dir}/*.hpp)
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.(cpp|c)$")
  dmv_resolve_links(deps ${L_DEPS} ${L_LIBS})

  set(root ${PROJECT_BINARY_DIR}/include/${name})
  dmv_link_folder(${root} ${L_DIR} ${dir})
  set(roots ${root})
  file(GLOB protos ${dir}/*.proto)
  if(protos)
    # Generated headers of this folder's schemas, under the same folder name.
    set(gen_root ${PROJECT_BINARY_DIR}/include/${name}.generated)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/generated/${L_DIR})
    dmv_link_folder(${gen_root} ${L_DIR} ${PROJECT_BINARY_DIR}/generated/${L_DIR})
    list(APPEND roots ${gen_root})
  endif()

  if(cpp)
    add_library(dmv_${name} STATIC ${sources})
    target_include_directories(dmv_${name} PUBLIC ${roots})
    target_link_libraries(dmv_${name} PUBLIC ${deps})
    target_compile_options(dmv_${name} PRIVATE -Wall -Wextra)
    set_property(GLOBAL APPEND PROPERTY DMV_BUILT_LAYERS dmv_${name})
  else()
    add_library(dmv_${name} INTERFACE)
    target_include_directories(dmv_${name} INTERFACE ${roots})
    target_link_libraries(dmv_${name} INTERFACE ${deps})
  endif()
  set_property(GLOBAL PROPERTY DMV_LINKS_${name} dmv_${name})
  set_property(GLOBAL PROPERTY DMV_FOLDER_${name} ${L_DIR})
  set_property(GLOBAL PROPERTY DMV_LAYER_OF_${L_DIR} ${name})
  set_property(GLOBAL APPEND PROPERTY DMV_ALL_LINKS dmv_${name})
  if(L_ALL_BELOW)
    set(mode all-below)
  else()
    set(mode exact)
  endif()
  list(JOIN L_DEPS " " dep_text)
  file(APPEND ${DMV_LAYER_MAP} "${name} ${L_DIR} ${mode} ${dep_text}\n")
endfunction()

# Every layer that exists, with what they need: tests and benchmarks link this.
function(dmv_all_links out)
  get_property(all GLOBAL PROPERTY DMV_ALL_LINKS)
  list(REMOVE_DUPLICATES all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# The layers built as libraries, in the order they were declared.
function(dmv_built_layers out)
  get_property(all GLOBAL PROPERTY DMV_BUILT_LAYERS)
  set(${out} ${all} PARENT_SCOPE)
endfunction()
