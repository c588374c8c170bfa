# One static library per layer, its sources found under its folder. A layer sees only its own
# folder and the folders of the layers it declares: its include root holds a single link named
# after its folder (includes stay written from Source/, "Math/Vector2.h"), and a declared
# layer's root reaches it through the link. An include of an undeclared layer fails to build;
# scripts/check-includes.py (CTest CheckIncludes) also catches what the link chain lets through (a layer two links down).
# A layer with no sources yet is an interface target carrying its dependencies.

# Our code's warnings; a dropped result marked [[nodiscard]] (a save's, a load's) stops the build.
set(DMV_UNUSED_RESULT_FLAGS -Werror=unused-result)
set(DMV_WARNING_FLAGS -Wall -Wextra ${DMV_UNUSED_RESULT_FLAGS})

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

  # A folder that holds only schemas lends no sources of its own: its root would otherwise
  # reach every folder below it.
  set(roots "")
  if(sources)
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    dmv_link_folder(${root} ${L_DIR} ${dir})
    list(APPEND roots ${root})
  endif()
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
    target_compile_options(dmv_${name} PRIVATE ${DMV_WARNING_FLAGS})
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
  # A group declared stands for its members in the check.
  set(declared "")
  foreach(dep IN LISTS L_DEPS)
    get_property(members GLOBAL PROPERTY DMV_GROUP_${dep})
    if(members)
      list(APPEND declared ${members})
    else()
      list(APPEND declared ${dep})
    endif()
  endforeach()
  list(JOIN declared " " dep_text)
  file(APPEND ${DMV_LAYER_MAP} "${name} ${L_DIR} ${mode} ${dep_text}\n")
endfunction()

# dmv_layer_group(<name> DIR <folder> LAYERS <layer>...): one name for the layers that share a
# folder (Core and its sub-folders). Declaring the group declares every one of them; a test
# folder named after the folder tests them all together.
function(dmv_layer_group name)
  cmake_parse_arguments(G "" "DIR" "LAYERS" ${ARGN})
  set(links "")
  foreach(layer IN LISTS G_LAYERS)
    get_property(is_layer GLOBAL PROPERTY DMV_FOLDER_${layer} SET)
    if(NOT is_layer)
      message(FATAL_ERROR "layer group ${name}: '${layer}' is not a layer declared before it")
    endif()
    list(APPEND links dmv_${layer})
  endforeach()
  add_library(dmv_${name} INTERFACE)
  target_link_libraries(dmv_${name} INTERFACE ${links})
  set_property(GLOBAL PROPERTY DMV_LINKS_${name} dmv_${name})
  set_property(GLOBAL PROPERTY DMV_FOLDER_${name} ${G_DIR})
  set_property(GLOBAL PROPERTY DMV_LAYER_OF_${G_DIR} ${name})
  set_property(GLOBAL PROPERTY DMV_GROUP_${name} ${G_LAYERS})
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
