# meshwright_add_scenes(TARGET name SCENES a.dae ... [OPTIONS file] [OUTPUT_DIR dir]
#                       [FORMAT zum|h|cpp])
#
# One custom command per scene converts it with Meshwright::convert into OUTPUT_DIR/<stem>.zum
# (or .h/.cpp). Each command declares what it really writes, the output and the ZEF effect
# files, and what it really reads: the scene, the options file and the converter. The target
# `name` builds them all; the outputs are listed in the variable <name>_OUTPUTS (for .cpp
# outputs, add them to a library's sources).
#
# Effect files are named after the scene's materials, so they are only known by converting:
# each scene is converted once at configure time into a scratch folder and the names it wrote
# are read back from its dependency file. The result is kept until the scene, the options file
# or the converter changes, and those files re-run configure when they change.
include_guard(GLOBAL)

function(_meshwright_effect_files result scene options converter scratch)
  file(SHA256 "${scene}" key)
  if(options)
    file(SHA256 "${options}" options_key)
    string(APPEND key " ${options_key}")
  endif()
  file(TIMESTAMP "${converter}" converter_time "%Y-%m-%dT%H:%M:%S" UTC)
  string(APPEND key " ${converter} ${converter_time}")
  if(EXISTS "${scratch}/key.txt" AND EXISTS "${scratch}/effects.txt")
    file(READ "${scratch}/key.txt" stored_key)
    if(stored_key STREQUAL key)
      file(STRINGS "${scratch}/effects.txt" names)
      set(${result} "${names}" PARENT_SCOPE)
      return()
    endif()
  endif()

  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  set(load)
  if(options)
    set(load "-LoadOptions=${options}")
  endif()
  execute_process(COMMAND "${converter}" "-i=${scene}" "-o=${scratch}/scene.zum" "-depfile=${scratch}/scene.d"
                          "-log=${scratch}/scene.log" ${load}
                  RESULT_VARIABLE status)
  set(names)
  if(NOT status EQUAL 0)
    message(WARNING "meshwright_add_scenes: ${scene} does not convert (see ${scratch}/scene.log); "
                    "the build will report why")
    set(${result} "" PARENT_SCOPE)
    return()
  endif()
  # "output effect...: inputs": the words before the colon, escaped spaces kept.
  file(READ "${scratch}/scene.d" depfile)
  string(FIND "${depfile}" ": " colon)
  string(SUBSTRING "${depfile}" 0 ${colon} targets)
  string(REPLACE "\\ " "\n" targets "${targets}")
  string(REPLACE " " ";" targets "${targets}")
  list(REMOVE_AT targets 0)
  foreach(target IN LISTS targets)
    string(REPLACE "\n" " " target "${target}")
    get_filename_component(name "${target}" NAME)
    list(APPEND names "${name}")
  endforeach()
  string(REPLACE ";" "\n" lines "${names}")
  file(WRITE "${scratch}/effects.txt" "${lines}\n")
  file(WRITE "${scratch}/key.txt" "${key}")
  set(${result} "${names}" PARENT_SCOPE)
endfunction()

function(meshwright_add_scenes)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;OPTIONS;OUTPUT_DIR;FORMAT" "SCENES")
  if(NOT arg_TARGET OR NOT arg_SCENES)
    message(FATAL_ERROR "meshwright_add_scenes: TARGET and SCENES are required")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "meshwright_add_scenes: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_FORMAT)
    set(arg_FORMAT zum)
  endif()
  if(NOT arg_FORMAT MATCHES "^(zum|h|cpp)$")
    message(FATAL_ERROR "meshwright_add_scenes: FORMAT is zum, h or cpp, not ${arg_FORMAT}")
  endif()
  set(output_dir "${CMAKE_CURRENT_BINARY_DIR}")
  if(arg_OUTPUT_DIR)
    get_filename_component(output_dir "${arg_OUTPUT_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set(options)
  set(load)
  if(arg_OPTIONS)
    get_filename_component(options "${arg_OPTIONS}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(load "-LoadOptions=${options}")
  endif()
  get_target_property(converter Meshwright::convert IMPORTED_LOCATION)
  file(MAKE_DIRECTORY "${output_dir}")

  set(outputs)
  foreach(scene_argument IN LISTS arg_SCENES)
    get_filename_component(scene "${scene_argument}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(stem "${scene}" NAME_WE)
    set(output "${output_dir}/${stem}.${arg_FORMAT}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${scene}" ${options})

    _meshwright_effect_files(effect_names "${scene}" "${options}" "${converter}"
                             "${CMAKE_CURRENT_BINARY_DIR}/meshwright-scenes/${arg_TARGET}/${stem}")
    set(written "${output}")
    foreach(name IN LISTS effect_names)
      list(APPEND written "${output_dir}/${name}")
    endforeach()
    # A file has one rule: two scenes writing the same output or effect file cannot share a folder.
    foreach(file IN LISTS written)
      get_property(owner GLOBAL PROPERTY "_meshwright_writer_${file}")
      if(owner)
        message(FATAL_ERROR "meshwright_add_scenes: ${scene} and ${owner} both write ${file}; "
                            "give them different OUTPUT_DIRs")
      endif()
      set_property(GLOBAL PROPERTY "_meshwright_writer_${file}" "${scene}")
    endforeach()

    add_custom_command(OUTPUT ${written}
      COMMAND Meshwright::convert "-i=${scene}" "-o=${output}" ${load}
      DEPENDS "${scene}" ${options} "${converter}"
      COMMENT "Converting ${scene_argument}"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()

  add_custom_target(${arg_TARGET} ALL DEPENDS ${outputs})
  set(${arg_TARGET}_OUTPUTS "${outputs}" PARENT_SCOPE)
endfunction()
