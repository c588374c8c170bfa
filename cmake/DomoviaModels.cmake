# Models made at build time by the model tool (tools/modeltool), for resources and fixtures.
# dmv_add_model(<target> OBJ <file.obj> OUT <folder> [NAME <name>] [ARGS <extra tool arguments>...])
# or dmv_add_model(<target> BOX <w> <h> <d> OUT <folder> NAME <name> [ARGS ...]).
function(dmv_add_model target)
  cmake_parse_arguments(M "" "OBJ;OUT;NAME" "BOX;ARGS" ${ARGN})
  if(M_OBJ)
    if(NOT M_NAME)
      get_filename_component(M_NAME ${M_OBJ} NAME_WE)
    endif()
    set(command obj ${M_OBJ} --name ${M_NAME})
    set(depends ${M_OBJ})
  else()
    set(command box ${M_NAME} ${M_BOX})
    set(depends "")
  endif()
  add_custom_command(OUTPUT ${M_OUT}/${M_NAME}.mod ${M_OUT}/${M_NAME}.matl
                     COMMAND dmv-modeltool ${command} --out ${M_OUT} ${M_ARGS}
                     DEPENDS dmv-modeltool ${depends}
                     COMMENT "Model ${M_NAME}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${M_OUT}/${M_NAME}.mod ${M_OUT}/${M_NAME}.matl)
endfunction()

