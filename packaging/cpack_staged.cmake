# Run by cpack on the staged files of each binary package before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): strip stops short of the .comment section, which holds only the
# versions of the compilers that built each object.
if(CPACK_PACKAGE_FILE_NAME STREQUAL CPACK_SOURCE_PACKAGE_FILE_NAME OR NOT CPACK_ALARMS_OBJCOPY)
  return()
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(file IN LISTS files)
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${CPACK_ALARMS_OBJCOPY} --remove-section=.comment ${file}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
