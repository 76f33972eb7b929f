# Generates the complete data directory beside the executable: language files, their index, the
# model table, a default Config.dat, the icon and the help.
set(VELDAR_DATA_SOURCE ${CMAKE_SOURCE_DIR}/data)
set(VELDAR_DATA_OUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

set(language_sources "en_US.txt|English (United States)" "zh_CN.txt|Chinese (Simplified)")
set(data_outputs)
foreach(pair IN LISTS language_sources)
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 source)
  list(GET parts 1 target)
  add_custom_command(OUTPUT "${VELDAR_DATA_OUT}/${target}"
    COMMAND datagen language ${VELDAR_DATA_SOURCE}/lang/${source} "${VELDAR_DATA_OUT}/${target}"
    DEPENDS datagen ${VELDAR_DATA_SOURCE}/lang/${source}
    COMMENT "Language file ${target}"
    VERBATIM)
  list(APPEND data_outputs "${VELDAR_DATA_OUT}/${target}")
endforeach()

add_custom_command(OUTPUT ${VELDAR_DATA_OUT}/LoadType.dat
  COMMAND datagen loadtypes ${VELDAR_DATA_SOURCE}/models.txt ${VELDAR_DATA_OUT}/LoadType.dat
  DEPENDS datagen ${VELDAR_DATA_SOURCE}/models.txt
  COMMENT "Model table LoadType.dat"
  VERBATIM)
# The default configuration with the shipped knob steps; rewritten when they change.
add_custom_command(OUTPUT ${VELDAR_DATA_OUT}/Config.dat
  COMMAND datagen config ${VELDAR_DATA_SOURCE}/config_defaults.txt ${VELDAR_DATA_OUT}/Config.dat
  DEPENDS datagen ${VELDAR_DATA_SOURCE}/config_defaults.txt
  COMMENT "Default Config.dat"
  VERBATIM)
list(APPEND data_outputs ${VELDAR_DATA_OUT}/LoadType.dat ${VELDAR_DATA_OUT}/Config.dat)

foreach(file CountryName.Txt icon.png help/Veldar.html)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${VELDAR_DATA_OUT}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${VELDAR_DATA_SOURCE}/${file} ${VELDAR_DATA_OUT}/${name}
    DEPENDS ${VELDAR_DATA_SOURCE}/${file}
    VERBATIM)
  list(APPEND data_outputs ${VELDAR_DATA_OUT}/${name})
endforeach()

# The build tree is a portable copy: its programs keep their data beside themselves. The marker is
# not installed, so an installed program uses the user's folder.
add_custom_command(OUTPUT ${VELDAR_DATA_OUT}/veldar.portable
  COMMAND ${CMAKE_COMMAND} -E touch ${VELDAR_DATA_OUT}/veldar.portable VERBATIM)

add_custom_target(veldar_data ALL DEPENDS ${data_outputs} ${VELDAR_DATA_OUT}/veldar.portable)
# The installed program's read-only data (see cmake/VeldarInstall.cmake).
set_property(GLOBAL PROPERTY VELDAR_DATA_FILES ${data_outputs})
foreach(program loadctl loadsim)
  if(TARGET ${program})
    add_dependencies(${program} veldar_data)
  endif()
endforeach()
